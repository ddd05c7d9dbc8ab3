// SPDX-License-Identifier: Apache-2.0
#include "core/os/paths.hpp"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace zem {

namespace {

// Judges Windows file names by their text, and asks the system only to complete a path. Device
// names are matched on the last part of a path, whatever its case or extension. The word compared
// with must be in capitals, since only the name's letters are raised.
bool SameWord(const char* begin, const char* end, const char* word) {
    for (; begin < end && *word != '\0'; ++begin, ++word)
        if ((*begin >= 'a' && *begin <= 'z' ? *begin - 'a' + 'A' : *begin) != *word) return false;
    return begin == end && *word == '\0';
}

}  // namespace

bool NamesDevice(const char* path) {
    if (strncmp(path, "\\\\.\\", 4) == 0 || strncmp(path, "\\\\?\\", 4) == 0) return true;
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
    // For "logs\com1.txt" the name starts at "com1.txt" and ends before the dot, leaving "com1",
    // which the port test below matches.
    const char* end = name;
    while (*end != '\0' && *end != '.' && *end != ' ') ++end;
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (SameWord(name, end, device)) return true;
    if (end - name == 4 && (SameWord(name, name + 3, "COM") || SameWord(name, name + 3, "LPT")) && name[3] >= '1' &&
        name[3] <= '9')
        return true;
    return false;
}

bool IsFolderSeparator(char c) { return c == '\\' || c == '/'; }
bool IsAbsolutePath(const char* path) { return (path[0] != '\0' && path[1] == ':') || IsFolderSeparator(path[0]); }
bool HasFolder(const char* fileName) { return strpbrk(fileName, "\\/:") != nullptr; }

void FullPathOf(const char* fileName, char* out, uint32_t size) {
    if (size == 0) return;
    const DWORD n = GetFullPathNameA(fileName, size, out, nullptr);
    // Zero means failure; a result of size or more is the room needed, so the path did not fit.
    if (n == 0 || n >= size) snprintf(out, size, "%s", fileName);
}

}  // namespace zem
