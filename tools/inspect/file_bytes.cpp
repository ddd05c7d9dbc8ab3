// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/file_bytes.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zem::inspect {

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

std::string OpenErrorText(int error) {
    std::string text = strerror(error);
#if defined(_WIN32)
    // Windows says so of a folder opened as a file, too.
    if (error == EACCES) text += " (also said of a folder)";
#endif
    return text;
}

}  // namespace zem::inspect
