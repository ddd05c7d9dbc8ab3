// SPDX-License-Identifier: Apache-2.0
#include "core/debug_log.hpp"

#include "core/os/debug_switch.hpp"
#include "zemlink_results.h"

namespace zem {

// Offers each line to the application's reasons and the debug switch; logging is on when either
// wants lines.
bool DebugLogOn() { return ReasonsWanted() || DebugSwitchOn(); }

void WriteDebugLine(const char* text, LineKind kind) {
    TakeReasonLine(text, kind);
    WriteSwitchLine(text);
}

void AddResult(TextBuffer& line, int32_t result) {
    // Fits every library text uncut; a module's own 7 becomes "7 (result of the device module:
    // 7)".
    char text[160];
    zemlink_describe_result(result, text, sizeof(text));
    line.Add("%d (%s)", static_cast<int>(result), text);
}

void ResetDebugLogForTesting() { ResetDebugSwitchForTesting(); }

}  // namespace zem
