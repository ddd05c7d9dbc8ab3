// SPDX-License-Identifier: Apache-2.0
// The thread slot on Linux and other POSIX systems: a pthread key, made at
// the first value set, whose destructor releases a thread's value when the
// thread ends. The key is deleted when the library is unloaded, so that no
// thread ending later calls a destructor that is no longer mapped.
#include <pthread.h>

#include <atomic>

#include "core/os/threads.hpp"
#include "core/thread_slot.hpp"

namespace zem {

namespace {

enum KeyState : int { kNone, kMaking, kMade, kFailed };

constinit std::atomic<int> g_state{kNone};
pthread_key_t g_key;

void ReleaseAtThreadEnd(void* value) { ReleaseThreadValue(value); }

bool HaveKey() {
    int state = g_state.load(std::memory_order_acquire);
    if (state == kMade) return true;
    if (state == kNone && g_state.compare_exchange_strong(state, kMaking, std::memory_order_acquire)) {
        state = pthread_key_create(&g_key, ReleaseAtThreadEnd) == 0 ? kMade : kFailed;
        g_state.store(state, std::memory_order_release);
        return state == kMade;
    }
    while ((state = g_state.load(std::memory_order_acquire)) == kMaking) YieldToOtherThreads();
    return state == kMade;
}

// At the unload (dlclose, or the end of the process) the unloading
// thread's value is released; those of other threads still running stay
// allocated, one block each, as they may be in use. A line made after
// this, by a destructor at the end of the process, gets no slot.
__attribute__((destructor)) void DeleteKeyAtUnload() {
    if (g_state.exchange(kFailed, std::memory_order_acq_rel) != kMade) return;
    void* own = pthread_getspecific(g_key);
    pthread_key_delete(g_key);
    if (own != nullptr) ReleaseThreadValue(own);
}

}  // namespace

void* ThreadSlotValue() {
    return g_state.load(std::memory_order_acquire) == kMade ? pthread_getspecific(g_key) : nullptr;
}

bool SetThreadSlotValue(void* value) { return HaveKey() && pthread_setspecific(g_key, value) == 0; }

}  // namespace zem
