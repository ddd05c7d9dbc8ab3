// SPDX-License-Identifier: Apache-2.0
#include "links/serial_links.hpp"

#include "core/module_lifecycle.hpp"
#include "links/config_links.hpp"

namespace zem {

// Does not look at the first byte of the block. OpenConfigured and OpenCommLink rely on this when
// they fall back to it with a block that names device 100 or more: the redirect is not followed a
// second time.
int32_t OpenSerial(LinkHandle* link, void* params) { return RunOpen(kInitCommLink, link, params); }
int32_t OpenSerialH(LinkHandle* link, void* params) { return RunOpen(kOpenSerialH, link, params); }
int32_t OpenSerialN(LinkHandle* link, void* params) { return RunOpen(kOpenSerialN, link, params); }
int32_t OpenWireless(LinkHandle* link, void* params) { return RunOpen(kOpenWireless, link, params); }

int32_t CloseSerialH(LinkHandle link) { return RunClose(kCloses[SlotIndex(ModuleSlot::SerialH)], link); }
int32_t CloseSerialN(LinkHandle link) { return RunClose(kCloses[SlotIndex(ModuleSlot::SerialN)], link); }
int32_t CloseWireless(LinkHandle link) { return RunClose(kCloses[SlotIndex(ModuleSlot::Wireless)], link); }

}  // namespace zem

extern "C" {

// A block whose first byte is 100 or more names a device of the
// configuration first (OpenCommLink).
ZEM_API int32_t ZEM_CALL InitCommLink(LinkHandle* link, void* params) { return zem::OpenCommLink(link, params); }

// InitCommLink may have opened another kind of link through a redirect. This close uses the Serial
// slot regardless, while RestoreZEM chooses by the handle's kind bits.
ZEM_API int32_t ZEM_CALL RestoreCommLink(LinkHandle link) {
    return zem::RunClose(zem::kCloses[zem::SlotIndex(zem::ModuleSlot::Serial)], link);
}

}
