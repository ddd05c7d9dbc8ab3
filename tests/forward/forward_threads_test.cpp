// SPDX-License-Identifier: Apache-2.0
// Forwarded calls take no lock: several threads forward on one serial link
// while another thread opens and closes PC-card links, loading and
// unloading that kind's module and rewriting its row of the entry table.
// Built with ThreadSanitizer, any unguarded sharing between the two shows
// up as a report and fails the program.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

TEST(ForwardThreads, ForwardsOnOneKindRunBesideOpensAndClosesOfAnother) {
    const std::string serialFile = ModulePath("forward_standin");
    const std::string cardFile = ModulePath("forward_standin_cycled");
    ASSERT_EQ(SetSerialDLL(serialFile.c_str()), 0);
    ASSERT_EQ(SetIsaDLL(cardFile.c_str()), 0);
    LinkParams params{};
    params.Serial.ComPort = 1;
    LinkHandle serial = 0;
    ASSERT_EQ(InitCommLink(&serial, &params), 0);

    // Bounded, so that the test stays quick under ThreadSanitizer and Wine.
    constexpr int kForwardingThreads = 4;
    constexpr int kCycles = 40;
    constexpr int kMinRounds = 200;
    constexpr int kMaxRounds = 20000;

    std::atomic<bool> go{false};
    std::atomic<bool> cyclingDone{false};
    std::atomic<int> wrongResults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kForwardingThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int n = 0; n < kMaxRounds && (n < kMinRounds || !cyclingDone.load()); ++n) {
                const Word32 value = static_cast<Word32>(t * kMaxRounds + n);
                if (LoadZEMBuffer(serial, value, 1, 2) != 0) ++wrongResults;
                if (SendMessageRM(serial, value) != 0) ++wrongResults;
                if (PauseTimer(serial) != 0) ++wrongResults;
            }
        });
    }
    int cycleFailures = 0;
    std::thread cycling([&] {
        while (!go.load()) std::this_thread::yield();
        for (int c = 0; c < kCycles; ++c) {
            LinkHandle card = 0;
            if (InitPCCard(&card, &params) != 0) {
                ++cycleFailures;
                continue;
            }
            // This thread owns the card link, so it may use it until it
            // closes it; afterwards the module is gone and so is the entry.
            if (CheckDataLink(card, static_cast<Word32>(c)) != 0) ++cycleFailures;
            if (RestorePCCard(card) != 0) ++cycleFailures;
            if (CheckDataLink(card, static_cast<Word32>(c)) != ERR_NO_ENTRY) ++cycleFailures;
        }
        cyclingDone.store(true);
    });
    go.store(true);
    cycling.join();
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(cycleFailures, 0);
    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_FALSE(IsModuleLoaded(cardFile));
    EXPECT_EQ(RestoreCommLink(serial), 0);
    EXPECT_FALSE(IsModuleLoaded(serialFile));
}

}  // namespace
}  // namespace zem::test
