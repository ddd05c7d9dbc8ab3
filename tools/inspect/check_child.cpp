// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/check_child.hpp"

#include <cstdlib>
#include <cstring>

#include "tools/inspect/check_events.hpp"
#include "tools/inspect/command_line.hpp"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <poll.h>
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace zem::inspect {

namespace {

using Clock = std::chrono::steady_clock;

// The lines as they arrive, and what they say.
class EventReader {
public:
    // The run is borrowed, not owned: it must outlive the reader, which fills it in as lines
    // arrive.
    explicit EventReader(ChildRun* run) : run_(run) {}

    // Accepts chunks cut anywhere. Complete lines are handled at once and the unfinished tail
    // waits in pending_: "a\nb" handles "a" and keeps "b" until its newline comes. A last line
    // without a newline is therefore never handled.
    void Take(const char* data, size_t size) {
        pending_.append(data, size);
        size_t start = 0, end = 0;
        while ((end = pending_.find('\n', start)) != std::string::npos) {
            Handle(pending_.substr(start, end - start));
            start = end + 1;
        }
        pending_.erase(0, start);
        // Bytes of any kind count as a sign of life, even half a line.
        last_ = Clock::now();
    }

    // True when the child has been silent, or a call under way, for longer
    // than the time limit.
    bool Late(double timeout) const {
        const auto limit = std::chrono::duration<double>(timeout);
        const Clock::time_point now = Clock::now();
        // Silence also covers a module load, which has no ChildCall of its own to time.
        if (now - last_ > limit) return true;
        // Checked apart from silence, because other threads may keep sending events while one call
        // hangs.
        for (const ChildCall& call : run_->calls)
            if (!call.returned && now - call.started > limit) return true;
        return false;
    }

    bool Reported() const { return reported_; }

private:
    void Handle(const std::string& line) {
        std::string tag;
        std::vector<std::string> f;
        // A line with no tag, an unknown tag or too few fields is dropped without touching the
        // run.
        if (!ParseEvent(line, &tag, &f)) return;
        if (tag == kEventLoad && !f.empty()) {
            run_->loading = true;
            run_->loadFile = f[0];
        } else if (tag == kEventLoaded) {
            run_->loading = false;
        } else if (tag == kEventCall && f.size() >= 3) {
            ChildCall call;
            call.thread = atoi(f[0].c_str());
            call.entry = f[1];
            call.words = f[2];
            call.started = Clock::now();
            run_->calls.push_back(call);
        } else if (tag == kEventReturn && f.size() >= 3) {
            const int thread = atoi(f[0].c_str());
            // Searched from the newest call back, so that a recursive entry closes its inner call
            // first. With A, B, A open on one thread, a return of A marks the third call and
            // leaves the first one open.
            for (size_t i = run_->calls.size(); i-- > 0;) {
                ChildCall& call = run_->calls[i];
                if (call.returned || call.thread != thread || call.entry != f[1]) continue;
                call.returned = true;
                call.result = static_cast<int32_t>(strtol(f[2].c_str(), nullptr, 10));
                break;
            }
        } else if (tag == kEventFault && !f.empty()) {
            run_->faults.push_back(f[0]);
        } else if (tag == kEventFork && !f.empty()) {
            run_->forks.push_back(f[0]);
        } else if (tag == kEventFatal && !f.empty()) {
            // The second field is "stack" only when the child's own handler recognised an
            // overflow; the first, the signal or exception number, is not needed here, as the
            // parent reads it from the process status.
            run_->stackOverflow = f.size() > 1 && f[1] == "stack";
        } else if (tag == kEventEnd && f.size() >= 3) {
            // Only this event makes the run count as reported, whatever the process does
            // afterwards.
            reported_ = true;
            run_->code = atoi(f[0].c_str());
            run_->out = f[1];
            run_->err = f[2];
        }
    }

    ChildRun* run_;
    // The start of a line whose newline has not arrived yet.
    std::string pending_;
    bool reported_ = false;
    // Starts at construction, so a child that never sends a byte is late too.
    Clock::time_point last_ = Clock::now();
};

#if defined(_WIN32)
// One argument as the C runtime's parser reads it back.
std::string Quoted(const std::string& arg) {
    // Backslashes alone need no quotes, as the parser takes them literally unless a quote follows.
    // An empty argument does need them, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string text = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote, so one backslash
        // and a quote become three and a quote. Before other characters they stay as they are.
        text.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        text += c;
    }
    // Trailing backslashes are doubled, or the last would escape the closing quote.
    text.append(slashes * 2, '\\');
    return text + "\"";
}
#endif

}  // namespace

