// SPDX-License-Identifier: Apache-2.0
#include "links/adapter_config.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform.hpp"
#include "links/config_keywords.hpp"
#include "links/config_reads.hpp"

namespace zem {

namespace {

constexpr const char* kMissing = "INVALID";
// The one configured name whose device entries live in another file.
constexpr const char* kSharedFileName = "QV_ZEM32.ini";
constexpr const char* kSharedDeviceFile = "QZ121032.ini";

// ---- Number scans ---------------------------------------------------------
//
// The numbers of a parameter string are read the way the C library's
// formatted scan reads "%hx%*c%hd", "%d.%d.%d.%d" and "%d", and the port
// number the way atoi reads it, but with a defined result for every input.
// A number too long for its field wraps modulo 2^bits of the field (16 bits
// for the card's two numbers, 32 for the TCP port, the octets and the port
// number, whose low 8 bits are then kept), as if each digit were added in
// unsigned arithmetic of that width; a minus sign negates in the same
// arithmetic. The C libraries of the two targets agree with this for every
// number that fits their long, and disagree with each other beyond it.

enum class Scan { Converted, Mismatch, EndOfInput };

// The white space of the C locale, which the scans skip.
constexpr bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr int DigitValue(char c, uint32_t base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value >= 0 && static_cast<uint32_t>(value) < base ? value : -1;
}

// One integer field: white space, an optional sign, and for base 16 an
// optional "0x" (which alone reads as 0, and is consumed whole), then
// digits. On Converted, p is moved behind the number.
Scan ScanInteger(const char*& p, uint32_t base, uint32_t& value) {
    const char* s = p;
    while (IsScanSpace(*s)) ++s;
    if (*s == '\0') return Scan::EndOfInput;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    bool digits = false;
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        digits = true;
        s += 2;
    }
    uint32_t v = 0;
    for (int d; (d = DigitValue(*s, base)) >= 0; ++s) {
        v = v * base + static_cast<uint32_t>(d);
        digits = true;
    }
    if (!digits) return Scan::Mismatch;
    value = negative ? 0u - v : v;
    p = s;
    return Scan::Converted;
}

// What a formatted scan returns: the fields converted, or -1 when the text
// ended before the first one (end of input, not a mismatch).
constexpr int kEndOfInput = -1;

// "%hx%*c%hd"
int ScanCardNumbers(const char* p, uint16_t& hex, int16_t& dec) {
    uint32_t value = 0;
    const Scan first = ScanInteger(p, 16, value);
    if (first != Scan::Converted) return first == Scan::EndOfInput ? kEndOfInput : 0;
    hex = static_cast<uint16_t>(value);
    if (*p == '\0') return 1;
    ++p;  // any one character, white space included
    if (ScanInteger(p, 10, value) != Scan::Converted) return 1;
    dec = static_cast<int16_t>(static_cast<uint16_t>(value));
    return 2;
}

// "%d.%d.%d.%d"
int ScanDotted(const char* p, int32_t (&numbers)[4]) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != '.') return i;
            ++p;
        }
        uint32_t value = 0;
        const Scan scan = ScanInteger(p, 10, value);
        if (scan == Scan::EndOfInput) return i == 0 ? kEndOfInput : i;
        if (scan == Scan::Mismatch) return i;
        numbers[i] = static_cast<int32_t>(value);
    }
    return 4;
}

// "%d"
int ScanDecimal(const char* p, int32_t& number) {
    uint32_t value = 0;
    const Scan scan = ScanInteger(p, 10, value);
    if (scan != Scan::Converted) return scan == Scan::EndOfInput ? kEndOfInput : 0;
    number = static_cast<int32_t>(value);
    return 1;
}

// atoi: no digits read as 0.
int32_t ReadDecimal(const char* p) {
    int32_t number = 0;
    return ScanDecimal(p, number) == 1 ? number : 0;
}

// ---- Keywords -------------------------------------------------------------

