// SPDX-License-Identifier: Apache-2.0
// Link handles, device kinds and module slots.
#pragma once

#include <cstdint>

#include "zemlink.h"

namespace zem {

// Index of every per-kind table. The order is fixed and is not the order
// of the kind bits.
enum class ModuleSlot : uint8_t { Serial, PCCard, TcpIp, SerialH, Usb, SerialN, Wireless };
inline constexpr int kSlotCount = 7;

inline constexpr uint16_t kSlotKindBits[kSlotCount] = {
    KIND_SERIAL, KIND_PCCARD, KIND_TCPIP, KIND_SERIAL_H, KIND_USB, KIND_SERIAL_N, KIND_WIRELESS,
};

constexpr int SlotIndex(ModuleSlot slot) { return static_cast<int>(slot); }

// Only the low 16 bits of a handle count; 0x8000 is the PC-card kind, not a
// negative number.
constexpr uint16_t HandleBits(LinkHandle link) { return static_cast<uint16_t>(link); }
constexpr uint16_t KindOf(LinkHandle link) { return HandleBits(link) & KIND_MASK; }
constexpr uint16_t InstanceOf(LinkHandle link) { return HandleBits(link) & INSTANCE_MASK; }

// The kind bits as an index 0..15, for tables over all sixteen values.
constexpr int KindIndex(uint32_t kindBits) { return static_cast<int>(kindBits >> 12); }

}  // namespace zem
