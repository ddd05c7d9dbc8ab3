// SPDX-License-Identifier: Apache-2.0
// The tracer's validation: each misuse of links that the library cannot
// see is named, with the call and the instance, in the tracer's log and
// through the debug switch, and every result is the one the same calls
// get through the tracer without validation.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/debug_variable.hpp"
#include "tests/support/module_files.hpp"
#include "validation_fixture.h"
#include "zemlink.h"

namespace zem::test {
namespace {

// A tracer copy of these tests' own: its settings file is beside it, in
// the program folder shared with the other tests.
const std::string kTracer = kHere + "validation_tracer" + kSuffix;

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A finding starts with the thread of the call it is about; the tracer's
// other notes (loaded, let go of) do not.
const std::regex kFinding(R"(t\d+ .*)");

// The findings in the tracer's log, behind the time of day and "tracer: ".
std::vector<std::string> LogFindings(const std::string& log) {
    const std::regex note(R"(\d\d:\d\d:\d\d\.\d{6} tracer: (.*))");
    std::vector<std::string> findings;
    for (const std::string& line : ReadLines(log)) {
        std::smatch match;
        if (std::regex_match(line, match, note) && std::regex_match(match.str(1), kFinding))
            findings.push_back(match.str(1));
    }
    return findings;
}

// The findings written through the debug switch, behind the line's stamp
// and "zemlink: tracer <its path>: ".
std::vector<std::string> DebugFindings(const std::string& file) {
    const std::string self = "validation_tracer" + kSuffix + ": ";
    std::vector<std::string> findings;
    for (const std::string& line : ReadLines(file)) {
        const size_t at = line.find(self);
        if (line.find("zemlink: tracer ") == std::string::npos || at == std::string::npos) continue;
        const std::string text = line.substr(at + self.size());
        if (std::regex_match(text, kFinding)) findings.push_back(text);
    }
    return findings;
}

// What the application's calls got, in order.
using Results = std::vector<int32_t>;

LinkHandle Open(Results& results) {
    LinkParams params{};
    LinkHandle link = 0;
    results.push_back(InitCommLink(&link, &params));
    return link;
}

struct TracedRun {
    Results results;
    std::vector<std::string> logFindings;
    std::vector<std::string> debugFindings;
    std::vector<std::string> log;
};

// The calls of a scenario through the tracer in front of the real module,
// with the settings file's validate line (none: as without validation).
TracedRun RunTraced(const std::string& name, const std::string& real, const std::string& validateLine,
                    void (*scenario)(Results&)) {
    const std::string log = std::filesystem::absolute(name + ".log").string();
    const std::string debug = name + "_debug.log";
    std::remove(log.c_str());
    std::remove(debug.c_str());
    std::ofstream(kHere + "validation_tracer.ini", std::ios::binary)
        << "module = " << real << kSuffix << "\nlog = " << log << "\n" << validateLine << "\n";
    SetDebugVariable(debug.c_str());
    EXPECT_EQ(SetSerialDLL(kTracer.c_str()), 0);
    TracedRun run;
    scenario(run.results);
    SetDebugVariable(nullptr);
    EXPECT_FALSE(IsModuleLoaded(kTracer)) << "the scenario ends with the tracer let go";
    run.logFindings = LogFindings(log);
    run.debugFindings = DebugFindings(debug);
    run.log = ReadLines(log);
    return run;
}

// Opens a, b and c, closes a twice, then b: the second close of a lowers
// the library's count under b and c, so closing b unloads the module that
// c still uses.
void CloseTwice(Results& results) {
    const LinkHandle a = Open(results), b = Open(results), c = Open(results);
    results.push_back(RestoreCommLink(a));
    results.push_back(RestoreCommLink(a));
    results.push_back(RestoreCommLink(b));
    results.push_back(CheckDataLink(c, 0));
    results.push_back(RestoreCommLink(c));
}

// A handle kept after its close equals that of the next link, which got
// the same instance: its close closes the new link, and the new link's
// own calls are then on an instance that is not open.
void StaleHandle(Results& results) {
    const LinkHandle keep = Open(results);
    const LinkHandle stale = Open(results);
    results.push_back(RestoreCommLink(stale));
    const LinkHandle fresh = Open(results);
    results.push_back(RestoreCommLink(stale));
    results.push_back(CheckDataLink(fresh, 0));
    results.push_back(RestoreCommLink(fresh));
    results.push_back(RestoreCommLink(keep));
}

// Calls on a link after its close and on an instance never given out.
void CallsOnClosed(Results& results) {
    const LinkHandle a = Open(results), b = Open(results);
    results.push_back(RestoreCommLink(a));
    results.push_back(InitDataLink(a, 0x1234));
    results.push_back(ReadZEMBuffer(7, 0, 2, 4));
    results.push_back(RestoreCommLink(b));
}

// A module that hands every link instance 1: two links share it. The
// last open and close let the module go.
void SharedInstance(Results& results) {
    const LinkHandle a = Open(results), b = Open(results);
    results.push_back(RestoreCommLink(a));
    results.push_back(RestoreCommLink(b));
    const LinkHandle c = Open(results);
    results.push_back(RestoreCommLink(c));
}

// One thread inside InitDataLink while this one closes the last link.
// The test holds the tracer and the module, so that the call it keeps
// inside the module can return after the library has let both go.
void CloseUnderACall(Results& results) {
    const LinkHandle link = Open(results);
    const HeldLibrary tracer(kTracer, HeldLibrary::IfLoaded);
    const HeldLibrary fixture(ModulePath("validation_fixture"), HeldLibrary::IfLoaded);
    auto arm = reinterpret_cast<FixtureHookFn>(fixture.Find(FIXTURE_ARM));
    auto waiting = reinterpret_cast<FixtureHookFn>(fixture.Find(FIXTURE_WAITING));
    auto release = reinterpret_cast<FixtureHookFn>(fixture.Find(FIXTURE_RELEASE));
    ASSERT_TRUE(tracer.Loaded() && arm != nullptr && waiting != nullptr && release != nullptr);
    arm();
    int32_t inside = -1;
    std::thread call([&] { inside = InitDataLink(link, 0x42); });
    while (waiting() == 0) std::this_thread::yield();
    results.push_back(RestoreCommLink(link));
    release();
    call.join();
    results.push_back(inside);
}

TEST(TracerValidation, NamesEachMisuseAndChangesNoResult) {
    struct Case {
        const char* name;
        const char* real;
        void (*scenario)(Results&);
        std::vector<std::string> findings;  // patterns, in order
    } cases[] = {
        {"close_twice", "zemlink_standin", CloseTwice,
         {R"(t\d+ RestoreCommLink\(instance=1\): closes instance 1, which is not open; the library's count of open )"
          R"(links drops anyway, to 1, with instances 2, 3 open)"}},
        {"stale_handle", "zemlink_standin", StaleHandle,
         {R"(t\d+ CheckDataLink\(instance=2\): a call on instance 2, which is not open)",
          R"(t\d+ RestoreCommLink\(instance=2\): closes instance 2, which is not open; the library's count of open )"
          R"(links drops anyway, to 0, with instance 1 open)"}},
        {"calls_on_closed", "zemlink_standin", CallsOnClosed,
         {R"(t\d+ InitDataLink\(instance=1\): a call on instance 1, which is not open)",
          R"(t\d+ ReadZEMBuffer\(instance=7\): a call on instance 7, which is not open)"}},
        {"shared_instance", "validation_one_instance", SharedInstance,
         {R"(t\d+ InitCommLink: the module handed out instance 1, which is already open: .*)",
          R"(t\d+ RestoreCommLink\(instance=1\): closes instance 1, which is not open; the library's count of open )"
          R"(links drops anyway, to 0, with no instance open)"}},
        {"close_under_a_call", "validation_fixture", CloseUnderACall,
         {R"(t\d+ RestoreCommLink\(instance=1\): closes the last link while InitDataLink\(instance=1\) on t\d+ is )"
          R"(in progress on another thread: when this close answers 0, the library unloads the module under it)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TracedRun plain = RunTraced(std::string(c.name) + "_plain", c.real, "", c.scenario);
        const TracedRun validated = RunTraced(std::string(c.name) + "_validated", c.real, "validate = yes", c.scenario);
        EXPECT_EQ(validated.results, plain.results);
        EXPECT_TRUE(plain.logFindings.empty()) << plain.logFindings.front();
        EXPECT_TRUE(plain.debugFindings.empty()) << plain.debugFindings.front();
        EXPECT_EQ(validated.debugFindings, validated.logFindings);
        ASSERT_EQ(validated.logFindings.size(), c.findings.size());
        for (size_t i = 0; i < c.findings.size(); ++i)
            EXPECT_TRUE(std::regex_match(validated.logFindings[i], std::regex(c.findings[i])))
                << validated.logFindings[i] << "\npattern: " << c.findings[i];
    }
}

// The setting's words, in any case; one that is none of them is named as
// a line that set nothing, and validation stays off.
TEST(TracerValidation, TheSettingIsOptInAndItsWordsAreRead) {
    struct Case {
        const char* line;
        bool on;
        bool ignored;
    } cases[] = {
        {"validate = yes", true, false},  {"validate = On", true, false},   {"validate=TRUE", true, false},
        {"validate = 1", true, false},    {"validate = no", false, false},  {"validate = off", false, false},
        {"validate = maybe", false, true}, {"validate", false, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Files of their own: a tracer let go of keeps its debug file open,
        // and Windows then keeps the file.
        const std::string name = "setting_" + std::to_string(++number);
        const TracedRun run = RunTraced(name, "zemlink_standin", c.line, CallsOnClosed);
        EXPECT_EQ(run.logFindings.size(), c.on ? 2u : 0u);
        bool named = false;
        for (const std::string& line : run.log)
            named = named || line.find(std::string("ignored line 3 \"") + c.line + "\"") != std::string::npos;
        EXPECT_EQ(named, c.ignored);
    }
}

}  // namespace
}  // namespace zem::test
