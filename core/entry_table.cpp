#include "core/entry_table.hpp"

namespace zem {

constinit std::atomic<EntryAddress> g_entryCells[kSlotCount][kEntryCount] = {};

void LoadEntryRow(ModuleSlot slot, ModuleHandle module) {
    Platform& platform = CurrentPlatform();
    for (int i = 0; i < kEntryCount; ++i)
        g_entryCells[SlotIndex(slot)][i].store(platform.FindEntry(module, kEntries[i].name),
                                               std::memory_order_release);
}

void ClearEntryRow(ModuleSlot slot) {
    for (auto& cell : g_entryCells[SlotIndex(slot)]) cell.store(nullptr, std::memory_order_release);
}

}  // namespace zem
