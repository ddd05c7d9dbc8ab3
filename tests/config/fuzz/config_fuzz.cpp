// Arbitrary INI bytes and device numbers through the Linux INI reader, the
// configuration reader, InitZEM, RestoreZEM and the InitCommLink redirect.
// The bytes are written to a file that the library reads as its
// configuration; module loading is answered by a platform of this program,
// whose open entries read the whole block they are given.
//
// Input: two bytes of device number (little-endian, signed), then the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/platform.hpp"
#include "links/adapter_config.hpp"
#include "platform/profile_reader.hpp"
#include "zemlink.h"

namespace {

constexpr const char* kConfigFile = "./zem_fuzz_config.ini";

uint8_t g_sink;

int32_t ZEM_CALL FuzzOpen(LinkHandle* link, void* params) {
    // Every byte of the block must be readable for the length of the call.
    const auto* block = static_cast<const uint8_t*>(params);
    for (int i = 0; i < ZEM_LINK_PARAMS_SIZE; ++i) g_sink ^= block[i];
    *link = 1;
    return 0;
}
int32_t ZEM_CALL FuzzClose(uint16_t instance) { return instance == 1 ? 0 : 90; }
int32_t ZEM_CALL FuzzOther() { abort(); }  // no other entry is called here

class FuzzPlatform final : public zem::Platform {
public:
    zem::ModuleHandle OpenModule(const char*) override { return &g_sink; }
    zem::EntryAddress FindEntry(zem::ModuleHandle, const char* name) override {
        if (strcmp(name, "InitCommLink") == 0 || strcmp(name, "InitPCCard") == 0 || strcmp(name, "InitTCP_IP") == 0 ||
            strcmp(name, "InitTCP_IPListen") == 0 || strcmp(name, "InitUSBLink") == 0)
            return reinterpret_cast<zem::EntryAddress>(&FuzzOpen);
        if (strcmp(name, "RestoreCommLink") == 0 || strcmp(name, "RestorePCCard") == 0 ||
            strcmp(name, "RestoreTCP_IP") == 0 || strcmp(name, "RestoreUSBLink") == 0)
            return reinterpret_cast<zem::EntryAddress>(&FuzzClose);
        return reinterpret_cast<zem::EntryAddress>(&FuzzOther);
    }
    void CloseModule(zem::ModuleHandle) override {}
    zem::VersionInfo QueryVersion() override { return {}; }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char* fileName) override {
        const uint32_t n = zem::ReadIniString(section, key, fallback, out, size, fileName);
        if (n >= size || out[n] != '\0' || strlen(out) != n) abort();
        return n;
    }
};

FuzzPlatform g_platform;

void Check(bool ok) {
    if (!ok) abort();
}

// Lookups with names taken from the file itself, and small buffers.
void ReadSomeValues(const uint8_t* data, size_t size) {
    char name[64] = {};
    size_t n = 0;
    for (size_t i = 0; i < size && n < sizeof(name) - 1 && data[i] != '\n' && data[i] != '\0'; ++i)
        name[n++] = static_cast<char>(data[i]);
    const char* sections[] = {name, "", "S", "ZEMInformation3"};
    const char* keys[] = {name, "", "K", "ZEMParams"};
    for (const char* section : sections) {
        for (const char* key : keys) {
            for (uint32_t bufferSize : {1u, 2u, 7u, 80u}) {
                char out[80];
                memset(out, 0x5A, sizeof(out));
                const uint32_t got = zem::ReadIniString(section, key, "INVALID", out, bufferSize, kConfigFile);
                Check(got < bufferSize && out[got] == '\0');
                for (uint32_t i = bufferSize; i < sizeof(out); ++i) Check(out[i] == 0x5A);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto device = static_cast<int16_t>(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    FILE* f = fopen(kConfigFile, "wb");
    if (f == nullptr) return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    zem::UsePlatform(&g_platform);
    SetINIFile(kConfigFile);

    ReadSomeValues(data, size);

    zem::AdapterConfig config{};
    config.DeviceNumber = device;
    zem::ConfigTrace trace;
    const int32_t result = zem::ReadAdapterConfig(&config, kConfigFile, &trace);
    Check(trace.result == result && config.DeviceNumber == device);
    Check(result == 0 || result == ERR_PORT_NAME || result == ERR_BAD_CONFIG);
    if (result == 0) Check(config.ConfigKind >= 0 && config.ConfigKind < zem::kConfigKindCount);
    Check(memchr(trace.section, '\0', sizeof(trace.section)) != nullptr);
    Check(memchr(trace.text, '\0', sizeof(trace.text)) != nullptr);

    LinkHandle link = 0;
    if (InitZEM(&link, device) == 0) Check(RestoreZEM(link) == 0);

    // The redirect, with the device number's low byte as the block's first.
    LinkParams block{};
    block.Bytes[0] = data[-2];
    link = 0;
    if (InitCommLink(&link, &block) == 0) Check(RestoreZEM(link) == 0);
    return 0;
}