const ChildCall* ChildRun::Unreturned() const {
    // Calls are stored in order of arrival, so the first open one is the oldest. With open calls B
    // on thread 0, C on thread 1 and D on thread 0, the oldest is B and the answer is D. The
    // pointer leads into calls and is good only while that vector is unchanged.
    const ChildCall* oldest = nullptr;
    for (const ChildCall& call : calls)
        if (!call.returned) {
            oldest = &call;
            break;
        }
    if (oldest == nullptr) return nullptr;
    // The innermost call of that thread: a call the module made back into
    // the library and on to an entry is the one that did not return.
    const ChildCall* innermost = oldest;
    for (const ChildCall& call : calls)
        if (!call.returned && call.thread == oldest->thread) innermost = &call;
    return innermost;
}

std::vector<std::string> LineArguments(const CommandLine& line) {
    std::vector<std::string> args = {line.command->name};
    args.insert(args.end(), line.words.begin(), line.words.end());
    for (const auto& [name, value] : line.values) {
        // The command's option table decides the form: name=value for an option with a value, the
        // bare name for a switch or a name not in the table.
        bool takesValue = false;
        for (const OptionSpec& option : line.command->options)
            if (name == option.name) takesValue = option.takesValue;
        args.push_back(takesValue ? name + "=" + value : name);
    }
    return args;
}

intptr_t ChannelOf(const std::string& value) { return static_cast<intptr_t>(strtoll(value.c_str(), nullptr, 10)); }

int RunAsChild(intptr_t channel, const std::function<int(Output&)>& run) {
    // The channel comes first, since the fault handlers write to it.
    OpenEventChannel(channel);
    WatchFatalFaults();
    Output output;
    // Stays the exit code when run throws, so a std::exception still ends in a report, with its
    // message after whatever output was already gathered.
    int code = EXIT_NO_FILE;
    try {
        code = run(output);
    } catch (const std::exception& failure) {
        output.err += std::string("zemlink-inspect: stopped: ") + failure.what() + "\n";
    }
    SendEvent(kEventEnd, {std::to_string(code), output.out, output.err});
    return code;
}

#if defined(_WIN32)

