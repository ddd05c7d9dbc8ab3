// SPDX-License-Identifier: Apache-2.0
// InitZEM, RestoreZEM and the InitCommLink redirect on the fake loader:
// which open and close each kind reaches, what happens to the handle and
// the block, and how a chain of redirects ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "core/module_lifecycle.hpp"
#include "links/config_links.hpp"
#include "tests/support/fake_platform.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

constexpr const char* kSerialFile = "QZLNKS32.DLL";
constexpr const char* kUsbFile = "QZLNKU2K.DLL";

// One row per link kind: the configuration text, the module file it must load, the bits it puts in
// the handle, and the entries that must open and close it.
struct KindCase {
    const char* params;
    const char* file;
    uint16_t kindBits;
    EntryId open;
    EntryId close;
};

// Four of the seven rows share InitCommLink and RestoreCommLink, so for those only the file and
// the kind bits tell one kind from another.
const KindCase kKinds[] = {
    {"COM2", "QZLNKS32.DLL", KIND_SERIAL, EntryId::InitCommLink, EntryId::RestoreCommLink},
    {"PC_CARD 0x300,5", "QZLNKI32.DLL", KIND_PCCARD, EntryId::InitPCCard, EntryId::RestorePCCard},
    {"TCP/IP IP=10.0.0.2 PORT=3000", "QZLNKT32.DLL", KIND_TCPIP, EntryId::InitTCP_IP, EntryId::RestoreTCP_IP},
    {"USB", "QZLNKU2K.DLL", KIND_USB, EntryId::InitUSBLink, EntryId::RestoreUSBLink},
    {"COM2 /H", "QZLNKH32.DLL", KIND_SERIAL_H, EntryId::InitCommLink, EntryId::RestoreCommLink},
    {"COM2 Industrial", "QZLNKN32.DLL", KIND_SERIAL_N, EntryId::InitCommLink, EntryId::RestoreCommLink},
    {"COM2 MillitaryW", "QZLNKW32.DLL", KIND_WIRELESS, EntryId::InitCommLink, EntryId::RestoreCommLink},
};

class ConfigLinks : public FakeLoaderTest {
protected:
    bool Loaded(const char* file) const { return std::count(fake.loads.begin(), fake.loads.end(), file) > 0; }
    // Matches the module as well as the entry, since several modules export InitCommLink and a
    // count by entry alone would mix them.
    int Calls(const char* file, EntryId entry) const {
        const int module = fake.ModuleIndex(file);
        return static_cast<int>(std::count_if(fake.calls.begin(), fake.calls.end(), [&](const FakeCall& c) {
            return c.module == module && c.entry == entry;
        }));
    }
};

TEST_F(ConfigLinks, EachKindOpensThroughItsOwnOpenAndClosesThroughRestoreZEM) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.params);
        ResetLibraryState();
        // A platform for each row keeps its records of calls, loads and profile reads to that row,
        // which the exact counts below depend on.
        FakePlatform fresh;
        fresh.AddModule(c.file);
        // 0x0103 stays within the low twelve bits, clear of the kind bits, and uses more than one
        // byte, so an instance cut to eight bits would show up as 0x0003.
        fresh.SetNextInstance(c.file, 0x0103);
        fresh.profile["ZEMInformation3/ZEMParams"] = c.params;
        LinkHandle link = 0;

        ASSERT_EQ(InitZEM(&link, 3), 0);
        EXPECT_EQ(static_cast<uint16_t>(link), c.kindBits | 0x0103);
        ASSERT_EQ(fresh.calls.size(), 1u);
        EXPECT_EQ(fresh.calls[0].entry, c.open);
        EXPECT_EQ(fresh.loads, std::vector<std::string>{c.file});
        // One read is enough here: ZEMParams is found at once, in the file the library uses when
        // none has been set.
        EXPECT_EQ(fresh.profileFiles, std::vector<std::string>{"QZM121032.ini"});

        ASSERT_EQ(RestoreZEM(link), 0);
        ASSERT_EQ(fresh.calls.size(), 2u);
        EXPECT_EQ(fresh.calls[1].entry, c.close);
        EXPECT_EQ(fresh.calls[1].args[0], 0x0103u) << "the module gets its instance, not the kind bits";
        EXPECT_FALSE(fresh.IsLoaded(c.file));
    }
}

