// SPDX-License-Identifier: Apache-2.0
// The inspector's reports quote configuration values, file names and a
// module's texts: a control byte among them, written raw, would drive the
// terminal that shows the report. Every report passes through here on its
// way out, escaped as the library's debug lines are.
#pragma once

#include <string>

namespace zem::inspect {

// text with every byte the debug lines escape written as \xNN; the line
// ends stay.
std::string EscapedText(const std::string& text);

}  // namespace zem::inspect
