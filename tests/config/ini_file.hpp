// SPDX-License-Identifier: Apache-2.0
// Files for the INI reader tests, written into the test program's working
// folder and removed again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace zem::test {

// A relative path with a folder part: the Windows profile reader looks for
// a bare name in the Windows folder only.
inline std::string LocalPath(const std::string& name) {
#if defined(_WIN32)
    return ".\\" + name;
#else
    return "./" + name;
#endif
}

class IniFile {
public:
    IniFile(const std::string& name, const std::string& bytes) : path_(LocalPath(name)) {
        FILE* f = fopen(path_.c_str(), "wb");
        if (f != nullptr) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
    }
    ~IniFile() { remove(path_.c_str()); }
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// One answer of a profile reader with an 80-byte buffer: the result and
// all 80 bytes, the ones behind the NUL included (they must stay as the
// caller left them).
struct ProfileAnswer {
    uint32_t result = 0;
    std::string buffer;
    bool operator==(const ProfileAnswer&) const = default;
};

template <typename Reader>
ProfileAnswer Ask(Reader read, const std::string& section, const std::string& key, const char* path) {
    char buffer[80];
    memset(buffer, 0xA5, sizeof(buffer));
    ProfileAnswer answer;
    answer.result = read(section.c_str(), key.c_str(), "INVALID", buffer, sizeof(buffer), path);
    answer.buffer.assign(buffer, sizeof(buffer));
    return answer;
}

inline void PrintTo(const ProfileAnswer& answer, std::ostream* out) {
    *out << "result " << answer.result << ", buffer \"";
    for (unsigned char c : answer.buffer) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') *out << c;
        else *out << "\\x" << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
    }
    *out << '"';
}

inline ProfileAnswer Expected(const std::string& value) {
    ProfileAnswer answer;
    answer.result = static_cast<uint32_t>(value.size());
    answer.buffer = value + '\0';
    answer.buffer.resize(80, '\xA5');
    return answer;
}

}  // namespace zem::test
