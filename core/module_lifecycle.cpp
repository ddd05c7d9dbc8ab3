// SPDX-License-Identifier: Apache-2.0
#include "core/module_lifecycle.hpp"

#include "core/entry_table.hpp"
#include "core/environment_overrides.hpp"
#include "core/lifecycle_log.hpp"
#include "core/os/library_itself.hpp"
#include "core/tracer_in_front.hpp"

namespace zem {

namespace {

constinit SlotState g_slots[kSlotCount] = {};
constinit SpinLock g_slotLocks[kSlotCount];

SpinLock& LockOf(ModuleSlot slot) { return g_slotLocks[SlotIndex(slot)]; }

// Every open entry has the shape of InitCommLink, every close entry that
// of RestoreCommLink.
using OpenEntry = ZemEntry_InitCommLink;
using CloseEntry = ZemEntry_RestoreCommLink;

// Takes the slot's lock once no other thread is loading or unloading its
// module, waiting for that with the lock let go. False, the lock taken,
// when the calling thread is itself loading or unloading it: a module's
// initialisation or finalisation calling the library on its own kind.
bool LockSettled(ModuleSlot slot) {
    SpinLock& lock = LockOf(slot);
    const SlotState& state = StateOf(slot);
    const uintptr_t self = CurrentThreadId();
    LockWait wait;
    lock.lock();
    while (state.changing != 0 && state.changing != self) {
        lock.unlock();
        wait();
        lock.lock();
    }
    return state.changing == 0;
}

// Loads fileName for open, fills the slot's row and checks it against the
// open's required set; the caller is the slot's changing thread and holds
// no lock, for the loader runs the module's initialisation. The module, or
// null when it did not load or was refused.
ModuleHandle LoadChecked(const OpenOperation& open, const char* fileName) {
    const ModuleSlot slot = open.slot;
    const EntrySet& required = open.required;
    LogLoadStart(open, fileName);
    const ModuleHandle module = CurrentPlatform().OpenModule(fileName);
    LogModuleLoad(open, fileName, module);
    if (module == nullptr) return nullptr;
    LoadEntryRow(slot, module);

    Platform& platform = CurrentPlatform();
    const bool libraryItself =
        IsZemlinkLibrary([&](const char* name) { return platform.FindEntry(module, name); });
    bool accepted = !libraryItself;
    for (int i = 0; i < kEntryCount && accepted; ++i) {
        const EntryId id = static_cast<EntryId>(i);
        accepted = !required.Contains(id) || ReadCell(slot, id) != nullptr;
    }
    if (accepted) return PutTracerInFront(slot, module);
    LogModuleRefused(open, fileName, module, libraryItself);
    LogUnload(slot, module);
    ClearEntryRow(slot);
    CurrentPlatform().CloseModule(module);
    return nullptr;
}

// Empties the slot and closes its module. The caller holds the lock, which
// is let go while the loader runs the module's finalisation.
void UnloadHeld(ModuleSlot slot) {
    SlotState& state = StateOf(slot);
    const ModuleHandle module = state.module;
    state.module = nullptr;
    state.changing = CurrentThreadId();
    LockOf(slot).unlock();
    LogUnload(slot, module);
    ClearEntryRow(slot);
    CloseSlotModule(slot, module);
    LockOf(slot).lock();
    state.changing = 0;
}

}  // namespace

SlotState& StateOf(ModuleSlot slot) { return g_slots[SlotIndex(slot)]; }

SlotVisit::SlotVisit(const OpenOperation& open, ModuleFile file, bool countAhead)
    : slot_(open.slot), countAhead_(countAhead) {
    SlotState& state = StateOf(slot_);
    SpinLock& lock = LockOf(slot_);
    refusal_ = ERR_MODULE;
    if (!LockSettled(slot_)) {
        lock.unlock();
        return;
    }
    if (NeedsLoad(state)) {
        state.changing = CurrentThreadId();
        lock.unlock();
        // The name is read only when it is about to be loaded.
        OverrideName fileName;
        CopyModuleNameToLoad(file, fileName);
        const ModuleHandle module = LoadChecked(open, fileName);
        lock.lock();
        state.changing = 0;
        state.module = module;
    }
    entry_ = ReadCell(slot_, open.openEntry);
    if (entry_ != nullptr) {
        refusal_ = 0;
        inside_ = true;
        ++state.inside;
        if (countAhead_) countWithThis_ = state.openCount + ++state.countedAhead;
    }
    lock.unlock();
}

SlotVisit::SlotVisit(const CloseOperation& close) : slot_(close.slot) {
    SlotState& state = StateOf(slot_);
    // While this thread loads or unloads the module the row is empty: the
    // close answers as on a slot without a module.
    LockSettled(slot_);
    if (state.openCount > 0) --state.openCount;
    linksCounted_ = state.openCount;
    entry_ = ReadCell(slot_, close.closeEntry);
    if (entry_ != nullptr) {
        inside_ = true;
        ++state.inside;
    } else {
        refusal_ = ERR_MODULE;
    }
    LockOf(slot_).unlock();
}

// An entry that ends with an exception leaves the slot as a failed call
// does: nothing counted, nothing unloaded by it.
SlotVisit::~SlotVisit() {
    if (inside_) Leave(false, false);
}

void SlotVisit::Opened() { Leave(true, false); }
void SlotVisit::Closed(int32_t result) { Leave(false, result == 0); }

void SlotVisit::Leave(bool opened, bool closeAccepted) {
    inside_ = false;
    SlotState& state = StateOf(slot_);
    LockOf(slot_).lock();
    --state.inside;
    if (countAhead_) --state.countedAhead;
    if (opened) ++state.openCount;
    // Only a close the module accepted, with no link of the kind left
    // counted, unloads the module, and only once no call of the kind is
    // inside it.
    if (closeAccepted && state.openCount == 0) state.unloadWaits = true;
    if (state.inside == 0 && state.unloadWaits) {
        state.unloadWaits = false;
        if (state.openCount == 0 && state.module != nullptr) UnloadHeld(slot_);
    }
    LockOf(slot_).unlock();
}

int32_t RunOpen(const OpenOperation& open, LinkHandle* link, void* params) {
    SlotVisit visit(open, open.file);
    if (visit.refusal() != 0) return visit.refusal();

    // A module whose open entry fails stays loaded: the next open reuses it
    // without checking it again.
    const int32_t result = reinterpret_cast<OpenEntry>(visit.entry())(link, params);
    LogOpenResult(open, link, result);
    if (result != 0) return result;

    SetKindBits(link, open.kindBits);
    visit.Opened();
    return 0;
}

int32_t RunClose(const CloseOperation& close, LinkHandle link) {
    if (KindOf(link) != close.kindBits) return LogCloseResult(close, link, ERR_KIND_MISMATCH);

    SlotVisit visit(close);
    if (visit.refusal() != 0) return LogCloseWithoutModule(close, link);

    const int32_t result = reinterpret_cast<CloseEntry>(visit.entry())(InstanceOf(link));
    LogModuleClose(close, link, result, visit.linksCounted());
    visit.Closed(result);
    return result;
}

}  // namespace zem
