// SPDX-License-Identifier: Apache-2.0
// The check command: drives a device module through the library as an
// application would (the open, optionally one call of each forwarded
// entry, the close) and names every fault of the module it sees.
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
};

// One call of an entry, through the library.
struct CheckedCall {
    std::string entry;
    int32_t result = 0;
    bool reached = false;     // the library called the module's entry
    bool threw = false;       // a C++ exception came out of the call
    int removedBytes = -1;    // what the entry removed; -1 where not measured
    int expectedBytes = 0;    // what its prototype says
    std::string note;         // how the call was made, where it matters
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
