// SPDX-License-Identifier: Apache-2.0
#include "forward/refusal_log.hpp"

#include "core/debug_log.hpp"
#include "core/entry_ids.hpp"
#include "core/link_handle.hpp"
#include "core/refusal_reasons.hpp"

namespace zem {

namespace {

// The slot whose kind the kind bits name; false for kind bits of no kind.
bool SlotOfKind(uint16_t kindBits, ModuleSlot* slot) {
    // The slot index doubles as the ModuleSlot value, so the first entry of kSlotKindBits equal to
    // kindBits gives the slot. On false, *slot is left as the caller set it.
    for (int i = 0; i < kSlotCount; ++i) {
        if (kSlotKindBits[i] != kindBits) continue;
        *slot = static_cast<ModuleSlot>(i);
        return true;
    }
    return false;
}

}  // namespace

int32_t LogForwardRefusal(uint32_t entryIndex, uint32_t handle, int32_t refusal) {
    // The refusal comes back unchanged on both paths, so the result does not depend on whether the
    // log is on.
    if (!DebugLogOn()) return refusal;
    const LinkHandle link = static_cast<LinkHandle>(handle);
    DebugLine line;
    line.Add("%s: handle 0x%04x refused with ", EntryName(static_cast<EntryId>(entryIndex)),
             static_cast<unsigned>(HandleBits(link)));
    AddResult(line, refusal);
    ModuleSlot slot{};
    // The kind bits pick the wording, not the refusal code: SetBaudRate on a USB link is refused
    // with ERR_BAD_HANDLE, yet its line says the operation is not served for that kind.
    if (SlotOfKind(KindOf(link), &slot))
        line.Add(": this operation is not served for %s links", SlotText(slot));
    else
        line.Add(": its kind bits 0x%04x name no kind", static_cast<unsigned>(KindOf(link)));
    WriteDebugLine(line.Text(), LineKind::Refusal);
    return refusal;
}

}  // namespace zem
