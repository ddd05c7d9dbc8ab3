// SPDX-License-Identifier: Apache-2.0
// The config command: for each device number, what InitZEM would do with
// the configuration file, read by the library's own reader.
#pragma once

#include <string>
#include <vector>

#include "links/adapter_config.hpp"
#include "tools/inspect/ini_sections.hpp"

namespace zem::inspect {

struct DeviceVerdict {
    int device;
    AdapterConfig config;  // as the reader left it
    ConfigTrace trace;
    std::string traceFile;  // the file the entry was read from
};

struct ConfigWarning {
    std::string code;  // a short stable name, for scripts
    std::string text;
    int device = 0;
    bool forDevice = false;  // device is set
};

// One hop of a redirect chain: the device InitCommLink opens by InitZEM
// before the serial open, as the reader reads it.
struct RedirectHop {
    DeviceVerdict verdict;
    bool onChain = false;  // not made: the chain is already opening it
};

struct DeviceReport {
    DeviceVerdict verdict;
    std::vector<RedirectHop> chain;  // empty: no redirect
    std::string chainEnd;            // what the chain ends in, in words
    // The hop whose block the module at the end receives (-1: the device's own).
    int chainReceiver = -1;
};

struct ConfigReport {
    std::string file;        // as the user named it
    std::string readerFile;  // the name handed to the reader
    std::vector<DeviceReport> devices;
    std::vector<std::string> notes;
    std::vector<ConfigWarning> warnings;
    bool AllOpen() const;
};

// Runs the reader for each device number on the file; sections is what
// the file holds.
ConfigReport InspectConfig(const std::string& file, const std::vector<int>& devices, const DeviceSections& sections);

std::string ConfigText(const ConfigReport& report);
std::string ConfigJson(const ConfigReport& report);
// For scripts, as much when the file cannot be read: the file the reader
// looked for, its folder, and why.
std::string ConfigReadFailureJson(const std::string& file, const std::string& path, const std::string& folder,
                                  const std::string& reason);

}  // namespace zem::inspect
