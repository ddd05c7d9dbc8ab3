// SPDX-License-Identifier: Apache-2.0
// Every per-kind open and close on the fake loader: each uses its own slot,
// file, kind bits and entry; the TCP/IP pair shares one module; the USB open
// picks its file by the Windows version and hands the module the count.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/entry_table.hpp"
#include "core/module_lifecycle.hpp"
#include "links/serial_links.hpp"
#include "links/usb_link.hpp"
#include "tests/support/fake_platform.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

using OpenFn = int32_t (*)(LinkHandle*, void*);
using CloseFn = int32_t (*)(LinkHandle);

// These thin wrappers give the exported opens and closes the plain OpenFn and CloseFn pointer
// types, so that one table can hold them beside OpenSerialH and the others that go in directly.
int32_t ExportedInitCommLink(LinkHandle* l, void* p) { return InitCommLink(l, p); }
int32_t ExportedInitPCCard(LinkHandle* l, void* p) { return InitPCCard(l, p); }
int32_t ExportedInitTCP_IP(LinkHandle* l, void* p) { return InitTCP_IP(l, p); }
int32_t ExportedInitTCP_IPListen(LinkHandle* l, void* p) { return InitTCP_IPListen(l, p); }
int32_t ExportedInitUSBLink(LinkHandle* l, void* p) { return InitUSBLink(l, p); }
int32_t ExportedRestoreCommLink(LinkHandle l) { return RestoreCommLink(l); }
int32_t ExportedRestorePCCard(LinkHandle l) { return RestorePCCard(l); }
int32_t ExportedRestoreTCP_IP(LinkHandle l) { return RestoreTCP_IP(l); }
int32_t ExportedRestoreUSBLink(LinkHandle l) { return RestoreUSBLink(l); }

// One row is one open with what it must leave behind. Several rows share EntryId::InitCommLink, so
// the slot, the file and the kind bits tell those opens apart, not the entry.
struct OpenCase {
    const char* name;
    OpenFn open;
    ModuleSlot slot;
    const char* file;
    // The kind sits in the top four bits of the 16-bit handle word, above the instance the module
    // hands out.
    uint16_t kindBits;
    EntryId entry;
};

// The order of the rows matters: a later test takes OpenSerialN as kOpens[6], and FirstOpenOf
// relies on InitTCP_IP coming before InitTCP_IPListen. The names must match those in kRequired,
// which is searched by name.
const OpenCase kOpens[] = {
    {"InitCommLink", ExportedInitCommLink, ModuleSlot::Serial, "QZLNKS32.DLL", 0x0000, EntryId::InitCommLink},
    {"InitPCCard", ExportedInitPCCard, ModuleSlot::PCCard, "QZLNKI32.DLL", 0x8000, EntryId::InitPCCard},
    {"InitTCP_IP", ExportedInitTCP_IP, ModuleSlot::TcpIp, "QZLNKT32.DLL", 0x2000, EntryId::InitTCP_IP},
    {"InitTCP_IPListen", ExportedInitTCP_IPListen, ModuleSlot::TcpIp, "QZLNKT32.DLL", 0x2000,
     EntryId::InitTCP_IPListen},
    {"OpenSerialH", OpenSerialH, ModuleSlot::SerialH, "QZLNKH32.DLL", 0x4000, EntryId::InitCommLink},
    {"InitUSBLink", ExportedInitUSBLink, ModuleSlot::Usb, "QZLNKU2K.DLL", 0x1000, EntryId::InitUSBLink},
    {"OpenSerialN", OpenSerialN, ModuleSlot::SerialN, "QZLNKN32.DLL", 0x3000, EntryId::InitCommLink},
    {"OpenWireless", OpenWireless, ModuleSlot::Wireless, "QZLNKW32.DLL", 0x5000, EntryId::InitCommLink},
};

struct CloseCase {
    const char* name;
    CloseFn close;
    ModuleSlot slot;
    uint16_t kindBits;
    EntryId entry;
};

