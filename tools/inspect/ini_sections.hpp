// SPDX-License-Identifier: Apache-2.0
// The device numbers that a configuration file describes, found from its
// section names. The values themselves are read by the library's reader.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zem::inspect {

struct SectionLine {
    std::string name;
    int line;  // from 1
};

struct DeviceSections {
    std::vector<int> devices;  // every device number with a section, ascending
    // Sections named like a device section ("ZEM...", "Device...", or with
    // such a name inside, as in "\"ZEMInformation1\"") that no device
    // number reaches.
    std::vector<std::string> unreachable;
    // Each list of findings holds the first kListed; the rest are counted.
    static constexpr size_t kListed = 50;
    struct Unlisted {
        size_t unreachable = 0, repeated = 0, repeatedKeys = 0, keysWithoutEquals = 0;
    } unlisted;
    // How the file's text is stored, by the mark at its start.
    enum class Encoding { Bytes, Utf8Mark, Utf16LittleEndian, Utf16BigEndian } encoding = Encoding::Bytes;
    // The header on the file's first line, behind the mark ("" when that
    // line holds none).
    std::string firstLineSection;
    // A section whose name came before, paired with its first one; a name
    // given many times is one finding, counted.
    struct RepeatedSection {
        SectionLine again;  // the first repeat
        SectionLine first;
        int more = 0;       // repeats after again
        int lastLine = 0;   // of the last repeat
    };
    std::vector<RepeatedSection> repeated;
    // A key that InitZEM reads, given again in the same device section.
    struct RepeatedKey {
        std::string section;
        std::string key;
        int line;
        int firstLine;
        int more = 0;  // repeats after line
        int lastLine = 0;
    };
    std::vector<RepeatedKey> repeatedKeys;
    // A line of a device section that starts with the name of a key InitZEM
    // reads but has no '=' ("ZEMParams: COM2").
    struct KeyLine {
        std::string section;
        std::string text;  // trimmed
        int line;
        int more = 0;  // the same line again in the section after it
        int lastLine = 0;
    };
    std::vector<KeyLine> keysWithoutEquals;
};

// Section headers are found as the profile reader finds them: behind a
// UTF-8 byte-order mark, or in UTF-16 text by its mark, a line whose first
// non-blank byte is '[' and that has a ']' later; the name runs to the last
// ']' and is trimmed; names compare without regard to ASCII case.
DeviceSections FindDeviceSections(const std::string& fileText);

}  // namespace zem::inspect
