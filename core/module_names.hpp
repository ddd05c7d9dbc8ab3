// SPDX-License-Identifier: Apache-2.0
// The file names of the eight module files and of the configuration file.
// Settings may run on any thread, also while an open reads the same name,
// so every read and write of a name is one copy under a lock: a reader
// never sees a name that is partly old and partly new.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zem {

enum class ModuleFile : uint8_t { Serial, PCCard, TcpIp, SerialH, Usb98, Usb2K, SerialN, Wireless };
inline constexpr int kModuleFileCount = 8;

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
