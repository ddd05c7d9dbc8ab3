// SPDX-License-Identifier: Apache-2.0
// A privileged process on Windows: one whose token was elevated from the
// user's own limited one (Windows Vista and later, with user account
// control), where the system can tell. An administrator without user
// account control holds every right by being one, as root does on Linux:
// not privileged. Wine reports every process so elevated, whoever runs
// it, so under Wine the report says nothing and is not taken. The calls
// are looked up when first needed, so that the DLL imports nothing that
// old Windows lacks; a Windows without them runs nothing elevated.
#include "core/os/environment_system.hpp"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace zem {

namespace {

// TokenElevationType and TokenElevation of TOKEN_INFORMATION_CLASS, as
// Windows Vista defines them (older headers lack them), and the type of a
// token elevated from a limited one.
constexpr int kTokenElevationType = 18;
constexpr int kTokenElevation = 20;
constexpr DWORD kElevationTypeFull = 2;

using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using GetTokenInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD, PDWORD);

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

bool AskPrivilege() {
    if (UnderWine()) return false;
    HMODULE advapi = LoadLibraryA("advapi32.dll");
    if (advapi == nullptr) return false;
    const auto openToken =
        reinterpret_cast<OpenProcessTokenFn>(reinterpret_cast<void (*)()>(GetProcAddress(advapi, "OpenProcessToken")));
    const auto tokenInformation = reinterpret_cast<GetTokenInformationFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(advapi, "GetTokenInformation")));
    bool elevated = false;
    HANDLE token = nullptr;
    if (openToken != nullptr && tokenInformation != nullptr && openToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD type = 0;
        DWORD raised = 0;
        DWORD size = 0;
        // Before Vista the classes are unknown and the calls fail: not elevated.
        elevated = tokenInformation(token, kTokenElevationType, &type, sizeof(type), &size) &&
                   type == kElevationTypeFull &&
                   tokenInformation(token, kTokenElevation, &raised, sizeof(raised), &size) && raised != 0;
        CloseHandle(token);
    }
    // advapi32 stays loaded: freeing a system library gains nothing.
    return elevated;
}

void WriteIgnoredNotice() {
    fputs("zemlink: the ZEMLINK_ environment variables are ignored: this process runs elevated, with more "
          "rights than the user who started it\n",
          stderr);
    fflush(stderr);
}

}  // namespace zem
