// zemlink-inspect: the command line around RunInspect.
#include <cstdio>
#include <cstring>

#include "tools/inspect/inspect.hpp"
#include "zemlink_version.h"

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("zemlink-inspect %s\n", ZEMLINK_VERSION_STRING);
        return 0;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    zem::inspect::Output output;
    const int code = zem::inspect::RunInspect(args, output);
    fputs(output.out.c_str(), stdout);
    fputs(output.err.c_str(), stderr);
    return code;
}
