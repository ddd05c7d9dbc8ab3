// SPDX-License-Identifier: Apache-2.0
// A module whose global constructor ends the process while the loader
// loads it: nothing of the library runs after the load starts.
#include <cstdlib>

namespace {

struct EndsTheProcess {
    EndsTheProcess() { std::exit(7); }
};
EndsTheProcess g_endsTheProcess;

}  // namespace
