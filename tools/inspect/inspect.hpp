// SPDX-License-Identifier: Apache-2.0
// The inspector: explains in words what the library would do with a device
// module or a configuration file, using the library's own code and tables.
#pragma once

#include <string>
#include <vector>

namespace zem::inspect {

// Exit codes.
enum : int {
    EXIT_REPORTED = 0,   // the report was written and shows nothing refused
    EXIT_NO_FILE = 1,    // the module or configuration file cannot be used
    EXIT_USAGE = 2,      // bad arguments
    EXIT_REFUSED = 3,    // written, and it shows a refusal: the open asked for
                         // (or every open) refuses the module, or a device the
                         // library would not open
    EXIT_WARNED = 4,     // config --strict: nothing refused, but warnings
};

struct Output {
    std::string out;  // the report
    std::string err;  // errors, for the person at the terminal
};

// Runs one command line (without the program name).
int RunInspect(const std::vector<std::string>& args, Output& output);

}  // namespace zem::inspect
