// SPDX-License-Identifier: Apache-2.0
// Loading a module file, finding its entries, letting it go, and naming
// why a load failed: the system loader's calls, the same for the library
// and the tracer. Where a bare name is looked for is the caller's: this
// takes the name as it is.
#pragma once

#include <cstdint>

namespace zem {

using ModuleHandle = void*;      // null: no module
using EntryAddress = void (*)(); // null: the module lacks the entry

// Null when the file could not be loaded; DescribeLoadFailure then says why.
// On Linux the module's calls to its own entries stay in it (RTLD_DEEPBIND),
// as the Windows loader binds a DLL's, except under a sanitizer runtime,
// which refuses that.
ModuleHandle LoadModuleFile(const char* fileName);
EntryAddress FindModuleEntry(ModuleHandle module, const char* name);
void UnloadModuleFile(ModuleHandle module);
// False when a module's calls to its own entries may reach exports of the
// same names elsewhere in the process instead.
bool ModulesBindToThemselves();

// The loader's own words for the load of fileName that has just failed on
// this thread (NUL-terminated in size bytes; empty when it gave none).
void DescribeLoadFailure(const char* fileName, char* out, uint32_t size);
// The full path of the file a loaded module came from; empty when unknown.
void ModuleFilePath(ModuleHandle module, char* out, uint32_t size);

// The start of the loaded file that holds an address (the same for all the
// code of one file), null when none does; and that file's name.
const void* ImageOf(const void* address);
void ImageFilePath(const void* address, char* out, uint32_t size);

}  // namespace zem
