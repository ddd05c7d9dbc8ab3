// SPDX-License-Identifier: Apache-2.0
// The library's debug switch ZEMLINK_DEBUG, written through the OS layer
// (core/os/debug_switch.hpp says what its values mean and how a line
// looks), the same code the modules we ship write with. The environment
// is read once, at the first event that could be logged.
//
// This is the writer only: each layer words its own events (the module
// lifecycle's in core/lifecycle_log.hpp, the configuration reader's in
// links/config_log.hpp). Forwarders never log. Every line is written from
// fixed buffers: logging allocates nothing of its own and never throws.
#pragma once

#include <cstdint>

#include "core/os/text_buffer.hpp"
#include "core/reason_sink.hpp"

namespace zem {

// Whether anyone takes the lines: the switch is on (the first call reads
// the environment) or the application takes them (reason_sink.hpp).
bool DebugLogOn();

// Writes one line "zemlink: <text>" when the switch is on, and hands it to
// the application's reasons.
void WriteDebugLine(const char* text, LineKind kind = LineKind::Event);

// The buffer an event's line is worded in before it is written.
using DebugLine = FixedText<4096>;

// Adds a result as the lines give it: "41 (the device module did not ...)".
void AddResult(TextBuffer& line, int32_t result);

// Reads the environment again: for tests that change the switch.
void ResetDebugLogForTesting();

}  // namespace zem
