// SPDX-License-Identifier: Apache-2.0
#include "core/platform.hpp"

namespace zem {

namespace {
// Routes the core's system calls to a replacement platform, not owned here, or to the operating
// system's while none is set.
constinit Platform* g_platform = nullptr;
}

bool Platform::ReadProfileStrings(ProfileRead*, uint32_t, const char*) { return false; }

Platform& CurrentPlatform() { return g_platform != nullptr ? *g_platform : OsPlatform(); }

void UsePlatform(Platform* platform) { g_platform = platform; }

}  // namespace zem
