// SPDX-License-Identifier: Apache-2.0
// Near misses: a word of a value the reader reads for a device, or a key
// of a section it looks in, that is close to one of the reader's keywords
// or keys without being one ("MilitaryW", "highspeed", "ZEMParam"), and
// that changes what the reader makes of the device. The reader is run
// again with the keyword in the word's place; only a word whose keyword
// would change the outcome is named.
#pragma once

#include <string>
#include <vector>

#include "tools/inspect/config_report.hpp"

namespace zem::inspect {

// The near misses of device v, read from readerFile, as warnings with the
// code "near-miss": the word, what the reader makes of the device because
// of it, and the keyword.
void AddNearMisses(const DeviceVerdict& v, const std::string& readerFile, std::vector<ConfigWarning>& warnings);

// The keys of the files' sections are split once and held until this is
// called: at the start and the end of a report, as a file may change
// between two.
void ForgetSectionKeys();

}  // namespace zem::inspect
