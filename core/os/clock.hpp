// SPDX-License-Identifier: Apache-2.0
// The clocks: a cheap one for the locks' waits, a steady one for the time
// a call takes, and the local time a line is stamped with.
#pragma once

#include <cstdint>

namespace zem {

// Milliseconds that wrap round; only differences count.
uint32_t MillisecondsNow();
// Microseconds of a steady clock; only differences count.
int64_t SteadyMicroseconds();

struct LocalTime {
    int year, month, day;
    int hour, minute, second;
    long microseconds;
};
LocalTime LocalTimeNow();

}  // namespace zem
