// SPDX-License-Identifier: Apache-2.0
// The module command, in the test's process: the verdict of each of the
// eight opens on modules whose exports we know.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "tests/support/module_files.hpp"
#include "tests/support/foreign_headers.hpp"
#include "tests/support/json_value.hpp"
#include "tools/inspect/inspect.hpp"
#include "tools/inspect/module_bytes.hpp"
#include "tools/inspect/module_exports.hpp"

namespace zem::test {
namespace {

using inspect::Output;
using inspect::RunInspect;
using Missing = std::map<std::string, std::vector<std::string>>;

// The seven names stand in the order the module command looks entries up, because the tests
// compare whole vectors and a different order fails them. Seven missing from the full 60 gives the
// 53 exports of tools_lacks_rm.
const std::vector<std::string> kRm = {"InitDataLinkRM", "SendMessageRM", "SetFilterRM",  "DiscardFilterRM",
                                      "ResetZEMRM",     "ClearTimerRM",  "ReadTimerRM"};
const std::vector<std::string> kChecksum = {"ReadZEMChecksum"};
// ReadZEMChecksum comes first here as it does in the lookup. The text report joins missing names
// in this same order, so swapping the two would break both the JSON and the text checks.
const std::vector<std::string> kChecksumProtocol = {"ReadZEMChecksum", "ConfigureProtocol"};

struct ModuleCase {
    const char* module;
    // Expected length of the report's "exported" array. It must equal 60 less the size of lacks:
    // 60 - 2 = 58 for tools_lacks_checksum.
    int exported;
    std::vector<std::string> lacks;  // in lookup order
    // Keyed by the open's name. Absence of a key is meaningful: the test then expects "accepted"
    // to be true and "missing" to be empty, so an open left out by mistake shows up as a failure
    // and not as a skipped check.
    Missing missingByOpen;           // every open not listed accepts it
};

// One module with the complete set and two that each lack one group, chosen so that each of the
// two is still accepted by exactly one open: serial N for the first, the listening TCP/IP open for
// the second. The 53 exports of tools_lacks_rm and the 53 entries InitTCP_IP requires are equal by
// chance; that open still refuses the module, since what counts is which entries are there, not
// how many.
const ModuleCase kCases[] = {
    {"zemlink_standin", 60, {}, {}},
    // ReadZEMChecksum is in the Full set that every open but serial N
    // requires; ConfigureProtocol in the Extended set of TCP/IP, serial H, USB.
    {"tools_lacks_checksum",
     58,
     kChecksumProtocol,
     {{"InitCommLink", kChecksum},
      {"InitPCCard", kChecksum},
      {"InitTCP_IP", kChecksumProtocol},
      {"InitTCP_IPListen", kChecksumProtocol},
      {"OpenSerialH", kChecksumProtocol},
      {"InitUSBLink", kChecksumProtocol},
      {"OpenWireless", kChecksum}}},
    // Every open requires the RM set but the listening TCP/IP open.
    {"tools_lacks_rm",
     53,
     kRm,
     {{"InitCommLink", kRm},
      {"InitPCCard", kRm},
      {"InitTCP_IP", kRm},
      {"OpenSerialH", kRm},
      {"InitUSBLink", kRm},
      {"OpenSerialN", kRm},
      {"OpenWireless", kRm}}},
};

// The report lists its opens in this order and the test pairs them by index, so a new or moved
// open must be changed here too.
const char* const kOpenOrder[] = {"InitCommLink", "InitPCCard",  "InitTCP_IP",  "InitTCP_IPListen",
                                  "OpenSerialH",  "InitUSBLink", "OpenSerialN", "OpenWireless"};

TEST(InspectModule, JsonGivesEachOpensVerdictAndMissingEntries) {
    // The counts belong to the open, not to the module, so one table serves the three cases. They
    // fit the sets: InitTCP_IPListen requires 46, which is the 53 of InitTCP_IP less the seven RM
    // entries.
    const std::map<std::string, int> required = {{"InitCommLink", 43}, {"InitPCCard", 42},  {"InitTCP_IP", 53},
                                                 {"InitTCP_IPListen", 46}, {"OpenSerialH", 53}, {"InitUSBLink", 52},
                                                 {"OpenSerialN", 23},  {"OpenWireless", 43}};
    for (const ModuleCase& c : kCases) {
        SCOPED_TRACE(c.module);
        const std::string path = ModulePath(c.module);
        Output output;
        // Refusals by some opens do not change the exit code as long as one open accepts the
        // module, so all three modules give EXIT_REPORTED here.
        EXPECT_EQ(RunInspect({"--json", "module", path}, output), inspect::EXIT_REPORTED);
        EXPECT_EQ(output.err, "");
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        EXPECT_EQ(report["file"].text, path);
        EXPECT_EQ(report["exported"].items.size(), static_cast<size_t>(c.exported));
        EXPECT_EQ(report["missing"].Strings(), c.lacks);

        const Json& opens = report["opens"];
        // Asserted, not expected, because the loop below indexes the array up to 7.
        ASSERT_EQ(opens.items.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            const Json& open = opens[i];
            const std::string name = kOpenOrder[i];
            SCOPED_TRACE(name);
            EXPECT_EQ(open["open"].text, name);
            EXPECT_EQ(open["required"].number, required.at(name));
            // Looked up with find because the map is const and a missing key is a valid answer.
            // For tools_lacks_rm, InitPCCard is found, so the open must be refused with the seven
            // names of kRm; InitTCP_IPListen is not found, so it must be accepted with no names.
            const auto expected = c.missingByOpen.find(name);
            const bool refused = expected != c.missingByOpen.end();
            EXPECT_EQ(open["accepted"].boolean, !refused);
            EXPECT_EQ(open["missing"].Strings(), refused ? expected->second : std::vector<std::string>{});
        }
    }
}

TEST(InspectModule, TextNamesTheMissingEntriesOnEachRefusedOpensLine) {
    Output output;
    EXPECT_EQ(RunInspect({"module", ModulePath("tools_lacks_checksum")}, output), inspect::EXIT_REPORTED);
    const std::string& text = output.out;
    // The newline closes the searched text, so a third missing name after ConfigureProtocol would
    // fail the match.
    EXPECT_NE(text.find("exports 58 of the 60 entries; lacks ReadZEMChecksum, ConfigureProtocol\n"),
              std::string::npos)
        << text;
    // The lines are matched with their padding: the name fills 18 columns after the two leading
    // spaces and the link type 13, which keeps the counts aligned. The closing newline also shows
    // that an accepted open has nothing after its verdict.
    const std::vector<std::string> lines = {
        "  InitCommLink      serial       43  refused, lacks ReadZEMChecksum\n",
        "  InitTCP_IP        TCP/IP       53  refused, lacks ReadZEMChecksum, ConfigureProtocol\n",
        "  OpenSerialN       serial N     23  accepted\n",
    };
    for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
}

TEST(InspectModule, ExitsWithRefusalOnlyWhenNoOpenAcceptsTheModule) {
    // The RM-less module is accepted by the listening open alone: still
    // usable. Without the open entries no open accepts the module.
    Output usable;
    // Seven of the eight opens refuse this module, yet the exit code is the one for a usable
    // module.
    EXPECT_EQ(RunInspect({"module", ModulePath("tools_lacks_rm")}, usable), inspect::EXIT_REPORTED);
    EXPECT_NE(usable.out.find("  InitTCP_IPListen  TCP/IP       46  accepted\n"), std::string::npos) << usable.out;

    Output refused;
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("tools_no_opens")}, refused), inspect::EXIT_REFUSED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(refused.out, &report)) << refused.out;
    ASSERT_EQ(report["opens"].items.size(), 8u);
    for (const Json& open : report["opens"].items) {
        SCOPED_TRACE(open["open"].text);
        EXPECT_FALSE(open["accepted"].boolean);
        // Each open misses the open entries of its family; both TCP/IP
        // opens require both TCP/IP open entries.
        const std::string own = open["open_entry"].text;
        // For the open InitTCP_IP the expected list holds both TCP/IP names, while OpenSerialH
        // expects its own entry alone. The module lacks nothing else, so a further name in
        // "missing" is an error in the lookup. The own name is taken from the report, which makes
        // this a check that "open_entry" and "missing" agree.
        const std::vector<std::string> expected =
            open["slot"].text == "TCP/IP" ? std::vector<std::string>{"InitTCP_IP", "InitTCP_IPListen"}
                                          : std::vector<std::string>{own};
        EXPECT_EQ(open["missing"].Strings(), expected);
    }
}

