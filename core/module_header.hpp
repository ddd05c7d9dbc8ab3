// SPDX-License-Identifier: Apache-2.0
// The machine a module file is built for, read from its PE or ELF header,
// so that a module of another machine type or bitness than this library is
// named as such instead of with the loader's terse refusal.
#pragma once

#include <cstdint>

namespace zem {

enum class ModuleFormat : uint8_t { Pe, Elf };

struct ModuleMachine {
    ModuleFormat format;
    int bits;          // 32 or 64
    uint16_t machine;  // the header's machine number
};

// False when the file cannot be read or has neither header.
bool ReadModuleMachine(const char* path, ModuleMachine* machine);

// What this library itself is built for.
ModuleMachine ThisLibraryMachine();

bool SameMachine(const ModuleMachine& a, const ModuleMachine& b);

// "x86", "x86-64", "ARM64", ... or "machine 0x1234".
const char* MachineName(const ModuleMachine& machine, char* scratch, uint32_t size);

}  // namespace zem
