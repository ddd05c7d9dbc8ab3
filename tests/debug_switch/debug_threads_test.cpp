// SPDX-License-Identifier: Apache-2.0
// The debug switch's file while opens and closes of different kinds run on
// several threads at once: every line arrives whole, none is lost or
// written over by a line of another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/debug_switch.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

// Starts sixteen threads, four for each row of the kind table, and holds them at a gate so their
// opens and closes overlap. Each thread repeats open and close 200 times and adds its successes to
// two shared atomic counters. Once all are joined, the log is read back and its open and close
// lines are counted against those counters.
class DebugThreads : public DebugLogFile {
protected:
    DebugThreads() : DebugLogFile("debug_threads_test.log") {}
};

// A module file of its own for each kind, as a site has.
struct ThreadKind {
    int32_t(ZEM_CALL* open)(LinkHandle*, void*);
    int32_t(ZEM_CALL* close)(LinkHandle);
    int32_t(ZEM_CALL* setFile)(const char*);
    const char* module;
};

// Each kind opens and closes through its own pair of exports, so the log gets lines from different
// entry points at once.
const ThreadKind kThreadKinds[] = {
    {InitCommLink, RestoreCommLink, SetSerialDLL, "standin_serial"},
    {InitPCCard, RestorePCCard, SetIsaDLL, "standin_pccard"},
    {InitTCP_IP, RestoreTCP_IP, SetTcp_IpDLL, "standin_tcpip"},
    {InitUSBLink, RestoreUSBLink, SetUsb2KDLL, "standin_usb2k"},
};

TEST_F(DebugThreads, LinesOfThreadsOpeningAndClosingDifferentKindsArriveWhole) {
    constexpr int kThreadsPerKind = 4;
    constexpr int kRounds = 200;
    for (const ThreadKind& kind : kThreadKinds) ASSERT_EQ(kind.setFile(ModulePath(kind.module).c_str()), 0);

    std::atomic<bool> go{false};
    std::atomic<int> opened{0}, closed{0};
    std::vector<std::thread> threads;
    for (const ThreadKind& kind : kThreadKinds) {
        for (int t = 0; t < kThreadsPerKind; ++t) {
            threads.emplace_back([&] {
                while (!go.load()) std::this_thread::yield();
                for (int round = 0; round < kRounds; ++round) {
                    LinkParams params{};
                    LinkHandle link = 0;
                    // A failed open skips the close and leaves the total short, which the check
                    // after the join reports.
                    if (kind.open(&link, &params) != 0) continue;
                    ++opened;
                    if (kind.close(link) == 0) ++closed;
                }
            });
        }
    }
    go = true;
    // Joining comes before any ASSERT, since an early return would destroy joinable threads and
    // terminate the process. It also means the log is complete when read.
    for (std::thread& thread : threads) thread.join();
    // 4 kinds * 4 threads * 200 rounds = 3200 opens.
    ASSERT_EQ(opened.load(), static_cast<int>(std::size(kThreadKinds)) * kThreadsPerKind * kRounds);
    ASSERT_EQ(closed.load(), opened.load());

    std::istringstream log(ReadLog());
    int openLines = 0, closeLines = 0, broken = 0;
    std::string firstBroken;
    for (std::string line; std::getline(log, line);) {
        // The prefix must stand at position 0 and nowhere later: a torn line lacks it at the
        // start, and two lines run together hold it twice.
        if (line.rfind("zemlink: ", 0) != 0 || line.find("zemlink: ", 1) != std::string::npos) {
            if (broken++ == 0) firstBroken = line;
            continue;
        }
        openLines += line.find(": the module's open returned 0 (success); handle 0x") != std::string::npos;
        // Both parts are needed, because an open's line also contains " returned 0 (success)".
        closeLines += line.find(" returned 0 (success)") != std::string::npos && line.find(": close of handle ") != std::string::npos;
    }
    EXPECT_EQ(broken, 0) << "first broken line: \"" << firstBroken << "\"";
    EXPECT_EQ(openLines, opened.load()) << "open lines lost";
    EXPECT_EQ(closeLines, closed.load()) << "close lines lost";
}

}  // namespace
}  // namespace zem::test
