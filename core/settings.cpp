// The nine file-name settings. Each only stores the name; the open that
// next loads a module of the kind, or the next InitZEM, reads it.
#include "core/module_names.hpp"
#include "zemlink.h"

namespace {

int32_t SetModule(zem::ModuleFile file, const char* name) {
    return zem::StoreModuleName(file, name) ? 0 : ERR_MODULE;
}

}  // namespace

extern "C" {

using zem::ModuleFile;

ZEM_API int32_t ZEM_CALL SetSerialDLL(const char* name) { return SetModule(ModuleFile::Serial, name); }
ZEM_API int32_t ZEM_CALL SetSerialHDLL(const char* name) { return SetModule(ModuleFile::SerialH, name); }
ZEM_API int32_t ZEM_CALL SetSerialNDLL(const char* name) { return SetModule(ModuleFile::SerialN, name); }
ZEM_API int32_t ZEM_CALL SetWirelessDLL(const char* name) { return SetModule(ModuleFile::Wireless, name); }
ZEM_API int32_t ZEM_CALL SetIsaDLL(const char* name) { return SetModule(ModuleFile::PCCard, name); }
ZEM_API int32_t ZEM_CALL SetUsb98DLL(const char* name) { return SetModule(ModuleFile::Usb98, name); }
ZEM_API int32_t ZEM_CALL SetUsb2KDLL(const char* name) { return SetModule(ModuleFile::Usb2K, name); }
ZEM_API int32_t ZEM_CALL SetTcp_IpDLL(const char* name) { return SetModule(ModuleFile::TcpIp, name); }

ZEM_API int32_t ZEM_CALL SetINIFile(const char* name) { return zem::StoreConfigFileName(name) ? 0 : ERR_BAD_CONFIG; }

}
