// SPDX-License-Identifier: Apache-2.0
// Where the debug lines go besides the switch: to the application's reason
// callback, and, for a refusal, into the calling thread's last reason
// (zemlink_reasons.h). The debug writer hands every line here.
#pragma once

namespace zem {

// A line says what happened, or why a call is refused.
enum class LineKind { Event, Refusal };

// Whether the application takes lines: a callback is registered or last
// reasons are kept. The lines are made for it even with the switch unset.
bool ReasonsWanted();

// One line, without the writer's "zemlink: " and end of line.
void TakeReasonLine(const char* text, LineKind kind);

}  // namespace zem
