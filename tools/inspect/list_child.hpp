// SPDX-License-Identifier: Apache-2.0
// The list command's loads, each kind's in a child process of its own (as
// the module command's): a module whose initialisation ends, crashes,
// hangs or throws is named in its kind's entry, and the list goes on with
// the other kinds. The child sends the load back as lines of the event
// form: where the module was found or why not, and each open's verdict.
#pragma once

#include <string>
#include <vector>

#include "tools/inspect/inspect.hpp"
#include "tools/inspect/list_report.hpp"

namespace zem::inspect {

struct CommandLine;

// The list command as --in-process and --child say; settings are those
// of its command line.
int RunList(const CommandLine& line, const std::vector<ListSetting>& settings, Output& output);

// A kind's load as the child sends it, and read back into m (false when
// the lines hold no load).
std::string LoadLines(const ListedModule& m);
bool ReadLoadLines(const std::string& lines, ListedModule* m);

}  // namespace zem::inspect
