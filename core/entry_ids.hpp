// SPDX-License-Identifier: Apache-2.0
// The entry ids, names and groups, all derived from the one entry list.
#pragma once

#include <cstdint>

#include "zemlink_entries.h"

namespace zem {

enum class EntryId : uint8_t {
#define ZEM_ENTRY_ID(name, group, shape) name,
    ZEM_ENTRIES(ZEM_ENTRY_ID)
#undef ZEM_ENTRY_ID
};

inline constexpr int kEntryCount = ZEM_ENTRY_COUNT;

enum class EntryGroup : uint8_t {
#define ZEM_GROUP_ID(group) group,
    ZEM_GROUPS(ZEM_GROUP_ID)
#undef ZEM_GROUP_ID
};

struct EntryInfo {
    const char* name;
    EntryGroup group;
};

inline constexpr EntryInfo kEntries[] = {
#define ZEM_ENTRY_INFO(name, group, shape) {#name, EntryGroup::group},
    ZEM_ENTRIES(ZEM_ENTRY_INFO)
#undef ZEM_ENTRY_INFO
};
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == kEntryCount);

constexpr int EntryIndex(EntryId id) { return static_cast<int>(id); }
constexpr const char* EntryName(EntryId id) { return kEntries[EntryIndex(id)].name; }

// The pointer type of each entry, from its shape.
template <EntryId>
struct EntryType;
#define ZEM_ENTRY_TYPE(name, group, shape)   \
    template <>                              \
    struct EntryType<EntryId::name> {        \
        using Fn = ZemEntry_##name;          \
    };
ZEM_ENTRIES(ZEM_ENTRY_TYPE)
#undef ZEM_ENTRY_TYPE

template <EntryId id>
using EntryFn = typename EntryType<id>::Fn;

}  // namespace zem
