// The system loader's own words for the load of file that just failed, as
// the library's debug log gives them.
#pragma once

#include <string>

namespace zem::inspect {

std::string LastLoaderError(const std::string& file);

}  // namespace zem::inspect
