// SPDX-License-Identifier: Apache-2.0
// Overrides from the environment on the fake loader: each setting's
// variable takes the place of that setting's name when its module loads,
// the configuration file's when InitZEM reads, and ZEMLINK_TRACE puts the
// tracer from the module folder in front of the module loaded. Unset or
// empty, every name is the setting's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/entry_table.hpp"
#include "core/environment_overrides.hpp"
#include "core/module_names.hpp"
#include "core/os/paths.hpp"
#include "links/serial_links.hpp"
#include "tests/support/debug_switch.hpp"
#include "tests/support/expected_overrides.hpp"
#include "tests/support/fake_platform.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"
#include "zemlink_tracer_front.h"

namespace zem::test {
namespace {

using OpenFn = int32_t (*)(LinkHandle*, void*);
using CloseFn = int32_t (*)(LinkHandle);
using SetFn = int32_t (*)(const char*);

int32_t CallInitCommLink(LinkHandle* l, void* p) { return InitCommLink(l, p); }
int32_t CallInitPCCard(LinkHandle* l, void* p) { return InitPCCard(l, p); }
int32_t CallInitTCP_IP(LinkHandle* l, void* p) { return InitTCP_IP(l, p); }
int32_t CallInitUSBLink(LinkHandle* l, void* p) { return InitUSBLink(l, p); }
int32_t CallRestoreCommLink(LinkHandle l) { return RestoreCommLink(l); }
int32_t CallRestorePCCard(LinkHandle l) { return RestorePCCard(l); }
int32_t CallRestoreTCP_IP(LinkHandle l) { return RestoreTCP_IP(l); }
int32_t CallRestoreUSBLink(LinkHandle l) { return RestoreUSBLink(l); }
int32_t CallSetSerialDLL(const char* n) { return SetSerialDLL(n); }
int32_t CallSetIsaDLL(const char* n) { return SetIsaDLL(n); }
int32_t CallSetTcp_IpDLL(const char* n) { return SetTcp_IpDLL(n); }
int32_t CallSetSerialHDLL(const char* n) { return SetSerialHDLL(n); }
int32_t CallSetUsb98DLL(const char* n) { return SetUsb98DLL(n); }
int32_t CallSetUsb2KDLL(const char* n) { return SetUsb2KDLL(n); }
int32_t CallSetSerialNDLL(const char* n) { return SetSerialNDLL(n); }
int32_t CallSetWirelessDLL(const char* n) { return SetWirelessDLL(n); }

// Each module file, in the order of kModuleOverrides: its setting and the
// open and close of its kind, with the Windows version that picks it.
struct ModuleFileCase {
    SetFn set;
    OpenFn open;
    CloseFn close;
    VersionInfo version;
};

const ModuleFileCase kFiles[] = {
    {CallSetSerialDLL, CallInitCommLink, CallRestoreCommLink, {}},
    {CallSetIsaDLL, CallInitPCCard, CallRestorePCCard, {}},
    {CallSetTcp_IpDLL, CallInitTCP_IP, CallRestoreTCP_IP, {}},
    {CallSetSerialHDLL, OpenSerialH, CloseSerialH, {}},
    {CallSetUsb98DLL, CallInitUSBLink, CallRestoreUSBLink, {1, 4, 10}},  // Windows 98
    {CallSetUsb2KDLL, CallInitUSBLink, CallRestoreUSBLink, {2, 5, 1}},   // Windows XP
    {CallSetSerialNDLL, OpenSerialN, CloseSerialN, {}},
    {CallSetWirelessDLL, OpenWireless, CloseWireless, {}},
};
static_assert(std::size(kFiles) == std::size(kModuleOverrides));

class EnvironmentOverrides : public FakeLoaderTest {
protected:
    ~EnvironmentOverrides() override { UnsetAll(); }
    static void UnsetAll() {
        for (const OverrideVariable& o : kModuleOverrides) SetVariable(o.variable, nullptr);
        SetVariable(kConfigOverride.variable, nullptr);
        SetVariable(kTraceVariable, nullptr);
    }
    // Opens and closes the file's kind, and the name the loader was asked for.
    std::string LoadedBy(size_t file) {
        const ModuleFileCase& c = kFiles[file];
        fake.version = c.version;
        fake.loads.clear();
        LinkHandle link = 0;
        LinkParams params{};
        const int32_t result = c.open(&link, &params);
        if (result == 0) {
            EXPECT_EQ(c.close(link), 0);
        }
        return fake.loads.empty() ? "" : fake.loads.back();
    }
};

// What the variables hold while the setting of file n names "set-<n>.dll".
struct ValueCase {
    const char* what;
    const char* value;  // for every file's variable, unless overrides
    bool overrides;     // each file's variable names "env-<n>.dll"
};

TEST_F(EnvironmentOverrides, EachSettingsVariableTakesThePlaceOfItsNameAlone) {
    const std::string tooLong(kLongestOverride + 1, 'x');
    const ValueCase cases[] = {
        {"unset", nullptr, false},
        {"empty", "", false},
        {"a name of its own for each file", nullptr, true},
        {"too long to hold whole", tooLong.c_str(), false},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLibraryState();
        // No file loads: the name the loader is asked for is what counts.
        for (size_t f = 0; f < std::size(kFiles); ++f) {
            const std::string set = "set-" + std::to_string(f) + ".dll", env = "env-" + std::to_string(f) + ".dll";
            ASSERT_EQ(kFiles[f].set(set.c_str()), 0);
            SetVariable(kModuleOverrides[f].variable, c.overrides ? env.c_str() : c.value);
        }
        ReadOverridesAgainForTesting();
        for (size_t f = 0; f < std::size(kFiles); ++f) {
            SCOPED_TRACE(kModuleOverrides[f].variable);
            EXPECT_EQ(LoadedBy(f), (c.overrides ? "env-" : "set-") + std::to_string(f) + ".dll");
        }
        // The settings themselves are left as the application made them.
        ModuleName stored;
        CopyModuleName(ModuleFile::Serial, stored);
        EXPECT_STREQ(stored, "set-0.dll");
        UnsetAll();
    }
}

TEST_F(EnvironmentOverrides, TheEnvironmentIsReadOnceAtTheFirstLoad) {
    fake.AddModule("first.dll");
    fake.AddModule("later.dll");
    SetVariable(kModuleOverrides[0].variable, "first.dll");
    EXPECT_EQ(LoadedBy(0), "first.dll");
    SetVariable(kModuleOverrides[0].variable, "later.dll");
    EXPECT_EQ(LoadedBy(0), "first.dll");
}

// The inspector's loads take the file they are given, and it still says
// what an application would load.
TEST_F(EnvironmentOverrides, AProcessThatLoadsWithoutOverridesStillReportsThem) {
    ASSERT_EQ(SetSerialDLL("set.dll"), 0);
    ASSERT_EQ(SetINIFile("set.ini"), 0);
    SetVariable(kModuleOverrides[0].variable, "env.dll");
    SetVariable(kConfigOverride.variable, "env.ini");
    SetVariable(kTraceVariable, "trace.log");
    LoadWithoutOverrides();
    EXPECT_EQ(LoadedBy(0), "set.dll");
    LinkHandle link = 0;
    EXPECT_EQ(InitZEM(&link, 3), ERR_BAD_CONFIG);
    ASSERT_FALSE(fake.profileFiles.empty());
    EXPECT_EQ(fake.profileFiles.front(), "set.ini");
    EXPECT_EQ(TraceAllLog(), nullptr);
    ASSERT_NE(ModuleOverrideInForce(ModuleFile::Serial), nullptr);
    EXPECT_STREQ(ModuleOverrideInForce(ModuleFile::Serial), "env.dll");
    EXPECT_EQ(ModuleOverrideInForce(ModuleFile::PCCard), nullptr);
    ASSERT_NE(ConfigOverrideInForce(), nullptr);
    EXPECT_STREQ(ConfigOverrideInForce(), "env.ini");
}

TEST_F(EnvironmentOverrides, EachOverrideInForceIsWrittenOnceByTheDebugSwitch) {
    const std::string logFile = kWork + "overrides-debug.log";
    SetDebugSwitch(logFile.c_str());
    SetVariable(kModuleOverrides[0].variable, "env-serial.dll");
    SetVariable(kConfigOverride.variable, "env.ini");
    SetVariable(kTraceVariable, "trace.log");
    LoadedBy(0);
    LoadedBy(0);
    LinkHandle link = 0;
    EXPECT_EQ(InitZEM(&link, 3), ERR_BAD_CONFIG);
    std::string log;
    {
        std::ifstream in(logFile);
        std::ostringstream text;
        text << in.rdbuf();
        log = WithoutStamps(text.str());
    }
    SetDebugSwitch(nullptr);
    std::remove(logFile.c_str());
    for (const char* variable : {kModuleOverrides[0].variable, kConfigOverride.variable, kTraceVariable}) {
        SCOPED_TRACE(variable);
        const std::string line = std::string("environment: ") + variable + "=\"";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    }
    ExpectLacks(log, std::string("environment: ") + kModuleOverrides[1].variable);
    // A module that does not load is named by the variable that named it.
    ExpectHas(log, "cannot load module \"env-serial.dll\"");
    ExpectHas(log, std::string(kModuleOverrides[0].variable) + " names the file");
}

TEST_F(EnvironmentOverrides, TheConfigurationFileVariableTakesThePlaceOfSetINIFile) {
    // Longer than SetINIFile takes: the variable is no setting's buffer.
    const std::string file = "site/configuration/of/this/machine/zemlink.ini";
    const struct {
        const char* value;
        std::string read;
    } cases[] = {{nullptr, "set.ini"}, {"", "set.ini"}, {file.c_str(), file}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        ResetLibraryState();
        ASSERT_EQ(SetINIFile("set.ini"), 0);
        SetVariable(kConfigOverride.variable, c.value);
        fake.profileFiles.clear();
        LinkHandle link = 0;
        EXPECT_EQ(InitZEM(&link, 3), ERR_BAD_CONFIG);
        ASSERT_FALSE(fake.profileFiles.empty());
        EXPECT_EQ(fake.profileFiles.front(), c.read);
    }
}

// ---- The tracer in front ---------------------------------------------------

// What the fake tracer's front was handed; its entries are those of the
// fake module "tracer".
struct FrontCall {
    std::string kind, module, log;
};
std::vector<FrontCall> g_fronts;
int32_t g_frontResult = 0;

int32_t ZEM_CALL FakeFront(const char* kind, const char* module, const char* log, ZemTracerEntry* entries) {
    g_fronts.push_back({kind, module, log});
    if (g_frontResult != 0) return g_frontResult;
    FakePlatform& fake = ActiveFake();
    ModuleHandle tracer = &fake.modules[fake.ModuleIndex("tracer")];
    for (int i = 0; i < kEntryCount; ++i) entries[i] = fake.FindEntry(tracer, kEntries[i].name);
    return 0;
}

std::string TracerPath() {
    char path[1024];
    EXPECT_TRUE(ModuleFolderFile(ZEM_TRACER_FILE, path, sizeof(path)));
    return path;
}

// How the tracer stands: in the module folder with its front, without it,
// or refusing the kind.
struct TraceCase {
    const char* what;
    bool installed;
    bool hasFront;
    int32_t frontResult;
    bool inFront;
};

TEST_F(EnvironmentOverrides, TheTraceVariablePutsTheTracerInFrontOfTheModuleLoaded) {
    const TraceCase cases[] = {
        {"in the module folder", true, true, 0, true},
        {"not in the module folder", false, true, 0, false},
        {"a file without the front", true, false, 0, false},
        {"refusing the kind", true, true, ERR_MODULE, false},
    };
    char log[1024];
    FullPathOf("trace.log", log, sizeof(log));
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLibraryState();
        FakePlatform fresh;
        fresh.reportsPaths = true;
        // The real module lacks an entry the serial open does not require.
        fresh.AddModule("real.dll", {"LoadMailBoxExt"});
        fresh.AddModule("tracer");
        if (c.installed) fresh.AddModule(TracerPath());
        if (c.installed && c.hasFront)
            fresh.AddExport(TracerPath(), ZEM_TRACER_FRONT, reinterpret_cast<EntryAddress>(&FakeFront));
        g_fronts.clear();
        g_frontResult = c.frontResult;
        ASSERT_EQ(SetSerialDLL("real.dll"), 0);
        SetVariable(kTraceVariable, "trace.log");

        LinkHandle link = 0;
        LinkParams params{};
        ASSERT_EQ(InitCommLink(&link, &params), 0);
        const int real = fresh.ModuleIndex("real.dll"), tracer = fresh.ModuleIndex("tracer");
        // The open itself went to the module the row holds.
        ASSERT_FALSE(fresh.calls.empty());
        EXPECT_EQ(fresh.calls.back().module, c.inFront ? tracer : real);
        if (c.installed && c.hasFront) {
            ASSERT_EQ(g_fronts.size(), 1u);
            EXPECT_EQ(g_fronts[0].kind, "serial");
            EXPECT_EQ(g_fronts[0].module, "real.dll");
            EXPECT_EQ(g_fronts[0].log, log);
        }
        EXPECT_EQ(InitDataLink(link, 7), 0);
        EXPECT_EQ(fresh.calls.back().module, c.inFront ? tracer : real);
        // What the real module lacks the library answers for, as without
        // the tracer.
        EXPECT_EQ(ReadCell(ModuleSlot::Serial, EntryId::LoadMailBoxExt), nullptr);
        EXPECT_TRUE(fresh.IsLoaded("real.dll"));

        EXPECT_EQ(RestoreCommLink(link), 0);
        EXPECT_FALSE(fresh.IsLoaded("real.dll"));
        if (c.installed) {
            EXPECT_FALSE(fresh.IsLoaded(TracerPath()));
        }
        UnsetAll();
    }
}

}  // namespace
}  // namespace zem::test