TEST(InspectModule, AFileThatDoesNotLoadIsAnErrorWithTheLoadersReason) {
    const std::string path = ModulePath("no_such_module");
    Output output;
    EXPECT_EQ(RunInspect({"module", path}, output), inspect::EXIT_NO_FILE);
    // In text mode a module that cannot be loaded leaves standard output empty; with --json a
    // report is still written there, as the foreign-machine test below checks.
    EXPECT_EQ(output.out, "");
    // rfind with position 0 tests for a prefix. What follows the last colon is the loader's own
    // wording, which differs between systems, so it is not compared.
    EXPECT_EQ(output.err.rfind("zemlink-inspect: cannot load module " + path + ": ", 0), 0u) << output.err;
}

}  // namespace
}  // namespace zem::test

namespace zem::test {
namespace {

#if defined(_WIN32)
const std::string kLibrary = "zemlink";
#else
// Shared libraries carry the lib prefix here, which the test modules' names do not, so the
// library's name needs a constant for each platform.
const std::string kLibrary = "libzemlink";
#endif

// With --kind the exit code follows the one chosen open and no longer the best of the eight. The
// module tools_lacks_checksum shows the difference: it exits with EXIT_REPORTED without --kind and
// for serialn, but with EXIT_REFUSED for serial.
TEST(InspectModule, KindReportsOneOpenWithAnExitCodeOfItsOwn) {
    struct Case {
        const char* module;
        const char* kind;
        const char* open;
        // Also stands for the expected verdict: the loop derives "accepted" from it, true for
        // EXIT_REPORTED and false for EXIT_REFUSED.
        int exitCode;
    } cases[] = {
        {"tools_lacks_checksum", "serialn", "OpenSerialN", inspect::EXIT_REPORTED},
        {"tools_lacks_checksum", "serial", "InitCommLink", inspect::EXIT_REFUSED},
        {"tools_lacks_checksum", "OpenWireless", "OpenWireless", inspect::EXIT_REFUSED},
        {"tools_lacks_rm", "tcpip", "InitTCP_IP", inspect::EXIT_REFUSED},
        {"tools_lacks_rm", "InitTCP_IPListen", "InitTCP_IPListen", inspect::EXIT_REPORTED},
        {"zemlink_standin", "usb", "InitUSBLink", inspect::EXIT_REPORTED},
        // The kind words of the module header, the helper and the check
        // command, and any case.
        {"tools_lacks_checksum", "serial-n", "OpenSerialN", inspect::EXIT_REPORTED},
        {"tools_lacks_checksum", "Serial-H", "OpenSerialH", inspect::EXIT_REFUSED},
        {"tools_lacks_rm", "tcpip-listen", "InitTCP_IPListen", inspect::EXIT_REPORTED},
        {"tools_lacks_rm", "tcpiplisten", "InitTCP_IPListen", inspect::EXIT_REPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " --kind " + c.kind);
        Output output;
        EXPECT_EQ(RunInspect({"--json", "module", ModulePath(c.module), "--kind", c.kind}, output), c.exitCode);
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        // The other opens are left out of the array, not marked, so the chosen one is at index 0
        // whatever its place in the full report.
        ASSERT_EQ(report["opens"].items.size(), 1u);
        EXPECT_EQ(report["opens"][0]["open"].text, c.open);
        EXPECT_EQ(report["opens"][0]["accepted"].boolean, c.exitCode == inspect::EXIT_REPORTED);
    }
    Output text;
    // The option is given here as one argument with an equals sign, where the table above passes
    // the value as an argument of its own.
    EXPECT_EQ(RunInspect({"module", ModulePath("tools_lacks_checksum"), "--kind=serial"}, text), inspect::EXIT_REFUSED);
    EXPECT_NE(text.out.find("  InitCommLink      serial       43  refused, lacks ReadZEMChecksum\n"), std::string::npos)
        << text.out;
    // OpenSerialN would accept this module, so its absence shows that the text report is filtered
    // by kind and not by verdict.
    EXPECT_EQ(text.out.find("OpenSerialN"), std::string::npos) << text.out;

    Output unknown;
    // The module is complete, so the usage error can come from the kind word alone.
    EXPECT_EQ(RunInspect({"module", ModulePath("zemlink_standin"), "--kind", "parallel"}, unknown), inspect::EXIT_USAGE);
    EXPECT_NE(unknown.err.find("unknown kind parallel"), std::string::npos) << unknown.err;
}

// As the library's opens judge them: the library and a copy of it under
// another name are refused by every open; a module that the Linux loader
// finds the library's exports through is a module.
TEST(InspectModule, TheLibraryFileItselfIsRefusedByEveryOpen) {
    // The copy shows that the library is recognised by more than its file name. Both strings are
    // temporaries, but the list they form lives until the loop ends, so the reference stays valid.
    for (const std::string& path : {ModulePath(kLibrary), CopyOfTheLibrary()}) {
        SCOPED_TRACE(path);
        Output output;
        EXPECT_EQ(RunInspect({"--json", "module", path}, output), inspect::EXIT_REFUSED);
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        EXPECT_TRUE(report["this_library"].boolean);
        ASSERT_EQ(report["opens"].items.size(), 8u);
        for (const Json& open : report["opens"].items) EXPECT_FALSE(open["accepted"].boolean) << open["open"].text;
        // The refusal has a single cause for the whole file, so one reason is expected and not one
        // for each of the eight opens.
        ASSERT_EQ(report["reasons"].items.size(), 1u);
        EXPECT_NE(report["reasons"][0].text.find("the zemlink library itself"), std::string::npos);

        Output text;
        EXPECT_EQ(RunInspect({"module", path, "--kind", "serial"}, text), inspect::EXIT_REFUSED);
        EXPECT_NE(text.out.find("  InitCommLink      serial       43  refused, the file is the library itself\n"),
                  std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("  why: the file is the zemlink library itself"), std::string::npos) << text.out;
    }
#if !defined(_WIN32)
    // A symbol lookup through a module's handle also searches the libraries that module is linked
    // with. Finding the library's exports that way must therefore not be taken as proof that the
    // file is the library.
    Output linked;
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("standin_linked"), "--kind", "serial"}, linked),
              inspect::EXIT_REPORTED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(linked.out, &report)) << linked.out;
    EXPECT_FALSE(report["this_library"].boolean);
