// SPDX-License-Identifier: Apache-2.0
// A program that the debug switch test makes set-user-ID root and runs as
// another user: it says which ids it runs with, then makes the library log
// three events (each a line if the switch were read).
#include <unistd.h>

#include <cstdio>

#include "zemlink.h"

int main() {
    std::printf("real %d effective %d\n", static_cast<int>(getuid()), static_cast<int>(geteuid()));
    std::fflush(stdout);
    SetSerialDLL(nullptr);
    SetIsaDLL(nullptr);
    RestoreCommLink(0);
    return 0;
}
