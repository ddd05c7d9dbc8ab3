// SPDX-License-Identifier: Apache-2.0
// The system loader's own words for the load of file that just failed, as
// the library's debug log gives them, and what the file's headers add.
#pragma once

#include <string>

namespace zem::inspect {

// Called at once after the failed load.
std::string LastLoaderError(const std::string& file);

// On Windows, for a module file that is there but did not load (at the
// last LastLoaderError), what the loader's words leave out: "it imports
// depends.dll, which the system's search ... does not find" (the loader
// says only that a module was not found), or that its DllMain failed.
// Empty when neither is the case, and elsewhere (the Linux loader names a
// missing library itself).
std::string LoadFailureCause(const std::string& file);

// Whether the last failed load failed because the module's initialisation
// let a C++ exception out (Windows, where the loader ends the load with the
// exception's code); false elsewhere, where the exception leaves the load.
bool LoadEndedByException();

}  // namespace zem::inspect
