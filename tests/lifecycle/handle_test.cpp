// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/entry_set.hpp"
#include "core/link_handle.hpp"
#include "core/open_table.hpp"
#include "tests/support/expected_kinds.hpp"

namespace zem {
namespace {

// Checks the fixed data that opens and closes rely on, without loading a module: how a handle
// splits into kind and instance, which kind bits each slot has, and which entries each open
// requires of a module. The slots and opens are compared with the tables in tests/support.
TEST(LinkHandle, DecodesKindAndInstanceFromTheLowSixteenBits) {
    struct Case {
        int32_t word;
        uint16_t kind;
        uint16_t instance;
    };
    // The kind is bits 15..12 and the instance bits 8..0; bits 11..9 belong to neither. So 0x2E05
    // gives 0x2000 and 5, and 0x13001 loses its top bit and gives 0x3000 and 1.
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
    // The loop walks the expected kinds only, so the equal counts are what reveals a slot they do
    // not list.
    ASSERT_EQ(kSlotCount, expected::kKindCount);
    for (const expected::Kind& kind : expected::kKinds) EXPECT_EQ(kSlotKindBits[kind.slot], kind.bits) << kind.name;
}

TEST(RequiredSets, HaveTheSizesOfTheOpenTable) {
    const OpenOperation* opens[] = {&kInitCommLink, &kInitPCCard,  &kInitTCP_IP,  &kInitTCP_IPListen,
                                    &kOpenSerialH,  &kInitUSBLink, &kOpenSerialN, &kOpenWireless};
    for (const OpenOperation* open : opens) {
        const expected::Open* want = expected::FindOpen(open->name);
        ASSERT_NE(want, nullptr) << open->name;
        EXPECT_EQ(open->required.Size(), want->required) << open->name;
        EXPECT_EQ(SlotIndex(open->slot), want->slot) << open->name;
    }
}

TEST(RequiredSets, ListenDiffersFromTcpIpOnlyInTheRmGroup) {
    for (int i = 0; i < kEntryCount; ++i) {
        const auto id = static_cast<EntryId>(i);
        const bool rm = kEntries[i].group == EntryGroup::Rm;
        // For an Rm entry the right side is true whatever the listen set holds, so kInitTCP_IP
        // must require it. For any other entry the two sets must agree.
        EXPECT_EQ(kInitTCP_IP.required.Contains(id), kInitTCP_IPListen.required.Contains(id) || rm) << EntryName(id);
    }
    EXPECT_TRUE(kInitTCP_IP.required.Contains(EntryId::InitTCP_IPListen));
    EXPECT_TRUE(kInitTCP_IPListen.required.Contains(EntryId::InitTCP_IP));
    EXPECT_FALSE(kOpenSerialN.required.Contains(EntryId::ReadZEMChecksum));
    EXPECT_TRUE(kInitCommLink.required.Contains(EntryId::ReadZEMChecksum));
}

}  // namespace
}  // namespace zem