// Seven closes answer eight opens, since links from InitTCP_IP and InitTCP_IPListen both close
// through RestoreTCP_IP.
const CloseCase kClosesByKind[] = {
    {"RestoreCommLink", ExportedRestoreCommLink, ModuleSlot::Serial, 0x0000, EntryId::RestoreCommLink},
    {"RestorePCCard", ExportedRestorePCCard, ModuleSlot::PCCard, 0x8000, EntryId::RestorePCCard},
    {"RestoreTCP_IP", ExportedRestoreTCP_IP, ModuleSlot::TcpIp, 0x2000, EntryId::RestoreTCP_IP},
    {"CloseSerialH", CloseSerialH, ModuleSlot::SerialH, 0x4000, EntryId::RestoreCommLink},
    {"RestoreUSBLink", ExportedRestoreUSBLink, ModuleSlot::Usb, 0x1000, EntryId::RestoreUSBLink},
    {"CloseSerialN", CloseSerialN, ModuleSlot::SerialN, 0x3000, EntryId::RestoreCommLink},
    {"CloseWireless", CloseWireless, ModuleSlot::Wireless, 0x5000, EntryId::RestoreCommLink},
};

using Links = FakeLoaderTest;

TEST_F(Links, EachOpenLoadsItsOwnFileIntoItsOwnSlotAndSetsItsKindBits) {
    for (const OpenCase& c : kOpens) {
        SCOPED_TRACE(c.name);
        // The row before left its link open, so its count must be cleared here or the check over
        // all slots would find a 1 in two of them.
        ResetLibraryState();
        FakePlatform fresh;
        fresh.AddModule(c.file);
        // An instance with a bit above the low byte shows that the open keeps the module's whole
        // word and only adds the kind: for InitPCCard, 0x8000 | 0x0104 gives 0x8104.
        fresh.SetNextInstance(c.file, 0x0104);
        LinkHandle link = 0;
        LinkParams params{};

        ASSERT_EQ(c.open(&link, &params), 0);
        EXPECT_EQ(fresh.loads, std::vector<std::string>{c.file});
        EXPECT_EQ(static_cast<uint16_t>(link), c.kindBits | 0x0104);
        ASSERT_EQ(fresh.calls.size(), 1u);
        EXPECT_EQ(fresh.calls[0].entry, c.entry);
        // Looking at all the slots, not just the expected one, also catches an open that counts
        // itself in a second slot.
        for (int slot = 0; slot < kSlotCount; ++slot)
            EXPECT_EQ(StateOf(static_cast<ModuleSlot>(slot)).openCount, slot == SlotIndex(c.slot) ? 1 : 0);
    }
}

TEST_F(Links, EachCloseAcceptsOnlyItsOwnKindAndCallsItsOwnEntry) {
    for (const CloseCase& c : kClosesByKind) {
        SCOPED_TRACE(c.name);
        // Sixteen values cover the whole four-bit kind: kind 8 shifted by 12 is 0x8000, the PC
        // card's. The close's own kind is skipped, and the other fifteen must be refused.
        for (int kind = 0; kind < 16; ++kind) {
            const auto bits = static_cast<uint16_t>(kind << 12);
            if (bits == c.kindBits) continue;
            EXPECT_EQ(c.close(static_cast<LinkHandle>(bits | 1)), ERR_KIND_MISMATCH) << std::hex << bits;
        }
        // A handle of the wrong kind is turned away before any module entry is called.
        EXPECT_TRUE(fake.calls.empty());
        // On an Unloaded slot the own kind gets as far as the empty entry.
        EXPECT_EQ(c.close(static_cast<LinkHandle>(c.kindBits | 1)), ERR_MODULE);
    }
}

// Finds the open that pairs with a close through the slot they share; for TcpIp that is
// InitTCP_IP, the earlier row. Each slot in kClosesByKind has a row in kOpens, so the last return
// is not reached from there.
const OpenCase& FirstOpenOf(ModuleSlot slot) {
    for (const OpenCase& o : kOpens)
        if (o.slot == slot) return o;
    return kOpens[0];
}

