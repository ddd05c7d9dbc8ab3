// SPDX-License-Identifier: Apache-2.0
// The per-slot module state and the open and close procedures that every
// per-kind open and close runs.
#pragma once

#include <cstdint>

#include "core/open_table.hpp"
#include "core/platform.hpp"
#include "core/spin_lock.hpp"

namespace zem {

struct SlotState {
    ModuleHandle module = nullptr;
    // Wide enough for every open a process can make: it never wraps.
    int64_t openCount = 0;
    // A close inside a module's own entry left no link counted: the
    // outermost open or close of the slot unloads the module.
    bool unloadWaits = false;
};

// A slot's state is touched only by its opens and closes, each holding the
// slot's lock; forwards never take it.
SlotState& StateOf(ModuleSlot slot);
using SlotLock = ReentrantSpinLock;
SlotLock& LockOf(ModuleSlot slot);

// Holds a slot's lock for one open or close. An open or close that a
// module's entry makes through the library on its own kind (from a callback
// of the application, say) runs inside that entry, where unloading the
// module would free the code the entry returns to: such a close leaves the
// unload to the outermost hold, which makes it when it ends with no link of
// the kind counted.
class SlotHold {
public:
    explicit SlotHold(ModuleSlot slot);
    ~SlotHold();
    SlotHold(const SlotHold&) = delete;
    SlotHold& operator=(const SlotHold&) = delete;

private:
    ModuleSlot slot_;
};

// A slot loads its module only while it has no module and no open link.
inline bool NeedsLoad(const SlotState& state) { return state.module == nullptr && state.openCount == 0; }

// Sets an open's kind bits in the handle word the module wrote; a null
// word is never written through.
inline void SetKindBits(LinkHandle* link, uint16_t kindBits) {
    if (link != nullptr) *link = static_cast<LinkHandle>(HandleBits(*link) | kindBits);
}

// Loads the slot's module and checks it against the required set, only
// when the slot has no module and no open link; otherwise does nothing.
// The caller holds the slot's lock.
// 0, or ERR_MODULE when the file does not load or lacks a required entry.
int32_t LoadAndCheck(ModuleSlot slot, const char* fileName, EntrySet required);

// The whole open procedure, under the slot's lock: load and check, call the
// open entry, set the kind bits and count the link.
int32_t RunOpen(const OpenOperation& open, LinkHandle* link, void* params);

// The whole close procedure, under the slot's lock.
int32_t RunClose(const CloseOperation& close, LinkHandle link);

}  // namespace zem
