// The data-link, adapter-buffer and mailbox calls. A serial-N module has
// no transmit or update mailboxes, so those calls refuse that kind.
#include "forward/forward.hpp"
#include "zemlink.h"

// clang-format off
extern "C" {

// The handle alone picks the target: its top four bits choose the kind's outcome in the route, its
// low nine become the instance number. So 0x3005 gives kind index 3 and instance 5, and the
// module's result comes back unchanged.
ZEM_API int32_t ZEM_CALL InitDataLink(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::InitDataLink, zem::kStandardRoute>(link, a); }
ZEM_API int32_t ZEM_CALL CheckDataLink(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::CheckDataLink, zem::kStandardRoute>(link, a); }
// Offset and count go on without a range check, zero included, so any limit is the module's to
// enforce. Data is never read through here.
ZEM_API int32_t ZEM_CALL LoadZEMBuffer(LinkHandle link, Word32 data, uint16_t offset, uint16_t count) { return zem::Forward<zem::EntryId::LoadZEMBuffer, zem::kStandardRoute>(link, data, offset, count); }
ZEM_API int32_t ZEM_CALL ReadZEMBuffer(LinkHandle link, Word32 data, uint16_t offset, uint16_t count) { return zem::Forward<zem::EntryId::ReadZEMBuffer, zem::kStandardRoute>(link, data, offset, count); }
// These three mailbox calls keep the standard route because a serial-N module does have entries
// for them.
ZEM_API int32_t ZEM_CALL LoadMailBox(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::LoadMailBox, zem::kStandardRoute>(link, mailbox); }
ZEM_API int32_t ZEM_CALL UnloadMailBox(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::UnloadMailBox, zem::kStandardRoute>(link, mailbox); }
ZEM_API int32_t ZEM_CALL ReceiveMailBox(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::ReceiveMailBox, zem::kStandardRoute>(link, mailbox); }
// For serial-N the route's refusal code returns before the entry table is read, so no module code
// runs.
ZEM_API int32_t ZEM_CALL TransmitMailBox(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::TransmitMailBox, zem::kNoSerialNRoute>(link, mailbox); }
ZEM_API int32_t ZEM_CALL TransmitMailBoxAsync(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::TransmitMailBoxAsync, zem::kNoSerialNRoute>(link, mailbox); }
// The value must stay uint8_t: Forward deduces its argument types from these parameters and
// compiles only if they equal the entry's shape.
ZEM_API int32_t ZEM_CALL UpdateTransmitMailBox(LinkHandle link, Word32 mailbox, uint8_t value) { return zem::Forward<zem::EntryId::UpdateTransmitMailBox, zem::kNoSerialNRoute>(link, mailbox, value); }
ZEM_API int32_t ZEM_CALL UpdateTransmitMailBoxAsync(LinkHandle link, Word32 mailbox, uint8_t value) { return zem::Forward<zem::EntryId::UpdateTransmitMailBoxAsync, zem::kNoSerialNRoute>(link, mailbox, value); }
// No value parameter here, unlike the update calls above; the entry takes the mailbox word alone.
ZEM_API int32_t ZEM_CALL UpdateTransMailBoxData(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::UpdateTransMailBoxData, zem::kNoSerialNRoute>(link, mailbox); }
ZEM_API int32_t ZEM_CALL UpdateTransMailBoxDataAsync(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::UpdateTransMailBoxDataAsync, zem::kNoSerialNRoute>(link, mailbox); }
// Receiving works on serial-N, but updating a receive mailbox is refused there like the transmit
// calls.
ZEM_API int32_t ZEM_CALL UpdateReceiveMailBox(LinkHandle link, Word32 mailbox, uint8_t value) { return zem::Forward<zem::EntryId::UpdateReceiveMailBox, zem::kNoSerialNRoute>(link, mailbox, value); }
ZEM_API int32_t ZEM_CALL UpdateReceiveMailBoxAsync(LinkHandle link, Word32 mailbox, uint8_t value) { return zem::Forward<zem::EntryId::UpdateReceiveMailBoxAsync, zem::kNoSerialNRoute>(link, mailbox, value); }

}  // extern "C"
// clang-format on
