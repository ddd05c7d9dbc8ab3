// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/near_misses.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <tuple>

#include "core/platform.hpp"
#include "core/refusal_reasons.hpp"
#include "core/os/text_buffer.hpp"
#include "links/config_keywords.hpp"
#include "links/config_reasons.hpp"
#include "tools/inspect/config_warnings.hpp"
#include "tools/inspect/file_bytes.hpp"
#include "tools/inspect/names.hpp"

namespace zem::inspect {

namespace {

// ---- Words ----------------------------------------------------------------

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string DigitsOf(const std::string& s) {
    std::string digits;
    for (char c : s)
        if (IsDigit(c)) digits += c;
    return digits;
}

// Letters inserted, deleted, replaced or swapped with a neighbour, to turn
// a into b; with fold, ASCII case aside.
int EditDistance(const std::string& a, const std::string& b, bool fold) {
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    auto same = [fold](char x, char y) { return fold ? Folded(x) == Folded(y) : x == y; };
    for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// How far word is from keyword, case aside; -1 when it is too far to be a
// slip for it: case only for words of up to 3 letters, one letter off up to
// 6, two beyond; never when their digits differ (a number is no spelling)
// or word has no letter.
int NearMissDistance(const std::string& word, const std::string& keyword) {
    if (std::none_of(word.begin(), word.end(), IsLetter) || DigitsOf(word) != DigitsOf(keyword)) return -1;
    const size_t shorter = std::min(word.size(), keyword.size());
    const int most = shorter <= 3 ? 0 : shorter <= 6 ? 1 : 2;
    const int distance = EditDistance(word, keyword, true);
    return distance <= most ? distance : -1;
}

// Every form of every keyword, once.
const std::vector<std::string>& Keywords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all;
        ForEachConfigKeyword([&all](const char* word) {
            if (std::find(all.begin(), all.end(), word) == all.end()) all.push_back(word);
        });
        return all;
    }();
    return words;
}

// Blanks, and the marks that set words apart in free text.
bool EndsWord(char c) { return c != '\0' && strchr(" \t\v\f\x1a,;()\"'", c) != nullptr; }

struct Span {
    size_t at, size;
};

// The words of a value, and of each its head: the text up to the first '='
// (kept) or up to the first digit behind its first character, where a
// keyword ends that a number or value follows ("Com3", "Ip=10.0.0.1",
// "0X300").
std::vector<Span> SpansOf(const std::string& value) {
    std::vector<Span> spans;
    for (size_t at = 0; at < value.size();) {
        if (EndsWord(value[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < value.size() && !EndsWord(value[end])) ++end;
        spans.push_back({at, end - at});
        for (size_t i = at + 1; i < end; ++i) {
            if (value[i] != '=' && !IsDigit(value[i])) continue;
            const size_t head = i - at + (value[i] == '=' ? 1 : 0);
            if (head < end - at) spans.push_back({at, head});
            break;
        }
        at = end;
    }
    return spans;
}

// ---- Running the reader ---------------------------------------------------

// One value the reader asked the profile reader for.
struct Lookup {
    std::string section, key, file, fallback;
    std::string value;
    bool found = false;
    bool operator<(const Lookup& o) const { return std::tie(section, key, file) < std::tie(o.section, o.key, o.file); }
};

// A value of our own in place of one the reader asks for.
struct Change {
    const Lookup* where;
    std::string value;
};

// The system's profile reader, noting every value the reader asks for, and
// answering one of them with the changed value.
class ReplayPlatform final : public Platform {
public:
    ReplayPlatform(Platform& system, const Change* change) : system_(system), change_(change) {}
    ModuleHandle OpenModule(const char* fileName) override { return system_.OpenModule(fileName); }
    EntryAddress FindEntry(ModuleHandle module, const char* name) override { return system_.FindEntry(module, name); }
    void CloseModule(ModuleHandle module) override { system_.CloseModule(module); }
    VersionInfo QueryVersion() override { return system_.QueryVersion(); }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char* fileName) override {
        const Lookup asked{section, key, fileName, fallback, {}, false};
        uint32_t length = 0;
        if (change_ != nullptr && !(asked < *change_->where) && !(*change_->where < asked)) {
            length = static_cast<uint32_t>(std::min<size_t>(change_->value.size(), size - 1));
            memcpy(out, change_->value.data(), length);
            out[length] = '\0';
        } else {
            length = system_.ReadProfileString(section, key, fallback, out, size, fileName);
        }
        lookups.push_back(asked);
        lookups.back().value = out;
        lookups.back().found = strcmp(out, fallback) != 0;
        return length;
    }
    std::vector<Lookup> lookups;

private:
    Platform& system_;
    const Change* change_;
};

struct Outcome {
    AdapterConfig config{};
    ConfigTrace trace;
    std::vector<Lookup> lookups;
};

// What the reader makes of device, with change in place of a value when
// given.
Outcome ReadWith(int device, const std::string& file, const Change* change) {
    Outcome o;
    o.config.DeviceNumber = static_cast<int16_t>(device);
    Platform& system = CurrentPlatform();
    ReplayPlatform replay(system, change);
    UsePlatform(&replay);
    ReadAdapterConfig(&o.config, file.c_str(), &o.trace);
    UsePlatform(&system);
    o.trace.file = nullptr;
    o.lookups = std::move(replay.lookups);
    return o;
}

bool SameText(const char* a, const char* b) { return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0); }

// The same result for the same reason, and the same block when it opens.
bool SameOutcome(const Outcome& a, const Outcome& b) {
    const ConfigTrace &s = a.trace, &t = b.trace;
    if (s.result != t.result || s.reason != t.reason || !SameText(s.key, t.key)) return false;
    return s.result != 0 || (a.config.ConfigKind == b.config.ConfigKind &&
                             memcmp(&a.config.Params, &b.config.Params, sizeof(LinkParams)) == 0);
}

// ---- Words for the outcome ------------------------------------------------

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

struct Field {
    const char* name;
    std::string value;
};

// The fields the reader writes for the kind, in words.
std::vector<Field> FieldsOf(const AdapterConfig& c) {
    const LinkParams& p = c.Params;
    char text[24];
    switch (c.ConfigKind) {
        case CONFIG_SERIAL:
        case CONFIG_SERIAL_H:
        case CONFIG_SERIAL_N:
        case CONFIG_WIRELESS: {
            const unsigned port = p.Serial.ComPort;
            std::vector<Field> fields{
                {"ComPort", std::to_string(port) + " (COM" + std::to_string(port <= 8 ? port + 1 : port) + ")"},
                {"BaudCode",
                 std::to_string(p.Serial.BaudCode) + " (" + BaudName(c.ConfigKind, p.Serial.BaudCode) + ")"},
                {"PollFlag", std::to_string(p.Serial.PollFlag)}};
            const std::string modem(p.Serial.ModemText, strnlen(p.Serial.ModemText, sizeof(p.Serial.ModemText)));
            if (c.ConfigKind == CONFIG_SERIAL_H || c.ConfigKind == CONFIG_WIRELESS)
                fields.push_back({"ModemText", modem.empty() ? "empty" : Quoted(modem)});
            return fields;
        }
        case CONFIG_PCCARD:
            return {{"CardHexValue", Hex16(p.PCCard.CardHexValue)},
                    {"CardDecValue", std::to_string(p.PCCard.CardDecValue)}};
        case CONFIG_TCPIP: {
            const uint8_t* ip = p.TcpIp.IpAddress;
            snprintf(text, sizeof(text), "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
            return {{"IpAddress", text}, {"TcpPort", std::to_string(p.TcpIp.TcpPort)}};
        }
        case CONFIG_USB: return {{"HighSpeedFlag", std::to_string(p.Usb.HighSpeedFlag)}};
        default: return {};
    }
}

// The fields of a that b gives otherwise: "ModemText empty and PollFlag 0".
std::string ChangedFields(const AdapterConfig& a, const AdapterConfig& b) {
    const std::vector<Field> fa = FieldsOf(a), fb = FieldsOf(b);
    std::string text;
    for (size_t i = 0; i < fa.size() && i < fb.size(); ++i)
        if (fa[i].value != fb[i].value)
            text += (text.empty() ? "" : " and ") + std::string(fa[i].name) + " " + fa[i].value;
    return text;
}

std::string ResultWords(int32_t result) { return std::to_string(result) + " (" + ResultName(result) + ")"; }

std::string KindWords(int32_t kind) { return kind == CONFIG_SERIAL ? "plain serial" : ConfigKindText(kind); }

std::string ReasonOf(const Outcome& o, int device) {
    FixedText<1024> text;
    AddConfigRefusal(text, o.trace, device);
    return text.Text();
}

// What the reader makes of the device as it stands, and what word would
// make of it: "the reader makes this a plain serial link; the wireless
// keyword is "MillitaryW"".
std::string Consequence(const Outcome& now, const Outcome& fixed, int device, const std::string& word,
                        const char* what) {
    const bool opensNow = now.trace.result == 0, opensFixed = fixed.trace.result == 0;
    const bool kindChanges = opensNow && opensFixed && now.config.ConfigKind != fixed.config.ConfigKind;
    std::string text;
    if (!opensNow)
        text = "the reader refuses the device with " + ResultWords(now.trace.result);
    else if (!opensFixed || kindChanges)
        text = "the reader makes this a " + KindWords(now.config.ConfigKind) + " link";
    else
        text = "the reader leaves " + ChangedFields(now.config, fixed.config);
    text += "; the ";
    // A keyword that alone picks the kind is named by it.
    const bool namesKind = kindChanges && strcmp(what, "keyword") == 0;
    if (namesKind) text += std::string(ConfigKindText(fixed.config.ConfigKind)) + " ";
    text += std::string(what) + " is " + Quoted(word);
    if (!opensFixed && opensNow)
        text += ", with which the reader refuses the device with " + ResultWords(fixed.trace.result);
    else if (!opensFixed)
        text += ", with which it is still refused: " + ReasonOf(fixed, device);
    else if ((kindChanges || !opensNow) && !namesKind)
        text += ", with which it is a " + KindWords(fixed.config.ConfigKind) + " link";
    else if (opensNow && !kindChanges)
        text += ", which gives " + ChangedFields(fixed.config, now.config);
    return text;
}

// ---- Keys ---------------------------------------------------------------

// The profile reader's blanks.
bool IsBlank(char c) { return c == '\t' || c == '\v' || c == '\f' || c == '\x1a' || c == ' '; }

std::string Trimmed(const std::string& s) {
    size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    std::string t = s.substr(first, last - first);
    if (const size_t nul = t.find('\0'); nul != std::string::npos) t.resize(nul);
    return t;
}

std::string FoldedName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = Folded(c);
    return folded;
}

// The keys of every first section of a file, by its folded name: each file
// is split once per report, however many lookups ask for its keys.
using SectionKeys = std::unordered_map<std::string, std::vector<std::string>>;
std::map<std::string, SectionKeys> g_sectionKeys;

const SectionKeys& SectionsOf(const std::string& file) {
    const auto known = g_sectionKeys.find(file);
    if (known != g_sectionKeys.end()) return known->second;
    SectionKeys& sections = g_sectionKeys[file];
    std::string text;
    int error = 0;
    if (ReadFileBytes(file, &text, &error) != FileRead::Read) return sections;
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) return sections;
    std::vector<std::string>* keys = nullptr;  // of the section the lines are in, when it is the first of its name
    for (size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        const size_t close = line[0] == '[' ? line.rfind(']') : std::string::npos;
        if (close != std::string::npos && close > 0) {
            const auto [at, first] = sections.try_emplace(FoldedName(Trimmed(line.substr(1, close - 1))));
            keys = first ? &at->second : nullptr;
        } else if (keys != nullptr) {
            keys->push_back(Trimmed(line.substr(0, line.find('='))));
        }
    }
    return sections;
}

