// SPDX-License-Identifier: Apache-2.0
// Open and close entries that record the block; built together with the
// stand-in module, whose own open and close entries are left out.
#include <cstring>
#include <mutex>

#include "block_recorder.h"
#include "zemlink_entries.h"

#if defined(_WIN32)
#  define RECORDER_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps these entries findable by dlsym even if the module is built with hidden
// visibility.
#  define RECORDER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// The values follow the order of ZEM_ENTRIES and index g_opens, so a caller's entryIndex must come
// from the same list.
enum EntryIndex {
#define RECORDER_INDEX(name, group, shape) k##name,
    ZEM_ENTRIES(RECORDER_INDEX)
#undef RECORDER_INDEX
};

struct Recorded {
    int32_t calls = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {};
};

std::mutex g_lock;
Recorded g_opens[ZEM_ENTRY_COUNT];
// Slot 0 stays unused: instances run from 1 to INSTANCE_MASK, hence the extra element.
bool g_open[INSTANCE_MASK + 1];

// Counts the call before checking the pointers, so a call refused with 92 still raises the count
// but leaves the earlier block in place.
int32_t Open(int entry, LinkHandle* link, void* params) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_opens[entry].calls;
    if (link == nullptr || params == nullptr) return 92;
    memcpy(g_opens[entry].block, params, ZEM_LINK_PARAMS_SIZE);
    // The lowest free instance wins: with 1 and 2 open, closing 1 makes the next open return 1
    // again.
    for (int instance = 1; instance <= INSTANCE_MASK; ++instance) {
        if (!g_open[instance]) {
            g_open[instance] = true;
            *link = static_cast<LinkHandle>(instance);
            return 0;
        }
    }
    return 91;
}

int32_t Close(uint16_t instance) {
    std::lock_guard<std::mutex> hold(g_lock);
    // The range test must come first, because a uint16_t can index far past the end of g_open.
    if (instance > INSTANCE_MASK || !g_open[instance]) return 90;
    g_open[instance] = false;
    return 0;
}

}  // namespace

RECORDER_EXPORT int32_t ZEM_CALL InitCommLink(LinkHandle* link, void* params) { return Open(kInitCommLink, link, params); }
RECORDER_EXPORT int32_t ZEM_CALL InitPCCard(LinkHandle* link, void* params) { return Open(kInitPCCard, link, params); }
RECORDER_EXPORT int32_t ZEM_CALL InitTCP_IP(LinkHandle* link, void* params) { return Open(kInitTCP_IP, link, params); }
RECORDER_EXPORT int32_t ZEM_CALL InitTCP_IPListen(LinkHandle* link, void* params) {
    return Open(kInitTCP_IPListen, link, params);
}
RECORDER_EXPORT int32_t ZEM_CALL InitUSBLink(LinkHandle* link, void* params) { return Open(kInitUSBLink, link, params); }
// The closes share one instance table, so an instance is released whichever close entry receives
// it.
RECORDER_EXPORT int32_t ZEM_CALL RestoreCommLink(uint16_t instance) { return Close(instance); }
RECORDER_EXPORT int32_t ZEM_CALL RestorePCCard(uint16_t instance) { return Close(instance); }
RECORDER_EXPORT int32_t ZEM_CALL RestoreTCP_IP(uint16_t instance) { return Close(instance); }
RECORDER_EXPORT int32_t ZEM_CALL RestoreUSBLink(uint16_t instance) { return Close(instance); }

// Returns the call count and copies the block out; an entry not yet opened gives 0 and a zeroed
// block, a bad argument -1.
RECORDER_EXPORT int32_t ZEM_CALL RecorderLastBlock(int32_t entryIndex, uint8_t* out) {
    if (entryIndex < 0 || entryIndex >= ZEM_ENTRY_COUNT || out == nullptr) return -1;
    std::lock_guard<std::mutex> hold(g_lock);
    memcpy(out, g_opens[entryIndex].block, ZEM_LINK_PARAMS_SIZE);
    return g_opens[entryIndex].calls;
}
