// SPDX-License-Identifier: Apache-2.0
// The zemlink-inspect program itself: what goes to which stream, and its
// exit codes. Each case starts one process, so there are few of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/json_value.hpp"
#include "tests/support/module_files.hpp"
#include "tests/support/run_program.hpp"

namespace zem::test {
namespace {

TEST(InspectProgram, WritesReportsToStandardOutputAndErrorsToStandardError) {
    const ProgramRun help = RunProgram("zemlink-inspect", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: zemlink-inspect", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const ProgramRun report = RunProgram("zemlink-inspect", {"--json", "config", "example-config/zemlink.ini", "5"});
    EXPECT_EQ(report.exitCode, 0) << report.err;
    Json json;
    ASSERT_TRUE(JsonParser::Parse(report.out, &json)) << report.out;
    EXPECT_TRUE(json["read"].boolean);
    ASSERT_EQ(json["devices"].items.size(), 1u);
    EXPECT_EQ(json["devices"][0]["open"].text, "InitTCP_IP");
    EXPECT_EQ(json["devices"][0]["params"]["TcpPort"].number, 5000);

    const ProgramRun missing = RunProgram("zemlink-inspect", {"config", "no-such-file.ini"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err.rfind("zemlink-inspect: cannot read configuration file no-such-file.ini (looked for in ", 0),
              0u)
        << missing.err;

    const ProgramRun usage = RunProgram("zemlink-inspect", {"config"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("Try 'zemlink-inspect --help'."), std::string::npos) << usage.err;
}

// Names of what is no configuration file, as they get typed: a folder, a
// file far larger than any configuration (a disk image), and on Linux a
// device that never ends. Each is refused with why, as a file that cannot
// be read, never read until the memory runs out; with --json, in JSON too.
TEST(InspectProgram, RefusesWhatIsNoConfigurationFileWithTheReason) {
    const std::string large = kWork + "inspect-large.img";
    {
        std::ofstream(large, std::ios::binary) << "[ZEMInformation1]\nZEMParams=COM2\n";
    }
    std::filesystem::resize_file(large, (64u << 20) + 1);
    struct Case {
        std::string file;
        std::string reason;  // behind "cannot read configuration file FILE: "
    } cases[] = {
#if defined(_WIN32)
        {".", "Permission denied (also said of a folder)"},
#else
        {".", "Is a directory"},
        {"/dev/zero", "it is a device, not a regular file: the library's reader reads it as a file without keys, so "
                      "InitZEM refuses every device with 40 (ERR_BAD_CONFIG)"},
#endif
        {large, "it is larger than 64 MB, which no configuration file is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = RunProgram("zemlink-inspect", {"--json", "config", c.file});
        EXPECT_EQ(run.exitCode, 1);
        // A script gets JSON still, with the reason.
        Json json;
        ASSERT_TRUE(JsonParser::Parse(run.out, &json)) << run.out;
        EXPECT_EQ(json["file"].text, c.file);
        EXPECT_TRUE(json.Has("read"));
        EXPECT_FALSE(json["read"].boolean);
        EXPECT_EQ(json["reason"].text, c.reason);
        std::string err = run.err;  // Windows ends its lines with \r\n
        err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());
        const std::string head = "zemlink-inspect: cannot read configuration file " + c.file + " (looked for in ";
        const std::string tail = "): " + c.reason + "\n";
        EXPECT_EQ(err.rfind(head, 0), 0u) << err;
        EXPECT_TRUE(err.size() > head.size() + tail.size() && err.compare(err.size() - tail.size(), tail.size(), tail) == 0)
            << err;
    }
    std::filesystem::remove(large);
}

#if !defined(_WIN32)
// The Linux loader does not look in the current folder, where the module is.
TEST(InspectProgram, ABareModuleNameInTheCurrentFolderGetsTheFix) {
    std::filesystem::copy_file(ModulePath("zemlink_standin"), "zemlink_standin.so");
    const ProgramRun bare = RunProgram("zemlink-inspect", {"module", "zemlink_standin.so"});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_NE(bare.err.find("the current folder holds \"zemlink_standin.so\", but a name without a folder is looked "
                            "for only on the loader's search path: write \"./zemlink_standin.so\"\n"),
              std::string::npos)
        << bare.err;

    const ProgramRun absent = RunProgram("zemlink-inspect", {"module", "no_such_module.so"});
    EXPECT_EQ(absent.err.find("the current folder holds"), std::string::npos) << absent.err;
}
#endif

}  // namespace
}  // namespace zem::test
