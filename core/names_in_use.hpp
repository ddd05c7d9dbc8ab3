// SPDX-License-Identifier: Apache-2.0
// The names the library uses at the moment it uses them: the module file
// an open loads and the configuration file InitZEM reads. The opens and
// InitZEM read them here, and so does the inspector's list, so that what
// it shows is what the library then does.
#pragma once

#include "core/module_names.hpp"

namespace zem {

// Where a name in use comes from.
enum class NameSource : uint8_t {
    Setting,   // the setting: the built-in name, or what the application set
    Override,  // the environment, in place of the setting
};

// The name an open that loads the module of file hands to the loader.
NameSource ModuleNameInUse(ModuleFile file, ModuleName& out);

// The configuration file name InitZEM hands to the reader.
NameSource ConfigNameInUse(ConfigName& out);

}  // namespace zem
