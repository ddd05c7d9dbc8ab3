// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/ini_sections.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

namespace zem::inspect {

namespace {

// The profile reader's blanks: TAB, VT, FF, ^Z and SPACE.
bool IsBlank(char c) { return c == '\t' || c == '\v' || c == '\f' || c == '\x1a' || c == ' '; }

std::string TrimBlanks(const std::string& s) {
    size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The device number whose section the reader names exactly so ("%d" of a
// 16-bit number), or false.
bool DeviceNumberOf(const std::string& rest, int* device) {
    if (rest.empty() || rest.size() > 6) return false;
    const size_t digits = rest[0] == '-' ? 1 : 0;
    if (digits == rest.size()) return false;
    for (size_t i = digits; i < rest.size(); ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    const long value = strtol(rest.c_str(), nullptr, 10);
    if (value < INT16_MIN || value > INT16_MAX) return false;
    char canonical[16];
    snprintf(canonical, sizeof(canonical), "%ld", value);
    if (rest != canonical) return false;
    *device = static_cast<int>(value);
    return true;
}

// UTF-16 text as bytes: a unit below 0x80 as that byte, any other as '?'
// (device section names are ASCII).
std::string BytesOfUtf16(const std::string& text, size_t start, bool bigEndian) {
    std::string bytes;
    for (size_t i = start; i + 1 < text.size(); i += 2) {
        const auto first = static_cast<unsigned char>(text[i]), second = static_cast<unsigned char>(text[i + 1]);
        const unsigned unit = bigEndian ? first << 8 | second : second << 8 | first;
        bytes += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return bytes;
}

// The keys InitZEM reads in a device section.
constexpr const char* kReadKeys[] = {"ZEMParams", "DeviceName", "DeviceDescription", "DeviceParams"};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

DeviceSections FindDeviceSections(const std::string& file) {
    DeviceSections found;
    std::unordered_map<std::string, int> seen;  // the first line of each name, by the name in lower case
    size_t start = 0;
    // The reader skips a UTF-8 byte-order mark and reads what follows; it
    // decodes UTF-16 text.
    const bool utf16 = file.compare(0, 2, "\xFF\xFE") == 0 || file.compare(0, 2, "\xFE\xFF") == 0;
    const bool bigEndian = utf16 && file[0] == '\xFE';
    const std::string decoded = utf16 ? BytesOfUtf16(file, 2, bigEndian) : std::string();
    const std::string& fileText = utf16 ? decoded : file;
    if (utf16) {
        found.encoding = bigEndian ? DeviceSections::Encoding::Utf16BigEndian
                                   : DeviceSections::Encoding::Utf16LittleEndian;
    } else if (file.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        found.encoding = DeviceSections::Encoding::Utf8Mark;
        start = 3;
    }
    std::string deviceSection;        // the device section the lines are in, if any
    std::map<std::string, int> keys;  // its keys so far, by the name in lower case
    // Where each finding is, so that a name given again is counted, not
    // listed again: by the section's name in lower case, by section and key.
    std::map<std::string, size_t> repeatOf;
    std::map<std::string, size_t> keyRepeatOf, keyLineOf;
    int lineNumber = 0;
    while (start <= fileText.size()) {
        ++lineNumber;
        size_t end = fileText.find_first_of("\r\n", start);
        if (end == std::string::npos) end = fileText.size();
        std::string line = fileText.substr(start, end - start);
        start = end + 1;
        if (end < fileText.size() && fileText[end] == '\r' && start < fileText.size() && fileText[start] == '\n')
            ++start;

        size_t i = 0;
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i == line.size()) continue;
        const size_t close = line[i] == '[' ? line.rfind(']') : std::string::npos;
        if (close == std::string::npos || close <= i) {
            // A key line: a key the library reads, given twice in a device
            // section, is read the first time only.
            if (deviceSection.empty()) continue;
            const size_t equals = line.find('=', i);
            std::string key = TrimBlanks(line.substr(i, equals - i));
            if (const size_t nul = key.find('\0'); nul != std::string::npos) key.resize(nul);
            bool read = false, named = false;
            for (const char* name : kReadKeys) {
                read = read || Lower(key) == Lower(name);
                named = named || StartsWithNoCase(key, name);
            }
            // "ZEMParams: COM2" is a key of its own, without a value.
            if (equals == std::string::npos && named) {
                const std::string id = Lower(deviceSection) + '\0' + key;
                const auto at = keyLineOf.find(id);
                if (at != keyLineOf.end())
                    ++found.keysWithoutEquals[at->second].more, found.keysWithoutEquals[at->second].lastLine = lineNumber;
                else if (found.keysWithoutEquals.size() == DeviceSections::kListed)
                    ++found.unlisted.keysWithoutEquals;
                else {
                    keyLineOf.emplace(id, found.keysWithoutEquals.size());
                    found.keysWithoutEquals.push_back({deviceSection, key, lineNumber});
                }
            }
            if (!read) continue;
            const auto [first, isNew] = keys.emplace(Lower(key), lineNumber);
            if (!isNew) {
                const std::string id = Lower(deviceSection) + '\0' + Lower(key);
                const auto at = keyRepeatOf.find(id);
                if (at != keyRepeatOf.end())
                    ++found.repeatedKeys[at->second].more, found.repeatedKeys[at->second].lastLine = lineNumber;
                else if (found.repeatedKeys.size() == DeviceSections::kListed)
                    ++found.unlisted.repeatedKeys;
                else {
                    keyRepeatOf.emplace(id, found.repeatedKeys.size());
                    found.repeatedKeys.push_back({deviceSection, key, lineNumber, first->second});
                }
            }
            continue;
        }
        deviceSection.clear();
        keys.clear();
        std::string name = TrimBlanks(line.substr(i + 1, close - i - 1));
        if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);

        const SectionLine here{name, lineNumber};
        if (lineNumber == 1) found.firstLineSection = name;
        const auto [first, isNew] = seen.emplace(Lower(name), lineNumber);
        if (!isNew) {
            const auto at = repeatOf.find(first->first);
            if (at != repeatOf.end())
                ++found.repeated[at->second].more, found.repeated[at->second].lastLine = lineNumber;
            else if (found.repeated.size() == DeviceSections::kListed)
                ++found.unlisted.repeated;
            else {
                repeatOf.emplace(first->first, found.repeated.size());
                found.repeated.push_back({here, SectionLine{name, first->second}});
            }
            continue;
        }

        bool reached = false;
        for (const char* prefix : {"ZEMInformation", "DeviceInformation"}) {
            int device = 0;
            if (StartsWithNoCase(name, prefix) && DeviceNumberOf(name.substr(strlen(prefix)), &device)) {
                found.devices.push_back(device);
                reached = true;
                deviceSection = name;
            }
        }
        // Also a device section's name in quotes or brackets, or inside
        // another name.
        const std::string lower = Lower(name);
        const bool named = StartsWithNoCase(name, "ZEM") || StartsWithNoCase(name, "Device") ||
                           lower.find("zeminformation") != std::string::npos ||
                           lower.find("deviceinformation") != std::string::npos;
        if (!reached && named) {
            if (found.unreachable.size() < DeviceSections::kListed) found.unreachable.push_back(name);
            else ++found.unlisted.unreachable;
        }
    }
    std::sort(found.devices.begin(), found.devices.end());
    found.devices.erase(std::unique(found.devices.begin(), found.devices.end()), found.devices.end());
    return found;
}

}  // namespace zem::inspect
