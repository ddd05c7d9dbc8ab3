// SPDX-License-Identifier: Apache-2.0
// Where the debug switch writes, as users set it: the values that name no
// file, a file that is not a regular one or that cannot take a line, the
// file's permissions, the stamp and the escapes of each line, and a
// privileged process, which ignores the switch.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "core/debug_log.hpp"
#include "core/module_names.hpp"
#include "tests/support/debug_switch.hpp"
#include "tests/support/folders.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& file) {
    std::error_code error;
    return std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found;
}

// Two events that each write a line.
void TwoEvents() {
    EXPECT_EQ(::SetSerialDLL(nullptr), ERR_MODULE);
    EXPECT_EQ(RestoreCommLink(0), ERR_MODULE);
}
const char kFirstLine[] = "zemlink: SetSerialDLL: refused a null name;";
const char kSecondLine[] = "zemlink: RestoreCommLink (serial): close of handle 0x0000 returned 41 (";

class DebugFile : public ::testing::Test {
protected:
    ~DebugFile() override {
        SetDebugSwitch(nullptr);
        RestoreDefaultNamesForTesting();
    }
};

// What users of other loaders type means standard error, and creates no
// file of that name; the words for "off" write nothing.
TEST_F(DebugFile, ValuesThatNameNoFileWriteToStandardErrorOrNothing) {
    struct Case {
        const char* value;
        bool written;
    } cases[] = {
        {"1", true},     {"2", true},   {"yes", true}, {"on", true},    {"true", true}, {"all", true},
        {"verbose", true}, {"0", false}, {"off", false}, {"No", false}, {"false", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        SetDebugSwitch(c.value);
        testing::internal::CaptureStderr();
        TwoEvents();
        const std::string written = WithoutStamps(testing::internal::GetCapturedStderr());
        if (c.written) {
            EXPECT_EQ(written.rfind(kFirstLine, 0), 0u) << written;
            EXPECT_EQ(Count(written, kSecondLine), 1u) << written;
        } else {
            EXPECT_EQ(written, "");
        }
        if (c.value[0] != '\0') {
            EXPECT_FALSE(Exists(c.value)) << "a file was made";
        }
    }
}

// A name that leads to no regular file, or to one through a symbolic link:
// one notice with the reason, every line on standard error, at once.
TEST_F(DebugFile, AFileThatIsNoRegularFileGivesOneNoticeAndTheLinesGoToStandardError) {
    MakeFolder("debug_folder.d");
    struct Case {
        std::string file, reason;
    };
    std::vector<Case> cases = {{"debug_folder.d", "it is a folder"}};
#if defined(_WIN32)
    cases.push_back({"NUL.log", "it names a device"});
    cases.push_back({"sub\\COM1.txt", "it names a device"});
#else
    ASSERT_EQ(mkfifo("debug_unread.fifo", 0600), 0);
    ASSERT_EQ(mkfifo("debug_read.fifo", 0600), 0);
    const int reader = open("debug_read.fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(symlink("debug_target.log", "debug_link.log"), 0);
    cases.push_back({"debug_unread.fifo", "it is a pipe that nothing reads, or a device that is not there"});
    cases.push_back({"debug_read.fifo", "it is a pipe"});
    cases.push_back({"/dev/full", "it is a device"});
    cases.push_back({"debug_link.log", "it is a symbolic link, which the switch does not follow"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetDebugSwitch(c.file.c_str());
        testing::internal::CaptureStderr();
        TwoEvents();
        const std::string written = WithoutStamps(testing::internal::GetCapturedStderr());
        const std::string notice = "zemlink: cannot append to \"" + c.file + "\", the file ZEMLINK_DEBUG names (" +
                                   c.reason + "): its lines go to standard error\n";
        EXPECT_EQ(written.rfind(notice + kFirstLine, 0), 0u) << written;
        EXPECT_EQ(Count(written, "cannot append"), 1u) << written;
        EXPECT_EQ(Count(written, kSecondLine), 1u) << written;
    }
#if !defined(_WIN32)
    char byte;
    EXPECT_LT(read(reader, &byte, 1), 1) << "a line went into the pipe";
    close(reader);
    EXPECT_FALSE(Exists("debug_target.log")) << "the link was followed";
#endif
}

#if !defined(_WIN32)
// A regular file that stops taking lines (here past the process's file
// size limit): one notice, and the line and those behind it on standard
// error. In a child, which the limit is set for; its standard error is a
// pipe, which the limit does not cut.
TEST_F(DebugFile, AWriteThatFailsGivesOneNoticeAndTheLinesGoToStandardError) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        dup2(err[1], STDERR_FILENO);
        std::ofstream("debug_full.log") << std::string(60, 'x') << "\n";
        const rlimit limit{80, 80};
        setrlimit(RLIMIT_FSIZE, &limit);
        SetDebugSwitch("debug_full.log");
        ::SetSerialDLL(nullptr);
        RestoreCommLink(0);
        RestoreCommLink(0);
        _exit(0);
    }
    close(err[1]);
    std::string said;
    char block[4096];
    for (ssize_t n; (n = read(err[0], block, sizeof(block))) > 0;) said.append(block, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string written = WithoutStamps(said);
    const std::string notice = "zemlink: cannot write to \"debug_full.log\", the file ZEMLINK_DEBUG names (";
    EXPECT_EQ(written.rfind(notice, 0), 0u) << written;
    EXPECT_EQ(Count(written, notice), 1u) << written;
    EXPECT_EQ(Count(written, "\n" + std::string(kFirstLine)), 1u) << written;
    EXPECT_EQ(Count(written, kSecondLine), 2u) << written;
    EXPECT_LE(Read("debug_full.log").size(), 80u);
}

// Made by the library, the file is the owner's alone, whatever the umask.
TEST_F(DebugFile, ADebugFileIsCreatedForItsOwnerOnly) {
    const mode_t before = umask(0);
    SetDebugSwitch("debug_owner.log");
    TwoEvents();
    umask(before);
    struct stat info {};
    ASSERT_EQ(stat("debug_owner.log", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
#endif

// Each line starts with the process, the thread and the time; a control
// byte of a name reaches the file escaped, never raw.
TEST_F(DebugFile, EachLineIsStampedAndItsControlBytesEscaped) {
    SetDebugSwitch("debug_stamp.log");
    const std::string name = "\x1b[2J\x1b]0;title\x07" + std::string(90, 'm');
    EXPECT_EQ(::SetSerialDLL(name.c_str()), ERR_MODULE);
    EXPECT_EQ(RestoreCommLink(0), ERR_MODULE);
    SetDebugSwitch(nullptr);
    const std::string log = Read("debug_stamp.log");
#if defined(_WIN32)
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    const std::regex line("\\[" + std::to_string(process) +
                          R"(:[0-9]+ 20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9]{6}\] zemlink: .*)");
    std::istringstream lines(log);
    size_t count = 0;
    for (std::string text; std::getline(lines, text); ++count) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        EXPECT_TRUE(std::regex_match(text, line)) << text;
    }
    EXPECT_EQ(count, 2u) << log;
    EXPECT_NE(log.find("a name longer than 79 characters, \"\\x1b[2J\\x1b]0;title\\x07mmm"), std::string::npos) << log;
    for (char c : log) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\r') << int(c);
}

#if !defined(_WIN32)
// A program set-user-ID root, run by another user (and one run with a
// capability raised): the switch is ignored, no file is made, and one line
// on standard error says so. Needs root, to make the program so.
TEST_F(DebugFile, APrivilegedProcessIgnoresTheSwitchAndSaysSoOnce) {
    const char* setpriv = "/usr/bin/setpriv";
    if (geteuid() != 0 || access(setpriv, X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    const std::string probe = std::filesystem::absolute("privileged_probe").string();
    std::filesystem::copy_file(kHere + "zemlink_privileged_probe", probe);
    ASSERT_EQ(chown(probe.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(probe.c_str(), 04755), 0);
    const std::string debugFile = std::filesystem::absolute("privileged_debug.log").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* ids;  // what the probe says of its ids
    } cases[] = {
        {"set-user-ID root", {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", probe}, "real 65534 effective 0\n"},
        {"a raised capability",
         {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=+net_raw", "--ambient-caps=+net_raw",
          kHere + "zemlink_privileged_probe"},
         "real 65534 effective 65534\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            setenv("ZEMLINK_DEBUG", debugFile.c_str(), 1);
            std::vector<char*> argv;
            for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        std::string said[2];
        const int fds[2] = {out[0], err[0]};
        for (int i = 0; i < 2; ++i) {
            char block[4096];
            for (ssize_t n; (n = read(fds[i], block, sizeof(block))) > 0;) said[i].append(block, static_cast<size_t>(n));
            close(fds[i]);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said[1];
        // The program really ran with the rights the case gives it.
        ASSERT_EQ(said[0], c.ids) << said[1];
        EXPECT_EQ(said[1],
                  "zemlink: the ZEMLINK_ environment variables are ignored: this process runs with more rights than "
                  "the user who started it (set-user-ID, set-group-ID or raised capabilities)\n");
        EXPECT_FALSE(Exists(debugFile)) << Read(debugFile);
    }
}
#endif

}  // namespace
}  // namespace zem::test
