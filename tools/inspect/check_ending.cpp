// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/check_ending.hpp"

#include <csignal>
#include <cstdio>

namespace zem::inspect {

namespace {

#if defined(_WIN32)
constexpr int kAbortExit = 3;  // abort() of the Windows C runtime ends the process so
#endif

bool Overflowed(const ChildRun& run);

// An abort and an overflow are told apart from a crash because each has advice of its own. On
// Linux SIGKILL is left out too, as it comes from outside the faulting code.
bool Crashed(const ChildRun& run) {
#if defined(_WIN32)
    return run.end == ChildEnd::Exception && !Overflowed(run);
#else
    return run.end == ChildEnd::Signal && run.code != SIGABRT && run.code != SIGKILL && !run.stackOverflow;
#endif
}

bool Overflowed(const ChildRun& run) {
#if defined(_WIN32)
    // Either sign is enough: the line the child sent as the overflow happened, or the exception
    // code it ended with.
    return run.stackOverflow || (run.end == ChildEnd::Exception && static_cast<unsigned>(run.code) == 0xC00000FDu);
#else
    // The child's handler sends the "stack" mark and then raises the signal again with its default
    // action, so a real overflow shows both.
    return run.end == ChildEnd::Signal && run.stackOverflow;
#endif
}

// On Windows an abort is an ordinary exit with a fixed code, on Linux a signal; hence the
// different ends tested.
bool Aborted(const ChildRun& run) {
#if defined(_WIN32)
    return run.end == ChildEnd::Exited && run.code == kAbortExit;
#else
    return run.end == ChildEnd::Signal && run.code == SIGABRT;
#endif
}

// The fix, by what happened.
std::string Fix(const ChildRun& run, bool loading) {
    if (loading)
        return "a module's initialisation must not end the process, let an exception out, crash or wait: do the "
               "work in the open entry and answer a failure with the open's result";
    if (run.end == ChildEnd::TimedOut)
        return "an entry must return in a time the application can wait (a recv or a read without a time limit "
               "blocks the application's thread for ever): give every wait a time limit and answer with a result "
               "of the module's own";
    if (Overflowed(run))
        return "an entry runs on the application's thread and its stack: end the recursion (an entry that calls "
               "itself, or the library and so itself again, without end), and keep large records off the stack";
    if (Aborted(run))
        return "catch every exception inside the entry (catch (...)) and return a result of the module's own; "
               "an abort or a failed assertion of the module ends the application the same way";
    if (Crashed(run))
        return "the checker's arguments are harmless: the instance number the open handed out (or, for a close, "
               "one never given out, which must be looked up before it is used), zeros, and a zeroed scratch "
               "record for every 32-bit value; run the check with --in-process under a debugger to see where";
    return "an entry must never end the application's process: return a result of the module's own instead";
}

}  // namespace

// Returns a phrase without a subject, to follow an entry's name or "which". Each text leaves as a
// std::string, so the local buffer is copied before it goes.
std::string HowChildEnded(const ChildRun& run, double timeout) {
    char text[160];
    // An overflow is looked for ahead of the kind of end, but not after a timeout, where the
    // parent ended the process and the time limit is what to tell.
    if (run.end != ChildEnd::TimedOut && Overflowed(run))
        return "overflowed its stack, as an endless recursion does";
    switch (run.end) {
        case ChildEnd::TimedOut:
            // The %g form drops needless zeros: 2.0 prints as 2 and 0.5 as 0.5.
            snprintf(text, sizeof(text), "did not return within %g seconds (--timeout), and the checker ended it",
                     timeout);
            return text;
        case ChildEnd::Exited:
            // Holds on Windows only, since on Linux Aborted asks for an end by signal.
            if (Aborted(run)) return "ended the process with abort() (exit code 3), as a C++ exception let out does";
            snprintf(text, sizeof(text), "ended the process with exit code %d, as exit(%d) does", run.code, run.code);
            return text;
        case ChildEnd::Signal:
            if (run.code == SIGABRT) return "ended the process with abort(), as a C++ exception let out does";
            if (run.stackOverflow) return "overflowed its stack (SIGSEGV), as an endless recursion does";
            if (run.code == SIGSEGV) return "crashed (SIGSEGV, an access to memory it may not use)";
#ifdef SIGBUS
            if (run.code == SIGBUS) return "crashed (SIGBUS, an access to memory it may not use)";
#endif
            if (run.code == SIGFPE) return "crashed (SIGFPE, an arithmetic fault)";
            if (run.code == SIGILL) return "crashed (SIGILL, an instruction the processor does not run)";
            snprintf(text, sizeof(text), "was ended by signal %d", run.code);
            return text;
        case ChildEnd::Exception: {
            // RunChild stored the code as a signed int; the cast restores it for comparing and
            // printing. An access violation held as -1073741819 becomes 0xC0000005 again.
            const unsigned code = static_cast<unsigned>(run.code);
            if (code == 0xC00000FDu) return "overflowed its stack (exception 0xC00000FD), as an endless recursion does";
            // Codes not listed still appear in hexadecimal, with the general wording.
            const char* what = code == 0xC0000005u   ? "an access to memory it may not use"
                               : code == 0xC0000094u ? "an integer division by zero"
                               : code == 0xC000001Du ? "an instruction the processor does not run"
                                                     : "an exception no one handled";
            snprintf(text, sizeof(text), "crashed (exception 0x%08X, %s)", code, what);
            return text;
        }
        // Neither case has an ending to describe, so both take the plain word below.
        case ChildEnd::Reported:
        case ChildEnd::NotStarted: break;
    }
    return "ended";
}

// Picks whom to blame, from the most exact evidence to the least: an open call, then an unfinished
// load, then neither. An entry f called as "f 1" that hangs with a limit of 2 gives "f did not
// return within 2 seconds (--timeout), and the checker ended it; it was called as f 1: " and then
// the advice.
std::string ChildEndingFault(const ChildRun& run, double timeout) {
    const std::string how = HowChildEnded(run, timeout);
    // The pointer leads into run.calls, which stays unchanged while the text is built.
    if (const ChildCall* call = run.Unreturned())
        return call->entry + " " + how + "; it was called as " + call->words + ": " + Fix(run, false);
    // Still set only when a load event had no loaded event after it.
    if (run.loading)
        return "loading " + run.loadFile +
               " ran its initialisation (a global constructor, or DllMain), which " + how + ": " + Fix(run, true);
    return "the process that ran the module " + how + " between two calls: " + Fix(run, false);
}

// No child's end is needed here: with loading true, Fix does not look at the run, so an empty one
// will do.
std::string LoadExceptionFault(const std::string& file) {
    return "loading " + file +
           " ran its initialisation (a global constructor), which let a C++ exception out of the load, as it "
           "would out of the application's first open: " +
           Fix(ChildRun{}, true);
}

// The copy is caught in EndIfForked, where its process id differs from the one stored when the
// channel was opened. It sends the entry's name and exits there, which is why the text says the
// second report "would have" been written.
std::string ForkFault(const std::string& entry) {
    return entry +
           " forked the process, and the copy went on from the entry into the application, which then runs twice "
           "(here the copy would have written a second report): an entry must not fork; start another program "
           "with posix_spawn, or exec it at once in the copy";
}

}  // namespace zem::inspect
