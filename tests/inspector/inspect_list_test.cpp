// SPDX-License-Identifier: Apache-2.0
// The list command against the library itself. A copy of the inspector and
// of the library in a fresh folder, with modules where both look for a bare
// name (the module folder zemlink/ beside them on Linux, their own folder
// on Windows): what list says an open would load (a built-in name, a
// setting, an override from the environment), and whether the open would
// accept it, the library copy then does, loaded as an application loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/expected_kinds.hpp"
#include "tests/support/json_value.hpp"
#include "tests/support/module_files.hpp"
#include "tests/support/run_program.hpp"
#include "zemlink.h"

namespace fs = std::filesystem;

namespace zem::test {
namespace {

#if defined(_WIN32)
const std::string kLibraryFile = "zemlink.dll";
const std::string kProgram = "zemlink-inspect.exe";
const std::string kTreeProgram = "work\\zemlink_inspect_list_tests\\tree\\zemlink-inspect";
#else
const std::string kLibraryFile = "libzemlink.so.0";
const std::string kProgram = "zemlink-inspect";
const std::string kTreeProgram = "work/zemlink_inspect_list_tests/tree/zemlink-inspect";
#endif

using OpenFn = int32_t(ZEM_CALL*)(LinkHandle*, void*);
using CloseFn = int32_t(ZEM_CALL*)(LinkHandle);
using SetFn = int32_t(ZEM_CALL*)(const char*);

class InspectList : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree_ = fs::absolute("tree");
        fs::remove_all(tree_);
#if defined(_WIN32)
        modules_ = tree_;
#else
        modules_ = tree_ / "zemlink";
#endif
        fs::create_directories(modules_);
        fs::copy_file(kHere + kProgram, tree_ / kProgram);
        fs::copy_file(kHere + kLibraryFile, tree_ / kLibraryFile);
        fs::copy_file(ModulePath("zemlink_standin"), modules_ / "QZLNKS32.DLL");
        fs::copy_file(ModulePath("zemlink_standin"), modules_ / ("zl_list_pccard" + kSuffix));
        fs::copy_file(ModulePath("tools_lacks_rm"), modules_ / ("zl_list_no_rm" + kSuffix));
        fs::copy_file(ModulePath("zemlink_standin"), modules_ / ("zl_list_override" + kSuffix));
        // In force for the list, and for the library copy from its first load.
        SetVariable(kOverride, "zl_list_override" + kSuffix);
        // The USB module's default name, in the current folder alone: never
        // loaded from there by a bare name.
        fs::copy_file(ModulePath("zemlink_standin"), "QZLNKU2K.DLL");
        library_ = new HeldLibrary((tree_ / kLibraryFile).string(), HeldLibrary::Load);
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
        SetVariable(kOverride, "");
    }
    // The PC-card module's override.
    static constexpr const char* kOverride = "ZEMLINK_ISA_DLL";
    static void SetVariable(const std::string& name, const std::string& value) {
#if defined(_WIN32)
        _putenv((name + "=" + value).c_str());
#else
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
#endif
    }
    void SetUp() override { ASSERT_TRUE(library_->Loaded()); }

    template <typename Fn>
    static Fn Export(const std::string& name) {
        return reinterpret_cast<Fn>(library_->Find(name.c_str()));
    }

    static inline fs::path tree_, modules_;
    static inline HeldLibrary* library_ = nullptr;
};

// One kind: the settings list is given (and the library then makes), the
// open that follows, and what both must say.
struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    int slot;
    std::string open, close;
    std::string source;
    std::string loadedFrom;  // the module's file in the tree; empty: does not load
    bool accepted;
    std::string reasonPart;  // a part of why it does not load
};

