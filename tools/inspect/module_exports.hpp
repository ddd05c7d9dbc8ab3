// SPDX-License-Identifier: Apache-2.0
// The names a module file exports and the libraries it imports, read from
// its ELF or PE headers without loading it: what the inspector shows when
// an entry is missing under its plain name, or the file does not load.
#pragma once

#include <string>
#include <vector>

namespace zem::inspect {

struct FileLinks {
    std::vector<std::string> exports;  // every exported (defined, visible) name
    std::vector<std::string> imports;  // the libraries it needs, by name
};

// Empty lists when the file cannot be read or is no ELF or PE module.
FileLinks ReadFileLinks(const std::string& path);

// The export that is an entry's name in C++ linkage (Itanium
// "_Z12InitCommLinkPsPv", with or without "@8"; Microsoft
// "?InitCommLink@@YGHPAGPAX@Z"); empty when there is none.
std::string CxxNameOf(const std::vector<std::string>& exports, const char* entry);

}  // namespace zem::inspect
