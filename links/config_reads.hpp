// SPDX-License-Identifier: Apache-2.0
// The configuration values that one InitZEM call reads, its redirect chain
// included. A chain visits up to one device per number 100..255, and each
// device reads up to five values; where the platform's reader answers a
// batch in one pass, a device's values are read together (a missing device
// costs one pass), a chain reads every value it can need ahead, and each
// device then takes its values from here.
// Where it cannot (the Windows profile reader), every value is read when
// it is needed, as without this.
#pragma once

#include <cstdint>

#include "links/adapter_config.hpp"

namespace zem {

struct ConfigLookup {
    char section[32];
    const char* key;
};

class ConfigReads {
public:
    ConfigReads() = default;
    ~ConfigReads();
    ConfigReads(const ConfigReads&) = delete;
    ConfigReads& operator=(const ConfigReads&) = delete;

    // Key of section in fileName into out, with the "INVALID" default:
    // what was read ahead, or read now.
    void Read(const char* section, const char* key, char (&out)[CONFIG_VALUE_SIZE], const char* fileName);

    // Reads in one pass every lookup not yet held; false when the
    // platform's reader has no such pass (nothing is then held, and later
    // calls ask it no more).
    bool ReadAhead(const ConfigLookup* lookups, uint32_t count, const char* fileName);

private:
    struct Held;
    Held* held_ = nullptr;  // allocated by the first read ahead
    bool valueByValue_ = false;
};

// Reads ahead every value that opening devices first..last of the
// configuration fileName may read.
void ReadAheadDevices(ConfigReads& reads, const char* fileName, int first, int last);

}  // namespace zem
