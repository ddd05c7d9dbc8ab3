// SPDX-License-Identifier: Apache-2.0
// The file names of the eight module files and of the configuration file.
// Settings may run on any thread, also while an open reads the same name,
// so every read and write of a name is one copy under a lock: a reader
// never sees a name that is partly old and partly new.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/link_handle.hpp"

namespace zem {

// The module files, from the one list of them (ZEM_MODULE_FILES of
// zemlink_types.h).
enum class ModuleFile : uint8_t {
#define ZEM_MODULE_FILE_ID(file, constant, setting, name, windows) file,
    ZEM_MODULE_FILES(ZEM_MODULE_FILE_ID)
#undef ZEM_MODULE_FILE_ID
};
inline constexpr int kModuleFileCount = ZEM_MODULE_FILE_COUNT;

// Which Windows a module file serves: every one, or for the USB kind the
// file of Windows 98 and Me and the file of every other system.
enum class FileWindows : uint8_t { All, Win9x, Others };

struct ModuleFileInfo {
    ModuleFile file;
    ModuleSlot slot;
    const char* setting;      // the export that replaces the name
    const char* defaultName;  // the name before any setting
    FileWindows windows;
};

inline constexpr ModuleFileInfo kModuleFiles[kModuleFileCount] = {
#define ZEM_MODULE_FILE_INFO(file, constant, setting, name, windows) \
    {ModuleFile::file, KindOfBits(KIND_##constant)->slot, #setting, name, FileWindows::windows},
    ZEM_MODULE_FILES(ZEM_MODULE_FILE_INFO)
#undef ZEM_MODULE_FILE_INFO
};

constexpr const ModuleFileInfo& FileInfo(ModuleFile file) { return kModuleFiles[static_cast<int>(file)]; }

// The file a slot loads on every system but Windows 98 and Me, where the
// USB kind has a file of its own.
constexpr ModuleFile FileOfSlot(ModuleSlot slot) {
    for (const ModuleFileInfo& info : kModuleFiles)
        if (info.slot == slot && info.windows != FileWindows::Win9x) return info.file;
    return ModuleFile{};
}

inline constexpr size_t MODULE_NAME_SIZE = 80;
inline constexpr size_t CONFIG_NAME_SIZE = 28;

using ModuleName = char[MODULE_NAME_SIZE];
using ConfigName = char[CONFIG_NAME_SIZE];

void CopyModuleName(ModuleFile file, ModuleName& out);
void CopyConfigFileName(ConfigName& out);

// False, keeping the old name, when name is null or does not fit: a name
// cut to fit would load or read another file than the caller named.
bool StoreModuleName(ModuleFile file, const char* name);
bool StoreConfigFileName(const char* name);

// Back to the built-in names (the library never does this itself).
void RestoreDefaultNamesForTesting();

}  // namespace zem
