// SPDX-License-Identifier: Apache-2.0
// The inspector's command line: one table of commands, each naming the
// options it takes, and one parser for all of them. An option with a value
// is written "--kind serial" or "--kind=serial", before or after the
// command's words; a word that starts with '-' and a digit is a word (a
// negative device number).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/inspect/inspect.hpp"

namespace zem::inspect {

struct OptionSpec {
    const char* name;  // "--kind"
    bool takesValue;
};

struct CommandLine;

struct Command {
    const char* name;
    std::vector<OptionSpec> options;
    // Where its errors start ("zemlink-inspect check") and its help.
    const char* errorPrefix;
    std::string (*help)();
    int (*run)(const CommandLine& line, Output& output);
};

struct CommandLine {
    const Command* command = nullptr;
    std::vector<std::string> words;             // the command's arguments that are no options
    std::map<std::string, std::string> values;  // the options given; "" for one without a value
    bool help = false;

    bool Has(const char* option) const { return values.count(option) != 0; }
    std::string Value(const char* option) const {
        const auto v = values.find(option);
        return v != values.end() ? v->second : std::string();
    }
};

// The command line, or false with the problem in words.
bool ParseCommandLine(const std::vector<std::string>& args, const std::vector<Command>& commands, CommandLine* line,
                      std::string* problem);

// A usage error of the command (or of the inspector, for none): the
// problem, and where help is; EXIT_USAGE.
int UsageError(const Command* command, const std::string& problem, Output& output);

}  // namespace zem::inspect
