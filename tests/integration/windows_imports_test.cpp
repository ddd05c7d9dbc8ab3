// The DLL and the modules we ship must load on a Windows that has nothing
// but itself: the compiler's runtime is linked in, so every DLL they import
// comes with Windows. Read from each file's own import table, as loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "tests/support/module_files.hpp"

namespace zem::test {
namespace {

std::set<std::string> ImportedDlls(HMODULE module) {
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::set<std::string> names;
    if (dir.VirtualAddress == 0) return names;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); entry->Name != 0;
         ++entry) {
        std::string name(reinterpret_cast<const char*>(base + entry->Name));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(name);
    }
    return names;
}

TEST(WindowsImports, TheDllAndTheShippedModulesImportOnlyWhatWindowsHas) {
    const std::set<std::string> windows = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"};
    for (const char* name : {"zemlink", "zemlink_standin", "zemlink_tracer"}) {
        const std::string path = ModulePath(name);
        // Mapped without its imports and without running it, to read its headers.
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(module, nullptr) << path;
        const std::set<std::string> imports = ImportedDlls(module);
        EXPECT_FALSE(imports.empty()) << path;
        for (const std::string& dll : imports) EXPECT_EQ(windows.count(dll), 1u) << path << " imports " << dll;
        FreeLibrary(module);
    }
}

}  // namespace
}  // namespace zem::test
