// SPDX-License-Identifier: Apache-2.0
// The list command: for each kind, the module file an open would load now,
// where the loader finds it and which opens would accept it; the
// configuration file InitZEM would read and where it is found; the
// overrides in force. The names come from the library's own choice of
// them and the files from its own loader and profile reader.
#pragma once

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
    std::string reason;  // why it did not load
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

// Makes the settings through the library's own store, then lists. False,
// with the problem, when a setting is unknown or refuses its name.
bool InspectList(const std::vector<ListSetting>& settings, ListReport* report, std::string* problem);

std::string ListText(const ListReport& report);
std::string ListJson(const ListReport& report);

}  // namespace zem::inspect
