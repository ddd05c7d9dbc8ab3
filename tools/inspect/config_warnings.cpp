// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/config_warnings.hpp"

#include <cstdio>
#include <cstring>

#include "core/platform.hpp"
#include "core/refusal_reasons.hpp"
#include "links/config_keywords.hpp"
#include "links/config_links.hpp"
#include "links/config_reasons.hpp"
#include "tools/inspect/names.hpp"
#include "tools/inspect/near_misses.hpp"

namespace zem::inspect {

namespace {

// The reader's baud table of a serial-family kind.
const BaudTable& BaudsOf(int32_t kind) { return kind == CONFIG_SERIAL_N ? kIndustrialBauds : kStandardBauds; }

// WarnSerial and BlockSources find "COM" in ParamString and step past it for these kinds, so a
// kind may be added here only if its accepted entries hold that word and fill Params.Serial.
bool IsSerialKind(int32_t kind) {
    return kind == CONFIG_SERIAL || kind == CONFIG_SERIAL_H || kind == CONFIG_SERIAL_N || kind == CONFIG_WIRELESS;
}

// A plain, case-sensitive substring search: the word also counts in the middle of a longer one. A
// null text holds nothing.
bool Has(const char* text, const char* word) { return text != nullptr && strstr(text, word) != nullptr; }

// Stops at size if no terminator comes before it, so a buffer filled to its last byte is not read
// past its end.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A number as written, read as the reader's scans read it (white space, a
// sign, digits; hexadecimal with an optional "0x"), but without a bound.
struct Written {
    // Also true for a bare "0x" in base 16, which counts as the number 0 although no digit
    // follows.
    bool found = false;
    // Set by the sign alone, so "-0" has it too; Outside therefore looks at value as well before
    // it calls a negative number out of range.
    bool negative = false;
    // Once set it stays set, and value then holds the magnitude modulo 2^64.
    bool huge = false;     // more than 64 bits
    uint64_t value = 0;    // the magnitude
    std::string text;      // sign and digits as written
    // The first character not taken. It points into the caller's text, so it is valid only as long
    // as that buffer is.
    const char* end = nullptr;
};

// Skips white space, takes one sign, then digits until the first character that is none in this
// base. " -12a" in base 10 gives negative, value 12, text "-12" and end at the 'a'. Without a
// digit, found stays false and text holds at most the sign.
Written ReadWritten(const char* p, int base) {
    Written w;
    const char* s = p;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
    // Taken after the white space, so that messages quote the number from its sign on.
    const char* begin = s;
    // The comparison sees the sign before s moves past it; a '+' is stepped over too and leaves
    // negative false.
    if (*s == '+' || *s == '-') w.negative = *s++ == '-';
    // Each && guards the next read: s[1] is looked at only when s[0] is '0', hence not the
    // terminator.
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        w.found = true;
        s += 2;
    }
    for (;; ++s) {
        // Stays -1 for whatever is no digit, the terminator included, which is what ends the loop.
        int d = -1;
        if (*s >= '0' && *s <= '9') d = *s - '0';
        else if (base == 16 && *s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
        else if (base == 16 && *s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
        if (d < 0) break;
        // Tested before the multiplication, as afterwards the overflow could not be seen. In base
        // 10 with value 1844674407370955161, the digit 5 still fits (it gives exactly UINT64_MAX),
        // while for a 6 the quotient is one lower and huge is set.
        if (w.value > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) w.huge = true;
        // Unsigned arithmetic wraps modulo 2^64, so the low bits stay right even when huge is set;
        // BlockSources takes the low 8 bits from here.
        w.value = w.value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        w.found = true;
    }
    w.text.assign(begin, s);
    w.end = s;
    return w;
}

// The text from p to the next blank, ',' or ';': a value as written.
std::string WordAt(const char* p) {
    const char* end = p;
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != ',' && *end != ';') ++end;
    return std::string(p, end);
}

// Whether the number as written lies outside 0..limit.
bool Outside(const Written& w, uint64_t limit) { return w.found && (w.huge || w.value > limit || (w.negative && w.value != 0)); }

// The first kind word of a text, as the reader tries them.
const char* KindWordOf(const std::string& text) {
    // The order decides when a text holds several words: "USB COM1" is serial, because "COM" is
    // tried first.
    const char* t = text.c_str();
    if (Has(t, "COM")) return "serial";
    if (Has(t, "ISA") || Has(t, "PC_CARD")) return "PC card";
    if (Has(t, "TCP/IP")) return "TCP/IP";
    if (Has(t, "USB")) return "USB";
    // WarnCommentMarks compares with this very word to tell "no entry at all" from another kind;
    // change both together.
    return "no";
}

// Where the parameter string came from: key and section.
std::string ParamPlace(const DeviceVerdict& v) {
    const ConfigTrace& t = v.trace;
    // The adapter entry is settled first, so replaced is asked only for the others, where it means
    // that the parameters came from the section named in the trace and not from DeviceParams.
    if (t.entry == ConfigEntry::Adapter) return "ZEMParams of [ZEMInformation" + std::to_string(v.device) + "]";
    if (t.replaced) return "ZEMParams of [" + std::string(t.section) + "] (DI)";
    return "DeviceParams of [DeviceInformation" + std::to_string(v.device) + "]";
}

std::string DescriptionPlace(const DeviceVerdict& v) {
    return "DeviceDescription of [DeviceInformation" + std::to_string(v.device) + "]";
}

// The text a keyword is found in: the parameter string first, then a
// device entry's description, as the reader looks.
const char* FindKeyword(const DeviceVerdict& v, const char* keyword, bool* inDescription) {
    const AdapterConfig& c = v.config;
    *inDescription = false;
    // A hit here leaves the flag false, and the description is not searched even if it holds the
    // keyword too.
    if (const char* at = strstr(c.ParamString, keyword)) return at;
    // Other entries have no description to search, so the flag is still false when the keyword is
    // missing.
    if (v.trace.entry != ConfigEntry::Device) return nullptr;
    *inDescription = true;
    // The flag is already true at this point even if this search fails, so it tells where the
    // keyword is only when the result is not null.
    return strstr(c.DeviceDescription, keyword);
}

// Ties one device's verdict to the list its findings go to. It holds references, so both must
// outlive it; AddDeviceWarnings makes one for the length of its call.
struct Collector {
    const DeviceVerdict& v;
    std::vector<ConfigWarning>& out;
    void Add(const char* code, const std::string& text) {
        // The values go in by position: code, text, device, forDevice. The order of the fields in
        // ConfigWarning must match.
        out.push_back({code, "device " + std::to_string(v.device) + ": " + text, v.device, true});
    }
};

// Checks the port number and the baud rate against what the reader stored. To be called only for
// an accepted serial-family entry, whose ParamString holds "COM".
void WarnSerial(Collector& w) {
    const AdapterConfig& c = w.v.config;
    const char* text = c.ParamString;
    const char* com = strstr(text, "COM");
    const Written port = ReadWritten(com + 3, 10);
    if (Outside(port, 255)) {
        // Stored values 0 to 8 stand for COM1 to COM9, higher ones for themselves. "COM266" keeps
        // 266 - 256 = 10 and is reported as COM10, while a stored 0 is reported as COM1.
        const unsigned kept = c.Params.Serial.ComPort;
        w.Add("number-cut", Quoted("COM" + port.text) + " opens COM" + std::to_string(kept <= 8 ? kept + 1 : kept) +
                                ": the port number is kept to its low 8 bits");
    }
    const BaudTable& bauds = BaudsOf(c.ConfigKind);
    const uint8_t fallback = bauds.fallback;
    const char* fallbackWord = BaudWordOf(bauds, fallback);
    // The fallback code has two causes: its own word is in the text, or no word of the table was
    // found. Only the second goes on to the search below.
    if (c.Params.Serial.BaudCode != fallback || Has(text, fallbackWord)) return;
    // A "B" and digits that is no word of the table.
    for (const char* b = strchr(text, 'B'); b != nullptr; b = strchr(b + 1, 'B')) {
        // Passes over a 'B' inside other words. For a 'B' at the very end, b[1] is the terminator,
        // which fails the test as well.
        if (b[1] < '0' || b[1] > '9') continue;
        const Written rate = ReadWritten(b + 1, 10);
        std::string table;
        for (int i = 0; i < bauds.count; ++i) table += std::string(i == 0 ? "" : ", ") + bauds.words[i].word;
        w.Add("baud-default", Quoted("B" + rate.text) + " is no baud rate of the " + ConfigKindText(c.ConfigKind) +
                                  " table (" + table + "): the default " + fallbackWord + " (code " +
                                  std::to_string(fallback) + ") is used");
        // One finding is enough: the first "B" with digits is reported and later ones are not
        // looked at.
        return;
    }
}

// Reads the two numbers again as written and compares them with their field widths. In
// "0x1D000,300" both are too large: 1D000 needs more than 16 bits, 300 more than 8.
void WarnCard(Collector& w) {
    const AdapterConfig& c = w.v.config;
    bool inDescription = false;
    const char* hex = FindKeyword(w.v, "0x", &inDescription);
    if (hex == nullptr) return;
    const Written value = ReadWritten(hex + 2, 16);
    if (Outside(value, 0xffff))
        w.Add("number-wrap", "the card's hexadecimal value " + Quoted("0x" + value.text) +
                                 " does not fit 16 bits: the module gets " + Hex16(c.Params.PCCard.CardHexValue));
    // Nothing follows the hexadecimal number, so there is no decimal one; without this return, the
    // step of one byte below would leave the string.
    if (*value.end == '\0') return;
    // Exactly one byte is stepped over as the separator, whatever it is; white space behind it is
    // skipped by ReadWritten.
    const Written number = ReadWritten(value.end + 1, 10);
    if (Outside(number, 255))
        w.Add("number-cut", "the card's decimal number " + Quoted(number.text) +
                                " does not fit its 8-bit field: the module gets " +
                                std::to_string(c.Params.PCCard.CardDecValue));
}

// Walks the address again to count its numbers and spot those above 255, then checks the port. The
// messages set the text as written beside the values in Params.TcpIp.
void WarnTcpIp(Collector& w) {
    const AdapterConfig& c = w.v.config;
    bool inDescription = false;
    const char* ip = FindKeyword(w.v, "IP=", &inDescription);
    if (ip == nullptr) return;
    const uint8_t* got = c.Params.TcpIp.IpAddress;
    char address[20];
    snprintf(address, sizeof(address), "%u.%u.%u.%u", got[0], got[1], got[2], got[3]);
    // "%d.%d.%d.%d": a number, then a '.' right behind it, and so on.
    const char* p = ip + 3;
    int numbers = 0;
    std::string written;
    bool cut = false;
    while (numbers < 4) {
        if (numbers > 0) {
            // The dot must touch the number before it, while blanks after the dot are allowed:
            // "10.0 .0.1" ends here with two numbers, "10. 0.0.1" has all four.
            if (*p != '.') break;
            ++p;
        }
        const Written octet = ReadWritten(p, 10);
        // Leaves before written grows, so "10.0." is quoted as "10.0" with two numbers.
        if (!octet.found) break;
        cut = cut || Outside(octet, 255);
        written += (numbers > 0 ? "." : "") + octet.text;
        p = octet.end;
        ++numbers;
    }
    if (cut)
        w.Add("number-cut", "an octet of the address " + Quoted(written) +
                                " is above 255: each is kept to its low 8 bits, and the module gets " + address);
    // With no number at all there is no address to quote, and nothing is said.
    if (numbers > 0 && numbers < 4)
        w.Add("short-address", "the address " + Quoted(written) + " has " + std::to_string(numbers) +
                                   " number" + (numbers == 1 ? "" : "s") + ", not 4: the rest are 0, and the module gets " +
                                   address);
    // The port is looked for only in the text that held "IP=", so the two are not mixed from the
    // parameter string and the description.
    const char* port = strstr(inDescription ? c.DeviceDescription : c.ParamString, "PORT=");
    if (port == nullptr) return;
    // Stops at the first character that is no decimal digit: "PORT=0x50" gives 0 with the text
    // "0". The message for a zero port therefore quotes the whole word by WordAt instead.
    const Written number = ReadWritten(port + 5, 10);
    if (Outside(number, 65535))
        w.Add("port-range", "the port " + Quoted(number.text) + " is no TCP port (0 to 65535): the module gets " +
                                 std::to_string(c.Params.TcpIp.TcpPort));
    else if (c.Params.TcpIp.TcpPort == 0)
        w.Add("port-range", "the port " + Quoted(WordAt(port + 5)) +
                                 " reads as 0, which no connection can use: the port is a decimal number, read up "
                                 "to its first other character");
}

// A value read whole with room to spare, to see what 80 bytes cut off.
void WarnCut(Collector& w, const std::string& file, const std::string& section, const char* key) {
    // As the reader read it first: a value shorter than 78 bytes was not
    // cut (a quoted one loses a byte more at the end of the buffer).
    char value[CONFIG_VALUE_SIZE];
    // A missing key comes back as the short default and ends at the length test below, so it gives
    // no finding.
    CurrentPlatform().ReadProfileString(section.c_str(), key, "INVALID", value, sizeof(value), file.c_str());
    if (strlen(value) + 2 < CONFIG_VALUE_SIZE) return;
    char whole[4096];
    // The second read differs in its buffer size, so text beyond the first 79 bytes shows up here.
    CurrentPlatform().ReadProfileString(section.c_str(), key, "", whole, sizeof(whole), file.c_str());
    const size_t length = strlen(whole);
    // 79 bytes and the terminator just fit the reader's 80. A value of 85 bytes keeps 79, and the
    // message quotes the last 6.
    if (length < CONFIG_VALUE_SIZE) return;
    w.Add("text-cut", "key \"" + std::string(key) + "\" of [" + section + "] is " + std::to_string(length) +
                          " bytes long: the reader keeps the first " + std::to_string(CONFIG_VALUE_SIZE - 1) +
                          " and cuts " + Quoted(whole + CONFIG_VALUE_SIZE - 1));
}

// The marks that start a comment in other INI dialects: ';' anywhere, '#'
// at the start or behind a blank (elsewhere it is text, as in "AT#3").
struct CommentMark {
    char mark;
    const char* code;
    bool afterBlank;
};
// The order of the rows does not choose the mark reported: WarnCommentMarks takes the one that
// stands first in the string.
constexpr CommentMark kCommentMarks[] = {{';', "semicolon", false}, {'#', "hash", true}};

// Goes on past marks that do not count: in "AT#3 #x" the one at 2 follows a 'T' and is skipped,
// the one at 5 follows a blank and is returned. The test for position 0 must come before params[at
// - 1].
size_t FindCommentMark(const std::string& params, const CommentMark& m) {
    for (size_t at = params.find(m.mark); at != std::string::npos; at = params.find(m.mark, at + 1))
        if (!m.afterBlank || at == 0 || params[at - 1] == ' ' || params[at - 1] == '\t') return at;
    return std::string::npos;
}

void WarnCommentMarks(Collector& w) {
    const std::string params = Bounded(w.v.config.ParamString, sizeof(w.v.config.ParamString));
    // The first mark of the string says it.
    const CommentMark* first = nullptr;
    // npos is the largest size_t, so any real position is below it, and a mark that is not found,
    // npos again, does not replace one that was.
    size_t at = std::string::npos;
    for (const CommentMark& m : kCommentMarks) {
        const size_t found = FindCommentMark(params, m);
        if (found < at) {
            at = found;
            first = &m;
        }
    }
    if (first != nullptr) {
        const CommentMark& m = *first;
        std::string text = "the parameter string " + Quoted(params) + " holds a '" + std::string(1, m.mark) +
                           "': a value has no comment after it, so " + Quoted(params.substr(at)) +
                           " is part of the value";
        // Compares the kind of the whole string with that of the part before the mark. "USB ;COM1"
        // is serial as a whole and USB before the mark, so the message adds that the tail changes
        // the kind; "COM1 ;x" is serial both ways and gets no such addition.
        const char* whole = KindWordOf(params);
        const char* before = KindWordOf(params.substr(0, at));
        if (strcmp(whole, before) != 0)
            text += std::string(", and makes this a ") + whole + " entry; without it, it would be " +
                    (strcmp(before, "no") == 0 ? "no entry at all" : std::string("a ") + before + " entry");
        w.Add(m.code, text);
    }
}

// A finding given again is counted: " has", or " and 41 more after it
// (the last on line 97) have".
std::string AndMore(int more, int lastLine) {
    // The verb is part of the result because it depends on the count; callers go on directly with
    // the object of the sentence.
    if (more == 0) return " has";
    return " and " + std::to_string(more) + " more after it (the last on line " + std::to_string(lastLine) +
           ") have";
}

}  // namespace

// A code without a word in the kind's table gives "?", so callers need not test for null.
const char* BaudName(int32_t kind, uint8_t code) {
    const char* word = BaudWordOf(BaudsOf(kind), code);
    return word != nullptr ? word : "?";
}

// Turns what was gathered about the file as a whole into warnings. These set only code and text,
// so forDevice stays false.
void AddFileWarnings(const DeviceSections& sections, std::vector<ConfigWarning>& warnings) {
    using Encoding = DeviceSections::Encoding;
    // With a section header on the first line the mark costs that section its keys, and the
    // message names it; otherwise the milder text below is used.
    if (sections.encoding == Encoding::Utf8Mark && !sections.firstLineSection.empty())
        warnings.push_back({"byte-order-mark",
                            "the file starts with a UTF-8 byte-order mark: Windows does not skip it, so [" +
                                sections.firstLineSection +
                                "] on the first line is no section header there and none of its keys is found (the "
                                "library's Linux reader and Wine skip the mark); save the file without it (as ANSI)"});
    else if (sections.encoding == Encoding::Utf8Mark)
        warnings.push_back({"byte-order-mark",
                            "the file starts with a UTF-8 byte-order mark: Windows does not skip it (the library's "
                            "Linux reader and Wine do); harmless while the first line holds no section header, but "
                            "save the file without it (as ANSI)"});
    if (sections.encoding == Encoding::Utf16LittleEndian)
        warnings.push_back({"utf-16",
                            "the file is UTF-16 text (little-endian): the library's Linux reader and Windows NT and "
                            "later decode it into code page 1252, but Windows 95, 98 and ME find nothing in it; save "
                            "it as ANSI for those"});
    if (sections.encoding == Encoding::Utf16BigEndian)
        warnings.push_back({"utf-16",
                            "the file is UTF-16 text (big-endian): the library's Linux reader and Wine decode it into "
                            "code page 1252, but Windows may find nothing in it; save it as ANSI or as little-endian "
                            "UTF-16"});
    for (const DeviceSections::RepeatedSection& r : sections.repeated)
        warnings.push_back({"repeated-section", "section [" + r.again.name + "] on line " + std::to_string(r.again.line) +
                                                    AndMore(r.more, r.lastLine) + " the name of the one on line " +
                                                    std::to_string(r.first.line) + ": the reader only reads the first"});
    for (const DeviceSections::RepeatedKey& k : sections.repeatedKeys)
        warnings.push_back({"repeated-key", "key \"" + k.key + "\" of [" + k.section + "] on line " +
                                                std::to_string(k.line) + AndMore(k.more, k.lastLine) +
                                                " the name of the one on line " + std::to_string(k.firstLine) +
                                                ": the reader only reads the first"});
    for (const DeviceSections::KeyLine& k : sections.keysWithoutEquals)
        warnings.push_back({"no-equals", "line " + std::to_string(k.line) + " of [" + k.section + "], " +
                                             Quoted(k.text) + "," + AndMore(k.more, k.lastLine) +
                                             " no '=': the reader takes the whole line for a key without a value"});
    if (sections.devices.empty())
        warnings.push_back({"no-device-sections",
                            "the file has no device sections ([ZEMInformation<n>] or [DeviceInformation<n>]): "
                            "InitZEM opens nothing from it"});
    for (const std::string& name : sections.unreachable)
        warnings.push_back({"unreachable-section",
                            "no device number reaches section [" + name +
                                "]: InitZEM reads [ZEMInformation<n>] and [DeviceInformation<n>], n the 16-bit "
                                "device number in plain decimal"});
    // Past the first of a kind, the rest are counted.
    const DeviceSections::Unlisted& more = sections.unlisted;
    // Each code here is the one used for the listed findings above, so a script that selects by
    // code gets the remainder as well.
    const std::pair<const char*, size_t> counted[] = {{"repeated-section", more.repeated},
                                                      {"repeated-key", more.repeatedKeys},
                                                      {"no-equals", more.keysWithoutEquals},
                                                      {"unreachable-section", more.unreachable}};
    for (const auto& [code, count] : counted)
        if (count > 0)
            warnings.push_back({code, "and " + std::to_string(count) + " more findings of this kind (" + code +
                                          ") not listed one by one"});
}

// Cut values, comment marks and near misses are checked even for an entry the reader refused,
// since they may explain the refusal. The checks of numbers come last and need an accepted entry.
void AddDeviceWarnings(const DeviceVerdict& v, const std::string& readerFile, std::vector<ConfigWarning>& warnings) {
    Collector w{v, warnings};
    const ConfigTrace& t = v.trace;
    // Both choices are existing strings, so the reference makes no copy; an empty traceFile falls
    // back to the reader's file.
    const std::string& file = v.traceFile.empty() ? readerFile : v.traceFile;
    if (t.entry == ConfigEntry::Adapter) {
        WarnCut(w, file, "ZEMInformation" + std::to_string(v.device), "ZEMParams");
    } else {
        const std::string section = "DeviceInformation" + std::to_string(v.device);
        for (const char* key : {"DeviceName", "DeviceDescription", "DeviceParams"}) WarnCut(w, file, section, key);
        // The replacing section is checked in addition to DeviceParams, as its ZEMParams is where
        // the parameter string came from.
        if (t.replaced) WarnCut(w, file, t.section, "ZEMParams");
    }
    WarnCommentMarks(w);
    AddNearMisses(v, readerFile, warnings);
    // The checks below compare the text with the filled parameter block and count on the keywords
    // of the kind, so a refused entry must not reach them.
    if (t.result != 0) return;
    if (IsSerialKind(v.config.ConfigKind)) WarnSerial(w);
    else if (v.config.ConfigKind == CONFIG_PCCARD) WarnCard(w);
    else if (v.config.ConfigKind == CONFIG_TCPIP) WarnTcpIp(w);
}

// Pairs each field of the parameter block with the place its value came from, in words. It
// searches for the same keywords as the Warn functions, so a change to one side belongs in the
// other. A refused entry gives an empty list.
std::vector<std::pair<std::string, std::string>> BlockSources(const DeviceVerdict& v) {
    std::vector<std::pair<std::string, std::string>> sources;
    if (v.trace.result != 0) return sources;
    const AdapterConfig& c = v.config;
    const std::string params = ParamPlace(v);
    const char* text = c.ParamString;
    auto word = [&](const char* found, const std::string& place) { return Quoted(found) + " in " + place; };
    if (IsSerialKind(c.ConfigKind)) {
        const char* com = strstr(text, "COM");
        const Written port = ReadWritten(com + 3, 10);
        // A number that reads 9 or less leaves the port to the first of
        // COM1 to COM9 found.
        const uint8_t low = port.found ? static_cast<uint8_t>(port.negative ? 0 - port.value : port.value) : 0;
        // Only the low 8 bits count, as in WarnSerial: "COM12" gives 12 and is named itself,
        // "COM266" gives 10 and is named too, but "COM256" gives 0 and falls to the search for
        // COM1 to COM9.
        sources.push_back({"ComPort", low <= 9 ? "the first of COM1 to COM9 found in " + params
                                              : word(("COM" + port.text).c_str(), params)});
        const char* baud = BaudName(c.ConfigKind, c.Params.Serial.BaudCode);
        // Works back from the stored code: if its word is not in the text, the code can only be
        // the default.
        sources.push_back({"BaudCode", Has(text, baud) ? word(baud, params) : "the default: no baud word of the table"});
        sources.push_back({"PollFlag", Has(text, "POLL") ? word("POLL", params) : "0: no \"POLL\" in " + params});
        if (c.ConfigKind == CONFIG_SERIAL_H || c.ConfigKind == CONFIG_WIRELESS)
            sources.push_back({"ModemText", Has(text, "Modem") ? "from \"Modem\" to the next ',' in " + params
                                                               : "empty: no \"Modem\" in " + params});
    } else if (c.ConfigKind == CONFIG_PCCARD || c.ConfigKind == CONFIG_TCPIP) {
        const bool card = c.ConfigKind == CONFIG_PCCARD;
        bool inDescription = false;
        // Only the flag is needed here: an accepted entry of these kinds has its numbers in the
        // text where the keyword was found.
        FindKeyword(v, card ? "0x" : "IP=", &inDescription);
        const std::string place = inDescription ? DescriptionPlace(v) : params;
        if (card) {
            sources.push_back({"CardHexValue", "the hexadecimal number behind \"0x\" in " + place});
            sources.push_back({"CardDecValue", "the decimal number one byte behind it, in " + place});
        } else {
            sources.push_back({"IpAddress", "the dotted address behind \"IP=\" in " + place});
            sources.push_back({"TcpPort", "the number behind \"PORT=\" in " + place});
        }
    } else if (c.ConfigKind == CONFIG_USB) {
        sources.push_back({"HighSpeedFlag", Has(text, "HighSpeed") ? word("HighSpeed", params)
                                                                   : "0: no \"HighSpeed\" in " + params});
        sources.push_back({"first word", "written by InitUSBLink at the open: the number of USB links"});
    }
    // A kind that none of the branches handles arrives here with an empty list.
    return sources;
}

}  // namespace zem::inspect
