// SPDX-License-Identifier: Apache-2.0
// Opens one serial link on a module with the debug switch set, for tests
// of what is written before a module ends the process. Arguments: the
// switch's value, the module file.
#include <cstdio>

#include "tests/support/debug_variable.hpp"
#include "zemlink.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s debug-switch module\n", argv[0]);
        return 2;
    }
    zem::test::SetDebugVariable(argv[1]);
    SetSerialDLL(argv[2]);
    LinkHandle link = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
    std::printf("InitCommLink returned %d\n", static_cast<int>(InitCommLink(&link, block)));
    return 0;
}
