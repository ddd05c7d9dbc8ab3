// SPDX-License-Identifier: Apache-2.0
// The inspector's one command line: every command takes "--opt value" and
// "--opt=value" alike, and refuses an option that is not its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/module_files.hpp"
#include "tools/inspect/inspect.hpp"

namespace zem::test {
namespace {

using inspect::Output;
using inspect::RunInspect;

// Runs each command line twice, once as written and once with the option and its value joined, and
// compares exit code, output and error text. The right exit code and report are not spelled out,
// since only the likeness of the two forms is at stake.
TEST(InspectCommandLine, AnOptionsValueMayFollowAnEqualsSignOrComeNext) {
    const std::string module = ModulePath("zemlink_standin");
    const std::vector<std::vector<std::string>> spaced = {
        {"module", module, "--kind", "serial"},
        {"--json", "module", module, "--kind", "tcpip-listen"},
        {"check", module, "--kind", "serial"},
        {"check", "--kind", "pccard", "--json", module},
    };
    for (const std::vector<std::string>& args : spaced) {
        std::vector<std::string> joined;
        for (size_t i = 0; i < args.size(); ++i) {
            // The increment inside the index takes the value along with its option, so the loop
            // does not copy it a second time: four arguments ending in --kind serial become three
            // ending in --kind=serial. A row therefore has to give a value after --kind.
            if (args[i] == "--kind") joined.push_back("--kind=" + args[++i]);
            else joined.push_back(args[i]);
        }
        SCOPED_TRACE(joined[0] + " " + joined.back());
        Output a, b;
        const int code = RunInspect(args, a);
        EXPECT_EQ(RunInspect(joined, b), code);
        // Two command lines refused alike would also compare equal, so a usage error is ruled out
        // on its own.
        EXPECT_NE(code, inspect::EXIT_USAGE) << a.err;
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(b.err, a.err);
    }
}

TEST(InspectCommandLine, EachCommandTakesItsOwnOptionsOnly) {
    const std::string module = ModulePath("zemlink_standin");
    struct Case {
        std::vector<std::string> args;
        const char* err;  // the start of the error
    } cases[] = {
        {{"module", module, "--strict"}, "zemlink-inspect: --strict is not an option of module"},
        {{"config", "a.ini", "--kind=serial"}, "zemlink-inspect: --kind is not an option of config"},
        {{"check", module, "--kind=serial", "--strict"}, "zemlink-inspect check: --strict is not an option of check"},
        {{"--json=yes", "module", module}, "zemlink-inspect: --json takes no value"},
        {{"check", module, "--params"}, "zemlink-inspect: --params takes a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        Output output;
        EXPECT_EQ(RunInspect(c.args, output), inspect::EXIT_USAGE);
        // A search from position 0 backwards can only match at the start, so 0 means the error
        // begins with the expected words; whatever follows them is left open.
        EXPECT_EQ(output.err.rfind(c.err, 0), 0u) << output.err;
        EXPECT_EQ(output.out, "");
    }
}

// --params takes at most the block's 83 bytes, written as hexadecimal
// values: one more is refused before the module is loaded.
TEST(InspectCommandLine, AParameterFileOfOneByteTooManyIsRefused) {
    const std::string module = ModulePath("zemlink_standin");
    const std::string folder = "inspect-params";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const int count : {83, 84}) {
        SCOPED_TRACE(count);
        std::string values;
        // The first value is 01 without a blank before it, each later one a blank and 00, so a
        // count of 3 gives "01 00 00".
        for (int i = 0; i < count; ++i) values += (i == 0 ? "" : " ") + std::string(i == 0 ? "01" : "00");
        const std::string file = folder + "/params.txt";
        std::ofstream(file, std::ios::binary) << values;
        Output output;
        const int code = RunInspect({"check", module, "--kind=serial", "--params=" + file}, output);
        if (count == 84) {
            EXPECT_EQ(code, inspect::EXIT_NO_FILE);
            EXPECT_EQ(output.err, "zemlink-inspect: cannot use parameter file " + file + ": more than 83 byte values\n");
            EXPECT_EQ(output.out, "");
        } else {
            // At 83 values only the start of a report is asked for. Whether the module passes its
            // check is left open.
            EXPECT_NE(code, inspect::EXIT_NO_FILE) << output.err;
            EXPECT_NE(output.out.find("Check of "), std::string::npos) << output.out;
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zem::test
