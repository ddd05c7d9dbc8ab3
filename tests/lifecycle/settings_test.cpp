// SPDX-License-Identifier: Apache-2.0
// The file-name settings on the fake loader: what reaches the loader, when a
// new name takes effect, and the names that are refused.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/module_lifecycle.hpp"
#include "core/module_names.hpp"
#include "tests/support/fake_platform.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

using Settings = FakeLoaderTest;
using SetFn = int32_t (*)(const char*);

int32_t CallSetSerialDLL(const char* n) { return SetSerialDLL(n); }
int32_t CallSetSerialHDLL(const char* n) { return SetSerialHDLL(n); }
int32_t CallSetSerialNDLL(const char* n) { return SetSerialNDLL(n); }
int32_t CallSetWirelessDLL(const char* n) { return SetWirelessDLL(n); }
int32_t CallSetIsaDLL(const char* n) { return SetIsaDLL(n); }
int32_t CallSetUsb98DLL(const char* n) { return SetUsb98DLL(n); }
int32_t CallSetUsb2KDLL(const char* n) { return SetUsb2KDLL(n); }
int32_t CallSetTcp_IpDLL(const char* n) { return SetTcp_IpDLL(n); }

struct ModuleSetting {
    const char* name;
    SetFn set;
    ModuleFile file;
    const char* builtIn;
};

const ModuleSetting kModuleSettings[] = {
    {"SetSerialDLL", CallSetSerialDLL, ModuleFile::Serial, "QZLNKS32.DLL"},
    {"SetSerialHDLL", CallSetSerialHDLL, ModuleFile::SerialH, "QZLNKH32.DLL"},
    {"SetSerialNDLL", CallSetSerialNDLL, ModuleFile::SerialN, "QZLNKN32.DLL"},
    {"SetWirelessDLL", CallSetWirelessDLL, ModuleFile::Wireless, "QZLNKW32.DLL"},
    {"SetIsaDLL", CallSetIsaDLL, ModuleFile::PCCard, "QZLNKI32.DLL"},
    {"SetUsb98DLL", CallSetUsb98DLL, ModuleFile::Usb98, "QZLNKU98.DLL"},
    {"SetUsb2KDLL", CallSetUsb2KDLL, ModuleFile::Usb2K, "QZLNKU2K.DLL"},
    {"SetTcp_IpDLL", CallSetTcp_IpDLL, ModuleFile::TcpIp, "QZLNKT32.DLL"},
};

std::string Stored(ModuleFile file) {
    ModuleName name;
    CopyModuleName(file, name);
    return name;
}

std::string StoredConfig() {
    ConfigName name;
    CopyConfigFileName(name);
    return name;
}

TEST_F(Settings, EachModuleNameStoresWhatFitsAndRefusesWhatDoesNot) {
    const std::string longest(79, 'a');
    const std::string tooLong(80, 'b');
    for (const ModuleSetting& s : kModuleSettings) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Stored(s.file), s.builtIn);
        EXPECT_EQ(s.set(longest.c_str()), 0);
        EXPECT_EQ(Stored(s.file), longest);
        EXPECT_EQ(s.set("short.dll"), 0);
        EXPECT_EQ(Stored(s.file), "short.dll") << "a shorter name leaves no trace of the longer one";
        EXPECT_EQ(s.set(tooLong.c_str()), ERR_MODULE);
        EXPECT_EQ(s.set(nullptr), ERR_MODULE);
        EXPECT_EQ(Stored(s.file), "short.dll") << "a refused name keeps the old one whole";
        EXPECT_EQ(s.set(""), 0);
        EXPECT_EQ(Stored(s.file), "");
    }
}

TEST_F(Settings, ConfigurationFileNameStoresWhatFitsAndRefusesWhatDoesNot) {
    EXPECT_EQ(StoredConfig(), "QZM121032.ini");
    const std::string longest(27, 'c');
    EXPECT_EQ(SetINIFile(longest.c_str()), 0);
    EXPECT_EQ(StoredConfig(), longest);
    EXPECT_EQ(SetINIFile(std::string(28, 'd').c_str()), ERR_BAD_CONFIG);
    EXPECT_EQ(SetINIFile(nullptr), ERR_BAD_CONFIG);
    EXPECT_EQ(StoredConfig(), longest);
    EXPECT_EQ(SetINIFile(""), 0);
    EXPECT_EQ(StoredConfig(), "");
}

