// The config command: for each device number, what InitZEM would do with
// the configuration file, read by the library's own reader.
#pragma once

#include <string>
#include <vector>

#include "links/adapter_config.hpp"

namespace zem::inspect {

struct DeviceVerdict {
    int device;
    AdapterConfig config;  // as the reader left it
    ConfigTrace trace;
    std::string traceFile;  // the file the entry was read from
};

struct ConfigReport {
    std::string file;        // as the user named it
    std::string readerFile;  // the name handed to the reader
    std::vector<DeviceVerdict> devices;
    std::vector<std::string> notes;
    bool AllOpen() const;
};

// Runs the reader for each device number on the file.
ConfigReport InspectConfig(const std::string& file, const std::vector<int>& devices,
                           const std::vector<std::string>& notes);

std::string ConfigText(const ConfigReport& report);
std::string ConfigJson(const ConfigReport& report);

}  // namespace zem::inspect
