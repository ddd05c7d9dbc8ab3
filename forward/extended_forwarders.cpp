// The extended mailbox calls and the protocol configuration: served for
// USB, serial-H and TCP/IP links only.
#include "forward/forward.hpp"
#include "zemlink.h"

// clang-format off
extern "C" {

// A refused kind gets the route's code and a debug line even when its module is loaded. On a
// served kind, a module without this entry leaves an empty cell, and the call returns
// ERR_NO_ENTRY.
ZEM_API int32_t ZEM_CALL LoadMailBoxExt(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::LoadMailBoxExt, zem::kExtendedRoute>(link, mailbox); }
ZEM_API int32_t ZEM_CALL UnloadMailBoxExt(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::UnloadMailBoxExt, zem::kExtendedRoute>(link, mailbox); }
ZEM_API int32_t ZEM_CALL ReceiveMailBoxExt(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::ReceiveMailBoxExt, zem::kExtendedRoute>(link, mailbox); }
ZEM_API int32_t ZEM_CALL TransmitMailBoxExt(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::TransmitMailBoxExt, zem::kExtendedRoute>(link, mailbox); }
// Nothing here waits or queues: the async calls differ from their plain forms only in the entry
// id, and return when the module's entry does.
ZEM_API int32_t ZEM_CALL TransmitMailBoxAsyncExt(LinkHandle link, Word32 mailbox) { return zem::Forward<zem::EntryId::TransmitMailBoxAsyncExt, zem::kExtendedRoute>(link, mailbox); }
// The value is 16 bits wide in the extended update calls, against 8 in the plain ones, so 0x0123
// arrives whole. Narrowing it to match them would fail Forward's shape check.
ZEM_API int32_t ZEM_CALL UpdateReceiveMailBoxExt(LinkHandle link, Word32 mailbox, uint16_t value) { return zem::Forward<zem::EntryId::UpdateReceiveMailBoxExt, zem::kExtendedRoute>(link, mailbox, value); }
ZEM_API int32_t ZEM_CALL UpdateReceiveMailBoxAsyncExt(LinkHandle link, Word32 mailbox, uint16_t value) { return zem::Forward<zem::EntryId::UpdateReceiveMailBoxAsyncExt, zem::kExtendedRoute>(link, mailbox, value); }
ZEM_API int32_t ZEM_CALL UpdateTransmitMailBoxExt(LinkHandle link, Word32 mailbox, uint16_t value) { return zem::Forward<zem::EntryId::UpdateTransmitMailBoxExt, zem::kExtendedRoute>(link, mailbox, value); }
ZEM_API int32_t ZEM_CALL UpdateTransmitMailBoxAsyncExt(LinkHandle link, Word32 mailbox, uint16_t value) { return zem::Forward<zem::EntryId::UpdateTransmitMailBoxAsyncExt, zem::kExtendedRoute>(link, mailbox, value); }
// The narrow protocol argument comes before the full settings word; swapping them would no longer
// match the entry's shape and would not compile.
ZEM_API int32_t ZEM_CALL ConfigureProtocol(LinkHandle link, uint8_t protocol, Word32 settings) { return zem::Forward<zem::EntryId::ConfigureProtocol, zem::kExtendedRoute>(link, protocol, settings); }

}  // extern "C"
// clang-format on
