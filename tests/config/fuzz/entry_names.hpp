// SPDX-License-Identifier: Apache-2.0
// The entry index of a name the library's loader asks for, for the fake
// loaders of the fuzz targets: the library always asks with the same few
// name addresses, so each address is looked up by name once and then by
// address, away from the string compares that libFuzzer's hooks make slow.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/entry_ids.hpp"

namespace zem::test {

inline int EntryOfName(const char* name) {
    constexpr int kSlots = 256;
    static const char* addresses[kSlots];
    static int indices[kSlots];
    auto slot = static_cast<unsigned>((reinterpret_cast<uintptr_t>(name) >> 3) % kSlots);
    for (int probe = 0; probe < kSlots; ++probe, slot = (slot + 1) % kSlots) {
        if (addresses[slot] == name) return indices[slot];
        if (addresses[slot] != nullptr) continue;
        int index = -1;
        for (int i = 0; i < kEntryCount && index < 0; ++i)
            if (strcmp(kEntries[i].name, name) == 0) index = i;
        addresses[slot] = name;
        indices[slot] = index;
        return index;
    }
    return -1;
}

}  // namespace zem::test
