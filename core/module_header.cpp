// SPDX-License-Identifier: Apache-2.0
#include "core/module_header.hpp"

#include <cstdio>
#include <cstring>

namespace zem {

namespace {

// A machine number has a meaning only together with its format: x86 is 0x014c in a PE file and 3
// in an ELF file, so lookups compare both.
struct MachineWord {
    ModuleFormat format;
    uint16_t machine;
    const char* name;
};

constexpr MachineWord kMachines[] = {
    {ModuleFormat::Pe, 0x014c, "x86"},   {ModuleFormat::Pe, 0x8664, "x86-64"}, {ModuleFormat::Pe, 0xaa64, "ARM64"},
    {ModuleFormat::Pe, 0x01c4, "ARM"},   {ModuleFormat::Elf, 3, "x86"},        {ModuleFormat::Elf, 62, "x86-64"},
    {ModuleFormat::Elf, 183, "ARM64"},   {ModuleFormat::Elf, 40, "ARM"},
};

// Reads byte by byte, low byte first, so p needs no alignment and the host's byte order does not
// matter: the bytes 64 86 give 0x8664.
uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The upper half is widened to unsigned before the shift, which would otherwise reach the sign bit
// of an int.
uint32_t Read32(const unsigned char* p) { return Read16(p) | static_cast<uint32_t>(Read16(p + 2)) << 16; }

}  // namespace

// Use *machine only after a true result: a PE file with an unknown magic fills it and still
// returns false.
bool ReadModuleMachine(const char* path, ModuleMachine* machine) {
    FILE* in = path != nullptr && path[0] != '\0' ? fopen(path, "rb") : nullptr;
    if (in == nullptr) return false;
    unsigned char head[64] = {};
    const size_t got = fread(head, 1, sizeof(head), in);
    bool known = false;
    // The machine number lies in bytes 18 and 19, hence at least 20 bytes. Byte 4 is the class, 1
    // for 32 bits and 2 for 64.
    if (got >= 20 && memcmp(head, "\x7f" "ELF", 4) == 0 && (head[4] == 1 || head[4] == 2)) {
        *machine = {ModuleFormat::Elf, head[4] == 1 ? 32 : 64, Read16(head + 18)};
        known = true;
    } else if (got == sizeof(head) && head[0] == 'M' && head[1] == 'Z') {
        // The PE header: its signature, the machine, and the optional
        // header's magic, which gives the bitness.
        unsigned char pe[26] = {};
        // The header's offset is in the last four of the 64 bytes read, which is why this branch
        // needs all of them.
        if (fseek(in, static_cast<long>(Read32(head + 0x3c)), SEEK_SET) == 0 && fread(pe, 1, sizeof(pe), in) == sizeof(pe) &&
            memcmp(pe, "PE\0\0", 4) == 0) {
            // The signature takes 4 bytes and the file header 20, so the magic starts at 24 and
            // ends with the 26 bytes read.
            const uint16_t magic = Read16(pe + 24);
            *machine = {ModuleFormat::Pe, magic == 0x20b ? 64 : 32, Read16(pe + 4)};
            known = magic == 0x10b || magic == 0x20b;
        }
    }
    fclose(in);
    return known;
}

ModuleMachine ThisLibraryMachine() {
#if defined(_WIN32)
    constexpr ModuleFormat format = ModuleFormat::Pe;
#else
    constexpr ModuleFormat format = ModuleFormat::Elf;
#endif
    const char* name =
#if defined(__x86_64__) || defined(_M_X64)
        "x86-64";
#elif defined(__i386__) || defined(_M_IX86)
        "x86";
#elif defined(__aarch64__)
        "ARM64";
#else
        "";
#endif
    // Stays 0 when no row has both this format and this name.
    uint16_t number = 0;
    for (const MachineWord& m : kMachines)
        if (m.format == format && strcmp(m.name, name) == 0) number = m.machine;
    return {format, static_cast<int>(sizeof(void*) * 8), number};
}

// The bitness is compared too, since an ELF file can carry the x86-64 number and still be of the
// 32-bit class.
bool SameMachine(const ModuleMachine& a, const ModuleMachine& b) {
    return a.format == b.format && a.bits == b.bits && a.machine == b.machine;
}

// The result is either a constant string or scratch itself, so scratch must live as long as the
// result is used. The fallback text, such as "machine 0x01c0", needs 15 bytes with its null; a
// smaller size cuts it.
const char* MachineName(const ModuleMachine& machine, char* scratch, uint32_t size) {
    for (const MachineWord& m : kMachines)
        if (m.format == machine.format && m.machine == machine.machine) return m.name;
    snprintf(scratch, size, "machine 0x%04x", static_cast<unsigned>(machine.machine));
    return scratch;
}

}  // namespace zem