TEST_F(ConfigLinks, InitZEMReadsTheConfiguredFile) {
    ASSERT_EQ(SetINIFile("cfg/links.ini"), 0);
    LinkHandle link = 0;
    // The profile is empty, so the open must fail; what matters is the file name recorded by the
    // attempt.
    EXPECT_EQ(InitZEM(&link, 3), ERR_BAD_CONFIG);
    EXPECT_EQ(fake.profileFiles.front(), "cfg/links.ini");
}

// Two ways to be refused before any load: device 3 has no entry at all, while device 4 has one
// whose port, COM0, is not accepted.
TEST_F(ConfigLinks, ARefusedConfigurationLoadsNothingAndLeavesTheHandle) {
    fake.AddModule(kSerialFile);
    fake.profile["ZEMInformation4/ZEMParams"] = "COM0";
    for (int16_t device : {3, 4}) {
        SCOPED_TRACE(device);
        // A nonzero start value makes any write to the handle visible, which a handle of 0 could
        // hide.
        LinkHandle link = 0x1234;
        EXPECT_EQ(InitZEM(&link, device), device == 3 ? ERR_BAD_CONFIG : ERR_PORT_NAME);
        EXPECT_EQ(link, 0x1234);
        EXPECT_TRUE(fake.loads.empty());
    }
}

// The module's own 77 must come back unchanged, and the handle keeps its old value. The second
// half separates a missing entry from a missing module file, which give different errors.
TEST_F(ConfigLinks, TheOpensResultPassesThrough) {
    fake.AddModule(kUsbFile);
    fake.SetResult(kUsbFile, EntryId::InitUSBLink, 77);
    fake.profile["ZEMInformation3/ZEMParams"] = "USB";
    LinkHandle link = 0x0042;
    EXPECT_EQ(InitZEM(&link, 3), 77);
    EXPECT_EQ(link, 0x0042);
    LinkHandle other = 0;
    EXPECT_EQ(InitZEM(&other, 5), ERR_BAD_CONFIG) << "no entry for device 5";
    fake.profile["ZEMInformation5/ZEMParams"] = "COM1";
    // Only the USB module was added to the fake, so the entry parses and the load is what fails.
    EXPECT_EQ(InitZEM(&other, 5), ERR_MODULE) << "no serial module file";
}

// The kind sits in the top four bits, so 0x6 gives the handle 0x6001. The list leaves out 0x0 to
// 0x5 and 0x8, and such a handle must be refused without loading or calling a module.
TEST_F(ConfigLinks, RestoreZEMCallsNothingForKindBitsThatNameNoKind) {
    for (int kind : {0x6, 0x7, 0x9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF}) {
        const auto link = static_cast<LinkHandle>((kind << 12) | 0x001);
        SCOPED_TRACE(kind);
        EXPECT_EQ(RestoreZEM(link), ERR_BAD_HANDLE);
    }
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_TRUE(fake.loads.empty());
}

TEST_F(ConfigLinks, RestoreZEMPassesTheWholeHandleToTheCloseOfItsKind) {
    // With no module loaded the close of the kind finds no close entry; a
    // close of another kind, or one without the kind bits, would answer
    // ERR_KIND_MISMATCH instead.
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(RestoreZEM(static_cast<LinkHandle>(c.kindBits | 0x0005)), ERR_MODULE);
    }
}

// ---- The redirect ----------------------------------------------------------

class Redirect : public ConfigLinks {
protected:
    // Both modules are present, so the link a test ends up with shows the path taken and not which
    // file happened to be missing.
    Redirect() {
        fake.AddModule(kSerialFile);
        fake.AddModule(kUsbFile);
    }
    LinkHandle link = 0;
    LinkParams block{};
};

// 99 is the last port below the redirect range. The USB entry for device 99 is a decoy: if the
// redirect took it, the link would come out as USB.
TEST_F(Redirect, FirstByte99OpensSerialWithoutReadingTheConfiguration) {
    block.Serial.ComPort = 99;
    fake.profile["ZEMInformation99/ZEMParams"] = "USB";
    ASSERT_EQ(InitCommLink(&link, &block), 0);
    EXPECT_TRUE(fake.profileFiles.empty());
    ASSERT_EQ(fake.calls.size(), 1u);
    // The module receives the caller's own block, by address, and not a copy.
    EXPECT_EQ(fake.calls[0].args[1], reinterpret_cast<uintptr_t>(&block));
    EXPECT_EQ(KindOf(link), KIND_SERIAL);
}

