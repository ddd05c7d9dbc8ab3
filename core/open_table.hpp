// SPDX-License-Identifier: Apache-2.0
// The eight opens and seven closes: each one's slot, kind bits, module
// entry, module file and the entries it requires of a module it loads.
#pragma once

#include "core/entry_set.hpp"
#include "core/link_handle.hpp"
#include "core/module_names.hpp"
#include "zemlink_opens.h"

namespace zem {

struct OpenOperation {
    const char* name;  // the operation, as applications and tools know it
    ModuleSlot slot;
    uint16_t kindBits;
    EntryId openEntry;
    ModuleFile file;
    EntrySet required;
};

struct CloseOperation {
    ModuleSlot slot;
    uint16_t kindBits;
    EntryId closeEntry;
};

namespace open_table {
using S = ModuleSlot;
using F = ModuleFile;
using G = EntryGroup;
using E = EntryId;
// The required set of each open, from the one list of which groups each
// open requires (zemlink_opens.h).
#define ZEM_REQUIRED(open) EntrySet::OfGroupBits(ZEM_REQUIRED_GROUPS_##open)
// clang-format off
//                                        name                slot         kind bits      open entry           module file  required
inline constexpr OpenOperation kInitCommLink     {"InitCommLink",     S::Serial,   KIND_SERIAL,   E::InitCommLink,     F::Serial,   ZEM_REQUIRED(InitCommLink)};
inline constexpr OpenOperation kInitPCCard       {"InitPCCard",       S::PCCard,   KIND_PCCARD,   E::InitPCCard,       F::PCCard,   ZEM_REQUIRED(InitPCCard)};
inline constexpr OpenOperation kInitTCP_IP       {"InitTCP_IP",       S::TcpIp,    KIND_TCPIP,    E::InitTCP_IP,       F::TcpIp,    ZEM_REQUIRED(InitTCP_IP)};
inline constexpr OpenOperation kInitTCP_IPListen {"InitTCP_IPListen", S::TcpIp,    KIND_TCPIP,    E::InitTCP_IPListen, F::TcpIp,    ZEM_REQUIRED(InitTCP_IPListen)};
inline constexpr OpenOperation kOpenSerialH      {"OpenSerialH",      S::SerialH,  KIND_SERIAL_H, E::InitCommLink,     F::SerialH,  ZEM_REQUIRED(OpenSerialH)};
// The USB open chooses between two files by the Windows version.
inline constexpr OpenOperation kInitUSBLink      {"InitUSBLink",      S::Usb,      KIND_USB,      E::InitUSBLink,      F::Usb2K,    ZEM_REQUIRED(InitUSBLink)};
inline constexpr OpenOperation kOpenSerialN      {"OpenSerialN",      S::SerialN,  KIND_SERIAL_N, E::InitCommLink,     F::SerialN,  ZEM_REQUIRED(OpenSerialN)};
inline constexpr OpenOperation kOpenWireless     {"OpenWireless",     S::Wireless, KIND_WIRELESS, E::InitCommLink,     F::Wireless, ZEM_REQUIRED(OpenWireless)};
#undef ZEM_REQUIRED

// The eight opens, for whatever lists them all.
inline constexpr const OpenOperation* kOpens[ZEM_OPEN_COUNT] = {
    &kInitCommLink, &kInitPCCard, &kInitTCP_IP, &kInitTCP_IPListen,
    &kOpenSerialH,  &kInitUSBLink, &kOpenSerialN, &kOpenWireless,
};

// One close per slot, in slot order.
inline constexpr CloseOperation kCloses[kSlotCount] = {
    {S::Serial,   KIND_SERIAL,   E::RestoreCommLink},
    {S::PCCard,   KIND_PCCARD,   E::RestorePCCard},
    {S::TcpIp,    KIND_TCPIP,    E::RestoreTCP_IP},
    {S::SerialH,  KIND_SERIAL_H, E::RestoreCommLink},
    {S::Usb,      KIND_USB,      E::RestoreUSBLink},
    {S::SerialN,  KIND_SERIAL_N, E::RestoreCommLink},
    {S::Wireless, KIND_WIRELESS, E::RestoreCommLink},
};
// clang-format on

// The kind bits and the open and close entries agree with the list of opens.
constexpr bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}
#define ZEM_OPEN_AGREES(open, kind, kindBits_, openEntry_, closeEntry_, ...)                               \
    static_assert(SameName(k##open.name, #open) && k##open.kindBits == (kindBits_) &&                         \
                      k##open.openEntry == E::openEntry_ && kCloses[SlotIndex(k##open.slot)].closeEntry == E::closeEntry_ && \
                      kCloses[SlotIndex(k##open.slot)].slot == k##open.slot,                                   \
                  "the open table differs from ZEM_OPENS for " #open);
ZEM_OPENS(ZEM_OPEN_AGREES)
#undef ZEM_OPEN_AGREES
}  // namespace open_table

using open_table::kCloses;
using open_table::kInitCommLink;
using open_table::kInitPCCard;
using open_table::kInitTCP_IP;
using open_table::kInitTCP_IPListen;
using open_table::kInitUSBLink;
using open_table::kOpenSerialH;
using open_table::kOpenSerialN;
using open_table::kOpens;
using open_table::kOpenWireless;

}  // namespace zem
