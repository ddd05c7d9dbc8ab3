// SPDX-License-Identifier: Apache-2.0
// A C++ exception that leaves a module's open or close entry, caught by the
// application: the library holds no lock while the entry runs, so the kind
// stays usable from every thread. On Linux the library's frames run their
// cleanups and the module still goes with the last close; on Windows they
// are built with unwind tables only, so the open or close the exception
// left stays counted as in progress and the module stays loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "core/link_handle.hpp"
#include "tests/lifecycle/callback_module.h"
#include "tests/support/finish_or_fail.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

using OpenFn = int32_t(ZEM_CALL*)(LinkHandle*, void*);
using CloseFn = int32_t(ZEM_CALL*)(LinkHandle);

struct Kind {
    const char* name;
    OpenFn open;
    CloseFn close;
    int32_t(ZEM_CALL* setFile)(const char*);
};

const Kind kKinds[] = {
    {"serial", InitCommLink, RestoreCommLink, SetSerialDLL},
    {"PCcard", InitPCCard, RestorePCCard, SetIsaDLL},
    {"TCPIPlistening", InitTCP_IPListen, RestoreTCP_IP, SetTcp_IpDLL},
    {"USB", InitUSBLink, RestoreUSBLink, SetUsb2KDLL},
};

// The next call of the callback from this kind of entry throws.
std::atomic<int32_t> g_throwFrom{0};

void ZEM_CALL ThrowOnce(uint16_t, int32_t from) {
    int32_t expected = from;
    if (g_throwFrom.compare_exchange_strong(expected, 0)) throw std::runtime_error("the adapter is gone");
}

class EntryException : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        ASSERT_EQ(GetParam().setFile(module.c_str()), 0);
        ASSERT_EQ(SetUsb98DLL(module.c_str()), 0);
        ASSERT_EQ(GetParam().open(&first, &params), 0);
        ASSERT_EQ(SetDecodeCallback(first, reinterpret_cast<Word32>(&ThrowOnce)), 0);
    }

    // After the throw: opens and closes on another thread and on this one
    // work, and closing the first link unloads the module where the
    // library's frames have cleanups.
    void KindStillWorks() {
        const Kind& kind = GetParam();
        int32_t results[3] = {-1, -1, -1};
        FinishOrFail("an open and close after an exception from an entry", {[&] {
                         LinkParams block{};
                         LinkHandle link = 0;
                         results[0] = kind.open(&link, &block);
                         results[1] = InitDataLink(link, 0);
                         results[2] = kind.close(link);
                     }});
        EXPECT_EQ(results[0], 0);
        EXPECT_EQ(results[1], 0);
        EXPECT_EQ(results[2], 0);
        LinkHandle again = 0;
        EXPECT_EQ(kind.open(&again, &params), 0);
        EXPECT_EQ(kind.close(again), 0);
        EXPECT_TRUE(IsModuleLoaded(module));
        EXPECT_EQ(kind.close(first), 0);
#if defined(_WIN32)
        // Without cleanups (core/CMakeLists.txt) the unload waits for the
        // open or close that the exception left in progress: until the
        // process ends. A later open and close of the kind still work.
        EXPECT_TRUE(IsModuleLoaded(module));
        LinkHandle later = 0;
        EXPECT_EQ(kind.open(&later, &params), 0);
        EXPECT_EQ(kind.close(later), 0);
#else
        EXPECT_FALSE(IsModuleLoaded(module)) << "the last close left the module loaded";
#endif
    }

    const std::string module = ModulePath("shared_callback_a");
    LinkParams params{};
    LinkHandle first = 0;
};

TEST_P(EntryException, AnExceptionFromAnOpenEntryLeavesTheKindUsable) {
    g_throwFrom = CALLBACK_FROM_OPEN;
    LinkHandle thrown = 0;
    EXPECT_THROW(GetParam().open(&thrown, &params), std::runtime_error);
    EXPECT_EQ(g_throwFrom.load(), 0);
    KindStillWorks();
}

TEST_P(EntryException, AnExceptionFromACloseEntryLeavesTheKindUsable) {
    LinkHandle second = 0;
    ASSERT_EQ(GetParam().open(&second, &params), 0);
    g_throwFrom = CALLBACK_FROM_CLOSE;
    EXPECT_THROW(GetParam().close(second), std::runtime_error);
    EXPECT_EQ(g_throwFrom.load(), 0);
    KindStillWorks();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EntryException, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zem::test