#endif
}

// Files with the header of a module for another machine.
TEST(InspectModule, NamesAFileOfAnotherMachineType) {
    const std::string file = "inspect_foreign.dll";
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before the command opens it. Binary mode keeps Windows from turning
    // newline bytes of the header into two.
    std::ofstream(file, std::ios::binary) << ForeignPeHeader();
    const std::string& machine = kForeignPeReason;
    Output json;
    // The "./" is needed because the Linux loader looks for a name without a folder on its search
    // path only, not in the current folder.
    EXPECT_EQ(RunInspect({"--json", "module", "./" + file}, json), inspect::EXIT_NO_FILE);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(json.out, &report)) << json.out;
    EXPECT_FALSE(report["loaded"].boolean);
    EXPECT_EQ(report["machine"].text, machine);
    EXPECT_NE(report["loader_reason"].text, "");
    // Windows message texts such as the one for error 193 hold the placeholder %1 for the file
    // name. The report must not show it unfilled.
    EXPECT_EQ(report["loader_reason"].text.find("%1"), std::string::npos) << report["loader_reason"].text;

    Output text;
    EXPECT_EQ(RunInspect({"module", "./" + file}, text), inspect::EXIT_NO_FILE);
    EXPECT_EQ(text.out, "");
    // The newline in front requires the sentence to start a line of its own after the loader's
    // error.
    EXPECT_NE(text.err.find("\nThe file is " + machine + ".\n"), std::string::npos) << text.err;
    std::remove(file.c_str());
}

