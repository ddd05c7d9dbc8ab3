// SPDX-License-Identifier: Apache-2.0
// The module command in a child process: loading a module runs its
// initialisation, which may end the process, crash or wait; the parent
// then names it as the module's fault instead of ending with it.
#pragma once

#include <functional>
#include <string>

#include "tools/inspect/inspect.hpp"

namespace zem::inspect {

struct CommandLine;

// Runs inspect (the module command in this process) as --in-process and
// --child say: by default in a child, reporting a load that ended it.
int RunModuleInChild(const CommandLine& line, const std::string& file, bool json,
                     const std::function<int(Output&)>& inspect, Output& output);

}  // namespace zem::inspect
