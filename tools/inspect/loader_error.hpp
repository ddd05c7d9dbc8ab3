// The system loader's own words for the load that just failed.
#pragma once

#include <string>

namespace zem::inspect {

std::string LastLoaderError();

}  // namespace zem::inspect