TEST_F(Redirect, ConfiguredDeviceOpensItsLinkAndNoSerialModule) {
    // Both ends of the redirect range. For 255 the decoy entry below is ZEMInformation-1, the
    // section a signed byte would lead to.
    for (uint8_t device : {100, 255}) {
        SCOPED_TRACE(int{device});
        ResetLibraryState();
        // The fixture's platform serves both rounds, so the first round's loads must go before the
        // second is compared with a list of one.
        fake.loads.clear();
        fake.profile.clear();
        fake.profile["ZEMInformation" + std::to_string(device) + "/ZEMParams"] = "USB HighSpeed";
        // A signed reading of the byte would ask for a negative device.
        if (device > 127) fake.profile["ZEMInformation" + std::to_string(device - 256) + "/ZEMParams"] = "ISA 0x1";
        block.Serial.ComPort = device;
        link = 0;
        ASSERT_EQ(InitCommLink(&link, &block), 0);
        EXPECT_EQ(KindOf(link), KIND_USB);
        EXPECT_EQ(fake.loads, std::vector<std::string>{kUsbFile});
        EXPECT_EQ(RestoreZEM(link), 0);
    }
}

// When InitZEM fails, its error is dropped and the serial open runs on the caller's block, whose
// result is the one returned.
TEST_F(Redirect, UnconfiguredDeviceFallsBackToTheSerialOpenOnTheUnchangedBlock) {
    block.Serial.ComPort = 100;
    block.Serial.BaudCode = 4;
    fake.SetResult(kSerialFile, EntryId::InitCommLink, 66);
    link = 0x0777;
    EXPECT_EQ(InitCommLink(&link, &block), 66) << "the serial open's result, not InitZEM's 40";
    // A device without an entry costs four value reads, against one for a device whose ZEMParams
    // is found.
    EXPECT_EQ(fake.profileFiles.size(), 4u) << "InitZEM ran first";
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].args[1], reinterpret_cast<uintptr_t>(&block));
    // The word holds the port in its low byte and the baud code in the next: 100 + 4 * 256 = 1124.
    EXPECT_EQ(fake.calls[0].blockWord, 100 | 4 << 8);
    EXPECT_EQ(link, 0x0777);
}

// The redirect falls back on any failure of the configured open, not just on a missing entry: the
// USB module's 55 is lost and the caller sees the serial open succeed.
TEST_F(Redirect, AFailedConfiguredOpenAlsoFallsBackToSerial) {
    fake.profile["ZEMInformation120/ZEMParams"] = "USB";
    fake.SetResult(kUsbFile, EntryId::InitUSBLink, 55);
    block.Serial.ComPort = 120;
    ASSERT_EQ(InitCommLink(&link, &block), 0);
    EXPECT_EQ(Calls(kUsbFile, EntryId::InitUSBLink), 1);
    EXPECT_EQ(Calls(kSerialFile, EntryId::InitCommLink), 1);
    EXPECT_EQ(KindOf(link), KIND_SERIAL);
}

// The port byte may be looked at only after the null check; the null itself is still passed on to
// the serial module, which decides the result.
TEST_F(Redirect, NullBlockIsNotRead) {
    EXPECT_EQ(InitCommLink(&link, nullptr), 0);
    EXPECT_TRUE(fake.profileFiles.empty());
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].args[1], 0u);
}

// The redirect also applies to blocks that InitZEM builds: COM150 puts 150 in the first byte,
// which leads to device 150 and its USB entry.
TEST_F(Redirect, ASerialEntryOnPort100OrMoreLeadsIntoInitZEMAgain) {
    fake.profile["ZEMInformation3/ZEMParams"] = "COM150 B9600";
    fake.profile["ZEMInformation150/ZEMParams"] = "USB";
    ASSERT_EQ(InitZEM(&link, 3), 0);
    EXPECT_EQ(KindOf(link), KIND_USB);
    EXPECT_FALSE(Loaded(kSerialFile));
}

