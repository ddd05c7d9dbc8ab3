// SPDX-License-Identifier: Apache-2.0
#include "links/usb_link.hpp"

#include "core/entry_table.hpp"
#include "core/lifecycle_log.hpp"
#include "core/module_lifecycle.hpp"

extern "C" {

// The module finds in the block's first word the number of USB links that
// will be counted open if this open succeeds. A count beyond what the
// signed 16-bit word holds reads as 32,767, "that many or more": never as
// a negative number, nor wrapped round to a count of a few.
ZEM_API int32_t ZEM_CALL InitUSBLink(LinkHandle* link, void* params) {
    using namespace zem;
    const OpenOperation& open = kInitUSBLink;
    SlotVisit visit(open, UsbModuleFile(CurrentPlatform().QueryVersion()), true);
    if (visit.refusal() != 0) return visit.refusal();

    if (params != nullptr) {
        auto* block = static_cast<uint8_t*>(params);
        const int64_t links = visit.countWithThis();
        const auto count = static_cast<uint16_t>(links < INT16_MAX ? links : INT16_MAX);
        block[0] = static_cast<uint8_t>(count);
        block[1] = static_cast<uint8_t>(count >> 8);
    }

    const int32_t result = reinterpret_cast<EntryFn<EntryId::InitUSBLink>>(visit.entry())(link, params);
    LogOpenResult(open, link, result);
    if (result != 0) return result;
    SetKindBits(link, open.kindBits);
    visit.Opened();
    return 0;
}

ZEM_API int32_t ZEM_CALL RestoreUSBLink(LinkHandle link) {
    return zem::RunClose(zem::kCloses[zem::SlotIndex(zem::ModuleSlot::Usb)], link);
}

}
