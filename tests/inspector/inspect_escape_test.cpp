// SPDX-License-Identifier: Apache-2.0
// The program's reports quote configuration values: control bytes in them
// reach the terminal escaped, in the text report and in the JSON one.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/module_files.hpp"
#include "tests/support/run_program.hpp"

namespace zem::test {
namespace {

TEST(InspectProgram, EscapesControlBytesOfTheFileItQuotes) {
    {
        std::ofstream("escapes.ini", std::ios::binary) << "[ZEMInformation1]\nZEMParams=COM2 \x1b[2J\x07\x7f\n";
    }
    for (const char* format : {"", "--json"}) {
        std::vector<std::string> args;
        if (*format != '\0') args.push_back(format);
        // With its folder: on Windows a bare name is the Windows folder's file.
        for (const std::string& arg : {std::string("config"), kWork + "escapes.ini", std::string("1")})
            args.push_back(arg);
        const ProgramRun run = RunProgram("zemlink-inspect", args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (const char raw : {'\x1b', '\x07', '\x7f'})
            EXPECT_EQ(run.out.find(raw), std::string::npos) << format << ": raw byte " << int(raw) << " in\n" << run.out;
        if (*format == '\0') EXPECT_NE(run.out.find("COM2 \\x1b[2J\\x07\\x7f"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace zem::test