TEST_F(Redirect, ALongChainWithoutRepeatsIsFollowedToItsEnd) {
    // Stops short of 255, whose entry ends the chain with USB instead of naming another device.
    for (int device = 100; device < 255; ++device)
        fake.profile["ZEMInformation" + std::to_string(device) + "/ZEMParams"] = "COM" + std::to_string(device + 1);
    fake.profile["ZEMInformation255/ZEMParams"] = "USB";
    block.Serial.ComPort = 100;
    ASSERT_EQ(InitCommLink(&link, &block), 0);
    EXPECT_EQ(KindOf(link), KIND_USB);
    // Devices 100 to 255 make 156, each read once because its ZEMParams is found on the first
    // read.
    EXPECT_EQ(fake.profileFiles.size(), 156u);
    EXPECT_FALSE(Loaded(kSerialFile));
}

// Device 100 leads to 101, whose block names port 100 again. That device is already part of the
// chain, so the serial open gets this block instead of the chain going round forever.
TEST_F(Redirect, AChainBackToOneOfItsDevicesEndsInTheSerialOpen) {
    fake.profile["ZEMInformation100/ZEMParams"] = "COM101";
    fake.profile["ZEMInformation101/ZEMParams"] = "COM100 B9600";
    block.Serial.ComPort = 100;
    ASSERT_EQ(InitCommLink(&link, &block), 0);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].entry, EntryId::InitCommLink);
    EXPECT_EQ(fake.calls[0].blockWord, 100 | 0 << 8) << "device 101's block: port 100 at B9600";
    EXPECT_EQ(fake.profileFiles.size(), 2u) << "device 100 is not read a second time";
    EXPECT_EQ(RestoreZEM(link), 0);
}

TEST_F(Redirect, AFailingCycleGivesTheOutermostSerialResult) {
    fake.profile["ZEMInformation100/ZEMParams"] = "COM101";
    fake.profile["ZEMInformation101/ZEMParams"] = "COM100 B9600";
    fake.SetResult(kSerialFile, EntryId::InitCommLink, 7);
    block.Serial.ComPort = 100;
    block.Serial.BaudCode = 2;
    EXPECT_EQ(InitCommLink(&link, &block), 7);
    // Each level falls back to the serial open of its own block, innermost
    // first, and the caller's block comes last.
    ASSERT_EQ(fake.calls.size(), 3u);
    // Device 101's block: port 100 with baud code 0 for B9600, so the word is just 100.
    EXPECT_EQ(fake.calls[0].blockWord, 100 | 0 << 8);
    // Device 100's block: COM101 states no baud rate, which leaves code 5, so the word is 101 + 5
    // * 256 = 1381.
    EXPECT_EQ(fake.calls[1].blockWord, 101 | 5 << 8);
    // The caller's own block, 100 + 2 * 256 = 612, untouched by the two levels below it.
    EXPECT_EQ(fake.calls[2].blockWord, 100 | 2 << 8);
    EXPECT_EQ(fake.calls[2].args[1], reinterpret_cast<uintptr_t>(&block));
}

// The chain starts here with InitZEM and not InitCommLink, so the device passed to InitZEM must
// count as visited too; otherwise COM200 would read device 200 again.
TEST_F(Redirect, AnEntryNamingItsOwnDeviceOpensSerial) {
    fake.profile["ZEMInformation200/ZEMParams"] = "COM200";
    ASSERT_EQ(InitZEM(&link, 200), 0);
    EXPECT_EQ(KindOf(link), KIND_SERIAL);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].blockWord, 200 | 5 << 8);
}

// Where the reader answers a batch in one pass, a chain reads its devices
// ahead: every open and result as when each device reads the file itself,
// in a few passes instead of one per device.
struct ChainCase {
    const char* name;
    std::map<std::string, std::string> profile;
    uint8_t firstByte;
    // What the fake serial module's InitCommLink returns; a nonzero value makes each level of the
    // chain fall back in turn.
    int32_t serialResult;
};

