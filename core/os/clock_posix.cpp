// SPDX-License-Identifier: Apache-2.0
#include "core/os/clock.hpp"

#include <sys/time.h>
#include <time.h>

namespace zem {

// Measures intervals on the monotonic clock, which does not jump when the system time is set, and
// takes stamps from the wall clock.
uint32_t MillisecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / (1000 * 1000));
}

int64_t SteadyMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

LocalTime LocalTimeNow() {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm parts{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &parts);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec, static_cast<long>(now.tv_usec)};
}

}  // namespace zem
