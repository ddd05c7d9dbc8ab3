// The INI reader of the Linux build, in place of the Windows profile
// reader. It answers every lookup the way the Windows reader (as Wine
// implements it) answers it for the same file:
//
//  - The file is read whole at each call and scanned once, line by line. A
//    missing or unreadable file, a folder, or an empty file reads as
//    missing. The file name is used as it is: a bare name is looked for in
//    the current folder, like any relative path, and names are
//    case-sensitive, as Linux file names are.
//  - CR and LF each end a line. Leading blanks (TAB, VT, FF, ^Z, space) are
//    skipped and blank lines ignored. There are no comments, escapes or
//    continuation lines.
//  - A line that starts with '[' and has a ']' later on is a section
//    header; its name runs to the last ']' and is trimmed of blanks. Lines
//    before the first header belong to a section named "", which always
//    comes first. Only the first section of a name is searched.
//  - Any other line is a key line: the key before the first '=', the value
//    after it, both trimmed of blanks. A line without '=' is a key without
//    a value: it is found first and reads as missing.
//  - Names compare case-insensitively for ASCII letters only. NUL is an
//    ordinary byte while a line is split and trimmed; each name and value
//    then ends at its first NUL.
//  - A value at least 2 bytes long that starts and ends with the same quote
//    (" or ') loses the two quotes. The inside is cut as the Windows reader
//    cuts it: for a buffer of size bytes, an inside of size-1 bytes loses
//    its last byte too; a longer one is cut to size-1.
//  - A UTF-8 byte-order mark at the start of the file is skipped and the
//    rest is used as bytes, not decoded into the ANSI code page (the
//    Windows reader decodes it; only the non-ASCII bytes of such a file
//    come back differently). A UTF-16 file is not decoded and finds nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/profile_reader.hpp"

namespace zem {

namespace {

constexpr bool IsBlank(char c) { return c == '\t' || c == '\v' || c == '\f' || c == '\x1a' || c == ' '; }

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

// The whole file, or null when it cannot be read.
struct FileBytes {
    char* data = nullptr;
    size_t size = 0;
    ~FileBytes() { free(data); }
};

bool ReadWholeFile(const char* fileName, FileBytes& out) {
    FILE* file = fopen(fileName, "rb");
    if (file == nullptr) return false;
    size_t capacity = 0;
    bool ok = true;
    for (;;) {
        if (out.size == capacity) {
            const size_t grown = capacity == 0 ? 16384 : capacity * 2;
            char* data = static_cast<char*>(realloc(out.data, grown));
            if (data == nullptr) {
                ok = false;
                break;
            }
            out.data = data;
            capacity = grown;
        }
        const size_t got = fread(out.data + out.size, 1, capacity - out.size, file);
        out.size += got;
        if (got == 0) {
            // A folder opens on Linux but gives a read error.
            ok = ferror(file) == 0;
            break;
        }
    }
    fclose(file);
    return ok;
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
Lookup FindValue(Text file, Text section, Text key, Text& value) {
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

uint32_t ReadIniString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                       const char* fileName) {
    if (out == nullptr || size == 0) return 0;
    const Text missing = FromString(fallback != nullptr ? fallback : "");
    // Listing sections or keys (a null section or key) is not offered.
    if (section == nullptr || key == nullptr || fileName == nullptr) return CopyOut(missing, out, size);

    FileBytes bytes;
    if (!ReadWholeFile(fileName, bytes)) return CopyOut(missing, out, size);
    Text file{bytes.data, bytes.data + bytes.size};
    if (file.Size() >= 3 && memcmp(file.begin, "\xEF\xBB\xBF", 3) == 0) file.begin += 3;

    Text value{};
    if (FindValue(file, FromString(section).Trimmed(), FromString(key).Trimmed(), value) == Lookup::Missing)
        return CopyOut(missing, out, size);
    return CopyValue(value, out, size);
}

}  // namespace zem
