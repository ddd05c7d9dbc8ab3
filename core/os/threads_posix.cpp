// SPDX-License-Identifier: Apache-2.0
#include "core/os/threads.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace zem {

// Answers the thread and process calls straight from POSIX and the kernel, keeping no state
// between calls.
void YieldToOtherThreads() { sched_yield(); }

void SleepBriefly() {
    const timespec pause{0, 1000 * 1000};
    // A signal may end the sleep early; the rest is dropped, since a waiting lock just tests its
    // flag again.
    nanosleep(&pause, nullptr);
}

uintptr_t CurrentThreadId() { return static_cast<uintptr_t>(pthread_self()); }

unsigned long SystemThreadId() {
#if defined(SYS_gettid)
    return static_cast<unsigned long>(syscall(SYS_gettid));
#else
    return static_cast<unsigned long>(CurrentThreadId());
#endif
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace zem
