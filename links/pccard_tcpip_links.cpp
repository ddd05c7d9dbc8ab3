// SPDX-License-Identifier: Apache-2.0
// PC-card and TCP/IP links: plain open and close procedures. Both TCP/IP
// opens share one module; whichever loads it decides the check.
#include "core/module_lifecycle.hpp"

using zem::kCloses;
using zem::ModuleSlot;
using zem::SlotIndex;

extern "C" {

ZEM_API int32_t ZEM_CALL InitPCCard(LinkHandle* link, void* params) { return zem::RunOpen(zem::kInitPCCard, link, params); }
ZEM_API int32_t ZEM_CALL RestorePCCard(LinkHandle link) { return zem::RunClose(kCloses[SlotIndex(ModuleSlot::PCCard)], link); }

ZEM_API int32_t ZEM_CALL InitTCP_IP(LinkHandle* link, void* params) { return zem::RunOpen(zem::kInitTCP_IP, link, params); }
ZEM_API int32_t ZEM_CALL InitTCP_IPListen(LinkHandle* link, void* params) {
    return zem::RunOpen(zem::kInitTCP_IPListen, link, params);
}
ZEM_API int32_t ZEM_CALL RestoreTCP_IP(LinkHandle link) { return zem::RunClose(kCloses[SlotIndex(ModuleSlot::TcpIp)], link); }

}
