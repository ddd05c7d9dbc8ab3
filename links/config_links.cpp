// SPDX-License-Identifier: Apache-2.0
#include "links/config_links.hpp"

#include <cstddef>
#include <cstring>

#include "core/environment_overrides.hpp"
#include "core/module_names.hpp"
#include "links/config_log.hpp"

namespace zem {

namespace {

// A block's first byte from this number on is a device number.
constexpr uint8_t kFirstRedirectDevice = 100;
constexpr uint8_t kLastRedirectDevice = 255;

// A device of a chain whose entry redirected to the next device, with the
// serial block its entry gave: the one the serial open gets when the rest
// of the chain opens nothing. An entry of ConfigKind 0 writes the port
// (the next device), the baud code and the poll flag, and nothing behind.
struct RedirectStep {
    int16_t device;
    uint8_t head[3];
};
static_assert(offsetof(SerialParams, ModemText) == sizeof(RedirectStep::head));

// The devices of one InitZEM call: the one it was called for and each one
// a redirect led to, none twice.
class RedirectChain {
public:
    bool Has(int16_t device) const {
        for (int i = 0; i < count_; ++i)
            if (steps_[i].device == device) return true;
        return false;
    }
    int Length() const { return count_; }
    const RedirectStep& operator[](int i) const { return steps_[i]; }
    // Adds a device not on the chain yet: devices 100..255 once each, after
    // the first, never pass the room there is.
    void Add(int16_t device, const LinkParams& block) {
        RedirectStep& step = steps_[count_++];
        step.device = device;
        memcpy(step.head, block.Bytes, sizeof(step.head));
    }

private:
    RedirectStep steps_[1 + kLastRedirectDevice - kFirstRedirectDevice + 1];
    int count_ = 0;
};

}  // namespace

int32_t OpenConfigured(LinkHandle* link, int16_t device) {
    OverrideName fileName;
    CopyConfigNameToRead(fileName);
    ConfigReads reads;
    RedirectChain chain;
    bool chainReadAhead = false;
    bool backOnChain = false;
    int32_t result = 0;
    // Down the chain to the device whose entry opens a link (or does not
    // read, or leads back onto the chain).
    for (;;) {
        // A chain that goes on past its first device may visit every
        // redirect device: their values are read at once.
        if (chain.Length() == 1 && !chainReadAhead) {
            chainReadAhead = true;
            ReadAheadDevices(reads, fileName, kFirstRedirectDevice, kLastRedirectDevice);
        }
        // Every value this device may need, in one pass over the file
        // (none when read ahead already).
        ReadAheadDevices(reads, fileName, device, device);
        // The record, and the block the module gets, live for this open only.
        AdapterConfig config{};
        config.DeviceNumber = device;
        ConfigTrace trace;
        result = ReadAdapterConfig(&config, fileName, &trace, &reads);
        LogConfigDevice(device, fileName, config, trace);
        if (result != 0) break;
        if (config.ConfigKind < 0 || config.ConfigKind >= kConfigKindCount) {
            result = ERR_BAD_CONFIG;
            break;
        }
        const uint8_t next = config.Params.Serial.ComPort;
        if (config.ConfigKind != CONFIG_SERIAL || next < kFirstRedirectDevice) {
            result = kConfigOpens[config.ConfigKind].open(link, &config.Params);
            break;
        }
        chain.Add(device, config.Params);
        if (chain.Has(next)) {
            backOnChain = true;
            result = ERR_BAD_CONFIG;
            break;
        }
        device = next;
    }
    // Back up, the innermost redirect first: InitZEM's result is dropped,
    // and when it opened nothing the serial open gets the redirect's block.
    for (int i = chain.Length() - 1; i >= 0; --i) {
        const RedirectStep& step = chain[i];
        LogRedirect(step.head[0], backOnChain && i == chain.Length() - 1, result);
        if (result == 0) continue;
        LinkParams block{};
        memcpy(block.Bytes, step.head, sizeof(step.head));
        result = OpenSerial(link, &block);
    }
    return result;
}

int32_t OpenCommLink(LinkHandle* link, void* params) {
    if (params != nullptr) {
        const uint8_t device = *static_cast<const uint8_t*>(params);
        // InitZEM's own result is dropped: when it opens nothing, the caller
        // gets the serial open of its unchanged block.
        if (device >= kFirstRedirectDevice) {
            const int32_t result = OpenConfigured(link, device);
            LogRedirect(device, false, result);
            if (result == 0) return 0;
        }
    }
    return OpenSerial(link, params);
}

}  // namespace zem

extern "C" {

ZEM_API int32_t ZEM_CALL InitZEM(LinkHandle* link, int16_t device) { return zem::OpenConfigured(link, device); }

ZEM_API int32_t ZEM_CALL RestoreZEM(LinkHandle link) {
    const zem::ZemClose& close = zem::kZemCloses[zem::KindIndex(zem::KindOf(link))];
    return close.close != nullptr ? close.close(link) : zem::LogCloseOfNoKind(link);
}

}
