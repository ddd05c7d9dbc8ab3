// SPDX-License-Identifier: Apache-2.0
#include "tests/support/module_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace zem::test {

// Builds the paths of the tests' module files and looks into loaded modules through the platform's
// loader. HeldLibrary takes a loader reference in its constructor and gives it back in its
// destructor. Standin keeps such a reference and finds its test hook by export name at each call.
std::string ModulePath(const std::string& name) { return kHere + name + kSuffix; }

std::string LibraryPath() {
#if defined(_WIN32)
    return ModulePath("zemlink");
#else
    return ModulePath("libzemlink");
#endif
}

std::string CopyOfTheLibrary() {
    const std::string copy = kWork + "zemlink_copy" + kSuffix;
    std::filesystem::copy_file(LibraryPath(), copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

bool IsModuleLoaded(const std::string& path) {
#if defined(_WIN32)
    return GetModuleHandleA(path.c_str()) != nullptr;
#else
    // The temporary drops its reference at the end of this statement, so asking does not keep the
    // module loaded.
    return HeldLibrary(path, HeldLibrary::IfLoaded).Loaded();
#endif
}

HeldLibrary::HeldLibrary(const std::string& path, How how) {
#if defined(_WIN32)
    // With flags 0, GetModuleHandleExA adds a reference just as LoadLibraryA does, so the
    // destructor's FreeLibrary balances either one.
    HMODULE module = nullptr;
    if (how == Load) module = LoadLibraryA(path.c_str());
    else GetModuleHandleExA(0, path.c_str(), &module);
    module_ = module;
#else
    // RTLD_NOLOAD gives null for a library that is not loaded, and otherwise a handle that needs
    // its own dlclose.
    module_ = dlopen(path.c_str(), RTLD_NOW | (how == Load ? RTLD_LOCAL : RTLD_NOLOAD));
#endif
}

HeldLibrary::~HeldLibrary() {
    if (module_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module_));
#else
    dlclose(module_);
#endif
}

void* HeldLibrary::Find(const char* name) const {
    if (module_ == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name));
#else
    return dlsym(module_, name);
#endif
}

StandinCall Standin::LastCall(EntryId entry) const {
    StandinCall call{};
    auto fn = reinterpret_cast<StandinLastCallFn>(module_.Find(STANDIN_LAST_CALL));
    // ASSERT_NE works only in functions returning void, so a missing hook is recorded here and the
    // zeroed call returned.
    EXPECT_NE(fn, nullptr);
    if (fn != nullptr) fn(EntryIndex(entry), &call);
    return call;
}

void Standin::ForceResult(EntryId entry, int32_t result, int32_t times) const {
    auto fn = reinterpret_cast<StandinForceResultFn>(module_.Find(STANDIN_FORCE_RESULT));
    ASSERT_NE(fn, nullptr);
    fn(EntryIndex(entry), result, times);
}

int32_t Standin::OpenInstances() const {
    auto fn = reinterpret_cast<StandinOpenInstancesFn>(module_.Find(STANDIN_OPEN_INSTANCES));
    EXPECT_NE(fn, nullptr);
    return fn != nullptr ? fn() : -1;
}

}  // namespace zem::test
