// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/entry_set.hpp"
#include "core/link_handle.hpp"
#include "core/open_table.hpp"

namespace zem {
namespace {

TEST(LinkHandle, DecodesKindAndInstanceFromTheLowSixteenBits) {
    struct Case {
        int32_t word;
        uint16_t kind;
        uint16_t instance;
    };
    const Case cases[] = {
        {0x0000, KIND_SERIAL, 0},   {0x8005, KIND_PCCARD, 5},     {0x2E05, KIND_TCPIP, 5},
        {0x13001, KIND_SERIAL_N, 1}, {0x0FFF, KIND_SERIAL, 0x1FF}, {-1, 0xF000, 0x1FF},
    };
    for (const Case& c : cases) {
        const auto link = static_cast<LinkHandle>(c.word);
        EXPECT_EQ(KindOf(link), c.kind) << std::hex << c.word;
        EXPECT_EQ(InstanceOf(link), c.instance) << std::hex << c.word;
    }
}

TEST(LinkHandle, EachSlotHasTheKindBitsOfItsKind) {
    const uint16_t expected[kSlotCount] = {0x0000, 0x8000, 0x2000, 0x4000, 0x1000, 0x3000, 0x5000};
    for (int slot = 0; slot < kSlotCount; ++slot) EXPECT_EQ(kSlotKindBits[slot], expected[slot]) << slot;
}

TEST(RequiredSets, HaveTheSizesOfTheOpenTable) {
    struct Case {
        const OpenOperation& open;
        int size;
    };
    const Case cases[] = {
        {kInitCommLink, 43}, {kInitPCCard, 42}, {kInitTCP_IP, 53},  {kInitTCP_IPListen, 46},
        {kOpenSerialH, 53},  {kInitUSBLink, 52}, {kOpenSerialN, 23}, {kOpenWireless, 43},
    };
    for (const Case& c : cases) EXPECT_EQ(c.open.required.Size(), c.size) << c.open.name;
}

TEST(RequiredSets, ListenDiffersFromTcpIpOnlyInTheRmGroup) {
    for (int i = 0; i < kEntryCount; ++i) {
        const auto id = static_cast<EntryId>(i);
        const bool rm = kEntries[i].group == EntryGroup::Rm;
        EXPECT_EQ(kInitTCP_IP.required.Contains(id), kInitTCP_IPListen.required.Contains(id) || rm) << EntryName(id);
    }
    EXPECT_TRUE(kInitTCP_IP.required.Contains(EntryId::InitTCP_IPListen));
    EXPECT_TRUE(kInitTCP_IPListen.required.Contains(EntryId::InitTCP_IP));
    EXPECT_FALSE(kOpenSerialN.required.Contains(EntryId::ReadZEMChecksum));
    EXPECT_TRUE(kInitCommLink.required.Contains(EntryId::ReadZEMChecksum));
}

}  // namespace
}  // namespace zem
