// SPDX-License-Identifier: Apache-2.0
// Linux: the library's module folder, "zemlink" beside the library file,
// where the packages install the modules. It is found from the file the
// library was loaded from, not from a prefix built in, so that a tree
// installed, moved or unpacked anywhere finds its own modules. A bare
// module name is looked for there only when the loader's own search has
// not found it.
#pragma once

#include <cstdint>

#include "core/platform.hpp"

namespace zem {

// The bare name from the module folder, loaded as any module; null when
// the folder does not hold it (the loader's last error is then still the
// one of the search before) or it would not load.
ModuleHandle OpenFromModuleFolder(const char* fileName);

// For the refusal of a bare name the folder does not hold either; appended
// to out.
void AddModuleFolderNote(const char* fileName, char* out, uint32_t size);

// A program with the library's code linked in (the inspector) is not the
// library file: it names the folder of the installed library, so that it
// looks for modules where that library looks. Null goes back to the file
// this code is in.
void UseLibraryFolder(const char* folder);

}  // namespace zem
