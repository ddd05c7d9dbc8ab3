// SPDX-License-Identifier: Apache-2.0
// Module files whose headers lie about their tables, made byte by byte:
// the system's loader still loads them (it reads neither the section
// headers nor, on x86-64, the REL table; Windows reads no export name at a
// load), while a reader that trusts their sizes and counts runs away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zem::test {

// A 64-bit x86-64 ELF shared object with one loaded segment.
struct ElfSymbol {
    std::string name;
    bool defined = true;
    uint8_t binding = 1;  // 1 global, 2 weak
};
struct CraftedElf {
    std::vector<ElfSymbol> symbols;  // the dynamic symbols after the null one
    int symbolHeaders = 1;           // section headers that name the one symbol table
    uint64_t symbolTableSize = 0;    // the size they give it; 0: its own
    // A second dynamic header, the one the loader and the inspector take,
    // whose table adds a REL table of this size (0: none).
    uint64_t relocationSize = 0;
};
std::string BuildElf(const CraftedElf& shape);

// A PE DLL for x86 or x86-64 with one section, no code to run at the load,
// and an export directory of count names that all point at one name.
struct CraftedPe {
    bool is64 = false;
    uint32_t exportNames = 0;
    std::string exportName;
    // Import descriptors that all name one library (the load then fails).
    uint32_t importDescriptors = 0;
    std::string importName;
};
std::string BuildPe(const CraftedPe& shape);

// The files the inspector must answer at once, each with its name.
struct CraftedFile {
    std::string name;
    std::string bytes;
};
// The crafted ELF modules at full size; small: the same faults at a size
// for kept fuzz cases.
std::vector<CraftedFile> CraftedElfFiles(bool small);
// The crafted DLLs for the inspector's bitness.
std::vector<CraftedFile> CraftedPeFiles(bool is64, bool small);

}  // namespace zem::test
