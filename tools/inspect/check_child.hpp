// SPDX-License-Identifier: Apache-2.0
// Runs a command that loads a module in a child process and follows it
// through the lines it sends (check_events.hpp): on Linux a fork of this
// process in a process group of its own, on Windows this program again,
// with a pipe handle given by --child. Whatever the module does, the
// parent ends up knowing how the child ended and which call was under
// way; it ends the child (and, on Linux, every process the module forked)
// when a call does not return in time. Only the parent writes the report.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/inspect/inspect.hpp"

namespace zem::inspect {

struct ChildCall {
    int thread = 0;
    std::string entry;
    std::string words;  // the call and its arguments
    bool returned = false;
    int32_t result = 0;
    std::chrono::steady_clock::time_point started;
};

enum class ChildEnd {
    Reported,   // it sent its report
    Exited,     // it ended with an exit code of its own, without the report
    Signal,     // Linux: a signal ended it
    Exception,  // Windows: an exception no one handled ended it
    TimedOut,   // a call (or the load) did not return in time: ended by the parent
    NotStarted  // the child could not be started
};

struct ChildRun {
    ChildEnd end = ChildEnd::NotStarted;
    int code = 0;             // the report's exit code, the exit code, the signal or the exception code
    bool stackOverflow = false;
    std::string out, err;     // the child's report, when it sent one
    bool loading = false;     // a module load under way that did not finish
    std::string loadFile;
    std::vector<ChildCall> calls;
    std::vector<std::string> faults;  // those the child found before it ended
    std::vector<std::string> forks;   // entries a copy of the process returned from
    std::string problem;              // why it did not start

    // The call under way when the child ended: the last one started that
    // did not return, on the thread whose call has been under way longest;
    // null when none was.
    const ChildCall* Unreturned() const;
};

struct CommandLine;

// The command line again, as the Windows child gets it (with the pipe's
// handle behind --child).
std::vector<std::string> LineArguments(const CommandLine& line);

// The channel given by --child.
intptr_t ChannelOf(const std::string& value);

// In the child: runs the command and sends its report. The Windows child
// (a run with --child) calls it itself.
int RunAsChild(intptr_t channel, const std::function<int(Output&)>& run);

// args: the command line as given; timeout: seconds a call may take.
// run: what the Linux child runs (the command in this process).
ChildRun RunChild(const std::vector<std::string>& args, double timeout, const std::function<int(Output&)>& run);

}  // namespace zem::inspect
