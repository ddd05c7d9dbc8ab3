// SPDX-License-Identifier: Apache-2.0
// Text from files and from the environment (configuration values, file
// names, a module's settings) may hold control bytes: written raw, an
// escape sequence would drive the terminal that shows the line. Every
// text line we write goes through here: a byte below 0x20 or 0x7f
// becomes \xNN; other bytes, the code page's characters included, stay.
#pragma once

#include <cstddef>

#include "core/os/text_buffer.hpp"

namespace zem {

// Whether a byte would be written as it is.
bool IsPrintableByte(unsigned char byte);

// Adds the bytes from begin to end (or to the NUL with end null), escaped.
void AddEscaped(TextBuffer& out, const char* begin, const char* end = nullptr);

}  // namespace zem
