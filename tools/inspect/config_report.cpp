// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/config_report.hpp"

#include <cstdio>
#include <cstring>

#include "core/platform.hpp"
#include "links/config_links.hpp"
#include "links/config_reasons.hpp"
#include "core/refusal_reasons.hpp"
#include "tools/inspect/config_read_ahead.hpp"
#include "tools/inspect/config_warnings.hpp"
#include "tools/inspect/json_writer.hpp"
#include "tools/inspect/list_report.hpp"
#include "tools/inspect/names.hpp"
#include "tools/inspect/near_misses.hpp"

namespace zem::inspect {

namespace {

// A serial block whose port is this or more names a device that
// InitCommLink opens first.
constexpr int kFirstRedirectPort = 100;

// The switch has no default, so a compiler that warns of unhandled enumerators can point out a new
// reason that lacks its code. A value outside the list gives an empty string.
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

// Nothing inside the text is escaped; the quotes show a person where a value begins and ends,
// blanks included. JSON strings go through JsonWriter instead.
std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// For fixed-size character fields: reading stops at the field's size, so a field filled to its
// last byte, with no NUL, is not read past its end.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Why the reader refused the device, in the library's words.
std::string ReasonText(const DeviceVerdict& v) {
    FixedText<1024> text;
    AddConfigRefusal(text, v.trace, v.device);
    return text.Text();
}

// With isText set, both reports take meaning and ignore number. Otherwise the JSON report writes
// number alone, and the text report adds meaning in parentheses when it is not empty.
struct Field {
    const char* name;
    int64_t number = 0;
    std::string meaning;  // for the person reading; text fields: the text
    bool isText = false;
};

// ConfigKind decides which view of Params is read, so the fields mean something only for an entry
// that was read with result 0. The names pushed here become both the labels of the text report and
// the keys under "params" in the JSON report; renaming one changes both outputs. A kind without a
// case gives no fields.
std::vector<Field> DecodedFields(const AdapterConfig& c) {
    const LinkParams& p = c.Params;
    std::vector<Field> fields;
    switch (c.ConfigKind) {
        case CONFIG_SERIAL:
        case CONFIG_SERIAL_H:
        case CONFIG_SERIAL_N:
        case CONFIG_WIRELESS: {
            const uint8_t port = p.Serial.ComPort;
            // Ports up to 8 are counted from zero, so 0 is shown as COM1; above that the number
            // stands as it is, so 12 is shown as COM12. The stored number is kept beside the name.
            fields.push_back({"ComPort", port, "COM" + std::to_string(port <= 8 ? port + 1 : port)});
            fields.push_back({"BaudCode", p.Serial.BaudCode, BaudName(c.ConfigKind, p.Serial.BaudCode)});
            fields.push_back({"PollFlag", p.Serial.PollFlag, p.Serial.PollFlag ? "poll" : ""});
            // The plain serial and CONFIG_SERIAL_N kinds leave the modem text out, even though
            // they share the other three fields.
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
    // Trailing zeros are dropped but zeros between other bytes stay: 03 00 05 00 00 is shown as
    // "03 00 05". For a block of zeros last ends at -1, the loop below does not run, and the empty
    // text becomes "all zero".
    int last = ZEM_LINK_PARAMS_SIZE - 1;
    while (last >= 0 && params.Bytes[last] == 0) --last;
    std::string text;
    // Room for a space, two hex digits and the NUL.
    char byte[4];
    for (int i = 0; i <= last; ++i) {
        snprintf(byte, sizeof(byte), i == 0 ? "%02x" : " %02x", params.Bytes[i]);
        text += byte;
    }
    return text.empty() ? "all zero" : text;
}

// A serial entry whose port is 100 or more makes InitCommLink open that
// device of the configuration first; -1 when there is no such redirect.
int RedirectOf(const DeviceVerdict& v) {
    // A refused entry has no block to go by, so the result is tested before the port is read.
    if (v.trace.result != 0 || v.config.ConfigKind != CONFIG_SERIAL) return -1;
    const int port = v.config.Params.Serial.ComPort;
    // An entry whose port is its own device number is reported as no redirect here, though
    // FollowRedirects still lists it as a hop that is already on the chain.
    return port >= kFirstRedirectPort && port != v.device ? port : -1;
}

const char* EntryWord(const DeviceVerdict& v) { return v.trace.entry == ConfigEntry::Adapter ? "adapter" : "device"; }

// The section of the entry that describes the device (a "DI" replacement
// is read from another one, which the trace names).
std::string EntrySection(const DeviceVerdict& v) {
    // The number is added without padding: device 12 gives "ZEMInformation12" or
    // "DeviceInformation12".
    return (v.trace.entry == ConfigEntry::Adapter ? "ZEMInformation" : "DeviceInformation") + std::to_string(v.device);
}

void AddLine(std::string& text, const char* label, const std::string& value) {
    char head[32];
    // The label is padded to 15 characters behind two blanks, so values line up after 17. An empty
    // label makes a line that continues the one above it.
    snprintf(head, sizeof(head), "  %-15s", label);
    text += head + value + "\n";
}


// Reads one device's entry. A refusal is no failure of this function: it comes back in
// trace.result, which callers must test before they use ConfigKind or Params.
DeviceVerdict ReadDevice(int device, const std::string& readerFile) {
    DeviceVerdict v{device, {}, {}, {}};
    v.config.DeviceNumber = static_cast<int16_t>(device);
    ReadAdapterConfig(&v.config, readerFile.c_str(), &v.trace);
    // The name is copied while the pointer still holds, so the verdict can be copied and can
    // outlive readerFile.
    v.traceFile = v.trace.file != nullptr ? v.trace.file : "";
    v.trace.file = nullptr;  // it may point into readerFile
    return v;
}

// ConfigKind indexes the table directly, so this may be called only for a verdict whose result is
// 0; the callers test that first.
std::string OpenedBy(const DeviceVerdict& v) { return kConfigOpens[v.config.ConfigKind].operation->name; }

// InitCommLink's redirects, hop by hop, as the library makes them: a
// serial entry whose port is 100 or more is first opened as that device,
// unless the chain is already opening it; when that fails, the serial
// open gets the block that named it.
void FollowRedirects(DeviceReport& d, const std::string& readerFile) {
    // This list starts with the device itself, while d.chain holds just the hops after it. That is
    // how a redirect back to the starting device is noticed.
    std::vector<int> chain{d.verdict.device};
    for (;;) {
        // This refers to the last element of d.chain, and the push_back below may move the
        // elements. What is needed after that point, the device's name in fromText and the new
        // verdict in next, is therefore held in copies.
        const DeviceVerdict& from = d.chain.empty() ? d.verdict : d.chain.back().verdict;
        // This return and the one for a low port can happen only in the first round, since a hop
        // that would meet either test ends the walk further down. They leave the chain empty,
        // chainEnd blank and chainReceiver at -1.
        if (from.trace.result != 0 || from.config.ConfigKind != CONFIG_SERIAL) return;
        const int to = from.config.Params.Serial.ComPort;
        if (to < kFirstRedirectPort) return;
        const std::string fromText = "device " + std::to_string(from.device);
        RedirectHop hop{ReadDevice(to, readerFile), false};
        // The hop is compared with every device opened so far, not just the last, so a ring such
        // as 100 to 101 to 100 ends when 100 comes up again. Without this the walk would not end.
        for (int device : chain) hop.onChain = hop.onChain || device == to;
        const bool onChain = hop.onChain;
        const int32_t result = hop.verdict.trace.result;
        const DeviceVerdict next = hop.verdict;
        d.chain.push_back(hop);
        chain.push_back(to);
        const std::string serial = "the serial open (InitCommLink's module) gets the block of " + fromText;
        if (onChain) {
            d.chainEnd = "device " + std::to_string(to) + " is already being opened on this chain, so " + serial;
            // The receiver is the entry before the hop just added, the one that named it; after a
            // first hop that is -1, the report's own device. Say device 3 names 100, 100 names
            // 101, and 101 is refused: the chain is 100, 101, and the receiver is index 0, device
            // 100.
            d.chainReceiver = static_cast<int>(d.chain.size()) - 2;
            return;
        }
        if (result != 0) {
            d.chainEnd = "InitZEM refuses device " + std::to_string(to) + " with " + std::to_string(result) + ", so " +
                         serial + " as it stands";
            d.chainReceiver = static_cast<int>(d.chain.size()) - 2;
            return;
        }
        // The walk ends at a hop that names no further device; a serial hop with a port of 100 or
        // more goes round again as the next entry to follow.
        if (next.config.ConfigKind != CONFIG_SERIAL || next.config.Params.Serial.ComPort < kFirstRedirectPort) {
            d.chainEnd = OpenedBy(next) + " opens device " + std::to_string(to) + " with its block; if that open " +
                         "fails, " + serial;
            // Here the hop just added was read and has a block of its own to be opened with, so
            // the receiver is the last index and not the one before it.
            d.chainReceiver = static_cast<int>(d.chain.size()) - 1;
            return;
        }
    }
}

// The verdict whose block the module at the end of the chain receives.
const DeviceVerdict& Receiver(const DeviceReport& d) {
    // An index of -1 stands for the report's own device, which is not in d.chain.
    return d.chainReceiver < 0 ? d.verdict : d.chain[static_cast<size_t>(d.chainReceiver)].verdict;
}

void AddChainText(std::string& text, const DeviceReport& d) {
    if (d.chain.empty()) return;
    for (size_t i = 0; i < d.chain.size(); ++i) {
        // Hops are numbered from 1 in the order they are tried. The onChain test comes before the
        // result, since such a hop is not opened again whatever its entry says.
        const RedirectHop& hop = d.chain[i];
        const DeviceVerdict& h = hop.verdict;
        std::string line = "device " + std::to_string(h.device);
        if (hop.onChain) line += ": already on the chain, not opened again";
        else if (h.trace.result != 0)
            line += ": " + std::string(EntryWord(h)) + " entry [" + EntrySection(h) + "], refused with " +
                    std::to_string(h.trace.result) + ": " + ReasonText(h);
        else
            line += ": " + std::string(EntryWord(h)) + " entry [" + EntrySection(h) + "], " +
                    ConfigKindText(h.config.ConfigKind) + ", \"" +
                    Bounded(h.config.ParamString, sizeof(h.config.ParamString)) + "\"";
        AddLine(text, ("hop " + std::to_string(i + 1)).c_str(), line);
    }
    AddLine(text, "chain end", d.chainEnd);
    // The sources shown are those of the block that is received at the end, which may belong to
    // another device than the one the report is for.
    for (const auto& [field, source] : BlockSources(Receiver(d))) AddLine(text, "", field + ": " + source);
}

void AddSourcesJson(JsonWriter& json, const DeviceVerdict& v) {
    json.BeginObject();
    for (const auto& [field, source] : BlockSources(v)) json.Key(field).String(source);
    json.EndObject();
}

// The array is written even when it is empty, and chain_end is then null, so a program finds both
// keys for any device that was read with result 0.
void AddChainJson(JsonWriter& json, const DeviceReport& d) {
    json.Key("redirect_chain").BeginArray();
    for (const RedirectHop& hop : d.chain) {
        const DeviceVerdict& h = hop.verdict;
        json.BeginObject();
        json.Key("device").Number(h.device);
        json.Key("on_chain").Bool(hop.onChain);
        json.Key("entry").String(EntryWord(h));
        json.Key("section").String(EntrySection(h));
        json.Key("result").Number(h.trace.result);
        // The key is written first and one of the two branches then gives its value. Both branches
        // must write something, or the next key would follow a key without a value.
        json.Key("reason");
        if (h.trace.result != 0) json.String(ReasonText(h));
        else json.Null();
        json.Key("open");
        if (h.trace.result == 0) json.String(OpenedBy(h));
        else json.Null();
        json.EndObject();
    }
    json.EndArray();
    json.Key("chain_end");
    if (d.chain.empty()) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("text").String(d.chainEnd);
    json.Key("block_of").Number(Receiver(d).device);
    json.Key("block_sources");
    AddSourcesJson(json, Receiver(d));
    json.EndObject();
}

}  // namespace

// This goes by the reader's results for the devices asked for. A refused hop on a redirect chain
// does not count, and an empty list gives true.
bool ConfigReport::AllOpen() const {
    for (const DeviceReport& d : devices)
        if (d.verdict.trace.result != 0) return false;
    return true;
}

// InspectConfig may run this several times for one report, with defaults in place of values not
// yet held. It must therefore build everything anew and leave nothing behind that would add up
// from run to run.
static ConfigReport ReadReport(const std::string& file, const std::vector<int>& devices, const DeviceSections& sections) {
    ConfigReport report;
    report.file = file;
    // The name as InitZEM hands it to the reader, which finds the file.
    report.readerFile = file;
    // CONFIG_NAME_SIZE counts the NUL, so a name of exactly that many characters is already too
    // long. This adds a note and no more; the report goes on with the full name.
    if (file.size() >= CONFIG_NAME_SIZE)
        report.notes.push_back("SetINIFile takes a name of at most " + std::to_string(CONFIG_NAME_SIZE - 1) +
                               " characters; this one has " + std::to_string(file.size()));
    AddFileWarnings(sections, report.warnings);
    // Every device a redirect chain can reach, read with the rest: a chain's
    // next hop is known only once the one before it is read.
    if (!devices.empty())
        for (int device = kFirstRedirectPort; device <= UINT8_MAX; ++device) ReadDevice(device, report.readerFile);
    // Devices are reported in the order given, and one given twice is reported twice.
    // AddDeviceWarnings gets the verdict of the device itself, not those of its hops.
    for (int device : devices) {
        DeviceReport d{ReadDevice(device, report.readerFile), {}, {}, -1};
        AddDeviceWarnings(d.verdict, report.readerFile, report.warnings);
        FollowRedirects(d, report.readerFile);
        report.devices.push_back(d);
    }
    return report;
}

// The read-ahead object must be made before the first run and last until the final one, because
// the reader's lookups reach it as the current platform. Reports from runs that missed a value are
// thrown away; the one returned comes from a run that missed nothing, or from a last run that
// reads its misses directly.
ConfigReport InspectConfig(const std::string& file, const std::vector<int>& devices, const DeviceSections& sections) {
    ConfigReadAhead ahead;
    ForgetSectionKeys();
    ConfigReport report = ahead.Complete([&] { return ReadReport(file, devices, sections); });
    ForgetSectionKeys();
    return report;
}

std::string ConfigText(const ConfigReport& report) {
    std::string text = "Configuration " + report.file + "\n";
    for (const std::string& note : report.notes) text += "  note: " + note + "\n";
    for (const ConfigWarning& warning : report.warnings) text += "  warning: " + warning.text + "\n";
    for (const DeviceReport& d : report.devices) {
        const DeviceVerdict& v = d.verdict;
        const AdapterConfig& c = v.config;
        const ConfigTrace& t = v.trace;
        text += "\nDevice " + std::to_string(v.device) + ": " + EntryWord(v) + " entry [" + EntrySection(v) + "]";
        // The file is named only where the trace gives another one than the report's own.
        if (v.traceFile != report.readerFile) text += " of " + v.traceFile;
        text += "\n";
        if (t.entry == ConfigEntry::Device) {
            AddLine(text, "name", Quoted(Bounded(c.DeviceName, sizeof(c.DeviceName)).c_str()));
            AddLine(text, "description", Quoted(Bounded(c.DeviceDescription, sizeof(c.DeviceDescription)).c_str()));
        }
        if (t.replaced) AddLine(text, "replaced by", "key \"ZEMParams\" of [" + std::string(t.section) + "] (DI)");
        AddLine(text, "parameters", Quoted(Bounded(c.ParamString, sizeof(c.ParamString)).c_str()));
        AddLine(text, "result", std::to_string(t.result) + " (" + ResultName(t.result) + ")");
        // A refused device ends here. Everything below relies on ConfigKind and Params, which
        // count only when the result is 0, and its chain is empty anyway.
        if (t.result != 0) {
            AddLine(text, "reason", ReasonText(v));
            continue;
        }
        AddLine(text, "kind", std::string(ConfigKindText(c.ConfigKind)) + ", ConfigKind " + std::to_string(c.ConfigKind));
        for (const Field& f : DecodedFields(c)) {
            // A flag that is off has an empty meaning, so it is shown as a bare "0" and not as "0
            // ()".
            if (f.isText) AddLine(text, f.name, Quoted(f.meaning.c_str()));
            else AddLine(text, f.name, std::to_string(f.number) + (f.meaning.empty() ? "" : " (" + f.meaning + ")"));
        }
        AddLine(text, "block", BlockBytes(c.Params));
        // ConfigKind is used as an index without a range check, so this must stay behind the test
        // for a refused entry.
        const ConfigOpen& open = kConfigOpens[c.ConfigKind];
        const OpenOperation& op = *open.operation;
        AddLine(text, "open", std::string(op.name) + ": " + SlotText(op.slot) + " slot, kind bits " +
                                  Hex16(op.kindBits) + ", " + std::to_string(op.required.Size()) +
                                  " entries required");
        const ModuleFile file = ModuleFileOf(op);
        AddLine(text, "module file", DefaultModuleName(file) + " (unless changed by " + SettingName(file) + ")");
        // RedirectOf gives -1 for no redirect, hence the test for 0 or more. This line names the
        // first hop; AddChainText follows with the whole chain.
        if (const int to = RedirectOf(v); to >= 0)
            AddLine(text, "redirect", "InitCommLink first opens device " + std::to_string(to) +
                                          " of the configuration; the serial open only if that fails");
        AddChainText(text, d);
    }
    return text;
}

std::string ConfigJson(const ConfigReport& report) {
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("config");
    json.Key("file").String(report.file);
    // ConfigReadFailureJson writes false under the same key, so a program can test it before it
    // looks for the devices.
    json.Key("read").Bool(true);
    json.Key("notes").StringArray(report.notes);
    json.Key("warnings").BeginArray();
    for (const ConfigWarning& warning : report.warnings) {
        json.BeginObject();
        json.Key("code").String(warning.code);
        json.Key("text").String(warning.text);
        // A warning about the file as a whole has null here, so the key is present either way.
        json.Key("device");
        if (warning.forDevice) json.Number(warning.device);
        else json.Null();
        json.EndObject();
    }
    json.EndArray();
    json.Key("devices").BeginArray();
    for (const DeviceReport& d : report.devices) {
        const DeviceVerdict& v = d.verdict;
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
        // An adapter entry leaves these two keys out altogether, where other values that do not
        // apply are written as null.
        if (t.entry == ConfigEntry::Device) {
            json.Key("DeviceName").String(Bounded(c.DeviceName, sizeof(c.DeviceName)));
            json.Key("DeviceDescription").String(Bounded(c.DeviceDescription, sizeof(c.DeviceDescription)));
        }
        json.Key("ParamString").String(Bounded(c.ParamString, sizeof(c.ParamString)));
        json.Key("result").Number(t.result);
        json.Key("result_name").String(ResultName(t.result));
        json.Key("result_text").String(ResultText(t.result));
        // The device's object is closed here because continue skips the EndObject at the end of
        // the loop. The keys from ConfigKind on are absent for a refused device.
        if (t.result != 0) {
            json.Key("reason_code").String(ReasonCode(t.reason));
            json.Key("reason").String(ReasonText(v));
            json.EndObject();
            continue;
        }
        json.Key("ConfigKind").Number(c.ConfigKind);
        json.Key("kind").String(ConfigKindText(c.ConfigKind));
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
        json.Key("slot").String(SlotText(op.slot));
        json.Key("kind_bits").String(Hex16(op.kindBits));
        json.Key("required").Number(op.required.Size());
        const ModuleFile file = ModuleFileOf(op);
        json.Key("module_file").String(DefaultModuleName(file));
        json.Key("module_setting").String(SettingName(file));
        json.Key("block_sources");
        // These are the sources of the device's own block; those of the block received at the end
        // of a redirect chain stand under chain_end.
        AddSourcesJson(json, v);
        json.Key("redirect");
        if (const int to = RedirectOf(v); to >= 0) json.Number(to);
        else json.Null();
        AddChainJson(json, d);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text() + "\n";
}

// Repeats the command and file keys of ConfigJson, then gives path, folder and reason in place of
// notes, warnings and devices.
std::string ConfigReadFailureJson(const std::string& file, const std::string& path, const std::string& folder,
                                  const std::string& reason) {
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("config");
    json.Key("file").String(file);
    json.Key("read").Bool(false);
    json.Key("path").String(path);
    json.Key("folder").String(folder);
    json.Key("reason").String(reason);
    json.EndObject();
    return json.Text() + "\n";
}

}  // namespace zem::inspect
