// SPDX-License-Identifier: Apache-2.0
// zemlink-inspect: the command line around RunInspect.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/inspect/escaped_text.hpp"
#include "tools/inspect/inspect.hpp"
#include "zemlink_version.h"

#if defined(ZEM_LIBRARY_FROM_PROGRAM)
#  include <limits.h>
#  include <unistd.h>

#  include "platform/module_folder_posix.hpp"

// Installed, the inspector is in bin/ and the library, with its module
// folder, in lib/; in the build both are in one folder. Modules are looked
// for where the library beside which the program is installed looks.
static void UseInstalledLibraryFolder() {
    char program[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (n <= 0) return;
    program[n] = '\0';
    char* slash = strrchr(program, '/');
    if (slash == nullptr) return;
    *slash = '\0';
    const std::string folder = std::string(program) + "/" + ZEM_LIBRARY_FROM_PROGRAM;
    if (access((folder + "/" + ZEM_LIBRARY_FILE).c_str(), F_OK) == 0) zem::UseLibraryFolder(folder.c_str());
}
#endif

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("zemlink-inspect %s\n", ZEMLINK_VERSION_STRING);
        return 0;
    }
#if defined(ZEM_LIBRARY_FROM_PROGRAM)
    UseInstalledLibraryFolder();
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    zem::inspect::Output output;
    int code = zem::inspect::EXIT_NO_FILE;
    // Out of memory would otherwise end the program with the runtime's
    // own code, which on Windows is 3: a refusal to a script.
    try {
        code = zem::inspect::RunInspect(args, output);
    } catch (const std::exception& failure) {
        output.err += std::string("zemlink-inspect: stopped: ") + failure.what() + "\n";
    }
    fputs(zem::inspect::EscapedText(output.out).c_str(), stdout);
    fputs(zem::inspect::EscapedText(output.err).c_str(), stderr);
    return code;
}
