// SPDX-License-Identifier: Apache-2.0
// A callback module (callback_module.h) that many threads may call at once:
// opens hand out instance numbers round 1..511, a close accepts any
// instance, and every other entry answers 0. The callback, set with
// SetDecodeCallback, is called from every open and close entry and may let
// an exception out through the entry, as a C++ module's own code might.
#include <atomic>

#include "callback_module.h"
#include "zemlink_entries.h"

#if defined(_WIN32)
#  define CALLBACK_EXPORT extern "C" __declspec(dllexport)
#else
#  define CALLBACK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

enum EntryIndex {
#define CALLBACK_INDEX(name, group, shape) k##name,
    ZEM_ENTRIES(CALLBACK_INDEX)
#undef CALLBACK_INDEX
};

std::atomic<unsigned> g_lastInstance{0};
std::atomic<CallbackModuleFn> g_callback{nullptr};

void CallBack(uint16_t instance, int32_t from) {
    if (CallbackModuleFn callback = g_callback.load()) callback(instance, from);
}

int32_t Entry(int, LinkHandle* link, void*) {
    const auto instance = static_cast<uint16_t>(g_lastInstance.fetch_add(1) % INSTANCE_MASK + 1);
    *link = static_cast<LinkHandle>(instance);
    CallBack(instance, CALLBACK_FROM_OPEN);
    return 0;
}

int32_t Entry(int entry, uint16_t instance) {
    if (entry == kRestoreCommLink || entry == kRestorePCCard || entry == kRestoreTCP_IP || entry == kRestoreUSBLink)
        CallBack(instance, CALLBACK_FROM_CLOSE);
    return 0;
}

int32_t Entry(int entry, uint16_t, Word32 a) {
    if (entry == kSetDecodeCallback) g_callback = reinterpret_cast<CallbackModuleFn>(a);
    return 0;
}

template <typename... Rest>
int32_t Entry(int, uint16_t, Rest...) {
    return 0;
}

}  // namespace

#define CALLBACK_ENTRY(name, group, shape) \
    CALLBACK_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape) { return Entry(k##name, ZEM_ARGS_##shape); }
ZEM_ENTRIES(CALLBACK_ENTRY)