TEST_F(InspectList, WhatItListsTheLibraryThenLoads) {
    const Case cases[] = {
        {{}, 0, "InitCommLink", "RestoreCommLink", "default", "QZLNKS32.DLL", true, ""},
        // The override takes the place of the setting.
        {{{"SetIsaDLL", "zl_list_pccard" + kSuffix}}, 1, "InitPCCard", "RestorePCCard", "override",
         "zl_list_override" + kSuffix, true, ""},
        // Two opens of one kind: the one that requires the RM entries refuses.
        {{{"SetTcp_IpDLL", "zl_list_no_rm" + kSuffix}}, 2, "InitTCP_IP", "RestoreTCP_IP", "setting",
         "zl_list_no_rm" + kSuffix, false, ""},
        {{}, 2, "InitTCP_IPListen", "RestoreTCP_IP", "setting", "zl_list_no_rm" + kSuffix, true, ""},
        {{}, 4, "InitUSBLink", "RestoreUSBLink", "default", "", false, "the current folder holds"},
    };
    // Settings, as the application makes them, hold from their case on.
    std::vector<std::string> args = {"--json", "list"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        for (const auto& [setting, name] : c.settings) {
            args.push_back(setting + "=" + name);
            ASSERT_EQ(Export<SetFn>(setting)(name.c_str()), 0);
        }
        const ProgramRun run = RunProgram(kTreeProgram, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Json list;
        ASSERT_TRUE(JsonParser::Parse(run.out, &list)) << run.out;
        const Json& kind = list["modules"][static_cast<size_t>(c.slot)];
        EXPECT_EQ(kind["source"].text, c.source) << run.out;
        ASSERT_EQ(kind["loaded"].boolean, !c.loadedFrom.empty()) << run.out;
        if (!c.reasonPart.empty()) {
            EXPECT_NE(kind["reason"].text.find(c.reasonPart), std::string::npos) << run.out;
        }
        bool listedAccepted = false;
        for (const Json& open : kind["opens"].items)
            if (open["open"].text == c.open) listedAccepted = open["accepted"].boolean;
        EXPECT_EQ(listedAccepted, c.accepted) << run.out;

        // The library's own open, after the list.
        LinkHandle link = 0;
        LinkParams params{};
        const int32_t result = Export<OpenFn>(c.open)(&link, &params);
        EXPECT_EQ(result, c.accepted ? 0 : ERR_MODULE);
        if (c.loadedFrom.empty()) continue;
        const std::string listed = kind["path"].text;
        EXPECT_TRUE(fs::equivalent(listed, modules_ / c.loadedFrom)) << listed;
        EXPECT_EQ(IsModuleLoaded(listed), c.accepted) << listed;
        if (result != 0) continue;
        EXPECT_EQ(Export<CloseFn>(c.close)(link), 0);
        EXPECT_FALSE(IsModuleLoaded(listed)) << listed;
    }
}

// A module whose initialisation ends, crashes or throws is loaded in a
// child process of its own: its kind's entry names what happened, and the
// kinds before and after it, and the configuration file, are still listed.
TEST_F(InspectList, NamesAModuleWhoseLoadEndsTheProcessAndGoesOn) {
    struct Fault {
        std::string module;
        std::vector<std::string> words;  // all in the kind's fault
    };
    std::vector<Fault> faults = {
        {"kit_ctor_exit", {"loading", "kit_ctor_exit", "ran its initialisation", "exit code 7"}},
        // The exception leaves the load, or the module's runtime ends the
        // process with abort() (32-bit Windows): the load's fault either way.
        {"kit_ctor_throw", {"loading", "kit_ctor_throw", "ran its initialisation"}},
    };
    // The Windows loader catches a crash of the initialisation itself and
    // fails the load (error 998): listed as a file that does not load.
#if !defined(_WIN32)
    faults.push_back({"kit_ctor_crash", {"loading", "kit_ctor_crash", "ran its initialisation", "crashed (SIGSEGV"}});
#endif
    constexpr size_t kTcpIp = 2, kWireless = 6;  // slots
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.module);
        const std::vector<std::string> settings = {"SetTcp_IpDLL=" + ModulePath(f.module),
                                                   "SetWirelessDLL=" + ModulePath("zemlink_standin")};
        std::vector<std::string> args = {"--json", "list"};
        args.insert(args.end(), settings.begin(), settings.end());
        const ProgramRun run = RunProgram(kTreeProgram, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        Json list;
        ASSERT_TRUE(JsonParser::Parse(run.out, &list)) << run.out;
        const Json& kind = list["modules"][kTcpIp];
        EXPECT_FALSE(kind["loaded"].boolean) << run.out;
        EXPECT_EQ(kind["reason"].type, Json::Null) << run.out;
        for (const std::string& word : f.words)
            EXPECT_NE(kind["load_fault"].text.find(word), std::string::npos) << word << "\n" << run.out;
        ASSERT_EQ(kind["opens"].items.size(), 2u) << run.out;
        for (const Json& open : kind["opens"].items) EXPECT_FALSE(open["accepted"].boolean) << run.out;
        // Before it the serial kind's default and the PC card's override,
        // after it the wireless kind's setting; then the configuration file.
        ASSERT_EQ(list["modules"].items.size(), static_cast<size_t>(expected::kKindCount)) << run.out;
        for (size_t slot : {size_t{0}, size_t{1}, kWireless})
            EXPECT_TRUE(list["modules"][slot]["loaded"].boolean) << slot << "\n" << run.out;
        EXPECT_FALSE(list["config"]["name"].text.empty()) << run.out;

        args.erase(args.begin());
        const ProgramRun text = RunProgram(kTreeProgram, args);
        EXPECT_EQ(text.exitCode, 0) << text.err;
        EXPECT_NE(text.out.find("  fault       loading "), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("InitTCP_IPListen would load it, and its initialisation faults"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("Configuration file, as InitZEM would read it now"), std::string::npos) << text.out;
    }
}

// The configuration file InitZEM would read: its name, and the file the
// library's reader finds for it.
TEST_F(InspectList, NamesTheConfigurationFileAndWhereTheReaderFindsIt) {
    const ProgramRun run = RunProgram(kTreeProgram, {"--json", "list", "SetINIFile=zl-list.ini"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json list;
    ASSERT_TRUE(JsonParser::Parse(run.out, &list)) << run.out;
    const Json& config = list["config"];
    EXPECT_EQ(config["name"].text, "zl-list.ini");
    EXPECT_EQ(config["source"].text, "setting");
    EXPECT_FALSE(config["found"].boolean);
#if defined(_WIN32)
    // The Windows folder's file, never the current folder's.
    EXPECT_EQ(fs::path(config["path"].text).parent_path(), fs::path("C:\\windows")) << run.out;
#else
    EXPECT_EQ(fs::path(config["path"].text), fs::current_path() / "zl-list.ini") << run.out;
#endif
    ASSERT_EQ(list["overrides"].items.size(), 1u) << run.out;
    EXPECT_EQ(list["overrides"][0]["variable"].text, kOverride);
    EXPECT_EQ(list["overrides"][0]["value"].text, "zl_list_override" + kSuffix);

    const ProgramRun wrong = RunProgram(kTreeProgram, {"list", "SetNoSuchDLL=x"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("not a setting: SetNoSuchDLL"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace zem::test
