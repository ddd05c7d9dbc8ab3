// SPDX-License-Identifier: Apache-2.0
// Random sequences of all 71 exports against fake modules and a small
// model of what each call must do: opens and closes of every kind (with
// modules that lack one entry, fail their open or close, or do not load),
// forwards with any handle and argument words, settings with any bytes,
// and InitZEM and the InitCommLink redirect on a generated configuration.
// Every answer, every module call with its arguments, and which modules
// stay loaded are checked against the model after each step.
//
// Input: eight bytes choosing the configuration of devices 1..4 and
// 100..103, then up to 48 steps of nine bytes each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/entry_ids.hpp"
#include "core/platform.hpp"
#include "tests/config/fuzz/entry_names.hpp"
#include "zemlink.h"
#include "zemlink_entries.h"

namespace {

using zem::ProfileRead;

using zem::EntryGroup;
using zem::EntryId;
using zem::kEntries;
using zem::kEntryCount;

void Check(bool ok) {
    if (!ok) abort();
}

// ---- Fake modules -----------------------------------------------------------

constexpr int kModules = 4;  // files fx0..fx3, each one module

struct Call {
    int module;
    int entry;
    int argCount;
    uint64_t args[4];
    uint16_t blockWord;  // an open's first word of the block, as the entry found it
};
Call g_calls[4];
int g_callCount = 0;  // calls made in this step
int g_callNext = 0;   // calls the model has accounted for
int32_t g_result = 0;         // what the next module entry answers
uint16_t g_instance = 0;      // what a succeeding open writes
bool g_failWrites = false;    // whether a failing open writes g_failWord
uint16_t g_failWord = 0;

template <typename... Args>
int32_t Record(int module, EntryId id, Args... args) {
    Check(g_callCount < 4);
    Call& c = g_calls[g_callCount++];
    c = Call{module, zem::EntryIndex(id), static_cast<int>(sizeof...(args)), {static_cast<uint64_t>(args)...}, 0};
    return g_result;
}

template <int M, EntryId id>
int32_t OpenEntry(LinkHandle* link, void* params) {
    const int32_t r = Record(M, id, reinterpret_cast<uintptr_t>(link), reinterpret_cast<uintptr_t>(params));
    if (params != nullptr) memcpy(&g_calls[g_callCount - 1].blockWord, params, 2);
    if (link != nullptr && r == 0) *link = static_cast<LinkHandle>(g_instance);
    if (link != nullptr && r != 0 && g_failWrites) *link = static_cast<LinkHandle>(g_failWord);
    return r;
}

#define FX_BODY_Open(name) return OpenEntry<M, EntryId::name>(link, params);
#define FX_BODY_ARGS(name, shape) return Record(M, EntryId::name, ZEM_ARGS_##shape);
#define FX_BODY_None(name) FX_BODY_ARGS(name, None)
#define FX_BODY_W32(name) FX_BODY_ARGS(name, W32)
#define FX_BODY_W32_W16_W16(name) FX_BODY_ARGS(name, W32_W16_W16)
#define FX_BODY_W32_W8(name) FX_BODY_ARGS(name, W32_W8)
#define FX_BODY_W32_W16(name) FX_BODY_ARGS(name, W32_W16)
#define FX_BODY_W8(name) FX_BODY_ARGS(name, W8)
#define FX_BODY_W8_W32(name) FX_BODY_ARGS(name, W8_W32)
#define FX_ENTRY(name, group, shape) \
    template <int M>                 \
    int32_t ZEM_CALL Fx##name(ZEM_PARAMS_##shape) { FX_BODY_##shape(name) }
ZEM_ENTRIES(FX_ENTRY)

template <int M>
const zem::EntryAddress kRow[kEntryCount] = {
#define FX_ADDRESS(name, group, shape) reinterpret_cast<zem::EntryAddress>(&Fx##name<M>),
    ZEM_ENTRIES(FX_ADDRESS)
};
const zem::EntryAddress* const kRows[kModules] = {kRow<0>, kRow<1>, kRow<2>, kRow<3>};

// A file name "fx<m>" loads module m whole, "fx<m>-<e>" module m without
// entry e; any other name does not load.
struct FileName {
    int module = -1;
    int lacking = -1;
};
FileName ParseName(const char* name) {
    FileName f;
    if (strncmp(name, "fx", 2) != 0 || name[2] < '0' || name[2] >= '0' + kModules) return f;
    if (name[3] == '\0') return {name[2] - '0', -1};
    if (name[3] != '-') return f;
    char* end = nullptr;
    const long e = strtol(name + 4, &end, 10);
    if (end == name + 4 || *end != '\0' || e < 0 || e >= kEntryCount) return f;
    return {name[2] - '0', static_cast<int>(e)};
}

// A plain compare: the fuzzer's hooks on strcmp cost more than the rest.
bool SameText(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

struct Handle {
    int module;
    int lacking;
    int references;
};
Handle g_handles[kModules * (kEntryCount + 1)];
int g_loadedHandles = 0;

// The configuration: the adapter entries of devices 1..4 and 100..103.
struct ConfigEntry {
    char section[24];
    const char* params;
};
ConfigEntry g_config[8];

class FuzzPlatform final : public zem::Platform {
public:
    zem::ModuleHandle OpenModule(const char* name) override {
        const FileName f = ParseName(name);
        if (f.module < 0) return nullptr;
        Handle& h = g_handles[f.module * (kEntryCount + 1) + f.lacking + 1];
        h = Handle{f.module, f.lacking, h.references + 1};
        ++g_loadedHandles;
        return &h;
    }
    zem::EntryAddress FindEntry(zem::ModuleHandle module, const char* name) override {
        const auto* h = static_cast<const Handle*>(module);
        const int i = zem::test::EntryOfName(name);
        // A module exports entries only, not the library's own calls.
        if (i < 0) return nullptr;
        return i == h->lacking ? nullptr : kRows[h->module][i];
    }
    void CloseModule(zem::ModuleHandle module) override {
        auto* h = static_cast<Handle*>(module);
        Check(h->references > 0);
        --h->references;
        --g_loadedHandles;
    }
    zem::VersionInfo QueryVersion() override { return {}; }
    // The configuration as the INI reader reads such a file (that reader
    // has a fuzz target of its own): one adapter entry per device.
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char*) override {
        const char* value = fallback;
        constexpr const char kAdapter[] = "ZEMInformation";
        if (strncmp(section, kAdapter, sizeof(kAdapter) - 1) == 0 && SameText(key, "ZEMParams")) {
            for (const ConfigEntry& e : g_config)
                if (SameText(section, e.section)) value = e.params;
        }
        const size_t n = strnlen(value, size - 1);
        memcpy(out, value, n);
        out[n] = '\0';
        return static_cast<uint32_t>(n);
    }
    bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* fileName) override {
        for (uint32_t i = 0; i < count; ++i)
            reads[i].length = ReadProfileString(reads[i].section, reads[i].key, reads[i].fallback, reads[i].out,
                                                reads[i].size, fileName);
        return true;
    }
};
FuzzPlatform g_platform;

