// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/escaped_text.hpp"

#include <cstdio>

#include "core/os/escape.hpp"

namespace zem::inspect {

std::string EscapedText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned first: a negative char would be sign-extended and print as ffffff9b, not 9b.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n' || IsPrintableByte(byte)) {
            out += c;
        } else {
            // An escape such as \x1b takes four characters and the terminating NUL, so it is never
            // cut.
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte));
            out += escaped;
        }
    }
    return out;
}

}  // namespace zem::inspect
