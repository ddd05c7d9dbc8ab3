// SPDX-License-Identifier: Apache-2.0
// zemlink-inspect: the command line around RunInspect.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/inspect/escaped_text.hpp"
#include "tools/inspect/inspect.hpp"
#include "zemlink_version.h"

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("zemlink-inspect %s\n", ZEMLINK_VERSION_STRING);
        return 0;
    }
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
