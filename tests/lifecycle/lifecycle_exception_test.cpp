// SPDX-License-Identifier: Apache-2.0
// A C++ exception out of a module's open or close entry, on the fake
// loader, whose modules live in the test program itself: the exception
// passes the library's frames with their cleanups, and the
// kind is left as a failed call leaves it, usable from every thread, its
// module unloaded by the last close.
#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

#include "core/module_lifecycle.hpp"
#include "tests/support/fake_platform.hpp"
#include "tests/support/finish_or_fail.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

struct ThrowCase {
    const char* name;
    const char* file;
    ModuleSlot slot;
    EntryId throwsIn;
    int32_t (*call)(LinkHandle link);  // the call that meets the exception, given the second link
    int32_t(ZEM_CALL* open)(LinkHandle*, void*);
    int32_t(ZEM_CALL* close)(LinkHandle);
};

int32_t ZEM_CALL OpenPCCard(LinkHandle* link, void* params) { return InitPCCard(link, params); }
int32_t ZEM_CALL OpenUsb(LinkHandle* link, void* params) { return InitUSBLink(link, params); }
int32_t ZEM_CALL OpenSerial(LinkHandle* link, void* params) { return InitCommLink(link, params); }

// The configuration gives device 5 a serial entry, and devices 100 and 101
// a chain of redirects that ends in it.
int32_t ByInitZEM(LinkHandle) {
    LinkHandle link = 0;
    return InitZEM(&link, 5);
}
int32_t ByRedirectChain(LinkHandle) {
    LinkParams block{};
    block.Serial.ComPort = 100;
    LinkHandle link = 0;
    return InitCommLink(&link, &block);
}
int32_t PCCardOpen(LinkHandle) {
    LinkParams block{};
    LinkHandle link = 0;
    return InitPCCard(&link, &block);
}
int32_t UsbOpen(LinkHandle) {
    LinkParams block{};
    LinkHandle link = 0;
    return InitUSBLink(&link, &block);
}
int32_t PCCardClose(LinkHandle link) { return RestorePCCard(link); }

const ThrowCase kCases[] = {
    {"PC card open", "QZLNKI32.DLL", ModuleSlot::PCCard, EntryId::InitPCCard, PCCardOpen, OpenPCCard, RestorePCCard},
    {"USB open", "QZLNKU2K.DLL", ModuleSlot::Usb, EntryId::InitUSBLink, UsbOpen, OpenUsb, RestoreUSBLink},
    {"serial open by InitZEM", "QZLNKS32.DLL", ModuleSlot::Serial, EntryId::InitCommLink, ByInitZEM, OpenSerial,
     RestoreCommLink},
    {"serial open at the end of a redirect chain", "QZLNKS32.DLL", ModuleSlot::Serial, EntryId::InitCommLink,
     ByRedirectChain, OpenSerial, RestoreCommLink},
    {"PC card close", "QZLNKI32.DLL", ModuleSlot::PCCard, EntryId::RestorePCCard, PCCardClose, OpenPCCard,
     RestorePCCard},
};

EntryId g_throwIn{};
bool g_armed = false;

void ThrowOnce(const FakeCall& call) {
    if (!g_armed || call.entry != g_throwIn) return;
    g_armed = false;
    throw std::runtime_error("the adapter is gone");
}

class LifecycleException : public FakeLoaderTest, public ::testing::WithParamInterface<ThrowCase> {
protected:
    void SetUp() override {
        const ThrowCase& c = GetParam();
        fake.AddModule(c.file);
        fake.answersBatches = true;  // InitZEM holds what it read ahead
        fake.profile["ZEMInformation5/ZEMParams"] = "COM2";
        fake.profile["ZEMInformation100/ZEMParams"] = "COM101";
        fake.profile["ZEMInformation101/ZEMParams"] = "COM2";
        fake.inEntry = ThrowOnce;
    }
};

TEST_P(LifecycleException, LeavesTheKindAsAFailedCallDoes) {
#if defined(_WIN32)
    // The library's frames have no cleanups here (core/CMakeLists.txt).
    GTEST_SKIP() << "Windows builds: the library's frames are built without cleanups";
#endif
    const ThrowCase& c = GetParam();
    LinkParams params{};
    LinkHandle first = 0, second = 0;
    ASSERT_EQ(c.open(&first, &params), 0);
    ASSERT_EQ(c.open(&second, &params), 0);

    g_throwIn = c.throwsIn;
    g_armed = true;
    EXPECT_THROW(c.call(second), std::runtime_error);
    ASSERT_FALSE(g_armed) << "the entry was not called";

    const SlotState& state = StateOf(c.slot);
    EXPECT_EQ(state.inside, 0) << "the library still counts the call inside the module";
    EXPECT_EQ(state.countedAhead, 0);
    // A close is counted before its entry runs; an open only once it succeeded.
    const bool closeThrew = c.throwsIn == EntryId::RestorePCCard;
    EXPECT_EQ(state.openCount, closeThrew ? 1 : 2);

    int32_t results[2] = {-1, -1};
    FinishOrFail("an open and a close after an exception", {[&] {
                     LinkParams block{};
                     LinkHandle link = 0;
                     results[0] = c.open(&link, &block);
                     results[1] = c.close(link);
                 }});
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    if (!closeThrew) {
        EXPECT_EQ(c.close(second), 0);
    }
    EXPECT_TRUE(fake.IsLoaded(c.file));
    EXPECT_EQ(c.close(first), 0);
    EXPECT_FALSE(fake.IsLoaded(c.file)) << "the last close left the module loaded";
}

INSTANTIATE_TEST_SUITE_P(Calls, LifecycleException, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ThrowCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
}  // namespace zem::test
