// SPDX-License-Identifier: Apache-2.0
// The module lifecycle on the fake loader: loading, checking, counting and
// unloading, through the serial and PC-card opens and closes.
#include <gtest/gtest.h>

#include "core/entry_table.hpp"
#include "core/module_lifecycle.hpp"
#include "links/serial_links.hpp"
#include "tests/support/fake_platform.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

// Makes real library calls against a fake loader, then inspects what they left behind: the loads,
// frees and calls the fake recorded, the slot's open count and module, and its row of entry cells.
// A first open loads the file, checks the required entries, fills the row and calls the module's
// open entry, and the link is counted only if that entry returns 0. A close passes the instance to
// the module and lowers the count; the module is unloaded once the count is zero and its close
// entry returned 0. A test registers a module under the file name the slot will ask for before it
// expects an open to succeed.
constexpr const char* kSerialFile = "QZLNKS32.DLL";
constexpr const char* kPCCardFile = "QZLNKI32.DLL";

// Not the opposite of RowIsFull: a module accepted without an optional entry leaves a row that is
// neither empty nor full.
bool RowIsEmpty(ModuleSlot slot) {
    for (int i = 0; i < kEntryCount; ++i)
        if (ReadCell(slot, static_cast<EntryId>(i)) != nullptr) return false;
    return true;
}

// Holds only for a module that exports every entry, optional ones included, as AddModule gives
// when no missing names are listed.
bool RowIsFull(ModuleSlot slot) {
    for (int i = 0; i < kEntryCount; ++i)
        if (ReadCell(slot, static_cast<EntryId>(i)) == nullptr) return false;
    return true;
}

class Lifecycle : public FakeLoaderTest {
protected:
    // Counts over everything recorded since the test began or last cleared fake.calls.
    int CallsOf(EntryId entry) const {
        int n = 0;
        for (const FakeCall& call : fake.calls) n += call.entry == entry ? 1 : 0;
        return n;
    }
    LinkHandle link = 0;
    LinkParams params{};
};

TEST_F(Lifecycle, FirstOpenLoadsChecksAndCountsSecondOpenOnlyCallsTheModule) {
    fake.AddModule(kPCCardFile);
    fake.SetNextInstance(kPCCardFile, 5);

    ASSERT_EQ(InitPCCard(&link, &params), 0);
    EXPECT_EQ(static_cast<uint16_t>(link), 0x8005);
    EXPECT_EQ(fake.loads, std::vector<std::string>{kPCCardFile});
    EXPECT_TRUE(RowIsFull(ModuleSlot::PCCard));
    EXPECT_EQ(StateOf(ModuleSlot::PCCard).openCount, 1);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].entry, EntryId::InitPCCard);
    // The module receives the caller's own pointers, so it writes the instance straight into link;
    // the library adds the kind bits afterwards, here 0x8000 | 5 = 0x8005.
    EXPECT_EQ(fake.calls[0].args, (std::vector<uint64_t>{reinterpret_cast<uintptr_t>(&link),
                                                         reinterpret_cast<uintptr_t>(&params)}));

    LinkHandle second = 0;
    ASSERT_EQ(InitPCCard(&second, &params), 0);
    EXPECT_EQ(static_cast<uint16_t>(second), 0x8006);
    EXPECT_EQ(fake.loads.size(), 1u);
    EXPECT_EQ(StateOf(ModuleSlot::PCCard).openCount, 2);
}

TEST_F(Lifecycle, KindBitsAreOredIntoWhatTheModuleWrote) {
    fake.AddModule("QZLNKN32.DLL");
    fake.SetNextInstance("QZLNKN32.DLL", 0x0E03);  // bits 11..9 set by the module stay
    ASSERT_EQ(OpenSerialN(&link, &params), 0);
    // 0x3000 | 0x0E03 = 0x3E03: the library does not mask the module's value down to the nine
    // instance bits.
    EXPECT_EQ(static_cast<uint16_t>(link), 0x3E03);
}

TEST_F(Lifecycle, AFileThatDoesNotLoadLeavesTheSlotUnloadedAndIsTriedAgain) {
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    EXPECT_EQ(StateOf(ModuleSlot::Serial).module, nullptr);
    EXPECT_TRUE(RowIsEmpty(ModuleSlot::Serial));

    fake.AddModule(kSerialFile);
    EXPECT_EQ(InitCommLink(&link, &params), 0);
    // One record for each attempt, the failed one included: a failure is not remembered, so a file
    // that appears later can still be opened.
    EXPECT_EQ(fake.loads, (std::vector<std::string>{kSerialFile, kSerialFile}));
}

TEST_F(Lifecycle, AModuleLackingARequiredEntryIsRefusedAndUnloaded) {
    fake.AddModule(kSerialFile, {"ReadZEMChecksum"});
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    EXPECT_FALSE(fake.IsLoaded(kSerialFile));
    // The file has to be loaded before its entries can be looked up, so a refusal shows as a load
    // followed by one free.
    EXPECT_EQ(fake.frees, std::vector<std::string>{kSerialFile});
    EXPECT_EQ(StateOf(ModuleSlot::Serial).module, nullptr);
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 0);
    EXPECT_TRUE(RowIsEmpty(ModuleSlot::Serial));
    EXPECT_TRUE(fake.calls.empty()) << "a refused module is never called";
}