// ---- The model --------------------------------------------------------------

using G = EntryGroup;
constexpr uint32_t Bit(G g) { return 1u << static_cast<int>(g); }

struct OpenKind {
    int32_t(ZEM_CALL* open)(LinkHandle*, void*);  // null: reached through InitZEM only
    int slot;
    int setter;  // index into kSetters
    uint16_t kindBits;
    EntryId entry;
    uint32_t groups;
};
// The eight opens: slot, setting, kind bits, module entry, required groups.
const OpenKind kOpenKinds[] = {
    {InitCommLink, 0, 0, KIND_SERIAL, EntryId::InitCommLink, Bit(G::OwnSerial) | Bit(G::Baud) | Bit(G::Common) | Bit(G::Full) | Bit(G::Rm)},
    {InitPCCard, 1, 1, KIND_PCCARD, EntryId::InitPCCard, Bit(G::OwnPCCard) | Bit(G::Common) | Bit(G::Full) | Bit(G::Rm)},
    {InitTCP_IP, 2, 2, KIND_TCPIP, EntryId::InitTCP_IP, Bit(G::OwnTcpIp) | Bit(G::Common) | Bit(G::Full) | Bit(G::Extended) | Bit(G::Rm)},
    {InitTCP_IPListen, 2, 2, KIND_TCPIP, EntryId::InitTCP_IPListen, Bit(G::OwnTcpIp) | Bit(G::Common) | Bit(G::Full) | Bit(G::Extended)},
    {nullptr, 3, 3, KIND_SERIAL_H, EntryId::InitCommLink, Bit(G::OwnSerial) | Bit(G::Baud) | Bit(G::Common) | Bit(G::Full) | Bit(G::Extended) | Bit(G::Rm)},
    {InitUSBLink, 4, 5, KIND_USB, EntryId::InitUSBLink, Bit(G::OwnUsb) | Bit(G::Common) | Bit(G::Full) | Bit(G::Extended) | Bit(G::Rm)},
    {nullptr, 5, 6, KIND_SERIAL_N, EntryId::InitCommLink, Bit(G::OwnSerial) | Bit(G::Baud) | Bit(G::Common) | Bit(G::Rm)},
    {nullptr, 6, 7, KIND_WIRELESS, EntryId::InitCommLink, Bit(G::OwnSerial) | Bit(G::Baud) | Bit(G::Common) | Bit(G::Full) | Bit(G::Rm)},
};
enum { kSerial, kPCCard, kTcpIp, kTcpIpListen, kSerialH, kUsb, kSerialN, kWireless };