TEST_F(Links, EachCloseHandsTheInstanceToItsOwnSlotsModule) {
    for (const CloseCase& c : kClosesByKind) {
        SCOPED_TRACE(c.name);
        const OpenCase& open = FirstOpenOf(c.slot);
        ResetLibraryState();
        FakePlatform fresh;
        fresh.AddModule(open.file);
        LinkHandle link = 0;
        LinkParams params{};
        ASSERT_EQ(open.open(&link, &params), 0);
        // Bits 9 to 11 are set on top of the instance, so a PC card handle 0x8001 becomes 0x8E01.
        // The close must still succeed and hand the module 1, without the kind or the added bits.
        EXPECT_EQ(c.close(static_cast<LinkHandle>(link | 0x0E00)), 0);
        EXPECT_EQ(fresh.calls.back().entry, c.entry);
        EXPECT_EQ(fresh.calls.back().args, std::vector<uint64_t>{1});
        // This was the slot's one open link, so closing it must also unload the module.
        EXPECT_FALSE(fresh.IsLoaded(open.file));
    }
}

TEST_F(Links, WhicheverTcpIpOpenLoadsTheModuleDecidesTheRmCheck) {
    const std::set<std::string> noRm = {"InitDataLinkRM", "SendMessageRM", "SetFilterRM", "DiscardFilterRM",
                                        "ResetZEMRM",     "ClearTimerRM",  "ReadTimerRM"};
    // The module has every entry except the seven RM ones, which InitTCP_IP requires of a module
    // it loads and InitTCP_IPListen does not.
    fake.AddModule("QZLNKT32.DLL", noRm);
    LinkHandle listening = 0, connected = 0;
    LinkParams params{};

    EXPECT_EQ(InitTCP_IP(&connected, &params), ERR_MODULE);
    // A refused module is let go at once, so the listening open below starts from an empty slot
    // and makes its own load.
    EXPECT_FALSE(fake.IsLoaded("QZLNKT32.DLL"));

    ASSERT_EQ(InitTCP_IPListen(&listening, &params), 0);
    ASSERT_EQ(InitTCP_IP(&connected, &params), 0) << "a loaded module is not checked again";
    EXPECT_EQ(fake.calls.back().entry, EntryId::InitTCP_IP);
    // One load belongs to the refused open and one to the listening open; the last open used the
    // module already there.
    EXPECT_EQ(fake.loads.size(), 2u);
    EXPECT_EQ(StateOf(ModuleSlot::TcpIp).openCount, 2);

    // The first close only takes the shared count from 2 to 1; the second brings it to 0 and
    // unloads the module.
    EXPECT_EQ(RestoreTCP_IP(listening), 0);
    EXPECT_EQ(RestoreTCP_IP(connected), 0);
    EXPECT_FALSE(fake.IsLoaded("QZLNKT32.DLL"));
}

TEST_F(Links, UsbFileFollowsTheWindowsVersion) {
    struct Case {
        VersionInfo version;
        ModuleFile file;
    };
    // Usb98 is expected only for platform 1 above version 4.0, so 4.10, 4.90 and 5.0 take it while
    // 4.0 and 3.95 do not. Everything else, the all-zero version included, takes Usb2K.
    const Case cases[] = {
        {{2, 5, 1}, ModuleFile::Usb2K}, {{2, 4, 0}, ModuleFile::Usb2K}, {{1, 4, 10}, ModuleFile::Usb98},
        {{1, 4, 90}, ModuleFile::Usb98}, {{1, 4, 0}, ModuleFile::Usb2K}, {{1, 5, 0}, ModuleFile::Usb98},
        {{1, 3, 95}, ModuleFile::Usb2K}, {{0, 0, 0}, ModuleFile::Usb2K},
    };
    for (const Case& c : cases) {
        const VersionInfo& v = c.version;
        EXPECT_EQ(UsbModuleFile(v), c.file) << v.platformId << " " << v.majorVersion << "." << v.minorVersion;
    }

    // And the open hands the loader the file of that setting.
    fake.AddModule("usb98.dll");
    fake.AddModule("usb2k.dll");
    ASSERT_TRUE(StoreModuleName(ModuleFile::Usb98, "usb98.dll"));
    ASSERT_TRUE(StoreModuleName(ModuleFile::Usb2K, "usb2k.dll"));
    LinkHandle link = 0;
    LinkParams params{};
    fake.version = {1, 4, 10};
    ASSERT_EQ(InitUSBLink(&link, &params), 0);
    EXPECT_EQ(fake.loads, std::vector<std::string>{"usb98.dll"});
    // The slot must be empty before the version changes: a module still loaded would serve the
    // next open, and the new file would not be picked.
    ASSERT_EQ(RestoreUSBLink(link), 0);
    fake.version = {2, 5, 1};
    ASSERT_EQ(InitUSBLink(&link, &params), 0);
    EXPECT_EQ(fake.loads, (std::vector<std::string>{"usb98.dll", "usb2k.dll"}));
    ASSERT_EQ(RestoreUSBLink(link), 0);
}

