// SPDX-License-Identifier: Apache-2.0
#include "core/os/debug_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zem {

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
}

}  // namespace

DebugFile OpenDebugFile(const char* path, TextBuffer& reason) {
    // O_NONBLOCK: a pipe without a reader is refused at once instead of
    // blocking the first line; O_NOCTTY: a terminal named by mistake does
    // not become the session's; O_NOFOLLOW: a link planted in a shared
    // folder does not lead the lines (and the creation) elsewhere.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) reason.Add("it is a symbolic link, which the switch does not follow");
        else if (error == EISDIR) reason.Add("it is a folder");
        else if (error == ENXIO) reason.Add("it is a pipe that nothing reads, or a device that is not there");
        else reason.Add("%s", strerror(error));
        return kNoDebugFile;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason.Add("%s", KindOf(info.st_mode));
        close(fd);
        return kNoDebugFile;
    }
    // A regular file never waits; without the flag a full disk is an error
    // at once, never a retry.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool WriteDebugFile(DebugFile file, const char* line, size_t length, TextBuffer& reason) {
    ssize_t written;
    do {
        written = write(static_cast<int>(file), line, length);
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(length)) return true;
    if (written < 0) reason.Add("%s", strerror(errno));
    else reason.Add("only %ld of %lu bytes written", static_cast<long>(written), static_cast<unsigned long>(length));
    return false;
}

void CloseDebugFile(DebugFile file) { close(static_cast<int>(file)); }

KeepSystemError::KeepSystemError() : error_(errno), systemError_(0) {}
KeepSystemError::~KeepSystemError() { errno = error_; }

void WriteStandardError(const char* line, size_t length) {
    // The line in one call, past the C runtime's buffer, so that it stays
    // whole beside the program's own output.
    fflush(stderr);
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, line, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        line += written;
        length -= static_cast<size_t>(written);
    }
}

}  // namespace zem
