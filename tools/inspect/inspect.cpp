// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/inspect.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if !defined(_WIN32)
#include <filesystem>
#endif

#include "core/environment_overrides.hpp"
#include "core/os/paths.hpp"
#include "core/platform.hpp"
#include "core/refusal_reasons.hpp"
#include "core/os/text_buffer.hpp"
#include "tools/inspect/check_report.hpp"
#include "tools/inspect/command_line.hpp"
#include "tools/inspect/config_report.hpp"
#include "tools/inspect/file_bytes.hpp"
#include "tools/inspect/ini_sections.hpp"
#include "tools/inspect/kind_words.hpp"
#include "tools/inspect/list_child.hpp"
#include "tools/inspect/module_child.hpp"
#include "tools/inspect/module_report.hpp"

namespace zem::inspect {

namespace {

// Shared by module, config and list; check has its own text. Options and exit codes are spelled
// out by hand here, so a change to Commands() or to what the Run functions return needs one here
// too. The --child and --child-slot options of that table are not listed.
constexpr const char* kHelp =
    "Usage: zemlink-inspect [--json] module FILE [--kind KIND]\n"
    "       zemlink-inspect [--json] [--strict] config FILE [DEVICE...]\n"
    "       zemlink-inspect check MODULE --kind KIND [--params FILE] [--calls] [--json]\n"
    "                             [--timeout SECONDS] [--in-process]\n"
    "       zemlink-inspect [--json] list [SETTING=NAME...]\n"
    "\n"
    "Explains what the zemlink library would do, using its own code and tables.\n"
    "\n"
    "  module FILE   Loads the device module FILE as the library loads it and\n"
    "                shows, for each of the eight opens, whether it would accept\n"
    "                the module and which required entries it lacks. A name\n"
    "                without a folder is found by the system loader's own\n"
    "                search, as the library's is: write ./NAME for this folder.\n"
    "                It also names entries exported only with decorated or C++\n"
    "                names, libraries a module needs that cannot be found,\n"
    "                a file for another machine type or bitness, the library\n"
    "                file itself, and entries the module calls through the\n"
    "                dynamic linker although it defines them.\n"
    "  --kind KIND   The report for one open alone: serial, pccard, tcpip,\n"
    "                tcpip-listen, serial-h, usb, serial-n, wireless (the\n"
    "                hyphen may be left out), or an open's name.\n"
    "  config FILE   Reads the configuration file FILE as InitZEM reads it and\n"
    "                shows, for each DEVICE number (every device the file has a\n"
    "                section for when none is given), the entry used, the\n"
    "                decoded parameters, the open and module file it leads to,\n"
    "                or the result code and the reason the device is refused;\n"
    "                and warns of what the reader accepts but was hardly meant.\n"
    "  check MODULE  Opens, uses and closes links on MODULE through the library,\n"
    "                in a child process, and names every fault of the module\n"
    "                (check --help).\n"
    "  list          Shows, for each kind, the module file the library would load\n"
    "                now (default, setting or override), where the loader finds\n"
    "                it or why not, and which opens would accept it; the\n"
    "                configuration file InitZEM would read and where it is\n"
    "                found; the overrides in force. SETTING=NAME makes a setting\n"
    "                first, as an application would: SetSerialDLL=./my_module.so,\n"
    "                SetINIFile=site.ini. Each kind's module is loaded in a child\n"
    "                process of its own, as the module command loads it.\n"
    "\n"
    "  --json        Writes the report as one JSON object, for scripts.\n"
    "  --strict      config: any warning makes the exit code 4.\n"
    "  --in-process  module, check, list: loads the module in this process, for\n"
    "                a debugger (by default a child process loads it, so that a\n"
    "                constructor that ends the process is named as the fault).\n"
    "  --help        Writes this text.\n"
    "An option's value follows it or an '=': --kind serial, --kind=serial.\n"
    "\n"
    "Exit codes:\n"
    "  0  report written: the open asked for with --kind accepts the module, or\n"
    "     at least one open does; every device asked for would open\n"
    "  1  the module cannot be loaded, or the configuration file cannot be read\n"
    "  2  bad arguments\n"
    "  3  report written: the open asked for (or every open) refuses the module,\n"
    "     or a device would be refused\n"
    "  4  config --strict: nothing refused, but there are warnings\n";

// Command entries hold a function for their help, so the constant is wrapped in one.
std::string MainHelp() { return kHelp; }

// Takes decimal text only as a whole: "12x" fails at the x and "40000" at the range. On failure
// *device is left as it was.
bool ParseDevice(const std::string& text, int* device) {
    // strtol turns an empty string into 0 with end at the terminator, which would otherwise pass
    // as device 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would refuse
    // a good number.
    errno = 0;
    const long value = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT16_MIN || value > INT16_MAX) return false;
    *device = static_cast<int>(value);
    return true;
}

// The whole file, or false with the reason.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* reason) {
    int error = 0;
    // Every case but Unreadable returns from inside the switch; only that one has an errno worth
    // turning into text, so it falls out to the lines below.
    switch (ReadFileBytes(path, text, &error)) {
        case FileRead::Read: return true;
        // The shift turns bytes into MB: 64u << 20 becomes 64 again, so the message follows the
        // constant.
        case FileRead::TooLarge:
            *reason = "it is larger than " + std::to_string(kLargestFile >> 20) + " MB, which no configuration file is";
            return false;
        case FileRead::NotRegular:
            *reason = "it is " + SpecialFileText(path) +
                      ", not a regular file: the library's reader reads it as a file without keys, so InitZEM "
                      "refuses every device with 40 (ERR_BAD_CONFIG)";
            return false;
        case FileRead::Unreadable: break;
    }
    *reason = OpenErrorText(error);
    return false;
}