// Entries compiled as C++ without extern "C": each open refuses them, and
// the report names the C++ name found in place of each, with the fix.
TEST(InspectModule, NamesEntriesExportedUnderCxxNames) {
    Output json;
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("tools_cxx_named")}, json), inspect::EXIT_REFUSED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(json.out, &report)) << json.out;
    // An entry found under a C++ name does not count as exported, which is why every open refuses
    // the module although the functions are in it.
    EXPECT_TRUE(report["exported"].items.empty());
    const std::vector<Json>& named = report["cxx_named"].items;
    // The array must be complete before the cases below read index 59.
    ASSERT_EQ(named.size(), 60u) << json.out;
    struct Case {
        size_t index;
        const char* entry;
        const char* mangled;  // how the export begins
    };
    // The first two entries and the last in lookup order. A mangled name is _Z, the length of the
    // name, the name and its parameter types: InitCommLink has 12 letters and a pointer first,
    // hence _Z12InitCommLinkP, and t stands for an unsigned short. The check is for a prefix, so
    // the remaining parameters are left open.
    const Case cases[] = {
        {0, "InitCommLink", "_Z12InitCommLinkP"},
        {1, "RestoreCommLink", "_Z15RestoreCommLinkt"},
        {59, "ReadTimerRM", "_Z11ReadTimerRMt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(named[c.index]["entry"].text, c.entry);
        EXPECT_EQ(named[c.index]["export"].text.rfind(c.mangled, 0), 0u) << named[c.index]["export"].text;
    }
    ASSERT_EQ(report["reasons"].items.size(), 1u);
    EXPECT_NE(report["reasons"][0].text.find("exported only under a C++ name: InitCommLink as _Z12InitCommLink"),
              std::string::npos)
        << report["reasons"][0].text;
    EXPECT_NE(report["reasons"][0].text.find("ZEM_MODULE_ENTRY"), std::string::npos);

    // Modules with C names have none.
    for (const char* module : {"zemlink_standin", "tools_lacks_rm"}) {
        Output plain;
        RunInspect({"--json", "module", ModulePath(module)}, plain);
        Json r;
        ASSERT_TRUE(JsonParser::Parse(plain.out, &r)) << plain.out;
        EXPECT_TRUE(r["cxx_named"].items.empty()) << module;
    }
}

