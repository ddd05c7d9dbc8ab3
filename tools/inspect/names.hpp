// Words for the library's numbers: result codes, slots, module files and
// the eight opens. The numbers and sets themselves are the library's own.
#pragma once

#include <cstdint>
#include <string>

#include "core/module_names.hpp"
#include "core/open_table.hpp"
#include "core/refusal_reasons.hpp"

namespace zem::inspect {

inline const char* SlotName(ModuleSlot slot) { return SlotWord(slot); }

// The setting that replaces a module file's name.
inline const char* SettingName(ModuleFile file) {
    constexpr const char* kNames[kModuleFileCount] = {"SetSerialDLL",  "SetIsaDLL",   "SetTcp_IpDLL",
                                                      "SetSerialHDLL", "SetUsb98DLL", "SetUsb2KDLL",
                                                      "SetSerialNDLL", "SetWirelessDLL"};
    return kNames[static_cast<int>(file)];
}

inline std::string DefaultModuleName(ModuleFile file) {
    ModuleName name{};
    CopyModuleName(file, name);
    return name;
}

// The constant of one of the library's own results, or empty for a value
// that only a module gives.
inline const char* ResultName(int32_t result) {
    switch (result) {
        case 0: return "success";
        case ERR_PORT_NAME: return "ERR_PORT_NAME";
        case ERR_NO_ENTRY: return "ERR_NO_ENTRY";
        case ERR_NOT_SUPPORTED: return "ERR_NOT_SUPPORTED";
        case ERR_KIND_MISMATCH: return "ERR_KIND_MISMATCH";
        case ERR_BAD_HANDLE: return "ERR_BAD_HANDLE";
        case ERR_BAD_CONFIG: return "ERR_BAD_CONFIG";
        case ERR_MODULE: return "ERR_MODULE";
        default: return "";
    }
}

inline std::string Hex16(uint16_t value) {
    char text[8];
    snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace zem::inspect
