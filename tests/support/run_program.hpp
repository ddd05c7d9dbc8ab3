// SPDX-License-Identifier: Apache-2.0
// Runs a program of the build as a child process and collects its exit
// code, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace zem::test {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// program: a program of the build's program folder (kHere), or a path
// from that folder, without the ".exe"; it runs in the test's working
// folder.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace zem::test
