// SPDX-License-Identifier: Apache-2.0
#include "core/os/escape.hpp"

namespace zem {

// Copies text in runs of printable bytes and writes each control byte between them as a hex
// escape.
bool IsPrintableByte(unsigned char byte) { return byte >= 0x20 && byte != 0x7f; }

void AddEscaped(TextBuffer& out, const char* begin, const char* end) {
    const char* run = begin;
    const char* c = begin;
    for (; end != nullptr ? c < end : *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (IsPrintableByte(byte)) continue;
        // For a, tab, b: "a" goes out here, \x09 next, and "b" after the loop.
        out.AddPart(run, c);
        out.Add("\\x%02x", static_cast<unsigned>(byte));
        run = c + 1;
    }
    out.AddPart(run, c);
}

}  // namespace zem
