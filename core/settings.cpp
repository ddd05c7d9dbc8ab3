// SPDX-License-Identifier: Apache-2.0
// The nine file-name settings. Each only stores the name; the open that
// next loads a module of the kind, or the next InitZEM, reads it. A refusal
// is logged with the name that stays.
#include "core/lifecycle_log.hpp"
#include "core/module_names.hpp"
#include "zemlink.h"

namespace {

int32_t SetModule(zem::ModuleFile file, const char* name, const char* setting) {
    if (zem::StoreModuleName(file, name)) return 0;
    zem::ModuleName current;
    zem::CopyModuleName(file, current);
    zem::LogRefusedName(setting, name, zem::MODULE_NAME_SIZE - 1, current);
    return ERR_MODULE;
}

}  // namespace

extern "C" {

// One setting per module file, from the list of them.
#define ZEM_MODULE_SETTING(file, constant, setting, defaultName, windows) \
    ZEM_API int32_t ZEM_CALL setting(const char* name) { return SetModule(zem::ModuleFile::file, name, #setting); }
ZEM_MODULE_FILES(ZEM_MODULE_SETTING)
#undef ZEM_MODULE_SETTING

ZEM_API int32_t ZEM_CALL SetINIFile(const char* name) {
    if (zem::StoreConfigFileName(name)) return 0;
    zem::ConfigName current;
    zem::CopyConfigFileName(current);
    zem::LogRefusedName(__func__, name, zem::CONFIG_NAME_SIZE - 1, current);
    return ERR_BAD_CONFIG;
}

}
