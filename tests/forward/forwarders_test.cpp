// SPDX-License-Identifier: Apache-2.0
// Every forwarder on the fake loader, against every one of the sixteen
// values of the kind bits. The forwarders and their entries come from the
// entry list; the route each one must follow and the widths of its
// arguments from the table of expected values, apart from the library's.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/entry_table.hpp"
#include "forward/forwarded_entries.hpp"
#include "tests/support/expected_forwarders.hpp"
#include "tests/support/fake_platform.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

using expected::IsSlot;
using expected::OutcomeOf;

// ---- The forwarders, from the entry list ------------------------------

// Calls an export with the handle and the further arguments taken from
// values, each converted to the export's own parameter type.
template <typename Fn>
struct ExportCall;
template <typename... P>
struct ExportCall<int32_t(ZEM_CALL*)(LinkHandle, P...)> {
    template <int32_t(ZEM_CALL* fn)(LinkHandle, P...), size_t... I>
    static int32_t Call(LinkHandle link, const Word32* values, std::index_sequence<I...>) {
        return fn(link, static_cast<P>(values[I])...);
    }
    template <int32_t(ZEM_CALL* fn)(LinkHandle, P...)>
    static int32_t Invoke(LinkHandle link, const Word32* values) {
        return Call<fn>(link, values, std::index_sequence_for<P...>{});
    }
};

struct Forwarder {
    EntryId id;
    const char* name;
    int32_t (*invoke)(LinkHandle link, const Word32* values);
};

