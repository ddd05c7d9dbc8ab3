// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/check_library.hpp"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>

#  include <filesystem>
#  include <vector>
#  include <system_error>
#endif

namespace zem::inspect {

namespace {

std::string Load() {
#if defined(_WIN32)
    // The folder of the program comes first in the system's search: the
    // library beside the inspector, as the packages place them.
    HMODULE library = LoadLibraryA("zemlink.dll");
    if (library == nullptr) return "";
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(library, path, sizeof(path));
    return length > 0 && length < sizeof(path) ? std::string(path, length) : std::string("zemlink.dll");
#else
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::string> candidates;
    if (!error) {
        const std::filesystem::path folder = program.parent_path();
        candidates.push_back((folder / "libzemlink.so.0").string());
        candidates.push_back((folder.parent_path() / "lib" / "libzemlink.so.0").string());
    }
    candidates.push_back("libzemlink.so.0");
    for (const std::string& candidate : candidates) {
        // Global, so that a lookup in the process's scope finds it too.
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr) continue;
        Dl_info info{};
        void* symbol = dlsym(library, "InitCommLink");
        if (symbol != nullptr && dladdr(symbol, &info) != 0 && info.dli_fname != nullptr) return info.dli_fname;
        return candidate;
    }
    return "";
#endif
}

}  // namespace

std::string LoadLibraryForModules() {
    static const std::string path = Load();
    return path;
}

}  // namespace zem::inspect
