// SPDX-License-Identifier: Apache-2.0
// File names as the operating system reads them.
#pragma once

#include <cstdint>

namespace zem {

// '/' everywhere; '\\' too on Windows.
bool IsFolderSeparator(char c);
// A name that does not depend on the current folder (on Windows, one with a
// drive or from the root of one).
bool IsAbsolutePath(const char* path);
// A name with a folder part, which the loader takes as it is instead of
// searching for it (on Windows a drive counts too).
bool HasFolder(const char* fileName);
// A name that leads to a device rather than a file whatever folder or
// extension is added ("COM1.log" is the serial port on Windows), or to the
// device namespace ("\\.\pipe\x"): opening one could act on the device.
// On Linux devices are told by their type once open, never by name.
bool NamesDevice(const char* fileName);
// A relative file name as a path from the current folder of now; the name
// as it is when it has a full path already or the path does not fit.
void FullPathOf(const char* fileName, char* out, uint32_t size);

}  // namespace zem
