// Every per-kind open and close on the fake loader: each uses its own slot,
// file, kind bits and entry; the TCP/IP pair shares one module; the USB open
// picks its file by the Windows version and hands the module the count.
#include <gtest/gtest.h>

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

// These wrappers have exactly the types OpenFn and CloseFn, so the exported calls can stand in the
// same tables as the internal ones such as OpenSerialH and CloseSerialH.
int32_t ExportedInitCommLink(LinkHandle* l, void* p) { return InitCommLink(l, p); }
int32_t ExportedInitPCCard(LinkHandle* l, void* p) { return InitPCCard(l, p); }
int32_t ExportedInitTCP_IP(LinkHandle* l, void* p) { return InitTCP_IP(l, p); }
int32_t ExportedInitTCP_IPListen(LinkHandle* l, void* p) { return InitTCP_IPListen(l, p); }
int32_t ExportedInitUSBLink(LinkHandle* l, void* p) { return InitUSBLink(l, p); }
int32_t ExportedRestoreCommLink(LinkHandle l) { return RestoreCommLink(l); }
int32_t ExportedRestorePCCard(LinkHandle l) { return RestorePCCard(l); }
int32_t ExportedRestoreTCP_IP(LinkHandle l) { return RestoreTCP_IP(l); }
int32_t ExportedRestoreUSBLink(LinkHandle l) { return RestoreUSBLink(l); }

// entry is the one the module gets to see, which need not bear the name of the function called:
// OpenSerialH, OpenSerialN and OpenWireless all reach InitCommLink in their own modules.
struct OpenCase {
    const char* name;
    OpenFn open;
    ModuleSlot slot;
    const char* file;
    uint16_t kindBits;
    EntryId entry;
};

// The order matters for the two TcpIp rows: FirstOpenOf takes the first row of a slot, so
// InitTCP_IP has to stay ahead of InitTCP_IPListen to be the one it finds.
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

// One row fewer than kOpens, since RestoreTCP_IP closes the links of both TCP/IP opens.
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
        // Each round starts from empty slots and a platform without recorded loads or calls;
        // otherwise the counts and the exact lists compared below would include the rounds before.
        ResetLibraryState();
        FakePlatform fresh;
        fresh.AddModule(c.file);
        // An instance with bits set in two places shows that the kind is added without disturbing
        // it: InitPCCard, for example, must give 0x8000 | 0x0104 = 0x8104.
        fresh.SetNextInstance(c.file, 0x0104);
        LinkHandle link = 0;
        LinkParams params{};

        ASSERT_EQ(c.open(&link, &params), 0);
        EXPECT_EQ(fresh.loads, std::vector<std::string>{c.file});
        EXPECT_EQ(static_cast<uint16_t>(link), c.kindBits | 0x0104);
        ASSERT_EQ(fresh.calls.size(), 1u);
        EXPECT_EQ(fresh.calls[0].entry, c.entry);
        // Looks at every slot, not just the expected one, so an open that also counted itself
        // elsewhere would fail here.
        for (int slot = 0; slot < kSlotCount; ++slot)
            EXPECT_EQ(StateOf(static_cast<ModuleSlot>(slot)).openCount, slot == SlotIndex(c.slot) ? 1 : 0);
    }
}

TEST_F(Links, EachCloseAcceptsOnlyItsOwnKindAndCallsItsOwnEntry) {
    for (const CloseCase& c : kClosesByKind) {
        SCOPED_TRACE(c.name);
        // Walks all sixteen values of the top four bits, including those that no kind in the table
        // uses. Kind 8 gives 0x8000, so the handle tried is 0x8001; RestorePCCard skips it as its
        // own, and the other closes must refuse it.
        for (int kind = 0; kind < 16; ++kind) {
            const auto bits = static_cast<uint16_t>(kind << 12);
            if (bits == c.kindBits) continue;
            EXPECT_EQ(c.close(static_cast<LinkHandle>(bits | 1)), ERR_KIND_MISMATCH) << std::hex << bits;
        }
        // A refused handle must be turned away before any module is called.
        EXPECT_TRUE(fake.calls.empty());
        // On an Unloaded slot the own kind gets as far as the empty entry.
        EXPECT_EQ(c.close(static_cast<LinkHandle>(c.kindBits | 1)), ERR_MODULE);
    }
}

// The last return only satisfies the compiler's need for a value: each slot in kClosesByKind has a
// row in kOpens.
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
        // The extra bits 0x0E00 belong neither to the kind nor to the instance. For the serial
        // kind the handle becomes 0x0E01, is still accepted, and the module receives plain 1.
        EXPECT_EQ(c.close(static_cast<LinkHandle>(link | 0x0E00)), 0);
        EXPECT_EQ(fresh.calls.back().entry, c.entry);
        EXPECT_EQ(fresh.calls.back().args, std::vector<uint64_t>{1});
        // This was the slot's one open link, so its close brings the count to 0 and unloads the
        // module.
        EXPECT_FALSE(fresh.IsLoaded(open.file));
    }
}