// The keys of the first section of that name, split as the profile reader
// splits lines (a UTF-8 mark skipped; a UTF-16 file's keys are not seen).
std::vector<std::string> KeysOfSection(const std::string& file, const std::string& section) {
    const SectionKeys& sections = SectionsOf(file);
    const auto keys = sections.find(FoldedName(section));
    return keys != sections.end() ? keys->second : std::vector<std::string>();
}

// ---- The two kinds of near miss -------------------------------------------

struct Checker {
    const DeviceVerdict& v;
    const std::string& readerFile;
    const Outcome& now;
    std::vector<ConfigWarning>& out;

    void Add(const std::string& text) {
        out.push_back({"near-miss", "device " + std::to_string(v.device) + ": " + text, v.device, true});
    }

    // A word of a value close to a keyword; the closest whose keyword
    // changes the outcome is named.
    void Words(const Lookup& value) {
        struct Candidate {
            Span span;
            const std::string* keyword;
            int distance, exact;
        };
        const std::string& text = value.value;
        std::vector<Span> spans = SpansOf(text);
        for (size_t first = 0; first < spans.size();) {
            size_t last = first + 1;
            while (last < spans.size() && spans[last].at == spans[first].at) ++last;
            std::vector<Candidate> candidates;
            for (size_t s = first; s < last; ++s) {
                const std::string span = text.substr(spans[s].at, spans[s].size);
                const auto& words = Keywords();
                if (std::find(words.begin(), words.end(), span) != words.end()) continue;
                for (const std::string& keyword : words) {
                    const int distance = NearMissDistance(span, keyword);
                    if (distance < 0 || span.find(keyword) != std::string::npos) continue;
                    candidates.push_back({spans[s], &keyword, distance, EditDistance(span, keyword, false)});
                }
            }
            std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
                return a.distance != b.distance ? a.distance < b.distance : a.exact < b.exact;
            });
            for (const Candidate& c : candidates) {
                std::string fixed = text;
                fixed.replace(c.span.at, c.span.size, *c.keyword);
                const Change change{&value, fixed};
                const Outcome then = ReadWith(v.device, readerFile, &change);
                if (SameOutcome(now, then)) continue;
                Add(Quoted(text.substr(c.span.at, c.span.size)) + " in " + value.key + " of [" + value.section +
                    "] is not a keyword" + (c.distance == 0 ? " (keywords are case-sensitive)" : "") + ": " +
                    Consequence(now, then, v.device, *c.keyword, "keyword"));
                break;
            }
            first = last;
        }
    }

    // A key of the section close to the one the reader looked for and did
    // not find; keys are found in any case, so a case difference is none.
    void Keys(const Lookup& missing) {
        std::vector<std::pair<int, std::string>> near;
        for (const std::string& key : KeysOfSection(missing.file, missing.section))
            if (const int distance = NearMissDistance(key, missing.key); distance > 0) near.push_back({distance, key});
        std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [distance, key] : near) {
            char value[CONFIG_VALUE_SIZE];
            CurrentPlatform().ReadProfileString(missing.section.c_str(), key.c_str(), missing.fallback.c_str(), value,
                                                sizeof(value), missing.file.c_str());
            if (missing.fallback == value) continue;
            const Change change{&missing, value};
            const Outcome then = ReadWith(v.device, readerFile, &change);
            if (SameOutcome(now, then)) continue;
            Add("key " + Quoted(key) + " of [" + missing.section +
                "] is not a key the reader reads: " + Consequence(now, then, v.device, missing.key, "key"));
            return;
        }
    }
};

}  // namespace

void ForgetSectionKeys() { g_sectionKeys.clear(); }

void AddNearMisses(const DeviceVerdict& v, const std::string& readerFile, std::vector<ConfigWarning>& warnings) {
    const Outcome now = ReadWith(v.device, readerFile, nullptr);
    Checker checker{v, readerFile, now, warnings};
    std::set<Lookup> seen;
    for (const Lookup& lookup : now.lookups) {
        if (!seen.insert(lookup).second) continue;
        if (lookup.found)
            checker.Words(lookup);
        else
            checker.Keys(lookup);
    }
}

}  // namespace zem::inspect
