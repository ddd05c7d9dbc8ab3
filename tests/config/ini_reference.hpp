// SPDX-License-Identifier: Apache-2.0
// The reader as it was when it held the whole file in memory: slow and
// unbounded, but plainly right, so the streaming scanner is held against it
// on every input the tests and the fuzz targets make.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// The fuzz targets hold the reader against this one; the reference itself
// need not guide them, and its compares would cost them half their speed.
#if defined(__clang__)
#define ZEM_REFERENCE_CODE __attribute__((no_sanitize("coverage")))
#else
#define ZEM_REFERENCE_CODE
#endif

namespace zem::test::reference {

namespace {

inline constexpr bool IsBlank(char c) { return c == '\t' || c == '\v' || c == '\f' || c == '\x1a' || c == ' '; }

constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A run of bytes of the file or of a caller's name.
struct Text {
    const char* begin;
    const char* end;

    size_t Size() const { return static_cast<size_t>(end - begin); }
    bool Empty() const { return begin == end; }

    Text Trimmed() const {
        Text t = *this;
        while (!t.Empty() && IsBlank(*t.begin)) ++t.begin;
        while (!t.Empty() && IsBlank(t.end[-1])) --t.end;
        return t;
    }
    Text CutAtNul() const {
        const void* nul = Empty() ? nullptr : memchr(begin, '\0', Size());
        return {begin, nul != nullptr ? static_cast<const char*>(nul) : end};
    }
    bool SameName(Text other) const {
        if (Size() != other.Size()) return false;
        for (size_t i = 0; i < Size(); ++i)
            if (FoldAscii(begin[i]) != FoldAscii(other.begin[i])) return false;
        return true;
    }
};

Text FromString(const char* s) { return {s, s + strlen(s)}; }

// Code page 1252 from 80 to 9F: the character each byte stands for (the
// five bytes with none stand for the control character of their value).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A UTF-16 file as an ANSI caller of the Windows reader sees it: one byte
// of code page 1252 for each unit, '?' for a unit it cannot show; a last
// odd byte of a little-endian file is a unit of its own, of a big-endian
// one nothing.
ZEM_REFERENCE_CODE inline std::string AnsiOfUtf16(const unsigned char* p, size_t size, bool bigEndian) {
    std::string text;
    for (size_t i = 0; i < size; i += 2) {
        if (i + 1 == size && bigEndian) break;
        const unsigned second = i + 1 < size ? p[i + 1] : 0;
        const unsigned unit = bigEndian ? (p[i] << 8 | second) : (second << 8 | p[i]);
        char c = '?';
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) c = static_cast<char>(unit);
        for (int b = 0; b < 32; ++b)
            if (kCp1252High[b] == unit) c = static_cast<char>(0x80 + b);
        text += c;
    }
    return text;
}

uint32_t CopyOut(Text value, char* out, uint32_t size) {
    const size_t n = value.Size() < size - 1 ? value.Size() : size - 1;
    if (n > 0) memcpy(out, value.begin, n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

uint32_t CopyValue(Text value, char* out, uint32_t size) {
    value = value.CutAtNul();
    const char first = value.Empty() ? '\0' : *value.begin;
    if (value.Size() >= 2 && (first == '"' || first == '\'') && value.end[-1] == first) {
        const Text inside{value.begin + 1, value.end - 1};
        // The Windows reader copies the value from behind the opening quote
        // and drops the closing one only when it fitted in the buffer.
        if (inside.Size() + 1 <= size - 1) return CopyOut(inside, out, size);
        if (inside.Size() + 1 == size) return CopyOut({inside.begin, inside.end - 1}, out, size);
        return CopyOut(inside, out, size);
    }
    return CopyOut(value, out, size);
}

enum class Lookup { Missing, Found };

// Scans the file once for the first section called section and, in it,
// the first key called key.
ZEM_REFERENCE_CODE Lookup FindValue(Text file, Text section, Text key, Text& value) {
    bool inSection = section.Empty();  // the implicit first section is named ""
    const char* p = file.begin;
    while (p < file.end) {
        const char* lineEnd = p;
        while (lineEnd < file.end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
        Text line = Text{p, lineEnd};
        p = lineEnd < file.end ? lineEnd + 1 : lineEnd;
        while (!line.Empty() && IsBlank(*line.begin)) ++line.begin;
        if (line.Empty()) continue;

        if (*line.begin == '[') {
            const char* close = nullptr;
            for (const char* c = line.end; c > line.begin + 1; --c)
                if (c[-1] == ']') {
                    close = c - 1;
                    break;
                }
            if (close != nullptr) {
                // Only the first section of the name counts: once it ends,
                // nothing later can match.
                if (inSection) return Lookup::Missing;
                const Text name = Text{line.begin + 1, close}.Trimmed().CutAtNul();
                inSection = name.SameName(section);
                continue;
            }
        }
        if (!inSection) continue;

        const void* equals = memchr(line.begin, '=', line.Size());
        const char* keyEnd = equals != nullptr ? static_cast<const char*>(equals) : line.end;
        const Text lineKey = Text{line.begin, keyEnd}.Trimmed().CutAtNul();
        if (!lineKey.SameName(key)) continue;
        if (equals == nullptr) return Lookup::Missing;
        value = Text{keyEnd + 1, line.end}.Trimmed();
        return Lookup::Found;
    }
    return Lookup::Missing;
}

}  // namespace

// One lookup in file bytes held whole in memory.
ZEM_REFERENCE_CODE inline uint32_t ReadIniReference(const char* section, const char* key, const char* fallback, char* out,
                                 uint32_t size, const char* bytes, size_t length) {
    if (out == nullptr || size == 0) return 0;
    const Text missing = FromString(fallback != nullptr ? fallback : "");
    if (section == nullptr || key == nullptr) return CopyOut(missing, out, size);
    Text file{bytes, bytes + length};
    if (file.Size() >= 3 && memcmp(file.begin, "\xEF\xBB\xBF", 3) == 0) file.begin += 3;
    std::string decoded;
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    if (length >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
        decoded = AnsiOfUtf16(u + 2, length - 2, u[0] == 0xFE);
        file = Text{decoded.data(), decoded.data() + decoded.size()};
    }
    Text value{};
    if (FindValue(file, FromString(section).Trimmed(), FromString(key).Trimmed(), value) == Lookup::Missing)
        return CopyOut(missing, out, size);
    return CopyValue(value, out, size);
}

}  // namespace zem::test::reference
