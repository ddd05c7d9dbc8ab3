// SPDX-License-Identifier: Apache-2.0
// InitZEM on the real loader and the real profile reader: a configuration
// file in the working folder, every kind opened through a module file of
// its own that keeps the block it received, then closed by RestoreZEM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include "core/entry_ids.hpp"
#include "tests/config/block_recorder.h"
#include "tests/config/ini_file.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

using Block = std::vector<uint8_t>;

// The block that the recorder module at path last got at the open entry.
Block LastBlock(const std::string& path, EntryId entry, int32_t* calls) {
    // The 0xEE fill makes a block the recorder did not write differ from the expected ones, whose
    // unused bytes are zero.
    Block block(ZEM_LINK_PARAMS_SIZE, 0xEE);
#if defined(_WIN32)
    // GetModuleHandleA takes no reference, so this branch has nothing to release.
    HMODULE module = GetModuleHandleA(path.c_str());
    auto fn = module != nullptr ? reinterpret_cast<RecorderLastBlockFn>(reinterpret_cast<void*>(GetProcAddress(module, RECORDER_LAST_BLOCK)))
                                : nullptr;
#else
    // RTLD_NOLOAD finds the module only if it is already loaded, but still adds a reference to it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto fn = module != nullptr ? reinterpret_cast<RecorderLastBlockFn>(dlsym(module, RECORDER_LAST_BLOCK)) : nullptr;
#endif
    // A fatal assertion cannot be used in a function that returns a value, so a missing recorder
    // is reported here and then gives a count of -1.
    EXPECT_NE(fn, nullptr) << path << " is not loaded";
    *calls = fn != nullptr ? fn(EntryIndex(entry), block.data()) : -1;
#if !defined(_WIN32)
    // Drops the reference taken above; without this the module would stay loaded after RestoreZEM
    // and the callers' unload checks would fail.
    if (module != nullptr) dlclose(module);
#endif
    return block;
}

// Builds an expected block by letting fill set fields on an empty one, then takes it as raw bytes,
// so a stray write outside the named fields also breaks the comparison.
template <typename Fill>
Block BlockOf(Fill fill) {
    LinkParams params{};
    fill(params);
    return Block(params.Bytes, params.Bytes + ZEM_LINK_PARAMS_SIZE);
}

struct KindCase {
    int16_t device;
    const char* module;
    uint16_t kindBits;
    EntryId open;
    Block block;
};

class ConfiguredLinks : public ::testing::Test {
protected:
    // The configuration name holds 27 characters at most: a short path
    // relative to the working folder.
    ConfiguredLinks()
        : config_("zem_links.ini",
                  "[ZEMInformation1]\r\nZEMParams=COM2 B57600 POLL\r\n"
                  "[ZEMInformation2]\r\nZEMParams=PC_CARD 0x300,5\r\n"
                  "[ZEMInformation3]\r\nZEMParams=TCP/IP IP=10.0.0.2 PORT=3000\r\n"
                  "[DeviceInformation4]\r\nDeviceName=Bench\r\nDeviceDescription=USB adapter\r\n"
                  "DeviceParams=HighSpeed\r\n"
                  "[ZEMInformation5]\r\nZEMParams=COM3 /H Modem ATZ,X B9600\r\n"
                  "[ZEMInformation6]\r\nZEMParams=COM12 Industrial B115200\r\n"
                  "[ZEMInformation7]\r\nZEMParams=COM1 MillitaryW Modem AT&F\r\n"
                  "[ZEMInformation100]\r\nZEMParams=USB\r\n") {}

    // Points each kind at a recorder file of its own, so that the block found in a file proves
    // which kind was opened. Both USB settings name the same file, which makes the test
    // independent of the one the library picks.
    void SetUp() override {
        ASSERT_EQ(SetINIFile(LocalPath("zem_links.ini").c_str()), 0);
        ASSERT_EQ(SetSerialDLL(serial.c_str()), 0);
        ASSERT_EQ(SetIsaDLL(ModulePath("recorder_pccard").c_str()), 0);
        ASSERT_EQ(SetTcp_IpDLL(ModulePath("recorder_tcpip").c_str()), 0);
        ASSERT_EQ(SetUsb98DLL(usb.c_str()), 0);
        ASSERT_EQ(SetUsb2KDLL(usb.c_str()), 0);
        ASSERT_EQ(SetSerialHDLL(ModulePath("recorder_serialh").c_str()), 0);
        ASSERT_EQ(SetSerialNDLL(ModulePath("recorder_serialn").c_str()), 0);
        ASSERT_EQ(SetWirelessDLL(ModulePath("recorder_wireless").c_str()), 0);
    }

    IniFile config_;
    const std::string serial = ModulePath("recorder_serial");
    const std::string usb = ModulePath("recorder_usb");
};

