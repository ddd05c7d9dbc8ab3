// SPDX-License-Identifier: Apache-2.0
// Two threads, each inside the open entry of its own kind's module, open a
// link of the other kind from the module's callback at the same moment:
// both opens finish, for no open holds anything of its kind while the
// module runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/link_handle.hpp"
#include "tests/lifecycle/callback_module.h"
#include "tests/support/finish_or_fail.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

using OpenFn = int32_t(ZEM_CALL*)(LinkHandle*, void*);

std::atomic<int> g_arrived{0};
thread_local OpenFn t_otherOpen = nullptr;
thread_local bool t_inCallback = false;
thread_local LinkHandle t_innerLink = 0;
thread_local int32_t t_innerResult = -1;

// From inside a module's open: once the other thread is inside its own
// open too (or after a while), open a link of the other kind.
void ZEM_CALL OpenTheOtherKind(uint16_t, int32_t from) {
    if (from != CALLBACK_FROM_OPEN || t_otherOpen == nullptr || t_inCallback) return;
    t_inCallback = true;
    ++g_arrived;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_arrived.load() < 2 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    LinkParams params{};
    t_innerResult = t_otherOpen(&t_innerLink, &params);
    t_inCallback = false;
}

struct Side {
    OpenFn open;
    OpenFn otherOpen;
    uint16_t kindBits;
    uint16_t otherKindBits;
    LinkHandle outer = 0;
    LinkHandle inner = 0;
    int32_t result = -1;
    int32_t innerResult = -1;
};

TEST(CrossKindOpens, OpensOfTwoKindsThatOpenEachOthersKindOnTwoThreadsFinish) {
    const std::string serialModule = ModulePath("shared_callback_a");
    const std::string pccardModule = ModulePath("shared_callback_b");
    ASSERT_EQ(SetSerialDLL(serialModule.c_str()), 0);
    ASSERT_EQ(SetIsaDLL(pccardModule.c_str()), 0);
    LinkParams params{};
    LinkHandle serial = 0, pccard = 0;
    ASSERT_EQ(InitCommLink(&serial, &params), 0);
    ASSERT_EQ(InitPCCard(&pccard, &params), 0);
    const auto callback = reinterpret_cast<Word32>(&OpenTheOtherKind);
    ASSERT_EQ(SetDecodeCallback(serial, callback), 0);
    ASSERT_EQ(SetDecodeCallback(pccard, callback), 0);

    Side sides[] = {{InitCommLink, InitPCCard, KIND_SERIAL, KIND_PCCARD},
                    {InitPCCard, InitCommLink, KIND_PCCARD, KIND_SERIAL}};
    auto run = [](Side& side) {
        return [&side] {
            t_otherOpen = side.otherOpen;
            LinkParams block{};
            side.result = side.open(&side.outer, &block);
            side.innerResult = t_innerResult;
            side.inner = t_innerLink;
        };
    };
    FinishOrFail("two kinds' opens opening each other's kind", {run(sides[0]), run(sides[1])});
    EXPECT_EQ(g_arrived.load(), 2) << "the two opens never were inside their modules at once";

    for (const Side& side : sides) {
        EXPECT_EQ(side.result, 0);
        EXPECT_EQ(side.innerResult, 0);
        EXPECT_EQ(KindOf(side.outer), side.kindBits);
        EXPECT_EQ(KindOf(side.inner), side.otherKindBits);
    }
    for (LinkHandle link : {serial, pccard, sides[0].outer, sides[0].inner, sides[1].outer, sides[1].inner})
        EXPECT_EQ(RestoreZEM(link), 0) << std::hex << link;
    EXPECT_FALSE(IsModuleLoaded(serialModule));
    EXPECT_FALSE(IsModuleLoaded(pccardModule));
}

}  // namespace
}  // namespace zem::test
