// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/list_report.hpp"

#include <cstdio>

#include "core/environment_overrides.hpp"
#include "core/platform.hpp"
#include "core/refusal_reasons.hpp"
#include "links/adapter_config.hpp"
#include "tools/inspect/json_writer.hpp"

namespace zem::inspect {

namespace {

// Gathers what the list command reports and renders it as text or JSON. InspectList first puts the
// command line's settings into the library's own store, then for each slot takes the name from
// KindToList and hands the entry to the caller's load function, and last adds the configuration
// file and the overrides. The store belongs to the process, so the settings must be made before a
// name is read, and a child process that loads a module makes them again. ListText and ListJson
// work from the finished ListReport alone and load nothing.
constexpr const char* kConfigSetting = "SetINIFile";

// Both outputs use these words, so changing one also changes the "source" values in the JSON. The
// empty return is for a value outside the enum.
const char* SourceWord(ListedSource source) {
    switch (source) {
        case ListedSource::Default: return "default";
        case ListedSource::Setting: return "setting";
        case ListedSource::Override: return "override";
    }
    return "";
}

// An override wins over a setting: with both present the source is Override. The test is for null,
// not for empty text.
ListedSource SourceOf(const char* override, bool set) {
    if (override != nullptr) return ListedSource::Override;
    return set ? ListedSource::Setting : ListedSource::Default;
}

// The open of the slot whose file it loads, the first in table order.
const OpenOperation& FirstOpenOf(ModuleSlot slot) {
    for (const OpenOperation* open : kOpens)
        if (open->slot == slot) return *open;
    // Reached when no open in kOpens has the slot; the function returns a reference, so it needs
    // some open to give back.
    return kInitCommLink;
}

// Joins the parts of the failure that are filled in with semicolons, the loader's own words first.
// The text about the current folder is added when AddBareNameInCurrentFolder wrote something into
// bare.
std::string WordsOf(const LoadFailure& failure, const std::string& name) {
    std::string text = failure.loader;
    if (!failure.machine.empty()) text += "; the file is " + failure.machine;
    if (!failure.cause.empty()) text += "; the file is there, but " + failure.cause;
    FixedText<1024> bare;
    AddBareNameInCurrentFolder(bare, name.c_str());
    if (bare.Length() > 0) text += std::string("; ") + bare.Text();
    return text;
}

ListedConfig ListConfig(bool set) {
    OverrideName name;
    CopyConfigNameOfApplications(name);
    ListedConfig c;
    c.name = name;
    c.source = SourceOf(ConfigOverrideInForce(), set);
    char path[4096];
    ConfigFilePath(name, path, sizeof(path));
    c.path = path;
    switch (ProbeConfigFile(name)) {
        case FileState::Readable: c.found = true; break;
        case FileState::Missing: c.reason = "no file there, or it cannot be read"; break;
        // Found and yet with a reason: ListText then prints the path under "found", followed by ":
        // the file is empty". The two states that leave found false print under "not found"
        // instead.
        case FileState::Empty: c.found = true; c.reason = "the file is empty"; break;
        case FileState::NotRegular: c.reason = "not a regular file (a folder, a device or a pipe)"; break;
    }
    // c.name is a std::string, so this compares the text and not the pointers. deviceFile stays
    // empty when device entries come from the configuration file itself, and the report then
    // leaves out its line or writes null.
    if (const char* devices = DeviceFileOf(name); devices != c.name) c.deviceFile = devices;
    return c;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

void AddLine(std::string& text, const char* label, const std::string& value) {
    // Two spaces and a label padded to 12 make a head of 14 characters, so the values line up;
    // "not loaded", with 10, still fits the column. The value is appended outside the buffer and
    // may be of any length.
    char head[32];
    snprintf(head, sizeof(head), "  %-12s", label);
    text += head + value + "\n";
}

// For a default configuration name x.ini this gives "x.ini" (default, unless the application calls
// SetINIFile). A name that was set gets just the word "setting" in the brackets.
std::string NameLine(const std::string& name, ListedSource source, const char* setting, const char* variable) {
    std::string line = "\"" + name + "\" (" + SourceWord(source);
    if (source == ListedSource::Default) line += std::string(", unless the application calls ") + setting;
    if (source == ListedSource::Override)
        line += std::string(" ") + variable + ", in place of the name set by " + setting;
    return line + ")";
}

// A setting of the list's command line: the library's own store, as the
// setting operation stores it.
bool MakeSetting(const ListSetting& s, MadeSettings* made, std::string* problem) {
    if (s.setting == kConfigSetting) {
        made->config = true;
        if (StoreConfigFileName(s.name.c_str())) return true;
        *problem = std::string(kConfigSetting) + " refuses a name of more than " +
                   std::to_string(CONFIG_NAME_SIZE - 1) + " characters";
        return false;
    }
    for (int f = 0; f < kModuleFileCount; ++f) {
        const ModuleFile file = static_cast<ModuleFile>(f);
        if (s.setting != SettingName(file)) continue;
        // Remembered so that KindToList can tell a name set here from the default. A setting given
        // twice adds its file twice, which changes nothing, since only membership is tested.
        made->files.push_back(file);
        if (StoreModuleName(file, s.name.c_str())) return true;
        *problem = s.setting + " refuses a name of more than " + std::to_string(MODULE_NAME_SIZE - 1) + " characters";
        return false;
    }
    *problem = "not a setting: " + s.setting;
    return false;
}

}  // namespace

// Stops at the first setting that fails, with the problem filled in; the ones before it stay in
// the store, as nothing is rolled back.
bool MakeListSettings(const std::vector<ListSetting>& settings, MadeSettings* made, std::string* problem) {
    for (const ListSetting& s : settings)
        if (!MakeSetting(s, made, problem)) return false;
    return true;
}

// Expects the settings to be in the store already, and made to be what MakeListSettings filled.
// The slot's first open stands for the whole kind when the file is chosen. The entry comes back
// with loaded false and no path, reason or verdicts, which the load fills in.
ListedModule KindToList(ModuleSlot slot, const MadeSettings& made) {
    const ModuleFile file = ModuleFileOf(FirstOpenOf(slot));
    bool set = false;
    for (ModuleFile f : made.files) set = set || f == file;
    OverrideName name;
    CopyModuleNameOfApplications(file, name);
    ListedModule m;
    m.slot = slot;
    m.file = file;
    m.name = name;
    m.source = SourceOf(ModuleOverrideInForce(file), set);
    return m;
}

// These verdicts name no missing entry, since nothing was there to look in. Readers must therefore
// test loaded before they make anything of an empty missing list.
void RefuseAllOpens(ListedModule* m) {
    m->loaded = false;
    m->opens.clear();
    for (const OpenOperation* open : kOpens)
        if (open->slot == m->slot) m->opens.push_back({open, open->required.Size(), {}, false});
}

void LoadListedModule(ListedModule* m) {
    ModuleReport report;
    LoadFailure failure;
    if (!InspectModule(m->name, nullptr, &report, &failure)) {
        m->reason = WordsOf(failure, m->name);
        RefuseAllOpens(m);
        return;
    }
    m->loaded = true;
    m->path = report.path;
    m->opens.clear();
    // The report can hold verdicts on opens of other kinds, so those outside this entry's slot are
    // dropped.
    for (const OpenVerdict& verdict : report.opens)
        if (verdict.open->slot == m->slot) m->opens.push_back(verdict);
}

bool InspectList(const std::vector<ListSetting>& settings, const std::function<void(ListedModule*)>& load,
                 ListReport* report, std::string* problem) {
    MadeSettings made;
    if (!MakeListSettings(settings, &made, problem)) return false;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        ListedModule m = KindToList(static_cast<ModuleSlot>(slot), made);
        // The entry goes into the report whatever the load did, so a module that fails still has
        // its place and the list goes on to the next slot.
        load(&m);
        report->modules.push_back(m);
    }
    report->config = ListConfig(made.config);
    // Goes over files, not slots: USB has two module files and its slot uses one of them on this
    // system, so an override of the other still shows here although no module entry mentions it.
    for (int f = 0; f < kModuleFileCount; ++f)
        if (const char* value = ModuleOverrideInForce(static_cast<ModuleFile>(f)))
            report->overrides.push_back({ModuleOverrideVariable(static_cast<ModuleFile>(f)), value,
                                         std::string("loaded in place of the name set by ") +
                                             SettingName(static_cast<ModuleFile>(f))});
    if (const char* value = ConfigOverrideInForce())
        report->overrides.push_back(
            {ConfigOverrideVariable(), value, std::string("read by InitZEM in place of the name set by ") + kConfigSetting});
    if (const char* log = TraceAllLogInForce()) {
        // Kept apart from the override's entry as well, because ListText repeats the log under
        // each module that loaded.
        report->traceLog = log;
        report->overrides.push_back(
            {TRACE_ALL_VARIABLE, log, "puts the tracer in front of every module loaded, logging to " + report->traceLog});
    }
    return true;
}

std::string ListText(const ListReport& report) {
    std::string text = "Modules, as the first open of each kind would load them now\n";
    for (const ListedModule& m : report.modules) {
        text += "\n" + std::string(SlotText(m.slot)) + "\n";
        AddLine(text, "name", NameLine(m.name, m.source, SettingName(m.file), ModuleOverrideVariable(m.file)));
        if (!m.fault.empty()) AddLine(text, "fault", m.fault);
        else AddLine(text, m.loaded ? "found" : "not loaded", m.loaded ? m.path : m.reason);
        if (m.loaded && !report.traceLog.empty())
            AddLine(text, "traced", "the tracer goes in front of it, logging to " + report.traceLog);
        for (const OpenVerdict& v : m.opens) {
            // The order of the tests matters. A faulted module also has loaded false, so the fault
            // comes first, or it would be shown as a refusal with 41. Being the library itself
            // comes before the missing entries, so those are not listed for it. With a and b
            // missing, the last case ends in "lacks a, b".
            std::string verdict = !m.fault.empty() ? "would load it, and its initialisation faults as above"
                                  : !m.loaded     ? "would refuse it with 41: it does not load"
                                  : v.Accepted() ? "would accept it"
                                  : v.thisLibrary ? "would refuse it: the file is the library itself"
                                                  : "would refuse it, lacks " + Joined(v.missing);
            AddLine(text, "open", std::string(v.open->name) + " " + verdict);
        }
    }
    const ListedConfig& c = report.config;
    text += "\nConfiguration file, as InitZEM would read it now\n";
    AddLine(text, "name", NameLine(c.name, c.source, kConfigSetting, ConfigOverrideVariable()));
    AddLine(text, c.found ? "found" : "not found", c.path + (c.reason.empty() ? "" : ": " + c.reason));
    if (!c.deviceFile.empty()) AddLine(text, "devices", "device entries are read from " + c.deviceFile);
    text += report.overrides.empty() ? "\nOverrides in force: none\n" : "\nOverrides in force\n";
    for (const ListedOverride& o : report.overrides) text += "  " + o.variable + "=" + o.value + ": " + o.effect + "\n";
    return text;
}

// Absent values are written as null rather than left out, so objects of one sort have the same
// keys. Each Key must be followed by exactly one value, because JsonWriter skips the comma for
// whatever comes right after a key.
std::string ListJson(const ListReport& report) {
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("list");
    json.Key("modules").BeginArray();
    for (const ListedModule& m : report.modules) {
        json.BeginObject();
        json.Key("kind").String(SlotText(m.slot));
        json.Key("slot").Number(SlotIndex(m.slot));
        json.Key("setting").String(SettingName(m.file));
        json.Key("name").String(m.name);
        json.Key("source").String(SourceWord(m.source));
        json.Key("variable").String(ModuleOverrideVariable(m.file));
        json.Key("loaded").Bool(m.loaded);
        json.Key("path");
        if (m.loaded) json.String(m.path);
        else json.Null();
        json.Key("reason");
        if (m.reason.empty()) json.Null();
        else json.String(m.reason);
        json.Key("load_fault");
        if (m.fault.empty()) json.Null();
        else json.String(m.fault);
        json.Key("opens").BeginArray();
        for (const OpenVerdict& v : m.opens) {
            json.BeginObject();
            json.Key("open").String(v.open->name);
            // loaded is tested as well because the verdicts from RefuseAllOpens have an empty
            // missing list; a module that did not load is accepted by no open.
            json.Key("accepted").Bool(m.loaded && v.Accepted());
            json.Key("missing").StringArray(v.missing);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    const ListedConfig& c = report.config;
    json.Key("config").BeginObject();
    json.Key("name").String(c.name);
    json.Key("source").String(SourceWord(c.source));
    json.Key("variable").String(ConfigOverrideVariable());
    json.Key("path").String(c.path);
    json.Key("found").Bool(c.found);
    json.Key("reason");
    if (c.reason.empty()) json.Null();
    else json.String(c.reason);
    json.Key("device_file");
    if (c.deviceFile.empty()) json.Null();
    else json.String(c.deviceFile);
    json.EndObject();
    json.Key("overrides").BeginArray();
    for (const ListedOverride& o : report.overrides) {
        json.BeginObject();
        json.Key("variable").String(o.variable);
        json.Key("value").String(o.value);
        json.Key("effect").String(o.effect);
        json.EndObject();
    }
    json.EndArray();
    json.Key("trace_log");
    if (report.traceLog.empty()) json.Null();
    else json.String(report.traceLog);
    json.EndObject();
    return json.Text() + "\n";
}

}  // namespace zem::inspect
