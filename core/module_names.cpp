// SPDX-License-Identifier: Apache-2.0
#include "core/module_names.hpp"

#include <cstring>
#include <mutex>

#include "core/os/spin_lock.hpp"

namespace zem {

namespace {

// Keeps the module and configuration file names in one static table that starts out holding the
// built-in names. Setters go through Store and getters through Copy; both take the same lock, and
// a caller gets its own copy rather than a pointer into the table.
constexpr const char* kDefaultConfigName = "QZM121032.ini";

struct Names {
    ModuleName modules[kModuleFileCount];
    ConfigName config;
};

constexpr Names DefaultNames() {
    // The zeroed arrays supply the terminators, since the loops below stop before copying one.
    Names names{};
    for (int f = 0; f < kModuleFileCount; ++f)
        for (size_t i = 0; kModuleFiles[f].defaultName[i] != '\0'; ++i) names.modules[f][i] = kModuleFiles[f].defaultName[i];
    for (size_t i = 0; kDefaultConfigName[i] != '\0'; ++i) names.config[i] = kDefaultConfigName[i];
    return names;
}

constinit Names g_names = DefaultNames();
constinit SpinLock g_namesLock;

template <size_t N>
bool Store(char (&buffer)[N], const char* name) {
    if (name == nullptr) return false;
    const size_t length = strnlen(name, N);
    // No terminator within N bytes means the name does not fit: a module name may have at most 79
    // characters, a configuration name 27.
    if (length == N) return false;
    std::lock_guard<SpinLock> hold(g_namesLock);
    memcpy(buffer, name, length + 1);
    return true;
}

template <size_t N>
void Copy(const char (&buffer)[N], char (&out)[N]) {
    std::lock_guard<SpinLock> hold(g_namesLock);
    memcpy(out, buffer, N);
}

}  // namespace

void CopyModuleName(ModuleFile file, ModuleName& out) { Copy(g_names.modules[static_cast<int>(file)], out); }
void CopyConfigFileName(ConfigName& out) { Copy(g_names.config, out); }

bool StoreModuleName(ModuleFile file, const char* name) {
    return Store(g_names.modules[static_cast<int>(file)], name);
}
bool StoreConfigFileName(const char* name) { return Store(g_names.config, name); }

void RestoreDefaultNamesForTesting() {
    std::lock_guard<SpinLock> hold(g_namesLock);
    g_names = DefaultNames();
}

}  // namespace zem
