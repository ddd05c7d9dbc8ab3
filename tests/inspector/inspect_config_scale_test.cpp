// SPDX-License-Identifier: Apache-2.0
// The config command on files that are large or no files at all: many
// devices read in a few passes, a finding given many times counted once,
// a value cut at 79 bytes named, a pipe answered at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/platform.hpp"
#include "tests/support/json_value.hpp"
#include "tests/support/run_program.hpp"
#include "tools/inspect/inspect.hpp"

#if !defined(_WIN32)
#  include <sys/stat.h>
#endif

namespace zem::test {
namespace {

using inspect::Output;
using inspect::RunInspect;

// Clears what an earlier run left behind: a test that stops at a failed ASSERT never reaches its
// own remove_all. The name is relative to the working folder, so two tests that may run at once
// there need different names.
std::string FreshFolder(const std::string& name) {
    std::filesystem::remove_all(name);
    std::filesystem::create_directories(name);
    return name;
}

// Binary mode keeps the line ends as given on every system, which the tests on line numbers and
// byte counts build on. The stream is a temporary, closed at the end of the statement, so the file
// is complete before the caller reads it.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The system's reader, counting how often the file is read.
class CountingPlatform final : public Platform {
public:
    ModuleHandle OpenModule(const char* f) override { return OsPlatform().OpenModule(f); }
    EntryAddress FindEntry(ModuleHandle m, const char* n) override { return OsPlatform().FindEntry(m, n); }
    void CloseModule(ModuleHandle m) override { OsPlatform().CloseModule(m); }
    VersionInfo QueryVersion() override { return OsPlatform().QueryVersion(); }
    uint32_t ReadProfileString(const char* s, const char* k, const char* f, char* o, uint32_t n,
                               const char* file) override {
        // One value read alone counts as a whole pass, so a reader that asks value by value shows
        // up as a large count.
        ++passes;
        return OsPlatform().ReadProfileString(s, k, f, o, n, file);
    }
    bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* file) override {
        // A batch is one pass however many values it holds, and a batch of none is not counted.
        if (count > 0) ++passes;
        return OsPlatform().ReadProfileStrings(reads, count, file);
    }
    int passes = 0;
};

TEST(InspectConfigScale, ManyDevicesAreReadInAFewPasses) {
    const std::string folder = FreshFolder("inspect-config-scale");
    std::string text;
    constexpr int kDevices = 600;
    // Of 600 devices every third is a device entry (200) and the others are adapter entries: COM2
    // for odd numbers, COM101 for even ones. Device 2 thus leads to device 101, which is odd and
    // no multiple of 3, so its own entry says COM2 and the chain ends after one hop.
    for (int d = 1; d <= kDevices; ++d) {
        // Adapter entries, device entries, a redirect and a "DI" replacement.
        if (d % 3 == 0) text += "[DeviceInformation" + std::to_string(d) + "]\nDeviceName=n\nDeviceDescription=USB\nDeviceParams=DI\nZEMParams=HighSpeed\n";
        else text += "[ZEMInformation" + std::to_string(d) + "]\nZEMParams=COM" + std::to_string(d % 2 ? 2 : 101) + "\n";
    }
    const std::string file = folder + "/many.ini";
    WriteFile(file, text);
    CountingPlatform counting;
    UsePlatform(&counting);
    Output output;
    const int code = RunInspect({"--json", "config", file}, output);
    // The counting reader lives on this test's stack, so it is taken out again right after the
    // run, before an ASSERT could leave the function with it still in use.
    UsePlatform(nullptr);
    EXPECT_EQ(code, inspect::EXIT_REPORTED) << output.err;
    Json report;
    ASSERT_TRUE(JsonParser::Parse(output.out, &report));
    ASSERT_EQ(report["devices"].items.size(), static_cast<size_t>(kDevices));
    EXPECT_EQ(report["devices"][2]["kind"].text, "USB");
    EXPECT_EQ(report["devices"][1]["redirect_chain"].items.size(), 1u);
#if defined(_WIN32)
    // The profile reader reads one value at a time.
    EXPECT_GT(counting.passes, kDevices);
#else
    // The adapter and device entries, then the replacements: not a pass
    // per value.
    EXPECT_LE(counting.passes, 3);
#endif
    std::filesystem::remove_all(folder);
}

TEST(InspectConfigScale, AFindingGivenManyTimesIsCountedOnce) {
    const std::string folder = FreshFolder("inspect-config-repeats");
    std::string text = "[ZEMInformation1]\nZEMParams=COM2\n";
    for (int i = 0; i < 20000; ++i) text += "[a]\n[ZEMInformation1]\nZEMPARAMS=COM3\n";
    const std::string file = folder + "/repeats.ini";
    WriteFile(file, text);
    Output output;
    RunInspect({"config", file}, output);
    // Nearly 40,000 repeated sections have to fit in a report of under 4 KB, which fails as soon
    // as they are listed one by one.
    EXPECT_LT(output.out.size(), 4096u) << output.out.substr(0, 4096);
    EXPECT_NE(output.out.find("section [a] on line 6 and 19998 more after it (the last on line 60000) have the name "
                              "of the one on line 3: the reader only reads the first"),
              std::string::npos)
        << output.out;
    EXPECT_NE(output.out.find("section [ZEMInformation1] on line 4 and 19999 more after it (the last on line 60001) "
                              "have the name of the one on line 1"),
              std::string::npos)
        << output.out;
    std::filesystem::remove_all(folder);
}

TEST(InspectConfigScale, FindingsOfOneKindPastTheFirstFiftyAreCounted) {
    const std::string folder = FreshFolder("inspect-config-unreachable");
    std::string text = "[ZEMInformation1]\nZEMParams=COM2\n";
    for (int i = 0; i < 1000; ++i) text += "[ZEMInfo" + std::to_string(i) + "]\n";
    const std::string file = folder + "/unreachable.ini";
    WriteFile(file, text);
    Output output;
    RunInspect({"--json", "config", file}, output);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(output.out, &report));
    const std::vector<Json>& warnings = report["warnings"].items;
    // 50 findings in full and one closing entry, which carries the same code and counts the rest:
    // 1000 - 50 = 950.
    ASSERT_EQ(warnings.size(), 51u);
    EXPECT_EQ(warnings[0]["text"].text.rfind("no device number reaches section [ZEMInfo0]", 0), 0u);
    EXPECT_EQ(warnings[50]["code"].text, "unreachable-section");
    EXPECT_EQ(warnings[50]["text"].text, "and 950 more findings of this kind (unreachable-section) not listed one by one");
    std::filesystem::remove_all(folder);
}

