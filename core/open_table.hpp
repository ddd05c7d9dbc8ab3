// SPDX-License-Identifier: Apache-2.0
// The eight opens and seven closes: each one's slot, kind bits, module
// entry, module file and the entries it requires of a module it loads.
#pragma once

#include "core/entry_set.hpp"
#include "core/link_handle.hpp"
#include "core/module_names.hpp"
#include "zemlink_opens.h"

namespace zem {

struct OpenOperation {
    const char* name;  // the operation, as applications and tools know it
    ModuleSlot slot;
    uint16_t kindBits;
    EntryId openEntry;
    ModuleFile file;
    EntrySet required;
};

struct CloseOperation {
    ModuleSlot slot;
    uint16_t kindBits;
    EntryId closeEntry;
};

namespace open_table {
using E = EntryId;
// The required set of each open, from the one list of which groups each
// open requires (zemlink_opens.h).
#define ZEM_REQUIRED(open) EntrySet::OfGroupBits(ZEM_REQUIRED_GROUPS_##open)
// Each open of the list of opens, its slot that of its kind bits; the USB
// open chooses between its two files by the Windows version at each open
// (the one named here serves every system but Windows 98 and Me).
#define ZEM_OPEN_OPERATION(open, word, kindBits, openEntry, closeEntry, own, baud, common, full, extended, rm) \
    inline constexpr OpenOperation k##open{#open,                                                          \
                                           KindOfBits(kindBits)->slot,                                     \
                                           kindBits,                                                       \
                                           E::openEntry,                                                   \
                                           FileOfSlot(KindOfBits(kindBits)->slot),                         \
                                           ZEM_REQUIRED(open)};
ZEM_OPENS(ZEM_OPEN_OPERATION)
#undef ZEM_OPEN_OPERATION
#undef ZEM_REQUIRED

// The eight opens, for whatever lists them all.
inline constexpr const OpenOperation* kOpens[ZEM_OPEN_COUNT] = {
#define ZEM_OPEN_ADDRESS(open, ...) &k##open,
    ZEM_OPENS(ZEM_OPEN_ADDRESS)
#undef ZEM_OPEN_ADDRESS
};

// The word and close entry of each open, for the closes below.
struct OpenClose {
    uint16_t kindBits;
    const char* word;
    EntryId closeEntry;
};
inline constexpr OpenClose kOpenCloses[] = {
#define ZEM_OPEN_CLOSE(open, word, kindBits, openEntry, closeEntry, ...) {kindBits, word, E::closeEntry},
    ZEM_OPENS(ZEM_OPEN_CLOSE)
#undef ZEM_OPEN_CLOSE
};

struct Closes {
    CloseOperation bySlot[kSlotCount];
};

// One close per slot, in slot order, with the close entry of the slot's
// first open.
constexpr Closes MakeCloses() {
    Closes closes{};
    for (int i = kSlotCount - 1; i >= 0; --i) closes.bySlot[i] = {kKinds[i].slot, kKinds[i].bits, E::RestoreCommLink};
    for (int i = ZEM_OPEN_COUNT - 1; i >= 0; --i)
        closes.bySlot[SlotIndex(KindOfBits(kOpenCloses[i].kindBits)->slot)].closeEntry = kOpenCloses[i].closeEntry;
    return closes;
}
inline constexpr Closes kClosesOfSlots = MakeCloses();
inline constexpr const CloseOperation (&kCloses)[kSlotCount] = kClosesOfSlots.bySlot;

constexpr bool SameWord(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}
constexpr bool StartsWith(const char* text, const char* start) {
    while (*start != '\0' && *start == *text) ++start, ++text;
    return *start == '\0' && *text == '-';
}

// Every kind has an open, which the kind's word names; a further open of
// the kind is named by the kind's word and a hyphenated word after it
// ("tcpip-listen"); the opens of one kind share its close.
constexpr bool OpensAndClosesAgree() {
    for (const KindInfo& kind : kKinds) {
        int opens = 0;
        for (const OpenClose& open : kOpenCloses) {
            if (open.kindBits != kind.bits) continue;
            if (!(opens == 0 ? SameWord(open.word, kind.word) : StartsWith(open.word, kind.word))) return false;
            ++opens;
            if (open.closeEntry != kCloses[SlotIndex(kind.slot)].closeEntry) return false;
        }
        if (opens == 0) return false;
    }
    return true;
}
static_assert(OpensAndClosesAgree(),
              "every kind has an open in ZEM_OPENS, the first named by the kind's word, and its opens share one close");
}  // namespace open_table

using open_table::kCloses;
using open_table::kInitCommLink;
using open_table::kInitPCCard;
using open_table::kInitTCP_IP;
using open_table::kInitTCP_IPListen;
using open_table::kInitUSBLink;
using open_table::kOpenSerialH;
using open_table::kOpenSerialN;
using open_table::kOpens;
using open_table::kOpenWireless;

}  // namespace zem
