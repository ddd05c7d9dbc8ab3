// SPDX-License-Identifier: Apache-2.0
// Sets of entries, and the groups that the required sets are made of.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/entry_ids.hpp"

namespace zem {

// One bit per EntryId.
class EntrySet {
public:
    constexpr EntrySet() = default;
    constexpr EntrySet(std::initializer_list<EntryGroup> groups) {
        for (EntryGroup g : groups) bits_ |= GroupBits(g);
    }
    // The groups whose bits are set in mask, bit n for the n-th group.
    static constexpr EntrySet OfGroupBits(uint32_t mask) {
        EntrySet set;
        for (int i = 0; i < kEntryCount; ++i)
            if ((mask >> static_cast<int>(kEntries[i].group)) & 1u) set.bits_ |= uint64_t{1} << i;
        return set;
    }
    constexpr bool Contains(EntryId id) const { return (bits_ >> EntryIndex(id)) & 1u; }
    constexpr int Size() const {
        int n = 0;
        for (uint64_t b = bits_; b != 0; b &= b - 1) ++n;
        return n;
    }

private:
    static constexpr uint64_t GroupBits(EntryGroup group) {
        uint64_t bits = 0;
        for (int i = 0; i < kEntryCount; ++i)
            if (kEntries[i].group == group) bits |= uint64_t{1} << i;
        return bits;
    }
    uint64_t bits_ = 0;
};

}  // namespace zem
