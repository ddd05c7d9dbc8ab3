// SPDX-License-Identifier: Apache-2.0
#include "core/environment_overrides.hpp"

#include <atomic>
#include <cstring>

#include "core/debug_log.hpp"
#include "core/platform.hpp"
#include "core/os/environment.hpp"
#include "core/os/paths.hpp"
#include "core/os/spin_lock.hpp"
#include "core/os/text_buffer.hpp"

namespace zem {

namespace {

// The settings each variable is named after: the module files in their
// order, then the configuration file.
constexpr const char* kSettings[kModuleFileCount + 1] = {
    "SetSerialDLL", "SetIsaDLL",     "SetTcp_IpDLL",   "SetSerialHDLL", "SetUsb98DLL",
    "SetUsb2KDLL",  "SetSerialNDLL", "SetWirelessDLL", "SetINIFile",
};
constexpr int kConfigSetting = kModuleFileCount;

struct VariableName {
    char text[40] = {};
};

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "Set<Part>DLL" is ZEMLINK_<PART>_DLL, "Set<Part>File" ZEMLINK_<PART>_FILE.
constexpr VariableName VariableOf(const char* setting) {
    VariableName name;
    size_t length = 0;
    while (setting[length] != '\0') ++length;
    const size_t suffix = setting[length - 1] == 'L' ? length - 3 : length - 4;
    size_t n = 0;
    for (const char* c = "ZEMLINK_"; *c != '\0'; ++c) name.text[n++] = *c;
    for (size_t i = 3; i < suffix; ++i) name.text[n++] = Upper(setting[i]);
    name.text[n++] = '_';
    for (size_t i = suffix; i < length; ++i) name.text[n++] = Upper(setting[i]);
    return name;
}

struct Variables {
    VariableName names[kModuleFileCount + 1];
};

constexpr Variables AllVariables() {
    Variables all;
    for (int i = 0; i <= kModuleFileCount; ++i) all.names[i] = VariableOf(kSettings[i]);
    return all;
}

constexpr Variables kVariables = AllVariables();

// The values in force, read once; an empty value is no override.
struct Overrides {
    OverrideName modules[kModuleFileCount];
    OverrideName config;
    OverrideName traceLog;
};

constinit Overrides g_overrides = {};
constinit std::atomic<bool> g_read{false};
constinit SpinLock g_readLock;

// The variable's value into out, said once by the debug switch with what
// it does; false when unset, empty or too long (which is said too: a name
// cut to fit would name another file).
bool ReadOne(const char* variable, OverrideName& out, const char* effect) {
    const char* value = ReadEnvironment(variable);
    if (value == nullptr || value[0] == '\0') return false;
    const size_t length = strnlen(value, OVERRIDE_NAME_SIZE);
    FixedText<OVERRIDE_NAME_SIZE + 256> line;
    if (length == OVERRIDE_NAME_SIZE) {
        line.Add("environment: %s is longer than %u characters and is ignored", variable,
                 static_cast<unsigned>(OVERRIDE_NAME_SIZE - 1));
        WriteDebugLine(line.Text());
        return false;
    }
    memcpy(out, value, length + 1);
    line.Add("environment: %s=\"%s\" %s", variable, value, effect);
    WriteDebugLine(line.Text());
    return true;
}

void ReadAll(Overrides& overrides) {
    for (int f = 0; f < kModuleFileCount; ++f) {
        FixedText<128> effect;
        effect.Add("is loaded in place of the name %s sets", kSettings[f]);
        ReadOne(kVariables.names[f].text, overrides.modules[f], effect.Text());
    }
    ReadOne(kVariables.names[kConfigSetting].text, overrides.config, "is read by InitZEM in place of the name SetINIFile sets");
    // The log is found from the current folder of now, as the debug
    // switch's file is: a later change of folder does not move it.
    OverrideName log;
    if (ReadOne(TRACE_ALL_VARIABLE, log, "puts the tracer in front of every module loaded, with this log"))
        FullPathOf(log, overrides.traceLog, OVERRIDE_NAME_SIZE);
}

const Overrides& InForce() {
    if (g_read.load(std::memory_order_acquire)) return g_overrides;
    Hold<SpinLock> hold(g_readLock);
    if (!g_read.load(std::memory_order_relaxed)) {
        ReadAll(g_overrides);
        g_read.store(true, std::memory_order_release);
    }
    return g_overrides;
}

}  // namespace

void CopyModuleNameToLoad(ModuleFile file, OverrideName& out) {
    const char* value = InForce().modules[static_cast<int>(file)];
    if (value[0] != '\0') {
        memcpy(out, value, OVERRIDE_NAME_SIZE);
        return;
    }
    ModuleName name;
    CopyModuleName(file, name);
    memcpy(out, name, sizeof(name));
}

void CopyConfigNameToRead(OverrideName& out) {
    const char* value = InForce().config;
    if (value[0] != '\0') {
        memcpy(out, value, OVERRIDE_NAME_SIZE);
        return;
    }
    ConfigName name;
    CopyConfigFileName(name);
    memcpy(out, name, sizeof(name));
}

const char* TraceAllLog() {
    const char* log = InForce().traceLog;
    return log[0] != '\0' ? log : nullptr;
}

const char* ModuleOverrideVariable(ModuleFile file) { return kVariables.names[static_cast<int>(file)].text; }
const char* ConfigOverrideVariable() { return kVariables.names[kConfigSetting].text; }

void ReadOverridesAgainForTesting() {
    Hold<SpinLock> hold(g_readLock);
    g_overrides = Overrides{};
    g_read.store(false, std::memory_order_release);
}

}  // namespace zem
