// SPDX-License-Identifier: Apache-2.0
// One indirect jump per entry, and nothing else: no register saved, no
// argument touched, the entry's own return removes the arguments.
#define ZEM_FLOOR_BUILD
#include "tests/forward/forward_floor.hpp"

#include "core/entry_ids.hpp"

namespace {

void (*g_cells[ZEM_ENTRY_COUNT])() = {};

}  // namespace

extern "C" {

ZEM_FLOOR_API void SetFloorEntry(int entryIndex, void (*entry)()) { g_cells[entryIndex] = entry; }

// Aligned as the forwarders are, so that neither starts across a fetch
// block the other does not.
#define ZEM_FLOOR_DEFINITION(name, group, shape)                                      \
    [[gnu::naked, gnu::aligned(64)]] ZEM_FLOOR_API int32_t ZEM_CALL Floor_##name(ZEM_PARAMS_##shape) { \
        asm("jmp *%0" : : "m"(g_cells[zem::EntryIndex(zem::EntryId::name)]));        \
    }
ZEM_ENTRIES(ZEM_FLOOR_DEFINITION)
#undef ZEM_FLOOR_DEFINITION

}  // extern "C"
