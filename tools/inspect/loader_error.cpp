#include "tools/inspect/loader_error.hpp"

#include "core/platform.hpp"
#include "tools/inspect/module_exports.hpp"

#ifdef _WIN32
#  include <windows.h>
#endif

namespace zem::inspect {

std::string LastLoaderError(const std::string& file) {
    char reason[1024];
    OsPlatform().DescribeLoadFailure(file.c_str(), reason, sizeof(reason));
    return reason[0] != '\0' ? reason : "the loader gave no reason";
}

std::string MissingDependencies(const std::string& file) {
#ifdef _WIN32
    std::string missing;
    int count = 0;
    for (const std::string& name : ReadFileLinks(file).imports) {
        char found[MAX_PATH];
        if (name.empty() || SearchPathA(nullptr, name.c_str(), nullptr, sizeof(found), found, nullptr) != 0)
            continue;
        missing += (missing.empty() ? "" : ", ") + name;
        ++count;
    }
    if (count == 0) return {};
    return "it imports " + missing +
           ", which the system's search does not find (the program's folder, the current folder, the system folders, "
           "PATH): put " + (count == 1 ? "it" : "them") + " beside the program, or link the module without " +
           (count == 1 ? "it" : "them");
#else
    (void)file;
    return {};
#endif
}

}  // namespace zem::inspect
