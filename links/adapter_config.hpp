// SPDX-License-Identifier: Apache-2.0
// The configuration reader: turns a device number into an open request by
// reading the adapter's description from the INI configuration file.
//
// A device is described by an adapter entry, key "ZEMParams" of section
// "ZEMInformation<n>", or, when that reads "INVALID", by a device entry:
// keys "DeviceName", "DeviceDescription" and "DeviceParams" of section
// "DeviceInformation<n>". Every value is read through the platform's
// profile reader into 80 bytes with the default "INVALID".
//
// Replacement parameters ("DI"). A device entry whose "DeviceParams" holds
// "DI" takes its parameter string from elsewhere, read with key "ZEMParams"
// from the same file as the device entry:
//   - "DI" followed by a decimal number m (blanks, a sign and digits, as a
//     "%d" scan reads them, e.g. "DI7" or "DI -2"): the adapter entry of
//     device m, section "ZEMInformation<m>". A device entry thus names the
//     adapter entry whose parameters it shares.
//   - "DI" followed by anything else (no number, e.g. "DISABLE", or "DI" at
//     the end): key "ZEMParams" of the device entry's own section.
// Only the first "DI" counts, and a replacement is taken as it is: a "DI"
// inside the replacement points nowhere further. A replacement that reads
// "INVALID" gives ERR_BAD_CONFIG. The description must still hold a kind
// word, and stays the second place for "USB", "0x" and "IP=".
#pragma once

#include <cstddef>
#include <cstdint>

#include "zemlink.h"

namespace zem {

// The device type of a configuration entry: which open it leads to. Not the
// order of the module slots or of the kind bits.
// The numbers are those of the list of kinds (ZEM_KINDS).
enum ConfigKind : int32_t {
#define ZEM_CONFIG_KIND(slot, name, constant, bits, configKind, word, text) CONFIG_##constant = configKind,
    ZEM_KINDS(ZEM_CONFIG_KIND)
#undef ZEM_CONFIG_KIND
};
inline constexpr int kConfigKindCount = ZEM_KIND_COUNT;

inline constexpr size_t CONFIG_VALUE_SIZE = 80;

#pragma pack(push, 1)
// One open request. The module receives the address of Params, so the
// layout is part of the module interface.
struct AdapterConfig {
    int32_t ConfigKind;  // written on success only
    LinkParams Params;
    int16_t DeviceNumber;  // written by the caller, never by the reader
    char DeviceName[CONFIG_VALUE_SIZE];         // device entries only
    char DeviceDescription[CONFIG_VALUE_SIZE];  // device entries only
    char ParamString[CONFIG_VALUE_SIZE];        // the string that was parsed
};
#pragma pack(pop)

static_assert(offsetof(AdapterConfig, ConfigKind) == 0 && sizeof(AdapterConfig::ConfigKind) == 4);
static_assert(offsetof(AdapterConfig, Params) == 4 && sizeof(AdapterConfig::Params) == 83);
static_assert(offsetof(AdapterConfig, DeviceNumber) == 87 && sizeof(AdapterConfig::DeviceNumber) == 2);
static_assert(offsetof(AdapterConfig, DeviceName) == 89 && sizeof(AdapterConfig::DeviceName) == 80);
static_assert(offsetof(AdapterConfig, DeviceDescription) == 169 && sizeof(AdapterConfig::DeviceDescription) == 80);
static_assert(offsetof(AdapterConfig, ParamString) == 249 && sizeof(AdapterConfig::ParamString) == 80);
static_assert(sizeof(AdapterConfig) == 329);

// Why a read ended as it did, for the debug log and the tools that explain
// a refused device in words.
enum class ConfigEntry : uint8_t {
    Adapter,  // "ZEMInformation<n>" described the device
    Device,   // the adapter entry read "INVALID"; "DeviceInformation<n>" was used
};

enum class ConfigReason : uint8_t {
    Ok,
    KeyMissing,          // key (in section) read "INVALID"
    NoKindInDescription, // the device description holds none of the kind words
    NoKindWord,          // the parameter string holds no kind word the reader accepts
    NoPortName,          // the port number is 9 or less and none of COM1..COM9 occurs
    KeywordMissing,      // key names the missing keyword: "0x", "IP=" or "PORT="
    ScanMismatch,        // the text behind keyword key does not fit its number format
};

struct ConfigTrace {
    ConfigEntry entry = ConfigEntry::Adapter;
    ConfigReason reason = ConfigReason::Ok;
    bool replaced = false;  // the parameter string came from a "DI" replacement
    int32_t result = 0;     // what ReadAdapterConfig returned
    // The file the entry was read from: the caller's name, or the name put
    // in its place for the device entry.
    const char* file = nullptr;
    // The section of the last value read: the one that lacked key, or the
    // one the parsed parameter string came from.
    char section[32] = {};
    // KeyMissing: the key; KeywordMissing, ScanMismatch: the keyword.
    const char* key = nullptr;
    // ScanMismatch: the text behind the keyword; NoKindInDescription: the
    // description; NoKindWord, NoPortName: the parameter string.
    char text[CONFIG_VALUE_SIZE] = {};
};

class ConfigReads;

// The file device entries are read from for a configured name: the name
// itself, or for the one shared name the file put in its place.
const char* DeviceFileOf(const char* fileName);

// Fills config (every byte zero but DeviceNumber on entry) from the file:
// 0 with ConfigKind and the Params of that kind written, every byte the kind
// does not use left zero; else ERR_PORT_NAME or ERR_BAD_CONFIG, and the
// record is of no further use. trace may be null; reads, when given, holds
// what the call's redirect chain has read ahead.
int32_t ReadAdapterConfig(AdapterConfig* config, const char* fileName, ConfigTrace* trace = nullptr,
                          ConfigReads* reads = nullptr);

}  // namespace zem
