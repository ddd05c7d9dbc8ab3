// SPDX-License-Identifier: Apache-2.0
// The configuration-driven open (InitZEM), the generic close (RestoreZEM)
// and the redirect of InitCommLink by device number, with their tables as
// data, so that tools can name the open and module file that a
// configuration entry leads to.
#pragma once

#include "core/link_handle.hpp"
#include "core/open_table.hpp"
#include "links/adapter_config.hpp"
#include "links/config_reads.hpp"
#include "links/serial_links.hpp"

namespace zem {

using ConfigOpenFn = int32_t (*)(LinkHandle* link, void* params);

// InitCommLink: a block whose first byte is 100 or more is first opened as
// that device of the configuration; when that fails, the serial open runs
// on the unchanged block. A null block is never read.
int32_t OpenCommLink(LinkHandle* link, void* params);

// InitZEM. An entry of ConfigKind 0 whose port is 100 or more redirects
// into InitZEM again, as InitCommLink would; a redirect to a device already
// on the chain is not made, so a chain that comes back to one of its
// devices ends in the serial open instead of going round. The chain is
// followed on one frame, whatever its length: at most one device per
// number 100..255, plus the one it started with.
int32_t OpenConfigured(LinkHandle* link, int16_t device);

struct ConfigOpen {
    // Its slot, kind bits, module file and required entries. The USB open
    // chooses its file by the Windows version at each open (UsbModuleFile);
    // the file given here is the one of every NT-family Windows and Linux.
    const OpenOperation* operation;
    ConfigOpenFn open;
};

// The open that each ConfigKind leads to, indexed by ConfigKind.
inline constexpr ConfigOpen kConfigOpens[kConfigKindCount] = {
    // The serial open of an entry whose port is below 100; one of 100 or
    // more is a redirect, which OpenConfigured follows itself.
    {&kInitCommLink, OpenSerial},
    {&kInitPCCard, [](LinkHandle* l, void* p) { return InitPCCard(l, p); }},
    {&kInitTCP_IP, [](LinkHandle* l, void* p) { return InitTCP_IP(l, p); }},
    {&kInitUSBLink, [](LinkHandle* l, void* p) { return InitUSBLink(l, p); }},
    {&kOpenSerialH, OpenSerialH},
    {&kOpenSerialN, OpenSerialN},
    {&kOpenWireless, OpenWireless},
};
// Each ConfigKind opens a link of the kind the list of kinds gives it.
constexpr bool ConfigOpensAgree() {
    for (const KindInfo& kind : kKinds)
        if (kind.configKind < 0 || kind.configKind >= kConfigKindCount ||
            kConfigOpens[kind.configKind].operation->slot != kind.slot)
            return false;
    return true;
}
static_assert(ConfigOpensAgree(), "kConfigOpens follows the ConfigKind numbers of ZEM_KINDS");

struct ZemClose {
    const char* name;  // null: the kind bits name no kind, ERR_BAD_HANDLE
    int32_t (*close)(LinkHandle link);
};

// The close that RestoreZEM calls, indexed by KindIndex of the kind bits.
inline constexpr ZemClose kZemCloses[16] = {
    /* 0x0000 */ {"RestoreCommLink", [](LinkHandle l) { return RestoreCommLink(l); }},
    /* 0x1000 */ {"RestoreUSBLink", [](LinkHandle l) { return RestoreUSBLink(l); }},
    /* 0x2000 */ {"RestoreTCP_IP", [](LinkHandle l) { return RestoreTCP_IP(l); }},
    /* 0x3000 */ {"CloseSerialN", CloseSerialN},
    /* 0x4000 */ {"CloseSerialH", CloseSerialH},
    /* 0x5000 */ {"CloseWireless", CloseWireless},
    /* 0x6000 */ {nullptr, nullptr},
    /* 0x7000 */ {nullptr, nullptr},
    /* 0x8000 */ {"RestorePCCard", [](LinkHandle l) { return RestorePCCard(l); }},
};

}  // namespace zem
