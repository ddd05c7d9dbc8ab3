// SPDX-License-Identifier: Apache-2.0
// Locks for the few short copies of the file-name settings, the table
// updates of the opens and closes of one kind, and the state of the
// modules we ship. They need no constructor, so loading the library still
// runs none of its code, and they wait with the operating
// system's own call: the library uses no C++ thread library, which would
// pull in a thread runtime that old Windows versions cannot load.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/os/clock.hpp"
#include "core/os/threads.hpp"

namespace zem {

// How a lock waits: for its first milliseconds it gives the processor to
// another thread turn by turn, which is all the short holds need (a copy of
// a name, or a table update of an open); after that it sleeps each turn,
// so that a thread waiting while another loads a module whose
// initialisation is slow burns no processor and, on a machine of one
// processor, lets a holder of lower priority run: Sleep(0) gives way only to
// threads of its own priority or higher.
class LockWait {
public:
    void operator()() {
        const uint32_t now = MillisecondsNow();
        if (turns_++ == 0) start_ = now;
        if (now - start_ < kYieldingMilliseconds) YieldToOtherThreads();
        else SleepBriefly();
    }

private:
    static constexpr uint32_t kYieldingMilliseconds = 20;
    uint32_t start_ = 0;
    uint32_t turns_ = 0;
};

class SpinLock {
public:
    void lock() {
        LockWait wait;
        while (flag_.test_and_set(std::memory_order_acquire)) wait();
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// Holds a lock for the life of a scope.
template <typename Lock>
class Hold {
public:
    explicit Hold(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~Hold() { lock_.unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Lock& lock_;
};

}  // namespace zem
