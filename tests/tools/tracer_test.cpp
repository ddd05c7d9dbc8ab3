// The tracing module between the library and a stand-in module: calls
// arrive unchanged, results come back unchanged, and the log has one whole
// line per call, with the arguments at their widths.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

#if defined(_WIN32)
const std::string kHere = ".\\";
const std::string kSuffix = ".dll";
#else
// With a slash in the name, dlopen takes it as a path instead of searching the library
// directories.
const std::string kHere = "./";
const std::string kSuffix = ".so";
#endif
// The tests run in the build's program folder, beside the modules.
const std::string kTracer = kHere + "tools_tracer" + kSuffix;
const std::string kLog = "tools_tracer.log";

// Call this before the open that is to use the settings. The temporary stream is closed at the end
// of its statement, so the file is complete on return, and removing the old log keeps an earlier
// test's lines out of the counts.
void ConfigureTracer(const std::string& settings) {
    std::ofstream("tools_tracer.ini", std::ios::binary) << settings;
    std::remove(kLog.c_str());
}

// A log that does not exist gives an empty vector, which then shows up as a wrong line count.
std::vector<std::string> LogLines() {
    std::ifstream in(kLog, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The digits are a minimum width, filled with zeros: Hex(0x2345, 8) gives 0x00002345, and a longer
// value is not cut to fit.
std::string Hex(uint64_t value, int digits) {
    char text[32];
    snprintf(text, sizeof(text), "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}
// Two digits per byte, taken from the type itself, so the patterns hold for whatever size Word32
// has in this build.
std::string W32(uint64_t value) { return Hex(value, static_cast<int>(sizeof(Word32) * 2)); }

// The lines of the log match the patterns in order, one line each.
void ExpectLines(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
    // The sizes must agree before patterns[i] is read. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_EQ(lines.size(), patterns.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << "line " << i << ": " << lines[i]
                                                                          << "\npattern: " << patterns[i];
}

// Lines start with the time of day and the caller's thread.
const std::string kStart = R"(\d\d:\d\d:\d\d\.\d{6} )";
// Lines about a call carry the thread number, while the tracer's own lines, such as those for
// loading and letting go, have kStart alone. This constant is built from kStart and must stay
// below it.
const std::string kCall = kStart + R"(t\d+ )";
const std::string kTook = R"( in \d+ us)";

TEST(Tracer, ForwardsEachCallUnchangedAndLogsIt) {
    const std::string real = "tools_lacks_checksum";
    ConfigureTracer("# the stand-in without ReadZEMChecksum and ConfigureProtocol\nmodule = " + real + kSuffix +
                    "\nlog = " + kLog + "\n");
    ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);

    LinkParams params{};
    // These two values come back in the open's log line as "params 01 04".
    params.Serial.ComPort = 1;
    params.Serial.BaudCode = 4;
    LinkHandle link = 0;
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    EXPECT_EQ(link, 1);

    EXPECT_EQ(UpdateTransmitMailBox(link, 0x12345678, 0xFF), 0);
    // Three widths in one call: 0xCAFE is logged at the full width of Word32, 0x2345 with four
    // digits, and 7 filled up to 0x0007.
    EXPECT_EQ(LoadZEMBuffer(link, 0xCAFE, 0x2345, 7), 0);
    // The real module lacks the entry: the tracer answers for it.
    EXPECT_EQ(ReadZEMChecksum(link, 5), ERR_NO_ENTRY);
    {
        // The block ends this object before the last close, so that it plays no part in the check
        // that the real module is gone.
        Standin module(ModulePath(real));
        ASSERT_TRUE(module.Loaded()) << "the tracer loads the real module";
        const StandinCall call = module.LastCall(EntryId::UpdateTransmitMailBox);
        EXPECT_EQ(call.calls, 1u);
        ASSERT_EQ(call.argCount, 3u);
        EXPECT_EQ(call.args[0], 1u);
        EXPECT_EQ(call.args[1], 0x12345678u);
        EXPECT_EQ(call.args[2], 0xFFu);
        // Set before the ResetZEM call below, whose result and log line must both show the -7.
        module.ForceResult(EntryId::ResetZEM, -7);
    }
    EXPECT_EQ(ResetZEM(link, 3), -7) << "a module's result passes through unchanged";
    EXPECT_EQ(RestoreCommLink(link), 0);
    EXPECT_FALSE(IsModuleLoaded(ModulePath(real))) << "the last close lets the real module go";

    // Eight lines for six calls: the load and the release add one each. The ReadZEMChecksum line
    // has no duration, because that call is answered without being forwarded. Pointer values
    // change from run to run, so the open's pattern accepts any text there.
    ExpectLines(LogLines(), {
        kStart + "tracer: loaded .*" + real + kSuffix + "; it lacks ReadZEMChecksum, ConfigureProtocol",
        kCall + R"(InitCommLink\(link=[^,]+, params=[^)]+\) = 0)" + kTook + "; handle 0x0001; params 01 04",
        kCall + R"(UpdateTransmitMailBox\(instance=1, a=)" + W32(0x12345678) + R"(, b=0xff\) = 0)" + kTook,
        kCall + R"(LoadZEMBuffer\(instance=1, a=)" + W32(0xCAFE) + R"(, b=0x2345, c=0x0007\) = 0)" + kTook,
        kCall + R"(ReadZEMChecksum\(instance=1, a=)" + W32(5) + R"(\) = 19; the real module lacks this entry)",
        kCall + R"(ResetZEM\(instance=1, a=)" + W32(3) + R"(\) = -7)" + kTook + R"( \(result of the device module: -7\))",
        kCall + R"(RestoreCommLink\(instance=1\) = 0)" + kTook,
        kStart + "tracer: let go of .*" + real + kSuffix,
    });
}

TEST(Tracer, CallsFromManyThreadsEachGetOneWholeLine) {
    ConfigureTracer("module = zemlink_standin" + kSuffix + "\nlog = " + kLog + "\n");
    ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
    LinkParams params{};
    params.Serial.ComPort = 2;
    LinkHandle link = 0;
    ASSERT_EQ(InitCommLink(&link, &params), 0);

    constexpr int kThreads = 4, kCalls = 50;
    std::vector<std::thread> threads;
    // The thread number is captured by value, since the loop goes on changing t while the threads
    // run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([link, t] {
            // The last hex digit of the argument names the thread: thread 2 passes 0x102, which
            // lets its lines be counted afterwards.
            for (int i = 0; i < kCalls; ++i) EXPECT_EQ(CheckDataLink(link, 0x100 + t), 0);
        });
    // All calls have to be finished before the link is closed.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(RestoreCommLink(link), 0);

    const std::vector<std::string> lines = LogLines();
    int counts[kThreads] = {};
    // The 0* takes up the zero padding at either width of Word32, and the group catches the
    // thread's digit. The range 0 to 3 goes with kThreads = 4 and must grow with it.
    const std::regex check(kCall + R"(CheckDataLink\(instance=1, a=0x0*10([0-3])\) = 0)" + kTook);
    int checks = 0;
    for (const std::string& line : lines) {
        // Skips the lines for loading, opening, closing and letting go. A line damaged inside the
        // name would be skipped as well, but then the total below falls short of 200.
        if (line.find("CheckDataLink") == std::string::npos) continue;
        ++checks;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, check)) << line;
        ++counts[std::stoi(match[1])];
    }
    EXPECT_EQ(checks, kThreads * kCalls);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[t], kCalls) << "thread " << t;
}

TEST(Tracer, WithoutARealModuleEveryCallAnswersModuleError) {
    // Left last: a module whose open and close fail stays loaded.
    ConfigureTracer("module = no_such_module" + kSuffix + "\nlog = " + kLog + "\n");
    ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
    LinkParams params{};
    LinkHandle link = 0;
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    // No link was opened, so the close is given 0; the log's "instance=0" shows that the call
    // still reached the tracer.
    EXPECT_EQ(RestoreCommLink(0), ERR_MODULE);
    // Neither call line has a duration, as nothing was forwarded, and the reason for the failed
    // load is logged just once, ahead of the calls.
    ExpectLines(LogLines(), {
        kStart + "tracer: cannot load .*no_such_module" + kSuffix + ": .*; every call answers 41",
        kCall + R"(InitCommLink\(link=[^,]+, params=[^)]+\) = 41; no real module)",
        kCall + R"(RestoreCommLink\(instance=0\) = 41; no real module)",
    });
}

}  // namespace
}  // namespace zem::test
