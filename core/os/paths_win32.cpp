// SPDX-License-Identifier: Apache-2.0
#include "core/os/paths.hpp"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace zem {

bool IsFolderSeparator(char c) { return c == '\\' || c == '/'; }
bool IsAbsolutePath(const char* path) { return (path[0] != '\0' && path[1] == ':') || IsFolderSeparator(path[0]); }
bool HasFolder(const char* fileName) { return strpbrk(fileName, "\\/:") != nullptr; }

void FullPathOf(const char* fileName, char* out, uint32_t size) {
    if (size == 0) return;
    const DWORD n = GetFullPathNameA(fileName, size, out, nullptr);
    if (n == 0 || n >= size) snprintf(out, size, "%s", fileName);
}

}  // namespace zem
