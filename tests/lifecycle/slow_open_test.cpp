// SPDX-License-Identifier: Apache-2.0
// A thread that opens a link while another thread is inside a slow open of
// the same kind (a module dialling a modem) waits asleep: it neither burns
// a processor for the whole open nor, on a machine of one processor, keeps
// an opener of lower priority from finishing.
#include <gtest/gtest.h>

#if defined(__linux__)
#  include <sys/syscall.h>
#  include <unistd.h>

#  include <atomic>
#  include <fstream>
#  include <sstream>
#  include <string>
#  include <thread>

#  include "tests/lifecycle/callback_module.h"
#  include "tests/support/module_files.hpp"
#  include "zemlink.h"

namespace zem::test {
namespace {

// The scheduler's state letter of a thread of this process ('R' running or
// ready, 'S' asleep, ...).
char ThreadState(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

std::atomic<bool> g_openUnderWay{false};
std::atomic<long> g_waiterTid{0};
std::atomic<bool> g_sawWaiterAsleep{false};

// Called inside the module's open entry: the first call holds that open
// until the waiting opener has been seen asleep, or gives up after many
// looks.
void ZEM_CALL HoldTheOpen(uint16_t, int32_t from) {
    if (from != CALLBACK_FROM_OPEN || g_openUnderWay.exchange(true)) return;
    while (g_waiterTid.load() == 0) std::this_thread::yield();
    for (int look = 0; look < 50000 && !g_sawWaiterAsleep.load(); ++look) {
        if (ThreadState(g_waiterTid.load()) == 'S') g_sawWaiterAsleep = true;
        std::this_thread::yield();
    }
}

TEST(SlowOpen, AThreadWaitingForAnOpenOfItsKindSleeps) {
    const std::string module = ModulePath("callback_module");
    ASSERT_EQ(SetSerialDLL(module.c_str()), 0);
    LinkParams params{};
    LinkHandle first = 0;
    ASSERT_EQ(InitCommLink(&first, &params), 0);
    ASSERT_EQ(SetDecodeCallback(first, reinterpret_cast<Word32>(&HoldTheOpen)), 0);

    LinkHandle slow = 0, waiting = 0;
    int32_t waitingResult = -1;
    std::thread waiter([&] {
        while (!g_openUnderWay.load()) std::this_thread::yield();
        g_waiterTid = static_cast<long>(syscall(SYS_gettid));
        waitingResult = InitCommLink(&waiting, &params);
    });
    EXPECT_EQ(InitCommLink(&slow, &params), 0);
    waiter.join();
    EXPECT_TRUE(g_sawWaiterAsleep.load()) << "the waiting opener never slept while the slow open ran";
    EXPECT_EQ(waitingResult, 0);

    for (LinkHandle link : {first, slow, waiting}) EXPECT_EQ(RestoreCommLink(link), 0);
    EXPECT_FALSE(IsModuleLoaded(module));
}

}  // namespace
}  // namespace zem::test
#endif