TEST_F(Lifecycle, TheSameFileIsAcceptedWhereTheEntryIsNotRequired) {
    fake.AddModule("lean.dll", {"ReadZEMChecksum"});
    ASSERT_TRUE(StoreModuleName(ModuleFile::SerialN, "lean.dll"));
    ASSERT_EQ(OpenSerialN(&link, &params), 0);
    EXPECT_TRUE(fake.IsLoaded("lean.dll"));
    // A missing optional entry leaves just its own cell null; the rest of the row is filled as
    // usual.
    EXPECT_EQ(ReadCell(ModuleSlot::SerialN, EntryId::ReadZEMChecksum), nullptr);
    EXPECT_NE(ReadCell(ModuleSlot::SerialN, EntryId::InitDataLink), nullptr);
}

TEST_F(Lifecycle, AFailedOpenEntryLeavesTheModuleLoadedAndUnchecked) {
    fake.AddModule(kSerialFile);
    fake.SetResult(kSerialFile, EntryId::InitCommLink, 7);
    // A recognisable value, so the test would notice if the failed open cleared the handle or
    // changed its bits.
    link = 0x0042;
    EXPECT_EQ(InitCommLink(&link, &params), 7);
    EXPECT_EQ(link, 0x0042) << "the handle keeps what the module left in it";
    EXPECT_TRUE(fake.IsLoaded(kSerialFile));
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 0);

    fake.SetResult(kSerialFile, EntryId::InitCommLink, 0);
    EXPECT_EQ(InitCommLink(&link, &params), 0);
    // Still one load: the second open finds the module that the failed one left in the slot.
    EXPECT_EQ(fake.loads.size(), 1u);
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 1);
}

TEST_F(Lifecycle, TheLastCloseUnloadsTheModuleAndEmptiesTheRow) {
    fake.AddModule(kSerialFile);
    LinkHandle first = 0, second = 0;
    ASSERT_EQ(InitCommLink(&first, &params), 0);
    ASSERT_EQ(InitCommLink(&second, &params), 0);

    EXPECT_EQ(RestoreCommLink(first), 0);
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 1);
    EXPECT_TRUE(fake.IsLoaded(kSerialFile));

    EXPECT_EQ(RestoreCommLink(second), 0);
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 0);
    EXPECT_FALSE(fake.IsLoaded(kSerialFile));
    EXPECT_EQ(StateOf(ModuleSlot::Serial).module, nullptr);
    EXPECT_TRUE(RowIsEmpty(ModuleSlot::Serial));
}

TEST_F(Lifecycle, ACloseOnAnIdleModuleKeepsTheCountAtZeroAndUnloadsWhenAccepted) {
    fake.AddModule(kSerialFile);
    fake.SetResult(kSerialFile, EntryId::InitCommLink, 7);
    ASSERT_EQ(InitCommLink(&link, &params), 7);  // loaded, idle

    // No open handed out instance 3. The module's answer decides: it accepts, the count stays at 0
    // instead of going to -1, and the idle module is unloaded.
    EXPECT_EQ(RestoreCommLink(0x0003), 0);
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 0);
    EXPECT_FALSE(fake.IsLoaded(kSerialFile));
}

TEST_F(Lifecycle, ACloseOnAnUnloadedSlotIsRefused) {
    EXPECT_EQ(RestoreCommLink(0x0001), ERR_MODULE);
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 0);
}

TEST_F(Lifecycle, AFailedLastCloseCountsTheLinkClosedButKeepsTheModule) {
    fake.AddModule(kSerialFile);
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    fake.SetResult(kSerialFile, EntryId::RestoreCommLink, 9);

    // The module's own result is passed on. The link leaves the count even so, but unloading also
    // needs a result of 0, so module and row stay.
    EXPECT_EQ(RestoreCommLink(link), 9);
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 0);
    EXPECT_TRUE(fake.IsLoaded(kSerialFile));
    EXPECT_TRUE(RowIsFull(ModuleSlot::Serial));

    // The next open reuses it without loading or checking it again.
    fake.SetResult(kSerialFile, EntryId::RestoreCommLink, 0);
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    EXPECT_EQ(fake.loads.size(), 1u);
    EXPECT_EQ(RestoreCommLink(link), 0);
    EXPECT_FALSE(fake.IsLoaded(kSerialFile));
}

TEST_F(Lifecycle, ACloseOfAnotherKindChangesNothing) {
    fake.AddModule(kSerialFile);
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    // Drops the record of the open, so that an empty list below proves neither close reached a
    // module.
    fake.calls.clear();

    EXPECT_EQ(RestoreCommLink(0x2005), ERR_KIND_MISMATCH);
    // The PC card slot has no module here, yet the result is not ERR_MODULE: the kind bits are
    // checked before the slot.
    EXPECT_EQ(RestorePCCard(0x0005), ERR_KIND_MISMATCH);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 1);
}

TEST_F(Lifecycle, ACloseHandsTheModuleTheInstanceAloneAsSixteenBits) {
    fake.AddModule(kSerialFile);
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    // 0x0E05 has kind bits 0, which is serial, and its low nine bits are 5, so the module is given
    // 5.
    EXPECT_EQ(RestoreCommLink(0x0E05), 0);  // bits 11..9 are no kind bits
    ASSERT_EQ(CallsOf(EntryId::RestoreCommLink), 1);
    EXPECT_EQ(fake.calls.back().args, std::vector<uint64_t>{5});
}

TEST_F(Lifecycle, NullPointersReachTheModuleAndAreNeverWrittenThrough) {
    fake.AddModule(kSerialFile);
    // With a null handle there is nowhere to put the kind bits, so that step has to be skipped;
    // the open is still counted because the module returned 0.
    EXPECT_EQ(InitCommLink(nullptr, nullptr), 0);  // the fake accepts them
    EXPECT_EQ(fake.calls.back().args, (std::vector<uint64_t>{0, 0}));
    EXPECT_EQ(StateOf(ModuleSlot::Serial).openCount, 1);
}

}  // namespace
}  // namespace zem::test