TEST_F(Links, UsbOpenWritesTheCountIntoTheBlockBeforeItCallsTheModule) {
    fake.AddModule("QZLNKU2K.DLL");
    LinkHandle first = 0, second = 0;
    LinkParams a{}, b{};
    // A value no count here could reach shows that the open overwrites the word, rather than
    // adding to it or trusting the caller.
    a.Usb.OpenCount = 0xBEEF;
    a.Usb.HighSpeedFlag = 1;

    ASSERT_EQ(InitUSBLink(&first, &a), 0);
    // The fake noted this word during the call, so a 1 here proves the count was written
    // beforehand. It includes the link being opened.
    EXPECT_EQ(fake.calls.back().blockWord, 1);
    EXPECT_EQ(a.Usb.OpenCount, 1);
    EXPECT_EQ(a.Usb.HighSpeedFlag, 1) << "only the first word is the library's";
    // The second block starts at zero and still gets 2, so the number comes from the slot's count
    // and not from the caller's block.
    ASSERT_EQ(InitUSBLink(&second, &b), 0);
    EXPECT_EQ(fake.calls.back().blockWord, 2);
    EXPECT_EQ(StateOf(ModuleSlot::Usb).openCount, 2);
}

TEST_F(Links, AFailedFirstUsbOpenLeavesOneInTheBlockAndTheModuleLoaded) {
    fake.AddModule("QZLNKU2K.DLL");
    fake.SetResult("QZLNKU2K.DLL", EntryId::InitUSBLink, 12);
    LinkHandle link = 0;
    LinkParams params{};

    EXPECT_EQ(InitUSBLink(&link, &params), 12);
    // The word is written before the module answers and is not taken back when the module fails,
    // while the slot's own count stays at 0.
    EXPECT_EQ(params.Usb.OpenCount, 1);
    EXPECT_EQ(StateOf(ModuleSlot::Usb).openCount, 0);
    EXPECT_TRUE(fake.IsLoaded("QZLNKU2K.DLL"));

    // Clearing the word makes the next 1 a fresh write. It is 1 again and not 2, because the
    // failed try was not counted.
    params.Usb.OpenCount = 0;
    EXPECT_EQ(InitUSBLink(&link, &params), 12);
    EXPECT_EQ(params.Usb.OpenCount, 1);
    // The retry used the module the failed open had left loaded.
    EXPECT_EQ(fake.loads.size(), 1u);
}

TEST_F(Links, UsbModuleRefusedOrMissingLeavesTheBlockAlone) {
    // Lacking a single RM entry is enough for the USB open to refuse the module, and that happens
    // before the count is written to the block.
    fake.AddModule("QZLNKU2K.DLL", {"ReadTimerRM"});
    LinkHandle link = 0;
    LinkParams params{};
    params.Usb.OpenCount = 0x7777;
    EXPECT_EQ(InitUSBLink(&link, &params), ERR_MODULE);
    EXPECT_EQ(params.Usb.OpenCount, 0x7777);
    EXPECT_EQ(StateOf(ModuleSlot::Usb).openCount, 0);
}

