// SPDX-License-Identifier: Apache-2.0
// The EntryTable: one cell per entry and slot, holding what the slot's
// module exports under the entry's name. Forwarders on any thread read
// cells while opens and closes of other kinds write other rows, so each
// cell is an atomic: a read is one plain load and never takes a lock.
// The seven cells of one entry lie side by side, so that a forwarder, whose
// entry is fixed, reaches its cell with one indexed load from the slot.
#pragma once

#include <atomic>

#include "core/entry_ids.hpp"
#include "core/link_handle.hpp"
#include "core/platform.hpp"

namespace zem {

extern std::atomic<EntryAddress> g_entryCells[kEntryCount][kSlotCount];

inline EntryAddress ReadCell(int slot, EntryId id) {
    return g_entryCells[EntryIndex(id)][slot].load(std::memory_order_acquire);
}
inline EntryAddress ReadCell(ModuleSlot slot, EntryId id) { return ReadCell(SlotIndex(slot), id); }

// The cell as the entry's own pointer type; null when empty.
template <EntryId id>
EntryFn<id> Entry(int slot) {
    return reinterpret_cast<EntryFn<id>>(ReadCell(slot, id));
}
template <EntryId id>
EntryFn<id> Entry(ModuleSlot slot) {
    return Entry<id>(SlotIndex(slot));
}

// Writes every cell of the slot's row from the module's exports.
void LoadEntryRow(ModuleSlot slot, ModuleHandle module);
// Writes every cell of the slot's row from cells, in entry order.
void StoreEntryRow(ModuleSlot slot, const EntryAddress (&cells)[kEntryCount]);
// Empties every cell of the slot's row.
void ClearEntryRow(ModuleSlot slot);

}  // namespace zem
