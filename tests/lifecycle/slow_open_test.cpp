// SPDX-License-Identifier: Apache-2.0
// A thread that opens a link while another thread is inside a slow open of
// the same kind (a module dialling a modem) goes ahead at once: no open
// holds its kind while the module runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/lifecycle/callback_module.h"
#include "tests/support/finish_or_fail.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

std::atomic<bool> g_openUnderWay{false};
std::atomic<bool> g_otherOpenReturned{false};
std::atomic<bool> g_sawOtherOpenReturn{false};

// Called inside the module's open entry: the first call holds that open
// until the other thread's open has returned, or gives up after a while.
void ZEM_CALL HoldTheOpen(uint16_t, int32_t from) {
    if (from != CALLBACK_FROM_OPEN || g_openUnderWay.exchange(true)) return;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_otherOpenReturned.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_sawOtherOpenReturn = g_otherOpenReturned.load();
}

TEST(SlowOpen, AnOpenOfAKindGoesAheadWhileAnotherThreadIsInsideASlowOpenOfIt) {
    // The callback module is called by one thread at a time here: the
    // second open runs while the first waits in the callback.
    const std::string module = ModulePath("callback_module");
    ASSERT_EQ(SetSerialDLL(module.c_str()), 0);
    LinkParams params{};
    LinkHandle first = 0;
    ASSERT_EQ(InitCommLink(&first, &params), 0);
    ASSERT_EQ(SetDecodeCallback(first, reinterpret_cast<Word32>(&HoldTheOpen)), 0);

    LinkHandle slow = 0, other = 0;
    int32_t slowResult = -1, otherResult = -1;
    FinishOrFail("an open beside a slow open of its kind",
                 {[&] { slowResult = InitCommLink(&slow, &params); },
                  [&] {
                      while (!g_openUnderWay.load()) std::this_thread::yield();
                      LinkParams block{};
                      otherResult = InitCommLink(&other, &block);
                      g_otherOpenReturned = true;
                  }});
    EXPECT_TRUE(g_sawOtherOpenReturn.load()) << "the second open waited for the slow one";
    EXPECT_EQ(slowResult, 0);
    EXPECT_EQ(otherResult, 0);

    for (LinkHandle link : {first, slow, other}) EXPECT_EQ(RestoreCommLink(link), 0);
    EXPECT_FALSE(IsModuleLoaded(module));
}

}  // namespace
}  // namespace zem::test