TEST_F(Links, WhicheverTcpIpOpenLoadsTheModuleDecidesTheRmCheck) {
    // The module lacks just these entries. InitTCP_IP refuses to load it for that, while
    // InitTCP_IPListen accepts it.
    const std::set<std::string> noRm = {"InitDataLinkRM", "SendMessageRM", "SetFilterRM", "DiscardFilterRM",
                                        "ResetZEMRM",     "ClearTimerRM",  "ReadTimerRM"};
    fake.AddModule("QZLNKT32.DLL", noRm);
    LinkHandle listening = 0, connected = 0;
    LinkParams params{};

    EXPECT_EQ(InitTCP_IP(&connected, &params), ERR_MODULE);
    EXPECT_FALSE(fake.IsLoaded("QZLNKT32.DLL"));

    ASSERT_EQ(InitTCP_IPListen(&listening, &params), 0);
    ASSERT_EQ(InitTCP_IP(&connected, &params), 0) << "a loaded module is not checked again";
    EXPECT_EQ(fake.calls.back().entry, EntryId::InitTCP_IP);
    // The refused attempt counts as a load too: one for the failed InitTCP_IP, one for the
    // listening open, and none for the InitTCP_IP that found the module in place.
    EXPECT_EQ(fake.loads.size(), 2u);
    EXPECT_EQ(StateOf(ModuleSlot::TcpIp).openCount, 2);

    // Either link may be closed first; the module stays until the shared count has gone from 2
    // through 1 to 0.
    EXPECT_EQ(RestoreTCP_IP(listening), 0);
    EXPECT_EQ(RestoreTCP_IP(connected), 0);
    EXPECT_FALSE(fake.IsLoaded("QZLNKT32.DLL"));
}

TEST_F(Links, UsbFileFollowsTheWindowsVersion) {
    struct Case {
        VersionInfo version;
        ModuleFile file;
    };
    // The cases circle the boundary: on platform 1, 4.0 still gets Usb2K and 4.10 gets Usb98. The
    // major version is weighed first, so 5.0 gets Usb98 despite its minor 0, and 3.95 gets Usb2K
    // despite its large minor.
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
    // Names unlike the default ones show that the open goes through the stored setting for the
    // chosen file.
    ASSERT_TRUE(StoreModuleName(ModuleFile::Usb98, "usb98.dll"));
    ASSERT_TRUE(StoreModuleName(ModuleFile::Usb2K, "usb2k.dll"));
    LinkHandle link = 0;
    LinkParams params{};
    fake.version = {1, 4, 10};
    ASSERT_EQ(InitUSBLink(&link, &params), 0);
    EXPECT_EQ(fake.loads, std::vector<std::string>{"usb98.dll"});
    // The slot has to be empty before the version changes; with the module still loaded, the next
    // open would use it and load nothing.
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
    // A value no count here reaches, so the 1 found later can only have been written by the open.
    a.Usb.OpenCount = 0xBEEF;
    a.Usb.HighSpeedFlag = 1;

    ASSERT_EQ(InitUSBLink(&first, &a), 0);
    // blockWord is what the block held when the module was called. It is 1 for the first link, so
    // the count written already includes the link being opened.
    EXPECT_EQ(fake.calls.back().blockWord, 1);
    EXPECT_EQ(a.Usb.OpenCount, 1);
    EXPECT_EQ(a.Usb.HighSpeedFlag, 1) << "only the first word is the library's";
    ASSERT_EQ(InitUSBLink(&second, &b), 0);
    EXPECT_EQ(fake.calls.back().blockWord, 2);
    EXPECT_EQ(StateOf(ModuleSlot::Usb).openCount, 2);
}

// The count goes into the block before the module answers, but the slot's own count rises only on
// success. After the failure they therefore differ: 1 in the block, 0 in the slot.
TEST_F(Links, AFailedFirstUsbOpenLeavesOneInTheBlockAndTheModuleLoaded) {
    fake.AddModule("QZLNKU2K.DLL");
    fake.SetResult("QZLNKU2K.DLL", EntryId::InitUSBLink, 12);
    LinkHandle link = 0;
    LinkParams params{};

    EXPECT_EQ(InitUSBLink(&link, &params), 12);
    EXPECT_EQ(params.Usb.OpenCount, 1);
    EXPECT_EQ(StateOf(ModuleSlot::Usb).openCount, 0);
    EXPECT_TRUE(fake.IsLoaded("QZLNKU2K.DLL"));

    // Zeroed so that the second write can be seen. It is 1 again, not 2, because the failed open
    // was not counted, and the module still loaded from before serves this try without another
    // load.
    params.Usb.OpenCount = 0;
    EXPECT_EQ(InitUSBLink(&link, &params), 12);
    EXPECT_EQ(params.Usb.OpenCount, 1);
    EXPECT_EQ(fake.loads.size(), 1u);
}

TEST_F(Links, UsbModuleRefusedOrMissingLeavesTheBlockAlone) {
    // One absent entry is enough to have the module refused. The refusal comes before the count is
    // written, so the caller's 0x7777 survives.
    fake.AddModule("QZLNKU2K.DLL", {"ReadTimerRM"});
    LinkHandle link = 0;
    LinkParams params{};
    params.Usb.OpenCount = 0x7777;
    EXPECT_EQ(InitUSBLink(&link, &params), ERR_MODULE);
    EXPECT_EQ(params.Usb.OpenCount, 0x7777);
    EXPECT_EQ(StateOf(ModuleSlot::Usb).openCount, 0);
}

}  // namespace
}  // namespace zem::test