bool Has(const char* text, const char* word) { return text != nullptr && strstr(text, word) != nullptr; }

template <size_t N>
bool HasAny(const char* text, const char* const (&words)[N]) {
    for (const char* word : words)
        if (Has(text, word)) return true;
    return false;
}

uint8_t BaudCode(const char* text, const BaudTable& table) {
    for (int i = 0; i < table.count; ++i)
        if (Has(text, table.words[i].word)) return table.words[i].code;
    return table.fallback;
}

// ---- Reading --------------------------------------------------------------

using Value = char[CONFIG_VALUE_SIZE];
using SectionName = char[sizeof(ConfigTrace::section)];

// The values of one ReadAdapterConfig call, and where it takes them from.
struct Source {
    const char* fileName;
    ConfigReads* reads;  // null: every value from the platform's reader

    void Read(const char* section, const char* key, Value& out, const char* file) const {
        if (reads != nullptr) reads->Read(section, key, out, file);
        else CurrentPlatform().ReadProfileString(section, key, kMissing, out, CONFIG_VALUE_SIZE, file);
    }
};

bool IsMissing(const Value& value) { return strcmp(value, kMissing) == 0; }

void NameSection(SectionName& out, const char* prefix, int32_t number) {
    snprintf(out, sizeof(out), "%s%d", prefix, static_cast<int>(number));
}

template <size_t N>
void CopyText(char (&out)[N], const char* text) {
    const size_t n = strnlen(text, N - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

int32_t Refuse(ConfigTrace& trace, int32_t result, ConfigReason reason, const char* key, const char* text) {
    trace.result = result;
    trace.reason = reason;
    trace.key = key;
    if (text != nullptr) CopyText(trace.text, text);
    return result;
}

// ---- Parsing, by kind -----------------------------------------------------

int32_t ParseSerial(AdapterConfig& config, ConfigTrace& trace) {
    const char* text = config.ParamString;
    auto port = static_cast<uint8_t>(ReadDecimal(strstr(text, "COM") + 3));
    if (port <= 9) {
        int found = -1;
        for (int i = 0; i < 9 && found < 0; ++i)
            if (Has(text, kPortWords[i])) found = i;
        if (found < 0) return Refuse(trace, ERR_PORT_NAME, ConfigReason::NoPortName, nullptr, text);
        port = static_cast<uint8_t>(found);
    }

    int32_t kind = CONFIG_SERIAL;
    if (HasAny(text, kSerialHWords)) kind = CONFIG_SERIAL_H;
    else if (HasAny(text, kSerialNWords)) kind = CONFIG_SERIAL_N;
    else if (HasAny(text, kWirelessWords)) kind = CONFIG_WIRELESS;

    SerialParams& serial = config.Params.Serial;
    serial.ComPort = port;
    if (kind == CONFIG_SERIAL_H || kind == CONFIG_WIRELESS) {
        if (const char* modem = strstr(text, kModemWord)) {
            for (size_t i = 0; i < sizeof(serial.ModemText) && modem[i] != '\0' && modem[i] != ','; ++i)
                serial.ModemText[i] = modem[i];
        }
    }
    serial.BaudCode = BaudCode(text, kind == CONFIG_SERIAL_N ? kIndustrialBauds : kStandardBauds);
    serial.PollFlag = Has(text, kPollWord) ? 1 : 0;
    config.ConfigKind = kind;
    return 0;
}

// "0x" and "IP=" are sought in the parameter string and then in the second
// place (a device entry's description).
int32_t ParsePCCard(AdapterConfig& config, const char* second, ConfigTrace& trace) {
    const char* hex = strstr(config.ParamString, kCardWord);
    if (hex == nullptr && second != nullptr) hex = strstr(second, kCardWord);
    if (hex == nullptr) return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::KeywordMissing, kCardWord, nullptr);
    uint16_t hexValue = 0;
    int16_t decValue = 0;
    if (ScanCardNumbers(hex + strlen(kCardWord), hexValue, decValue) == 0)
        return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::ScanMismatch, kCardWord, hex + strlen(kCardWord));
    config.ConfigKind = CONFIG_PCCARD;
    config.Params.PCCard.CardHexValue = hexValue;
    config.Params.PCCard.CardDecValue = static_cast<uint8_t>(decValue);
    return 0;
}

