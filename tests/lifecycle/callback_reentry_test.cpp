// SPDX-License-Identifier: Apache-2.0
// An application's callback, called by the module from inside its open or
// close entry, that closes another link of the same kind through the
// library: the close that leaves no link counted must not unload the module
// while its entry still runs, for the entry returns into the module's code.
#include <gtest/gtest.h>

#include <string>

#include "tests/lifecycle/callback_module.h"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

using OpenFn = int32_t(ZEM_CALL*)(LinkHandle*, void*);
using CloseFn = int32_t(ZEM_CALL*)(LinkHandle);

struct Kind {
    const char* name;
    OpenFn open;
    CloseFn close;
};

const Kind kKinds[] = {
    {"serial", InitCommLink, RestoreCommLink},   {"serial, closed by RestoreZEM", InitCommLink, RestoreZEM},
    {"PC card", InitPCCard, RestorePCCard},       {"TCP/IP", InitTCP_IP, RestoreTCP_IP},
    {"TCP/IP listening", InitTCP_IPListen, RestoreTCP_IP}, {"USB", InitUSBLink, RestoreUSBLink},
};

// What the callback does and what it saw: it closes target once, when
// called from the entry named by from, then calls the library on target.
struct Reentry {
    CloseFn close = nullptr;
    int32_t from = 0;
    LinkHandle target = 0;
    int calls = 0;
    int32_t closeResult = -1;
    int32_t forwardInside = -1;
};
Reentry g_reentry;

void ZEM_CALL CloseTargetOnce(uint16_t, int32_t from) {
    if (from != g_reentry.from || g_reentry.calls++ > 0) return;
    g_reentry.closeResult = g_reentry.close(g_reentry.target);
    // Still inside the module's entry: its row must still lead to it.
    g_reentry.forwardInside = InitDataLink(g_reentry.target, 0);
}

class CallbackReentry : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        for (auto set : {SetSerialDLL, SetIsaDLL, SetTcp_IpDLL, SetUsb98DLL, SetUsb2KDLL})
            ASSERT_EQ(set(module.c_str()), 0);
        g_reentry = Reentry{};
        g_reentry.close = GetParam().close;
    }
    void TearDown() override { EXPECT_FALSE(IsModuleLoaded(module)) << "the library kept the module loaded"; }

    void GiveCallback(LinkHandle link) {
        ASSERT_EQ(SetDecodeCallback(link, reinterpret_cast<Word32>(&CloseTargetOnce)), 0);
    }

    const std::string module = ModulePath("callback_module");
    LinkParams params{};
};

TEST_P(CallbackReentry, ACloseInsideACloseOfItsKindUnloadsWhenTheOuterCloseReturns) {
    const Kind& kind = GetParam();
    LinkHandle first = 0, last = 0;
    {
        // The test holds the file as well, so that a library that unloads
        // too early fails the checks below instead of jumping into freed code.
        HeldLibrary hold(module, HeldLibrary::Load);
        ASSERT_EQ(kind.open(&first, &params), 0);
        ASSERT_EQ(kind.open(&last, &params), 0);
        GiveCallback(first);
        g_reentry.from = CALLBACK_FROM_CLOSE;
        g_reentry.target = last;

        EXPECT_EQ(kind.close(first), 0);
        EXPECT_EQ(g_reentry.closeResult, 0);
        EXPECT_EQ(g_reentry.forwardInside, CALLBACK_NOT_OPEN) << "the module was let go inside its close entry";
        EXPECT_EQ(InitDataLink(last, 0), ERR_NO_ENTRY) << "the outer close did not unload the module";
    }
}

TEST_P(CallbackReentry, ACloseInsideAnOpenOfItsKindLeavesTheNewLinkWorking) {
    const Kind& kind = GetParam();
    LinkHandle old = 0, fresh = 0;
    {
        HeldLibrary hold(module, HeldLibrary::Load);
        ASSERT_EQ(kind.open(&old, &params), 0);
        GiveCallback(old);
        g_reentry.from = CALLBACK_FROM_OPEN;
        g_reentry.target = old;

        EXPECT_EQ(kind.open(&fresh, &params), 0);
        EXPECT_EQ(g_reentry.closeResult, 0);
        EXPECT_EQ(g_reentry.forwardInside, CALLBACK_NOT_OPEN) << "the module was let go inside its open entry";
        EXPECT_EQ(InitDataLink(fresh, 0), 0) << "the link the outer open returned reaches no module";
        EXPECT_EQ(kind.close(fresh), 0);
        EXPECT_EQ(InitDataLink(fresh, 0), ERR_NO_ENTRY);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CallbackReentry, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace zem::test
