// SPDX-License-Identifier: Apache-2.0
// The inspector's reader of ELF module files on any bytes: the export and
// import names it gives are views of the input, each inside it, and no
// input makes it run long or ask for much memory (libFuzzer's time and
// memory limits stop those). The kept cases are the crafted files of
// tests/inspector/crafted_modules.cpp, made small.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/entry_ids.hpp"
#include "tools/inspect/module_exports.hpp"
#include "tools/inspect/elf_self_calls.hpp"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

bool Inside(std::string_view name, const std::string& bytes) {
    return name.data() >= bytes.data() && name.data() + name.size() < bytes.data() + bytes.size() &&
           name.data()[name.size()] == '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An ELF header always, so that every input reaches the tables.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() < 64) bytes.resize(64, '\0');
    bytes.replace(0, 4, "\x7f" "ELF");
    const zem::inspect::FileLinks links = zem::inspect::ReadFileLinks(bytes);
    for (std::string_view name : links.exports) Check(!name.empty() && Inside(name, bytes));
    for (std::string_view name : links.imports) Check(!name.empty() && Inside(name, bytes));
    for (const zem::EntryInfo& entry : zem::kEntries) zem::inspect::CxxNameOf(links.exports, entry.name);
    const zem::inspect::SelfCalls self = zem::inspect::FindSelfCalls(bytes);
    Check(self.elf || self.entries.empty());
    Check(self.entries.size() <= static_cast<size_t>(zem::kEntryCount));
    return 0;
}
