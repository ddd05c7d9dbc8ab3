// SPDX-License-Identifier: Apache-2.0
#include "core/os/module_loader.hpp"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/os/sanitizer_build.hpp"

namespace zem {

namespace {
// Wraps the dynamic linker: opens a module, finds its entries, closes it, and tells which loaded
// file a handle or an address belongs to. A failed open leaves its reason with dlerror, so it must
// be described before another dl call on that thread.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | (ZEM_SANITIZER_BUILD ? 0 : RTLD_DEEPBIND);
}

ModuleHandle LoadModuleFile(const char* fileName) {
    // dlopen("") hands back the program itself, which is no module.
    if (fileName == nullptr || fileName[0] == '\0') return nullptr;
    // RTLD_NOW resolves every function here, so a missing one fails the load instead of a later
    // call.
    return dlopen(fileName, kOpenFlags);
}

EntryAddress FindModuleEntry(ModuleHandle module, const char* name) {
    return reinterpret_cast<EntryAddress>(dlsym(module, name));
}

void UnloadModuleFile(ModuleHandle module) { dlclose(module); }

bool ModulesBindToThemselves() { return !ZEM_SANITIZER_BUILD; }

void DescribeLoadFailure(const char* fileName, char* out, uint32_t size) {
    if (size == 0) return;
    // dlerror clears the message it returns, so a second call for the same failure finds none. An
    // empty name never reached dlopen, hence the reason of its own below.
    const char* reason = dlerror();
    if (reason == nullptr && (fileName == nullptr || fileName[0] == '\0')) reason = "an empty file name";
    snprintf(out, size, "%s", reason != nullptr ? reason : "");
}

void ModuleFilePath(ModuleHandle module, char* out, uint32_t size) {
    if (size == 0) return;
    out[0] = '\0';
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return;
    // The loader keeps a name with a folder as it was given.
    char full[PATH_MAX];
    // When realpath fails, the loader's name is used as it stands.
    snprintf(out, size, "%s", realpath(map->l_name, full) != nullptr ? full : map->l_name);
}

const void* ImageOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return nullptr;
    // The base address is the same for every address in one file, so two results can be compared.
    return info.dli_fbase;
}

void ImageFilePath(const void* address, char* out, uint32_t size) {
    if (size == 0) return;
    out[0] = '\0';
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return;
    snprintf(out, size, "%s", info.dli_fname);
}

}  // namespace zem
