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

// The configuration file's setting; the module files' come from the one
// list of them (kModuleFiles).
constexpr const char kConfigSettingName[] = "SetINIFile";
// One past the last module file, so the configuration file's variable takes the last place in
// kVariables, and every loop up to kModuleFileCount passes it by.
constexpr int kConfigSetting = kModuleFileCount;

constexpr const char* SettingName(int index) {
    return index == kConfigSetting ? kConfigSettingName : kModuleFiles[index].setting;
}

// Zero-filled, so the name built by VariableOf ends in a null without one being written. The names
// are built at compile time, where a write past the array is an error.
struct VariableName {
    char text[40] = {};
};

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "Set<Part>DLL" is ZEMLINK_<PART>_DLL, "Set<Part>File" ZEMLINK_<PART>_FILE.
constexpr VariableName VariableOf(const char* setting) {
    VariableName name;
    size_t length = 0;
    while (setting[length] != '\0') ++length;
    // The suffix is told by the last letter alone: 'L' means the three of "DLL", anything else the
    // four of "File". "SetSerialDLL" has length 12 and suffix 9, so letters 3 to 8 give SERIAL and
    // the rest DLL; "SetINIFile" has length 10 and suffix 6, which gives INI and FILE.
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
    for (int i = 0; i <= kModuleFileCount; ++i) all.names[i] = VariableOf(SettingName(i));
    return all;
}

// Static storage, so the variable names returned from here stay valid for the life of the process.
constexpr Variables kVariables = AllVariables();

// The values in force, read once; an empty value is no override.
struct Overrides {
    OverrideName modules[kModuleFileCount];
    OverrideName config;
    OverrideName traceLog;
};

constinit Overrides g_overrides = {};
// Set with release only after g_overrides is complete: a thread that sees true by an acquire load
// may read the values without the lock.
constinit std::atomic<bool> g_read{false};
constinit SpinLock g_readLock;
constinit std::atomic<bool> g_loadsWithout{false};

// The variable's value into out; false when unset, empty or too long
// (said by the debug switch: a name cut to fit would name another file).
bool ReadOne(const char* variable, OverrideName& out) {
    const char* value = ReadEnvironment(variable);
    if (value == nullptr || value[0] == '\0') return false;
    // The scan stops at the buffer's size, however long the value is. 1023 characters still fit
    // with their null; 1024 or more are refused, and out is left as it was.
    const size_t length = strnlen(value, OVERRIDE_NAME_SIZE);
    if (length < OVERRIDE_NAME_SIZE) {
        memcpy(out, value, length + 1);
        return true;
    }
    FixedText<256> line;
    line.Add("environment: %s is longer than %u characters and is ignored", variable,
             static_cast<unsigned>(OVERRIDE_NAME_SIZE - 1));
    WriteDebugLine(line.Text());
    return false;
}

// Each override in force, once, with what it does.
void SayInForce(const char* variable, const char* value, const char* effect, const char* detail) {
    // Room for two full-length names, since the trace line holds both the value as given and the
    // full path made of it, and 256 more for the words around them.
    FixedText<2 * OVERRIDE_NAME_SIZE + 256> line;
    line.Add("environment: %s=\"%s\" %s%s", variable, value, effect, detail);
    WriteDebugLine(line.Text());
}

// Needs overrides to be all empty on entry: ReadOne writes nothing for a variable that gives no
// value, so an old value would stay in force.
void ReadAll(Overrides& overrides) {
    for (int f = 0; f < kModuleFileCount; ++f) {
        if (!ReadOne(kVariables.names[f].text, overrides.modules[f])) continue;
        SayInForce(kVariables.names[f].text, overrides.modules[f], "is loaded in place of the name set by ",
                   SettingName(f));
    }
    const char* configVariable = kVariables.names[kConfigSetting].text;
    if (ReadOne(configVariable, overrides.config))
        SayInForce(configVariable, overrides.config, "is read by InitZEM in place of the name set by ",
                   kConfigSettingName);
    // The log is found from the current folder of now, as the debug
    // switch's file is: a later change of folder does not move it.
    OverrideName log;
    if (ReadOne(TRACE_ALL_VARIABLE, log)) {
        FullPathOf(log, overrides.traceLog, OVERRIDE_NAME_SIZE);
        SayInForce(TRACE_ALL_VARIABLE, log, "puts the tracer in front of every module loaded, logging to ",
                   overrides.traceLog);
    }
}