#if !defined(_WIN32)
// The exports as read from an ELF file's symbols: a weak definition of an
// entry in C++ linkage is an export, one the module only imports is not.
TEST(InspectModule, CountsWeakDefinitionsAsExportsAndImportsAsNone) {
    // Kept in a named variable because string_views own no characters: views into a temporary
    // string would dangle by the time CxxNameOf reads them.
    const std::string bytes = inspect::ModuleFileBytes(ModulePath("inspect_cxx_weak_and_imported"));
    const std::vector<std::string_view> exports = inspect::ReadFileLinks(bytes).exports;
    EXPECT_EQ(inspect::CxxNameOf(exports, "InitCommLink").rfind("_Z12InitCommLinkP", 0), 0u);
    // RestoreCommLink is the entry this module imports. Its mangled name is in the symbol table as
    // well, so the reader has to tell undefined symbols from defined ones.
    EXPECT_EQ(inspect::CxxNameOf(exports, "RestoreCommLink"), "");
}
#endif

#if defined(_WIN32)
// The loader says only "module not found" for a module that is there but
// imports a library that is not: the report names that library.
TEST(InspectModule, NamesALibraryTheModuleImportsThatIsNotFound) {
    const std::string path = ModulePath("tools_needs_absent");
    Output json;
    EXPECT_EQ(RunInspect({"--json", "module", path}, json), inspect::EXIT_NO_FILE);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(json.out, &report)) << json.out;
    EXPECT_FALSE(report["loaded"].boolean);
    // 126 is ERROR_MOD_NOT_FOUND, which Windows gives both for a file that is absent and for one
    // whose dependency is absent. The separate "cause" field tells the two apart.
    EXPECT_NE(report["loader_reason"].text.find("126"), std::string::npos) << report["loader_reason"].text;
    EXPECT_EQ(report["cause"].text,
              "it imports tools_absent_dependency.dll, which the system's search (the program's folder, the system "
              "folders, the current folder, PATH) does not find, or which in turn imports a library it does not "
              "find: put it beside the program, or link the module without it");

    Output text;
    EXPECT_EQ(RunInspect({"module", path}, text), inspect::EXIT_NO_FILE);
    EXPECT_NE(text.err.find("\nThe file is there, but it imports tools_absent_dependency.dll, "), std::string::npos)
        << text.err;
    Output check;
    // The check command must explain the failed load in the same way as the module command.
    EXPECT_EQ(RunInspect({"check", path, "--kind", "serial"}, check), inspect::EXIT_NO_FILE);
    EXPECT_NE(check.err.find("it imports tools_absent_dependency.dll"), std::string::npos) << check.err;

    // A file that is not there, or whose libraries are all found, has none.
    for (const std::string& other : {ModulePath("no_such_module"), ModulePath("tools_other_bits_module")}) {
        Output none;
        EXPECT_EQ(RunInspect({"--json", "module", other}, none), inspect::EXIT_NO_FILE);
        Json r;
        ASSERT_TRUE(JsonParser::Parse(none.out, &r)) << none.out;
        EXPECT_EQ(r["cause"].type, Json::Null) << other;
    }
}

