// SPDX-License-Identifier: Apache-2.0
// A privileged process on Linux: the system loader's own test (AT_SECURE,
// set at the start of a set-user-ID or set-group-ID program and of one
// that gained file capabilities), real and effective ids that differ, or
// a user other than root who holds effective capabilities.
#include "core/os/environment_system.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#  include <linux/capability.h>
#  include <sys/auxv.h>
#  include <sys/syscall.h>
#endif

namespace zem {

namespace {

bool HoldsCapabilities() {
#if defined(__linux__)
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (const __user_cap_data_struct& word : data)
        if (word.effective != 0) return true;
#endif
    return false;
}

}  // namespace

bool AskPrivilege() {
#if defined(__linux__)
    if (getauxval(AT_SECURE) != 0) return true;
#endif
    if (getuid() != geteuid() || getgid() != getegid()) return true;
    // Root holds every capability by being root; anyone else holds none
    // unless they were handed to the process.
    return getuid() != 0 && HoldsCapabilities();
}

void WriteIgnoredNotice() {
    static constexpr char kNotice[] =
        "zemlink: the ZEMLINK_ environment variables are ignored: this process runs with more rights than the "
        "user who started it (set-user-ID, set-group-ID or raised capabilities)\n";
    // One write, unbuffered: the line stays whole beside other output.
    ssize_t written = write(STDERR_FILENO, kNotice, sizeof(kNotice) - 1);
    (void)written;
}

}  // namespace zem
