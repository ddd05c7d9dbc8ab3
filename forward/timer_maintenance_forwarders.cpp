// The timer, maintenance, display, decode-callback and data-link state
// calls. What a serial-N module lacks is refused for that kind; a PC card or
// USB adapter has no baud rate to set.
#include "forward/forward.hpp"
#include "zemlink.h"

// clang-format off
extern "C" {

// Loading, pausing, resuming and requesting the timer are routed for serial-N links too; only the
// two timer interrupt calls below refuse that kind.
ZEM_API int32_t ZEM_CALL LoadTimer(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::LoadTimer, zem::kStandardRoute>(link, a); }
// kNoSerialNRoute differs from the standard route in one outcome: KIND_SERIAL_N holds
// ERR_NOT_SUPPORTED instead of its slot. Kind bits that name no kind still give ERR_BAD_HANDLE, so
// a caller can tell an unserved kind from a bad handle.
ZEM_API int32_t ZEM_CALL EnableTimerInterrupt(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::EnableTimerInterrupt, zem::kNoSerialNRoute>(link, a); }
ZEM_API int32_t ZEM_CALL SuspendTimerInterrupt(LinkHandle link) { return zem::Forward<zem::EntryId::SuspendTimerInterrupt, zem::kNoSerialNRoute>(link); }
ZEM_API int32_t ZEM_CALL PauseTimer(LinkHandle link) { return zem::Forward<zem::EntryId::PauseTimer, zem::kStandardRoute>(link); }
ZEM_API int32_t ZEM_CALL ResumeTimer(LinkHandle link) { return zem::Forward<zem::EntryId::ResumeTimer, zem::kStandardRoute>(link); }
ZEM_API int32_t ZEM_CALL RequestTimerValue(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::RequestTimerValue, zem::kStandardRoute>(link, a); }

ZEM_API int32_t ZEM_CALL GoToLoader(LinkHandle link) { return zem::Forward<zem::EntryId::GoToLoader, zem::kStandardRoute>(link); }
// Unlike GoToLoader and ResetZEM, which serve every kind, this call and ConfigureTransportProtocol
// answer a serial-N link with ERR_NOT_SUPPORTED.
ZEM_API int32_t ZEM_CALL ReadZEMChecksum(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::ReadZEMChecksum, zem::kNoSerialNRoute>(link, a); }
ZEM_API int32_t ZEM_CALL ConfigureTransportProtocol(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::ConfigureTransportProtocol, zem::kNoSerialNRoute>(link, a); }
// kBaudRoute refuses KIND_PCCARD and KIND_USB with ERR_BAD_HANDLE, the same code that kind bits
// such as 0x6000 get, so the result alone does not tell the two cases apart. Serial-N links are
// served here.
ZEM_API int32_t ZEM_CALL SetBaudRate(LinkHandle link, Word32 rate) { return zem::Forward<zem::EntryId::SetBaudRate, zem::kBaudRoute>(link, rate); }
ZEM_API int32_t ZEM_CALL ResetZEM(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::ResetZEM, zem::kStandardRoute>(link, a); }

ZEM_API int32_t ZEM_CALL InitDisplay(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::InitDisplay, zem::kNoSerialNRoute>(link, a); }
ZEM_API int32_t ZEM_CALL WriteDisplay(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::WriteDisplay, zem::kNoSerialNRoute>(link, a); }
ZEM_API int32_t ZEM_CALL SendBuffer(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::SendBuffer, zem::kNoSerialNRoute>(link, a); }
// The callback crosses this interface as a Word32, like the plain arguments of the calls around
// it, not as a typed function pointer.
ZEM_API int32_t ZEM_CALL SetDecodeCallback(LinkHandle link, Word32 callback) { return zem::Forward<zem::EntryId::SetDecodeCallback, zem::kNoSerialNRoute>(link, callback); }

ZEM_API int32_t ZEM_CALL StoreDataLink(LinkHandle link, uint8_t value) { return zem::Forward<zem::EntryId::StoreDataLink, zem::kNoSerialNRoute>(link, value); }
ZEM_API int32_t ZEM_CALL RestoreDataLink(LinkHandle link, uint8_t value) { return zem::Forward<zem::EntryId::RestoreDataLink, zem::kNoSerialNRoute>(link, value); }
ZEM_API int32_t ZEM_CALL DisableDataLink(LinkHandle link, uint8_t value) { return zem::Forward<zem::EntryId::DisableDataLink, zem::kNoSerialNRoute>(link, value); }
// The only call of this group with two arguments behind the link: the byte comes first, then the
// word.
ZEM_API int32_t ZEM_CALL ReadDataLink(LinkHandle link, uint8_t value, Word32 a) { return zem::Forward<zem::EntryId::ReadDataLink, zem::kNoSerialNRoute>(link, value, a); }

}  // extern "C"
// clang-format on
