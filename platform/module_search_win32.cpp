// SPDX-License-Identifier: Apache-2.0
#include "platform/module_search_win32.hpp"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/debug_log.hpp"
#include "core/os/paths.hpp"
#include "core/os/text_buffer.hpp"

namespace zem {

namespace {

// The places a bare name is looked for in, in this order: the loader's,
// without the current folder, and then the library's own.
enum class Place { Application, System, Windows, PathFolders, Library };
constexpr const char* kPlaceWords[] = {"the application's folder", "the system folder", "the Windows folder",
                                       "a PATH folder", "the library's folder"};

// A path the loader takes; a name that would make a longer one is not tried.
constexpr DWORD kPathSize = 1024;
// The longest value an environment variable can have, and its NUL.
constexpr DWORD kPathVariableSize = 32768;

// The folder of a module's file (null: the program's), without the last
// backslash; its length, 0 when it is not known.
DWORD FolderOf(HMODULE module, char* out, DWORD size) {
    const DWORD n = GetModuleFileNameA(module, out, size);
    char* slash = n > 0 && n < size ? strrchr(out, '\\') : nullptr;
    if (slash == nullptr) return 0;
    *slash = '\0';
    return static_cast<DWORD>(slash - out);
}

// The module this code is in: the base of the image its code lies in
// (GetModuleHandleExA would say the same from Windows XP on; the library
// loads on Windows 95).
HMODULE ThisLibrary() {
    MEMORY_BASIC_INFORMATION memory{};
    if (VirtualQuery(reinterpret_cast<const void*>(&ThisLibrary), &memory, sizeof(memory)) == 0) return nullptr;
    return static_cast<HMODULE>(memory.AllocationBase);
}

// folder\name, with ".dll" when the name has no extension as the loader
// adds it, into out; true when it fits and names a file.
bool FileIn(const char* folder, size_t length, const char* fileName, char* out, size_t size) {
    if (length == 0) return false;
    const char* separator = folder[length - 1] == '\\' || folder[length - 1] == '/' ? "" : "\\";
    const char* extension = strchr(fileName, '.') != nullptr ? "" : ".dll";
    const int n = snprintf(out, size, "%.*s%s%s%s", static_cast<int>(length), folder, separator, fileName, extension);
    if (n < 0 || static_cast<size_t>(n) >= size) return false;
    const DWORD attributes = GetFileAttributesA(out);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A relative PATH entry ("." or "bin") is the current folder again.
bool IsAbsolute(const char* entry, size_t length) {
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    return (length >= 3 && entry[1] == ':' && slash(entry[2])) || (length >= 2 && slash(entry[0]) && slash(entry[1]));
}

bool FindOnPath(const char* fileName, char* out, size_t size) {
    char path[kPathVariableSize];
    const DWORD n = GetEnvironmentVariableA("PATH", path, sizeof(path));
    if (n == 0 || n >= sizeof(path)) return false;
    for (const char* entry = path; *entry != '\0';) {
        const char* end = strchr(entry, ';');
        if (end == nullptr) end = entry + strlen(entry);
        const size_t length = static_cast<size_t>(end - entry);
        if (IsAbsolute(entry, length) && FileIn(entry, length, fileName, out, size)) return true;
        entry = *end != '\0' ? end + 1 : end;
    }
    return false;
}

// The first place from first on whose folder holds the name: its full
// path into out.
bool Find(const char* fileName, Place first, HMODULE library, char* out, size_t size, Place* where) {
    char folder[kPathSize];
    for (int p = static_cast<int>(first); p <= static_cast<int>(Place::Library); ++p) {
        *where = static_cast<Place>(p);
        DWORD n = 0;
        switch (*where) {
            case Place::Application: n = FolderOf(nullptr, folder, sizeof(folder)); break;
            case Place::System: n = GetSystemDirectoryA(folder, sizeof(folder)); break;
            case Place::Windows: n = GetWindowsDirectoryA(folder, sizeof(folder)); break;
            case Place::PathFolders:
                if (FindOnPath(fileName, out, size)) return true;
                continue;
            case Place::Library: n = library != nullptr ? FolderOf(library, folder, sizeof(folder)) : 0; break;
        }
        if (n < sizeof(folder) && FileIn(folder, n, fileName, out, size)) return true;
    }
    return false;
}

void LogFound(const char* fileName, Place where, const char* path) {
    if (!DebugLogOn()) return;
    const char* slash = strrchr(path, '\\');
    FixedText<2 * kPathSize> line;
    line.Add("module \"%s\" found in %s, %.*s", fileName, kPlaceWords[static_cast<int>(where)],
             static_cast<int>(slash != nullptr ? slash - path : 0), path);
    WriteDebugLine(line.Text());
}

// Searches from first on and loads what it finds; when nothing is found,
// the thread's last error is notFound, the loader's for the name.
HMODULE SearchAndLoad(const char* fileName, Place first, HMODULE library, bool safe, DWORD notFound) {
    char path[kPathSize];
    Place where{};
    if (!Find(fileName, first, library, path, sizeof(path), &where)) {
        SetLastError(notFound);
        return nullptr;
    }
    // Where the kernel can, the module's own imports are looked for beside
    // it and in the safe places, never in the current folder either.
    constexpr DWORD kBesideAndSafe = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    HMODULE module = safe ? LoadLibraryExA(path, nullptr, kBesideAndSafe) : LoadLibraryA(path);
    if (module != nullptr) LogFound(fileName, where, path);
    return module;
}

// The LOAD_LIBRARY_SEARCH flags came with AddDllDirectory (Windows 8, and
// Vista and 7 with their update): it is how a program tells.
bool KernelHasSafeSearch() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel != nullptr && GetProcAddress(kernel, "AddDllDirectory") != nullptr;
}

}  // namespace

ModuleHandle LoadModuleSafely(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0' || HasFolder(fileName)) return LoadLibraryA(fileName);
    if (!KernelHasSafeSearch()) return LoadBareNameByOwnSearch(fileName, ThisLibrary());
    // The application's folder, the folders the application added and the
    // system folder; the Windows folder and PATH, which the safe search
    // leaves out, follow in the loader's order.
    if (HMODULE module = LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) return module;
    const DWORD error = GetLastError();
    // Any other error is a file found that would not load: the loader's answer.
    if (error != ERROR_MOD_NOT_FOUND) return nullptr;
    return SearchAndLoad(fileName, Place::Windows, ThisLibrary(), true, error);
}

ModuleHandle LoadBareNameByOwnSearch(const char* fileName, ModuleHandle library) {
    // A module of the name already loaded is the one the loader hands back:
    // loaded again by its own path, it is only counted once more.
    char path[kPathSize];
    if (HMODULE loaded = GetModuleHandleA(fileName)) {
        const DWORD n = GetModuleFileNameA(loaded, path, sizeof(path));
        if (n > 0 && n < sizeof(path)) return LoadLibraryA(path);
    }
    return SearchAndLoad(fileName, Place::Application, static_cast<HMODULE>(library), false, ERROR_MOD_NOT_FOUND);
}

bool ModuleFolderFile(const char* fileName, char* out, uint32_t size) {
    char folder[kPathSize];
    const DWORD n = FolderOf(ThisLibrary(), folder, sizeof(folder));
    if (n == 0) return false;
    const int written = snprintf(out, size, "%s\\%s", folder, fileName);
    return written > 0 && static_cast<uint32_t>(written) < size;
}

void AddBareNameNotes(const char* fileName, uint32_t code, char* out, uint32_t size) {
    if (fileName == nullptr || fileName[0] == '\0' || HasFolder(fileName) || code != ERROR_MOD_NOT_FOUND) return;
    const size_t used = strnlen(out, size);
    if (used + 1 >= size) return;
    TextBuffer notes(out + used, size - used);
    char folder[kPathSize];
    const DWORD n = FolderOf(ThisLibrary(), folder, sizeof(folder));
    notes.Add("; looked for in the application's folder, the system folders, PATH and the library's folder%s%s, "
              "never in the current folder",
              n > 0 ? " " : "", n > 0 ? folder : "");
    char here[kPathSize], application[kPathSize];
    const DWORD current = GetCurrentDirectoryA(sizeof(here), here);
    const DWORD length = FolderOf(nullptr, application, sizeof(application));
    if (current == 0 || current >= sizeof(here)) return;
    if (current == length && _strnicmp(here, application, length) == 0) return;
    char path[kPathSize];
    if (!FileIn(".", 1, fileName, path, sizeof(path))) return;
    notes.Add("; the current folder holds \"%s\", but any document's folder can be current and a file planted there "
              "would run as the module: write \".\\%s\" to load it from the current folder on purpose",
              path + 2, fileName);
}

}  // namespace zem
