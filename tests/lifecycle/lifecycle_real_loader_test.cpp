// SPDX-License-Identifier: Apache-2.0
// Links from open to close on real module files through the real loader,
// asking the loader itself whether a module is loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

class RealLoader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SetSerialDLL(serial.c_str()), 0);
        ASSERT_EQ(SetIsaDLL(pccard.c_str()), 0);
        ASSERT_EQ(SetTcp_IpDLL(tcpip.c_str()), 0);
        ASSERT_EQ(SetUsb98DLL(usb98.c_str()), 0);
        ASSERT_EQ(SetUsb2KDLL(usb2k.c_str()), 0);
    }
    void TearDown() override {
        for (const std::string* file : {&serial, &pccard, &tcpip, &usb98, &usb2k})
            EXPECT_FALSE(IsModuleLoaded(*file)) << "left loaded: " << *file;
    }

    const std::string serial = ModulePath("standin_serial");
    const std::string pccard = ModulePath("standin_pccard");
    const std::string tcpip = ModulePath("standin_tcpip");
    const std::string usb98 = ModulePath("standin_usb98");
    const std::string usb2k = ModulePath("standin_usb2k");
    LinkHandle link = 0;
    LinkParams params{};
};

TEST_F(RealLoader, SerialLinkFromOpenToClose) {
    EXPECT_FALSE(IsModuleLoaded(serial));
    params.Serial.ComPort = 1;
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    EXPECT_EQ(link, 1) << "a serial handle is exactly what the module wrote";
    ASSERT_TRUE(IsModuleLoaded(serial));
    {
        Standin module(serial);
        const StandinCall open = module.LastCall(EntryId::InitCommLink);
        EXPECT_EQ(open.calls, 1u);
        EXPECT_EQ(open.args[0], reinterpret_cast<uintptr_t>(&link));
        EXPECT_EQ(open.args[1], reinterpret_cast<uintptr_t>(&params));
        EXPECT_EQ(module.OpenInstances(), 1);
    }
    EXPECT_EQ(RestoreCommLink(link), 0);
    EXPECT_FALSE(IsModuleLoaded(serial));
}

TEST_F(RealLoader, ModulesOfSeveralKindsLiveAndDieIndependently) {
    LinkHandle card = 0, tcp = 0, usb = 0;
    ASSERT_EQ(InitPCCard(&card, &params), 0);
    ASSERT_EQ(InitTCP_IPListen(&tcp, &params), 0);
    ASSERT_EQ(InitUSBLink(&usb, &params), 0);
    EXPECT_EQ(static_cast<uint16_t>(card), 0x8001);
    EXPECT_EQ(static_cast<uint16_t>(tcp), 0x2001);
    EXPECT_EQ(static_cast<uint16_t>(usb), 0x1001);
    EXPECT_EQ(params.Usb.OpenCount, 1);
    // No Windows version on Linux, and Wine is of the NT family by default.
    EXPECT_TRUE(IsModuleLoaded(usb2k));
    EXPECT_FALSE(IsModuleLoaded(usb98));

    EXPECT_EQ(RestorePCCard(card), 0);
    EXPECT_FALSE(IsModuleLoaded(pccard));
    EXPECT_TRUE(IsModuleLoaded(tcpip));
    EXPECT_EQ(RestoreTCP_IP(tcp), 0);
    EXPECT_EQ(RestoreUSBLink(usb), 0);
}

TEST_F(RealLoader, AModuleLackingARequiredEntryIsUnloadedAgain) {
    const std::string lacking = ModulePath("lacks_checksum");
    ASSERT_EQ(SetSerialDLL(lacking.c_str()), 0);
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    EXPECT_FALSE(IsModuleLoaded(lacking));
}

TEST_F(RealLoader, TcpIpModuleWithoutRmEntriesServesListeningLinksOnly) {
    const std::string lacking = ModulePath("lacks_rm");
    ASSERT_EQ(SetTcp_IpDLL(lacking.c_str()), 0);
    EXPECT_EQ(InitTCP_IP(&link, &params), ERR_MODULE);
    EXPECT_FALSE(IsModuleLoaded(lacking));

    LinkHandle listening = 0;
    ASSERT_EQ(InitTCP_IPListen(&listening, &params), 0);
    ASSERT_EQ(InitTCP_IP(&link, &params), 0);
    EXPECT_EQ(RestoreTCP_IP(listening), 0);
    EXPECT_TRUE(IsModuleLoaded(lacking));
    EXPECT_EQ(RestoreTCP_IP(link), 0);
    EXPECT_FALSE(IsModuleLoaded(lacking));
}