TEST_F(Links, AFailedOpenLeavesTheHandleWordAsTheModuleLeftIt) {
    for (const OpenCase& c : kOpens) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        FakePlatform fresh;
        fresh.AddModule(c.file);
        fresh.SetResult(c.file, c.entry, 13);
        // A word the module wrote, with no kind bits of its own.
        fresh.SetFailedOpenWrite(c.file, 0x0ABC);
        // The start value differs from what the module writes, so the check below tells the
        // module's word from an untouched one. Kind bits added in spite of the failure would show
        // as well: 0x8ABC for the PC card.
        LinkHandle link = 0x7FFF;
        LinkParams params{};
        EXPECT_EQ(c.open(&link, &params), 13);
        EXPECT_EQ(static_cast<uint16_t>(link), 0x0ABC);
        EXPECT_EQ(StateOf(c.slot).openCount, 0);
    }
}

// Each open's required set, entry by entry: a module that lacks exactly one
// entry is refused when that entry's group is required and accepted when it
// is not. The groups per open, as the module interface lists them.
struct RequiredCase {
    const char* open;
    std::set<EntryGroup> groups;
};
using G = EntryGroup;
// InitTCP_IPListen is the one row without Rm, and OpenSerialN the one without Full. Baud goes with
// the four opens that use OwnSerial.
const RequiredCase kRequired[] = {
    {"InitCommLink", {G::OwnSerial, G::Baud, G::Common, G::Full, G::Rm}},
    {"InitPCCard", {G::OwnPCCard, G::Common, G::Full, G::Rm}},
    {"InitTCP_IP", {G::OwnTcpIp, G::Common, G::Full, G::Extended, G::Rm}},
    {"InitTCP_IPListen", {G::OwnTcpIp, G::Common, G::Full, G::Extended}},
    {"OpenSerialH", {G::OwnSerial, G::Baud, G::Common, G::Full, G::Extended, G::Rm}},
    {"InitUSBLink", {G::OwnUsb, G::Common, G::Full, G::Extended, G::Rm}},
    {"OpenSerialN", {G::OwnSerial, G::Baud, G::Common, G::Rm}},
    {"OpenWireless", {G::OwnSerial, G::Baud, G::Common, G::Full, G::Rm}},
};

// Opens once on a module that has all but the named entry, and reports both the result and whether
// the module stayed loaded.
int32_t OpenLacking(const OpenCase& c, const char* entry, bool& loadedAfter) {
    ResetLibraryState();
    FakePlatform fresh;
    fresh.AddModule(c.file, {entry});
    LinkHandle link = 0;
    LinkParams params{};
    const int32_t result = c.open(&link, &params);
    // Read this before the reset below, which clears the library's state.
    loadedAfter = fresh.IsLoaded(c.file);
    // Resetting while the local fake still exists leaves no slot holding a module of a fake that
    // is gone.
    ResetLibraryState();
    return result;
}

TEST_F(Links, EachRequiredSetIsCheckedEntryByEntry) {
    for (const OpenCase& c : kOpens) {
        const RequiredCase* required = nullptr;
        for (const RequiredCase& r : kRequired)
            if (strcmp(r.open, c.name) == 0) required = &r;
        // An open added to kOpens without a row in kRequired stops the test here instead of going
        // unchecked.
        ASSERT_NE(required, nullptr) << c.name;
        for (const EntryInfo& entry : kEntries) {
            SCOPED_TRACE(std::string(c.name) + " lacking " + entry.name);
            const bool isRequired = required->groups.count(entry.group) != 0;
            bool loaded = false;
            const int32_t result = OpenLacking(c, entry.name, loaded);
            if (isRequired) {
                EXPECT_EQ(result, ERR_MODULE);
                EXPECT_FALSE(loaded);
            } else {
                // Lacking the open entry of another kind or sort is no
                // reason to refuse; the open's own entry is never lacking
                // here since it is in its own group.
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(loaded);
            }
        }
    }
}