int32_t ParseTcpIp(AdapterConfig& config, const char* second, ConfigTrace& trace) {
    // "PORT=" only counts in the string that gave "IP=".
    const char* where = config.ParamString;
    const char* ip = strstr(where, kAddressWord);
    if (ip == nullptr && second != nullptr) ip = strstr(where = second, kAddressWord);
    if (ip == nullptr) return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::KeywordMissing, kAddressWord, nullptr);

    int32_t octets[4] = {};
    if (ScanDotted(ip + strlen(kAddressWord), octets) == 0)
        return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::ScanMismatch, kAddressWord, ip + strlen(kAddressWord));
    TcpIpParams& tcp = config.Params.TcpIp;
    for (int i = 0; i < 4; ++i) tcp.IpAddress[i] = static_cast<uint8_t>(octets[i]);

    const char* port = strstr(where, kTcpPortWord);
    if (port == nullptr) return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::KeywordMissing, kTcpPortWord, nullptr);
    int32_t portNumber = 0;
    if (ScanDecimal(port + strlen(kTcpPortWord), portNumber) == 0)
        return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::ScanMismatch, kTcpPortWord, port + strlen(kTcpPortWord));
    tcp.TcpPort = portNumber;
    config.ConfigKind = CONFIG_TCPIP;
    return 0;
}

int32_t ParseUsb(AdapterConfig& config) {
    config.Params.Usb.HighSpeedFlag = Has(config.ParamString, kHighSpeedWord) ? 1 : 0;
    config.ConfigKind = CONFIG_USB;
    return 0;
}

// The kind words decide in this order; "USB" also counts in the second
// place, every other kind word only in the parameter string.
int32_t ParseParams(AdapterConfig& config, const char* second, ConfigTrace& trace) {
    const char* text = config.ParamString;
    if (Has(text, "COM")) return ParseSerial(config, trace);
    if (Has(text, "ISA") || Has(text, "PC_CARD")) return ParsePCCard(config, second, trace);
    if (Has(text, "TCP/IP")) return ParseTcpIp(config, second, trace);
    if (Has(second, "USB") || Has(text, "USB")) return ParseUsb(config);
    return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::NoKindWord, nullptr, text);
}

// The device entry's "DI": which section supplies the replacement.
void NameReplacementSection(SectionName& out, const char* params, const SectionName& deviceSection) {
    const char* behind = strstr(params, kReplacementWord) + strlen(kReplacementWord);
    int32_t adapter = 0;
    if (ScanDecimal(behind, adapter) == 1) NameSection(out, "ZEMInformation", adapter);
    else CopyText(out, deviceSection);
}

int32_t ReadDeviceEntry(AdapterConfig& config, const Source& source, ConfigTrace& trace) {
    trace.entry = ConfigEntry::Device;
    const char* file = DeviceFileOf(source.fileName);
    trace.file = file;

    SectionName section;
    NameSection(section, "DeviceInformation", config.DeviceNumber);
    CopyText(trace.section, section);
    source.Read(section, "DeviceName", config.DeviceName, file);
    source.Read(section, "DeviceDescription", config.DeviceDescription, file);
    source.Read(section, "DeviceParams", config.ParamString, file);
    if (IsMissing(config.DeviceName))
        return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::KeyMissing, "DeviceName", nullptr);
    if (IsMissing(config.DeviceDescription))
        return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::KeyMissing, "DeviceDescription", nullptr);
    if (IsMissing(config.ParamString))
        return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::KeyMissing, "DeviceParams", nullptr);

    if (Has(config.ParamString, kReplacementWord)) {
        SectionName replacement;
        NameReplacementSection(replacement, config.ParamString, section);
        CopyText(trace.section, replacement);
        trace.replaced = true;
        source.Read(replacement, "ZEMParams", config.ParamString, file);
        if (IsMissing(config.ParamString))
            return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::KeyMissing, "ZEMParams", nullptr);
    }

    if (!HasAny(config.DeviceDescription, kKindWords))
        return Refuse(trace, ERR_BAD_CONFIG, ConfigReason::NoKindInDescription, nullptr, config.DeviceDescription);
    return ParseParams(config, config.DeviceDescription, trace);
}

}  // namespace

