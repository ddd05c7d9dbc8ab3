// SPDX-License-Identifier: Apache-2.0
// Module files that hold only the header of a module for another machine
// than this library's, and how the library names the difference; the
// loader refuses such a file whatever the rest holds.
#pragma once

#include <string>

namespace zem::test {

// A PE header: x86 (PE32) or x86-64 (PE32+).
inline std::string PeHeader(bool bits64) {
    std::string pe(0x40 + 26, '\0');
    pe[0] = 'M', pe[1] = 'Z', pe[0x3c] = 0x40;
    pe.replace(0x40, 4, std::string("PE\0\0", 4));
    if (bits64) pe[0x44] = 0x64, pe[0x45] = static_cast<char>(0x86), pe[0x58] = 0x0b, pe[0x59] = 0x02;
    else pe[0x44] = 0x4c, pe[0x45] = 0x01, pe[0x58] = 0x0b, pe[0x59] = 0x01;
    return pe;
}

// A 32-bit x86 ELF header.
inline std::string Elf32Header() {
    std::string elf(64, '\0');
    elf.replace(0, 4, "\x7f" "ELF");
    elf[4] = 1, elf[5] = 1, elf[18] = 3;
    return elf;
}

// On Windows a module of the other bitness; on Linux a 64-bit Windows one.
#if defined(_WIN64)
inline std::string ForeignPeHeader() { return PeHeader(false); }
const std::string kForeignPeReason = "a 32-bit module; this library is 64-bit";
const std::string kElf32Reason = "a Linux module (32-bit x86); this library is for Windows (64-bit x86-64)";
#elif defined(_WIN32)
inline std::string ForeignPeHeader() { return PeHeader(true); }
const std::string kForeignPeReason = "a 64-bit module; this library is 32-bit";
const std::string kElf32Reason = "a Linux module (32-bit x86); this library is for Windows (32-bit x86)";
#else
inline std::string ForeignPeHeader() { return PeHeader(true); }
const std::string kForeignPeReason = "a Windows module (64-bit x86-64); this library is for Linux (64-bit x86-64)";
const std::string kElf32Reason = "a 32-bit module; this library is 64-bit";
#endif

}  // namespace zem::test
