// SPDX-License-Identifier: Apache-2.0
// The check command: drives a device module through the library as an
// application would (the open, optionally one call of each forwarded
// entry, the close), then as several applications' links would (two links
// at once, a close of an instance never given out, an open after the
// unload, calls from several threads), and names every fault of the
// module it sees. It runs the module in a child process, so that a module
// that ends, crashes or blocks its process is named too.
#pragma once

#include <string>
#include <vector>

#include "tools/inspect/inspect.hpp"
#include "tools/inspect/names.hpp"

namespace zem::inspect {

struct CheckOptions {
    std::string file;
    const OpenOperation* open = nullptr;
    const char* kind = "";
    LinkParams params{};
    bool calls = false;  // call each forwarded entry once
    double timeout = 0;  // seconds a call may take in the child
};

// Seconds a call may take, without --timeout.
inline constexpr double kDefaultTimeout = 5;

// One call of an entry, through the library.
struct CheckedCall {
    std::string entry;
    int32_t result = 0;
    bool reached = false;     // the library called the module's entry
    bool threw = false;       // a C++ exception came out of the call
    bool unreturned = false;  // the process ended inside it
    int removedBytes = -1;    // what the entry removed; -1 where not measured
    int expectedBytes = 0;    // what its prototype says
    std::string note;         // how the call was made, where it matters
};

// One step beyond the single pass: what was done, and what came of it.
struct CheckedStep {
    std::string step;
    std::string outcome;
};

struct CheckReport {
    CheckOptions options;
    std::vector<std::string> missing;    // required entries the module lacks
    bool thisLibrary = false;            // the file is the library: every open refuses it
    std::vector<std::string> notCalled;  // forwarded entries it does not export
    bool opened = false;
    bool handleWritten = false;
    uint16_t handleWord = 0;             // as the module's open entry left it
    LinkHandle handle = 0;               // as the application got it
    std::vector<CheckedCall> calls;      // the open, the forwarded entries, the close
    std::vector<CheckedStep> steps;      // two links, the stray close, the threads, the reopen
    std::string library;                 // the library the module's calls back reach; empty: none found
    std::string ending;                  // how the child ended, when it ended before its report
    bool stackMeasured = false;
    std::vector<std::string> faults;
    bool Clean() const { return faults.empty(); }
};

// False, with the loader's reason, when the module does not load.
bool CheckModule(const CheckOptions& options, CheckReport* report, std::string* reason);

std::string CheckText(const CheckReport& report);
std::string CheckJson(const CheckReport& report);

struct CommandLine;

// The check command, its command line parsed; the exit code.
int RunCheckCommand(const CommandLine& line, Output& output);
std::string CheckHelp();

}  // namespace zem::inspect
