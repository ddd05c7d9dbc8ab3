// SPDX-License-Identifier: Apache-2.0
// Runs calls on threads of their own and waits for them for a while: a
// call that hangs inside the library (a deadlock) cannot be undone, so the
// test program then says so and ends at once, instead of waiting for the
// test's time limit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace zem::test {

inline void FinishOrFail(const char* what, const std::vector<std::function<void()>>& calls, int seconds = 30) {
    std::atomic<size_t> finished{0};
    std::vector<std::thread> threads;
    for (const auto& call : calls)
        threads.emplace_back([&finished, &call] {
            call();
            ++finished;
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (finished.load() < calls.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (finished.load() < calls.size()) {
        std::fprintf(stderr, "FAILED: %s: %zu of %zu threads still inside the library after %d s\n", what,
                     calls.size() - finished.load(), calls.size(), seconds);
        std::fflush(stderr);
        std::_Exit(1);
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace zem::test