TEST_F(Settings, TheLoaderGetsExactlyTheNameThatWasSet) {
    const std::string name = "dir/" + std::string(75, 'x');
    ASSERT_EQ(name.size(), 79u);
    fake.AddModule(name);
    ASSERT_EQ(SetSerialDLL(name.c_str()), 0);
    LinkHandle link = 0;
    LinkParams params{};
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    EXPECT_EQ(fake.loads, std::vector<std::string>{name});
}

TEST_F(Settings, ANameChangedWhileLoadedTakesEffectAfterTheLastClose) {
    fake.AddModule("QZLNKS32.DLL");
    fake.AddModule("other.dll");
    LinkHandle first = 0, second = 0;
    LinkParams params{};
    ASSERT_EQ(InitCommLink(&first, &params), 0);
    ASSERT_EQ(SetSerialDLL("other.dll"), 0);
    ASSERT_EQ(InitCommLink(&second, &params), 0);
    EXPECT_EQ(fake.loads, std::vector<std::string>{"QZLNKS32.DLL"});
    EXPECT_EQ(fake.calls.back().module, fake.ModuleIndex("QZLNKS32.DLL"));

    ASSERT_EQ(RestoreCommLink(first), 0);
    ASSERT_EQ(RestoreCommLink(second), 0);
    ASSERT_EQ(InitCommLink(&first, &params), 0);
    EXPECT_EQ(fake.loads, (std::vector<std::string>{"QZLNKS32.DLL", "other.dll"}));
}

TEST_F(Settings, TcpIpNameGovernsBothTcpIpOpens) {
    fake.AddModule("tcp.dll");
    ASSERT_EQ(SetTcp_IpDLL("tcp.dll"), 0);
    LinkHandle link = 0;
    LinkParams params{};
    ASSERT_EQ(InitTCP_IPListen(&link, &params), 0);
    ASSERT_EQ(RestoreTCP_IP(link), 0);
    ASSERT_EQ(InitTCP_IP(&link, &params), 0);
    ASSERT_EQ(RestoreTCP_IP(link), 0);
    EXPECT_EQ(fake.loads, (std::vector<std::string>{"tcp.dll", "tcp.dll"}));
}

TEST_F(Settings, Usb98NameHasNoEffectOnTheNtFamily) {
    fake.AddModule("QZLNKU2K.DLL");
    fake.version = {2, 5, 1};
    ASSERT_EQ(SetUsb98DLL("usb98.dll"), 0);
    LinkHandle link = 0;
    LinkParams params{};
    ASSERT_EQ(InitUSBLink(&link, &params), 0);
    EXPECT_EQ(fake.loads, std::vector<std::string>{"QZLNKU2K.DLL"});
}

// A setting on one thread while opens on another read the same name: the
// loader must only ever see one of the two names whole.
TEST_F(Settings, AnOpenNeverSeesANamePartlyOldAndPartlyNew) {
    const std::string a(79, 'a');
    const std::string b(79, 'b');
    ASSERT_EQ(SetSerialNDLL(a.c_str()), 0);
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; !done.load(); ++i) SetSerialNDLL((i % 2 != 0 ? a : b).c_str());
    });
    LinkParams params{};
    for (int i = 0; i < 2000; ++i) {
        LinkHandle link = 0;
        StateOf(ModuleSlot::SerialN) = {};  // no module: every open reads the name
        EXPECT_EQ(RunOpen(kOpenSerialN, &link, &params), ERR_MODULE);
    }
    done = true;
    setter.join();
    for (const std::string& name : fake.loads) ASSERT_TRUE(name == a || name == b) << name;
}

}  // namespace
}  // namespace zem::test
