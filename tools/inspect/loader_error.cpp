// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/loader_error.hpp"

#include "core/platform.hpp"
#include "tools/inspect/module_bytes.hpp"
#include "tools/inspect/module_exports.hpp"

#ifdef _WIN32
#  include <windows.h>
#endif

namespace zem::inspect {

namespace {
#ifdef _WIN32
unsigned long g_lastCode = 0;  // the system's code of the last failed load
#endif
}  // namespace

std::string LastLoaderError(const std::string& file) {
#ifdef _WIN32
    g_lastCode = GetLastError();
#endif
    char reason[1024];
    OsPlatform().DescribeLoadFailure(file.c_str(), reason, sizeof(reason));
    return reason[0] != '\0' ? reason : "the loader gave no reason";
}

bool LoadEndedByException() {
#ifdef _WIN32
    // The codes of the C++ exceptions of GCC ("CCG") and of Visual C++ ("msc").
    return g_lastCode == 0x20474343u || g_lastCode == 0xE06D7363u;
#else
    return false;
#endif
}

std::string LoadFailureCause(const std::string& file) {
#ifdef _WIN32
    if (LoadEndedByException())
        return "its initialisation (a constructor of its globals, or DllMain) let a C++ exception out, which the "
               "loader answered by failing the load: a module's initialisation does nothing that can fail";
    if (g_lastCode == ERROR_DLL_INIT_FAILED)
        return "its DllMain failed (returned FALSE at the load, as may a constructor of its globals or a library it "
               "imports): a module's DllMain returns TRUE and does nothing that can fail; it loads no library and "
               "starts no thread";
    // Loaded from here, each import is searched for as the module's own
    // imports were: the program's folder, the system folders, the current
    // folder, PATH.
    std::string missing;
    int count = 0;
    const std::string bytes = ModuleFileBytes(file);
    const FileLinks links = ReadFileLinks(bytes);
    // A module imports a few libraries; a file that names more is looked
    // at for its first ones only.
    constexpr size_t kMostImports = 256;
    for (size_t i = 0; i < links.imports.size() && i < kMostImports; ++i) {
        const std::string name(links.imports[i]);
        if (HMODULE library = LoadLibraryA(name.c_str())) {
            FreeLibrary(library);
            continue;
        }
        missing += (missing.empty() ? "" : ", ") + name;
        ++count;
    }
    if (count == 0) return {};
    const char* it = count == 1 ? "it" : "them";
    return "it imports " + missing + ", which the system's search (the program's folder, the system folders, the " +
           "current folder, PATH) does not find, or which in turn imports a library it does not find: put " + it +
           " beside the program, or link the module without " + it;
#else
    (void)file;
    return {};
#endif
}

}  // namespace zem::inspect
