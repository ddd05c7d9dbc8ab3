// SPDX-License-Identifier: Apache-2.0
/* The plain module, whose DllMain refuses the load. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    return reason != DLL_PROCESS_ATTACH;
}

#include "plain_self_call.c"
