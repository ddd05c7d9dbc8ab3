// The per-slot module state and the open and close procedures that every
// per-kind open and close runs.
#pragma once

#include <cstdint>

#include "core/open_table.hpp"
#include "core/platform.hpp"

namespace zem {

struct SlotState {
    ModuleHandle module = nullptr;
    int16_t openCount = 0;
};

// The caller keeps opens and closes of one kind apart, so a slot's state is
// only ever touched by one thread at a time.
SlotState& StateOf(ModuleSlot slot);

// A slot loads its module only while it has no module and no open link.
inline bool NeedsLoad(const SlotState& state) { return state.module == nullptr && state.openCount == 0; }

// Sets an open's kind bits in the handle word the module wrote; a null
// word is never written through.
inline void SetKindBits(LinkHandle* link, uint16_t kindBits) {
    if (link != nullptr) *link = static_cast<LinkHandle>(HandleBits(*link) | kindBits);
}

// Loads the slot's module and checks it against the required set, only
// when the slot has no module and no open link; otherwise does nothing.
// 0, or ERR_MODULE when the file does not load or lacks a required entry.
int32_t LoadAndCheck(ModuleSlot slot, const char* fileName, EntrySet required);

// The whole open procedure: load and check, call the open entry, set the
// kind bits and count the link.
int32_t RunOpen(const OpenOperation& open, LinkHandle* link, void* params);

// The whole close procedure.
int32_t RunClose(const CloseOperation& close, LinkHandle link);

}  // namespace zem
