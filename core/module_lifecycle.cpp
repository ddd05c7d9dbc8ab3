// SPDX-License-Identifier: Apache-2.0
#include "core/module_lifecycle.hpp"

#include "core/debug_log.hpp"
#include "core/entry_table.hpp"

namespace zem {

namespace {

constinit SlotState g_slots[kSlotCount] = {};
constinit SlotLock g_slotLocks[kSlotCount];

void Unload(ModuleSlot slot) {
    SlotState& state = StateOf(slot);
    LogUnload(slot, state.module);
    ClearEntryRow(slot);
    CurrentPlatform().CloseModule(state.module);
    state.module = nullptr;
}

// Every open entry has the shape of InitCommLink, every close entry that
// of RestoreCommLink.
using OpenEntry = ZemEntry_InitCommLink;
using CloseEntry = ZemEntry_RestoreCommLink;

// A module name that leads back to this library would have every open
// and forwarded call call itself without end.
bool IsThisLibrary(ModuleSlot slot) {
    return ReadCell(slot, EntryId::InitCommLink) == reinterpret_cast<EntryAddress>(&::InitCommLink);
}

}  // namespace

SlotState& StateOf(ModuleSlot slot) { return g_slots[SlotIndex(slot)]; }
SlotLock& LockOf(ModuleSlot slot) { return g_slotLocks[SlotIndex(slot)]; }

SlotHold::SlotHold(ModuleSlot slot) : slot_(slot) { LockOf(slot).lock(); }

SlotHold::~SlotHold() {
    SlotLock& lock = LockOf(slot_);
    SlotState& state = StateOf(slot_);
    if (!lock.Reentered() && state.unloadWaits) {
        state.unloadWaits = false;
        if (state.openCount == 0 && state.module != nullptr) Unload(slot_);
    }
    lock.unlock();
}

int32_t LoadAndCheck(ModuleSlot slot, const char* fileName, EntrySet required) {
    SlotState& state = StateOf(slot);
    if (!NeedsLoad(state)) return 0;

    ModuleHandle module = CurrentPlatform().OpenModule(fileName);
    LogModuleLoad(slot, required, fileName, module);
    if (module == nullptr) return ERR_MODULE;
    state.module = module;
    LoadEntryRow(slot, module);

    bool accepted = !IsThisLibrary(slot);
    for (int i = 0; i < kEntryCount && accepted; ++i) {
        const EntryId id = static_cast<EntryId>(i);
        accepted = !required.Contains(id) || ReadCell(slot, id) != nullptr;
    }
    if (!accepted) {
        LogModuleRefused(slot, required, fileName, module);
        Unload(slot);
        return ERR_MODULE;
    }
    return 0;
}

int32_t RunOpen(const OpenOperation& open, LinkHandle* link, void* params) {
    const SlotHold hold(open.slot);
    SlotState& state = StateOf(open.slot);
    if (NeedsLoad(state)) {
        // The name is read only when it is about to be loaded.
        ModuleName fileName;
        CopyModuleName(open.file, fileName);
        if (int32_t result = LoadAndCheck(open.slot, fileName, open.required); result != 0) return result;
    }

    auto entry = reinterpret_cast<OpenEntry>(ReadCell(open.slot, open.openEntry));
    if (entry == nullptr) return ERR_MODULE;

    // A module whose open entry fails stays loaded: the next open reuses it
    // without checking it again.
    const int32_t result = entry(link, params);
    LogOpenResult(open, link, result);
    if (result != 0) return result;

    SetKindBits(link, open.kindBits);
    ++state.openCount;
    return 0;
}

int32_t RunClose(const CloseOperation& close, LinkHandle link) {
    if (KindOf(link) != close.kindBits) return LogCloseResult(close, link, ERR_KIND_MISMATCH);

    const SlotHold hold(close.slot);
    SlotState& state = StateOf(close.slot);
    if (state.openCount > 0) --state.openCount;

    auto entry = reinterpret_cast<CloseEntry>(ReadCell(close.slot, close.closeEntry));
    if (entry == nullptr) return LogCloseWithoutModule(close, link);

    const int32_t result = LogCloseResult(close, link, entry(InstanceOf(link)));
    // Only a close the module accepted, with no link of the kind left
    // counted, unloads the module.
    if (result == 0 && state.openCount == 0) {
        if (LockOf(close.slot).Reentered()) state.unloadWaits = true;
        else Unload(close.slot);
    }
    return result;
}

}  // namespace zem
