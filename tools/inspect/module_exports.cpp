// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/module_exports.hpp"

#include <cstdint>
#include <cstring>
#include <set>

#include "tools/inspect/module_bytes.hpp"

namespace zem::inspect {

namespace {

// Reads the exported names and the imported libraries out of a module file's raw bytes, and finds
// an entry among the exports under its C++ name. ReadFileLinks chooses ReadElf or ReadPe by the
// signatures in the file, and both read through ModuleBytes, where a number outside the file is 0
// and a name outside it is empty. A damaged table therefore shortens the lists instead of raising
// an error. CxxNameOf works on the finished export list alone.
constexpr uint32_t SHT_DYNAMIC = 6, SHT_DYNSYM = 11;
constexpr uint64_t DT_NULL = 0, DT_NEEDED = 1;

// The fields of a section header that are used here, widened to 64 bits for both classes. For the
// two section types read, link is the index of the section with their strings.
struct Section {
    uint64_t type = 0, offset = 0, size = 0, link = 0;
};

// A name read at the same offset again is the same view: kept once, without
// comparing its bytes.
void AddOnce(std::vector<std::string_view>& names, std::set<const char*>& seen, std::string_view name) {
    if (!name.empty() && seen.insert(name.data()).second) names.push_back(name);
}

// ELF: the dynamic symbols defined here with default visibility, and the
// DT_NEEDED names, from the section headers.
void ReadElf(const ModuleBytes& f, FileLinks* links) {
    // Byte 4 is the ELF class, where 2 means 64-bit; w then picks the field offsets and widths in
    // everything below.
    const bool w = f.U(4, 1) == 2;
    const uint64_t shoff = w ? f.U(40, 8) : f.U(32, 4);
    const uint64_t shentsize = f.U(w ? 58 : 46, 2), shnum = f.U(w ? 60 : 48, 2);
    // Entries may be larger than the standard header, since shentsize is the stride, but not
    // smaller: section() would then read fields that belong to the next entry.
    if (shoff == 0 || shentsize < (w ? 64u : 40u) || !f.Holds(shoff, shnum, shentsize)) return;
    auto section = [&](uint64_t i) {
        const uint64_t s = shoff + i * shentsize;
        return w ? Section{f.U(s + 4, 4), f.U(s + 24, 8), f.U(s + 32, 8), f.U(s + 40, 4)}
                 : Section{f.U(s + 4, 4), f.U(s + 16, 4), f.U(s + 20, 4), f.U(s + 24, 4)};
    };
    // The table of a section, and the end of its string table, when both
    // lie in the file.
    auto table = [&](const Section& s, uint64_t entry, uint64_t* count, uint64_t* strings, uint64_t* stringsEnd) {
        // link comes from the file, and only the first shnum headers were checked to lie in it.
        if (s.link >= shnum) return false;
        const Section str = section(s.link);
        // The division drops a partial last entry: 50 bytes of 24-byte symbols count as 2.
        if (!f.Holds(s.offset, s.size / entry, entry) || !f.Holds(str.offset, str.size, 1)) return false;
        *count = s.size / entry;
        *strings = str.offset;
        *stringsEnd = str.offset + str.size;
        return true;
    };
    bool symbolsRead = false, dynamicRead = false;
    std::set<const char*> seen;
    for (uint64_t i = 0; i < shnum && !(symbolsRead && dynamicRead); ++i) {
        const Section s = section(i);
        uint64_t count = 0, strings = 0, stringsEnd = 0;
        if (s.type == SHT_DYNSYM && !symbolsRead) {
            // Set before table() can reject the section, so a later section of the same type is
            // not tried in its place.
            symbolsRead = true;
            const uint64_t entry = w ? 24 : 16;
            if (!table(s, entry, &count, &strings, &stringsEnd)) continue;
            // Symbol 0 is the reserved undefined entry of every ELF symbol table.
            for (uint64_t k = 1; k < count; ++k) {
                const uint64_t p = s.offset + k * entry;
                const uint64_t info = f.U(p + (w ? 4 : 12), 1), other = f.U(p + (w ? 5 : 13), 1);
                const uint64_t sectionIndex = f.U(p + (w ? 6 : 14), 2);
                // The high four bits are the binding and the low four the type: 0x12 gives 1, a
                // global function.
                const uint64_t binding = info >> 4;
                // Defined here (an undefined one is an import), global or
                // weak, of default visibility.
                if (sectionIndex != 0 && (binding == 1 || binding == 2) && (other & 3) == 0) {
                    const std::string_view name = f.Name(strings + f.U(p, 4), stringsEnd);
                    if (!name.empty()) links->exports.push_back(name);
                }
            }
        } else if (s.type == SHT_DYNAMIC && !dynamicRead) {
            dynamicRead = true;
            const uint64_t entry = w ? 16 : 8;
            if (!table(s, entry, &count, &strings, &stringsEnd)) continue;
            for (uint64_t k = 0; k < count; ++k) {
                const uint64_t p = s.offset + k * entry;
                const uint64_t tag = f.U(p, w ? 8 : 4);
                // The array ends at its first DT_NULL; entries behind it are padding, although the
                // section's size covers them.
                if (tag == DT_NULL) break;
                // An entry is a tag and a value of equal width, so the value starts at half the
                // entry: byte 8 of 16, or byte 4 of 8.
                if (tag == DT_NEEDED) AddOnce(links->imports, seen, f.Name(strings + f.U(p + entry / 2, w ? 8 : 4), stringsEnd));
            }
        }
    }
}

// PE: the export directory's names and the import descriptors' names.
void ReadPe(const ModuleBytes& f, uint64_t pe, FileLinks* links) {
    constexpr uint64_t kMostSections = 96;  // what the Windows loader takes
    const uint64_t sections = f.U(pe + 6, 2), optionalSize = f.U(pe + 20, 2), optional = pe + 24;
    const uint64_t magic = f.U(optional, 2);
    if (magic != 0x10b && magic != 0x20b) return;
    // The 64-bit optional header has wider fields, so its data directories start 16 bytes later.
    const uint64_t directories = optional + (magic == 0x20b ? 112 : 96);
    // The section table follows the optional header, whose size the file gives: with pe at 128 and
    // a size of 240, optional is 152 and the table starts at 392.
    const uint64_t table = optional + optionalSize;
    if (sections > kMostSections || !f.Holds(table, sections, 40)) return;
    // The file offset of an address, or 0 when no section's bytes hold it.
    auto offsetOf = [&](uint64_t rva) -> uint64_t {
        for (uint64_t i = 0; i < sections; ++i) {
            const uint64_t s = table + i * 40;
            const uint64_t size = f.U(s + 8, 4), address = f.U(s + 12, 4), raw = f.U(s + 20, 4);
            // A virtual size of 0 leaves the size of the raw data as the section's extent.
            const uint64_t extent = size != 0 ? size : f.U(s + 16, 4);
            if (rva >= address && rva - address < extent) {
                // With a section at address 0x2000 and its bytes at 0x600, address 0x2010 is at
                // offset 0x610.
                const uint64_t offset = raw + (rva - address);
                return offset < f.Size() ? offset : 0;
            }
        }
        return 0;
    };
    if (const uint64_t exports = offsetOf(f.U(directories, 4)); exports != 0 && f.Holds(exports, 1, 40)) {
        // This is the count of names, not of functions: exports that have only an ordinal are not
        // listed.
        const uint64_t count = f.U(exports + 24, 4), names = offsetOf(f.U(exports + 32, 4));
        if (names != 0 && f.Holds(names, count, 4))
            for (uint64_t i = 0; i < count; ++i) {
                const std::string_view name = f.Name(offsetOf(f.U(names + 4 * i, 4)), f.Size());
                if (!name.empty()) links->exports.push_back(name);
            }
    }
    if (const uint64_t imports = offsetOf(f.U(directories + 8, 4)); imports != 0) {
        std::set<const char*> seen;
        // A descriptor without a name ends the list; Holds ends it at the end of the file when
        // there is no such descriptor.
        for (uint64_t p = imports; f.Holds(p, 1, 20); p += 20) {
            const uint64_t name = f.U(p + 12, 4);
            if (name == 0) break;
            AddOnce(links->imports, seen, f.Name(offsetOf(name), f.Size()));
        }
    }
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

FileLinks ReadFileLinks(std::string_view bytes) {
    FileLinks links;
    const ModuleBytes f(bytes);
    // The literal is split because E is a hexadecimal digit and would be taken into the \x7f
    // escape.
    if (f.Starts(0, "\x7f" "ELF")) ReadElf(f, &links);
    else if (f.Starts(0, "MZ") && f.Starts(f.U(0x3c, 4), std::string_view("PE\0\0", 4))) ReadPe(f, f.U(0x3c, 4), &links);
    return links;
}

// Returns the first export that matches either scheme. The entry's length in the Itanium prefix
// and the "@@" in the Microsoft one keep longer names out: InitCommLink gives "_Z12InitCommLink",
// while InitCommLinkEx would be exported with "_Z14".
std::string CxxNameOf(const std::vector<std::string_view>& exports, const char* entry) {
    const std::string itanium = "_Z" + std::to_string(strlen(entry)) + entry;
    const std::string microsoft = std::string("?") + entry + "@@";
    for (const std::string_view name : exports) {
        const size_t skip = StartsWith(name, "__Z") ? 1 : 0;  // an underscore more on some targets
        // The name must go on behind the prefix, since a mangled function name continues with its
        // parameter types.
        if (name.size() > skip + itanium.size() && name.compare(skip, itanium.size(), itanium) == 0)
            return std::string(name);
        if (StartsWith(name, microsoft)) return std::string(name);
    }
    return {};
}

}  // namespace zem::inspect
