// SPDX-License-Identifier: Apache-2.0
// Link handles, device kinds and module slots, from the one list of kinds
// (ZEM_KINDS of zemlink_types.h).
#pragma once

#include <cstdint>

#include "zemlink.h"

namespace zem {

// Index of every per-kind table. The order is fixed and is not the order
// of the kind bits.
enum class ModuleSlot : uint8_t {
#define ZEM_SLOT_ID(slot, name, constant, bits, configKind, word, text) name = slot,
    ZEM_KINDS(ZEM_SLOT_ID)
#undef ZEM_SLOT_ID
};
inline constexpr int kSlotCount = ZEM_KIND_COUNT;

constexpr int SlotIndex(ModuleSlot slot) { return static_cast<int>(slot); }

// One kind: its slot, the bits of its handles, the configuration reader's
// number of it, and its words.
struct KindInfo {
    ModuleSlot slot;
    uint16_t bits;
    int32_t configKind;
    const char* word;  // on the command line: "serial-h"
    const char* text;  // in text: "serial H"
};

inline constexpr KindInfo kKinds[kSlotCount] = {
#define ZEM_KIND_INFO(slot, name, constant, bits, configKind, word, text) {ModuleSlot::name, bits, configKind, word, text},
    ZEM_KINDS(ZEM_KIND_INFO)
#undef ZEM_KIND_INFO
};

// Tables indexed by slot take the kinds in list order.
constexpr bool KindsInSlotOrder() {
    for (int i = 0; i < kSlotCount; ++i)
        if (SlotIndex(kKinds[i].slot) != i) return false;
    return true;
}
static_assert(KindsInSlotOrder(), "ZEM_KINDS lists the kinds in slot order");

inline constexpr uint16_t kSlotKindBits[kSlotCount] = {
#define ZEM_SLOT_BITS(slot, name, constant, bits, configKind, word, text) bits,
    ZEM_KINDS(ZEM_SLOT_BITS)
#undef ZEM_SLOT_BITS
};

constexpr const KindInfo& KindOfSlot(ModuleSlot slot) { return kKinds[SlotIndex(slot)]; }

// The kind of these kind bits; null for the nine values that name none.
constexpr const KindInfo* KindOfBits(uint32_t kindBits) {
    for (const KindInfo& kind : kKinds)
        if (kind.bits == kindBits) return &kind;
    return nullptr;
}

// The kind a configuration entry's ConfigKind names; null for a number
// that names none.
constexpr const KindInfo* KindOfConfigKind(int32_t configKind) {
    for (const KindInfo& kind : kKinds)
        if (kind.configKind == configKind) return &kind;
    return nullptr;
}

// The kind of a slot in text: "PC card", "serial H".
constexpr const char* SlotText(ModuleSlot slot) { return KindOfSlot(slot).text; }

// The kind of a configuration entry's ConfigKind in text; "none" for a
// number that names no kind.
constexpr const char* ConfigKindText(int32_t configKind) {
    const KindInfo* kind = KindOfConfigKind(configKind);
    return kind != nullptr ? kind->text : "none";
}

// Only the low 16 bits of a handle count; 0x8000 is the PC-card kind, not a
// negative number.
constexpr uint16_t HandleBits(LinkHandle link) { return static_cast<uint16_t>(link); }
constexpr uint16_t KindOf(LinkHandle link) { return HandleBits(link) & KIND_MASK; }
constexpr uint16_t InstanceOf(LinkHandle link) { return HandleBits(link) & INSTANCE_MASK; }

// The kind bits as an index 0..15, for tables over all sixteen values.
constexpr int KindIndex(uint32_t kindBits) { return static_cast<int>(kindBits >> 12); }

}  // namespace zem
