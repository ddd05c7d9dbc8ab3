// SPDX-License-Identifier: Apache-2.0
#include "core/os/environment.hpp"

#include <atomic>
#include <cstdlib>

#include "core/os/environment_system.hpp"

namespace zem {

namespace {

// Gates environment reads on one privilege answer: the first read asks the system, and later reads
// use the stored result.
enum Privilege : int { kUnknown, kUser, kPrivileged };

constinit std::atomic<int> g_privilege{kUnknown};
constinit std::atomic<bool> g_noticeGiven{false};

}  // namespace

bool EnvironmentIgnored() {
    int privilege = g_privilege.load(std::memory_order_relaxed);
    if (privilege == kUnknown) {
        privilege = AskPrivilege() ? kPrivileged : kUser;
        g_privilege.store(privilege, std::memory_order_relaxed);
    }
    return privilege == kPrivileged;
}

const char* ReadEnvironment(const char* name) {
    if (!EnvironmentIgnored()) return getenv(name);
    // The lookup comes before the exchange, so an unset name does not use up the one notice; the
    // exchange lets a single thread write it.
    if (getenv(name) != nullptr && !g_noticeGiven.exchange(true, std::memory_order_relaxed)) WriteIgnoredNotice();
    return nullptr;
}

}  // namespace zem
