/*
 * Finds out what a name leads to by opening it for reading, so the answer tells what this process
 * can read and not just what exists. A file that is there but does not open counts as Missing.
 */
#include "core/file_probe.hpp"

#if defined(_WIN32)
#  include <cstdio>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace zem {

#if defined(_WIN32)
// Opening a file for reading does not wait on Windows; a folder does not open.
FileState ProbeFile(const char* fileName) {
    FILE* file = fopen(fileName, "rb");
    if (file == nullptr) return FileState::Missing;
    char byte;
    // One byte is enough to tell; a failed read counts as Empty too.
    const bool empty = fread(&byte, 1, 1, file) != 1;
    fclose(file);
    return empty ? FileState::Empty : FileState::Readable;
}
#else
FileState ProbeFile(const char* fileName) {
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileState::Missing;
    struct stat info {};
    const bool read = fstat(fd, &info) == 0;
    close(fd);
    if (!read || !S_ISREG(info.st_mode)) return FileState::NotRegular;
    return info.st_size == 0 ? FileState::Empty : FileState::Readable;
}
#endif

}  // namespace zem
