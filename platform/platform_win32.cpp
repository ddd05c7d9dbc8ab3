// Windows: the real loader, version query and profile reader.
#include <windows.h>

#include <cstdint>

#include "core/platform.hpp"

namespace zem {

namespace {

class Win32Platform final : public Platform {
public:
    ModuleHandle OpenModule(const char* fileName) override {
        HMODULE module = LoadLibraryA(fileName);
        // Values of 32 or less are error codes of the old loader, not modules.
        if (reinterpret_cast<uintptr_t>(module) <= 32) return nullptr;
        return module;
    }
    EntryAddress FindEntry(ModuleHandle module, const char* name) override {
        return reinterpret_cast<EntryAddress>(GetProcAddress(static_cast<HMODULE>(module), name));
    }
    void CloseModule(ModuleHandle module) override { FreeLibrary(static_cast<HMODULE>(module)); }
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
};

constinit Win32Platform g_win32;

}  // namespace

Platform& OsPlatform() { return g_win32; }

void YieldToOtherThreads() { Sleep(0); }

uintptr_t CurrentThreadId() { return GetCurrentThreadId(); }

}  // namespace zem
