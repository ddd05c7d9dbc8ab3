// SPDX-License-Identifier: Apache-2.0
// Windows: the real loader, version query and profile reader.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/os/module_loader.hpp"
#include "core/os/paths.hpp"
#include "core/platform.hpp"
#include "platform/module_search_win32.hpp"

namespace zem {

namespace {

class Win32Platform final : public Platform {
public:
    ModuleHandle OpenModule(const char* fileName) override {
        HMODULE module = static_cast<HMODULE>(LoadModuleSafely(fileName));
        // Values of 32 or less are error codes of the old loader, not modules.
        if (reinterpret_cast<uintptr_t>(module) <= 32) return nullptr;
        return module;
    }
    EntryAddress FindEntry(ModuleHandle module, const char* name) override { return FindModuleEntry(module, name); }
    void CloseModule(ModuleHandle module) override { UnloadModuleFile(module); }
    VersionInfo QueryVersion() override {
        // The query's own result is not tested: a failed query leaves the
        // zero-filled record, which reads as no Windows version at all.
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof(info);
        GetVersionExA(&info);
        return {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
    }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char* fileName) override {
        return GetPrivateProfileStringA(section, key, fallback, out, size, fileName);
    }
    void DescribeLoadFailure(const char* fileName, char* out, uint32_t size) override {
        if (size == 0) return;
        zem::DescribeLoadFailure(fileName, out, size);
        const DWORD code = GetLastError();
        AddBareNameNotes(fileName, code, out, size);
    }
    void ModulePath(ModuleHandle module, char* out, uint32_t size) override { ModuleFilePath(module, out, size); }
};

constinit Win32Platform g_win32;

}  // namespace

Platform& OsPlatform() { return g_win32; }

// Opening a file for reading does not wait on Windows; a folder does not open.
FileState ProbeFile(const char* fileName) {
    FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return FileState::Missing;
    char byte;
    const bool empty = std::fread(&byte, 1, 1, file) != 1;
    std::fclose(file);
    return empty ? FileState::Empty : FileState::Readable;
}

FileState ProbeConfigFile(const char* fileName) {
    char path[MAX_PATH];
    ConfigFilePath(fileName, path, sizeof(path));
    return ProbeFile(path);
}

// The profile reader looks for a name without a folder in the Windows
// folder only, never in the current one.
void ConfigFilePath(const char* fileName, char* out, uint32_t size) {
    if (size == 0) return;
    char folder[MAX_PATH];
    const UINT n = strpbrk(fileName, "\\/") == nullptr ? GetWindowsDirectoryA(folder, sizeof(folder)) : 0;
    if (n > 0 && n < sizeof(folder)) {
        const int written = snprintf(out, size, "%s%s%s", folder, folder[n - 1] == '\\' ? "" : "\\", fileName);
        if (written >= 0 && static_cast<uint32_t>(written) < size) return;
    }
    FullPathOf(fileName, out, size);
}

}  // namespace zem
