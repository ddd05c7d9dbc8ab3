// SPDX-License-Identifier: Apache-2.0
// The list command: for each kind, the module file an open would load now,
// where the loader finds it and which opens would accept it; the
// configuration file InitZEM would read and where it is found; the
// overrides in force. The names come from the library's own choice of
// them and the files from its own loader and profile reader.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/module_names.hpp"
#include "links/usb_link.hpp"
#include "tools/inspect/module_report.hpp"

namespace zem::inspect {

// The module file an open loads on this system: the USB open chooses one
// of two by the Windows version.
inline ModuleFile ModuleFileOf(const OpenOperation& open) {
    return &open == &kInitUSBLink ? UsbModuleFile(OsPlatform().QueryVersion()) : open.file;
}

// Where a name in use comes from, in the list's words.
enum class ListedSource { Default, Setting, Override };

struct ListedModule {
    ModuleSlot slot = ModuleSlot::Serial;
    ModuleFile file = ModuleFile::Serial;
    std::string name;
    ListedSource source = ListedSource::Default;
    bool loaded = false;
    std::string path;    // the file the loader loaded
    std::string reason;  // why it did not load, in the loader's words
    std::string fault;   // or what its initialisation did to the process that loaded it
    std::vector<OpenVerdict> opens;  // the slot's opens; none accepts what did not load
};

struct ListedConfig {
    std::string name;
    ListedSource source = ListedSource::Default;
    std::string path;    // the file the reader reads
    bool found = false;
    std::string reason;  // why it cannot be read
    std::string deviceFile;  // the file device entries are read from, when another
};

struct ListedOverride {
    std::string variable;
    std::string value;
    std::string effect;  // in words
};

struct ListReport {
    std::vector<ListedModule> modules;  // in slot order
    ListedConfig config;
    std::vector<ListedOverride> overrides;  // in force
    std::string traceLog;  // the log of the tracer in front of every module; empty: none
};

// A setting made for the list, as an application would make it
// ("SetSerialDLL", "./my_module.so").
struct ListSetting {
    std::string setting;
    std::string name;
};

// The files and the configuration name the settings of a list set.
struct MadeSettings {
    std::vector<ModuleFile> files;
    bool config = false;
};

// Makes the settings through the library's own store. False, with the
// problem, when a setting is unknown or refuses its name.
bool MakeListSettings(const std::vector<ListSetting>& settings, MadeSettings* made, std::string* problem);

// The kind's module as named now, before its load.
ListedModule KindToList(ModuleSlot slot, const MadeSettings& made);

// Loads the kind's module in this process, as the library's loader does,
// and lets it go again: where it was found, or why it did not load, and
// the verdicts of the kind's opens.
void LoadListedModule(ListedModule* m);

// The verdicts of the kind's opens on a module that does not load.
void RefuseAllOpens(ListedModule* m);

// Makes the settings, then lists; load loads each kind's module (a child
// process may, LoadListedModule in this one). False, with the problem,
// when MakeListSettings is.
bool InspectList(const std::vector<ListSetting>& settings, const std::function<void(ListedModule*)>& load,
                 ListReport* report, std::string* problem);

std::string ListText(const ListReport& report);
std::string ListJson(const ListReport& report);

}  // namespace zem::inspect
