// SPDX-License-Identifier: Apache-2.0
// The stand-in device module. It is built several times from this one
// source: ZEM_OMIT_<entry>=~,1 leaves that entry out of a build, to make
// modules that lack chosen entries.
#include <cstring>

#include "core/os/spin_lock.hpp"
#include "standin.h"
#include "zemlink_entries.h"

#if defined(_WIN32)
#  define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#  define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// The enumerators follow the order of ZEM_ENTRIES and index the arrays of State, so the entryIndex
// a test passes to the hooks must count entries in that same order. Entries left out of a build
// keep their number here.
enum EntryIndex {
#define STANDIN_INDEX(name, group, shape) k##name,
    ZEM_ENTRIES(STANDIN_INDEX)
#undef STANDIN_INDEX
};

constexpr int kMaxInstance = INSTANCE_MASK;

// Static storage starts it all zero: no instance open, nothing forced. Slot 0 of open stays false,
// because Open hands out numbers from 1. Each access holds g_lock.
struct State {
    bool open[kMaxInstance + 1];
    StandinCall last[ZEM_ENTRY_COUNT];
    int32_t forcedResult[ZEM_ENTRY_COUNT];
    int32_t forcedTimes[ZEM_ENTRY_COUNT];
};

zem::SpinLock g_lock;
State g_state;

// Records the call; true with *result set when a forced result applies.
template <typename... Args>
bool Record(int entry, int32_t* result, Args... args) {
    StandinCall& call = g_state.last[entry];
    ++call.calls;
    call.argCount = sizeof...(Args);
    // Copied whole into call.args, so an entry may pass at most four values, the instance or the
    // two pointers included.
    uint64_t values[] = {static_cast<uint64_t>(args)...};
    memset(call.args, 0, sizeof(call.args));
    memcpy(call.args, values, sizeof(values));
    // Counts down to 0: after times = 2, two calls return the forced result and the third runs
    // normally.
    if (g_state.forcedTimes[entry] == 0) return false;
    --g_state.forcedTimes[entry];
    *result = g_state.forcedResult[entry];
    return true;
}

// The range check must come first, since a uint16_t can exceed the array. The caller holds g_lock.
bool IsOpen(uint16_t instance) { return instance <= kMaxInstance && g_state.open[instance]; }

[[maybe_unused]] int32_t Open(int entry, LinkHandle* link, void* params) {
    zem::Hold<zem::SpinLock> hold(g_lock);
    int32_t result = 0;
    // Recorded before the pointers are checked, so a call with null pointers is counted too. A
    // forced result leaves *link unwritten.
    if (Record(entry, &result, reinterpret_cast<uintptr_t>(link), reinterpret_cast<uintptr_t>(params))) return result;
    if (link == nullptr || params == nullptr) return STANDIN_BAD_POINTER;
    // Lowest free number first: with 1, 2 and 3 open, closing 2 makes the next open return 2.
    for (int instance = 1; instance <= kMaxInstance; ++instance) {
        if (!g_state.open[instance]) {
            g_state.open[instance] = true;
            *link = static_cast<LinkHandle>(instance);
            return 0;
        }
    }
    return STANDIN_NO_INSTANCE;
}

[[maybe_unused]] int32_t Close(int entry, uint16_t instance) {
    zem::Hold<zem::SpinLock> hold(g_lock);
    int32_t result = 0;
    if (Record(entry, &result, instance)) return result;
    // A second close of the same instance ends here, as its slot is already false.
    if (!IsOpen(instance)) return STANDIN_NOT_OPEN;
    g_state.open[instance] = false;
    return 0;
}

template <typename... Args>
int32_t Call(int entry, uint16_t instance, Args... args) {
    zem::Hold<zem::SpinLock> hold(g_lock);
    int32_t result = 0;
    if (Record(entry, &result, instance, args...)) return result;
    return IsOpen(instance) ? 0 : STANDIN_NOT_OPEN;
}

[[maybe_unused]] bool IsClose(int entry) {
    return entry == kRestoreCommLink || entry == kRestorePCCard || entry == kRestoreTCP_IP || entry == kRestoreUSBLink;
}

}  // namespace

// An entry is left out when ZEM_OMIT_<name> is defined as "~,1".
#define STANDIN_SECOND(a, b, ...) b
#define STANDIN_SECOND_(...) STANDIN_SECOND(__VA_ARGS__)
// With ZEM_OMIT_<name> defined as ~,1 the arguments become ~, 1, 0, ~ and the second is 1.
// Undefined, the pasted name stays one argument and the second is 0. STANDIN_SECOND_ lets the
// macro expand before the arguments are split.
#define STANDIN_IS_OMITTED(name) STANDIN_SECOND_(ZEM_OMIT_##name, 0, ~)
#define STANDIN_CAT_(a, b) a##b
// The extra step expands STANDIN_IS_OMITTED to 0 or 1 before ## pastes it.
#define STANDIN_CAT(a, b) STANDIN_CAT_(a, b)

#define STANDIN_BODY_Open(name) return Open(k##name, link, params);
// Closing entries share this shape with entries that release nothing, so the index decides.
#define STANDIN_BODY_None(name) return IsClose(k##name) ? Close(k##name, instance) : Call(k##name, instance);
#define STANDIN_BODY_ARGS(name, shape) return Call(k##name, ZEM_ARGS_##shape);
#define STANDIN_BODY_W32(name) STANDIN_BODY_ARGS(name, W32)
#define STANDIN_BODY_W32_W16_W16(name) STANDIN_BODY_ARGS(name, W32_W16_W16)
#define STANDIN_BODY_W32_W8(name) STANDIN_BODY_ARGS(name, W32_W8)
#define STANDIN_BODY_W32_W16(name) STANDIN_BODY_ARGS(name, W32_W16)
#define STANDIN_BODY_W8(name) STANDIN_BODY_ARGS(name, W8)
#define STANDIN_BODY_W8_W32(name) STANDIN_BODY_ARGS(name, W8_W32)

#define STANDIN_ENTRY_0(name, shape) \
    STANDIN_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape) { STANDIN_BODY_##shape(name) }
#define STANDIN_ENTRY_1(name, shape)
#define STANDIN_ENTRY(name, group, shape) STANDIN_CAT(STANDIN_ENTRY_, STANDIN_IS_OMITTED(name))(name, shape)
ZEM_ENTRIES(STANDIN_ENTRY)

STANDIN_EXPORT int32_t ZEM_CALL StandinLastCall(int32_t entryIndex, StandinCall* out) {
    if (entryIndex < 0 || entryIndex >= ZEM_ENTRY_COUNT || out == nullptr) return STANDIN_BAD_POINTER;
    zem::Hold<zem::SpinLock> hold(g_lock);
    *out = g_state.last[entryIndex];
    return 0;
}

STANDIN_EXPORT int32_t ZEM_CALL StandinForceResult(int32_t entryIndex, int32_t result, int32_t times) {
    // A negative count is refused because Record, counting down, would move away from 0.
    if (entryIndex < 0 || entryIndex >= ZEM_ENTRY_COUNT || times < 0) return STANDIN_BAD_POINTER;
    zem::Hold<zem::SpinLock> hold(g_lock);
    g_state.forcedResult[entryIndex] = result;
    g_state.forcedTimes[entryIndex] = times;
    return 0;
}

STANDIN_EXPORT int32_t ZEM_CALL StandinOpenInstances() {
    zem::Hold<zem::SpinLock> hold(g_lock);
    int32_t n = 0;
    for (bool open : g_state.open) n += open ? 1 : 0;
    return n;
}
