// SPDX-License-Identifier: Apache-2.0
// The forward of 32-bit Windows, written out. The one of forward.hpp, as
// the compiler builds it for the standard call convention, saves registers
// and rewrites every argument word for its tail jump; this one follows the
// same rule and rewrites only what it must, in place on the caller's
// stack: the handle word becomes the instance number and each narrow word
// its low bits, the full words stay as pushed. Then it jumps to the entry,
// which takes the same words and removes them itself. Scratch registers
// only; a refusal has its debug line written (a plain call, the words
// still in place), returns its code and removes the words. The words are
// the called function's own, so that rewriting narrow ones before a
// refusal harms nothing.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "core/entry_table.hpp"
#include "forward/refusal_log.hpp"
#include "forward/routes.hpp"

namespace zem::stub {

template <typename Fn>
struct Shape;
template <typename... P>
struct Shape<int32_t(ZEM_CALL*)(uint16_t, P...)> {
    static_assert(sizeof...(P) <= 3, "the stub rewrites at most three words after the handle");
    static_assert(sizeof(RouteOutcome) == 1, "the stub reads one byte per kind");
    // The bits of the argument after the instance at index i that reach
    // the module: 8 or 16 for a narrow one, 0 for a full word or none.
    template <size_t i>
    static constexpr int NarrowWidth() {
        if constexpr (i < sizeof...(P)) {
            using T = std::tuple_element_t<i, std::tuple<P...>>;
            static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "an argument is one stack word");
            static_assert(sizeof(T) == 4 || std::is_unsigned_v<T>, "a narrow argument reaches the module zero-extended");
            return sizeof(T) < 4 ? 8 * static_cast<int>(sizeof(T)) : 0;
        } else {
            return 0;
        }
    }
};

}  // namespace zem::stub

// Clears the high bits of the stack word at offset if it carries a narrow
// argument, the whole word at once: an entry that reads the word whole
// then takes it from this one store, where a store of the high half alone
// beside the caller's word would make the processor wait for both.
#define ZEM_STUB_NARROW(width, offset)        \
    ".if " width " == 8\n\t"                  \
    "andl $0xff, " offset "(%%esp)\n\t"       \
    ".elseif " width " == 16\n\t"             \
    "andl $0xffff, " offset "(%%esp)\n\t"     \
    ".endif\n\t"

// The body of the forwarder of entry id along route. The handle word is at
// 4(%esp), the further argument words above it. The handle is read as the
// whole word the caller stored, which the processor hands on fastest.
#define ZEM_FORWARD_STUB(id, route)                                                                \
    using StubShape = zem::stub::Shape<zem::EntryFn<id>>;                                         \
    asm(ZEM_STUB_NARROW("%c[width0]", "8")                                                         \
        ZEM_STUB_NARROW("%c[width1]", "12")                                                        \
        ZEM_STUB_NARROW("%c[width2]", "16")                                                        \
        "movl 4(%%esp), %%eax\n\t"                                                                 \
        "movzwl %%ax, %%eax\n\t"                                                                   \
        "shrl $12, %%eax\n\t"                                                                      \
        "movzbl %c[outcomes](%%eax), %%eax\n\t"                                                    \
        "cmpl %[lastSlot], %%eax\n\t"                                                              \
        "ja 1f\n\t"                                                                                \
        "movl %c[cells](,%%eax,4), %%eax\n\t"                                                      \
        "testl %%eax, %%eax\n\t"                                                                   \
        "jz 2f\n\t"                                                                                \
        "andl %[instanceMask], 4(%%esp)\n\t"                                                       \
        "jmp *%%eax\n"                                                                             \
        "2:\n\t"                                                                                   \
        "movl %[noEntry], %%eax\n\t"                                                               \
        "ret %[argumentBytes]\n"                                                                   \
        "1:\n\t"                                                                                   \
        "pushl %%eax\n\t"                                                                          \
        "pushl 8(%%esp)\n\t"                                                                       \
        "pushl %[entryIndex]\n\t"                                                                  \
        "call %c[log]\n\t"                                                                         \
        "addl $12, %%esp\n\t"                                                                      \
        "ret %[argumentBytes]"                                                                     \
        :                                                                                          \
        : [outcomes] "i"(route.outcomes), [cells] "i"(&zem::g_entryCells[zem::EntryIndex(id)][0]), \
          [entryIndex] "i"(zem::EntryIndex(id)), [log] "i"(&zem::LogForwardRefusal),             \
          [lastSlot] "i"(zem::kSlotCount - 1), [instanceMask] "i"(INSTANCE_MASK),                  \
          [noEntry] "i"(ERR_NO_ENTRY), [argumentBytes] "i"(zem::StackBytes(id)),             \
          [width0] "i"(StubShape::NarrowWidth<0>()), [width1] "i"(StubShape::NarrowWidth<1>()),    \
          [width2] "i"(StubShape::NarrowWidth<2>()))