// A DllMain that refuses the load: named as the cause.
TEST(InspectModule, NamesADllMainThatFails) {
    Output json;
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("tools_dllmain_fails")}, json), inspect::EXIT_NO_FILE);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(json.out, &report)) << json.out;
    // 1114 is ERROR_DLL_INIT_FAILED, the loader's code when DllMain returns FALSE on attach.
    EXPECT_NE(report["loader_reason"].text.find("1114"), std::string::npos) << report["loader_reason"].text;
    EXPECT_EQ(report["cause"].text.rfind("its DllMain failed", 0), 0u) << report["cause"].text;
}

// Only 32-bit Windows compilers decorate stdcall names; built the same way,
// a 64-bit module exports the plain names and every open accepts it.
TEST(InspectModule, NamesDecoratedExports) {
    Output output;
    Json report;
#if defined(_WIN64)
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("tools_decorated")}, output), inspect::EXIT_REPORTED);
    ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
    EXPECT_EQ(report["exported"].items.size(), 60u);
    EXPECT_TRUE(report["decorated"].items.empty()) << output.out;
    EXPECT_TRUE(report["reasons"].items.empty()) << output.out;
#else
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("tools_decorated")}, output), inspect::EXIT_REFUSED);
    ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
    ASSERT_EQ(report["decorated"].items.size(), 60u);
    EXPECT_EQ(report["decorated"][0]["entry"].text, "InitCommLink");
    // The number after @ is the size of the arguments on the stack in bytes, in steps of 4.
    // RestoreCommLink's single unsigned short thus gives @4, and InitCommLink's arguments give @8.
    EXPECT_EQ(report["decorated"][0]["export"].text, "InitCommLink@8");
    ASSERT_EQ(report["reasons"].items.size(), 1u);
    EXPECT_NE(report["reasons"][0].text.find("RestoreCommLink as RestoreCommLink@4"), std::string::npos);
    EXPECT_NE(report["reasons"][0].text.find("-Wl,--kill-at"), std::string::npos);
