// SPDX-License-Identifier: Apache-2.0
/*
 * A program made with Microsoft's kind of tools (clang-cl and lld-link)
 * against zemlink.lib: no C runtime, an entry point of its own, kernel32
 * and zemlink only. It opens a serial link on the stand-in module and
 * closes it; the exit code says which step failed (0: none).
 */
#include "zemlink.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

void __cdecl Start(void) {
    unsigned char params[ZEM_LINK_PARAMS_SIZE];
    LinkHandle link = 0;
    int i;
    for (i = 0; i < (int)sizeof(params); ++i) params[i] = 0;
    params[0] = 1; /* COM1 */
    if (SetSerialDLL("zemlink_standin.dll") != 0) ExitProcess(10);
    if (InitCommLink(&link, params) != 0) ExitProcess(11);
    if (link != 1) ExitProcess(12);
    if (RestoreCommLink(link) != 0) ExitProcess(13);
    if (RestoreCommLink(link) == 0) ExitProcess(14); /* closed already: refused */
    ExitProcess(0);
}
