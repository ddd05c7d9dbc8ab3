// SPDX-License-Identifier: Apache-2.0
// Words for the library's numbers: result codes and module files. The
// numbers and sets themselves are the library's own; the kinds' words are
// those of the list of kinds (SlotText, KindOfBits).
#pragma once

#include <cstdint>
#include <string>

#include "core/module_names.hpp"
#include "core/open_table.hpp"
#include "zemlink_results.h"

namespace zem::inspect {

// The setting that replaces a module file's name.
inline const char* SettingName(ModuleFile file) { return FileInfo(file).setting; }

inline std::string DefaultModuleName(ModuleFile file) { return FileInfo(file).defaultName; }

// The constant of one of the library's own results ("success" for 0), or
// empty for a value that only a module gives.
inline const char* ResultName(int32_t result) {
    const char* name = zemlink_result_name(result);
    return name != nullptr ? name : "";
}

// Any result in words, from the one result table.
inline std::string ResultText(int32_t result) {
    char text[160];
    zemlink_describe_result(result, text, sizeof(text));
    return text;
}

inline std::string Hex16(uint16_t value) {
    char text[8];
    snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace zem::inspect
