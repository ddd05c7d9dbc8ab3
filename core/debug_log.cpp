// SPDX-License-Identifier: Apache-2.0
#include "core/debug_log.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform.hpp"
#include "core/spin_lock.hpp"
#include "zemlink_results.h"

namespace zem {

namespace {

enum Destination : int { kUnread, kReading, kOff, kStandardError, kFile };

constinit std::atomic<int> g_destination{kUnread};
// The file named by the switch, copied at the first read: as named, for the
// messages, and as opened, a relative name taken from the current folder of
// then, so that a program that changes its current folder later (a file
// dialog does) still appends to the one file.
constinit char g_file[1024] = {};
constinit char g_openedFile[1024] = {};
constinit std::atomic<bool> g_fileNoticeGiven{false};
// One line at a time: the Windows C runtime appends by moving to the end of
// the file and then writing, so two threads' lines could land on one place.
constinit SpinLock g_writeLock;

int Destination() {
    int destination = g_destination.load(std::memory_order_acquire);
    if (destination > kReading) return destination;
    // One thread reads the environment; any other waits the moment it takes.
    int unread = kUnread;
    if (!g_destination.compare_exchange_strong(unread, kReading, std::memory_order_acquire)) {
        while ((destination = g_destination.load(std::memory_order_acquire)) == kReading) YieldToOtherThreads();
        return destination;
    }
    const char* value = getenv("ZEMLINK_DEBUG");
    // "0" is off too, as with most such switches: it would otherwise name a file.
    if (value == nullptr || value[0] == '\0' || strcmp(value, "0") == 0) {
        destination = kOff;
    } else if (strcmp(value, "1") == 0) {
        destination = kStandardError;
    } else if (strlen(value) < sizeof(g_file)) {
        memcpy(g_file, value, strlen(value) + 1);
        FullPathOf(g_file, g_openedFile, sizeof(g_openedFile));
        destination = kFile;
    } else {
        // A name cut to fit would append to another file than the one named.
        fprintf(stderr, "zemlink: the file ZEMLINK_DEBUG names is longer than %u characters: the lines go to "
                        "standard error\n", static_cast<unsigned>(sizeof(g_file) - 1));
        destination = kStandardError;
    }
    g_destination.store(destination, std::memory_order_release);
    return destination;
}

}  // namespace

bool DebugLogOn() { return ReasonsWanted() || Destination() != kOff; }

void WriteDebugLine(const char* text, LineKind kind) {
    TakeReasonLine(text, kind);
    const int destination = Destination();
    if (destination == kOff) return;
    FixedText<4200> line;
    line.Add("zemlink: %s\n", text);
    const Hold<SpinLock> hold(g_writeLock);
    if (destination == kStandardError) {
        fwrite(line.Text(), 1, line.Length(), stderr);
        fflush(stderr);
        SendToDebugger(line.Text());
    } else if (FILE* out = fopen(g_openedFile, "a")) {
        fwrite(line.Text(), 1, line.Length(), out);
        fclose(out);
    } else {
        // Lost lines would leave the caller with no reason at all.
        if (!g_fileNoticeGiven.exchange(true, std::memory_order_relaxed))
            fprintf(stderr, "zemlink: cannot append to \"%s\", the file ZEMLINK_DEBUG names: its lines go to standard "
                            "error while the file cannot be opened\n", g_file);
        fwrite(line.Text(), 1, line.Length(), stderr);
        fflush(stderr);
    }
}

void AddResult(TextBuffer& line, int32_t result) {
    char text[160];
    zemlink_describe_result(result, text, sizeof(text));
    line.Add("%d (%s)", static_cast<int>(result), text);
}

void ResetDebugLogForTesting() {
    g_fileNoticeGiven.store(false, std::memory_order_relaxed);
    g_destination.store(kUnread, std::memory_order_release);
}

}  // namespace zem
