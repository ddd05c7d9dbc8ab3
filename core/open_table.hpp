// The eight opens and seven closes: each one's slot, kind bits, module
// entry, module file and the entries it requires of a module it loads.
#pragma once

#include "core/entry_set.hpp"
#include "core/link_handle.hpp"
#include "core/module_names.hpp"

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
// clang-format off
//                                        name                slot         kind bits      open entry           module file  Own          Baud    Common     Full     Extended     Rm
inline constexpr OpenOperation kInitCommLink     {"InitCommLink",     S::Serial,   KIND_SERIAL,   E::InitCommLink,     F::Serial,  {G::OwnSerial, G::Baud, G::Common, G::Full,              G::Rm}};
inline constexpr OpenOperation kInitPCCard       {"InitPCCard",       S::PCCard,   KIND_PCCARD,   E::InitPCCard,       F::PCCard,  {G::OwnPCCard,          G::Common, G::Full,              G::Rm}};
inline constexpr OpenOperation kInitTCP_IP       {"InitTCP_IP",       S::TcpIp,    KIND_TCPIP,    E::InitTCP_IP,       F::TcpIp,   {G::OwnTcpIp,           G::Common, G::Full, G::Extended, G::Rm}};
inline constexpr OpenOperation kInitTCP_IPListen {"InitTCP_IPListen", S::TcpIp,    KIND_TCPIP,    E::InitTCP_IPListen, F::TcpIp,   {G::OwnTcpIp,           G::Common, G::Full, G::Extended       }};
inline constexpr OpenOperation kOpenSerialH      {"OpenSerialH",      S::SerialH,  KIND_SERIAL_H, E::InitCommLink,     F::SerialH, {G::OwnSerial, G::Baud, G::Common, G::Full, G::Extended, G::Rm}};
// The USB open chooses between two files by the Windows version.
inline constexpr OpenOperation kInitUSBLink      {"InitUSBLink",      S::Usb,      KIND_USB,      E::InitUSBLink,      F::Usb2K,   {G::OwnUsb,             G::Common, G::Full, G::Extended, G::Rm}};
inline constexpr OpenOperation kOpenSerialN      {"OpenSerialN",      S::SerialN,  KIND_SERIAL_N, E::InitCommLink,     F::SerialN, {G::OwnSerial, G::Baud, G::Common,                       G::Rm}};
inline constexpr OpenOperation kOpenWireless     {"OpenWireless",     S::Wireless, KIND_WIRELESS, E::InitCommLink,     F::Wireless,{G::OwnSerial, G::Baud, G::Common, G::Full,              G::Rm}};

// The eight opens, for whatever lists them all.
inline constexpr const OpenOperation* kOpens[] = {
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
