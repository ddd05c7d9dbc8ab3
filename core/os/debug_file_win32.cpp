// SPDX-License-Identifier: Apache-2.0
#include "core/os/debug_file.hpp"

#include "core/os/paths.hpp"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zem {

namespace {

// Checks a debug file by path before opening it and by handle afterwards, then writes lines to it
// or to standard error. KindOf turns attributes into the text of a refusal, or null when none
// applies. Refusals and failed calls add their cause to the caller's reason buffer, and an opened
// handle travels as a DebugFile until CloseDebugFile closes it.
const char* KindOf(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return "it is a symbolic link or another reparse point, which the switch does not follow";
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a folder";
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return "it is a device";
    return nullptr;
}

void AddSystemReason(TextBuffer& reason, DWORD code) {
    char message[256] = {};
    // A system message may hold inserts such as %1; no arguments are passed for them, so they must
    // be ignored. If no text is found, message stays empty and only the number is reported.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, message,
                   sizeof(message), nullptr);
    // System messages usually end in a full stop and a line break, which would split the reason:
    // "Access is denied.\r\n" is cut to "Access is denied".
    size_t end = strlen(message);
    while (end > 0 && strchr(" .\r\n", message[end - 1]) != nullptr) --end;
    reason.Add("error %lu", static_cast<unsigned long>(code));
    if (end > 0) reason.Add(": %.*s", static_cast<int>(end), message);
}

}  // namespace

DebugFile OpenDebugFile(const char* path, TextBuffer& reason) {
    if (NamesDevice(path)) {
        reason.Add("it names a device");
        return kNoDebugFile;
    }
    // A path that does not exist yet has no attributes and passes on to OPEN_ALWAYS, which creates
    // the file.
    const DWORD before = GetFileAttributesA(path);
    if (before != INVALID_FILE_ATTRIBUTES && KindOf(before) != nullptr) {
        reason.Add("%s", KindOf(before));
        return kNoDebugFile;
    }
    // Appending lets other programs append to the same file at once; the
    // reparse-point flag opens a link itself rather than what it leads to,
    // so that one planted after the look above is refused below.
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        AddSystemReason(reason, GetLastError());
        return kNoDebugFile;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const char* kind = nullptr;
    // The handle's type is asked first, because file attributes are only meaningful for something
    // on a disk.
    if (GetFileType(file) != FILE_TYPE_DISK) kind = "it is not a file on a disk (a device or a pipe)";
    else if (GetFileInformationByHandle(file, &info)) kind = KindOf(info.dwFileAttributes);
    if (kind != nullptr) {
        reason.Add("%s", kind);
        CloseHandle(file);
        return kNoDebugFile;
    }
    return reinterpret_cast<DebugFile>(file);
}

bool WriteDebugFile(DebugFile file, const char* line, size_t length, TextBuffer& reason) {
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(file), line, static_cast<DWORD>(length), &written, nullptr)) {
        AddSystemReason(reason, GetLastError());
        return false;
    }
    if (written == length) return true;
    reason.Add("only %lu of %lu bytes written", static_cast<unsigned long>(written),
               static_cast<unsigned long>(length));
    return false;
}

void CloseDebugFile(DebugFile file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

KeepSystemError::KeepSystemError() : error_(errno), systemError_(GetLastError()) {}
KeepSystemError::~KeepSystemError() {
    errno = error_;
    // Set last, so that nothing else in the destructor can change it.
    SetLastError(systemError_);
}

void WriteStandardError(const char* line, size_t length) {
    fwrite(line, 1, length, stderr);
    fflush(stderr);
    // This call takes no length, so line must be null-terminated as well.
    OutputDebugStringA(line);
}

}  // namespace zem