// A null open asks about all opens, otherwise about that one alone. The exit code comes from the
// verdicts in the report, so text and JSON output give the same code.
int RunModule(const std::string& file, const OpenOperation* open, bool json, Output& output) {
    ModuleReport report;
    LoadFailure failure;
    if (!InspectModule(file, open, &report, &failure)) {
        output.err += LoadFailureText(file, failure);
        // Stays empty when there is nothing to add about a name without a folder; the length is
        // the test for that.
        FixedText<1024> bare;
        AddBareNameInCurrentFolder(bare, file.c_str());
        if (bare.Length() > 0) output.err += std::string(bare.Text()) + "\n";
        // The message on err is written in either mode; with --json a script also gets an object
        // on out, where it would look for the report.
        if (json) output.out += LoadFailureJson(file, failure);
        return EXIT_NO_FILE;
    }
    output.out += json ? ModuleJson(report) : ModuleText(report);
    // One accepting open is enough for success, even if the others refuse the module. A report
    // with no accepting verdict ends as refused.
    for (const OpenVerdict& v : report.opens)
        if (v.Accepted()) return EXIT_REPORTED;
    return EXIT_REFUSED;
}

// A full path without "." and ".." parts (Windows' full paths have none;
// the standard library's file code would bring imports old Windows lacks).
std::string Normal(const char* path) {
#if defined(_WIN32)
    return path;
#else
    // Works on the text alone, without following links: "/etc/./zem/../site.ini" becomes
    // "/etc/site.ini". ReaderNote and OtherFileHere compare paths as strings, so both sides have
    // to go through here first.
    return std::filesystem::path(path).lexically_normal().string();
#endif
}

// The folder part of a path the reader was given or found.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    // "/etc/site.ini" gives "/etc", and a bare name gives ".". A separator at position 0 is kept,
    // because cutting it off would leave an empty folder for "/site.ini".
    return slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

#if defined(_WIN32)
bool HasFolderPart(const std::string& file) { return file.find_first_of("\\/") != std::string::npos; }
#endif

