// SPDX-License-Identifier: Apache-2.0
#include "tests/support/run_program.hpp"

#include "tests/support/module_files.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace zem::test {

namespace {

// Runs a program with its output sent to two files, waits for it, then reads the files into a
// ProgramRun and removes them. Files, unlike pipes, cannot fill up and block the child while the
// parent is waiting. The exit code stays -1 unless the child started and its code could be
// fetched. ReadFile gives an empty string for a file it cannot open.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    ProgramRun run;
    // Named for this process too: test programs run side by side in one folder.
#if defined(_WIN32)
    const std::string self = std::to_string(GetCurrentProcessId());
#else
    const std::string self = std::to_string(getpid());
#endif
    // In the working folder, also for a program named with a folder.
    const std::string base = program.substr(program.find_last_of("/\\") + 1);
    // For example, "sub/tool" run from process 42 writes tool.42.test-out and tool.42.test-err.
    const std::string outFile = base + "." + self + ".test-out", errFile = base + "." + self + ".test-err";
#if defined(_WIN32)
    std::string command = "\"" + kHere + program + ".exe\"";
    for (const std::string& arg : args) command += " \"" + arg + "\"";
    // TRUE makes the two file handles inheritable; the child could not write to them otherwise.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE out = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a writable, null-terminated buffer for the command line.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.exitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Closed before the files are removed below: they were opened without delete sharing, so an
    // open handle would block that.
    CloseHandle(out);
    CloseHandle(err);
#else
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string path = kHere + program;
        argv.push_back(path.data());
        // execv wants pointers to non-const characters, so the arguments are copied; the copies
        // must outlive argv.
        std::vector<std::string> copies(args);
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers the
        // child got from the parent; 127 is also the shell's code for a command not found.
        _exit(127);
    }
    int status = 0;
    // A child ended by a signal has no exit code, so -1 stays; so it does when fork fails.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
#endif
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    std::remove(outFile.c_str());
    std::remove(errFile.c_str());
    return run;
}

}  // namespace zem::test
