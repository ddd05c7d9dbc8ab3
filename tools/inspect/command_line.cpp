// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/command_line.hpp"

namespace zem::inspect {

namespace {

// The size test comes first, so arg[1] exists when it is read. A lone "-" is a word, as "-1" is,
// while "-x" and "--kind" are options.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9'); }

const OptionSpec* FindOption(const Command& command, const std::string& name) {
    for (const OptionSpec& o : command.options)
        if (name == o.name) return &o;
    return nullptr;
}

// The option of any command, for options given before the command's name.
const OptionSpec* AnyOption(const std::vector<Command>& commands, const std::string& name, const Command** owner) {
    for (const Command& c : commands)
        if (const OptionSpec* o = FindOption(c, name)) {
            *owner = &c;
            return o;
        }
    return nullptr;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, const std::vector<Command>& commands, CommandLine* line,
                      std::string* problem) {
    std::vector<std::string> words;
    // The command kept beside each name serves the message at the end, which tells where a
    // misplaced option belongs.
    std::vector<std::pair<std::string, const Command*>> given;  // in order, with a command that has each
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line->help = true;
            continue;
        }
        if (!IsOption(arg)) {
            words.push_back(arg);
            continue;
        }
        // The split is at the first '=', so a value may hold more of them: "--a=b=c" gives "b=c".
        // Without one, find returns npos and substr takes the whole argument.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Command* owner = nullptr;
        // The command's word may come after its options, so the name is looked up in every command
        // here and checked against the chosen one below.
        const OptionSpec* option = AnyOption(commands, name, &owner);
        if (option == nullptr) {
            *problem = "unknown option " + name;
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!option->takesValue) {
                *problem = name + " takes no value";
                return false;
            }
            value = arg.substr(equals + 1);
        } else if (option->takesValue) {
            if (i + 1 == args.size()) {
                *problem = name + " takes a value";
                return false;
            }
            // The next argument is the value whatever it looks like, "--help" included; moving i
            // on keeps the loop from reading it again.
            value = args[++i];
        }
        // An option given twice keeps its last value.
        line->values[name] = value;
        given.emplace_back(name, owner);
    }
    if (!words.empty()) {
        for (const Command& c : commands)
            if (words[0] == c.name) line->command = &c;
        // With help asked for, an unknown word is no error: command stays null and the word stays
        // in words.
        if (line->command == nullptr && !line->help) {
            *problem = "unknown command " + words[0];
            return false;
        }
        if (line->command != nullptr) words.erase(words.begin());
    }
    line->words = words;
    if (line->command == nullptr) {
        if (!line->help) *problem = "no command given";
        // True can thus come with a null command, when help alone was asked for; a caller must
        // test command before using it.
        return line->help;
    }
    for (const auto& [name, owner] : given)
        if (FindOption(*line->command, name) == nullptr) {
            *problem = name + " is not an option of " + line->command->name + " (it is one of " + owner->name + ")";
            return false;
        }
    return true;
}

int UsageError(const Command* command, const std::string& problem, Output& output) {
    const std::string prefix = command != nullptr ? command->errorPrefix : "zemlink-inspect";
    output.err += prefix + ": " + problem + "\n";
    output.err += "Try '" + prefix + " --help'.\n";
    return EXIT_USAGE;
}

}  // namespace zem::inspect
