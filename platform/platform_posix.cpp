// SPDX-License-Identifier: Apache-2.0
// Linux: the system loader (with the library's module folder for a bare
// name it does not find) in place of the Windows loader, a
// version query that knows no Windows (every field 0), and our own INI
// reader in place of the Windows profile reader.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "core/os/module_loader.hpp"
#include "core/os/paths.hpp"
#include "core/platform.hpp"
#include "platform/module_folder_posix.hpp"
#include "platform/profile_reader.hpp"

namespace zem {

namespace {

class PosixPlatform final : public Platform {
public:
    ModuleHandle OpenModule(const char* fileName) override {
        ModuleHandle module = LoadModuleFile(fileName);
        if (module == nullptr) module = OpenFromModuleFolder(fileName);
        return module;
    }
    EntryAddress FindEntry(ModuleHandle module, const char* name) override { return FindModuleEntry(module, name); }
    void CloseModule(ModuleHandle module) override { UnloadModuleFile(module); }
    VersionInfo QueryVersion() override { return {}; }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char* fileName) override {
        return ReadIniString(section, key, fallback, out, size, fileName);
    }
    void DescribeLoadFailure(const char* fileName, char* out, uint32_t size) override {
        if (size == 0) return;
        zem::DescribeLoadFailure(fileName, out, size);
        AddModuleFolderNote(fileName, out, size);
    }
    void ModulePath(ModuleHandle module, char* out, uint32_t size) override { ModuleFilePath(module, out, size); }
    bool BindsModulesToThemselves() override { return ModulesBindToThemselves(); }
    bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* fileName) override {
        ReadIniStrings(reads, count, fileName);
        return true;
    }
};

constinit PosixPlatform g_posix;

}  // namespace

Platform& OsPlatform() { return g_posix; }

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