// The file the library's reader reads for the name, where that is not the
// file of the name in this folder: a name without a folder on Windows, a
// name written for Windows on Linux.
std::string ReaderNote(const std::string& file, const std::string& path) {
    char here[4096];
    FullPathOf(file.c_str(), here, sizeof(here));
    // path was already normalised by RunConfig. Equal strings mean the reader uses the file the
    // user named, so there is nothing to say, and the empty result tells the caller so.
    if (path == Normal(here)) return "";
#if defined(_WIN32)
    if (!HasFolderPart(file))
        return "InitZEM looks for a name without a folder in the Windows folder only: it reads " + path;
#endif
    return "no file is named " + file + "; the reader reads " + path + ", as Windows would";
}

// On Windows, a name without a folder whose file in this folder InitZEM
// does not read; empty elsewhere.
std::string OtherFileHere(const std::string& file, const std::string& path) {
#if defined(_WIN32)
    char here[4096];
    FullPathOf(file.c_str(), here, sizeof(here));
    const FileState state = ProbeFile(file.c_str());
    // All three must hold: the name has no folder, the reader goes elsewhere, and a file of that
    // name is really here. An empty file counts too, since it can be mistaken for the one being
    // read just as well.
    if (!HasFolderPart(file) && path != Normal(here) && (state == FileState::Readable || state == FileState::Empty))
        return "the current folder holds " + file + " too, which InitZEM does not read under this name: an "
               "application names it .\\" + file + " (SetINIFile), and so does the inspector";
#else
    (void)file;
    (void)path;
#endif
    return "";
}

// Finds the file, scans its sections, has the devices inspected, then adds the notes about which
// file was read. Those additions must come before the report is written and before the exit code
// is chosen, since both depend on the report's lists.
int RunConfig(const std::string& file, const std::vector<int>& asked, bool json, bool strict, Output& output) {
    // The file the library's reader reads, found as it finds it.
    char found[4096];
    // The resolved path serves the reading and the messages here. InspectConfig below is given the
    // name as typed, not this path.
    ConfigFilePath(file.c_str(), found, sizeof(found));
    const std::string path = Normal(found);
    std::string text, reason;
    if (!ReadWholeFile(path, &text, &reason)) {
        // What keeps the report from being written comes first, with where
        // the reader looked: InitZEM refuses every device of it with 40.
        const std::string other = OtherFileHere(file, path);
        // Added to the reason before either output is built, so the text and the JSON both carry
        // it.
        if (!other.empty()) reason += "; " + other;
        output.err += "zemlink-inspect: cannot read configuration file " + file + " (looked for in " + FolderOf(path) +
                      "): " + reason + "\n";
        if (json) output.out += ConfigReadFailureJson(file, path, FolderOf(path), reason);
        return EXIT_NO_FILE;
    }
    const DeviceSections sections = FindDeviceSections(text);
    // With no numbers asked for, the devices found in the file are used, ascending and without
    // duplicates. Numbers given on the command line are passed on as typed, whether or not the
    // file has a section for them.
    ConfigReport report = InspectConfig(file, asked.empty() ? sections.devices : asked, sections);
    // Put at the front, so that which file was read is known before anything said about its
    // contents.
    if (const std::string note = ReaderNote(file, path); !note.empty()) report.notes.insert(report.notes.begin(), note);
    // Being an ordinary warning, this one alone is enough to make --strict return EXIT_WARNED.
    if (const std::string other = OtherFileHere(file, path); !other.empty())
        report.warnings.insert(report.warnings.begin(), ConfigWarning{"other-file-here", other, 0, false});
    output.out += json ? ConfigJson(report) : ConfigText(report);
    // A refusal outranks warnings: with one refused device and two warnings, --strict still
    // returns EXIT_REFUSED.
    if (!report.AllOpen()) return EXIT_REFUSED;
    return strict && !report.warnings.empty() ? EXIT_WARNED : EXIT_REPORTED;
}

