// SPDX-License-Identifier: Apache-2.0
// The environment variables that override the file-name settings, written
// from the rule: the setting's name without "Set", in capitals, with "_"
// before its DLL or File, after "ZEMLINK_"; and the trace variable.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace zem::test {

struct OverrideVariable {
    const char* setting;
    const char* variable;
};

inline constexpr OverrideVariable kModuleOverrides[] = {
    {"SetSerialDLL", "ZEMLINK_SERIAL_DLL"},     {"SetIsaDLL", "ZEMLINK_ISA_DLL"},
    {"SetTcp_IpDLL", "ZEMLINK_TCP_IP_DLL"},     {"SetSerialHDLL", "ZEMLINK_SERIALH_DLL"},
    {"SetUsb98DLL", "ZEMLINK_USB98_DLL"},       {"SetUsb2KDLL", "ZEMLINK_USB2K_DLL"},
    {"SetSerialNDLL", "ZEMLINK_SERIALN_DLL"},   {"SetWirelessDLL", "ZEMLINK_WIRELESS_DLL"},
};
inline constexpr OverrideVariable kConfigOverride = {"SetINIFile", "ZEMLINK_INI_FILE"};
inline constexpr const char* kTraceVariable = "ZEMLINK_TRACE";
// The longest value an override takes; a longer one is ignored.
inline constexpr size_t kLongestOverride = 1023;

// Sets a variable for this process and the programs it starts; null unsets it.
inline void SetVariable(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

}  // namespace zem::test
