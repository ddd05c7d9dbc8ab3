// SPDX-License-Identifier: Apache-2.0
// The names a module file exports and the libraries it imports, read from
// its ELF or PE headers without loading it: what the inspector shows when
// an entry is missing under its plain name, or the file does not load.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zem::inspect {

// Views of the bytes the lists were read from, which must outlive them.
struct FileLinks {
    std::vector<std::string_view> exports;  // every exported (defined, visible) name
    std::vector<std::string_view> imports;  // the libraries it needs, by name, each once
};

// Empty lists when the bytes are no ELF or PE module. Every table is held
// against the bytes before it is read; one symbol table and one dynamic
// section are read, as the loader reads one.
FileLinks ReadFileLinks(std::string_view bytes);

// The export that is an entry's name in C++ linkage (Itanium
// "_Z12InitCommLinkPsPv", with or without "@8"; Microsoft
// "?InitCommLink@@YGHPAGPAX@Z"); empty when there is none.
std::string CxxNameOf(const std::vector<std::string_view>& exports, const char* entry);

}  // namespace zem::inspect
