// SPDX-License-Identifier: Apache-2.0
// The check's child process and what it tells the parent: a line before
// and after each call of a module entry, each fault as it is found, the
// load of the module, and at the end the report itself. The parent reads
// the lines as they come, so that whatever the module does to the child
// (ends it, crashes it, blocks it, forks it) the parent knows the call
// that was under way.
//
// A line is a tag and fields, separated by tabs, the fields escaped so
// that a line holds no tab or newline of its own. One line is written
// with one write, which a pipe keeps whole among the lines of other
// threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zem::inspect {

// The tags.
inline constexpr const char kEventLoad[] = "load";      // file: the module is about to be loaded
inline constexpr const char kEventLoaded[] = "loaded";  // its initialisation returned
inline constexpr const char kEventCall[] = "call";      // thread, entry, the call in words
inline constexpr const char kEventReturn[] = "return";  // thread, entry, result
inline constexpr const char kEventFault[] = "fault";    // a fault in words
inline constexpr const char kEventFork[] = "fork";      // entry: a copy of the process returned from it
inline constexpr const char kEventFatal[] = "fatal";    // signal or exception code, "stack" or ""
inline constexpr const char kEventEnd[] = "end";        // exit code, report, errors

// In the child: the channel to the parent (a file descriptor on Linux, a
// pipe handle on Windows). Without one, SendEvent does nothing.
void OpenEventChannel(intptr_t channel);
bool HasEventChannel();

void SendEvent(const char* tag, const std::vector<std::string>& fields);

// One line as SendEvent writes it, newline included: also the form of a
// record a child puts in its report for the parent to read back.
std::string EventLine(const char* tag, const std::vector<std::string>& fields);

// In the child, after a call returned: true in a copy of the process that
// a module entry made with fork, which must not go on (it writes the line
// that says so, then ends itself).
void EndIfForked(const char* entry);

// In the child: the handlers that tell the parent of a crash before the
// process ends, a stack overflow named as one (on every thread that runs
// module code: call it at the thread's start).
void WatchFatalFaults();

// The small number of the calling thread: 0 for the first.
int ThreadTag();

// In the parent: one line split into its tag and fields; false for a
// line that is none.
bool ParseEvent(const std::string& line, std::string* tag, std::vector<std::string>* fields);

}  // namespace zem::inspect
