// SPDX-License-Identifier: Apache-2.0
// The operating system's side of the debug switch: the file opened safely,
// whole lines written to it or to standard error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/os/text_buffer.hpp"

namespace zem {

using DebugFile = intptr_t;
constexpr DebugFile kNoDebugFile = -1;

// Opens path for appending, created owner-only, when it is (or becomes) a
// regular file, without following a symbolic link as its last part and
// without waiting (a pipe or a device is refused, not opened for good).
// kNoDebugFile with why added to reason otherwise.
DebugFile OpenDebugFile(const char* path, TextBuffer& reason);
// One write of the whole line; false with why added to reason when it did
// not all go.
bool WriteDebugFile(DebugFile file, const char* line, size_t length, TextBuffer& reason);
void CloseDebugFile(DebugFile file);
// The line to standard error, flushed (and, on Windows, to the debugger).
void WriteStandardError(const char* line, size_t length);

// Keeps the thread's last system error (errno; on Windows GetLastError)
// across a scope: a line written between a failed load and the question
// why it failed must not change the answer.
class KeepSystemError {
public:
    KeepSystemError();
    ~KeepSystemError();
    KeepSystemError(const KeepSystemError&) = delete;
    KeepSystemError& operator=(const KeepSystemError&) = delete;

private:
    int error_;
    unsigned long systemError_;
};

}  // namespace zem
