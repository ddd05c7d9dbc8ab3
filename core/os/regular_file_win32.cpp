// SPDX-License-Identifier: Apache-2.0
#include "core/os/regular_file.hpp"

#include <windows.h>

#include "core/os/paths.hpp"

namespace zem {

// Reads the start of a file in one call, after ruling out devices by name and anything but a disk
// file by its open handle. The result is judged by whether reason is empty, so it must be passed
// in empty.
bool ReadRegularFile(const char* path, char* out, size_t size, size_t* length, TextBuffer& reason) {
    *length = 0;
    // Tested before the open, because opening a device could already act on it.
    if (NamesDevice(path)) {
        reason.Add("it names a device");
        return false;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Taken at once, before another call can replace the thread's last error.
        const DWORD code = GetLastError();
        reason.Add("error %lu%s", static_cast<unsigned long>(code),
                   code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ": no such file" : "");
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason.Add("it is not a regular file");
        CloseHandle(file);
        return false;
    }
    // Stays 0 if the read fails before it moves bytes, so length is set either way.
    DWORD got = 0;
    if (!ReadFile(file, out, static_cast<DWORD>(size), &got, nullptr))
        reason.Add("error %lu", static_cast<unsigned long>(GetLastError()));
    *length = got;
    CloseHandle(file);
    return reason.Empty();
}

}  // namespace zem
