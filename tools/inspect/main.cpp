// zemlink-inspect: the command line around RunInspect.
#include <cstdio>

#include "tools/inspect/inspect.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    zem::inspect::Output output;
    const int code = zem::inspect::RunInspect(args, output);
    fputs(output.out.c_str(), stdout);
    fputs(output.err.c_str(), stderr);
    return code;
}
