// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/file_bytes.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace zem::inspect {

namespace {

#if !defined(_WIN32)
// A folder reads as the C runtime says ("Is a directory"); only a pipe, a
// device or a socket is refused for what it is.
bool IsSpecial(const struct stat& info) { return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode); }
#endif

}  // namespace

#if defined(_WIN32)
// Windows has no pipe that an open waits on; the C runtime's stream reads
// what the oldest Windows has.
FileRead ReadFileBytes(const std::string& path, std::string* bytes, int* error) {
    bytes->clear();
    *error = 0;
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr) {
        *error = errno;
        return FileRead::Unreadable;
    }
    char buffer[65536];
    size_t n = 0;
    while (bytes->size() <= kLargestFile && (n = fread(buffer, 1, sizeof(buffer), in)) > 0) bytes->append(buffer, n);
    const bool failed = ferror(in) != 0;
    if (failed) *error = errno;
    fclose(in);
    if (failed) return FileRead::Unreadable;
    if (bytes->size() > kLargestFile) {
        bytes->clear();
        return FileRead::TooLarge;
    }
    return FileRead::Read;
}
#else
FileRead ReadFileBytes(const std::string& path, std::string* bytes, int* error) {
    bytes->clear();
    *error = 0;
    // Looked at before it is opened: an open of a pipe waits for a writer,
    // and one of a terminal or a serial port acts on the device.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && IsSpecial(info)) return FileRead::NotRegular;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return FileRead::Unreadable;
    }
    // It may have been replaced between the look and the open.
    if (fstat(fd, &info) == 0 && IsSpecial(info)) {
        close(fd);
        return FileRead::NotRegular;
    }
    char buffer[65536];
    bool failed = false;
    while (bytes->size() <= kLargestFile) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            *error = errno;
        }
        if (n <= 0) break;
        bytes->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (failed) {
        bytes->clear();
        return FileRead::Unreadable;
    }
    if (bytes->size() > kLargestFile) {
        bytes->clear();
        return FileRead::TooLarge;
    }
    return FileRead::Read;
}
#endif

std::string OpenErrorText(int error) {
    std::string text = strerror(error);
#if defined(_WIN32)
    // Windows says so of a folder opened as a file, too.
    if (error == EACCES) text += " (also said of a folder)";
#endif
    return text;
}

std::string SpecialFileText(const std::string& path) {
#if !defined(_WIN32)
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISFIFO(info.st_mode)) return "a FIFO (named pipe)";
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
        if (S_ISSOCK(info.st_mode)) return "a socket";
    }
#else
    (void)path;
#endif
    return "no regular file";
}

}  // namespace zem::inspect
