// SPDX-License-Identifier: Apache-2.0
// The USB module file is chosen by the Windows version at every open.
#pragma once

#include "core/module_names.hpp"
#include "core/platform.hpp"

namespace zem {

// Windows 98 and Me: not the NT family, and a version above 4.0.
constexpr bool IsWindows9x(const VersionInfo& version) {
    constexpr uint32_t kPlatformNt = 2;
    return version.platformId != kPlatformNt &&
           (version.majorVersion >= 5 || (version.majorVersion == 4 && version.minorVersion > 0));
}

// Windows 98 and Me have a file of their own; every other version, a
// failed query included, uses the other one (the list of module files).
constexpr ModuleFile UsbModuleFile(const VersionInfo& version) {
    if (IsWindows9x(version))
        for (const ModuleFileInfo& file : kModuleFiles)
            if (file.slot == ModuleSlot::Usb && file.windows == FileWindows::Win9x) return file.file;
    return FileOfSlot(ModuleSlot::Usb);
}
static_assert(UsbModuleFile({1, 4, 10}) == ModuleFile::Usb98 && UsbModuleFile({2, 5, 0}) == ModuleFile::Usb2K);

}  // namespace zem
