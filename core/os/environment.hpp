// SPDX-License-Identifier: Apache-2.0
// The environment, read as a privileged process must read it. A program
// that runs with more rights than the user who started it (setuid or
// setgid, raised capabilities, an elevated token on Windows) must not let
// that user's variables choose files it writes or modules it loads: the
// system's own loader ignores its variables in such a process, and so do
// we, saying so once on standard error.
#pragma once

namespace zem {

// True when this process runs with more rights than its user: the
// environment is then ignored. Asked of the system once.
bool EnvironmentIgnored();

// The variable's value, or null when it is unset or the environment is
// ignored. The first read that is ignored writes one line on standard
// error saying so.
const char* ReadEnvironment(const char* name);

}  // namespace zem