// The first caller reads the environment under the lock and later ones take only the atomic load.
// The second look at g_read, under the lock, keeps a thread that waited from reading again;
// relaxed is enough there because the lock orders it. ReadAll writes debug lines with the lock
// held, so nothing on that path may call back into this function.
const Overrides& InForce() {
    if (g_read.load(std::memory_order_acquire)) return g_overrides;
    Hold<SpinLock> hold(g_readLock);
    if (!g_read.load(std::memory_order_relaxed)) {
        ReadAll(g_overrides);
        g_read.store(true, std::memory_order_release);
    }
    return g_overrides;
}

// Turns the empty buffer that stands for no override into the null that callers test for.
const char* Value(const char* value) { return value[0] != '\0' ? value : nullptr; }

// Whether this process's loads take the overrides.
bool LoadsUseOverrides() { return !g_loadsWithout.load(std::memory_order_relaxed); }

}  // namespace

void CopyModuleNameToLoad(ModuleFile file, OverrideName& out) {
    if (LoadsUseOverrides()) return CopyModuleNameOfApplications(file, out);
    ModuleName name;
    CopyModuleName(file, name);
    // Copies the setting's whole buffer, terminator included, so ModuleName must not be larger
    // than OverrideName.
    memcpy(out, name, sizeof(name));
}

void CopyConfigNameToRead(OverrideName& out) {
    if (LoadsUseOverrides()) return CopyConfigNameOfApplications(out);
    ConfigName name;
    CopyConfigFileName(name);
    memcpy(out, name, sizeof(name));
}

void CopyModuleNameOfApplications(ModuleFile file, OverrideName& out) {
    if (const char* value = ModuleOverrideInForce(file)) {
        // The full size can be copied because value points to the start of an OverrideName inside
        // g_overrides, not to a string of unknown length.
        memcpy(out, value, OVERRIDE_NAME_SIZE);
        return;
    }
    ModuleName name;
    CopyModuleName(file, name);
    memcpy(out, name, sizeof(name));
}

void CopyConfigNameOfApplications(OverrideName& out) {
    if (const char* value = ConfigOverrideInForce()) {
        memcpy(out, value, OVERRIDE_NAME_SIZE);
        return;
    }
    ConfigName name;
    CopyConfigFileName(name);
    memcpy(out, name, sizeof(name));
}

// The process's own choice is tested first, so after LoadWithoutOverrides this answers null
// without reading the environment.
const char* TraceAllLog() { return LoadsUseOverrides() ? TraceAllLogInForce() : nullptr; }
const char* TraceAllLogInForce() { return Value(InForce().traceLog); }

// The pointer leads into g_overrides, whose text changes after the first read only through
// ReadOverridesAgainForTesting.
const char* ModuleOverrideInForce(ModuleFile file) { return Value(InForce().modules[static_cast<int>(file)]); }
const char* ConfigOverrideInForce() { return Value(InForce().config); }

// Relaxed, as the flag publishes no other data. It has to be called before the loads it is meant
// for; names already copied stay as they are.
void LoadWithoutOverrides() { g_loadsWithout.store(true, std::memory_order_relaxed); }

const char* ModuleVariableNaming(const char* fileName) {
    if (!LoadsUseOverrides()) return nullptr;
    const Overrides& overrides = InForce();
    // The comparison is exact, case included. If two variables hold the same value, the one
    // earlier in kModuleFiles is named.
    for (int f = 0; f < kModuleFileCount; ++f)
        if (overrides.modules[f][0] != '\0' && strcmp(overrides.modules[f], fileName) == 0)
            return kVariables.names[f].text;
    return nullptr;
}

const char* ModuleOverrideVariable(ModuleFile file) { return kVariables.names[static_cast<int>(file)].text; }
const char* ConfigOverrideVariable() { return kVariables.names[kConfigSetting].text; }

// Also takes back LoadWithoutOverrides. No other thread may be using overrides meanwhile:
// InForce's fast path and the pointers already handed out read g_overrides without this lock.
void ReadOverridesAgainForTesting() {
    Hold<SpinLock> hold(g_readLock);
    g_overrides = Overrides{};
    g_loadsWithout.store(false, std::memory_order_relaxed);
    g_read.store(false, std::memory_order_release);
}

}  // namespace zem
