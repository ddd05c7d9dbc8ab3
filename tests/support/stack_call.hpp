// SPDX-License-Identifier: Apache-2.0
// Calls of an export or an entry on words the test chooses, one word per
// argument.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "zemlink_types.h"

namespace zem::test {

// Calls fn, a function of one to four word arguments, on words[0..count).
inline int32_t CallWithWords(void* fn, const uintptr_t* w, size_t count) {
    using Word = uintptr_t;
    switch (count) {
        case 1: return reinterpret_cast<int32_t(ZEM_CALL*)(Word)>(fn)(w[0]);
        case 2: return reinterpret_cast<int32_t(ZEM_CALL*)(Word, Word)>(fn)(w[0], w[1]);
        case 3: return reinterpret_cast<int32_t(ZEM_CALL*)(Word, Word, Word)>(fn)(w[0], w[1], w[2]);
        case 4: return reinterpret_cast<int32_t(ZEM_CALL*)(Word, Word, Word, Word)>(fn)(w[0], w[1], w[2], w[3]);
    }
    ADD_FAILURE() << "no forwarder takes " << count << " arguments";
    return -1;
}

}  // namespace zem::test

// 32-bit Windows: the same call, telling how many bytes fn removed from the
// stack, as a function of the standard Windows call convention removes
// exactly its own arguments. The stack is put back whatever fn did, so a
// wrong count fails a test instead of wrecking the caller.
#if defined(_WIN32) && defined(__i386__)

// Pushes count words (words[0] last, so that it is the first argument),
// calls fn and writes into removed the bytes fn took off the stack.
extern "C" int32_t CallCountingRemovedBytes(void* fn, const uint32_t* words, uint32_t count, uint32_t* removed)
    asm("zem_call_counting_removed_bytes");
#endif
