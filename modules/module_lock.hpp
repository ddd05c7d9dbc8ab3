// SPDX-License-Identifier: Apache-2.0
// The lock of the modules we ship: an atomic flag that waits with the
// operating system's own yield. The C++ thread library would pull a thread
// runtime into the module, one that old Windows cannot load and that keeps
// a thread-local-storage index for good at every load of the module.
#pragma once

#include <atomic>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sched.h>
#endif

class ModuleLock {
public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) {
#if defined(_WIN32)
            Sleep(0);
#else
            sched_yield();
#endif
        }
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// Holds a lock for the rest of a scope.
class ModuleLockHold {
public:
    explicit ModuleLockHold(ModuleLock& lock) : lock_(lock) { lock_.lock(); }
    ~ModuleLockHold() { lock_.unlock(); }
    ModuleLockHold(const ModuleLockHold&) = delete;
    ModuleLockHold& operator=(const ModuleLockHold&) = delete;

private:
    ModuleLock& lock_;
};
