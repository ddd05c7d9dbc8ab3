// Calls a function of the standard Windows call convention on words the
// test chooses, and tells how many bytes it removed from the stack: such a
// function removes exactly its own arguments. The stack is put back
// whatever the function did, so a wrong count fails a test instead of
// wrecking the caller. 32-bit Windows only.
#pragma once

#if defined(_WIN32) && defined(__i386__)
#  include <cstdint>

// Pushes count words (words[0] last, so that it is the first argument),
// calls fn and writes into removed the bytes fn took off the stack.
extern "C" int32_t CallCountingRemovedBytes(void* fn, const uint32_t* words, uint32_t count, uint32_t* removed)
    asm("zem_call_counting_removed_bytes");
#endif