TEST_F(Links, SerialNNeedsReceiveMailBoxButNotTransmitMailBox) {
    const OpenCase& serialN = kOpens[6];
    // Guards the fixed index above: if the table is reordered, the test stops rather than checking
    // another open.
    ASSERT_STREQ(serialN.name, "OpenSerialN");
    bool loaded = false;
    EXPECT_EQ(OpenLacking(serialN, "ReceiveMailBox", loaded), ERR_MODULE);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(OpenLacking(serialN, "TransmitMailBox", loaded), 0);
    EXPECT_TRUE(loaded);
}

// The count of open links does not wrap where a 16-bit count would: the
// 32,768th link and beyond are counted, and only the last close unloads.
TEST_F(Links, TheOpenCountGoesBeyond32767AndBackDownToTheLastClose) {
    fake.AddModule("QZLNKI32.DLL");
    constexpr int kLinks = 40000;
    LinkParams params{};
    for (int i = 0; i < kLinks; ++i) {
        // Every open gets instance 1, so all the handles are the same and the closes below can use
        // one constant. Only the count tells how many links are open.
        fake.SetNextInstance("QZLNKI32.DLL", 1);
        LinkHandle link = 0;
        ASSERT_EQ(InitPCCard(&link, &params), 0) << i;
    }
    EXPECT_EQ(StateOf(ModuleSlot::PCCard).openCount, kLinks);
    // Stops one short, after 39,999 closes, to show that the module outlives all but the last.
    for (int i = 0; i < kLinks - 1; ++i) ASSERT_EQ(RestorePCCard(static_cast<LinkHandle>(KIND_PCCARD | 1)), 0);
    EXPECT_TRUE(fake.IsLoaded("QZLNKI32.DLL")) << "one link is still open";
    EXPECT_EQ(StateOf(ModuleSlot::PCCard).openCount, 1);
    ASSERT_EQ(RestorePCCard(static_cast<LinkHandle>(KIND_PCCARD | 1)), 0);
    EXPECT_FALSE(fake.IsLoaded("QZLNKI32.DLL"));
}

// The USB module reads the count in a 16-bit word: exact up to 32,767, and
// 32,767 ("that many or more") for every link beyond, never negative or
// wrapped round to a small count.
TEST_F(Links, TheUsbBlockHoldsTheCountUpTo32767AndStaysThereBeyond) {
    fake.AddModule("QZLNKU2K.DLL");
    LinkParams params{};
    std::vector<uint16_t> words;
    // Runs past 65,536, where a plain 16-bit count would be back at 0, as well as past 32,767,
    // where a signed one would turn negative.
    for (int i = 1; i <= 65540; ++i) {
        fake.SetNextInstance("QZLNKU2K.DLL", 1);
        LinkHandle link = 0;
        ASSERT_EQ(InitUSBLink(&link, &params), 0) << i;
        // Samples twelve words: the first two, four around the limit (32766 to 32769) and the six
        // from 65535 to 65540. From the fourth sample on, each must be 32767.
        if (i <= 2 || (i >= 32766 && i <= 32769) || i >= 65535) words.push_back(params.Usb.OpenCount);
        // Keeps the fake's record of calls from growing with each of the 65,540 opens.
        fake.calls.clear();
    }
    EXPECT_EQ(words, (std::vector<uint16_t>{1, 2, 32766, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767,
                                            32767}));
    // Only the word in the block stops at 32767; the slot's own count stays exact, as the last
    // close depends on it.
    EXPECT_EQ(StateOf(ModuleSlot::Usb).openCount, 65540);
    // A failed open beyond the limit leaves the count as it was.
    fake.SetResult("QZLNKU2K.DLL", EntryId::InitUSBLink, 12);
    LinkHandle link = 0;
    EXPECT_EQ(InitUSBLink(&link, &params), 12);
    EXPECT_EQ(params.Usb.OpenCount, 32767);
    EXPECT_EQ(StateOf(ModuleSlot::Usb).openCount, 65540);
}

}  // namespace
}  // namespace zem::test