// Whether this program is the inspector, which can be started again as the
// child; another program that runs the commands (a test) runs them itself.
bool IsInspectorProgram(const char* program) {
    // Compares the part after the last separator, ignoring ASCII case; both names must end
    // together, so a longer name with the same start does not match.
    const char* name = program;
    for (const char* c = program; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    const char* own = "zemlink-inspect.exe";
    for (; *name != '\0' && *own != '\0'; ++name, ++own) {
        const char c = *name >= 'A' && *name <= 'Z' ? static_cast<char>(*name - 'A' + 'a') : *name;
        if (c != *own) return false;
    }
    return *name == '\0' && *own == '\0';
}

ChildRun RunChild(const std::vector<std::string>& args, double timeout, const std::function<int(Output&)>& here) {
    ChildRun run;
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof(program));
    // A return equal to the buffer size means that the path was cut short.
    if (length == 0 || length >= sizeof(program)) {
        run.problem = "cannot find the inspector's own program file";
        return run;
    }
    // Here the command runs in this process, so the time limit does not apply and a crash is not
    // contained.
    if (!IsInspectorProgram(program)) {
        Output output;
        run.code = here(output);
        run.out = output.out;
        run.err = output.err;
        run.end = ChildEnd::Reported;
        return run;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        run.problem = "cannot make a pipe";
        return run;
    }
    // The child is to inherit the write end only.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string line = Quoted(program);
    for (const std::string& arg : args) line += " " + Quoted(arg);
    // An inherited handle has the same value in the child, so its number is enough to pass it on.
    line += " --child " + std::to_string(reinterpret_cast<uintptr_t>(writeEnd));
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a writable buffer that ends in a null character.
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    const BOOL started =
        CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        run.problem = "cannot start " + std::string(program) + " again (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    CloseHandle(process.hThread);
    EventReader reader(&run);
    // Peeks before each read, because ReadFile on an empty pipe would block and the time limit
    // would go unchecked.
    auto drain = [&] {
        DWORD available = 0;
        char buffer[4096];
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            DWORD got = 0;
            if (!ReadFile(readEnd, buffer, available < sizeof(buffer) ? available : sizeof(buffer), &got, nullptr) ||
                got == 0)
                break;
            reader.Take(buffer, got);
        }
    };
    bool late = false;
    for (;;) {
        // The wait comes before the drain: once the process is seen to have ended, the drain after
        // it picks up all it wrote.
        const DWORD waited = WaitForSingleObject(process.hProcess, 20);
        drain();
        if (waited == WAIT_OBJECT_0) break;
        if (reader.Late(timeout)) {
            late = true;
            TerminateProcess(process.hProcess, EXIT_REFUSED);
            // Termination is not immediate; the exit code is read only after the process is gone.
            WaitForSingleObject(process.hProcess, INFINITE);
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);
    // Lateness is tested first, so that the parent's own termination is not taken for the child's
    // exit code.
    if (late) {
        run.end = ChildEnd::TimedOut;
    } else if (reader.Reported()) {
        run.end = ChildEnd::Reported;
    } else {
        // An exception no one handled ends a process with its code, which
        // has the top two bits set; exit codes of programs are small.
        run.end = (code & 0xC0000000u) == 0xC0000000u ? ChildEnd::Exception : ChildEnd::Exited;
        run.code = static_cast<int>(code);
    }
    return run;
}

#else

ChildRun RunChild(const std::vector<std::string>&, double timeout, const std::function<int(Output&)>& run) {
    ChildRun result;
    int ends[2];
    if (pipe(ends) != 0) {
        result.problem = std::string("cannot make a pipe: ") + strerror(errno);
        return result;
    }
    // Text still buffered would be copied by the fork and could come out twice.
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        result.problem = std::string("cannot start a child process: ") + strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return result;
    }
    if (child == 0) {
        // A group of its own, so that whatever the module starts ends with it.
        setpgid(0, 0);
        close(ends[0]);
        const int code = RunAsChild(ends[1], run);
        // Leaves without the exit handlers and stdio buffers inherited from the parent.
        _exit(code);
    }
    // Set on both sides of the fork, so the group exists whichever process runs first.
    setpgid(child, child);
    // While the parent held a write end, read could never report the end of the pipe.
    close(ends[1]);
    // Lets drain stop when the pipe is empty instead of blocking the loop.
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    EventReader reader(&result);
    bool closed = false;  // every writer has closed the pipe
    auto drain = [&] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(ends[0], buffer, sizeof(buffer))) > 0) reader.Take(buffer, static_cast<size_t>(got));
        if (got == 0) closed = true;
    };
    int status = 0;
    bool late = false;
    for (;;) {
        pollfd wait{ends[0], POLLIN, 0};
        // A closed pipe would make poll return at once, so it is then left out and the call is
        // just a 20 ms pause.
        poll(&wait, closed ? 0 : 1, 20);
        drain();
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            // The child may have written between the first drain and its end.
            drain();
            break;
        }
        if (reader.Late(timeout)) {
            late = true;
            // The group takes in processes the module started; the second kill reaches the child
            // even if the group could not be made.
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
    }
    // A copy the module forked may still run: it ends with the group.
    kill(-child, SIGKILL);
    close(ends[0]);
    // Order matters: a timed-out child was killed by SIGKILL and would otherwise read as ended by
    // a signal, and a report that arrived outweighs a crash after it.
    if (late) {
        result.end = ChildEnd::TimedOut;
    } else if (reader.Reported()) {
        result.end = ChildEnd::Reported;
    } else if (WIFSIGNALED(status)) {
        result.end = ChildEnd::Signal;
        result.code = WTERMSIG(status);
    } else {
        result.end = ChildEnd::Exited;
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

#endif

}  // namespace zem::inspect
