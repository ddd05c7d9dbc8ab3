// SPDX-License-Identifier: Apache-2.0
#include "core/os/debug_switch.hpp"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "core/os/clock.hpp"
#include "core/os/debug_file.hpp"
#include "core/os/environment.hpp"
#include "core/os/escape.hpp"
#include "core/os/paths.hpp"
#include "core/os/spin_lock.hpp"
#include "core/os/threads.hpp"

namespace zem {

namespace {

enum State : int { kUnread, kReading, kOff, kStandardError, kFile };

// The longest file name the switch takes, and its NUL.
constexpr size_t kNameSize = 1024;
// A line: the stamp, the tag, the text with its escapes, the newline.
constexpr size_t kLineSize = 8192;

constinit std::atomic<int> g_state{kUnread};
// The file as named, for the notices, and as opened.
constinit char g_named[kNameSize] = {};
constinit char g_opened[kNameSize] = {};
constinit DebugFile g_file = kNoDebugFile;
// One line at a time, so that a failed write's notice comes once, before
// the line that goes to standard error instead.
constinit SpinLock g_writeLock;

bool IsWord(const char* value, const char* word) {
    for (; *value != '\0' && *word != '\0'; ++value, ++word) {
        const char c = *value >= 'A' && *value <= 'Z' ? static_cast<char>(*value - 'A' + 'a') : *value;
        if (c != *word) return false;
    }
    return *value == '\0' && *word == '\0';
}

// The stamp and the tag that start every line.
void StartLine(TextBuffer& line) {
    const LocalTime now = LocalTimeNow();
    line.Add("[%lu:%lu %04d-%02d-%02d %02d:%02d:%02d.%06ld] zemlink: ", CurrentProcessId(), SystemThreadId(),
             now.year, now.month, now.day, now.hour, now.minute, now.second, now.microseconds);
}

// A line in buffer (kLineSize bytes), terminated, ending in a newline even
// when it was cut; its length.
size_t MakeLine(char* buffer, const char* text) {
    TextBuffer line(buffer, kLineSize - 1);
    StartLine(line);
    AddEscaped(line, text);
    size_t length = line.Length();
    buffer[length++] = '\n';
    buffer[length] = '\0';
    return length;
}

void WriteNotice(const char* text) {
    char line[kLineSize];
    const size_t length = MakeLine(line, text);
    WriteStandardError(line, length);
}

int ReadSwitch() {
    const char* value = ReadEnvironment("ZEMLINK_DEBUG");
    switch (DebugTargetOf(value)) {
        case DebugTarget::Off: return kOff;
        case DebugTarget::StandardError: return kStandardError;
        case DebugTarget::File: break;
    }
    FixedText<kNameSize + 512> notice;
    if (strlen(value) >= kNameSize) {
        // A name cut to fit would append to another file than the one named.
        notice.Add("the file ZEMLINK_DEBUG names is longer than %u characters: the lines go to standard error",
                   static_cast<unsigned>(kNameSize - 1));
        WriteNotice(notice.Text());
        return kStandardError;
    }
    memcpy(g_named, value, strlen(value) + 1);
    FullPathOf(g_named, g_opened, sizeof(g_opened));
    FixedText<512> reason;
    g_file = OpenDebugFile(g_opened, reason);
    if (g_file != kNoDebugFile) return kFile;
    // Lost lines would leave the caller with no reason at all.
    notice.Add("cannot append to \"%s\", the file ZEMLINK_DEBUG names (%s): its lines go to standard error", g_named,
               reason.Text());
    WriteNotice(notice.Text());
    return kStandardError;
}

int State() {
    int state = g_state.load(std::memory_order_acquire);
    if (state > kReading) return state;
    // One thread reads the switch; any other waits the moment it takes.
    int unread = kUnread;
    if (!g_state.compare_exchange_strong(unread, kReading, std::memory_order_acquire)) {
        LockWait wait;
        while ((state = g_state.load(std::memory_order_acquire)) == kReading) wait();
        return state;
    }
    {
        const KeepSystemError keep;
        state = ReadSwitch();
    }
    g_state.store(state, std::memory_order_release);
    return state;
}

}  // namespace

DebugTarget DebugTargetOf(const char* value) {
    if (value == nullptr || value[0] == '\0') return DebugTarget::Off;
    for (const char* off : {"0", "off", "no", "false", "none"})
        if (IsWord(value, off)) return DebugTarget::Off;
    for (const char* c = value; *c != '\0'; ++c)
        if (*c == '.' || IsFolderSeparator(*c)) return DebugTarget::File;
    return DebugTarget::StandardError;
}

bool DebugSwitchOn() { return State() != kOff; }

void WriteSwitchLine(const char* text) {
    if (State() == kOff) return;
    const KeepSystemError keep;
    char line[kLineSize];
    const size_t length = MakeLine(line, text);
    const Hold<SpinLock> hold(g_writeLock);
    if (g_state.load(std::memory_order_relaxed) == kFile) {
        FixedText<512> reason;
        // Let go of by ReleaseDebugSwitch: the same file again.
        if (g_file == kNoDebugFile) g_file = OpenDebugFile(g_opened, reason);
        if (g_file != kNoDebugFile && WriteDebugFile(g_file, line, length, reason)) return;
        FixedText<kNameSize + 1024> notice;
        notice.Add("cannot write to \"%s\", the file ZEMLINK_DEBUG names (%s): this line and the next go to standard "
                   "error",
                   g_named, reason.Text());
        WriteNotice(notice.Text());
        if (g_file != kNoDebugFile) CloseDebugFile(g_file);
        g_file = kNoDebugFile;
        g_state.store(kStandardError, std::memory_order_release);
    }
    WriteStandardError(line, length);
}

void ReleaseDebugSwitch() {
    const Hold<SpinLock> hold(g_writeLock);
    if (g_file != kNoDebugFile) CloseDebugFile(g_file);
    g_file = kNoDebugFile;
}

void ResetDebugSwitchForTesting() {
    const Hold<SpinLock> hold(g_writeLock);
    if (g_file != kNoDebugFile) CloseDebugFile(g_file);
    g_file = kNoDebugFile;
    g_state.store(kUnread, std::memory_order_release);
}

}  // namespace zem
