#include "tools/inspect/config_report.hpp"

#include <cstdio>
#include <cstring>

#include "core/platform.hpp"
#include "links/config_links.hpp"
#include "links/usb_link.hpp"
#include "tools/inspect/json_writer.hpp"
#include "tools/inspect/names.hpp"

namespace zem::inspect {

namespace {

const char* KindName(int32_t kind) {
    constexpr const char* kNames[kConfigKindCount] = {"serial", "PC card",  "TCP/IP",  "USB",
                                                      "serial H", "serial N", "wireless"};
    return kind >= 0 && kind < kConfigKindCount ? kNames[kind] : "none";
}

const char* ReasonCode(ConfigReason reason) {
    switch (reason) {
        case ConfigReason::Ok: return "Ok";
        case ConfigReason::KeyMissing: return "KeyMissing";
        case ConfigReason::NoKindInDescription: return "NoKindInDescription";
        case ConfigReason::NoKindWord: return "NoKindWord";
        case ConfigReason::NoPortName: return "NoPortName";
        case ConfigReason::KeywordMissing: return "KeywordMissing";
        case ConfigReason::ScanMismatch: return "ScanMismatch";
    }
    return "";
}

// The baud rate that each code stands for, as a module reads the code: the
// serial-N modules have a table of their own.
const char* BaudName(int32_t kind, uint8_t code) {
    constexpr const char* kIndustrial[] = {"B1200",  "B2400",  "B4800",  "B9600",  "B14400",
                                           "B19200", "B28800", "B38400", "B57600", "B115200"};
    constexpr const char* kStandard[] = {"B9600",  "B19200",  "B28800",  "B38400",
                                         "B57600", "B115200", "B230400", "B460800"};
    if (kind == CONFIG_SERIAL_N) return code < 10 ? kIndustrial[code] : "?";
    return code < 8 ? kStandard[code] : "?";
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Why the reader refused the device, in words.
std::string ReasonText(const DeviceVerdict& v) {
    const ConfigTrace& t = v.trace;
    const std::string section = "[" + std::string(t.section) + "]";
    const std::string key = t.key != nullptr ? t.key : "";
    const std::string text = Quoted(t.text);
    switch (t.reason) {
        case ConfigReason::Ok: return "";
        case ConfigReason::KeyMissing:
            if (t.entry == ConfigEntry::Device && t.replaced)
                return "the device parameters hold \"DI\", and the replacement, key \"ZEMParams\" of " + section +
                       ", is missing";
            if (t.entry == ConfigEntry::Device)
                return "no adapter entry (key \"ZEMParams\" of [ZEMInformation" + std::to_string(v.device) +
                       "] is missing), and the device entry " + section + " lacks key \"" + key + "\"";
            return "key \"" + key + "\" of " + section + " is missing";
        case ConfigReason::NoKindInDescription:
            return "the device description " + text + " holds none of the kind words COM, ISA, PC_CARD, TCP/IP, USB";
        case ConfigReason::NoKindWord:
            return "the parameter string " + text +
                   " holds no kind word: COM, ISA, PC_CARD or TCP/IP (USB also counts in a device description)";
        case ConfigReason::NoPortName:
            return "the parameter string " + text +
                   " names no port: the number behind \"COM\" is 9 or less and none of COM1 to COM9 occurs";
        case ConfigReason::KeywordMissing:
            if (key == "0x") return "a PC card entry needs \"0x\" and the card's hexadecimal value";
            if (key == "IP=") return "a TCP/IP entry needs \"IP=\" and the dotted address";
            return "a TCP/IP entry needs \"PORT=\" in the same string as \"IP=\"";
        case ConfigReason::ScanMismatch: {
            const char* format = key == "0x" ? "a hexadecimal number, one separator, a decimal number"
                                 : key == "IP=" ? "a dotted address such as 10.0.0.2"
                                                : "a decimal number";
            return "the text behind \"" + key + "\", " + text + ", is not " + format;
        }
    }
    return "";
}

struct Field {
    const char* name;
    int64_t number = 0;
    std::string meaning;  // for the person reading; text fields: the text
    bool isText = false;
};

std::vector<Field> DecodedFields(const AdapterConfig& c) {
    const LinkParams& p = c.Params;
    std::vector<Field> fields;
    switch (c.ConfigKind) {
        case CONFIG_SERIAL:
        case CONFIG_SERIAL_H:
        case CONFIG_SERIAL_N:
        case CONFIG_WIRELESS: {
            const uint8_t port = p.Serial.ComPort;
            fields.push_back({"ComPort", port, "COM" + std::to_string(port <= 8 ? port + 1 : port)});
            fields.push_back({"BaudCode", p.Serial.BaudCode, BaudName(c.ConfigKind, p.Serial.BaudCode)});
            fields.push_back({"PollFlag", p.Serial.PollFlag, p.Serial.PollFlag ? "poll" : ""});
            if (c.ConfigKind == CONFIG_SERIAL_H || c.ConfigKind == CONFIG_WIRELESS)
                fields.push_back({"ModemText", 0, Bounded(p.Serial.ModemText, sizeof(p.Serial.ModemText)), true});
            break;
        }
        case CONFIG_PCCARD:
            fields.push_back({"CardHexValue", p.PCCard.CardHexValue, Hex16(p.PCCard.CardHexValue)});
            fields.push_back({"CardDecValue", p.PCCard.CardDecValue, ""});
            break;
        case CONFIG_TCPIP: {
            const uint8_t* ip = p.TcpIp.IpAddress;
            char address[20];
            snprintf(address, sizeof(address), "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
            fields.push_back({"IpAddress", 0, address, true});
            fields.push_back({"TcpPort", p.TcpIp.TcpPort, ""});
            break;
        }
        case CONFIG_USB:
            fields.push_back({"HighSpeedFlag", p.Usb.HighSpeedFlag, p.Usb.HighSpeedFlag ? "high speed" : ""});
            break;
        default: break;
    }
    return fields;
}

// The block as the module receives it, up to its last non-zero byte.
std::string BlockBytes(const LinkParams& params) {
    int last = ZEM_LINK_PARAMS_SIZE - 1;
    while (last >= 0 && params.Bytes[last] == 0) --last;
    std::string text;
    char byte[4];
    for (int i = 0; i <= last; ++i) {
        snprintf(byte, sizeof(byte), i == 0 ? "%02x" : " %02x", params.Bytes[i]);
        text += byte;
    }
    return text.empty() ? "all zero" : text;
}

// The module file that the open would load on this system.
ModuleFile FileOf(const OpenOperation& open) {
    return &open == &kInitUSBLink ? UsbModuleFile(OsPlatform().QueryVersion()) : open.file;
}

// A serial entry whose port is 100 or more makes InitCommLink open that
// device of the configuration first; -1 when there is no such redirect.
int RedirectOf(const DeviceVerdict& v) {
    if (v.trace.result != 0 || v.config.ConfigKind != CONFIG_SERIAL) return -1;
    const int port = v.config.Params.Serial.ComPort;
    return port >= 100 && port != v.device ? port : -1;
}

const char* EntryWord(const DeviceVerdict& v) { return v.trace.entry == ConfigEntry::Adapter ? "adapter" : "device"; }

// The section of the entry that describes the device (a "DI" replacement
// is read from another one, which the trace names).
std::string EntrySection(const DeviceVerdict& v) {
    return (v.trace.entry == ConfigEntry::Adapter ? "ZEMInformation" : "DeviceInformation") + std::to_string(v.device);
}

void AddLine(std::string& text, const char* label, const std::string& value) {
    char head[32];
    snprintf(head, sizeof(head), "  %-15s", label);
    text += head + value + "\n";
}

}  // namespace

bool ConfigReport::AllOpen() const {
    for (const DeviceVerdict& v : devices)
        if (v.trace.result != 0) return false;
    return true;
}

ConfigReport InspectConfig(const std::string& file, const std::vector<int>& devices,
                           const std::vector<std::string>& notes) {
    ConfigReport report;
    report.file = file;
    report.notes = notes;
#if defined(_WIN32)
    // The Windows profile reader looks for a bare name in the Windows
    // folder only; the file meant here is the one in this folder.
    report.readerFile = file.find_first_of("\\/") == std::string::npos ? ".\\" + file : file;
    if (report.readerFile != file)
        report.notes.push_back("InitZEM would look for the bare name " + file +
                               " in the Windows folder; this report reads " + report.readerFile);
#else
    report.readerFile = file;
#endif
    if (file.size() >= CONFIG_NAME_SIZE)
        report.notes.push_back("SetINIFile takes a name of at most " + std::to_string(CONFIG_NAME_SIZE - 1) +
                               " characters; this one has " + std::to_string(file.size()));
    for (int device : devices) {
        DeviceVerdict v{device, {}, {}, {}};
        v.config.DeviceNumber = static_cast<int16_t>(device);
        ReadAdapterConfig(&v.config, report.readerFile.c_str(), &v.trace);
        v.traceFile = v.trace.file != nullptr ? v.trace.file : "";
        v.trace.file = nullptr;  // it may point into report.readerFile
        report.devices.push_back(v);
    }
    return report;
}

std::string ConfigText(const ConfigReport& report) {
    std::string text = "Configuration " + report.file + "\n";
    for (const std::string& note : report.notes) text += "  note: " + note + "\n";
    if (report.devices.empty()) text += "  no device sections ([ZEMInformation<n>] or [DeviceInformation<n>])\n";
    for (const DeviceVerdict& v : report.devices) {
        const AdapterConfig& c = v.config;
        const ConfigTrace& t = v.trace;
        text += "\nDevice " + std::to_string(v.device) + ": " + EntryWord(v) + " entry [" + EntrySection(v) + "]";
        if (v.traceFile != report.readerFile) text += " of " + v.traceFile;
        text += "\n";
        if (t.entry == ConfigEntry::Device) {
            AddLine(text, "name", Quoted(Bounded(c.DeviceName, sizeof(c.DeviceName)).c_str()));
            AddLine(text, "description", Quoted(Bounded(c.DeviceDescription, sizeof(c.DeviceDescription)).c_str()));
        }
        if (t.replaced) AddLine(text, "replaced by", "key \"ZEMParams\" of [" + std::string(t.section) + "] (DI)");
        AddLine(text, "parameters", Quoted(Bounded(c.ParamString, sizeof(c.ParamString)).c_str()));
        AddLine(text, "result", std::to_string(t.result) + " (" + ResultName(t.result) + ")");
        if (t.result != 0) {
            AddLine(text, "reason", ReasonText(v));
            continue;
        }
        AddLine(text, "kind", std::string(KindName(c.ConfigKind)) + ", ConfigKind " + std::to_string(c.ConfigKind));
        for (const Field& f : DecodedFields(c)) {
            if (f.isText) AddLine(text, f.name, Quoted(f.meaning.c_str()));
            else AddLine(text, f.name, std::to_string(f.number) + (f.meaning.empty() ? "" : " (" + f.meaning + ")"));
        }
        AddLine(text, "block", BlockBytes(c.Params));
        const ConfigOpen& open = kConfigOpens[c.ConfigKind];
        const OpenOperation& op = *open.operation;
        AddLine(text, "open", std::string(op.name) + ": " + SlotName(op.slot) + " slot, kind bits " +
                                  Hex16(op.kindBits) + ", " + std::to_string(op.required.Size()) +
                                  " entries required");
        const ModuleFile file = FileOf(op);
        AddLine(text, "module file", DefaultModuleName(file) + " (unless changed by " + SettingName(file) + ")");
        if (const int to = RedirectOf(v); to >= 0)
            AddLine(text, "redirect", "InitCommLink first opens device " + std::to_string(to) +
                                          " of the configuration; the serial open only if that fails");
    }
    return text;
}

std::string ConfigJson(const ConfigReport& report) {
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("config");
    json.Key("file").String(report.file);
    json.Key("notes").StringArray(report.notes);
    json.Key("devices").BeginArray();
    for (const DeviceVerdict& v : report.devices) {
        const AdapterConfig& c = v.config;
        const ConfigTrace& t = v.trace;
        json.BeginObject();
        json.Key("device").Number(v.device);
        json.Key("entry").String(EntryWord(v));
        json.Key("file").String(v.traceFile);
        json.Key("section").String(EntrySection(v));
        json.Key("replacement");
        if (t.replaced) json.String(t.section);
        else json.Null();
        if (t.entry == ConfigEntry::Device) {
            json.Key("DeviceName").String(Bounded(c.DeviceName, sizeof(c.DeviceName)));
            json.Key("DeviceDescription").String(Bounded(c.DeviceDescription, sizeof(c.DeviceDescription)));
        }
        json.Key("ParamString").String(Bounded(c.ParamString, sizeof(c.ParamString)));
        json.Key("result").Number(t.result);
        json.Key("result_name").String(ResultName(t.result));
        json.Key("result_text").String(ResultText(t.result));
        if (t.result != 0) {
            json.Key("reason_code").String(ReasonCode(t.reason));
            json.Key("reason").String(ReasonText(v));
            json.EndObject();
            continue;
        }
        json.Key("ConfigKind").Number(c.ConfigKind);
        json.Key("kind").String(KindName(c.ConfigKind));
        json.Key("params").BeginObject();
        for (const Field& f : DecodedFields(c)) {
            json.Key(f.name);
            if (f.isText) json.String(f.meaning);
            else json.Number(f.number);
        }
        json.EndObject();
        json.Key("block").String(BlockBytes(c.Params));
        const ConfigOpen& open = kConfigOpens[c.ConfigKind];
        const OpenOperation& op = *open.operation;
        json.Key("open").String(op.name);
        json.Key("slot").String(SlotName(op.slot));
        json.Key("kind_bits").String(Hex16(op.kindBits));
        json.Key("required").Number(op.required.Size());
        const ModuleFile file = FileOf(op);
        json.Key("module_file").String(DefaultModuleName(file));
        json.Key("module_setting").String(SettingName(file));
        json.Key("redirect");
        if (const int to = RedirectOf(v); to >= 0) json.Number(to);
        else json.Null();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text() + "\n";
}

}  // namespace zem::inspect