TEST_F(RealLoader, AMissingFileIsTriedAgainAtTheNextOpen) {
    const std::filesystem::path later =
        std::filesystem::path(pccard).parent_path() / ("appears_later" + std::filesystem::path(pccard).extension().string());
    std::filesystem::remove(later);
    ASSERT_EQ(SetIsaDLL(later.string().c_str()), 0);
    EXPECT_EQ(InitPCCard(&link, &params), ERR_MODULE);

    std::filesystem::copy_file(pccard, later);
    ASSERT_EQ(InitPCCard(&link, &params), 0);
    EXPECT_TRUE(IsModuleLoaded(later.string()));
    EXPECT_EQ(RestorePCCard(link), 0);
    EXPECT_FALSE(IsModuleLoaded(later.string()));
    std::filesystem::remove(later);
}

// The library exports every entry, but it is no device module: loaded as
// one, it would call itself, and a copy of it under another name would
// open links through modules of its own. Every open refuses both; a module
// that the Linux loader finds the library's exports through is a module.
TEST_F(RealLoader, TheLibraryAndACopyOfItAreNoModule) {
    struct Case {
        const char* what;
        std::string file;
        int32_t expected;
    } cases[] = {
        {"the library", LibraryPath(), ERR_MODULE},
        {"a copy of it", CopyOfTheLibrary(), ERR_MODULE},
#if !defined(_WIN32)
        {"a module linked against it", ModulePath("standin_linked"), 0},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SetSerialDLL(c.file.c_str()), 0);
        EXPECT_EQ(InitCommLink(&link, &params), c.expected);
        if (c.expected == 0) EXPECT_EQ(RestoreCommLink(link), 0);
        if (c.file != LibraryPath()) EXPECT_FALSE(IsModuleLoaded(c.file)) << "left loaded";
    }
    EXPECT_EQ(SetSerialDLL(""), 0);
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
}

TEST_F(RealLoader, NullPointersAreTheModulesToAnswer) {
    EXPECT_EQ(InitCommLink(nullptr, &params), STANDIN_BAD_POINTER);
    EXPECT_EQ(InitUSBLink(&link, nullptr), STANDIN_BAD_POINTER);
    // Both modules stay loaded, idle; a close the module accepts unloads them.
    for (const std::string* file : {&serial, &usb2k}) {
        Standin module(*file);
        ASSERT_TRUE(module.Loaded());
        module.ForceResult(file == &serial ? EntryId::RestoreCommLink : EntryId::RestoreUSBLink, 0);
    }
    EXPECT_EQ(RestoreCommLink(0x0001), 0);
    EXPECT_EQ(RestoreUSBLink(0x1001), 0);
}

// Each argument of an export is one 32-bit stack word, and a caller may
// leave anything in the bits above a narrow value.
TEST_F(RealLoader, OnlyTheLowSixteenBitsOfAHandleCount) {
    using WideClose = int32_t(ZEM_CALL*)(uint32_t);
    // Through void (*)(), which tells the compiler the prototype changes on purpose.
    auto close = reinterpret_cast<WideClose>(reinterpret_cast<void (*)()>(&RestoreCommLink));
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    ASSERT_EQ(link, 2);

    EXPECT_EQ(close(0xABCD2002u), ERR_KIND_MISMATCH) << "0x2002 is a TCP/IP handle";
    EXPECT_EQ(close(0xFFFF0E02u), 0);
    {
        Standin module(serial);
        EXPECT_EQ(module.LastCall(EntryId::RestoreCommLink).args[0], 2u);
    }
    EXPECT_EQ(close(0x80000001u), 0);
    EXPECT_FALSE(IsModuleLoaded(serial));
}

}  // namespace
}  // namespace zem::test
