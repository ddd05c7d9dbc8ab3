// SPDX-License-Identifier: Apache-2.0
// The DLL, the modules we ship and the inspector must load on old Windows:
// the compiler's runtime is linked in, so every DLL they import comes with
// Windows, and every function they import is in the table below with the
// oldest Windows that has it. The PE header must let those Windows load
// them too. Read from each file on disk, as a loader reads it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/module_files.hpp"

namespace zem::test {
namespace {

// The oldest Windows a function is in, from the most widely present up.
enum class Since {
    Win95,  // Windows 95 and Windows NT (3.x, 4.0)
    Win98,  // Windows 98 and NT 4.0, not Windows 95
    NT4,    // Windows NT 4.0 and later NT, not Windows 9x
    XP,     // Windows XP (and the first x64 Windows, XP x64)
};

const char* Name(Since since) {
    constexpr const char* kNames[] = {"Windows 95 / NT", "Windows 98 / NT 4.0", "Windows NT 4.0", "Windows XP"};
    return kNames[static_cast<int>(since)];
}

struct Allowed {
    const char* dll;
    const char* function;
    Since since;
};

// Anything a binary imports that is not here fails the test.
constexpr Allowed kAllowed[] = {
    // What the library, the modules and the C runtime's start call.
    {"kernel32.dll", "DeleteCriticalSection", Since::Win95},
    {"kernel32.dll", "EnterCriticalSection", Since::Win95},
    {"kernel32.dll", "FileTimeToLocalFileTime", Since::Win95},
    {"kernel32.dll", "FileTimeToSystemTime", Since::Win95},
    {"kernel32.dll", "FreeLibrary", Since::Win95},
    {"kernel32.dll", "GetCurrentThreadId", Since::Win95},
    {"kernel32.dll", "GetFullPathNameA", Since::Win95},
    {"kernel32.dll", "GetLastError", Since::Win95},
    {"kernel32.dll", "GetModuleFileNameA", Since::Win95},
    {"kernel32.dll", "GetModuleHandleA", Since::Win95},
    {"kernel32.dll", "GetModuleHandleW", Since::Win95},
    {"kernel32.dll", "GetPrivateProfileStringA", Since::Win95},
    {"kernel32.dll", "GetProcAddress", Since::Win95},
    {"kernel32.dll", "GetSystemTimeAsFileTime", Since::Win95},
    {"kernel32.dll", "GetVersionExA", Since::Win95},
    {"kernel32.dll", "InitializeCriticalSection", Since::Win95},
    {"kernel32.dll", "IsDBCSLeadByteEx", Since::Win95},
    {"kernel32.dll", "LeaveCriticalSection", Since::Win95},
    {"kernel32.dll", "LoadLibraryA", Since::Win95},
    {"kernel32.dll", "MultiByteToWideChar", Since::Win95},
    {"kernel32.dll", "QueryPerformanceCounter", Since::Win95},
    {"kernel32.dll", "QueryPerformanceFrequency", Since::Win95},
    {"kernel32.dll", "Sleep", Since::Win95},
    {"kernel32.dll", "TlsFree", Since::Win95},
    {"kernel32.dll", "TlsGetValue", Since::Win95},
    {"kernel32.dll", "VirtualProtect", Since::Win95},
    {"kernel32.dll", "VirtualQuery", Since::Win95},
    {"kernel32.dll", "WideCharToMultiByte", Since::Win95},
    // Where the library looks for a module name without a folder.
    {"kernel32.dll", "GetCurrentDirectoryA", Since::Win95},
    {"kernel32.dll", "GetEnvironmentVariableA", Since::Win95},
    {"kernel32.dll", "GetFileAttributesA", Since::Win95},
    {"kernel32.dll", "GetSystemDirectoryA", Since::Win95},
    {"kernel32.dll", "GetWindowsDirectoryA", Since::Win95},
    {"kernel32.dll", "LoadLibraryExA", Since::Win95},
    // The debug file, opened once and looked at before it is written.
    {"kernel32.dll", "CreateFileA", Since::Win95},
    {"kernel32.dll", "GetFileInformationByHandle", Since::Win95},
    {"kernel32.dll", "GetFileType", Since::Win95},
    {"kernel32.dll", "ReadFile", Since::Win95},
    {"kernel32.dll", "WriteFile", Since::Win95},
    // The inspector's C++ runtime and its thread runtime.
    {"kernel32.dll", "CloseHandle", Since::Win95},
    {"kernel32.dll", "CreateEventA", Since::Win95},
    {"kernel32.dll", "CreateSemaphoreA", Since::Win95},
    {"kernel32.dll", "DuplicateHandle", Since::Win95},
    {"kernel32.dll", "FormatMessageA", Since::Win95},
    {"kernel32.dll", "GetCurrentProcess", Since::Win95},
    {"kernel32.dll", "GetCurrentProcessId", Since::Win95},
    {"kernel32.dll", "GetCurrentThread", Since::Win95},
    {"kernel32.dll", "GetProcessAffinityMask", Since::Win95},
    {"kernel32.dll", "GetStartupInfoA", Since::Win95},
    {"kernel32.dll", "GetThreadContext", Since::Win95},
    {"kernel32.dll", "GetThreadPriority", Since::Win95},
    {"kernel32.dll", "GetTickCount", Since::Win95},
    {"kernel32.dll", "LoadLibraryW", Since::Win95},
    {"kernel32.dll", "OpenProcess", Since::Win95},
    {"kernel32.dll", "OutputDebugStringA", Since::Win95},
    {"kernel32.dll", "RaiseException", Since::Win95},
    {"kernel32.dll", "ReleaseSemaphore", Since::Win95},
    {"kernel32.dll", "ResetEvent", Since::Win95},
    {"kernel32.dll", "ResumeThread", Since::Win95},
    {"kernel32.dll", "SetEvent", Since::Win95},
    {"kernel32.dll", "SetLastError", Since::Win95},
    {"kernel32.dll", "SetThreadContext", Since::Win95},
    {"kernel32.dll", "SetThreadPriority", Since::Win95},
    {"kernel32.dll", "SetUnhandledExceptionFilter", Since::Win95},
    {"kernel32.dll", "SuspendThread", Since::Win95},
    {"kernel32.dll", "TlsAlloc", Since::Win95},
    {"kernel32.dll", "TlsSetValue", Since::Win95},
    {"kernel32.dll", "WaitForMultipleObjects", Since::Win95},
    {"kernel32.dll", "WaitForSingleObject", Since::Win95},
    {"kernel32.dll", "IsDebuggerPresent", Since::Win98},
    {"kernel32.dll", "GetHandleInformation", Since::NT4},
    {"kernel32.dll", "SetProcessAffinityMask", Since::NT4},
    {"kernel32.dll", "TryEnterCriticalSection", Since::NT4},
    {"kernel32.dll", "AddVectoredExceptionHandler", Since::XP},
    {"kernel32.dll", "RemoveVectoredExceptionHandler", Since::XP},
    // The inspector's check: the child process it starts and its pipe, the
    // crash of a module named by its code, the jumps to its own library on
    // 64-bit Windows; and the clocks of the thread runtime its threads bring.
    {"kernel32.dll", "CreatePipe", Since::Win95},
    {"kernel32.dll", "CreateProcessA", Since::Win95},
    {"kernel32.dll", "GetExitCodeProcess", Since::Win95},
    {"kernel32.dll", "LocalFree", Since::Win95},
    {"kernel32.dll", "PeekNamedPipe", Since::Win95},
    {"kernel32.dll", "ReadFile", Since::Win95},
    {"kernel32.dll", "SetErrorMode", Since::Win95},
    {"kernel32.dll", "SetSystemTime", Since::Win95},
    {"kernel32.dll", "TerminateProcess", Since::Win95},
    {"kernel32.dll", "VirtualAlloc", Since::Win95},
    {"kernel32.dll", "WriteFile", Since::Win95},
    {"kernel32.dll", "GetProcessTimes", Since::NT4},
    {"kernel32.dll", "GetSystemTimeAdjustment", Since::NT4},
    {"kernel32.dll", "GetThreadTimes", Since::NT4},
    {"kernel32.dll", "SetHandleInformation", Since::NT4},
    {"msvcrt.dll", "islower", Since::Win95},
    {"msvcrt.dll", "isupper", Since::Win95},
    // The unwinder of 64-bit programs.
    {"kernel32.dll", "RtlCaptureContext", Since::XP},
    {"kernel32.dll", "RtlLookupFunctionEntry", Since::XP},
    {"kernel32.dll", "RtlUnwindEx", Since::XP},
    {"kernel32.dll", "RtlVirtualUnwind", Since::XP},
    {"kernel32.dll", "__C_specific_handler", Since::XP},
    // The C runtime that comes with Windows (msvcrt.dll 4.2 and later; the
    // first releases of Windows 95 lack the file itself).
    {"msvcrt.dll", "__getmainargs", Since::Win95},
    {"msvcrt.dll", "__initenv", Since::Win95},
    {"msvcrt.dll", "__mb_cur_max", Since::Win95},
    {"msvcrt.dll", "__p__acmdln", Since::Win95},
    {"msvcrt.dll", "__p__commode", Since::Win95},
    {"msvcrt.dll", "__p__fmode", Since::Win95},
    {"msvcrt.dll", "__set_app_type", Since::Win95},
    {"msvcrt.dll", "__setusermatherr", Since::Win95},
    {"msvcrt.dll", "_acmdln", Since::Win95},
    {"msvcrt.dll", "_amsg_exit", Since::Win95},
    {"msvcrt.dll", "_beginthreadex", Since::Win95},
    {"msvcrt.dll", "_cexit", Since::Win95},
    {"msvcrt.dll", "_close", Since::Win95},
    {"msvcrt.dll", "_commode", Since::Win95},
    {"msvcrt.dll", "_endthreadex", Since::Win95},
    {"msvcrt.dll", "_errno", Since::Win95},
    {"msvcrt.dll", "_fmode", Since::Win95},
    {"msvcrt.dll", "_initterm", Since::Win95},
    {"msvcrt.dll", "_iob", Since::Win95},
    {"msvcrt.dll", "_lock", Since::Win95},
    {"msvcrt.dll", "_onexit", Since::Win95},
    {"msvcrt.dll", "_read", Since::Win95},
    {"msvcrt.dll", "_setjmp", Since::Win95},
    {"msvcrt.dll", "_setjmp3", Since::Win95},
    {"msvcrt.dll", "_strdup", Since::Win95},
    {"msvcrt.dll", "_strnicmp", Since::Win95},
    {"msvcrt.dll", "_ultoa", Since::Win95},
    {"msvcrt.dll", "_unlock", Since::Win95},
    {"msvcrt.dll", "abort", Since::Win95},
    {"msvcrt.dll", "atoi", Since::Win95},
    {"msvcrt.dll", "calloc", Since::Win95},
    {"msvcrt.dll", "exit", Since::Win95},
    {"msvcrt.dll", "fclose", Since::Win95},
    {"msvcrt.dll", "ferror", Since::Win95},
    {"msvcrt.dll", "fflush", Since::Win95},
    {"msvcrt.dll", "fgets", Since::Win95},
    {"msvcrt.dll", "fopen", Since::Win95},
    {"msvcrt.dll", "fprintf", Since::Win95},
    {"msvcrt.dll", "fputc", Since::Win95},
    {"msvcrt.dll", "fputs", Since::Win95},
    {"msvcrt.dll", "fread", Since::Win95},
    {"msvcrt.dll", "fseek", Since::Win95},
    {"msvcrt.dll", "free", Since::Win95},
    {"msvcrt.dll", "getenv", Since::Win95},
    {"msvcrt.dll", "fwrite", Since::Win95},
    {"msvcrt.dll", "isspace", Since::Win95},
    {"msvcrt.dll", "isxdigit", Since::Win95},
    {"msvcrt.dll", "localeconv", Since::Win95},
    {"msvcrt.dll", "longjmp", Since::Win95},
    {"msvcrt.dll", "malloc", Since::Win95},
    {"msvcrt.dll", "memchr", Since::Win95},
    {"msvcrt.dll", "memcmp", Since::Win95},
    {"msvcrt.dll", "memcpy", Since::Win95},
    {"msvcrt.dll", "memmove", Since::Win95},
    {"msvcrt.dll", "memset", Since::Win95},
    {"msvcrt.dll", "printf", Since::Win95},
    {"msvcrt.dll", "realloc", Since::Win95},
    {"msvcrt.dll", "setlocale", Since::Win95},
    {"msvcrt.dll", "signal", Since::Win95},
    {"msvcrt.dll", "strchr", Since::Win95},
    {"msvcrt.dll", "strcmp", Since::Win95},
    {"msvcrt.dll", "strerror", Since::Win95},
    {"msvcrt.dll", "strlen", Since::Win95},
    {"msvcrt.dll", "strncmp", Since::Win95},
    {"msvcrt.dll", "strpbrk", Since::Win95},
    {"msvcrt.dll", "strrchr", Since::Win95},
    {"msvcrt.dll", "strstr", Since::Win95},
    {"msvcrt.dll", "strtol", Since::Win95},
    {"msvcrt.dll", "strtoul", Since::Win95},
    {"msvcrt.dll", "vfprintf", Since::Win95},
    {"msvcrt.dll", "wcslen", Since::Win95},
    // msvcrt.dll of 64-bit Windows.
    {"msvcrt.dll", "___lc_codepage_func", Since::XP},
    {"msvcrt.dll", "___mb_cur_max_func", Since::XP},
    {"msvcrt.dll", "__iob_func", Since::XP},
};

constexpr bool k64Bit = sizeof(void*) == 8;

// What each shipped binary must load on. 64-bit Windows began with XP x64.
struct Shipped {
    const char* file;
    Since oldest;
};
constexpr Shipped kShipped[] = {
    {"zemlink.dll", k64Bit ? Since::XP : Since::Win95},
    {"zemlink_standin.dll", k64Bit ? Since::XP : Since::Win95},
    {"zemlink_tracer.dll", k64Bit ? Since::XP : Since::Win95},
    {"zemlink-inspect.exe", Since::XP},
};

// The PE header's operating-system and subsystem versions: those of the
// oldest Windows the file runs on, so that an older one refuses it at once
// (4.0 for Windows 95 and NT 4.0, 5.1 for XP); x64 Windows began at 5.2.
struct HeaderVersion {
    WORD major, minor;
};
HeaderVersion HeaderVersionFor(Since oldest) {
    if (k64Bit) return {5, 2};
    return oldest == Since::XP ? HeaderVersion{5, 1} : HeaderVersion{4, 0};
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// A PE file read whole, its addresses mapped through its section table.
class PeFile {
public:
    explicit PeFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return;
        const auto* dos = At<IMAGE_DOS_HEADER>(0);
        if (dos == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE) return;
        nt_ = At<IMAGE_NT_HEADERS>(dos->e_lfanew);
        if (nt_ == nullptr || nt_->Signature != IMAGE_NT_SIGNATURE) nt_ = nullptr;
    }

    // The headers of the build's own kind (32-bit in the 32-bit build).
    const IMAGE_NT_HEADERS* Headers() const { return nt_; }

    // DLL name (lower case) to the functions imported from it; ordinals as "#n".
    std::map<std::string, std::vector<std::string>> Imports() const {
        std::map<std::string, std::vector<std::string>> imports;
        const IMAGE_DATA_DIRECTORY& dir = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (dir.VirtualAddress == 0) return imports;
        for (auto* entry = Rva<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); entry != nullptr && entry->Name != 0;
             ++entry) {
            const char* dll = Rva<char>(entry->Name);
            std::vector<std::string>& functions = imports[Lower(dll != nullptr ? dll : "?")];
            const DWORD thunks = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
            for (auto* thunk = Rva<IMAGE_THUNK_DATA>(thunks); thunk != nullptr && thunk->u1.AddressOfData != 0;
                 ++thunk) {
                if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
                    functions.push_back("#" + std::to_string(IMAGE_ORDINAL(thunk->u1.Ordinal)));
                } else if (auto* byName = Rva<IMAGE_IMPORT_BY_NAME>(static_cast<DWORD>(thunk->u1.AddressOfData))) {
                    functions.push_back(reinterpret_cast<const char*>(byName->Name));
                }
            }
        }
        return imports;
    }

private:
    template <typename T>
    const T* At(size_t offset) const {
        return offset + sizeof(T) <= bytes_.size() ? reinterpret_cast<const T*>(bytes_.data() + offset) : nullptr;
    }
    template <typename T>
    const T* Rva(DWORD rva) const {
        const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt_);
        for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++section) {
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData)
                return At<T>(section->PointerToRawData + (rva - section->VirtualAddress));
        }
        return nullptr;
    }

    std::vector<char> bytes_;
    const IMAGE_NT_HEADERS* nt_ = nullptr;
};

