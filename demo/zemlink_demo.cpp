// SPDX-License-Identifier: Apache-2.0
// zemlink demo: opens a serial link on the stand-in device module, makes a
// call on it, closes it, and says what happened at each step.
//
//   zemlink_demo [MODULE]   (MODULE: the serial module file; by default the
//                            stand-in module beside this program)
#include <cstdio>
#include <string>

#include "zemlink.h"
#include "zemlink_results.h"

namespace {

std::string StandinBeside([[maybe_unused]] const char* program) {
#if defined(_WIN32)
    // Windows looks in the program's folder first; a bare name also keeps
    // within the length a module name may have, which the full path of a
    // deep folder would pass.
    return "zemlink_standin.dll";
#else
    std::string path(program);
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    return folder + "/zemlink_standin.so";
#endif
}

int Report(const char* step, int32_t result) {
    char meaning[160];
    zemlink_describe_result(result, meaning, sizeof(meaning));
    std::printf("%-36s -> %d (%s)\n", step, static_cast<int>(result), meaning);
    return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string module = argc > 1 ? argv[1] : StandinBeside(argv[0]);
    std::printf("serial module: %s\n", module.c_str());
    if (Report("SetSerialDLL", SetSerialDLL(module.c_str())) != 0) return 1;

    LinkParams params{};
    params.Serial.ComPort = 0;   // COM1
    params.Serial.BaudCode = 5;  // 115200 baud in the module's codes
    LinkHandle link = 0;
    if (Report("InitCommLink (COM1)", InitCommLink(&link, &params)) != 0) return 1;
    std::printf("  link handle 0x%04X: kind 0x%04X, instance %u\n", static_cast<unsigned>(static_cast<uint16_t>(link)),
                static_cast<unsigned>(link & KIND_MASK), static_cast<unsigned>(link & INSTANCE_MASK));

    int failures = Report("InitDataLink on the link", InitDataLink(link, 0));
    failures += Report("InitDataLink on a handle of no kind", InitDataLink(0x6001, 0)) == 0 ? 1 : 0;
    failures += Report("RestoreCommLink", RestoreCommLink(link));
    failures += Report("InitDataLink after the close", InitDataLink(link, 0)) == 0 ? 1 : 0;
    std::printf(failures == 0 ? "demo finished: the link went from open to close\n" : "demo failed\n");
    return failures == 0 ? 0 : 1;
}
