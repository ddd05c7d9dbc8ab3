// The system loader's own words for the load of file that just failed, as
// the library's debug log gives them, and what the file's headers add.
#pragma once

#include <string>

namespace zem::inspect {

std::string LastLoaderError(const std::string& file);

// On Windows, for a module file that is there but does not load: "it
// imports depends.dll, which the system's search ... does not find" (the
// loader says only that a module was not found). Empty when the file
// cannot be read, every library it imports loads, or elsewhere (the Linux
// loader names the missing library itself).
std::string MissingDependencies(const std::string& file);

}  // namespace zem::inspect