// Builds a ring of adapter entries: each device names the next and the last names the first, so
// Cycle(100, 255, "") gives device 255 the entry COM100. The tail is appended to each entry.
std::map<std::string, std::string> Cycle(int from, int to, const char* tail) {
    std::map<std::string, std::string> profile;
    for (int device = from; device <= to; ++device)
        profile["ZEMInformation" + std::to_string(device) + "/ZEMParams"] =
            "COM" + std::to_string(device == to ? from : device + 1) + tail;
    return profile;
}

// The failing cycle starts at 180, in the middle of the ring, so reading ahead has to wrap from
// 255 to 100. The third chain changes entry form on the way: the DI 7 of device 101 points to
// ZEMInformation7, which names COM102.
const ChainCase kChains[] = {
    {"156-device cycle into serial", Cycle(100, 255, " B19200"), 100, 0},
    {"156-device cycle, serial fails", Cycle(100, 255, ""), 180, 9},
    {"chain through device entries and DI replacements",
     {{"ZEMInformation100/ZEMParams", "COM101"},
      {"DeviceInformation101/DeviceName", "a"}, {"DeviceInformation101/DeviceDescription", "COM port"},
      {"DeviceInformation101/DeviceParams", "DI 7"}, {"ZEMInformation7/ZEMParams", "COM102"},
      {"DeviceInformation102/DeviceName", "b"}, {"DeviceInformation102/DeviceDescription", "COM port"},
      {"DeviceInformation102/DeviceParams", "DISABLE"}, {"DeviceInformation102/ZEMParams", "COM103 B9600"},
      {"DeviceInformation103/DeviceName", "c"}, {"DeviceInformation103/DeviceDescription", "USB"},
      {"DeviceInformation103/DeviceParams", "HighSpeed"}},
     100, 0},
    {"chain ending in a device that does not parse",
     {{"ZEMInformation100/ZEMParams", "COM101"}, {"ZEMInformation101/ZEMParams", "COM140"},
      {"ZEMInformation140/ZEMParams", "TCP/IP IP=1"}},
     100, 0},
};

// What a caller and the modules can observe of one run. Block addresses are left out because they
// may differ between runs that behave alike.
struct ChainRun {
    int32_t result;
    LinkHandle link;
    std::vector<std::pair<int, uint16_t>> calls;  // module and block word
    bool operator==(const ChainRun&) const = default;
};

TEST(ChainReadAhead, GivesTheOpensOfAReadPerValueInAFewPasses) {
    for (const ChainCase& c : kChains) {
        SCOPED_TRACE(c.name);
        ChainRun runs[2];
        for (bool batches : {false, true}) {
            ResetLibraryState();
            FakePlatform fake;
            fake.answersBatches = batches;
            // Both rounds add the same modules in the same order, which keeps the module numbers
            // in their calls comparable.
            fake.AddModule(kSerialFile);
            fake.AddModule(kUsbFile);
            fake.AddModule("QZLNKH32.DLL");
            fake.AddModule("QZLNKT32.DLL");
            fake.SetResult(kSerialFile, EntryId::InitCommLink, c.serialResult);
            fake.profile = c.profile;
            LinkParams block{};
            block.Serial.ComPort = c.firstByte;
            // false and true index the array as 0 and 1: runs[0] reads value by value, runs[1] in
            // batches.
            ChainRun& run = runs[batches];
            run.link = 0x0707;
            run.result = InitCommLink(&run.link, &block);
            for (const FakeCall& call : fake.calls) run.calls.emplace_back(call.module, call.blockWord);
            if (batches) {
                EXPECT_GE(fake.batchPasses, 1);
                // Three passes is the ceiling even for the 156-device cycles, where a pass per
                // device would need 156.
                EXPECT_LE(fake.batchPasses, 3);
                EXPECT_LE(fake.profileFiles.size(), 10u) << "only the first two devices read value by value";
            } else {
                EXPECT_GT(fake.profileFiles.size(), 1u);
            }
            // Resets the library while this round's fake still exists; it is destroyed at the end
            // of the loop body.
            ResetLibraryState();
        }
        EXPECT_EQ(runs[1], runs[0]);
        // Two runs that opened nothing would also compare equal, so at least one call is required.
        EXPECT_FALSE(runs[0].calls.empty());
    }
}

}  // namespace
}  // namespace zem::test
