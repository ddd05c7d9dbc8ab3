// SPDX-License-Identifier: Apache-2.0
// zemlink_module.h, compiled alone in the C and C++ sources of a module
// (kit_header_module): its data against the library's open table, and
// entries defined with ZEM_MODULE_ENTRY called through the contract's
// pointer types.
#include <gtest/gtest.h>

#include "core/open_table.hpp"
#include "core/platform.hpp"
#include "tests/support/expected_kinds.hpp"
#include "tests/support/module_files.hpp"

namespace zem::test {
namespace {

// The fields of ZemOpenInfo, read through a copy of its layout (this
// source includes zemlink.h, which the module header refuses to meet).
struct KitOpenInfoView {
    const char* open;
    const char* kind;
    uint16_t kindBits;
    int openEntry;
    int closeEntry;
    uint32_t groups;
};

class HeaderModule : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = OsPlatform().OpenModule(ModulePath("kit_header_module").c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_ != nullptr) OsPlatform().CloseModule(module_);
    }
    template <typename Fn>
    Fn Find(const char* name) {
        auto fn = reinterpret_cast<Fn>(OsPlatform().FindEntry(module_, name));
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    ModuleHandle module_ = nullptr;
};

TEST_F(HeaderModule, RequiredSetsAreTheLibrarys) {
    auto requiredCount = Find<int (*)(int)>("KitRequiredCount");
    auto openInfo = Find<const KitOpenInfoView* (*)(int)>("KitOpenInfo");
    auto entryName = Find<const char* (*)(int)>("KitEntryName");
    ASSERT_TRUE(requiredCount && openInfo && entryName);
    for (int i = 0; i < ZEM_OPEN_COUNT; ++i) {
        const OpenOperation& open = *kOpens[i];
        const KitOpenInfoView& info = *openInfo(i);
        SCOPED_TRACE(open.name);
        EXPECT_STREQ(info.open, open.name);
        EXPECT_EQ(info.kindBits, open.kindBits);
        EXPECT_EQ(info.openEntry, EntryIndex(open.openEntry));
        EXPECT_EQ(info.closeEntry, EntryIndex(kCloses[SlotIndex(open.slot)].closeEntry));
        EXPECT_EQ(requiredCount(i), open.required.Size());
        // The size as the rules give it, apart from both lists.
        const expected::Open* want = expected::FindOpen(open.name);
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(requiredCount(i), want->required);
    }
    for (int i = 0; i < kEntryCount; ++i) EXPECT_STREQ(entryName(i), kEntries[i].name);
}

TEST_F(HeaderModule, EntriesMadeWithTheMacroHaveTheContractsTypes) {
    // Exported under their plain names, called as the library calls them.
    auto load = Find<ZemEntry_LoadZEMBuffer>("LoadZEMBuffer");
    auto read = Find<ZemEntry_ReadZEMBuffer>("ReadZEMBuffer");
    ASSERT_TRUE(load && read);
    EXPECT_EQ(load(1, 20, 300, 4000), 4321);
    EXPECT_EQ(read(1, 20, 300, 4000), 4322);
}

}  // namespace
}  // namespace zem::test
