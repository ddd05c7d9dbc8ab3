// SPDX-License-Identifier: Apache-2.0
#include "core/os/module_loader.hpp"

#include <windows.h>

#include <cstdio>

namespace zem {

ModuleHandle LoadModuleFile(const char* fileName) {
    HMODULE module = LoadLibraryA(fileName);
    // Values of 32 or less are error codes of the old loader, not modules.
    if (reinterpret_cast<uintptr_t>(module) <= 32) return nullptr;
    return module;
}

EntryAddress FindModuleEntry(ModuleHandle module, const char* name) {
    return reinterpret_cast<EntryAddress>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModuleFile(ModuleHandle module) { FreeLibrary(static_cast<HMODULE>(module)); }

bool ModulesBindToThemselves() { return true; }

void DescribeLoadFailure(const char* fileName, char* out, uint32_t size) {
    if (size == 0) return;
    const DWORD code = GetLastError();
    char message[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, message,
                   sizeof(message), nullptr);
    // Some texts hold the insert "%1" for the file ("%1 is not a valid
    // Win32 application."): it is the file name here.
    const int head = snprintf(out, size, "error %lu: ", static_cast<unsigned long>(code));
    uint32_t n = head < 0 ? 0 : static_cast<uint32_t>(head) < size ? static_cast<uint32_t>(head) : size - 1;
    for (const char* m = message; *m != '\0' && n + 1 < size; ++m) {
        if (m[0] == '%' && m[1] == '1') {
            for (const char* f = fileName != nullptr ? fileName : ""; *f != '\0' && n + 1 < size; ++f) out[n++] = *f;
            ++m;
        } else if (*m != '\r' && *m != '\n') {
            out[n++] = *m;
        }
    }
    while (n > 0 && out[n - 1] == ' ') --n;
    out[n < size ? n : size - 1] = '\0';
    // The loader's code stays the thread's last error for what follows.
    SetLastError(code);
}

void ModuleFilePath(ModuleHandle module, char* out, uint32_t size) {
    if (size == 0) return;
    const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), out, size);
    out[n < size ? n : size - 1] = '\0';
}

// The module's handle is the start of its image (asked this way since the
// oldest Windows versions; GetModuleHandleExA came with XP).
const void* ImageOf(const void* address) {
    MEMORY_BASIC_INFORMATION image{};
    if (VirtualQuery(address, &image, sizeof(image)) == 0) return nullptr;
    return image.AllocationBase;
}

void ImageFilePath(const void* address, char* out, uint32_t size) {
    if (size == 0) return;
    out[0] = '\0';
    const void* image = ImageOf(address);
    if (image == nullptr) return;
    ModuleFilePath(const_cast<void*>(image), out, size);
}

}  // namespace zem
