// SPDX-License-Identifier: Apache-2.0
// What the environment's rule asks of the system, one answer per system:
// the rule itself (asked once, the notice once) is environment.cpp's.
#pragma once

namespace zem {

// Whether this process runs with more rights than the user who started it.
bool AskPrivilege();

// The one line on standard error that says the variables are ignored, in
// the system's words for why.
void WriteIgnoredNotice();

}  // namespace zem
