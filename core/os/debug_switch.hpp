// SPDX-License-Identifier: Apache-2.0
// The debug switch ZEMLINK_DEBUG, read and written the same way by the
// library and by the modules we ship. Each module image reads it once, at
// its first line, through the privileged-process rule; a relative file
// name is fixed then, so that a program that changes folder later (a file
// dialog does) still appends to the one file.
//
// Values: unset, empty, "0", "off", "no", "false" or "none": nothing is
// written. A value with a folder separator or a dot ("debug.log",
// "./zemlink", "/tmp/z"): the file of that name. Any other value ("1",
// "2", "yes", "on", "true", "all", "stderr", ...): standard error (and,
// on Windows, the debugger). The file is opened once, created owner-only,
// never through a symbolic link as its last part, never waiting, and
// only when it is a regular file; otherwise, and when a write fails, one
// notice and every line goes to standard error.
//
// Each line starts with the process, the thread and the local time:
//   [4242:4243 2026-12-18 21:40:01.123456] zemlink: <text>
// with every non-printable byte of the text escaped. Lines are written
// whole, one call each, from fixed buffers: nothing allocates or throws.
#pragma once

namespace zem {

enum class DebugTarget { Off, StandardError, File };

// What a value of the switch means (null: unset).
DebugTarget DebugTargetOf(const char* value);

// Whether the switch is on; the first call reads the environment.
bool DebugSwitchOn();

// Writes "zemlink: <text>" as one stamped line where the switch says.
void WriteSwitchLine(const char* text);

// Lets go of the file, as a module does before it is unloaded; a line
// after it opens the same file again.
void ReleaseDebugSwitch();

// Lets go of the file and reads the switch again at the next line: for
// tests that change the switch.
void ResetDebugSwitchForTesting();

}  // namespace zem
