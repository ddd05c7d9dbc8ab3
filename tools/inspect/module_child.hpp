// SPDX-License-Identifier: Apache-2.0
// A module's load in a child process: loading a module runs its
// initialisation, which may end the process, crash or wait; the parent
// then names it as the module's fault instead of ending with it. The
// module and list commands load modules so.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/inspect/inspect.hpp"

namespace zem::inspect {

struct CommandLine;

// Runs load (the work of a command that loads file, in this process) as
// --in-process and --child say: by default in a child process, which on
// Windows is the inspector again with args (the command line that makes
// it do the same work). A load that ended the child, or let a C++
// exception out, goes to fault in words: its output and exit code then
// stand for the load's.
int RunLoadInChild(const CommandLine& line, const std::vector<std::string>& args, const std::string& file,
                   const std::function<int(Output&)>& load,
                   const std::function<int(const std::string& fault, Output&)>& fault, Output& output);

// The module command so: inspect is its work in this process.
int RunModuleInChild(const CommandLine& line, const std::string& file, bool json,
                     const std::function<int(Output&)>& inspect, Output& output);

}  // namespace zem::inspect
