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
    // Whether the library has a forwarder of the entry: every entry of a
    // group with a route, all but the open and close entries.
    bool forwarded;
    // The bytes its arguments take on the stack of 32-bit Windows, which
    // its stdcall symbol carries (Name@bytes).
    int stackBytes;
};

#define ZEM_ENTRY_FORWARDED(route, name, shape) true ||
inline constexpr EntryInfo kEntries[] = {
#define ZEM_ENTRY_INFO(name, group, shape) \
    {#name, EntryGroup::group, ZEM_ROUTE_##group(ZEM_ENTRY_FORWARDED, name, shape) false, ZEM_STACK_BYTES_##shape},
    ZEM_ENTRIES(ZEM_ENTRY_INFO)
#undef ZEM_ENTRY_INFO
};
#undef ZEM_ENTRY_FORWARDED
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == kEntryCount);

constexpr int EntryIndex(EntryId id) { return static_cast<int>(id); }
constexpr const char* EntryName(EntryId id) { return kEntries[EntryIndex(id)].name; }
constexpr bool IsForwarded(EntryId id) { return kEntries[EntryIndex(id)].forwarded; }
constexpr int StackBytes(EntryId id) { return kEntries[EntryIndex(id)].stackBytes; }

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

// Each argument is one four-byte word on the 32-bit stack: the byte count
// of the list of shapes holds for every prototype.
template <typename Fn>
struct ArgumentCount;
template <typename... P>
struct ArgumentCount<int32_t(ZEM_CALL*)(P...)> {
    static constexpr int value = static_cast<int>(sizeof...(P));
};
#define ZEM_ENTRY_BYTES_AGREE(name, group, shape)                                                     \
    static_assert(StackBytes(EntryId::name) == 4 * ArgumentCount<EntryFn<EntryId::name>>::value, \
                  "ZEM_STACK_BYTES_" #shape " is four bytes per parameter of ZEM_PARAMS_" #shape);
ZEM_ENTRIES(ZEM_ENTRY_BYTES_AGREE)
#undef ZEM_ENTRY_BYTES_AGREE

}  // namespace zem
