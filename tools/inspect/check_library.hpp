// SPDX-License-Identifier: Apache-2.0
// The zemlink library itself, loaded into the process that checks a
// module, so that a module entry that looks the library's exports up (as
// it finds them in an application: GetModuleHandle and GetProcAddress on
// Windows, dlopen or dlsym on Linux) reaches the real library and its
// calls are answered as in the field.
#pragma once

#include <string>

namespace zem::inspect {

// Loads the library found beside the inspector (on Linux also in the
// lib/ folder beside its bin/, then by the loader's search) and keeps it
// loaded; the path loaded, or empty when none was found. Loads once.
std::string LoadLibraryForModules();

}  // namespace zem::inspect
