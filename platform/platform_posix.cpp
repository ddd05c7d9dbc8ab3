// SPDX-License-Identifier: Apache-2.0
// Linux: dlopen, dlsym and dlclose in place of the Windows loader, a
// version query that knows no Windows (every field 0), and our own INI
// reader in place of the Windows profile reader.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/platform.hpp"
#include "core/sanitizer_build.hpp"
#include "platform/module_folder_posix.hpp"
#include "platform/profile_reader.hpp"

namespace zem {

namespace {

// A module's calls to its own entries are bound inside the module, as the
// Windows loader binds a DLL's: without RTLD_DEEPBIND a module built
// without -Bsymbolic would have them reach the library's exports of the
// same names (the application linked the library first). The sanitizer
// runtimes refuse DEEPBIND, so their builds do without.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | (ZEM_SANITIZER_BUILD ? 0 : RTLD_DEEPBIND);

class PosixPlatform final : public Platform {
public:
    ModuleHandle OpenModule(const char* fileName) override {
        // dlopen("") hands back the program itself, which is no module.
        if (fileName == nullptr || fileName[0] == '\0') return nullptr;
        ModuleHandle module = dlopen(fileName, kOpenFlags);
        if (module == nullptr) module = OpenFromModuleFolder(fileName, kOpenFlags);
        return module;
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
    void DescribeLoadFailure(const char* fileName, char* out, uint32_t size) override {
        if (size == 0) return;
        const char* reason = dlerror();
        if (reason == nullptr && (fileName == nullptr || fileName[0] == '\0')) reason = "an empty file name";
        snprintf(out, size, "%s", reason != nullptr ? reason : "");
        AddModuleFolderNote(fileName, out, size);
    }
    void ModulePath(ModuleHandle module, char* out, uint32_t size) override {
        if (size == 0) return;
        out[0] = '\0';
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return;
        // The loader keeps a name with a folder as it was given.
        char full[PATH_MAX];
        snprintf(out, size, "%s", realpath(map->l_name, full) != nullptr ? full : map->l_name);
    }
    bool BindsModulesToThemselves() override { return !ZEM_SANITIZER_BUILD; }
    bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* fileName) override {
        ReadIniStrings(reads, count, fileName);
        return true;
    }
};

constinit PosixPlatform g_posix;

}  // namespace

Platform& OsPlatform() { return g_posix; }

void YieldToOtherThreads() { sched_yield(); }

void SleepBriefly() {
    const timespec pause{0, 1000 * 1000};
    nanosleep(&pause, nullptr);
}

uint32_t MillisecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / (1000 * 1000));
}

void SendToDebugger(const char*) {}
uintptr_t CurrentThreadId() { return static_cast<uintptr_t>(pthread_self()); }

void FullPathOf(const char* fileName, char* out, uint32_t size) {
    if (size == 0) return;
    char folder[PATH_MAX];
    if (fileName[0] != '/' && getcwd(folder, sizeof(folder)) != nullptr) {
        const int n = snprintf(out, size, "%s/%s", folder, fileName);
        if (n >= 0 && static_cast<uint32_t>(n) < size) return;
    }
    snprintf(out, size, "%s", fileName);
}

namespace {

// What the regular file open as fd (or -1) is; closes it.
FileState ProbeOpenFile(int fd, bool notRegular) {
    if (fd < 0) return notRegular ? FileState::NotRegular : FileState::Missing;
    struct stat info {};
    const bool read = fstat(fd, &info) == 0;
    close(fd);
    if (!read) return FileState::NotRegular;
    return info.st_size == 0 ? FileState::Empty : FileState::Readable;
}

}  // namespace

FileState ProbeFile(const char* fileName) {
    bool notRegular = false;
    const int fd = OpenRegularFile(fileName, &notRegular);
    return ProbeOpenFile(fd, notRegular);
}
FileState ProbeConfigFile(const char* fileName) {
    bool notRegular = false;
    const int fd = OpenConfigFile(fileName, &notRegular);
    return ProbeOpenFile(fd, notRegular);
}

void ConfigFilePath(const char* fileName, char* out, uint32_t size) {
    // The reader takes a name written for Windows only when no file has
    // the name itself (OpenConfigFile).
    char path[PATH_MAX];
    struct stat info {};
    const bool other = stat(fileName, &info) != 0 && errno == ENOENT &&
                       WindowsNameAsPath(fileName, path, sizeof(path)) && stat(path, &info) == 0;
    FullPathOf(other ? path : fileName, out, size);
}

}  // namespace zem
