// SPDX-License-Identifier: Apache-2.0
#include "core/entry_table.hpp"

namespace zem {

// Constant initialization leaves every cell null before any dynamic initializer runs, so even an
// early reader finds an empty cell.
constinit std::atomic<EntryAddress> g_entryCells[kEntryCount][kSlotCount] = {};

// Cells are stored one at a time, so a concurrent reader can meet a row that is partly old and
// partly new.
void LoadEntryRow(ModuleSlot slot, ModuleHandle module) {
    Platform& platform = CurrentPlatform();
    for (int i = 0; i < kEntryCount; ++i)
        g_entryCells[i][SlotIndex(slot)].store(platform.FindEntry(module, kEntries[i].name),
                                               std::memory_order_release);
}

void StoreEntryRow(ModuleSlot slot, const EntryAddress (&cells)[kEntryCount]) {
    for (int i = 0; i < kEntryCount; ++i) g_entryCells[i][SlotIndex(slot)].store(cells[i], std::memory_order_release);
}

void ClearEntryRow(ModuleSlot slot) {
    for (auto& cells : g_entryCells) cells[SlotIndex(slot)].store(nullptr, std::memory_order_release);
}

}  // namespace zem
