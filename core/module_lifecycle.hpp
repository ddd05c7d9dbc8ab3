// SPDX-License-Identifier: Apache-2.0
// The per-slot module state and the open and close procedures that every
// per-kind open and close runs.
//
// No lock is held while a module runs: a module's open may open a link of
// another kind (whose open opens this kind) on another thread and still
// finish. What the opens and closes of one kind share is changed under the
// slot's short lock, around the table updates only:
//  - one thread at a time loads or unloads the slot's module (changing);
//    an open or close that finds another thread doing it waits for it,
//    holding nothing;
//  - while an open or close of the kind is inside the module's entry
//    (inside), the module stays loaded: a close that leaves no link counted
//    then leaves the unload to the last of them to return (unloadWaits).
//    This covers a close that a module's entry makes through the library
//    on its own kind (from a callback of the application, say): unloading
//    there would free the code the entry returns to.
#pragma once

#include <cstdint>

#include "core/open_table.hpp"
#include "core/platform.hpp"
#include "core/os/spin_lock.hpp"

namespace zem {

struct SlotState {
    ModuleHandle module = nullptr;
    // Wide enough for every open a process can make: it never wraps.
    int64_t openCount = 0;
    // USB opens under way, counted ahead in the number their block gets.
    int64_t countedAhead = 0;
    // Opens and closes of the kind now inside the module, on every thread.
    int32_t inside = 0;
    // A close the module accepted left no link counted while others were
    // inside: the last of them to return unloads the module.
    bool unloadWaits = false;
    // The thread loading or unloading the module; 0 while none is.
    uintptr_t changing = 0;
};

// A slot's state is touched only by its opens and closes, each under the
// slot's lock for a few steps; forwards never take it.
SlotState& StateOf(ModuleSlot slot);

// A slot loads its module only while it has no module and no open link.
inline bool NeedsLoad(const SlotState& state) { return state.module == nullptr && state.openCount == 0; }

// Sets an open's kind bits in the handle word the module wrote; a null
// word is never written through.
inline void SetKindBits(LinkHandle* link, uint16_t kindBits) {
    if (link != nullptr) *link = static_cast<LinkHandle>(HandleBits(*link) | kindBits);
}

// One open or close inside a slot's module: from the moment it has the
// module (loaded by it when the slot had none) until it ends. Ending with
// an exception from the module's entry leaves the slot as a failed call
// leaves it.
class SlotVisit {
public:
    // An open: waits while another thread loads or unloads the module, and
    // loads and checks it (file, required) when the slot has no module and
    // no open link. A USB open counts itself ahead (countAhead).
    SlotVisit(const OpenOperation& open, ModuleFile file, bool countAhead = false);
    // A close: waits likewise and lowers the count, not below 0.
    explicit SlotVisit(const CloseOperation& close);
    ~SlotVisit();
    SlotVisit(const SlotVisit&) = delete;
    SlotVisit& operator=(const SlotVisit&) = delete;

    // 0 while inside the module; ERR_MODULE when the module did not load,
    // was refused, or lacks the entry (also: the calling thread is itself
    // loading or unloading the slot's module, from the module's own
    // initialisation).
    int32_t refusal() const { return refusal_; }
    EntryAddress entry() const { return entry_; }
    // The number of links of the kind counted open once this open
    // succeeds, itself included (countAhead).
    int64_t countWithThis() const { return countWithThis_; }
    // A close: the links of the kind counted once it lowered the count.
    int64_t linksCounted() const { return linksCounted_; }

    // The open entry returned 0: the link is counted.
    void Opened();
    // The close entry returned result.
    void Closed(int32_t result);

private:
    void Leave(bool opened, bool closeAccepted);

    ModuleSlot slot_;
    EntryAddress entry_ = nullptr;
    int32_t refusal_ = 0;
    int64_t countWithThis_ = 0;
    int64_t linksCounted_ = 0;
    bool countAhead_ = false;
    bool inside_ = false;
};

// The whole open procedure: load and check, call the open entry, set the
// kind bits and count the link.
int32_t RunOpen(const OpenOperation& open, LinkHandle* link, void* params);

// The whole close procedure.
int32_t RunClose(const CloseOperation& close, LinkHandle link);

}  // namespace zem
