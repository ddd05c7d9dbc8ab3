// SPDX-License-Identifier: Apache-2.0
// The validation fixture (validation_fixture.h).
#include <atomic>

#include "core/os/spin_lock.hpp"
#include "core/os/threads.hpp"
#include "validation_fixture.h"
#include "zemlink_entries.h"

#if defined(_WIN32)
// extern "C" keeps the names unmangled, so a lookup by a plain string such as FIXTURE_ARM finds
// the function.
#  define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#  define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Guards g_open. The three flags below are atomics instead, because an armed call waits on them
// without holding this lock, and a close must get through meanwhile.
zem::SpinLock g_lock;
bool g_open[INSTANCE_MASK + 1];

std::atomic<bool> g_armed{false};
std::atomic<bool> g_waiting{false};
std::atomic<bool> g_released{false};

int32_t Open(LinkHandle* link) {
    if (link == nullptr) return 92;
    zem::Hold<zem::SpinLock> hold(g_lock);
#if defined(FIXTURE_ONE_INSTANCE)
    g_open[1] = true;
    *link = 1;
    return 0;
#else
    // Starts at 1, so slot 0 stays unused. With 1 and 2 open, closing 1 makes the next open hand
    // out 1 again, which is how a kept handle comes to equal a new one.
    for (int instance = 1; instance <= INSTANCE_MASK; ++instance) {
        if (g_open[instance]) continue;
        g_open[instance] = true;
        *link = static_cast<LinkHandle>(instance);
        return 0;
    }
    return 91;
#endif
}

bool IsOpen(uint16_t instance) {
    zem::Hold<zem::SpinLock> hold(g_lock);
    return instance <= INSTANCE_MASK && g_open[instance];
}

int32_t Close(uint16_t instance) {
    zem::Hold<zem::SpinLock> hold(g_lock);
    if (instance > INSTANCE_MASK || !g_open[instance]) return FIXTURE_NOT_OPEN;
    g_open[instance] = false;
    return 0;
}

enum EntryIndex {
#define FIXTURE_INDEX(name, group, shape) k##name,
    ZEM_ENTRIES(FIXTURE_INDEX)
#undef FIXTURE_INDEX
};

bool IsCloseEntry(int entry) {
    return entry == kRestoreCommLink || entry == kRestorePCCard || entry == kRestoreTCP_IP || entry == kRestoreUSBLink;
}

// The answer is that of the moment the call came in.
int32_t Call(int entry, uint16_t instance) {
    if (IsCloseEntry(entry)) return Close(instance);
    const int32_t result = IsOpen(instance) ? 0 : FIXTURE_NOT_OPEN;
    // The entry is tested first, so calls of other entries leave the arm in place; exchange lets
    // just one InitDataLink take it.
    if (entry == kInitDataLink && g_armed.exchange(false)) {
        g_waiting.store(true);
        while (!g_released.load()) zem::YieldToOtherThreads();
        // Cleared for the next armed call, which would otherwise find the old release and not
        // wait.
        g_released.store(false);
        g_waiting.store(false);
    }
    return result;
}

// The arguments after the instance are not looked at.
template <typename... Rest>
int32_t Entry(int entry, uint16_t instance, Rest...) {
    return Call(entry, instance);
}
// Taken by the open entries: their first argument is a LinkHandle pointer, which does not convert
// to the instance of the template above.
int32_t Entry(int, LinkHandle* link, void*) { return Open(link); }

}  // namespace

#define FIXTURE_ENTRY(name, group, shape) \
    FIXTURE_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape) { return Entry(k##name, ZEM_ARGS_##shape); }
ZEM_ENTRIES(FIXTURE_ENTRY)
#undef FIXTURE_ENTRY

FIXTURE_EXPORT int32_t ZEM_CALL FixtureArm() {
    g_armed.store(true);
    return 0;
}
FIXTURE_EXPORT int32_t ZEM_CALL FixtureWaiting() { return g_waiting.load() ? 1 : 0; }
FIXTURE_EXPORT int32_t ZEM_CALL FixtureRelease() {
    g_released.store(true);
    return 0;
}
