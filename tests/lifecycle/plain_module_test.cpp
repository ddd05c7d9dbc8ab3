// SPDX-License-Identifier: Apache-2.0
// A module built the plain way calls its own entries, through the library
// as when called directly: the library's loader binds a module's calls to
// its own entries inside the module, as the Windows loader binds a DLL's.
#include <gtest/gtest.h>

#include "core/os/sanitizer_build.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"
#include "zemlink_entries.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace zem::test {
namespace {

// What the module's own ResetZEM answers for instance 1.
constexpr int32_t kOwnAnswer = 7001;

// The module's InitDataLink called straight, from a loader of our own.
int32_t CallDirectly(const std::string& path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) return -1;
    auto entry = reinterpret_cast<ZemEntry_InitDataLink>(reinterpret_cast<void*>(GetProcAddress(module, "InitDataLink")));
    const int32_t result = entry != nullptr ? entry(1, 0) : -1;
    FreeLibrary(module);
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (ZEM_SANITIZER_BUILD ? 0 : RTLD_DEEPBIND));
    if (module == nullptr) return -1;
    auto entry = reinterpret_cast<ZemEntry_InitDataLink>(dlsym(module, "InitDataLink"));
    const int32_t result = entry != nullptr ? entry(1, 0) : -1;
    dlclose(module);
#endif
    return result;
}

TEST(PlainModule, ItsCallsToItsOwnEntriesReachItThroughTheLibrary) {
    const std::string path = ModulePath("tools_plain_self_call");
    // A sanitizer build loads without RTLD_DEEPBIND, here too: the module's
    // call then reaches the library's ResetZEM, which finds no serial
    // module (19), whoever loaded the module.
    const int32_t direct = CallDirectly(path);
    ASSERT_EQ(direct, ZEM_SANITIZER_BUILD ? ERR_NO_ENTRY : kOwnAnswer);

    // A PC card link: the instance number taken as a handle would name the
    // serial kind, whose module is not loaded (19).
    ASSERT_EQ(SetIsaDLL(path.c_str()), 0);
    LinkHandle link = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {};
    ASSERT_EQ(InitPCCard(&link, block), 0);
    EXPECT_EQ(InitDataLink(link, 0), direct);
    EXPECT_EQ(RestorePCCard(link), 0);
    EXPECT_FALSE(IsModuleLoaded(path));
}

}  // namespace
}  // namespace zem::test
