// SPDX-License-Identifier: Apache-2.0
#include "core/os/threads.hpp"

#include <windows.h>

namespace zem {

// Maps each wait and each number onto one Windows call; both thread numbers are the same thread id
// here.
void YieldToOtherThreads() { Sleep(0); }
void SleepBriefly() { Sleep(1); }
uintptr_t CurrentThreadId() { return GetCurrentThreadId(); }
unsigned long SystemThreadId() { return GetCurrentThreadId(); }
unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace zem
