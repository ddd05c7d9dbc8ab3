// SPDX-License-Identifier: Apache-2.0
// Which of its own entries an ELF module calls through the dynamic linker:
// read from its dynamic section, its dynamic symbols and its relocations.
// Such a call is bound to the first definition the loader finds, which is
// the library's export of the same name unless the module was linked with
// -Bsymbolic or is loaded with RTLD_DEEPBIND.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zem::inspect {

struct SelfCalls {
    bool elf = false;       // the file is an ELF module we could read
    bool symbolic = false;  // DT_SYMBOLIC or DF_SYMBOLIC: bound inside
    // Entries with a relocation against the module's own definition, in
    // lookup order.
    std::vector<std::string> entries;
};

// Every table is held against the bytes before it is read, and each symbol
// is looked at once however many relocations name it.
SelfCalls FindSelfCalls(std::string_view bytes);

}  // namespace zem::inspect