#define FORWARDER(name, shape) \
    {EntryId::name, #name, &ExportCall<decltype(&::name)>::Invoke<&::name>},
#define FORWARDER_ROW(name, group, shape) ZEM_IF_FORWARDED(group, FORWARDER(name, shape))
const Forwarder kForwarders[] = {ZEM_ENTRIES(FORWARDER_ROW)};

// What the forwarder must do, from the table of expected values.
const expected::Forwarder& ExpectedOf(const Forwarder& f) {
    static const expected::Forwarder kUnknown{"", "", {}};
    const expected::Forwarder* found = expected::FindForwarder(f.name);
    if (found == nullptr) ADD_FAILURE() << f.name << " has no expected route";
    return found != nullptr ? *found : kUnknown;
}

// The further arguments: every bit of a 32-bit value (pointer-sized on a
// 64-bit build) set somewhere, the top bit of every narrow value set, and a
// different low byte in each position so that an order mistake shows.
const Word32 kValues[3] = {
    static_cast<Word32>(0xF1E2D3C4B5A6C788ull),
    static_cast<Word32>(0xE1D2C3B4A596F799ull),
    static_cast<Word32>(0xD1C2B3A49586E7AAull),
};

// What the module entry must receive: the instance, then each value at
// its width.
std::vector<uint64_t> ExpectedArgs(const Forwarder& f, uint16_t instance) {
    std::vector<uint64_t> args{instance};
    const std::vector<int> widths = expected::WidthsOf(ExpectedOf(f));
    for (size_t i = 0; i < widths.size(); ++i) {
        const uint64_t value = kValues[i];
        args.push_back(widths[i] == 8 ? (value & 0xFF) : widths[i] == 16 ? (value & 0xFFFF) : value);
    }
    return args;
}

// Kind bits, bits 11..9 all set (a module must never see them), and an
// instance number that differs from kind to kind.
LinkHandle HandleOf(int kindIndex, uint16_t instance) {
    return static_cast<LinkHandle>(static_cast<uint16_t>(kindIndex << 12 | 0x0E00 | instance));
}
uint16_t InstanceFor(int kindIndex) { return static_cast<uint16_t>((0x1A5 + 0x3B * kindIndex) & INSTANCE_MASK); }

std::string SlotFile(int slot) { return "module" + std::to_string(slot) + ".dll"; }

// Every slot holds a module of its own: fake module i sits in slot i.
class Forwarders : public FakeLoaderTest {
protected:
    void LoadEverySlot(FakePlatform& platform) {
        for (int slot = 0; slot < kSlotCount; ++slot)
            LoadEntryRow(static_cast<ModuleSlot>(slot), platform.OpenModule(SlotFile(slot).c_str()));
    }
    void AddSlotModules(FakePlatform& platform) {
        for (int slot = 0; slot < kSlotCount; ++slot) platform.AddModule(SlotFile(slot));
    }
};

TEST_F(Forwarders, TheExpectedRoutesNameExactlyTheForwardersOfTheEntryList) {
    std::map<std::string, int> rows;
    for (const expected::Forwarder& route : expected::kForwarders) ++rows[route.name];
    for (const Forwarder& f : kForwarders) EXPECT_EQ(rows[f.name], 1) << f.name;
    for (const auto& [name, count] : rows) {
        bool isForwarder = false;
        for (const Forwarder& f : kForwarders) isForwarder |= name == f.name;
        EXPECT_TRUE(isForwarder) << name << " is not a forwarder of the entry list";
    }
}

// The byte count that the 32-bit forwarders remove, that a stdcall name
// carries (Name@bytes) and that the module helper writes into a module's
// .def, for every entry.
EntryId EntryNamed(const std::string& name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (name == EntryName(static_cast<EntryId>(i))) return static_cast<EntryId>(i);
    ADD_FAILURE() << name << " is no entry";
    return EntryId::InitCommLink;
}

TEST(StackBytes, AreFourPerArgumentWordOfEveryEntry) {
    for (const expected::Forwarder& f : expected::kForwarders)
        EXPECT_EQ(StackBytes(EntryNamed(f.name)), expected::StackBytesOf(f)) << f.name;
    for (const expected::OwnEntry& e : expected::kOwnEntries)
        EXPECT_EQ(StackBytes(EntryNamed(e.name)), e.stackBytes) << e.name;
}

// One call per forwarder and kind value: a refusal without any module call,
// or exactly one call of the routed slot's entry with the instance and the
// arguments at their widths, and that entry's result handed back.
TEST_F(Forwarders, EveryForwarderRoutesEachOfTheSixteenKindValues) {
    AddSlotModules(fake);
    for (const Forwarder& f : kForwarders)
        for (int slot = 0; slot < kSlotCount; ++slot)
            fake.SetResult(SlotFile(slot), f.id, -(1000 * (slot + 1) + EntryIndex(f.id)));
    LoadEverySlot(fake);

    for (const Forwarder& f : kForwarders) {
        for (int kind = 0; kind < 16; ++kind) {
            SCOPED_TRACE(std::string(f.name) + " on kind value " + std::to_string(kind));
            const uint16_t instance = InstanceFor(kind);
            fake.calls.clear();
            const int32_t result = f.invoke(HandleOf(kind, instance), kValues);
            const int outcome = OutcomeOf(ExpectedOf(f), kind);
            if (!IsSlot(outcome)) {
                EXPECT_EQ(result, outcome);
                EXPECT_TRUE(fake.calls.empty()) << "a refused call reached a module";
                continue;
            }
            EXPECT_EQ(result, -(1000 * (outcome + 1) + EntryIndex(f.id)));
            ASSERT_EQ(fake.calls.size(), 1u);
            EXPECT_EQ(fake.calls[0].module, outcome) << "the call reached another slot's module";
            EXPECT_EQ(fake.calls[0].entry, f.id);
            EXPECT_EQ(fake.calls[0].args, ExpectedArgs(f, instance));
        }
    }
}

// A routed kind whose cell is empty gives ERR_NO_ENTRY and calls nothing:
// with no module in any slot, and with a module in the routed slot that
// lacks the entry while every other slot's module has it.
TEST_F(Forwarders, AnEmptyCellGivesNoEntryWithoutCallingAnyModule) {
    for (const Forwarder& f : kForwarders) {
        FakePlatform platform;
        AddSlotModules(platform);
        platform.AddModule("lacking.dll", {f.name});
        for (int kind = 0; kind < 16; ++kind) {
            const int slot = OutcomeOf(ExpectedOf(f), kind);
            if (!IsSlot(slot)) continue;
            SCOPED_TRACE(std::string(f.name) + " on kind value " + std::to_string(kind));
            ResetLibraryState();
            EXPECT_EQ(f.invoke(HandleOf(kind, 1), kValues), ERR_NO_ENTRY) << "no module loaded";

            LoadEverySlot(platform);
            LoadEntryRow(static_cast<ModuleSlot>(slot), platform.OpenModule("lacking.dll"));
            EXPECT_EQ(f.invoke(HandleOf(kind, 1), kValues), ERR_NO_ENTRY) << "the module lacks the entry";
            EXPECT_TRUE(platform.calls.empty());
        }
        ResetLibraryState();
    }
}

// The library's own codes, and the extremes, come back from a module as
// the module gave them.
TEST_F(Forwarders, AModuleResultComesBackUnchanged) {
    AddSlotModules(fake);
    LoadEverySlot(fake);
    const int32_t results[] = {0, -1, INT32_MIN, INT32_MAX, ERR_NO_ENTRY, ERR_NOT_SUPPORTED, ERR_BAD_HANDLE};
    for (const Forwarder& f : kForwarders) {
        for (int kind = 0; kind < 16; ++kind) {
            const int slot = OutcomeOf(ExpectedOf(f), kind);
            if (!IsSlot(slot)) continue;
            for (int32_t result : results) {
                fake.SetResult(SlotFile(slot), f.id, result);
                EXPECT_EQ(f.invoke(HandleOf(kind, 7), kValues), result) << f.name << " on kind value " << kind;
            }
        }
    }
}

}  // namespace
}  // namespace zem::test
