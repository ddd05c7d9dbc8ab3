// Linux: dlopen, dlsym and dlclose in place of the Windows loader, a
// version query that knows no Windows (every field 0), and our own INI
// reader in place of the Windows profile reader.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include "core/platform.hpp"
#include "platform/profile_reader.hpp"

namespace zem {

namespace {

class PosixPlatform final : public Platform {
public:
    ModuleHandle OpenModule(const char* fileName) override {
        // dlopen("") hands back the program itself, which is no module.
        if (fileName == nullptr || fileName[0] == '\0') return nullptr;
        return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    }
    EntryAddress FindEntry(ModuleHandle module, const char* name) override {
        return reinterpret_cast<EntryAddress>(dlsym(module, name));
    }
    void CloseModule(ModuleHandle module) override { dlclose(module); }
    VersionInfo QueryVersion() override { return {}; }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char* fileName) override {
        return ReadIniString(section, key, fallback, out, size, fileName);
    }
    bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* fileName) override {
        ReadIniStrings(reads, count, fileName);
        return true;
    }
};

constinit PosixPlatform g_posix;

}  // namespace

Platform& OsPlatform() { return g_posix; }

void YieldToOtherThreads() { sched_yield(); }

uintptr_t CurrentThreadId() { return static_cast<uintptr_t>(pthread_self()); }

}  // namespace zem
