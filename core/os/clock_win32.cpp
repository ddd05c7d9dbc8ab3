// SPDX-License-Identifier: Apache-2.0
#include "core/os/clock.hpp"

#include <windows.h>

namespace zem {

// Reads the tick count for waits, the performance counter for call times and the system time for
// stamps.
uint32_t MillisecondsNow() { return GetTickCount(); }

int64_t SteadyMicroseconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    // Whole seconds and the remainder are scaled apart, as multiplying a large count by 1000000
    // could overflow: 25000000 at 10000000 per second gives 2000000 + 500000.
    return static_cast<int64_t>(count.QuadPart / frequency.QuadPart * 1000000 +
                                count.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
}

LocalTime LocalTimeNow() {
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    FileTimeToLocalFileTime(&utc, &local);
    SYSTEMTIME parts;
    FileTimeToSystemTime(&local, &parts);
    // FILETIME counts 100 ns units, finer than the milliseconds of SYSTEMTIME.
    const uint64_t ticks = (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    return {parts.wYear, parts.wMonth,  parts.wDay, parts.wHour, parts.wMinute, parts.wSecond,
            static_cast<long>(ticks / 10 % 1000000)};
}

}  // namespace zem
