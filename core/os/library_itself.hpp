// SPDX-License-Identifier: Apache-2.0
// Whether a module file is the zemlink library itself, or a copy of it
// under another name, rather than a device module: one decision for the
// library's opens, the inspector and the tracer, so that the three agree.
//
// The library exports every module entry under its name, so it passes an
// open's check of required entries; but it is no device module. Loaded as
// one, every open and call of the kind would call the library again: the
// library itself calls itself without end, and a copy opens links of its
// own through modules of its own, which the caller's library never counts.
// So a file is taken for the library when it exports what no device
// module does, the library's own calls InitZEM and SetINIFile, from the
// same file as every entry found in it. A device module that links
// against the library (and so finds InitZEM through it) still brings its
// entries from its own file, and is not taken for the library.
#pragma once

#include "core/os/module_loader.hpp"
#include "zemlink_entries.h"

namespace zem {

// find(name) looks an export of the module up by name, as the caller's
// loader does (null when the module has none).
template <typename Find>
bool IsZemlinkLibrary(Find&& find) {
    const EntryAddress initZem = find("InitZEM");
    const EntryAddress setIniFile = find("SetINIFile");
    if (initZem == nullptr || setIniFile == nullptr) return false;
    const void* library = ImageOf(reinterpret_cast<const void*>(initZem));
    if (library == nullptr || ImageOf(reinterpret_cast<const void*>(setIniFile)) != library) return false;
    static const char* const kEntryNames[] = {
#define ZEM_LIBRARY_ITSELF_NAME(name, group, shape) #name,
        ZEM_ENTRIES(ZEM_LIBRARY_ITSELF_NAME)
#undef ZEM_LIBRARY_ITSELF_NAME
    };
    bool found = false;
    for (const char* name : kEntryNames) {
        const EntryAddress entry = find(name);
        if (entry == nullptr) continue;
        if (ImageOf(reinterpret_cast<const void*>(entry)) != library) return false;
        found = true;
    }
    return found;
}

}  // namespace zem
