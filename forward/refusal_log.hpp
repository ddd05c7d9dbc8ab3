// SPDX-License-Identifier: Apache-2.0
// The debug line of a forwarded call that its route refused before any
// module was consulted: which call, the handle, and whether its kind is one
// the call does not serve or no kind at all. Only the refusal path calls
// it, out of line; a served call never looks at the switch.
#pragma once

#include <cstdint>

namespace zem {

// For the forwarder of the entry at entryIndex, refusing the handle word
// handle with refusal; returns refusal. The plain C calling convention
// with full words, so that the written-out forward of 32-bit Windows can
// call it too.
#if defined(__i386__)
[[gnu::cold, gnu::noinline, gnu::cdecl]]
#else
[[gnu::cold, gnu::noinline]]
#endif
int32_t LogForwardRefusal(uint32_t entryIndex, uint32_t handle, int32_t refusal);

}  // namespace zem