#endif
}

// Microsoft's tools export a stdcall entry as _Name@N when no .def file
// names it, on both Windows builds: the report names those exports too.
TEST(InspectModule, NamesExportsDecoratedAsMicrosoftsToolsDecorate) {
    Output output;
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("tools_ms_decorated")}, output), inspect::EXIT_REFUSED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
    // Two entries are reported here, not 60. They differ from the names in the test above by the
    // leading underscore, so the search has to know both forms.
    ASSERT_EQ(report["decorated"].items.size(), 2u) << output.out;
    EXPECT_EQ(report["decorated"][0]["entry"].text, "InitCommLink");
    EXPECT_EQ(report["decorated"][0]["export"].text, "_InitCommLink@8");
    EXPECT_EQ(report["decorated"][1]["entry"].text, "RestoreCommLink");
    EXPECT_EQ(report["decorated"][1]["export"].text, "_RestoreCommLink@4");
    ASSERT_EQ(report["reasons"].items.size(), 1u);
    EXPECT_NE(report["reasons"][0].text.find("InitCommLink as _InitCommLink@8, RestoreCommLink as _RestoreCommLink@4"),
              std::string::npos)
        << report["reasons"][0].text;
}

// The same module built by the compiler of the other bitness.
TEST(InspectModule, NamesADllOfTheOtherBitness) {
    Output output;
    EXPECT_EQ(RunInspect({"module", ModulePath("tools_other_bits_module")}, output), inspect::EXIT_NO_FILE);
    // 193 is ERROR_BAD_EXE_FORMAT. It does not say which machine the file is for, so the report
    // adds that from the file's header.
    EXPECT_NE(output.err.find("error 193: "), std::string::npos) << output.err;
    EXPECT_NE(output.err.find("The file is " + kForeignPeReason + ".\n"), std::string::npos) << output.err;
}
#else
// On Linux a module's call to its own exported function may go through the dynamic linker, which
// takes the first definition in its search order. Another loaded object that exports ResetZEM
// could then receive the call. Linking with -Bsymbolic binds such calls inside the module.
TEST(InspectModule, WarnsOfOwnEntriesCalledThroughTheDynamicLinker) {
    Output plain;
    // A warning leaves the verdict and the exit code as they are.
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("tools_plain_self_call")}, plain), inspect::EXIT_REPORTED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(plain.out, &report)) << plain.out;
    EXPECT_EQ(report["interposed"].Strings(), std::vector<std::string>{"ResetZEM"});
    // Further warnings are allowed, but this one has to come first, as the next line reads index
    // 0.
    ASSERT_GE(report["warnings"].items.size(), 1u);
    EXPECT_NE(report["warnings"][0]["text"].text.find("-Wl,-Bsymbolic"), std::string::npos);

    Output text;
    EXPECT_EQ(RunInspect({"module", ModulePath("tools_plain_self_call")}, text), inspect::EXIT_REPORTED);
    EXPECT_NE(text.out.find("  warning: calls its own entries ResetZEM through the dynamic linker"), std::string::npos)
        << text.out;

    // Linked with -Bsymbolic, or not calling itself: nothing to warn of.
    for (const char* module : {"tools_plain_symbolic", "zemlink_standin"}) {
        // The two modules pass for different reasons: one is bound by its link option, the other
        // makes no such call.
        Output bound;
        EXPECT_EQ(RunInspect({"--json", "module", ModulePath(module)}, bound), inspect::EXIT_REPORTED);
        Json json;
        ASSERT_TRUE(JsonParser::Parse(bound.out, &json)) << bound.out;
        EXPECT_TRUE(json["interposed"].items.empty()) << module;
    }
}
#endif

}  // namespace
}  // namespace zem::test
