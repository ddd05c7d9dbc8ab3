#include "tools/inspect/loader_error.hpp"

#include "core/platform.hpp"

namespace zem::inspect {

std::string LastLoaderError(const std::string& file) {
    char reason[1024];
    OsPlatform().DescribeLoadFailure(file.c_str(), reason, sizeof(reason));
    return reason[0] != '\0' ? reason : "the loader gave no reason";
}

}  // namespace zem::inspect
