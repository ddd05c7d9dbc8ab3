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
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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

namespace zem {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr size_t kPieceSize = 32768;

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
    const int fd = open(fileName, O_RDONLY | O_BINARY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[kPieceSize];
    for (bool first = true; ok; first = false) {
        const long got = ReadPiece(fd, buffer, sizeof(buffer));
        if (got < 0) ok = false;
        if (got <= 0) break;
        size_t skip = first && got >= 3 && memcmp(buffer, kUtf8Mark, 3) == 0 ? 3 : 0;
        if (!scanner.Feed(buffer + skip, static_cast<size_t>(got) - skip)) break;
    }
    close(fd);
    return ok;
}

}  // namespace

void ReadIniStrings(ProfileRead* reads, uint32_t count, const char* fileName) {
    IniScanner scanner(reads, count);
    // Listing sections or keys (a null section or key) is not offered.
    scanner.Finish(fileName != nullptr && ScanFile(scanner, fileName));
}

void ScanIniText(ProfileRead* reads, uint32_t count, const char* text, size_t size, size_t piece) {
    IniScanner scanner(reads, count);
    size_t at = size >= 3 && memcmp(text, kUtf8Mark, 3) == 0 ? 3 : 0;
    if (piece == 0) piece = size;
    while (at < size) {
        const size_t n = size - at < piece ? size - at : piece;
        if (!scanner.Feed(text + at, n)) break;
        at += n;
    }
    scanner.Finish(true);
}

uint32_t ReadIniString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                       const char* fileName) {
    ProfileRead read{section, key, fallback, out, size};
    ReadIniStrings(&read, 1, fileName);
    return read.length;
}

}  // namespace zem
