// SPDX-License-Identifier: Apache-2.0
#include "core/names_in_use.hpp"

namespace zem {

// Both functions copy the current setting into the caller's buffer and report Setting as its
// source.
NameSource ModuleNameInUse(ModuleFile file, ModuleName& out) {
    CopyModuleName(file, out);
    return NameSource::Setting;
}

NameSource ConfigNameInUse(ConfigName& out) {
    CopyConfigFileName(out);
    return NameSource::Setting;
}

}  // namespace zem
