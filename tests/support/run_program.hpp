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

// program: a path relative to the test's working folder (the build's bin
// folder), without the ".exe".
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace zem::test