struct CloseKind {
    int32_t(ZEM_CALL* close)(LinkHandle);
    int slot;
    uint16_t kindBits;
    EntryId entry;
};
const CloseKind kCloseKinds[] = {
    {RestoreCommLink, 0, KIND_SERIAL, EntryId::RestoreCommLink},
    {RestorePCCard, 1, KIND_PCCARD, EntryId::RestorePCCard},
    {RestoreTCP_IP, 2, KIND_TCPIP, EntryId::RestoreTCP_IP},
    {nullptr, 3, KIND_SERIAL_H, EntryId::RestoreCommLink},
    {RestoreUSBLink, 4, KIND_USB, EntryId::RestoreUSBLink},
    {nullptr, 5, KIND_SERIAL_N, EntryId::RestoreCommLink},
    {nullptr, 6, KIND_WIRELESS, EntryId::RestoreCommLink},
};

const CloseKind* CloseOfKind(uint16_t kindBits) {
    for (const CloseKind& c : kCloseKinds)
        if (c.kindBits == kindBits) return &c;
    return nullptr;
}

int32_t(ZEM_CALL* const kSetters[])(const char*) = {SetSerialDLL,  SetIsaDLL,     SetTcp_IpDLL, SetSerialHDLL,
                                                     SetUsb98DLL,   SetUsb2KDLL,   SetSerialNDLL, SetWirelessDLL};
constexpr int kSetterCount = 8;

struct Slot {
    FileName module;  // module < 0: none loaded
    int64_t count = 0;
};
struct Model {
    std::string names[kSetterCount];
    Slot slots[7];
    // Per forwarder and kind: 0 not yet seen, 1 routed, else the refusal.
    int32_t routes[kEntryCount][16] = {};
};
Model g_model;

void ExpectNoCall() { Check(g_callNext == g_callCount); }

const Call& ExpectCall(int module, EntryId id, std::initializer_list<uint64_t> args) {
    Check(g_callNext < g_callCount);
    const Call& c = g_calls[g_callNext++];
    Check(c.module == module && c.entry == zem::EntryIndex(id) && c.argCount == static_cast<int>(args.size()));
    int i = 0;
    for (uint64_t a : args) Check(c.args[i++] == a);
    return c;
}

// The open procedure: what the call must answer, checking the module call;
// word follows what the handle word must hold.
int32_t ModelOpen(const OpenKind& k, LinkHandle* link, void* params, LinkHandle& word) {
    Slot& slot = g_model.slots[k.slot];
    if (slot.module.module < 0 && slot.count == 0) {
        const FileName f = ParseName(g_model.names[k.setter].c_str());
        if (f.module < 0) return ERR_MODULE;
        if (f.lacking >= 0 && (k.groups & Bit(kEntries[f.lacking].group)) != 0) return ERR_MODULE;
        slot.module = f;
    }
    if (slot.module.lacking == zem::EntryIndex(k.entry)) return ERR_MODULE;
    if (k.kindBits == KIND_USB) ++slot.count;
    const Call& c = ExpectCall(slot.module.module, k.entry,
                               {reinterpret_cast<uintptr_t>(link), reinterpret_cast<uintptr_t>(params)});
    if (k.kindBits == KIND_USB && params != nullptr)
        Check(c.blockWord == static_cast<uint16_t>(slot.count < 32767 ? slot.count : 32767));
    if (g_result != 0) {
        if (k.kindBits == KIND_USB) --slot.count;
        if (g_failWrites) word = static_cast<LinkHandle>(g_failWord);
        return g_result;
    }
    if (k.kindBits != KIND_USB) ++slot.count;
    word = static_cast<LinkHandle>(g_instance | k.kindBits);
    return 0;
}

