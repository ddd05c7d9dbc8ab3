// SPDX-License-Identifier: Apache-2.0
// A terminal given as the configuration file: InitZEM answers as for a
// missing file and the terminal does not become the session's controlling
// terminal, for the reader looks at what the name leads to before it opens
// anything. Run in a child that leads a session of its own and so has no
// controlling terminal to begin with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zemlink.h"

namespace zem::test {
namespace {

// What the child reports in its exit code.
enum ChildResult { kFine = 0, kNoPty = 10, kNameRefused = 11, kNot40 = 12, kBecameControlling = 13, kNoSession = 14 };

bool HasControllingTerminal() {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) return false;
    close(tty);
    return true;
}

int CheckInChild() {
    if (setsid() < 0 || HasControllingTerminal()) return kNoSession;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return kNoPty;
    const char* slave = ptsname(master);
    if (slave == nullptr || SetINIFile(slave) != 0) return kNameRefused;
    LinkHandle link = 0;
    if (InitZEM(&link, 1) != ERR_BAD_CONFIG) return kNot40;
    if (HasControllingTerminal()) return kBecameControlling;
    close(master);
    return kFine;
}

TEST(ConfigTerminal, ATerminalAsTheConfigurationIsNotOpenedAndDoesNotBecomeTheControllingOne) {
    const pid_t child = fork();
    ASSERT_GE(child, 0) << strerror(errno);
    if (child == 0) _exit(CheckInChild());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int result = WEXITSTATUS(status);
    if (result == kNoPty) GTEST_SKIP() << "no pseudo-terminal to be had here";
    EXPECT_NE(result, kNoSession) << "the child could not lead a session without a terminal";
    EXPECT_NE(result, kNameRefused) << "the terminal's name was refused as a configuration name";
    EXPECT_NE(result, kNot40) << "InitZEM on a terminal did not answer 40";
    EXPECT_NE(result, kBecameControlling) << "reading the configuration made the terminal the controlling one";
    EXPECT_EQ(result, kFine);
}

}  // namespace
}  // namespace zem::test
