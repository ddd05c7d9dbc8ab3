// SPDX-License-Identifier: Apache-2.0
// A program that loads and unloads the library again and again, keeping a
// reason each time: each unload lets go of what the reasons took (on
// Windows the thread slot's index, which a process has about a thousand
// of; the thread's block everywhere, which a leak check sees), and each
// fresh load starts with no reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#endif

#include "tests/support/module_files.hpp"
#include "zemlink.h"
#include "zemlink_reasons.h"

namespace zem::test {
namespace {

constexpr int kCycles = 1500;

#if defined(_WIN32)
// The index the next TlsAlloc hands out: it moves when one was kept.
DWORD NextTlsIndex() {
    const DWORD index = TlsAlloc();
    TlsFree(index);
    return index;
}
#endif

TEST(ReasonReload, EachUnloadLetsGoOfTheReasons) {
    const std::string path = ModulePath(ZEM_LIBRARY_NAME);
#if defined(_WIN32)
    const DWORD tlsBefore = NextTlsIndex();
#endif
    int cycles = 0;
    for (; cycles < kCycles; ++cycles) {
        HeldLibrary library(path, HeldLibrary::Load);
        ASSERT_TRUE(library.Loaded()) << path;
        auto keep = reinterpret_cast<decltype(&::KeepLastReasons)>(library.Find("KeepLastReasons"));
        auto read = reinterpret_cast<decltype(&::ReadLastReason)>(library.Find("ReadLastReason"));
        auto setName = reinterpret_cast<decltype(&::SetINIFile)>(library.Find("SetINIFile"));
        ASSERT_TRUE(keep && read && setName);
        char reason[256];
        ASSERT_EQ(read(reason, sizeof(reason)), 0) << "a fresh load holds a reason: " << reason;
        keep(1);
        // A refused name is a refusal.
        ASSERT_EQ(setName(nullptr), ERR_BAD_CONFIG);
        ASSERT_GT(read(reason, sizeof(reason)), 0);
        ASSERT_EQ(std::strncmp(reason, "SetINIFile: refused a null name", 31), 0) << reason;
    }
    EXPECT_EQ(cycles, kCycles);
#if defined(_WIN32)
    EXPECT_EQ(NextTlsIndex(), tlsBefore) << "an unload kept its thread slot's index";
#endif
}

}  // namespace
}  // namespace zem::test
