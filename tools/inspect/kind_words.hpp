// SPDX-License-Identifier: Apache-2.0
// The words that name an open on the command line: the kind words of the
// list of opens ("serial-n", "tcpip-listen"), the same without the hyphen
// ("serialn", as the tracer's settings and older scripts write them), in
// any case, and the open's own name ("OpenSerialN").
#pragma once

#include <string>

#include "core/open_table.hpp"

namespace zem::inspect {

// The open a word names, or null; *kind (when given) gets its kind word.
const OpenOperation* OpenOfKindWord(const std::string& word, const char** kind = nullptr);

// "serial, pccard, ..., wireless": the kind words, for help and errors.
std::string KindWordList();

}  // namespace zem::inspect
