// SPDX-License-Identifier: Apache-2.0
// What each of the 51 forwarders must do, written out from the rules and
// apart from the library's lists: the widths of its arguments after the
// handle, and for each kind the slot it reaches or the refusal it gives.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/expected_kinds.hpp"

namespace zem::expected {

inline constexpr int kBadHandle = 33;    // ERR_BAD_HANDLE
inline constexpr int kNotSupported = 26;  // ERR_NOT_SUPPORTED

struct Forwarder {
    const char* name;
    const char* widths;  // after the handle, in the caller's order: "32 16 16"
    int byKind[kKindCount];  // in slot order: the slot reached, or a refusal
};

namespace table {
constexpr int B = kBadHandle;
constexpr int N = kNotSupported;
// clang-format off
inline constexpr Forwarder kForwarders[] = {
    //                                               serial PCcard TCP/IP serialH USB serialN wireless
    {"InitDataLink",                  "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"CheckDataLink",                 "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"LoadZEMBuffer",                 "32 16 16",  {   0,    1,     2,     3,     4,    5,     6 }},
    {"ReadZEMBuffer",                 "32 16 16",  {   0,    1,     2,     3,     4,    5,     6 }},
    {"LoadMailBox",                   "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"UnloadMailBox",                 "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"ReceiveMailBox",                "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"TransmitMailBox",               "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"TransmitMailBoxAsync",          "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateTransmitMailBox",         "32 8",      {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateTransmitMailBoxAsync",    "32 8",      {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateTransMailBoxData",        "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateTransMailBoxDataAsync",   "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateReceiveMailBox",          "32 8",      {   0,    1,     2,     3,     4,    N,     6 }},
    {"UpdateReceiveMailBoxAsync",     "32 8",      {   0,    1,     2,     3,     4,    N,     6 }},
    {"GoToLoader",                    "",          {   0,    1,     2,     3,     4,    5,     6 }},
    {"LoadTimer",                     "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"EnableTimerInterrupt",          "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"SuspendTimerInterrupt",         "",          {   0,    1,     2,     3,     4,    N,     6 }},
    {"PauseTimer",                    "",          {   0,    1,     2,     3,     4,    5,     6 }},
    {"ResumeTimer",                   "",          {   0,    1,     2,     3,     4,    5,     6 }},
    {"RequestTimerValue",             "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"ReadZEMChecksum",               "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"ConfigureTransportProtocol",    "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"SetBaudRate",                   "32",        {   0,    B,     2,     3,     B,    5,     6 }},
    {"ResetZEM",                      "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"WriteDisplay",                  "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"InitDisplay",                   "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"SendBuffer",                    "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"SetDecodeCallback",             "32",        {   0,    1,     2,     3,     4,    N,     6 }},
    {"StoreDataLink",                 "8",         {   0,    1,     2,     3,     4,    N,     6 }},
    {"RestoreDataLink",               "8",         {   0,    1,     2,     3,     4,    N,     6 }},
    {"DisableDataLink",               "8",         {   0,    1,     2,     3,     4,    N,     6 }},
    {"ReadDataLink",                  "8 32",      {   0,    1,     2,     3,     4,    N,     6 }},
    {"LoadMailBoxExt",                "32",        {   B,    B,     2,     3,     4,    B,     B }},
    {"UnloadMailBoxExt",              "32",        {   B,    B,     2,     3,     4,    B,     B }},
    {"ReceiveMailBoxExt",             "32",        {   B,    B,     2,     3,     4,    B,     B }},
    {"TransmitMailBoxExt",            "32",        {   B,    B,     2,     3,     4,    B,     B }},
    {"TransmitMailBoxAsyncExt",       "32",        {   B,    B,     2,     3,     4,    B,     B }},
    {"UpdateReceiveMailBoxExt",       "32 16",     {   B,    B,     2,     3,     4,    B,     B }},
    {"UpdateReceiveMailBoxAsyncExt",  "32 16",     {   B,    B,     2,     3,     4,    B,     B }},
    {"UpdateTransmitMailBoxExt",      "32 16",     {   B,    B,     2,     3,     4,    B,     B }},
    {"UpdateTransmitMailBoxAsyncExt", "32 16",     {   B,    B,     2,     3,     4,    B,     B }},
    {"ConfigureProtocol",             "8 32",      {   B,    B,     2,     3,     4,    B,     B }},
    {"InitDataLinkRM",                "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"SendMessageRM",                 "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"SetFilterRM",                   "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"DiscardFilterRM",               "8",         {   0,    1,     2,     3,     4,    5,     6 }},
    {"ClearTimerRM",                  "",          {   0,    1,     2,     3,     4,    5,     6 }},
    {"ReadTimerRM",                   "32",        {   0,    1,     2,     3,     4,    5,     6 }},
    {"ResetZEMRM",                    "32",        {   0,    1,     2,     3,     4,    5,     6 }},
};
// clang-format on
}  // namespace table
using table::kForwarders;

// The forwarder of this name, or null.
inline const Forwarder* FindForwarder(const std::string& name) {
    for (const Forwarder& f : kForwarders)
        if (name == f.name) return &f;
    return nullptr;
}

inline std::vector<int> WidthsOf(const Forwarder& f) {
    std::istringstream in(f.widths);
    std::vector<int> widths;
    for (int width = 0; in >> width;) widths.push_back(width);
    return widths;
}

// For one of the sixteen kind values (the handle's bits 15..12): the slot
// the call reaches, or the refusal; every value that names no kind is
// refused as a bad handle.
inline int OutcomeOf(const Forwarder& f, int kindValue) {
    const int slot = SlotOfKindValue(kindValue);
    return slot < 0 ? kBadHandle : f.byKind[slot];
}

// The bytes a call's arguments take on the stack of 32-bit Windows, one
// four-byte word each: the handle (the module gets its instance number in
// its place) and the further arguments.
inline int StackBytesOf(const Forwarder& f) { return 4 * (1 + static_cast<int>(WidthsOf(f).size())); }

// The entries no forwarder calls: an open entry takes the handle word's
// and the block's addresses, a close entry the instance number.
struct OwnEntry {
    const char* name;
    int stackBytes;
};
inline constexpr OwnEntry kOwnEntries[] = {
    {"InitCommLink", 8}, {"InitPCCard", 8}, {"InitTCP_IP", 8}, {"InitTCP_IPListen", 8}, {"InitUSBLink", 8},
    {"RestoreCommLink", 4}, {"RestorePCCard", 4}, {"RestoreTCP_IP", 4}, {"RestoreUSBLink", 4},
};

inline bool IsSlot(int outcome) { return outcome >= 0 && outcome < kKindCount; }

}  // namespace zem::expected
