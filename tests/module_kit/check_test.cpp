// SPDX-License-Identifier: Apache-2.0
// The check command in the test's process, on the skeleton, on modules
// with one fault each, and on stand-ins that count every call they get.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "block_recorder.h"
#include "core/platform.hpp"
#include "tests/support/module_files.hpp"
#include "tests/support/json_value.hpp"
#include "tests/support/run_program.hpp"
#include "tools/inspect/check_hooks.hpp"
#include "tools/inspect/inspect.hpp"

namespace zem::test {
namespace {

using inspect::Output;
using inspect::RunInspect;

#if defined(_WIN32)
const std::string kSuffix = ".dll";
#else
const std::string kSuffix = ".so";
#endif

// The checker loads modules by the library's rules (79 characters at
// most): a name from the test's working folder.
std::string Local(const std::string& name) { return kHere + name + kSuffix; }

// count byte values A5 as a parameter file writes them, a line of 16 each.
std::string HexValues(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i % 16 == 15 || i + 1 == count) ? "a5\n" : "a5 ";
    return text;
}

struct CheckRun {
    int code;
    Output output;
    Json report;
};

CheckRun Check(std::vector<std::string> args) {
    CheckRun run;
    args.insert(args.begin(), "check");
    args.push_back("--json");
    // In the test's process, so that the stand-in's records stay readable.
    args.push_back("--in-process");
    run.code = RunInspect(args, run.output);
    if (run.code == inspect::EXIT_REPORTED || run.code == inspect::EXIT_REFUSED) {
        EXPECT_TRUE(JsonParser::Parse(run.output.out, &run.report)) << run.output.out;
    }
    return run;
}

std::string AllFaults(const Json& report) {
    std::string text;
    for (const std::string& fault : report["faults"].Strings()) text += fault + "\n";
    return text;
}

TEST(Check, SkeletonIsCleanAndEveryCallReachesIt) {
    const CheckRun run = Check({Local("kit_skeleton"), "--kind", "serial-n", "--calls"});
    ASSERT_EQ(run.code, inspect::EXIT_REPORTED) << run.output.out << run.output.err;
    const Json& r = run.report;
    EXPECT_TRUE(r["clean"].boolean) << AllFaults(r);
    EXPECT_EQ(r["open"].text, "OpenSerialN");
    EXPECT_EQ(r["handle_written"].text, "0x0001");
    EXPECT_EQ(r["handle"].text, "0x3001");
    // The open, the 21 entries the serial-N open requires beside its own
    // two, and the close, in that order.
    const std::vector<Json>& calls = r["calls"].items;
    ASSERT_EQ(calls.size(), 23u);
    EXPECT_EQ(calls.front()["entry"].text, "InitCommLink");
    EXPECT_EQ(calls.back()["entry"].text, "RestoreCommLink");
    for (const Json& call : calls) {
        EXPECT_TRUE(call["reached"].boolean) << call["entry"].text;
        EXPECT_EQ(call["result"].number, 0) << call["entry"].text;
        if (inspect::MeasuresStack())
            EXPECT_EQ(call["stack_bytes"].number, call["expected_stack_bytes"].number) << call["entry"].text;
        else
            EXPECT_EQ(call["stack_bytes"].type, Json::Null);
    }
    EXPECT_EQ(r["stack_measured"].boolean, inspect::MeasuresStack());
    // Entries the module does not export are not called, and named.
    // 51 entries are not opens or closes; the skeleton exports 21 of them.
    EXPECT_EQ(r["not_called"].items.size(), 51u - 21u);
}

TEST(Check, NamesTheFaultOfEachModule) {
    struct Case {
        const char* module;
        const char* kind;
        bool calls;
        std::vector<std::string> faultWords;  // all in one fault
    };
    std::vector<Case> cases = {
        {"kit_kind_bits", "serial", false, {"kind bits 0x8000", "0x8001", "PC card"}},
        {"kit_kind_bits", "tcpip", false, {"kind bits 0x8000", "0xA001", "names no kind"}},
        {"kit_instance_bits", "pccard", false, {"bits 11..9 (0x0200)", "(0x0201)", "hands the module 0x0001 back"}},
        {"kit_no_handle", "serial", false, {"returned 0 but wrote no instance number"}},
        {"tools_lacks_rm", "serial", true, {"refuses the module", "InitDataLinkRM", "ReadTimerRM"}},
    };
    if (inspect::MeasuresStack()) {
        cases.push_back({"kit_wrong_pop", "serial", true, {"SetBaudRate removes 4 bytes", "takes 2 arguments, 8 bytes"}});
        cases.push_back({"kit_wrong_pop", "serial-n", true, {"SetBaudRate removes 4 bytes"}});
        cases.push_back({"kit_cdecl", "serial", true, {"SetBaudRate removes 0 bytes", "a cdecl function, not stdcall"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " as " + c.kind);
        std::vector<std::string> args = {Local(c.module), "--kind", c.kind};
        if (c.calls) args.push_back("--calls");
        const CheckRun run = Check(args);
        ASSERT_EQ(run.code, inspect::EXIT_REFUSED) << run.output.out << run.output.err;
        const std::vector<std::string> faults = run.report["faults"].Strings();
        ASSERT_EQ(faults.size(), 1u) << AllFaults(run.report);
        for (const std::string& word : c.faultWords) EXPECT_NE(faults[0].find(word), std::string::npos) << faults[0];
    }
}

// A module refused for missing entries that it has under other names: the
// check says why, with the fix, as the module command does.
TEST(Check, SaysWhyRequiredEntriesAreMissing) {
    struct Case {
        const char* module;
        std::vector<std::string> words;  // all in the second fault
    };
    std::vector<Case> cases = {
        {"tools_cxx_named", {"under a C++ name", "InitCommLink as _Z12InitCommLink", "ZEM_MODULE_ENTRY"}},
    };
#if defined(_WIN32) && !defined(_WIN64)
    cases.push_back({"tools_decorated", {"decorated name", "InitCommLink as InitCommLink@8", "--kill-at"}});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const CheckRun run = Check({Local(c.module), "--kind", "serial"});
        ASSERT_EQ(run.code, inspect::EXIT_REFUSED) << run.output.out << run.output.err;
        const std::vector<std::string> faults = run.report["faults"].Strings();
        ASSERT_EQ(faults.size(), 2u) << AllFaults(run.report);
        EXPECT_NE(faults[0].find("refuses the module"), std::string::npos) << faults[0];
        for (const std::string& word : c.words) EXPECT_NE(faults[1].find(word), std::string::npos) << faults[1];
    }
}

// The library file itself: refused by every open without a call, as the
// library refuses it.
TEST(Check, RefusesTheLibraryFileItself) {
#if defined(_WIN32)
    const std::string library = kHere + "zemlink.dll";
#else
    const std::string library = kHere + "libzemlink.so";
#endif
    const CheckRun run = Check({library, "--kind", "serial"});
    ASSERT_EQ(run.code, inspect::EXIT_REFUSED) << run.output.out << run.output.err;
    EXPECT_TRUE(run.report["this_library"].boolean);
    EXPECT_TRUE(run.report["calls"].items.empty()) << run.output.out;
    const std::vector<std::string> faults = run.report["faults"].Strings();
    ASSERT_EQ(faults.size(), 1u) << AllFaults(run.report);
    EXPECT_NE(faults[0].find("refuses the file (41, ERR_MODULE): the file is the zemlink library itself"),
              std::string::npos)
        << faults[0];
}

// Each word of a kind names the same open: the kind words of the module
// header, the same without the hyphen (as the module command and the
// tracer's settings write them), in any case, and the open's name.
TEST(Check, TakesEveryWordOfAKind) {
    struct Case {
        const char* kind;
        const char* open;
    };
    const Case cases[] = {
        {"serial-n", "OpenSerialN"},    {"serialn", "OpenSerialN"},      {"SERIAL-N", "OpenSerialN"},
        {"OpenSerialN", "OpenSerialN"}, {"tcpiplisten", "InitTCP_IPListen"}, {"serialh", "OpenSerialH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const CheckRun run = Check({Local("zemlink_standin"), "--kind", c.kind});
        ASSERT_EQ(run.code, inspect::EXIT_REPORTED) << run.output.out << run.output.err;
        EXPECT_EQ(run.report["open"].text, c.open);
    }
}

// An exception out of an entry: named as a fault, with nothing called
// after it. Each check runs in a process of its own, since the library
// the exception passed through is left as it was.
TEST(Check, NamesAnEntryThatLetsAnExceptionOut) {
    for (const std::string entry : {"InitCommLink", "InitDataLink"}) {
        SCOPED_TRACE(entry);
        const ProgramRun run =
            RunProgram("zemlink-inspect", {"check", Local("kit_throws_in_" + entry), "--kind", "serial", "--calls"});
        EXPECT_EQ(run.exitCode, inspect::EXIT_REFUSED) << run.out << run.err;
        // Where the exception cannot be caught (a module with a C++ runtime
        // of its own, on Windows), the module ends the process with abort(),
        // which the parent names.
        const bool caught = run.out.find("  - " + entry + " let a C++ exception out of the entry") != std::string::npos;
        const bool ended = run.out.find("  - " + entry + " ended the process with abort()") != std::string::npos;
        EXPECT_TRUE(caught || ended) << run.out << run.err;
        EXPECT_NE(run.out.find("catch (...)"), std::string::npos);
        if (caught) {
            EXPECT_NE(run.out.find(entry + std::string(29 - entry.size(), ' ') + " threw a C++ exception"),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(run.out.find("RestoreCommLink"), std::string::npos) << "no call after the exception\n" << run.out;
        }
    }
}

// In this process, an entry that crashes ends the checker, which names it first.
TEST(Check, InProcessNamesAnEntryThatCrashes) {
    const ProgramRun run = RunProgram(
        "zemlink-inspect", {"check", Local("kit_crashes_in_LoadMailBox"), "--kind", "serial", "--calls", "--in-process"});
    EXPECT_EQ(run.exitCode, inspect::EXIT_REFUSED) << run.out << run.err;
    EXPECT_NE(run.err.find("zemlink-inspect check: fault: LoadMailBox crashed (an access to memory it may not use)"),
              std::string::npos)
        << run.err;
}

// Whatever a module does to the process that runs it, the check ends
// with a report that names the entry (or the load) and what happened,
// and exit code 3; a clean module passes every step.
TEST(Check, RunsTheModuleInAChildAndNamesWhatEndedIt) {
    struct Case {
        const char* module;
        std::vector<std::string> words;  // all in one fault; none: no fault
        const char* kind = "serial";
    };
    std::vector<Case> cases = {
        {"kit_hang", {"InitDataLink did not return within 1 seconds (--timeout)", "InitDataLink(instance 1, 0x",
                      "give every wait a time limit"}},
        {"kit_exit", {"InitDataLink ended the process with exit code", "never end the application's process"}},
        {"kit_crashes_in_LoadMailBox", {"LoadMailBox crashed (", "--in-process under a debugger"}},
        {"kit_stray_crash", {"RestoreCommLink crashed (", "called as RestoreCommLink(instance 511)"}},
        {"kit_recursion", {"InitDataLink overflowed its stack", "end the recursion"}},
        {"kit_one_instance", {"handed out instance 0x0001 to a second link", "a number of its own"}},
        {"kit_wide_handle", {"wrote beyond the 2-byte handle word: 2 bytes (A5 A5 became 00 00) after it",
                             "*link = (LinkHandle)instance"}},
        {"kit_ctor_exit", {"loading", "kit_ctor_exit", "ran its initialisation", "exit code 7"}},
        // Modules that find the library's exports and call them, as in an
        // application: from the open, which fails without them; and an
        // InitDataLink that closes its own link, the kind's last.
        {"kit_calls_library", {}},
        {"kit_closes_own_link", {"InitDataLink closed the last link of the module's own kind through the library",
                                 "leave such a close to the application"}},
        {"kit_skeleton", {}, "serial-n"},
        {"zemlink_standin", {}},
    };
    // The exception leaves the load (Linux, 64-bit Windows, which fails the
    // load with its code) or the module's runtime ends the process with
    // abort() (32-bit Windows): named as the load's fault either way.
    cases.push_back({"kit_ctor_throw", {"loading", "kit_ctor_throw", "ran its initialisation"}});
#if !defined(_WIN32)
    cases.push_back({"kit_fork", {"InitDataLink forked the process", "posix_spawn"}});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const ProgramRun run = RunProgram(
            "zemlink-inspect", {"check", Local(c.module), "--kind", c.kind, "--calls", "--timeout", "1", "--json"});
        Json report;
        ASSERT_TRUE(JsonParser::Parse(run.out, &report)) << run.out << run.err;
        const std::vector<std::string> faults = report["faults"].Strings();
        if (c.words.empty()) {
            EXPECT_EQ(run.exitCode, inspect::EXIT_REPORTED) << run.out << run.err;
            EXPECT_TRUE(faults.empty()) << AllFaults(report);
            EXPECT_NE(report["library"].type, Json::Null) << "no library for the module's calls back";
            // Every step beyond the single pass ran: two links, the stray
            // close, the threads, the closes, the reopen and its close.
            EXPECT_GE(report["steps"].items.size(), 6u) << run.out;
            continue;
        }
        EXPECT_EQ(run.exitCode, inspect::EXIT_REFUSED) << run.out << run.err;
        bool found = false;
        for (const std::string& fault : faults) {
            bool all = true;
            for (const std::string& word : c.words) all = all && fault.find(word) != std::string::npos;
            found = found || all;
        }
        EXPECT_TRUE(found) << AllFaults(report);
    }
}

// The module command loads the module in a child too.
TEST(Check, ModuleNamesAConstructorThatEndsTheProcess) {
    for (const char* module : {"kit_ctor_exit", "kit_ctor_throw"}) {
        SCOPED_TRACE(module);
        const ProgramRun run = RunProgram("zemlink-inspect", {"module", Local(module), "--json"});
        EXPECT_EQ(run.exitCode, inspect::EXIT_REFUSED) << run.out << run.err;
        Json report;
        ASSERT_TRUE(JsonParser::Parse(run.out, &report)) << run.out << run.err;
        EXPECT_FALSE(report["loaded"].boolean);
        EXPECT_NE(report["load_fault"].text.find("ran its initialisation"), std::string::npos) << run.out;
    }
}

// The call under way is on the report while the module runs: a check that
// is ended by its time limit still says which call it was in, and is
// ended within a short while of the limit.
TEST(Check, TimeoutIsGivenAndChecked) {
    Output output;
    EXPECT_EQ(RunInspect({"check", Local("kit_skeleton"), "--kind", "serial-n", "--timeout", "0"}, output),
              inspect::EXIT_USAGE);
    EXPECT_NE(output.err.find("--timeout takes seconds above 0"), std::string::npos) << output.err;
    const ProgramRun run =
        RunProgram("zemlink-inspect", {"check", Local("kit_hang"), "--kind=serial", "--calls", "--timeout=0.5"});
    EXPECT_EQ(run.exitCode, inspect::EXIT_REFUSED) << run.out << run.err;
    EXPECT_NE(run.out.find("InitDataLink                  did not return"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("within 0.5 seconds"), std::string::npos) << run.out;
}

TEST(Check, ClosesTheLinkOfAModuleThatWroteKindBits) {
    // The library refuses the close on the handle the application got
    // (another kind); the checker then closes the sound handle.
    const CheckRun run = Check({Local("kit_kind_bits"), "--kind", "serial"});
    const std::vector<Json>& calls = run.report["calls"].items;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1]["result"].number, ERR_KIND_MISMATCH);
    EXPECT_FALSE(calls[1]["reached"].boolean);
    EXPECT_EQ(calls[2]["result"].number, 0);
    EXPECT_TRUE(calls[2]["reached"].boolean);
}

TEST(Check, WrongPopIsSeenOnlyWhenTheEntryIsCalled) {
    if (!inspect::MeasuresStack()) GTEST_SKIP() << "stack use is measured on 32-bit Windows only";
    const CheckRun run = Check({Local("kit_wrong_pop"), "--kind", "serial"});
    EXPECT_EQ(run.code, inspect::EXIT_REPORTED) << AllFaults(run.report);
}

// The stand-in, kept loaded by the test so that its call records outlive
// the checker's close.
TEST(Check, CallsNothingButOpenAndCloseUnlessAsked) {
    for (bool calls : {false, true}) {
        SCOPED_TRACE(calls ? "--calls" : "no --calls");
        const std::string path = ModulePath("zemlink_standin");
        const ModuleHandle hold = OsPlatform().OpenModule(path.c_str());
        ASSERT_NE(hold, nullptr);
        Standin standin(path);
        ASSERT_TRUE(standin.Loaded());
        std::vector<uint32_t> before;
        for (int i = 0; i < kEntryCount; ++i) before.push_back(standin.LastCall(static_cast<EntryId>(i)).calls);
        std::vector<std::string> args = {Local("zemlink_standin"), "--kind", "serial-h"};
        if (calls) args.push_back("--calls");
        const CheckRun run = Check(args);
        ASSERT_EQ(run.code, inspect::EXIT_REPORTED) << run.output.out;
        EXPECT_EQ(standin.OpenInstances(), 0);
        for (int i = 0; i < kEntryCount; ++i) {
            const EntryId id = static_cast<EntryId>(i);
            const EntryGroup g = kEntries[i].group;
                // Serial-H links are served by every call group.
            const bool forwarded = calls && g != EntryGroup::OwnSerial && g != EntryGroup::OwnPCCard &&
                                   g != EntryGroup::OwnTcpIp && g != EntryGroup::OwnUsb;
            // The opens: the first link, a second one, with --calls two
            // more for the threads, and one after the unload. The closes:
            // each of those and one of an instance never given out. The
            // forwarded entries: once alone, then four times on each of
            // the four links the threads call on.
            const uint32_t opens = calls ? 5 : 3;
            const uint32_t expected = id == EntryId::InitCommLink      ? opens
                                      : id == EntryId::RestoreCommLink ? opens + 1
                                      : forwarded                      ? 1 + 4 * 4
                                                                       : 0;
            EXPECT_EQ(standin.LastCall(id).calls - before[i], expected) << kEntries[i].name;
        }
        // The instance the open handed out came back in each call.
        // (The last call came from one of the threads, on one of the four links.)
        if (calls) {
            const uint32_t instance = standin.LastCall(EntryId::LoadMailBox).args[0];
            EXPECT_TRUE(instance >= 1 && instance <= 4) << instance;
        }
        OsPlatform().CloseModule(hold);
    }
}

TEST(Check, GivesTheOpenTheParameterBlockOfTheFile) {
    ModuleHandle recorder = OsPlatform().OpenModule(ModulePath("recorder_serialn").c_str());
    ASSERT_NE(recorder, nullptr);
    auto lastBlock = reinterpret_cast<RecorderLastBlockFn>(OsPlatform().FindEntry(recorder, RECORDER_LAST_BLOCK));
    ASSERT_NE(lastBlock, nullptr);
    struct Case {
        std::string text;            // of the file; none when empty
        std::vector<uint8_t> block;  // the first bytes; the rest 0
    };
    const Case cases[] = {
        {"", {0, 0, 0}},                           // the serial default: COM1, baud code 0
        {"02 05 01\n41 54", {2, 5, 1, 'A', 'T'}},  // hexadecimal byte values
        {std::string(83, 'x'), std::vector<uint8_t>(83, 'x')},  // the block as it is
        {HexValues(83), std::vector<uint8_t>(83, 0xA5)},        // the whole block as byte values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> args = {Local("recorder_serialn"), "--kind", "serial-n"};
        const std::string file = "kit-params.bin";
        if (!c.text.empty()) {
            FILE* out = fopen(file.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            fwrite(c.text.data(), 1, c.text.size(), out);
            fclose(out);
            args.insert(args.end(), {"--params", file});
        }
        uint8_t block[ZEM_LINK_PARAMS_SIZE] = {};
        const int32_t before = lastBlock(0, block);
        const CheckRun run = Check(args);
        ASSERT_EQ(run.code, inspect::EXIT_REPORTED) << run.output.out << run.output.err;
        // The first link, the second one and the open after the unload.
        ASSERT_EQ(lastBlock(0, block), before + 3);
        for (size_t i = 0; i < ZEM_LINK_PARAMS_SIZE; ++i)
            EXPECT_EQ(block[i], i < c.block.size() ? c.block[i] : 0) << "byte " << i;
    }
    OsPlatform().CloseModule(recorder);
}

TEST(Check, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* words;
    };
    // Files that are no block: a value that is no byte, and one byte or
    // one value past the block.
    for (const auto& [file, text] : {std::pair<const char*, std::string>{"kit-params-bad.txt", "01 2G5"},
                                     {"kit-params-84.bin", std::string(84, 'x')},
                                     {"kit-params-84.txt", HexValues(84)}}) {
        FILE* out = fopen(file, "wb");
        ASSERT_NE(out, nullptr);
        fwrite(text.data(), 1, text.size(), out);
        fclose(out);
    }
    const Case cases[] = {
        {{Local("kit_skeleton")}, inspect::EXIT_USAGE, "no --kind"},
        {{Local("kit_skeleton"), "--kind", "isa"}, inspect::EXIT_USAGE, "unknown kind isa"},
        {{Local("kit_skeleton"), "--kind"}, inspect::EXIT_USAGE, "--kind takes a value"},
        {{"--kind", "serial"}, inspect::EXIT_USAGE, "no MODULE"},
        {{Local("kit_skeleton"), "--kind", "serial", "--verbose"}, inspect::EXIT_USAGE, "unknown option --verbose"},
        {{Local("no_such_module"), "--kind", "serial"}, inspect::EXIT_NO_FILE, "cannot load module"},
        {{Local("kit_skeleton"), "--kind", "serial-n", "--params", "kit-no-such-file"}, inspect::EXIT_NO_FILE,
         "cannot use parameter file"},
        {{Local("kit_skeleton"), "--kind", "serial-n", "--params", "kit-params-bad.txt"}, inspect::EXIT_NO_FILE,
         "not 83 bytes"},
        {{Local("kit_skeleton"), "--kind", "serial-n", "--params", "kit-params-84.bin"}, inspect::EXIT_NO_FILE,
         "not 83 bytes"},
        {{Local("kit_skeleton"), "--kind", "serial-n", "--params", "kit-params-84.txt"}, inspect::EXIT_NO_FILE,
         "more than 83 byte values"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"check", "--in-process"});
        Output output;
        EXPECT_EQ(RunInspect(args, output), c.code) << args[2];
        EXPECT_NE(output.err.find(c.words), std::string::npos) << output.err;
        EXPECT_EQ(output.out, "");
    }
}

TEST(Check, TextReportNamesFaultsAndSaysWhatWasNotCalled) {
    Output clean;
    EXPECT_EQ(RunInspect({"check", Local("kit_skeleton"), "--kind", "serial-n", "--in-process"}, clean), inspect::EXIT_REPORTED);
    EXPECT_NE(clean.out.find("No fault found."), std::string::npos) << clean.out;
    EXPECT_NE(clean.out.find("no other entry called"), std::string::npos) << clean.out;
    Output faulty;
    EXPECT_EQ(RunInspect({"check", Local("kit_kind_bits"), "--kind", "pccard", "--in-process"}, faulty), inspect::EXIT_REFUSED);
    EXPECT_NE(faulty.out.find("Faults (1):\n  - the open entry wrote kind bits 0x8000"), std::string::npos)
        << faulty.out;
}

}  // namespace
}  // namespace zem::test
