// SPDX-License-Identifier: Apache-2.0
#include "platform/module_folder_posix.hpp"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/debug_log.hpp"
#include "core/os/module_loader.hpp"
#include "core/os/text_buffer.hpp"

namespace zem {

namespace {

constexpr const char kModuleFolder[] = "zemlink";

// Set once, before any module is loaded, by a program that names it.
char g_libraryFolder[PATH_MAX];

// The module folder of the library this code is in; false when it is not
// known or does not fit.
bool ModuleFolder(char* out, size_t size) {
    if (g_libraryFolder[0] != '\0') {
        const int n = snprintf(out, size, "%s/%s", g_libraryFolder, kModuleFolder);
        return n > 0 && static_cast<size_t>(n) < size;
    }
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&ModuleFolder), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        info.dli_fname == nullptr || map == nullptr)
        return false;
    // The program itself (the library's code linked into a program, as in
    // the inspector) is named as it was started, maybe from another folder.
    const char* file = map->l_name[0] == '\0' ? "/proc/self/exe" : info.dli_fname;
    char library[PATH_MAX];
    if (realpath(file, library) == nullptr) return false;
    char* slash = strrchr(library, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    const int n = snprintf(out, size, "%s/%s", library, kModuleFolder);
    return n > 0 && static_cast<size_t>(n) < size;
}

// The module folder's path of the name, when it fits and names a file.
bool FileInModuleFolder(const char* fileName, char* folder, size_t folderSize, char* out, size_t size) {
    if (fileName == nullptr || fileName[0] == '\0' || strchr(fileName, '/') != nullptr) return false;
    if (!ModuleFolder(folder, folderSize)) return false;
    const int n = snprintf(out, size, "%s/%s", folder, fileName);
    struct stat info {};
    return n > 0 && static_cast<size_t>(n) < size && stat(out, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

ModuleHandle OpenFromModuleFolder(const char* fileName) {
    char folder[PATH_MAX], path[PATH_MAX];
    if (!FileInModuleFolder(fileName, folder, sizeof(folder), path, sizeof(path))) return nullptr;
    ModuleHandle module = LoadModuleFile(path);
    if (module != nullptr && DebugLogOn()) {
        FixedText<PATH_MAX + 256> line;
        line.Add("module \"%s\" is not on the loader's search path: found in the library's module folder %s",
                 fileName, folder);
        WriteDebugLine(line.Text());
    }
    return module;
}

bool ModuleFolderFile(const char* fileName, char* out, uint32_t size) {
    char folder[PATH_MAX];
    if (!ModuleFolder(folder, sizeof(folder))) return false;
    const int n = snprintf(out, size, "%s/%s", folder, fileName);
    return n > 0 && static_cast<uint32_t>(n) < size;
}

void UseLibraryFolder(const char* folder) {
    if (folder == nullptr || realpath(folder, g_libraryFolder) == nullptr) g_libraryFolder[0] = '\0';
}

void AddModuleFolderNote(const char* fileName, char* out, uint32_t size) {
    char folder[PATH_MAX], path[PATH_MAX];
    if (fileName == nullptr || fileName[0] == '\0' || strchr(fileName, '/') != nullptr) return;
    // A file there that would not load has the loader's own reason.
    if (FileInModuleFolder(fileName, folder, sizeof(folder), path, sizeof(path))) return;
    if (!ModuleFolder(folder, sizeof(folder))) return;
    const size_t used = strnlen(out, size);
    if (used + 1 >= size) return;
    TextBuffer note(out + used, size - used);
    note.Add("; not in the library's module folder %s either", folder);
}

}  // namespace zem