std::string BuildFile(const char* file) {
    const std::string standin = ModulePath("zemlink_standin");
    return standin.substr(0, standin.find_last_of("\\/") + 1) + file;
}

TEST(WindowsImports, EveryImportedFunctionIsInTheAllowlistAndOldEnough) {
    int found = 0;
    for (const Shipped& shipped : kShipped) {
        const PeFile pe(BuildFile(shipped.file));
        ASSERT_NE(pe.Headers(), nullptr) << shipped.file << " is not a PE file of this build's kind";
        const auto imports = pe.Imports();
        EXPECT_FALSE(imports.empty()) << shipped.file;
        for (const auto& [dll, functions] : imports) {
            for (const std::string& function : functions) {
                ++found;
                const Allowed* allowed = nullptr;
                for (const Allowed& entry : kAllowed)
                    if (dll == entry.dll && function == entry.function) allowed = &entry;
                if (allowed == nullptr) {
                    ADD_FAILURE() << shipped.file << " imports " << dll << " " << function
                                  << ", which is not in the allowlist";
                } else {
                    EXPECT_LE(allowed->since, shipped.oldest)
                        << shipped.file << " imports " << function << " (since " << Name(allowed->since)
                        << ") but must load on " << Name(shipped.oldest);
                }
            }
        }
    }
    printf("%d imported functions checked\n", found);
}

TEST(WindowsImports, TheHeaderAllowsTheOldestWindows) {
    for (const Shipped& shipped : kShipped) {
        const PeFile pe(BuildFile(shipped.file));
        ASSERT_NE(pe.Headers(), nullptr) << shipped.file;
        const IMAGE_OPTIONAL_HEADER& header = pe.Headers()->OptionalHeader;
        const HeaderVersion expected = HeaderVersionFor(shipped.oldest);
        EXPECT_EQ(header.MajorOperatingSystemVersion, expected.major) << shipped.file;
        EXPECT_EQ(header.MinorOperatingSystemVersion, expected.minor) << shipped.file;
        EXPECT_EQ(header.MajorSubsystemVersion, expected.major) << shipped.file;
        EXPECT_EQ(header.MinorSubsystemVersion, expected.minor) << shipped.file;
    }
}

}  // namespace
}  // namespace zem::test