const char* DeviceFileOf(const char* fileName) {
    return strcmp(fileName, kSharedFileName) == 0 ? kSharedDeviceFile : fileName;
}

int32_t ReadAdapterConfig(AdapterConfig* config, const char* fileName, ConfigTrace* trace, ConfigReads* reads) {
    const Source source{fileName, reads};
    ConfigTrace unused;
    ConfigTrace& t = trace != nullptr ? *trace : unused;
    t = ConfigTrace{};
    t.file = fileName;

    SectionName section;
    NameSection(section, "ZEMInformation", config->DeviceNumber);
    CopyText(t.section, section);
    source.Read(section, "ZEMParams", config->ParamString, fileName);
    // A present adapter entry decides alone, even when it does not parse.
    const int32_t result = IsMissing(config->ParamString) ? ReadDeviceEntry(*config, source, t)
                                                          : ParseParams(*config, nullptr, t);
    t.result = result;
    return result;
}

// The lookups of ReadAdapterConfig, for every device at once: the adapter
// entries, the device entries, and the replacements the device entries
// name.
void ReadAheadDevices(ConfigReads& reads, const char* fileName, int first, int last) {
    constexpr const char* kDeviceKeys[] = {"DeviceName", "DeviceDescription", "DeviceParams"};
    const int devices = last - first + 1;
    if (devices <= 0 || devices > 256) return;
    const char* deviceFile = DeviceFileOf(fileName);
    const bool oneFile = deviceFile == fileName;

    auto* lookups = static_cast<ConfigLookup*>(malloc(sizeof(ConfigLookup) * 4 * static_cast<size_t>(devices)));
    if (lookups == nullptr) return;
    uint32_t n = 0;
    for (int d = first; d <= last; ++d) {
        ConfigLookup& adapter = lookups[n++];
        NameSection(adapter.section, "ZEMInformation", d);
        adapter.key = "ZEMParams";
        for (const char* key : kDeviceKeys) {
            if (!oneFile) continue;
            ConfigLookup& device = lookups[n++];
            NameSection(device.section, "DeviceInformation", d);
            device.key = key;
        }
    }
    if (!reads.ReadAhead(lookups, n, fileName)) {
        free(lookups);
        return;
    }
    if (!oneFile) {
        n = 0;
        for (int d = first; d <= last; ++d)
            for (const char* key : kDeviceKeys) {
                NameSection(lookups[n].section, "DeviceInformation", d);
                lookups[n++].key = key;
            }
        reads.ReadAhead(lookups, n, deviceFile);
    }

    n = 0;
    for (int d = first; d <= last; ++d) {
        SectionName section;
        Value value;
        NameSection(section, "ZEMInformation", d);
        reads.Read(section, "ZEMParams", value, fileName);
        if (!IsMissing(value)) continue;
        NameSection(section, "DeviceInformation", d);
        bool complete = true;
        for (const char* key : kDeviceKeys) {
            reads.Read(section, key, value, deviceFile);
            complete = complete && !IsMissing(value);
        }
        // value holds the device's parameters.
        if (!complete || !Has(value, kReplacementWord)) continue;
        NameReplacementSection(lookups[n].section, value, section);
        lookups[n++].key = "ZEMParams";
    }
    reads.ReadAhead(lookups, n, deviceFile);
    free(lookups);
}

}  // namespace zem
