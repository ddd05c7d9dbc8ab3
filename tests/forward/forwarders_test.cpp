// SPDX-License-Identifier: Apache-2.0
// Every forwarder on the fake loader, against every one of the sixteen
// values of the kind bits. The forwarders, their entries and argument
// shapes come from the entry list; the route each one must follow is
// written out below, kind by kind, independently of the library's tables.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/entry_table.hpp"
#include "forward/forwarded_entries.hpp"
#include "tests/support/fake_platform.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

// ---- What each forwarder must do, kind by kind --------------------------

constexpr int B = ERR_BAD_HANDLE;
constexpr int N = ERR_NOT_SUPPORTED;

// Columns: the seven kinds, in slot order. A number 0..6 is the slot the
// call must reach; B and N are the refusals. The kind values that name no
// kind are refused with B by every forwarder.
struct ExpectedRoute {
    const char* name;
    int byKind[7];
};

// clang-format off
const ExpectedRoute kExpectedRoutes[] = {
    //                                  serial PCcard TCP/IP serialH USB serialN wireless
    {"InitDataLink",                  {   0,    1,     2,     3,     4,    5,     6 }},
    {"CheckDataLink",                 {   0,    1,     2,     3,     4,    5,     6 }},
    {"LoadZEMBuffer",                 {   0,    1,     2,     3,     4,    5,     6 }},
    {"ReadZEMBuffer",                 {   0,    1,     2,     3,     4,    5,     6 }},
    {"LoadMailBox",                   {   0,    1,     2,     3,     4,    5,     6 }},
    {"UnloadMailBox",                 {   0,    1,     2,     3,     4,    5,     6 }},
    {"ReceiveMailBox",                {   0,    1,     2,     3,     4,    5,     6 }},
    {"TransmitMailBox",               {   0,    1,     2,     3,     4,    N,     6 }},
    {"TransmitMailBoxAsync",          {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateTransmitMailBox",         {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateTransmitMailBoxAsync",    {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateTransMailBoxData",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateTransMailBoxDataAsync",   {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateReceiveMailBox",          {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateReceiveMailBoxAsync",     {   0,    1,     2,     3,     4,    N,     6 }},
    {"GoToLoader",                    {   0,    1,     2,     3,     4,    5,     6 }},
    {"LoadTimer",                     {   0,    1,     2,     3,     4,    5,     6 }},
    {"EnableTimerInterrupt",          {   0,    1,     2,     3,     4,    N,     6 }},
    {"SuspendTimerInterrupt",         {   0,    1,     2,     3,     4,    N,     6 }},
    {"PauseTimer",                    {   0,    1,     2,     3,     4,    5,     6 }},
    {"ResumeTimer",                   {   0,    1,     2,     3,     4,    5,     6 }},
    {"RequestTimerValue",             {   0,    1,     2,     3,     4,    5,     6 }},
    {"ReadZEMChecksum",               {   0,    1,     2,     3,     4,    N,     6 }},
    {"ConfigureTransportProtocol",    {   0,    1,     2,     3,     4,    N,     6 }},
    {"SetBaudRate",                   {   0,    B,     2,     3,     B,    5,     6 }},
    {"ResetZEM",                      {   0,    1,     2,     3,     4,    5,     6 }},
    {"WriteDisplay",                  {   0,    1,     2,     3,     4,    N,     6 }},
    {"InitDisplay",                   {   0,    1,     2,     3,     4,    N,     6 }},
    {"SendBuffer",                    {   0,    1,     2,     3,     4,    N,     6 }},
    {"SetDecodeCallback",             {   0,    1,     2,     3,     4,    N,     6 }},
    {"StoreDataLink",                 {   0,    1,     2,     3,     4,    N,     6 }},
    {"RestoreDataLink",               {   0,    1,     2,     3,     4,    N,     6 }},
    {"DisableDataLink",               {   0,    1,     2,     3,     4,    N,     6 }},
    {"ReadDataLink",                  {   0,    1,     2,     3,     4,    N,     6 }},
    {"LoadMailBoxExt",                {   B,    B,     2,     3,     4,    B,     B }},
    {"UnloadMailBoxExt",              {   B,    B,     2,     3,     4,    B,     B }},
    {"ReceiveMailBoxExt",             {   B,    B,     2,     3,     4,    B,     B }},
    {"TransmitMailBoxExt",            {   B,    B,     2,     3,     4,    B,     B }},
    {"TransmitMailBoxAsyncExt",       {   B,    B,     2,     3,     4,    B,     B }},
    {"UpdateReceiveMailBoxExt",       {   B,    B,     2,     3,     4,    B,     B }},
    {"UpdateReceiveMailBoxAsyncExt",  {   B,    B,     2,     3,     4,    B,     B }},
    {"UpdateTransmitMailBoxExt",      {   B,    B,     2,     3,     4,    B,     B }},
    {"UpdateTransmitMailBoxAsyncExt", {   B,    B,     2,     3,     4,    B,     B }},
    {"ConfigureProtocol",             {   B,    B,     2,     3,     4,    B,     B }},
    {"InitDataLinkRM",                {   0,    1,     2,     3,     4,    5,     6 }},
    {"SendMessageRM",                 {   0,    1,     2,     3,     4,    5,     6 }},
    {"SetFilterRM",                   {   0,    1,     2,     3,     4,    5,     6 }},
    {"DiscardFilterRM",               {   0,    1,     2,     3,     4,    5,     6 }},
    {"ClearTimerRM",                  {   0,    1,     2,     3,     4,    5,     6 }},
    {"ReadTimerRM",                   {   0,    1,     2,     3,     4,    5,     6 }},
    {"ResetZEMRM",                    {   0,    1,     2,     3,     4,    5,     6 }},
};
// clang-format on

// The kind bits of the seven columns, in slot order.
constexpr uint16_t kColumnKindBits[7] = {0x0000, 0x8000, 0x2000, 0x4000, 0x1000, 0x3000, 0x5000};

// What the forwarder must do for one of the sixteen kind values: a slot
// 0..6, or a refusal code.
int ExpectedOutcome(const ExpectedRoute& route, int kindIndex) {
    for (int column = 0; column < 7; ++column)
        if (kColumnKindBits[column] >> 12 == kindIndex) return route.byKind[column];
    return B;
}

bool IsSlot(int outcome) { return outcome >= 0 && outcome < 7; }

// ---- The forwarders, from the entry list ------------------------------

// Calls an export with the handle and the further arguments taken from
// values, each converted to the export's own parameter type.
template <typename Fn>
struct ExportCall;
template <typename... P>
struct ExportCall<int32_t(ZEM_CALL*)(LinkHandle, P...)> {
    template <int32_t(ZEM_CALL* fn)(LinkHandle, P...), size_t... I>
    static int32_t Call(LinkHandle link, const Word32* values, std::index_sequence<I...>) {
        return fn(link, static_cast<P>(values[I])...);
    }
    template <int32_t(ZEM_CALL* fn)(LinkHandle, P...)>
    static int32_t Invoke(LinkHandle link, const Word32* values) {
        return Call<fn>(link, values, std::index_sequence_for<P...>{});
    }
};

struct Forwarder {
    EntryId id;
    const char* name;
    const char* shape;  // the widths of the arguments after the handle
    int32_t (*invoke)(LinkHandle link, const Word32* values);
};

#define FORWARDER(name, shape) \
    {EntryId::name, #name, #shape, &ExportCall<decltype(&::name)>::Invoke<&::name>},
#define FORWARDER_ROW(name, group, shape) ZEM_IF_FORWARDED(group, FORWARDER(name, shape))
const Forwarder kForwarders[] = {ZEM_ENTRIES(FORWARDER_ROW)};

const ExpectedRoute& RouteOf(const Forwarder& f) {
    for (const ExpectedRoute& route : kExpectedRoutes)
        if (route.name == std::string(f.name)) return route;
    ADD_FAILURE() << f.name << " has no expected route";
    return kExpectedRoutes[0];
}

// The widths of the arguments after the handle, from the shape's name
// ("None", "W32_W16_W16", ...).
std::vector<int> WidthsOf(const std::string& shape) {
    std::vector<int> widths;
    if (shape == "None") return widths;
    for (size_t at = 0; at < shape.size();) {
        const size_t end = shape.find('_', at);
        widths.push_back(std::stoi(shape.substr(at + 1, end - at - 1)));
        at = end == std::string::npos ? shape.size() : end + 1;
    }
    return widths;
}

// The further arguments: every bit of a 32-bit value (pointer-sized on a
// 64-bit build) set somewhere, the top bit of every narrow value set, and a
// different low byte in each position so that an order mistake shows.
const Word32 kValues[3] = {
    static_cast<Word32>(0xF1E2D3C4B5A6C788ull),
    static_cast<Word32>(0xE1D2C3B4A596F799ull),
    static_cast<Word32>(0xD1C2B3A49586E7AAull),
};

// What the module entry must receive: the instance, then each value at
// its width.
std::vector<uint64_t> ExpectedArgs(const Forwarder& f, uint16_t instance) {
    std::vector<uint64_t> args{instance};
    const std::vector<int> widths = WidthsOf(f.shape);
    for (size_t i = 0; i < widths.size(); ++i) {
        const uint64_t value = kValues[i];
        args.push_back(widths[i] == 8 ? (value & 0xFF) : widths[i] == 16 ? (value & 0xFFFF) : value);
    }
    return args;
}

// Kind bits, bits 11..9 all set (a module must never see them), and an
// instance number that differs from kind to kind.
LinkHandle HandleOf(int kindIndex, uint16_t instance) {
    return static_cast<LinkHandle>(static_cast<uint16_t>(kindIndex << 12 | 0x0E00 | instance));
}
uint16_t InstanceFor(int kindIndex) { return static_cast<uint16_t>((0x1A5 + 0x3B * kindIndex) & INSTANCE_MASK); }

std::string SlotFile(int slot) { return "module" + std::to_string(slot) + ".dll"; }

// Every slot holds a module of its own: fake module i sits in slot i.
class Forwarders : public FakeLoaderTest {
protected:
    void LoadEverySlot(FakePlatform& platform) {
        for (int slot = 0; slot < kSlotCount; ++slot)
            LoadEntryRow(static_cast<ModuleSlot>(slot), platform.OpenModule(SlotFile(slot).c_str()));
    }
    void AddSlotModules(FakePlatform& platform) {
        for (int slot = 0; slot < kSlotCount; ++slot) platform.AddModule(SlotFile(slot));
    }
};

TEST_F(Forwarders, TheExpectedRoutesNameExactlyTheForwardersOfTheEntryList) {
    std::map<std::string, int> rows;
    for (const ExpectedRoute& route : kExpectedRoutes) ++rows[route.name];
    for (const Forwarder& f : kForwarders) EXPECT_EQ(rows[f.name], 1) << f.name;
    for (const auto& [name, count] : rows) {
        bool isForwarder = false;
        for (const Forwarder& f : kForwarders) isForwarder |= name == f.name;
        EXPECT_TRUE(isForwarder) << name << " is not a forwarder of the entry list";
    }
}

// One call per forwarder and kind value: a refusal without any module call,
// or exactly one call of the routed slot's entry with the instance and the
// arguments at their widths, and that entry's result handed back.
TEST_F(Forwarders, EveryForwarderRoutesEachOfTheSixteenKindValues) {
    AddSlotModules(fake);
    for (const Forwarder& f : kForwarders)
        for (int slot = 0; slot < kSlotCount; ++slot)
            fake.SetResult(SlotFile(slot), f.id, -(1000 * (slot + 1) + EntryIndex(f.id)));
    LoadEverySlot(fake);

    for (const Forwarder& f : kForwarders) {
        for (int kind = 0; kind < 16; ++kind) {
            SCOPED_TRACE(std::string(f.name) + " on kind value " + std::to_string(kind));
            const uint16_t instance = InstanceFor(kind);
            fake.calls.clear();
            const int32_t result = f.invoke(HandleOf(kind, instance), kValues);
            const int outcome = ExpectedOutcome(RouteOf(f), kind);
            if (!IsSlot(outcome)) {
                EXPECT_EQ(result, outcome);
                EXPECT_TRUE(fake.calls.empty()) << "a refused call reached a module";
                continue;
            }
            EXPECT_EQ(result, -(1000 * (outcome + 1) + EntryIndex(f.id)));
            ASSERT_EQ(fake.calls.size(), 1u);
            EXPECT_EQ(fake.calls[0].module, outcome) << "the call reached another slot's module";
            EXPECT_EQ(fake.calls[0].entry, f.id);
            EXPECT_EQ(fake.calls[0].args, ExpectedArgs(f, instance));
        }
    }
}

// A routed kind whose cell is empty gives ERR_NO_ENTRY and calls nothing:
// with no module in any slot, and with a module in the routed slot that
// lacks the entry while every other slot's module has it.
TEST_F(Forwarders, AnEmptyCellGivesNoEntryWithoutCallingAnyModule) {
    for (const Forwarder& f : kForwarders) {
        FakePlatform platform;
        AddSlotModules(platform);
        platform.AddModule("lacking.dll", {f.name});
        for (int kind = 0; kind < 16; ++kind) {
            const int slot = ExpectedOutcome(RouteOf(f), kind);
            if (!IsSlot(slot)) continue;
            SCOPED_TRACE(std::string(f.name) + " on kind value " + std::to_string(kind));
            ResetLibraryState();
            EXPECT_EQ(f.invoke(HandleOf(kind, 1), kValues), ERR_NO_ENTRY) << "no module loaded";

            LoadEverySlot(platform);
            LoadEntryRow(static_cast<ModuleSlot>(slot), platform.OpenModule("lacking.dll"));
            EXPECT_EQ(f.invoke(HandleOf(kind, 1), kValues), ERR_NO_ENTRY) << "the module lacks the entry";
            EXPECT_TRUE(platform.calls.empty());
        }
        ResetLibraryState();
    }
}

// The library's own codes, and the extremes, come back from a module as
// the module gave them.
TEST_F(Forwarders, AModuleResultComesBackUnchanged) {
    AddSlotModules(fake);
    LoadEverySlot(fake);
    const int32_t results[] = {0, -1, INT32_MIN, INT32_MAX, ERR_NO_ENTRY, ERR_NOT_SUPPORTED, ERR_BAD_HANDLE};
    for (const Forwarder& f : kForwarders) {
        for (int kind = 0; kind < 16; ++kind) {
            const int slot = ExpectedOutcome(RouteOf(f), kind);
            if (!IsSlot(slot)) continue;
            for (int32_t result : results) {
                fake.SetResult(SlotFile(slot), f.id, result);
                EXPECT_EQ(f.invoke(HandleOf(kind, 7), kValues), result) << f.name << " on kind value " << kind;
            }
        }
    }
}

}  // namespace
}  // namespace zem::test
