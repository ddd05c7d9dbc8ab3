// A lock for the few short copies of the file-name settings. It needs no
// constructor, so loading the library still runs none of its code, and it
// waits with the operating system's own call: the library uses no C++
// thread library, which would pull in a thread runtime that old Windows
// versions cannot load.
#pragma once

#include <atomic>

#include "core/platform.hpp"

namespace zem {

class SpinLock {
public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) YieldToOtherThreads();
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

}  // namespace zem
