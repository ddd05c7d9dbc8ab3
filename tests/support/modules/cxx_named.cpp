// SPDX-License-Identifier: Apache-2.0
// The plain module compiled as C++ without extern "C": every entry is
// exported under its C++ name (_Z12InitCommLinkPsPv, with "@8" on 32-bit
// Windows), none under the plain name the library looks up.
#include "plain_self_call.c"
