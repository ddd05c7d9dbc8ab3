// SPDX-License-Identifier: Apache-2.0
// How a child process that ran a module ended before its report, in
// words: the call under way (or the module's load), what happened to the
// process, and the fix.
#pragma once

#include <string>

#include "tools/inspect/check_child.hpp"

namespace zem::inspect {

// What happened, as "ended the process with exit code 0 (as exit(0) does)".
std::string HowChildEnded(const ChildRun& run, double timeout);

// The fault: the entry (or the load) that ended the child, and the fix.
std::string ChildEndingFault(const ChildRun& run, double timeout);

// A module whose initialisation let a C++ exception out of the load.
std::string LoadExceptionFault(const std::string& file);

// A copy of the process that an entry made with fork came back from it.
std::string ForkFault(const std::string& entry);

}  // namespace zem::inspect
