// SPDX-License-Identifier: Apache-2.0
#include "core/os/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zem {

bool ReadRegularFile(const char* path, char* out, size_t size, size_t* length, TextBuffer& reason) {
    *length = 0;
    // O_NONBLOCK: a pipe with no writer opens at once; O_NOCTTY: a terminal
    // does not become the session's.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason.Add("%s", strerror(errno));
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason.Add("it is not a regular file");
        close(fd);
        return false;
    }
    while (*length < size) {
        const ssize_t got = read(fd, out + *length, size - *length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) reason.Add("%s", strerror(errno));
        if (got <= 0) break;
        *length += static_cast<size_t>(got);
    }
    close(fd);
    return reason.Empty();
}

}  // namespace zem
