// The RM calls: served for links of every kind.
#include "forward/forward.hpp"
#include "zemlink.h"

// clang-format off
extern "C" {

// Under kStandardRoute only the handle's kind bits can cause a refusal by the route: bits that
// name no kind, such as 0x7000, give ERR_BAD_HANDLE, and every real kind goes to its own slot,
// serial N included.
ZEM_API int32_t ZEM_CALL InitDataLinkRM(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::InitDataLinkRM, zem::kStandardRoute>(link, a); }
ZEM_API int32_t ZEM_CALL SendMessageRM(LinkHandle link, Word32 message) { return zem::Forward<zem::EntryId::SendMessageRM, zem::kStandardRoute>(link, message); }
ZEM_API int32_t ZEM_CALL SetFilterRM(LinkHandle link, Word32 filter) { return zem::Forward<zem::EntryId::SetFilterRM, zem::kStandardRoute>(link, filter); }
// The filter is a single byte here, while SetFilterRM takes a full word; the two signatures are
// not interchangeable.
ZEM_API int32_t ZEM_CALL DiscardFilterRM(LinkHandle link, uint8_t filter) { return zem::Forward<zem::EntryId::DiscardFilterRM, zem::kStandardRoute>(link, filter); }
ZEM_API int32_t ZEM_CALL ClearTimerRM(LinkHandle link) { return zem::Forward<zem::EntryId::ClearTimerRM, zem::kStandardRoute>(link); }
ZEM_API int32_t ZEM_CALL ReadTimerRM(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::ReadTimerRM, zem::kStandardRoute>(link, a); }
ZEM_API int32_t ZEM_CALL ResetZEMRM(LinkHandle link, Word32 a) { return zem::Forward<zem::EntryId::ResetZEMRM, zem::kStandardRoute>(link, a); }

}  // extern "C"
// clang-format on