int32_t ModelClose(const CloseKind& c, LinkHandle link) {
    if ((static_cast<uint16_t>(link) & KIND_MASK) != c.kindBits) return ERR_KIND_MISMATCH;
    Slot& slot = g_model.slots[c.slot];
    if (slot.count > 0) --slot.count;
    if (slot.module.module < 0) return ERR_MODULE;
    ExpectCall(slot.module.module, c.entry, {static_cast<uint64_t>(static_cast<uint16_t>(link) & INSTANCE_MASK)});
    if (g_result == 0 && slot.count == 0) slot.module = FileName{};
    return g_result;
}

// ---- The configuration --------------------------------------------------------

// What a device's entry reads, and the open it leads to (-1: none, 40).
struct Template {
    const char* params;
    int open;
};
const Template kTemplates[] = {
    {"COM2", kSerial},           {"COM2 /H", kSerialH},       {"COM2 Industrial", kSerialN},
    {"COM2 MillitaryW", kWireless}, {"ISA 0x300,5", kPCCard}, {"TCP/IP IP=1.2.3.4 PORT=5", kTcpIp},
    {"USB HighSpeed", kUsb},
    // A redirect to device 150, which no configuration here describes: the
    // serial open of the entry's own block.
    {"COM150", kSerial},         {"junk", -1},                {nullptr, -1},
};
constexpr int kTemplateCount = sizeof(kTemplates) / sizeof(kTemplates[0]);
const int kDevices[] = {1, 2, 3, 4, 100, 101, 102, 103};
int g_deviceTemplate[8];

int TemplateOf(int device) {
    for (int i = 0; i < 8; ++i)
        if (kDevices[i] == device) return g_deviceTemplate[i];
    return kTemplateCount - 1;
}

// InitZEM: the open the device's entry leads to, on a block of the
// library's own (its address is taken from the call).
int32_t ModelInitZEM(int device, LinkHandle* link, LinkHandle& word) {
    const int open = kTemplates[TemplateOf(device)].open;
    if (open < 0) return ERR_BAD_CONFIG;
    const uint64_t params = g_callNext < g_callCount ? g_calls[g_callNext].args[1] : 0;
    return ModelOpen(kOpenKinds[open], link, reinterpret_cast<void*>(static_cast<uintptr_t>(params)), word);
}

// InitCommLink: the redirect first for a block naming a device; when that
// opens nothing, the serial open of the caller's block.
int32_t ModelInitCommLink(LinkHandle* link, LinkParams* block, LinkHandle& word) {
    if (block != nullptr && block->Bytes[0] >= 100 && ModelInitZEM(block->Bytes[0], link, word) == 0) return 0;
    return ModelOpen(kOpenKinds[kSerial], link, block, word);
}

// ---- Forwards -------------------------------------------------------------------

