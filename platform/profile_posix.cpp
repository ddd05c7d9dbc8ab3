// SPDX-License-Identifier: Apache-2.0
// The INI reader of the Linux build, in place of the Windows profile
// reader. It answers every lookup the way the Windows reader (as Wine
// implements it) answers it for the same file:
//
//  - The file is read anew at each call and scanned once, line by line, in
//    pieces of a fixed size (IniScanner), however large it is; a batch of
//    lookups shares the one pass. Only a regular file is read: a missing
//    or unreadable file, a folder, a device, a pipe or an empty file reads
//    as missing, without waiting for a writer. The file name is used as it
//    is: a bare name is looked for in the current folder, like any
//    relative path, and names are case-sensitive, as Linux file names are.
//    Only when no file has the name are its backslashes taken for folder
//    separators, as Windows takes them, so that a name written for
//    Windows (".\zemlink.ini", "conf\zemlink.ini") finds its file too.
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
//    rest is used as bytes, not decoded into the ANSI code page (Wine's
//    reader decodes it; only the non-ASCII bytes of such a file come back
//    differently).
//  - A file that starts with a UTF-16 mark (FF FE little-endian, FE FF
//    big-endian), as Notepad saves "Unicode", is decoded as the Windows
//    reader decodes it for an ANSI caller: each 16-bit unit becomes one
//    byte of code page 1252, '?' where it has none (the Windows reader maps
//    some of those to a look-alike letter instead), and the rules above
//    apply to those bytes.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/ini_scanner.hpp"
#include "platform/profile_reader.hpp"

#ifndef O_NONBLOCK
#define O_NONBLOCK 0  // Windows has no pipes that an open waits on
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

namespace zem {

namespace {

// On the caller's stack: small enough for a thread of little stack, large
// enough that a big file takes few reads.
constexpr size_t kPieceSize = 8192;

// The bytes of code page 1252 from 80 to 9F and the characters they stand
// for; from A0 on a byte is its own character.
struct AnsiByte {
    uint16_t unit;
    char byte;
};
constexpr AnsiByte kAnsiHigh[] = {
    {0x20AC, '\x80'}, {0x0081, '\x81'}, {0x201A, '\x82'}, {0x0192, '\x83'}, {0x201E, '\x84'}, {0x2026, '\x85'},
    {0x2020, '\x86'}, {0x2021, '\x87'}, {0x02C6, '\x88'}, {0x2030, '\x89'}, {0x0160, '\x8A'}, {0x2039, '\x8B'},
    {0x0152, '\x8C'}, {0x008D, '\x8D'}, {0x017D, '\x8E'}, {0x008F, '\x8F'}, {0x0090, '\x90'}, {0x2018, '\x91'},
    {0x2019, '\x92'}, {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2022, '\x95'}, {0x2013, '\x96'}, {0x2014, '\x97'},
    {0x02DC, '\x98'}, {0x2122, '\x99'}, {0x0161, '\x9A'}, {0x203A, '\x9B'}, {0x0153, '\x9C'}, {0x009D, '\x9D'},
    {0x017E, '\x9E'}, {0x0178, '\x9F'},
};

char AnsiOf(uint16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (const AnsiByte& a : kAnsiHigh)
        if (a.unit == unit) return a.byte;
    return '?';
}

// A file's bytes on their way to the scanner, the encoding told by its
// first bytes: behind a UTF-8 mark or without a mark the bytes as they
// are, behind a UTF-16 mark the units turned into ANSI bytes.
class FileText {
public:
    explicit FileText(IniScanner& scanner) : scanner_(scanner) {}

    // False once no later byte can change an answer.
    bool Feed(const char* bytes, size_t size) {
        if (encoding_ == Encoding::Unknown) {
            while (size > 0 && headSize_ < sizeof(head_) && !IsUtf16Mark()) {
                head_[headSize_++] = *bytes++;
                --size;
            }
            if (headSize_ < sizeof(head_) && !IsUtf16Mark()) return true;
            if (!Decide()) return false;
        }
        return encoding_ == Encoding::Bytes ? scanner_.Feed(bytes, size) : FeedUnits(bytes, size);
    }

    // The end of the file: a file shorter than a mark, or a last odd byte.
    void End() {
        if (encoding_ == Encoding::Unknown) Decide();
        // The Windows reader reads a last odd byte of a little-endian file
        // as a unit of its own.
        if (encoding_ == Encoding::Utf16Le && odd_ >= 0) {
            const char c = AnsiOf(static_cast<uint16_t>(odd_));
            scanner_.Feed(&c, 1);
        }
    }

private:
    enum class Encoding : uint8_t { Unknown, Bytes, Utf16Le, Utf16Be };

    bool IsUtf16Mark() const {
        const auto b = [this](size_t i) { return static_cast<unsigned char>(head_[i]); };
        return headSize_ == 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF));
    }

    // The encoding, from the first bytes; those that are text go on.
    bool Decide() {
        if (IsUtf16Mark()) {
            encoding_ = static_cast<unsigned char>(head_[0]) == 0xFF ? Encoding::Utf16Le : Encoding::Utf16Be;
            return true;
        }
        encoding_ = Encoding::Bytes;
        if (headSize_ == 3 && memcmp(head_, "\xEF\xBB\xBF", 3) == 0) return true;
        return scanner_.Feed(head_, headSize_);
    }

