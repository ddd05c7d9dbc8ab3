// SPDX-License-Identifier: Apache-2.0
// Arbitrary INI bytes and device numbers through the Linux INI reader, the
// configuration reader, InitZEM, RestoreZEM and the InitCommLink redirect.
//
// The streaming reader is held against the reader that keeps the file
// whole (tests/config/ini_reference.hpp), the file cut into pieces of a
// size the input chooses, one lookup at a time and in batches. The library
// reads its configuration from the input in memory through a platform of
// this program, once value by value and once in batches, and must open the
// same links with the same blocks either way. Module loading is answered
// by that platform too; its open entries read the whole block they get.
// One file per process, for the reader's own file path.
//
// Input: two bytes of device number (little-endian, signed), one byte of
// piece size, then the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/entry_ids.hpp"
#include "core/platform.hpp"
#include "links/adapter_config.hpp"
#include "platform/profile_reader.hpp"
#include "tests/config/fuzz/entry_names.hpp"
#include "tests/config/ini_reference.hpp"
#include "zemlink.h"

namespace {

using zem::EntryId;
using zem::ProfileRead;

void Check(bool ok) {
    if (!ok) abort();
}

struct Input {
    const char* text;
    size_t size;
    size_t piece;
};
Input g_input;

// What reached the module entries, in order: the entry and the block.
std::string g_log;
uint8_t g_sink;

int32_t ZEM_CALL FuzzOpen(LinkHandle* link, void* params) {
    // Every byte of the block must be readable for the length of the call.
    const auto* block = static_cast<const uint8_t*>(params);
    for (int i = 0; i < ZEM_LINK_PARAMS_SIZE; ++i) g_sink ^= block[i];
    g_log.append("open:").append(reinterpret_cast<const char*>(block), ZEM_LINK_PARAMS_SIZE);
    // Some opens fail, so that redirects fall back to the serial open.
    if (block[1] % 3 == 1) return 7;
    *link = 1;
    return 0;
}
int32_t ZEM_CALL FuzzClose(uint16_t instance) {
    g_log.append("close;");
    return instance == 1 ? 0 : 90;
}
int32_t ZEM_CALL FuzzOther() { abort(); }  // no other entry is called here

// The answer against the reader that holds the file whole; behind the NUL
// too when the caller's buffer was filled with 0x5A.
void CheckAgainstReference(const ProfileRead& read, const char* answer, uint32_t length, bool behindNul = true) {
    char expected[80];
    memset(expected, 0x5A, sizeof(expected));
    const uint32_t n = zem::test::reference::ReadIniReference(read.section, read.key, read.fallback, expected,
                                                              read.size, g_input.text, g_input.size);
    Check(n == length && memcmp(expected, answer, behindNul ? read.size : n + 1) == 0);
}

class FuzzPlatform final : public zem::Platform {
public:
    bool batches = false;
    int adapterReads = 0;  // reads of an adapter entry: one for each device a call opens
    int deepest = 0;       // the most that one call made

    zem::ModuleHandle OpenModule(const char*) override { return &g_sink; }
    zem::EntryAddress FindEntry(zem::ModuleHandle, const char* name) override {
        const int entry = zem::test::EntryOfName(name);
        if (entry < 0) return nullptr;  // a module exports entries only, not the library's own calls
        switch (static_cast<EntryId>(entry)) {
        case EntryId::InitCommLink:
        case EntryId::InitPCCard:
        case EntryId::InitTCP_IP:
        case EntryId::InitTCP_IPListen:
        case EntryId::InitUSBLink: return reinterpret_cast<zem::EntryAddress>(&FuzzOpen);
        case EntryId::RestoreCommLink:
        case EntryId::RestorePCCard:
        case EntryId::RestoreTCP_IP:
        case EntryId::RestoreUSBLink: return reinterpret_cast<zem::EntryAddress>(&FuzzClose);
        default: return reinterpret_cast<zem::EntryAddress>(&FuzzOther);
        }
    }
    void CloseModule(zem::ModuleHandle) override {}
    zem::VersionInfo QueryVersion() override { return {}; }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char*) override {
        ProfileRead read{section, key, fallback, out, size};
        if (strncmp(section, "ZEMInformation", 14) == 0) ++adapterReads;
        zem::ScanIniText(&read, 1, g_input.text, g_input.size, g_input.piece);
        Check(read.length < size && out[read.length] == '\0' && strlen(out) == read.length);
        return read.length;
    }
    bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char*) override {
        if (!batches) return false;
        zem::ScanIniText(reads, count, g_input.text, g_input.size, g_input.piece);
        // A chain's batch is large: a sample of it against the reference,
        // another sample for each input.
        const uint32_t step = count <= 64 ? 1 : 31;
        for (uint32_t i = static_cast<uint32_t>(g_input.size % step); i < count; i += step)
            CheckAgainstReference(reads[i], reads[i].out, reads[i].length, false);
        return true;
    }
};

FuzzPlatform g_platform;

