// SPDX-License-Identifier: Apache-2.0
// The operating-system seam: module loading, the version query and the
// profile reader. The core never includes a system header; tests replace
// the operating system with a fake through UsePlatform.
#pragma once

#include <cstdint>

#include "core/os/module_loader.hpp"

namespace zem {


struct VersionInfo {
    uint32_t platformId = 0;
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
};

// One value of a batch of profile reads: ReadProfileString's arguments and
// its result (length).
struct ProfileRead {
    const char* section;
    const char* key;
    const char* fallback;
    char* out;
    uint32_t size;
    uint32_t length = 0;
};

class Platform {
public:
    // Null when the module could not be loaded.
    virtual ModuleHandle OpenModule(const char* fileName) = 0;
    virtual EntryAddress FindEntry(ModuleHandle module, const char* name) = 0;
    virtual void CloseModule(ModuleHandle module) = 0;
    // Every field 0 when the query fails.
    virtual VersionInfo QueryVersion() = 0;
    // Reads one value of an INI file into out (size bytes, NUL-terminated),
    // or copies fallback when the file, section or key is missing. Returns
    // the number of bytes copied.
    virtual uint32_t ReadProfileString(const char* section, const char* key, const char* fallback,
                                       char* out, uint32_t size, const char* fileName) = 0;
    // Answers every read of the batch as ReadProfileString would, in one
    // pass over the file, and returns true; or returns false, having read
    // nothing, when this platform's reader has no such pass.
    virtual bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* fileName);

    // The loader's own words for the OpenModule of fileName that has just
    // failed on this thread (NUL-terminated in size bytes; empty when it
    // gave none). For the debug log and the inspector.
    virtual void DescribeLoadFailure(const char* fileName, char* out, uint32_t size) {
        (void)fileName;
        if (size > 0) out[0] = '\0';
    }
    // The full path of the file a loaded module came from; empty when unknown.
    virtual void ModulePath(ModuleHandle module, char* out, uint32_t size) {
        (void)module;
        if (size > 0) out[0] = '\0';
    }
    // False when a module's calls to its own entries may reach the exports
    // of the same names in this library instead (a Linux loader without
    // RTLD_DEEPBIND).
    virtual bool BindsModulesToThemselves() { return true; }

protected:
    ~Platform() = default;
};

Platform& OsPlatform();


// The full path of fileName in the library's module folder ("zemlink"
// beside the library on Linux, the library's own folder on Windows); false
// when the folder is not known or the path does not fit.
bool ModuleFolderFile(const char* fileName, char* out, uint32_t size);

// What a file name leads to, for the debug log's hints. The probe never
// waits: a pipe without a writer answers at once.
enum class FileState { Readable, Missing, Empty, NotRegular };
FileState ProbeFile(const char* fileName);
// The same for a configuration file, found as the profile reader finds it.
FileState ProbeConfigFile(const char* fileName);
// The file the profile reader reads for a configuration name, as a full
// path (on Windows a name without a folder is the Windows folder's file).
void ConfigFilePath(const char* fileName, char* out, uint32_t size);
Platform& CurrentPlatform();

// Null goes back to the operating system.
void UsePlatform(Platform* platform);

}  // namespace zem
