// SPDX-License-Identifier: Apache-2.0
#include "core/os/paths.hpp"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace zem {

// Judges file names by their text alone; only completing a relative one asks the system, for the
// current folder.
bool IsFolderSeparator(char c) { return c == '/'; }
bool IsAbsolutePath(const char* path) { return path[0] == '/'; }
bool HasFolder(const char* fileName) { return strchr(fileName, '/') != nullptr; }

bool NamesDevice(const char*) { return false; }

void FullPathOf(const char* fileName, char* out, uint32_t size) {
    if (size == 0) return;
    char folder[PATH_MAX];
    if (fileName[0] != '/' && getcwd(folder, sizeof(folder)) != nullptr) {
        const int n = snprintf(out, size, "%s/%s", folder, fileName);
        // The count leaves out the NUL: "/tmp/abc" is 8 characters, so with size 8 it does not fit
        // and the name is written as given.
        if (n >= 0 && static_cast<uint32_t>(n) < size) return;
    }
    snprintf(out, size, "%s", fileName);
}

}  // namespace zem
