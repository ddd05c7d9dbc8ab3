// SPDX-License-Identifier: Apache-2.0
/* The plain module, which also imports a function of a library the
 * system does not find: the file is there, but it does not load. */
__declspec(dllimport) int absent_dependency_answer(void);
int (*volatile needs_absent_import)(void) = absent_dependency_answer;
#include "plain_self_call.c"
