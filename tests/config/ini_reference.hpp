// The reader as it was when it held the whole file in memory: slow and
// unbounded, but plainly right, so the streaming scanner is held against it
// on every input the tests and the fuzz targets make.
#pragma once

#include <cstdint>
#include <cstring>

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
    Text value{};
    if (FindValue(file, FromString(section).Trimmed(), FromString(key).Trimmed(), value) == Lookup::Missing)
        return CopyOut(missing, out, size);
    return CopyValue(value, out, size);
}

}  // namespace zem::test::reference
