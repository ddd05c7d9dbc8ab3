// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/check_events.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <pthread.h>
#  include <unistd.h>
#endif

namespace zem::inspect {

namespace {

std::atomic<int> g_threads{0};
thread_local int t_tag = -1;

#if defined(_WIN32)
HANDLE g_channel = nullptr;
#else
int g_channel = -1;
pid_t g_pid = 0;
#endif

void WriteLine(const std::string& line) {
#if defined(_WIN32)
    if (g_channel == nullptr) return;
    DWORD written = 0;
    WriteFile(g_channel, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
#else
    if (g_channel < 0) return;
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(g_channel, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
#endif
}

void Escape(const std::string& field, std::string* line) {
    for (char c : field) {
        switch (c) {
            case '\\': *line += "\\\\"; break;
            case '\t': *line += "\\t"; break;
            case '\n': *line += "\\n"; break;
            case '\r': *line += "\\r"; break;
            default: *line += c;
        }
    }
}

#if !defined(_WIN32)
// Where each thread's stack ends: a fault just beyond it is an overflow.
thread_local uintptr_t t_stackLow = 0;

extern "C" void FatalSignal(int number, siginfo_t* info, void*) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    const bool overflow = number == SIGSEGV && t_stackLow != 0 && address + (256u << 10) >= t_stackLow &&
                          address < t_stackLow + (64u << 10);
    // Formatted by hand: nothing else is safe in a signal handler.
    char line[64] = "fatal\t";
    size_t n = strlen(line);
    char digits[12];
    int count = 0;
    for (int v = number; v > 0 && count < 11; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
    while (count > 0) line[n++] = digits[--count];
    line[n++] = '\t';
    if (overflow) {
        memcpy(line + n, "stack", 5);
        n += 5;
    }
    line[n++] = '\n';
    if (g_channel >= 0) (void)!write(g_channel, line, n);
    signal(number, SIG_DFL);
    raise(number);
}
#else
// A stack overflow is told first, as it happens: some systems end such a
// process before its unhandled-exception filter runs.
LONG WINAPI StackOverflowFirst(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (code != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
    static const char kLine[] = "fatal\t3221225725\tstack\n";
    DWORD written = 0;
    if (g_channel != nullptr) WriteFile(g_channel, kLine, sizeof(kLine) - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI FatalException(EXCEPTION_POINTERS* info) {
    // The exception's code becomes the exit code, which the parent reads:
    // nothing more is done on a stack that may be spent.
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

}  // namespace

void OpenEventChannel(intptr_t channel) {
#if defined(_WIN32)
    g_channel = reinterpret_cast<HANDLE>(channel);
#else
    g_channel = static_cast<int>(channel);
    g_pid = getpid();
#endif
}

bool HasEventChannel() {
#if defined(_WIN32)
    return g_channel != nullptr;
#else
    return g_channel >= 0;
#endif
}

std::string EventLine(const char* tag, const std::vector<std::string>& fields) {
    std::string line = tag;
    for (const std::string& field : fields) {
        line += '\t';
        Escape(field, &line);
    }
    return line + '\n';
}

void SendEvent(const char* tag, const std::vector<std::string>& fields) {
    if (HasEventChannel()) WriteLine(EventLine(tag, fields));
}

void EndIfForked(const char* entry) {
#if !defined(_WIN32)
    if (!HasEventChannel() || getpid() == g_pid) return;
    SendEvent(kEventFork, {entry});
    _exit(0);
#else
    (void)entry;
#endif
}

void WatchFatalFaults() {
#if defined(_WIN32)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(FatalException);
    static bool first = true;  // once per process, not per thread
    if (first) AddVectoredExceptionHandler(1, StackOverflowFirst);
    first = false;
#else
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &low, &size) == 0) t_stackLow = reinterpret_cast<uintptr_t>(low);
        pthread_attr_destroy(&attributes);
    }
    // The handler runs on a stack of its own, for the thread's may be
    // spent: the one the thread has (a sanitizer's runtime gives each
    // thread one, and takes it back itself), or one of these.
    constexpr size_t kAltSize = 64 << 10;
    constexpr int kAltStacks = 16;
    static void* altStacks[kAltStacks];  // kept, so that none is counted as a leak
    static std::atomic<int> used{0};
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        const int slot = used.fetch_add(1);
        if (slot < kAltStacks && (altStacks[slot] = malloc(kAltSize)) != nullptr) {
            stack_t alternate{};
            alternate.ss_sp = altStacks[slot];
            alternate.ss_size = kAltSize;
            sigaltstack(&alternate, nullptr);
        }
    }
    struct sigaction action {};
    action.sa_sigaction = FatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(number, &action, nullptr);
#endif
}

int ThreadTag() {
    if (t_tag < 0) t_tag = g_threads.fetch_add(1);
    return t_tag;
}

bool ParseEvent(const std::string& line, std::string* tag, std::vector<std::string>* fields) {
    fields->clear();
    tag->clear();
    std::string field;
    bool first = true;
    for (size_t i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line[i] : '\t';
        if (c == '\t') {
            if (first) *tag = field;
            else fields->push_back(field);
            first = false;
            field.clear();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            field += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            field += c;
        }
    }
    return !tag->empty();
}

}  // namespace zem::inspect