// Lookups with names taken from the file itself, and small buffers: all at
// once in a batch, then each name once alone, against the reference.
void ReadSomeValues(const uint8_t* data, size_t size) {
    char name[64] = {};
    size_t n = 0;
    for (size_t i = 0; i < size && n < sizeof(name) - 1 && data[i] != '\n' && data[i] != '\0'; ++i)
        name[n++] = static_cast<char>(data[i]);
    const char* sections[] = {name, "", "S", "ZEMInformation3"};
    const char* keys[] = {name, "", "K", "ZEMParams"};
    // Each name twice: at 80 bytes, and at 1, 2 or 7 by turns.
    constexpr uint32_t kSmall[] = {1u, 2u, 7u};
    constexpr int kReads = 4 * 4 * 2;
    char outs[kReads][80];
    ProfileRead reads[kReads];
    int r = 0;
    for (const char* section : sections)
        for (const char* key : keys)
            for (uint32_t bufferSize : {80u, kSmall[(size + static_cast<size_t>(r)) % 3]}) {
                memset(outs[r], 0x5A, sizeof(outs[r]));
                reads[r] = ProfileRead{section, key, "INVALID", outs[r], bufferSize};
                ++r;
            }
    zem::ScanIniText(reads, kReads, g_input.text, g_input.size, g_input.piece);
    for (int i = 0; i < kReads; ++i) {
        Check(reads[i].length < reads[i].size && outs[i][reads[i].length] == '\0');
        for (uint32_t j = reads[i].size; j < sizeof(outs[i]); ++j) Check(outs[i][j] == 0x5A);
    }
    // Against the reference, which scans the whole file for each name: by
    // turns half the reads of 80 bytes, and a quarter of the small ones and
    // of the names alone, as they are in the batch. Over a few inputs of one
    // shape every read is checked.
    for (int i = 0; i < kReads; i += 2) {
        if (i / 2 % 2 == static_cast<int>(size % 2)) CheckAgainstReference(reads[i], outs[i], reads[i].length);
        if (i / 2 % 4 != static_cast<int>(size / 3 % 4)) continue;
        CheckAgainstReference(reads[i + 1], outs[i + 1], reads[i + 1].length);
        char out[80];
        memset(out, 0x5A, sizeof(out));
        ProfileRead alone = reads[i];
        alone.out = out;
        zem::ScanIniText(&alone, 1, g_input.text, g_input.size, g_input.piece);
        Check(alone.length == reads[i].length && memcmp(out, outs[i], sizeof(out)) == 0);
    }
}

// The reader's own path through a file of this process.
void ReadTheFile(const uint8_t* data, size_t size, const char* fileName) {
    FILE* f = fopen(fileName, "wb");
    if (f == nullptr) return;
    fwrite(data, 1, size, f);
    fclose(f);
    char out[80];
    memset(out, 0x5A, sizeof(out));
    ProfileRead read{"ZEMInformation3", "ZEMParams", "INVALID", out, 80};
    zem::ReadIniStrings(&read, 1, fileName);
    CheckAgainstReference(read, out, read.length);
}

// InitZEM and the redirect, with the outcome and the log of module calls.
std::string OpenAndClose(int16_t device, uint8_t firstByte) {
    g_log.clear();
    LinkHandle link = 0;
    g_platform.adapterReads = 0;
    const int32_t zem = InitZEM(&link, device);
    g_platform.deepest = g_platform.adapterReads;
    g_platform.adapterReads = 0;
    Check(zem == 0 || zem == 7 || zem == ERR_PORT_NAME || zem == ERR_BAD_CONFIG);
    if (zem == 0) Check(RestoreZEM(link) == 0);
    g_log.append("|").append(std::to_string(zem));

    // The redirect, with the device number's low byte as the block's first.
    LinkParams block{};
    block.Bytes[0] = firstByte;
    link = 0;
    const int32_t serial = InitCommLink(&link, &block);
    if (g_platform.adapterReads > g_platform.deepest) g_platform.deepest = g_platform.adapterReads;
    if (serial == 0) Check(RestoreZEM(link) == 0);
    g_log.append("|").append(std::to_string(serial));
    return g_log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const auto device = static_cast<int16_t>(data[0] | data[1] << 8);
    const uint8_t firstByte = data[0];
    const size_t piece = data[2] % 17;  // 0: whole
    data += 3;
    size -= 3;
    g_input = {reinterpret_cast<const char*>(data), size, piece};

    static const std::string fileName = "zem_fuzz_" + std::to_string(getpid()) + ".ini";
    static const bool removedAtExit = atexit([] { remove(fileName.c_str()); }) == 0;
    (void)removedAtExit;
    zem::UsePlatform(&g_platform);
    SetINIFile(fileName.c_str());

    ReadSomeValues(data, size);
    // The file path costs system calls: one input in sixteen takes it.
    if ((device & 15) == 0) ReadTheFile(data, size, fileName.c_str());

    g_platform.batches = false;
    zem::AdapterConfig config{};
    config.DeviceNumber = device;
    zem::ConfigTrace trace;
    const int32_t result = zem::ReadAdapterConfig(&config, fileName.c_str(), &trace);
    Check(trace.result == result && config.DeviceNumber == device);
    Check(result == 0 || result == ERR_PORT_NAME || result == ERR_BAD_CONFIG);
    if (result == 0) Check(config.ConfigKind >= 0 && config.ConfigKind < zem::kConfigKindCount);
    Check(memchr(trace.section, '\0', sizeof(trace.section)) != nullptr);
    Check(memchr(trace.text, '\0', sizeof(trace.text)) != nullptr);

    // Read ahead or value by value, a chain opens the same links. Only a
    // chain that went past its second device reads ahead; reading ahead
    // costs more than all the rest, so one such input in four does it.
    const std::string byValue = OpenAndClose(device, firstByte);
    if (g_platform.deepest > 2 && size % 4 == 0) {
        g_platform.batches = true;
        const std::string byBatch = OpenAndClose(device, firstByte);
        Check(byValue == byBatch);
    }
    return 0;
}
