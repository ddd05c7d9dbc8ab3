// SPDX-License-Identifier: Apache-2.0
// The INI reader that stands in for the Windows profile reader on Linux.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/platform.hpp"

namespace zem {

// The name the reader opens when fileName itself is not found: a name
// written for Windows, such as ".\zemlink.ini", with each backslash made a
// slash. False when fileName holds no backslash or out (size bytes) is too
// small.
bool WindowsNameAsPath(const char* fileName, char* out, size_t size);

// A regular file opened for reading, or -1 (notRegular, when given, tells
// that the name leads to something else: a folder, a device, a pipe). What
// the name leads to is looked at before anything is opened: a device is
// never opened, a terminal never becomes the controlling one, and nothing
// waits for a pipe's writer.
int OpenRegularFile(const char* fileName, bool* notRegular = nullptr);

// The regular file a configuration name leads to (OpenRegularFile), also
// by a name written for Windows, or -1.
int OpenConfigFile(const char* fileName, bool* notRegular = nullptr);

// Reads key in section of fileName into out (size bytes, always
// NUL-terminated), or copies fallback when the file, section or key is
// missing. Returns the number of bytes copied, the NUL not counted.
uint32_t ReadIniString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                       const char* fileName);

// Answers every read of the batch as ReadIniString would, in one pass over
// the file.
void ReadIniStrings(ProfileRead* reads, uint32_t count, const char* fileName);

// The same scan over bytes in memory, handed to the scanner in pieces of
// at most piece bytes (0: whole), for tests that look for faults at the
// edges of the reader's buffer.
void ScanIniText(ProfileRead* reads, uint32_t count, const char* text, size_t size, size_t piece = 0);

}  // namespace zem
