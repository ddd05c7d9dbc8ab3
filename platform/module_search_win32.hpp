// SPDX-License-Identifier: Apache-2.0
// Windows: where a module name without a folder is looked for. The
// loader's own search takes it from the current folder too, and any
// document's folder can be current (one opened from a share): a DLL
// planted there would run as the module. So a bare name is looked for in
// the loader's order without the current folder, the application's folder,
// the system folders and PATH, and then in the library's own folder, where
// the packages put the modules. A name with a folder part, ".\NAME"
// included, goes to the loader as it is.
#pragma once

#include <cstdint>

#include "core/platform.hpp"

namespace zem {

// Null when the module could not be loaded; the thread's last error is
// then the loader's for the name.
ModuleHandle LoadModuleSafely(const char* fileName);

// The search done place by place, for a kernel without the loader's safe
// search (XP, Vista, 7 without its update): the bare name resolved to a
// full path in the application's folder, the system folder, the Windows
// folder, the absolute PATH entries and the folder of library (any module
// loaded from there), in that order, and that path loaded.
ModuleHandle LoadBareNameByOwnSearch(const char* fileName, ModuleHandle library);

// For the refusal of a bare name that was not found (the loader's error
// code): where it was looked for and, when the current folder holds it,
// how to load it from there on purpose; appended to out.
void AddBareNameNotes(const char* fileName, uint32_t code, char* out, uint32_t size);

}  // namespace zem
