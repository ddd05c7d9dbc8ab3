// SPDX-License-Identifier: Apache-2.0
// Reading a whole file that the inspector looks into, up to a size no
// module or configuration file reaches: a disk image or a device named by
// mistake is refused with a reason instead of filling the memory, and a
// pipe or a device is refused at once, before any open that could wait on
// it or act on it.
#pragma once

#include <cstddef>
#include <string>

namespace zem::inspect {

// Larger than any configuration file or device module.
constexpr size_t kLargestFile = 64u << 20;

enum class FileRead { Read, Unreadable, TooLarge, NotRegular };

// The file's bytes in bytes; for Unreadable the C runtime's errno in error.
FileRead ReadFileBytes(const std::string& path, std::string* bytes, int* error);

// The C runtime's text for a file that cannot be opened or read.
std::string OpenErrorText(int error);

// What a file that is not a regular one (NotRegular) is: "a FIFO (named
// pipe)", "a device", "a socket".
std::string SpecialFileText(const std::string& path);

}  // namespace zem::inspect
