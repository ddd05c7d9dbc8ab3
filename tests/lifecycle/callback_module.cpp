// SPDX-License-Identifier: Apache-2.0
// The callback module (callback_module.h). One thread at a time: the tests
// that load it call it from one thread.
#include "callback_module.h"
#include "zemlink_entries.h"

#if defined(_WIN32)
#  define CALLBACK_EXPORT extern "C" __declspec(dllexport)
#else
#  define CALLBACK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Numbering the entries lets one Entry overload tell close entries from others with the same
// arguments.
enum EntryIndex {
#define CALLBACK_INDEX(name, group, shape) k##name,
    ZEM_ENTRIES(CALLBACK_INDEX)
#undef CALLBACK_INDEX
};

// Slot 0 is never opened, so instance 0 always answers as not open.
bool g_open[INSTANCE_MASK + 1];
CallbackModuleFn g_callback = nullptr;

void CallBack(uint16_t instance, int32_t from) {
    if (g_callback != nullptr) g_callback(instance, from);
}

bool IsOpen(uint16_t instance) { return instance <= INSTANCE_MASK && g_open[instance]; }

int32_t Entry(int, LinkHandle* link, void*) {
    for (uint16_t instance = 1; instance <= INSTANCE_MASK; ++instance) {
        if (g_open[instance]) continue;
        // Marked before the callback runs, so an open made inside it takes the next free number: 2
        // while 1 is still being opened.
        g_open[instance] = true;
        *link = static_cast<LinkHandle>(instance);
        CallBack(instance, CALLBACK_FROM_OPEN);
        return 0;
    }
    return CALLBACK_NO_INSTANCE;
}

int32_t Entry(int entry, uint16_t instance) {
    const bool close = entry == kRestoreCommLink || entry == kRestorePCCard || entry == kRestoreTCP_IP ||
                       entry == kRestoreUSBLink;
    if (!IsOpen(instance)) return CALLBACK_NOT_OPEN;
    if (close) {
        // Released first, so closing this instance again inside the callback gets
        // CALLBACK_NOT_OPEN.
        g_open[instance] = false;
        CallBack(instance, CALLBACK_FROM_CLOSE);
    }
    return 0;
}

int32_t Entry(int entry, uint16_t instance, Word32 a) {
    // Stored even when the instance is not open; closing a link does not clear it.
    if (entry == kSetDecodeCallback) g_callback = reinterpret_cast<CallbackModuleFn>(a);
    return IsOpen(instance) ? 0 : CALLBACK_NOT_OPEN;
}

// Takes the remaining argument lists; for a lone Word32 the non-template overload above wins.
template <typename... Rest>
int32_t Entry(int, uint16_t instance, Rest...) {
    return IsOpen(instance) ? 0 : CALLBACK_NOT_OPEN;
}

}  // namespace

// Each export passes its own index, and its arguments select the Entry overload.
#define CALLBACK_ENTRY(name, group, shape) \
    CALLBACK_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape) { return Entry(k##name, ZEM_ARGS_##shape); }
ZEM_ENTRIES(CALLBACK_ENTRY)