struct Words {
    Word32 a;
    uint16_t b, c;
    uint8_t n;
};
#define FX_CALL_None(name) name(h)
#define FX_CALL_W32(name) name(h, w.a)
#define FX_CALL_W32_W16_W16(name) name(h, w.a, w.b, w.c)
#define FX_CALL_W32_W8(name) name(h, w.a, w.n)
#define FX_CALL_W32_W16(name) name(h, w.a, w.b)
#define FX_CALL_W8(name) name(h, w.n)
#define FX_CALL_W8_W32(name) name(h, w.n, w.a)
#define FX_CALL_Open(name) (abort(), 0)
#define FX_FORWARD(name, group, shape) \
    []([[maybe_unused]] LinkHandle h, [[maybe_unused]] const Words& w) -> int32_t { return FX_CALL_##shape(name); },
int32_t (*const kForwards[kEntryCount])(LinkHandle, const Words&) = {ZEM_ENTRIES(FX_FORWARD)};

#define FX_SHAPE(name, group, shape) #shape,
const char* const kShapes[kEntryCount] = {ZEM_ENTRIES(FX_SHAPE)};

bool IsOwn(EntryGroup g) { return g == G::OwnSerial || g == G::OwnPCCard || g == G::OwnTcpIp || g == G::OwnUsb; }

void CheckForward(int entry, LinkHandle h, const Words& w, int32_t result) {
    const uint16_t kind = static_cast<uint16_t>(h) & KIND_MASK;
    const CloseKind* owner = CloseOfKind(kind);
    int32_t& route = g_model.routes[entry][kind >> 12];
    if (owner == nullptr) {
        Check(result == ERR_BAD_HANDLE);
        ExpectNoCall();
        return;
    }
    const Slot& slot = g_model.slots[owner->slot];
    if (g_callCount == 0 && (result == ERR_BAD_HANDLE || result == ERR_NOT_SUPPORTED)) {
        // Refused by its route: the same every time.
        Check(route == 0 || route == result);
        route = result;
        return;
    }
    Check(route == 0 || route == 1);
    route = 1;
    if (slot.module.module < 0 || slot.module.lacking == entry) {
        Check(result == ERR_NO_ENTRY);
        ExpectNoCall();
        return;
    }
    Check(result == g_result);
    const uint64_t instance = static_cast<uint16_t>(h) & INSTANCE_MASK;
    const std::string shape = kShapes[entry];
    const auto id = static_cast<EntryId>(entry);
    const int m = slot.module.module;
    if (shape == "None") ExpectCall(m, id, {instance});
    else if (shape == "W32") ExpectCall(m, id, {instance, w.a});
    else if (shape == "W32_W16_W16") ExpectCall(m, id, {instance, w.a, w.b, w.c});
    else if (shape == "W32_W8") ExpectCall(m, id, {instance, w.a, w.n});
    else if (shape == "W32_W16") ExpectCall(m, id, {instance, w.a, w.b});
    else if (shape == "W8") ExpectCall(m, id, {instance, w.n});
    else if (shape == "W8_W32") ExpectCall(m, id, {instance, w.n, w.a});
    else abort();
}

// Modules loaded in the model and in the fake loader agree.
void CheckLoaded() {
    int loaded = 0;
    for (const Slot& s : g_model.slots) loaded += s.module.module >= 0 ? 1 : 0;
    Check(loaded == g_loadedHandles);
}

void Reset() {
    for (const CloseKind& c : kCloseKinds) {
        // Close what the model still holds, with the module's consent.
        Slot& slot = g_model.slots[c.slot];
        g_result = 0;
        while (slot.module.module >= 0) {
            g_callCount = g_callNext = 0;
            const auto link = static_cast<LinkHandle>(c.kindBits | 1);
            const int32_t r = c.close != nullptr ? c.close(link) : RestoreZEM(link);
            Check(r == ModelClose(c, link));
        }
        slot.count = 0;
    }
    CheckLoaded();
    g_model = Model{};
    const char* defaults[] = {"QZLNKS32.DLL", "QZLNKI32.DLL", "QZLNKT32.DLL", "QZLNKH32.DLL",
                              "QZLNKU98.DLL", "QZLNKU2K.DLL", "QZLNKN32.DLL", "QZLNKW32.DLL"};
    for (int i = 0; i < kSetterCount; ++i) {
        Check(kSetters[i](defaults[i]) == 0);
        g_model.names[i] = defaults[i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zem::UsePlatform(&g_platform);
    Reset();
    if (size < 8) return 0;
    for (int i = 0; i < 8; ++i) {
        g_deviceTemplate[i] = data[i] % kTemplateCount;
        const char* params = kTemplates[g_deviceTemplate[i]].params;
        snprintf(g_config[i].section, sizeof(g_config[i].section), "ZEMInformation%d", kDevices[i]);
        g_config[i].params = params != nullptr ? params : "INVALID";
    }
    data += 8;
    size -= 8;

    // Sequences of up to 48 steps: longer ones find no more and cost speed.
    LinkHandle links[8] = {};
    for (int steps = 0; size >= 9 && steps < 48; data += 9, size -= 9, ++steps) {
        const uint8_t op = data[0];
        const uint32_t word = static_cast<uint32_t>(data[1] | data[2] << 8 | data[3] << 16 | data[4] << 24);
        const uint8_t pick = data[5];
        // The module's next answer: mostly success.
        g_result = data[6] < 200 ? 0 : static_cast<int32_t>(data[6]) - 200;
        g_instance = static_cast<uint16_t>(data[7] | (data[8] & 0x0F) << 8);
        g_failWrites = (data[8] & 0x10) != 0;
        g_failWord = static_cast<uint16_t>(word);
        g_callCount = g_callNext = 0;
        LinkHandle& slotLink = links[pick % 8];
        LinkHandle held = slotLink;  // what the handle word must hold after the step
        LinkHandle unheld = 0;       // for a null handle pointer
        // A handle: one the library gave out, or any word.
        const LinkHandle handle = (pick & 0x80) != 0 ? static_cast<LinkHandle>(word) : slotLink;

        switch (op % 8) {
        case 0: {  // an exported open
            static const int kExported[] = {kSerial, kPCCard, kTcpIp, kTcpIpListen, kUsb};
            const OpenKind& k = kOpenKinds[kExported[word % 5]];
            LinkParams block{};
            memcpy(&block, &word, sizeof(word));
            if (k.open == InitCommLink) block.Bytes[0] = static_cast<uint8_t>(block.Bytes[0] % 100);
            LinkHandle* link = (word & 0x100000) != 0 ? nullptr : &slotLink;
            LinkParams* params = (word & 0x200000) != 0 ? nullptr : &block;
            const int32_t r = k.open(link, params);
            Check(r == ModelOpen(k, link, params, link != nullptr ? held : unheld));
            break;
        }
        case 1: {  // a close of one kind, or RestoreZEM
            const CloseKind& c = kCloseKinds[word % 7];
            const bool generic = c.close == nullptr || (word & 0x100) != 0;
            const int32_t r = generic ? RestoreZEM(handle) : c.close(handle);
            const CloseKind* owner = generic ? CloseOfKind(static_cast<uint16_t>(handle) & KIND_MASK) : &c;
            Check(r == (owner == nullptr ? ERR_BAD_HANDLE : ModelClose(*owner, handle)));
            break;
        }
        case 2:
        case 3:
        case 4: {  // a forward
            int entry = word % kEntryCount;
            while (IsOwn(kEntries[entry].group)) entry = (entry + 1) % kEntryCount;
            const Words w{static_cast<Word32>(word) * 2654435761u, static_cast<uint16_t>(word >> 8),
                          static_cast<uint16_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
            const int32_t r = kForwards[entry](handle, w);
            CheckForward(entry, handle, w, r);
            break;
        }
        case 5: {  // a setting
            const int setter = word % (kSetterCount + 1);
            std::string name;
            switch (pick % 4) {
            case 0: name = "fx" + std::to_string(word >> 8 & 3); break;
            case 1: name = "fx" + std::to_string(word >> 8 & 3) + "-" + std::to_string((word >> 10) % kEntryCount); break;
            case 2: name = "no_such_module"; break;
            default: name.assign(word >> 8 & 1 ? 80 : 27 + (word >> 9 & 1), 'n'); break;
            }
            if (setter == kSetterCount) {
                const int32_t r = SetINIFile(name.c_str());
                Check(r == (name.size() <= 27 ? 0 : ERR_BAD_CONFIG));
            } else {
                const int32_t r = kSetters[setter](name.c_str());
                Check(r == (name.size() <= 79 ? 0 : ERR_MODULE));
                if (r == 0) g_model.names[setter] = name;
            }
            break;
        }
        case 6: {  // InitZEM on the configuration, also on devices it lacks
            const int device = kDevices[word % 8] + ((word & 0x100) != 0 ? 50 : 0);
            LinkHandle* link = (word & 0x200) != 0 ? nullptr : &slotLink;
            const int32_t r = InitZEM(link, static_cast<int16_t>(device));
            Check(r == ModelInitZEM(device, link, link != nullptr ? held : unheld));
            break;
        }
        case 7: {  // InitCommLink whose block names a device
            LinkParams block{};
            block.Bytes[0] = static_cast<uint8_t>(kDevices[4 + word % 4] + ((word & 0x100) != 0 ? 50 : 0));
            block.Bytes[1] = static_cast<uint8_t>(word >> 8);
            const int32_t r = InitCommLink(&slotLink, &block);
            Check(r == ModelInitCommLink(&slotLink, &block, held));
            break;
        }
        }
        ExpectNoCall();
        Check(slotLink == held);
        CheckLoaded();
    }
    return 0;
}
