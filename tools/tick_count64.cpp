// SPDX-License-Identifier: Apache-2.0
// The inspector is a C++ program, and the compiler's C++ runtime brings
// its thread runtime, which calls GetTickCount64: a function Windows has
// only since Vista. This program gives the runtime its own, made from
// GetTickCount, which every Windows has, so that the inspector starts on
// Windows XP. The import entry is defined here, and the linker then takes
// no import of GetTickCount64 from kernel32.
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace {

// GetTickCount wraps after 49.7 days; the high part is carried over from
// the last value handed out.
ULONGLONG WINAPI TickCount64() {
    static std::atomic<uint64_t> last{0};
    uint64_t seen = last.load(std::memory_order_relaxed);
    for (;;) {
        uint64_t now = (seen & ~uint64_t{0xFFFFFFFF}) | GetTickCount();
        if (now < seen) now += uint64_t{1} << 32;
        if (last.compare_exchange_weak(seen, now, std::memory_order_relaxed)) return now;
    }
}

}  // namespace

#if defined(_WIN64)
extern "C" ULONGLONG(WINAPI* const zem_tick_count64)() asm("__imp_GetTickCount64") = &TickCount64;
#else
extern "C" ULONGLONG(WINAPI* const zem_tick_count64)() asm("__imp__GetTickCount64@0") = &TickCount64;
#endif
