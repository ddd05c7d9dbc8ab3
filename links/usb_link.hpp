// SPDX-License-Identifier: Apache-2.0
// The USB module file is chosen by the Windows version at every open.
#pragma once

#include "core/module_names.hpp"
#include "core/platform.hpp"

namespace zem {

// Windows 98 and Me (not the NT family, above 4.0) have a file of their
// own; every other version, a failed query included, uses the other one.
constexpr ModuleFile UsbModuleFile(const VersionInfo& version) {
    constexpr uint32_t kPlatformNt = 2;
    if (version.platformId == kPlatformNt) return ModuleFile::Usb2K;
    if (version.majorVersion >= 5 || (version.majorVersion == 4 && version.minorVersion > 0)) return ModuleFile::Usb98;
    return ModuleFile::Usb2K;
}

}  // namespace zem
