// SPDX-License-Identifier: Apache-2.0
#include "tests/inspector/crafted_modules.hpp"

#include <map>

namespace zem::test {

namespace {

void Put(std::string& out, uint64_t offset, uint64_t value, int size) {
    if (out.size() < offset + static_cast<uint64_t>(size)) out.resize(offset + static_cast<uint64_t>(size), '\0');
    for (int i = 0; i < size; ++i) out[offset + static_cast<uint64_t>(i)] = static_cast<char>(value >> (8 * i));
}

uint64_t Align(uint64_t value, uint64_t to) { return (value + to - 1) / to * to; }

}  // namespace

std::string BuildElf(const CraftedElf& shape) {
    // Strings, each once.
    std::string strings(1, '\0');
    std::map<std::string, uint64_t> at;
    for (const ElfSymbol& s : shape.symbols)
        if (at.emplace(s.name, strings.size()).second) strings += s.name + '\0';
    const uint64_t symbols = shape.symbols.size() + 1;
    const bool second = shape.relocationSize != 0;
    const uint64_t phnum = second ? 4 : 3;
    const uint64_t dynEntries = 6, dyn2Entries = second ? 9 : 0;
    const uint64_t dyn = 64 + phnum * 56, dyn2 = dyn + dynEntries * 16;
    const uint64_t hash = dyn2 + dyn2Entries * 16;
    const uint64_t symtab = Align(hash + 4 * (2 + 1 + symbols), 8);
    const uint64_t strtab = symtab + 24 * symbols;
    const uint64_t shoff = Align(strtab + strings.size(), 8);
    const uint64_t shnum = 1 + static_cast<uint64_t>(shape.symbolHeaders) + 1;
    const uint64_t size = shoff + 64 * shnum;
    std::string f(size, '\0');

    f.replace(0, 7, "\x7f" "ELF\x02\x01\x01");
    Put(f, 16, 3, 2);   // ET_DYN
    Put(f, 18, 62, 2);  // x86-64
    Put(f, 20, 1, 4);
    Put(f, 32, 64, 8);
    Put(f, 40, shoff, 8);
    Put(f, 52, 64, 2);
    Put(f, 54, 56, 2);
    Put(f, 56, phnum, 2);
    Put(f, 58, 64, 2);
    Put(f, 60, shnum, 2);
    auto header = [&](uint64_t i, uint32_t type, uint32_t flags, uint64_t offset, uint64_t bytes, uint64_t align) {
        const uint64_t p = 64 + i * 56;
        Put(f, p, type, 4);
        Put(f, p + 4, flags, 4);
        Put(f, p + 8, offset, 8);
        Put(f, p + 16, offset, 8);
        Put(f, p + 24, offset, 8);
        Put(f, p + 32, bytes, 8);
        Put(f, p + 40, bytes, 8);
        Put(f, p + 48, align, 8);
    };
    constexpr uint32_t RW = 6;
    header(0, 1, RW, 0, size, 0x1000);
    header(1, 2, RW, dyn, dynEntries * 16, 8);
    if (second) header(2, 2, RW, dyn2, dyn2Entries * 16, 8);
    header(phnum - 1, 0x6474e551, RW, 0, 0, 16);  // PT_GNU_STACK: no executable stack
    auto table = [&](uint64_t p, bool crafted) {
        const uint64_t tags[][2] = {{4, hash}, {5, strtab}, {6, symtab}, {10, strings.size()}, {11, 24}};
        for (const auto& t : tags) {
            Put(f, p, t[0], 8);
            Put(f, p + 8, t[1], 8);
            p += 16;
        }
        if (crafted) {
            // DT_REL, DT_RELSZ, DT_RELENT: x86-64 has no REL relocations,
            // so the loader passes over them.
            const uint64_t rel[][2] = {{17, symtab}, {18, shape.relocationSize}, {19, 16}};
            for (const auto& t : rel) {
                Put(f, p, t[0], 8);
                Put(f, p + 8, t[1], 8);
                p += 16;
            }
        }
    };
    table(dyn, false);
    if (second) table(dyn2, true);
    // A hash table of one empty bucket: the loader finds no symbol by name.
    Put(f, hash, 1, 4);
    Put(f, hash + 4, symbols, 4);
    for (size_t i = 0; i < shape.symbols.size(); ++i) {
        const ElfSymbol& s = shape.symbols[i];
        const uint64_t p = symtab + 24 * (i + 1);
        Put(f, p, at[s.name], 4);
        Put(f, p + 4, static_cast<uint64_t>(s.binding) << 4 | 2, 1);  // a function
        Put(f, p + 6, s.defined ? 1 : 0, 2);
        Put(f, p + 8, s.defined ? hash : 0, 8);
    }
    f.replace(strtab, strings.size(), strings);
    // Section headers: the null one, the symbol table's, its strings.
    const uint64_t strIndex = shnum - 1;
    for (int i = 0; i < shape.symbolHeaders; ++i) {
        const uint64_t p = shoff + 64 * (1 + static_cast<uint64_t>(i));
        Put(f, p + 4, 11, 4);  // SHT_DYNSYM
        Put(f, p + 24, symtab, 8);
        Put(f, p + 32, shape.symbolTableSize != 0 ? shape.symbolTableSize : 24 * symbols, 8);
        Put(f, p + 40, strIndex, 4);
        Put(f, p + 56, 24, 8);
    }
    const uint64_t p = shoff + 64 * strIndex;
    Put(f, p + 4, 3, 4);  // SHT_STRTAB
    Put(f, p + 24, strtab, 8);
    Put(f, p + 32, strings.size(), 8);
    return f;
}

std::string BuildPe(const CraftedPe& shape) {
    const uint64_t pe = 0x40, optional = pe + 24, optionalSize = shape.is64 ? 240 : 224;
    const uint64_t sectionTable = optional + optionalSize;
    const uint64_t headers = 0x400, rva = 0x1000;
    // The section: the export directory, one function, the name tables,
    // the name; the import descriptors and their library's name.
    const uint64_t exportDir = 0, function = 40, code = 44, ordinals = 48;
    const uint64_t names = Align(ordinals + 2 * uint64_t{shape.exportNames}, 4);
    const uint64_t name = names + 4 * uint64_t{shape.exportNames};
    const uint64_t imports = Align(name + shape.exportName.size() + 1, 4);
    const uint64_t thunks = imports + 20 * (uint64_t{shape.importDescriptors} + 1);
    const uint64_t library = thunks + 16;
    const uint64_t raw = Align(library + shape.importName.size() + 1, 0x200);
    std::string f(headers + raw, '\0');
    f.replace(0, 2, "MZ");
    Put(f, 0x3c, pe, 4);
    f.replace(pe, 4, std::string("PE\0\0", 4));
    Put(f, pe + 4, shape.is64 ? 0x8664 : 0x14c, 2);
    Put(f, pe + 6, 1, 2);
    Put(f, pe + 20, optionalSize, 2);
    Put(f, pe + 22, shape.is64 ? 0x2022 : 0x2102, 2);  // a DLL, an executable image
    Put(f, optional, shape.is64 ? 0x20b : 0x10b, 2);
    const uint64_t image = Align(rva + raw, 0x1000);
    Put(f, optional + 16, 0, 4);  // no entry point
    if (shape.is64) Put(f, optional + 24, 0x7ff650000000, 8);
    else Put(f, optional + 28, 0x64300000, 4);
    Put(f, optional + 32, 0x1000, 4);
    Put(f, optional + 36, 0x200, 4);
    Put(f, optional + 40, 4, 2);  // system version
    Put(f, optional + 48, 4, 2);  // subsystem version
    Put(f, optional + 56, image, 4);
    Put(f, optional + 60, headers, 4);
    Put(f, optional + 68, 2, 2);  // the Windows GUI subsystem
    const uint64_t sizes = shape.is64 ? 72 : 72 - 16;  // the stack and heap sizes
    Put(f, optional + sizes, 0x100000, shape.is64 ? 8 : 4);
    Put(f, optional + sizes + (shape.is64 ? 8 : 4), 0x1000, shape.is64 ? 8 : 4);
    Put(f, optional + sizes + (shape.is64 ? 16 : 8), 0x100000, shape.is64 ? 8 : 4);
    Put(f, optional + sizes + (shape.is64 ? 24 : 12), 0x1000, shape.is64 ? 8 : 4);
    const uint64_t directories = optional + (shape.is64 ? 112 : 96);
    Put(f, directories - 4, 16, 4);
    Put(f, directories, rva + exportDir, 4);
    Put(f, directories + 4, 40, 4);
    if (shape.importDescriptors > 0) {
        Put(f, directories + 8, rva + imports, 4);
        Put(f, directories + 12, 20 * (uint64_t{shape.importDescriptors} + 1), 4);
    }
    const uint64_t s = sectionTable;
    f.replace(s, 6, ".rdata");
    Put(f, s + 8, raw, 4);
    Put(f, s + 12, rva, 4);
    Put(f, s + 16, raw, 4);
    Put(f, s + 20, headers, 4);
    Put(f, s + 36, 0xE0000060, 4);  // code and data, read, write, execute

    const uint64_t b = headers;
    Put(f, b + exportDir + 12, rva + name, 4);  // the DLL's name: the export name will do
    Put(f, b + exportDir + 16, 1, 4);
    Put(f, b + exportDir + 20, 1, 4);
    Put(f, b + exportDir + 24, shape.exportNames, 4);
    Put(f, b + exportDir + 28, rva + function, 4);
    Put(f, b + exportDir + 32, rva + names, 4);
    Put(f, b + exportDir + 36, rva + ordinals, 4);
    Put(f, b + function, rva + code, 4);
    Put(f, b + code, 0xC3, 1);  // ret
    for (uint64_t i = 0; i < shape.exportNames; ++i) Put(f, b + names + 4 * i, rva + name, 4);
    f.replace(b + name, shape.exportName.size(), shape.exportName);
    for (uint64_t i = 0; i < shape.importDescriptors; ++i) {
        const uint64_t d = b + imports + 20 * i;
        Put(f, d, rva + thunks, 4);
        Put(f, d + 12, rva + library, 4);
        Put(f, d + 16, rva + thunks + 8, 4);
    }
    // One import by ordinal 1, in both thunk tables.
    Put(f, b + thunks, shape.is64 ? 0x8000000000000001 : 0x80000001, shape.is64 ? 8 : 4);
    if (!shape.is64) Put(f, b + thunks + 8, 0x80000001, 4);
    else Put(f, b + thunks + 8, 0x8000000000000001, 8);
    f.replace(b + library, shape.importName.size(), shape.importName);
    return f;
}

std::vector<CraftedFile> CraftedElfFiles(bool small) {
    const int scale = small ? 16 : 1;
    std::vector<CraftedFile> files;
    // Many symbols of one long name, named by many section headers: a
    // reader that copies each name each time it appears asks for headers
    // x symbols x length bytes.
    CraftedElf copied;
    copied.symbols.assign(small ? 64 : 100, ElfSymbol{std::string(small ? 4096 : 10000, 'n')});
    copied.symbolHeaders = small ? 255 : 1000;
    files.push_back({"names_copied.so", BuildElf(copied)});
    CraftedElf asked = copied;
    asked.symbols.assign(small ? 256 : 4096, ElfSymbol{std::string(small ? 8192 : 24000, 'a')});
    asked.symbolHeaders = small ? 255 : 4093;  // 4,095 headers in all
    files.push_back({"names_asked.so", BuildElf(asked)});
    // Section headers that each give the symbol table a size far past the
    // file.
    CraftedElf headers;
    headers.symbols.assign(8, ElfSymbol{"entry"});
    headers.symbolHeaders = 4093 / scale;
    headers.symbolTableSize = uint64_t{1} << 28;
    files.push_back({"many_headers.so", BuildElf(headers)});
    // A REL table of 2^50 bytes behind the second dynamic header.
    CraftedElf relocations;
    relocations.symbols.assign(8, ElfSymbol{"entry"});
    relocations.relocationSize = uint64_t{1} << 50;
    files.push_back({"relocation_size.so", BuildElf(relocations)});
    return files;
}

std::vector<CraftedFile> CraftedPeFiles(bool is64, bool small) {
    std::vector<CraftedFile> files;
    const std::string suffix = is64 ? "_64.dll" : "_32.dll";
    // 65,536 export names that all point at one name of 4.5 KB: a reader
    // that copies each asks for 300 MB per KB of the name.
    CraftedPe names;
    names.is64 = is64;
    names.exportNames = small ? 4096 : 65536;
    names.exportName = std::string(small ? 16384 : 200000, 'e');
    files.push_back({"export_names" + suffix, BuildPe(names)});
    // A DLL that does not load, for what it imports: 4,096 descriptors of
    // one library with a long name.
    CraftedPe imports;
    imports.is64 = is64;
    imports.importDescriptors = small ? 512 : 4096;
    imports.importName = std::string(small ? 4096 : 60000, 'i') + ".dll";
    files.push_back({"import_names" + suffix, BuildPe(imports)});
    return files;
}

}  // namespace zem::test
