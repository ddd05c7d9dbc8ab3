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

using zem::ModuleFile;

ZEM_API int32_t ZEM_CALL SetSerialDLL(const char* name) { return SetModule(ModuleFile::Serial, name, __func__); }
ZEM_API int32_t ZEM_CALL SetSerialHDLL(const char* name) { return SetModule(ModuleFile::SerialH, name, __func__); }
ZEM_API int32_t ZEM_CALL SetSerialNDLL(const char* name) { return SetModule(ModuleFile::SerialN, name, __func__); }
ZEM_API int32_t ZEM_CALL SetWirelessDLL(const char* name) { return SetModule(ModuleFile::Wireless, name, __func__); }
ZEM_API int32_t ZEM_CALL SetIsaDLL(const char* name) { return SetModule(ModuleFile::PCCard, name, __func__); }
ZEM_API int32_t ZEM_CALL SetUsb98DLL(const char* name) { return SetModule(ModuleFile::Usb98, name, __func__); }
ZEM_API int32_t ZEM_CALL SetUsb2KDLL(const char* name) { return SetModule(ModuleFile::Usb2K, name, __func__); }
ZEM_API int32_t ZEM_CALL SetTcp_IpDLL(const char* name) { return SetModule(ModuleFile::TcpIp, name, __func__); }

ZEM_API int32_t ZEM_CALL SetINIFile(const char* name) {
    if (zem::StoreConfigFileName(name)) return 0;
    zem::ConfigName current;
    zem::CopyConfigFileName(current);
    zem::LogRefusedName(__func__, name, zem::CONFIG_NAME_SIZE - 1, current);
    return ERR_BAD_CONFIG;
}

}
