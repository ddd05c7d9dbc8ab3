#include "core/platform.hpp"

namespace zem {

namespace {
constinit Platform* g_platform = nullptr;
}

Platform& CurrentPlatform() { return g_platform != nullptr ? *g_platform : OsPlatform(); }

void UsePlatform(Platform* platform) { g_platform = platform; }

}  // namespace zem
