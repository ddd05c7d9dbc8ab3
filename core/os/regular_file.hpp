// SPDX-License-Identifier: Apache-2.0
// Reading a small file that must be a regular one (a module's settings):
// a pipe, a device or a folder is answered at once, never waited on or
// acted on by the open.
#pragma once

#include <cstddef>

#include "core/os/text_buffer.hpp"

namespace zem {

// Up to size bytes of the file into out, their number in length; false,
// with why added to reason, when it is no regular file or cannot be read.
bool ReadRegularFile(const char* path, char* out, size_t size, size_t* length, TextBuffer& reason);

}  // namespace zem