TEST_F(ConfiguredLinks, EachKindGetsTheBlockOfItsEntryAndClosesByKind) {
    // The expected serial blocks hold COM1, COM2 and COM3 as 0, 1 and 2, but COM12 as 12. The baud
    // codes are 4 for B57600, 0 for B9600, 9 for B115200 and 5 where the entry names none. The
    // modem text ends before the comma, so "Modem ATZ,X" is kept as "Modem ATZ".
    const KindCase cases[] = {
        {1, "recorder_serial", KIND_SERIAL, EntryId::InitCommLink,
         BlockOf([](LinkParams& p) { p.Serial = {1, 4, 1, {}}; })},
        {2, "recorder_pccard", KIND_PCCARD, EntryId::InitPCCard,
         BlockOf([](LinkParams& p) { p.PCCard.CardHexValue = 0x300, p.PCCard.CardDecValue = 5; })},
        {3, "recorder_tcpip", KIND_TCPIP, EntryId::InitTCP_IP, BlockOf([](LinkParams& p) {
             // The address bytes stand in the order they are written, 10 first, while the port is
             // an ordinary number in host byte order.
             const uint8_t ip[4] = {10, 0, 0, 2};
             memcpy(p.TcpIp.IpAddress, ip, 4);
             p.TcpIp.TcpPort = 3000;
         })},
        // The USB open writes the count of USB links into the first word.
        {4, "recorder_usb", KIND_USB, EntryId::InitUSBLink,
         BlockOf([](LinkParams& p) { p.Usb.OpenCount = 1, p.Usb.HighSpeedFlag = 1; })},
        {5, "recorder_serialh", KIND_SERIAL_H, EntryId::InitCommLink,
         BlockOf([](LinkParams& p) { p.Serial = {2, 0, 0, "Modem ATZ"}; })},
        {6, "recorder_serialn", KIND_SERIAL_N, EntryId::InitCommLink,
         BlockOf([](LinkParams& p) { p.Serial = {12, 9, 0, {}}; })},
        {7, "recorder_wireless", KIND_WIRELESS, EntryId::InitCommLink,
         BlockOf([](LinkParams& p) { p.Serial = {0, 5, 0, "Modem AT&F"}; })},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.module);
        const std::string path = ModulePath(c.module);
        LinkHandle link = 0;
        ASSERT_EQ(InitZEM(&link, c.device), 0);
        EXPECT_EQ(static_cast<uint16_t>(link) & KIND_MASK, c.kindBits);
        int32_t calls = 0;
        // The block must be fetched before RestoreZEM, which unloads the module and the recorder's
        // memory with it.
        EXPECT_EQ(LastBlock(path, c.open, &calls), c.block);
        // Exactly one open: the module was loaded for this row, so its count started at zero.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(RestoreZEM(link), 0);
        EXPECT_FALSE(IsModuleLoaded(path)) << "the close of its kind unloaded it";
    }
}

// The file has no section for device 9, so the open fails before a module is chosen and the handle
// keeps its value.
TEST_F(ConfiguredLinks, MissingDeviceLoadsNothing) {
    LinkHandle link = 0x0101;
    EXPECT_EQ(InitZEM(&link, 9), ERR_BAD_CONFIG);
    EXPECT_EQ(link, 0x0101);
    EXPECT_FALSE(IsModuleLoaded(serial));
}

// Covers both outcomes of the redirect on real files: device 100 has a USB entry, device 101 has
// none.
TEST_F(ConfiguredLinks, InitCommLinkRedirectOpensTheConfiguredDevice) {
    LinkHandle link = 0;
    LinkParams block{};
    block.Serial.ComPort = 100;
    ASSERT_EQ(InitCommLink(&link, &block), 0);
    EXPECT_EQ(static_cast<uint16_t>(link) & KIND_MASK, KIND_USB);
    // The caller used the serial open, yet the serial module must not be loaded when the redirect
    // succeeds.
    EXPECT_FALSE(IsModuleLoaded(serial));
    EXPECT_EQ(RestoreZEM(link), 0);

    block.Serial.ComPort = 101;
    ASSERT_EQ(InitCommLink(&link, &block), 0) << "device 101 is not configured: a serial link";
    int32_t calls = 0;
    // The serial module received the caller's block byte for byte, so the failed lookup of device
    // 101 left no trace in it.
    EXPECT_EQ(LastBlock(serial, EntryId::InitCommLink, &calls), Block(block.Bytes, block.Bytes + ZEM_LINK_PARAMS_SIZE));
    EXPECT_EQ(RestoreZEM(link), 0);
    EXPECT_FALSE(IsModuleLoaded(serial));
}

}  // namespace
}  // namespace zem::test
