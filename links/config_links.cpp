// SPDX-License-Identifier: Apache-2.0
#include "links/config_links.hpp"

#include "core/debug_log.hpp"
#include "core/module_names.hpp"

namespace zem {

namespace {

// A block's first byte from this number on is a device number.
constexpr uint8_t kFirstRedirectDevice = 100;
constexpr uint8_t kLastRedirectDevice = 255;

bool IsOnChain(const RedirectChain* chain, int16_t device) {
    for (; chain != nullptr; chain = chain->outer)
        if (chain->device == device) return true;
    return false;
}

}  // namespace

int32_t OpenConfigured(LinkHandle* link, int16_t device, const RedirectChain* outer) {
    // The record, and the block the module gets, live for this call only.
    AdapterConfig config{};
    config.DeviceNumber = device;
    ConfigName fileName;
    CopyConfigFileName(fileName);
    ConfigReads own;
    ConfigReads& reads = outer != nullptr ? *outer->reads : own;
    // A chain that goes on past its second device may visit every redirect
    // device: their values are read at once, not one device at a time.
    if (outer != nullptr && outer->outer != nullptr && !reads.chainReadAhead) {
        reads.chainReadAhead = true;
        ReadAheadDevices(reads, fileName, kFirstRedirectDevice, kLastRedirectDevice);
    }
    ConfigTrace trace;
    const int32_t read = ReadAdapterConfig(&config, fileName, &trace, &reads);
    LogConfigDevice(device, fileName, config, trace);
    if (read != 0) return read;
    if (config.ConfigKind < 0 || config.ConfigKind >= kConfigKindCount) return ERR_BAD_CONFIG;
    const RedirectChain chain{device, outer, &reads};
    return kConfigOpens[config.ConfigKind].open(link, &config.Params, &chain);
}

int32_t OpenCommLink(LinkHandle* link, void* params, const RedirectChain* chain) {
    if (params != nullptr) {
        const uint8_t device = *static_cast<const uint8_t*>(params);
        // InitZEM's own result is dropped: when it opens nothing, the caller
        // gets the serial open of its unchanged block.
        if (device >= kFirstRedirectDevice) {
            const bool onChain = IsOnChain(chain, device);
            const int32_t result = onChain ? ERR_BAD_CONFIG : OpenConfigured(link, device, chain);
            LogRedirect(device, onChain, result);
            if (result == 0) return 0;
        }
    }
    return OpenSerial(link, params);
}

}  // namespace zem

extern "C" {

ZEM_API int32_t ZEM_CALL InitZEM(LinkHandle* link, int16_t device) { return zem::OpenConfigured(link, device, nullptr); }

ZEM_API int32_t ZEM_CALL RestoreZEM(LinkHandle link) {
    const zem::ZemClose& close = zem::kZemCloses[zem::KindIndex(zem::KindOf(link))];
    return close.close != nullptr ? close.close(link) : zem::LogCloseOfNoKind(link);
}

}