int RunModuleCommand(const CommandLine& line, Output& output) {
    const Command* self = line.command;
    if (line.words.size() != 1) return UsageError(self, "module takes one FILE", output);
    const std::string kind = line.Value("--kind");
    // Null can mean that no kind was given or that the word is unknown. The next test tells them
    // apart by the text, so that a misspelt kind is an error and not a report on all opens.
    const OpenOperation* open = kind.empty() ? nullptr : OpenOfKindWord(kind);
    if (!kind.empty() && open == nullptr)
        return UsageError(self, "unknown kind " + kind + " (" + KindWordList() + ", or an open's name)", output);
    const std::string file = line.words[0];
    const bool json = line.Has("--json");
    // The work is handed over as a function, so RunModuleInChild settles where it runs. The lambda
    // holds copies of file, open and json, and writes to the Output it is given, which need not be
    // this function's.
    return RunModuleInChild(line, file, json, [=](Output& out) { return RunModule(file, open, json, out); }, output);
}

int RunConfigCommand(const CommandLine& line, Output& output) {
    const Command* self = line.command;
    if (line.words.empty()) return UsageError(self, "config takes a FILE and device numbers", output);
    std::vector<int> devices;
    // Word 0 is the FILE, so numbers start at 1. One bad number ends the command before the file
    // is looked at.
    for (size_t i = 1; i < line.words.size(); ++i) {
        int device = 0;
        if (!ParseDevice(line.words[i], &device))
            return UsageError(self, "not a device number (-32768 to 32767): " + line.words[i], output);
        devices.push_back(device);
    }
    // An empty devices list is valid here: RunConfig takes it as every device the file describes.
    return RunConfig(line.words[0], devices, line.Has("--json"), line.Has("--strict"), output);
}

int RunListCommand(const CommandLine& line, Output& output) {
    std::vector<ListSetting> settings;
    for (const std::string& word : line.words) {
        // Split at the first '=', so a value may contain more of them: "SetINIFile=a=b.ini" sets
        // SetINIFile to "a=b.ini". "=x" is refused for want of a setting, while "SetINIFile="
        // passes with an empty value.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0)
            return UsageError(line.command, "list takes settings as SETTING=NAME: " + word, output);
        // Kept in the order typed; whether the setting exists is not checked here.
        settings.push_back({word.substr(0, equals), word.substr(equals + 1)});
    }
    return RunList(line, settings, output);
}

// The commands and the options each takes.
const std::vector<Command>& Commands() {
    // The flag beside each option says whether it takes a value. The table is static because
    // line.command points to an entry and is used long after parsing. A new option must be listed
    // under each command that takes it.
    static const std::vector<Command> kCommands = {
        {"module", {{"--json", false}, {"--kind", true}, {"--in-process", false}, {"--child", true}},
         "zemlink-inspect", MainHelp, RunModuleCommand},
        {"config", {{"--json", false}, {"--strict", false}}, "zemlink-inspect", MainHelp, RunConfigCommand},
        {"check", {{"--json", false}, {"--kind", true}, {"--params", true}, {"--calls", false}, {"--timeout", true},
                   {"--in-process", false}, {"--child", true}},
         "zemlink-inspect check", CheckHelp, RunCheckCommand},
        {"list", {{"--json", false}, {"--in-process", false}, {"--child", true}, {"--child-slot", true}},
         "zemlink-inspect", MainHelp, RunListCommand},
    };
    return kCommands;
}

}  // namespace

// Parses the arguments, then hands over to the chosen command's function. Text is collected in
// output and the exit code is returned; nothing is printed here.
int RunInspect(const std::vector<std::string>& args, Output& output) {
    // The inspector loads the very file it is told to: the environment's
    // overrides are for applications (list reports them).
    LoadWithoutOverrides();
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine(args, Commands(), &line, &problem)) return UsageError(line.command, problem, output);
    // Handled before the command runs, so "module --help" works without the FILE that
    // RunModuleCommand insists on.
    if (line.help) {
        // The command is null when help was asked for without naming one.
        output.out += line.command != nullptr ? line.command->help() : MainHelp();
        return EXIT_REPORTED;
    }
    // Relies on a successful parse without help having set a command; there is no null test here.
    return line.command->run(line, output);
}

}  // namespace zem::inspect
