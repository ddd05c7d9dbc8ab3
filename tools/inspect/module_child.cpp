// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/module_child.hpp"

#include "tools/inspect/check_child.hpp"
#include "tools/inspect/check_ending.hpp"
#include "tools/inspect/check_events.hpp"
#include "tools/inspect/check_report.hpp"
#include "tools/inspect/command_line.hpp"
#include "tools/inspect/json_writer.hpp"
#include "tools/inspect/loader_error.hpp"

namespace zem::inspect {

namespace {

// Carries out a module's load in this process or in a child, and turns a load that ended its child
// or let an exception out into words and an exit code. One lambda, loading, serves each way of
// running: it sends an event before the load and another after it, and holds the output back until
// the outcome is known. RunModuleInChild passes LoadFault as the handler for the module command.
int LoadFault(const std::string& file, bool json, const std::string& fault, Output& output) {
    if (json) {
        JsonWriter writer;
        writer.BeginObject();
        writer.Key("command").String("module");
        writer.Key("file").String(file);
        writer.Key("loaded").Bool(false);
        writer.Key("load_fault").String(fault);
        writer.EndObject();
        output.out += writer.Text() + "\n";
    } else {
        output.out += "Module " + file + "\n  fault: " + fault + "\n";
    }
    return EXIT_REFUSED;
}

}  // namespace

int RunLoadInChild(const CommandLine& line, const std::vector<std::string>& args, const std::string& file,
                   const std::function<int(Output&)>& load,
                   const std::function<int(const std::string& fault, Output&)>& fault, Output& output) {
    // Nothing but the module's load and unload runs its code.
    const auto loading = [&](Output& out) {
        SendEvent(kEventLoad, {file});
        int code = EXIT_REFUSED;
        try {
            // Gathered apart, so that a load that turns out to be a fault leaves none of its own
            // text beside the fault's.
            Output own;
            code = load(own);
            // Here the loader caught the exception and load returned normally, so the catch below
            // sees nothing. The exit code is tested first because the recorded loader code is that
            // of the last failed load, not necessarily of this one.
            if (code == EXIT_NO_FILE && LoadEndedByException()) return fault(LoadExceptionFault(file), out);
            out.out += own.out;
            out.err += own.err;
        } catch (...) {
            return fault(LoadExceptionFault(file), out);
        }
        SendEvent(kEventLoaded, {});
        return code;
    };
    // Tested before RunChild: a child started with the same arguments would otherwise start a
    // child of its own.
    if (line.Has("--child")) return RunAsChild(ChannelOf(line.Value("--child")), loading);
    if (line.Has("--in-process")) return loading(output);
    ChildRun run = RunChild(args, kDefaultTimeout, loading);
    if (run.end == ChildEnd::NotStarted) {
        output.err += "zemlink-inspect: cannot load the module in a child process: " + run.problem +
                      " (--in-process loads it in this one)\n";
        return EXIT_NO_FILE;
    }
    if (run.end == ChildEnd::Reported) {
        output.out += run.out;
        output.err += run.err;
        return run.code;
    }
    // The child ended without a report, so the load is taken as what it was doing, and
    // ChildEndingFault gets the file along with the way it ended.
    run.loading = true;
    run.loadFile = file;
    return fault(ChildEndingFault(run, kDefaultTimeout), output);
}

int RunModuleInChild(const CommandLine& line, const std::string& file, bool json,
                     const std::function<int(Output&)>& inspect, Output& output) {
    return RunLoadInChild(
        line, LineArguments(line), file, inspect,
        [&](const std::string& fault, Output& out) { return LoadFault(file, json, fault, out); }, output);
}

}  // namespace zem::inspect