TEST(InspectConfigScale, AValueCutAt79BytesIsNamed) {
    const std::string folder = FreshFolder("inspect-config-cut");
    struct Case {
        size_t length;
        bool cut;
    } cases[] = {{79, false}, {80, true}, {81, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // "COM2 " is 5 bytes and the Z one more, so length - 6 filler bytes bring the value to
        // exactly the length wanted: 73 of them for 79.
        const std::string value = "COM2 " + std::string(c.length - 6, 'x') + "Z";
        const std::string file = folder + "/cut.ini";
        WriteFile(file, "[ZEMInformation1]\nZEMParams=" + value + "\n");
        Output output;
        RunInspect({"--json", "config", file}, output);
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report));
        // Only a text-cut warning that also gives the right length counts, so other warnings on
        // the same file do not disturb the result. The case of 81 shows that the real length is
        // reported and not just one past the limit.
        bool named = false;
        for (const Json& w : report["warnings"].items)
            named = named || (w["code"].text == "text-cut" && w["text"].text.find(" is " + std::to_string(c.length) + " bytes long") != std::string::npos);
        EXPECT_EQ(named, c.cut) << output.out;
    }
    std::filesystem::remove_all(folder);
}

#if !defined(_WIN32)
// The reader reads a pipe as a file without keys and does not wait for a
// writer; nor does the inspector (a wait would stall the test to its limit).
TEST(InspectConfigScale, APipeIsAnsweredAtOnce) {
    const std::string folder = FreshFolder("inspect-config-pipe");
    const std::string pipe = folder + "/pipe.ini";
    // No process opens the pipe for writing, and a plain blocking open for reading would wait for
    // one.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const ProgramRun run = RunProgram("zemlink-inspect", {"config", pipe, "1"});
    EXPECT_EQ(run.exitCode, inspect::EXIT_NO_FILE);
    EXPECT_NE(run.err.find("it is a FIFO (named pipe), not a regular file"), std::string::npos) << run.err;
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace zem::test