    bool FeedUnits(const char* bytes, size_t size) {
        char text[1024];
        size_t n = 0;
        for (size_t i = 0; i < size; ++i) {
            const int byte = static_cast<unsigned char>(bytes[i]);
            if (odd_ < 0) {
                odd_ = byte;
                continue;
            }
            const int low = encoding_ == Encoding::Utf16Le ? odd_ : byte;
            const int high = encoding_ == Encoding::Utf16Le ? byte : odd_;
            odd_ = -1;
            text[n++] = AnsiOf(static_cast<uint16_t>(low | high << 8));
            if (n == sizeof(text)) {
                if (!scanner_.Feed(text, n)) return false;
                n = 0;
            }
        }
        return scanner_.Feed(text, n);
    }

    IniScanner& scanner_;
    Encoding encoding_ = Encoding::Unknown;
    char head_[3] = {};
    size_t headSize_ = 0;
    int odd_ = -1;  // the first byte of a unit whose second is still to come
};

// As many bytes as fit, or fewer at the end of the file; -1 on a read error.
long ReadPiece(int fd, char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const auto n = read(fd, buffer + got, static_cast<unsigned>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

// Streams a regular file through the scanner; false when it is none or
// cannot be read to its end.
bool ScanFile(IniScanner& scanner, const char* fileName) {
    const int fd = OpenConfigFile(fileName);
    if (fd < 0) return false;
    bool ok = true;
    char buffer[kPieceSize];
    FileText text(scanner);
    bool wanted = true;
    while (ok && wanted) {
        const long got = ReadPiece(fd, buffer, sizeof(buffer));
        if (got < 0) ok = false;
        if (got <= 0) break;
        wanted = text.Feed(buffer, static_cast<size_t>(got));
    }
    if (ok && wanted) text.End();
    close(fd);
    return ok;
}

}  // namespace

bool WindowsNameAsPath(const char* fileName, char* out, size_t size) {
    const size_t length = strlen(fileName);
    if (strchr(fileName, '\\') == nullptr || length >= size) return false;
    for (size_t i = 0; i <= length; ++i) out[i] = fileName[i] == '\\' ? '/' : fileName[i];
    return true;
}

int OpenRegularFile(const char* fileName, bool* notRegular) {
    if (notRegular != nullptr) *notRegular = false;
    constexpr int kFlags = O_RDONLY | O_BINARY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#if defined(O_PATH)
    // A look that opens nothing: a device named by mistake (a serial port,
    // whose open may raise its modem lines; a terminal, which would become
    // the session's controlling one) is never opened, not for a moment.
    const int look = open(fileName, O_PATH | O_CLOEXEC);
    if (look < 0) return -1;
    struct stat seen {};
    if (fstat(look, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        close(look);
        if (notRegular != nullptr) *notRegular = true;
        errno = EINVAL;
        return -1;
    }
    // The file the look found, opened through the look itself, so that no
    // other file put in its place meanwhile is opened.
    char self[40];
    snprintf(self, sizeof(self), "/proc/self/fd/%d", look);
    int fd = open(self, kFlags);
    if (fd < 0 && errno == ENOENT) {
        // No /proc: by name, and the file must still be the one seen.
        fd = open(fileName, kFlags);
        struct stat opened {};
        if (fd >= 0 && (fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)) {
            close(fd);
            fd = -1;
            errno = EINVAL;
        }
    }
    close(look);
    return fd;
#else
    // Windows has no terminals or pipes that an open acts on or waits for.
    const int fd = open(fileName, kFlags);
    struct stat info {};
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        if (notRegular != nullptr) *notRegular = true;
        errno = EINVAL;
        return -1;
    }
    return fd;
#endif
}

int OpenConfigFile(const char* fileName, bool* notRegular) {
    int fd = OpenRegularFile(fileName, notRegular);
    char path[4096];
    if (fd < 0 && errno == ENOENT && WindowsNameAsPath(fileName, path, sizeof(path)))
        fd = OpenRegularFile(path, notRegular);
    return fd;
}

void ReadIniStrings(ProfileRead* reads, uint32_t count, const char* fileName) {
    IniScanner scanner(reads, count);
    // Listing sections or keys (a null section or key) is not offered.
    scanner.Finish(fileName != nullptr && ScanFile(scanner, fileName));
}

void ScanIniText(ProfileRead* reads, uint32_t count, const char* text, size_t size, size_t piece) {
    IniScanner scanner(reads, count);
    FileText file(scanner);
    if (piece == 0) piece = size;
    bool wanted = true;
    for (size_t at = 0; at < size && wanted; at += piece)
        wanted = file.Feed(text + at, size - at < piece ? size - at : piece);
    if (wanted) file.End();
    scanner.Finish(true);
}

uint32_t ReadIniString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                       const char* fileName) {
    ProfileRead read{section, key, fallback, out, size};
    ReadIniStrings(&read, 1, fileName);
    return read.length;
}

}  // namespace zem
