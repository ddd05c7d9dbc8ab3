// A lock for the few short copies of the file-name settings. It needs no
// constructor, so loading the library still runs none of its code.
#pragma once

#include <atomic>
#include <thread>

namespace zem {

class SpinLock {
public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

}  // namespace zem
