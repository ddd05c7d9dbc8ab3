// SPDX-License-Identifier: Apache-2.0
// What the kinds and the opens must be, written out from the rules and
// apart from the library's lists, so that a test holding the library
// against them cannot agree with it by reading the library's own tables.
#pragma once

#include <cstdint>
#include <string>

namespace zem::expected {

struct Kind {
    const char* name;
    int slot;
    uint16_t bits;   // bits 15..12 of a handle of the kind
    int configKind;  // the configuration reader's number of the kind
};

// The seven kinds, in slot order (which is not the order of their bits).
inline constexpr Kind kKinds[] = {
    {"serial", 0, 0x0000, 0},   {"PC card", 1, 0x8000, 1}, {"TCP/IP", 2, 0x2000, 2},   {"serial H", 3, 0x4000, 4},
    {"USB", 4, 0x1000, 3},      {"serial N", 5, 0x3000, 5}, {"wireless", 6, 0x5000, 6},
};
inline constexpr int kKindCount = 7;

// The slot of the kind whose bits are kindValue << 12, or -1 for the nine
// values that name no kind.
inline int SlotOfKindValue(int kindValue) {
    for (const Kind& kind : kKinds)
        if (kind.bits >> 12 == kindValue) return kind.slot;
    return -1;
}

struct Open {
    const char* name;
    int slot;
    int required;  // the entries a freshly loaded module must export
};

inline constexpr Open kOpens[] = {
    {"InitCommLink", 0, 43}, {"InitPCCard", 1, 42}, {"InitTCP_IP", 2, 53},   {"InitTCP_IPListen", 2, 46},
    {"OpenSerialH", 3, 53},  {"InitUSBLink", 4, 52}, {"OpenSerialN", 5, 23}, {"OpenWireless", 6, 43},
};

// The open of this name, or null.
inline const Open* FindOpen(const std::string& name) {
    for (const Open& open : kOpens)
        if (name == open.name) return &open;
    return nullptr;
}

}  // namespace zem::expected
