// SPDX-License-Identifier: Apache-2.0
// The ZEMLINK_DEBUG environment variable, set and unset by a test: what
// the library and the tracer read as their debug switch.
#pragma once

#include <cstdlib>

namespace zem::test {

// Null unsets it.
inline void SetDebugVariable(const char* value) {
#if defined(_WIN32)
    _putenv_s("ZEMLINK_DEBUG", value != nullptr ? value : "");
#else
    if (value != nullptr) setenv("ZEMLINK_DEBUG", value, 1);
    else unsetenv("ZEMLINK_DEBUG");
#endif
}

}  // namespace zem::test
