// SPDX-License-Identifier: Apache-2.0
// Threads and the process, as the operating system numbers them. The
// library and the modules we ship use no C++ thread library: it would pull
// in a thread runtime that old Windows versions cannot load.
#pragma once

#include <cstdint>

namespace zem {

// Gives the processor to another thread for a moment: what a lock waits
// with first.
void YieldToOtherThreads();
// Sleeps about a millisecond (on Windows, to the next tick of the system
// clock): what a lock waits with once yielding has not freed it.
void SleepBriefly();
// A number for the calling thread, never 0, that no other running thread
// has; cheap enough for every open and close.
uintptr_t CurrentThreadId();
// The calling thread's number as the system's tools show it (the kernel's
// thread id on Linux), for lines that a reader matches with a debugger.
unsigned long SystemThreadId();
unsigned long CurrentProcessId();

}  // namespace zem
