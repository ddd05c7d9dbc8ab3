// SPDX-License-Identifier: Apache-2.0
// Warnings of the config command: what the reader accepts but the writer
// of the file almost surely did not mean. The reader's results are never
// changed; these only say what they are.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/inspect/config_report.hpp"
#include "tools/inspect/ini_sections.hpp"

namespace zem::inspect {

// The baud rate each code stands for, as a module of the kind reads it.
const char* BaudName(int32_t kind, uint8_t code);

// Of the file as a whole: a byte-order mark, UTF-16 text, no device
// sections at all, sections of one name, sections no device number
// reaches.
void AddFileWarnings(const DeviceSections& sections, std::vector<ConfigWarning>& warnings);

// Of one device as the reader left it: numbers wrapped or cut to their
// field, a short address, a baud word not in the table, text cut at 79
// bytes, a ';' taken as part of a value.
void AddDeviceWarnings(const DeviceVerdict& v, const std::string& readerFile, std::vector<ConfigWarning>& warnings);

// Where each field of a decoded device's block comes from, field by field.
std::vector<std::pair<std::string, std::string>> BlockSources(const DeviceVerdict& v);

}  // namespace zem::inspect
