// SPDX-License-Identifier: Apache-2.0
// The route tables of the forwarders: for each of the sixteen values of a
// handle's kind bits, the slot whose module serves the call, or the result
// that refuses it before any module is consulted. Routes are constant data;
// nothing changes them at run time.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/link_handle.hpp"

namespace zem {

// What a route does with one kind value: below kSlotCount, the slot whose
// module serves the call; otherwise the refusal code itself, ERR_BAD_HANDLE
// or ERR_NOT_SUPPORTED. One byte, so that a forward decides with one load
// and one compare.
struct RouteOutcome {
    uint8_t value;
    constexpr bool IsRefusal() const { return value >= kSlotCount; }
};
static_assert(ERR_BAD_HANDLE >= kSlotCount && ERR_NOT_SUPPORTED >= kSlotCount, "a refusal code is never a slot");

struct Route {
    RouteOutcome outcomes[16];  // indexed by KindIndex(kind bits)
};

namespace route_building {

constexpr Route RefuseAll(int32_t refusal) {
    Route route{};
    for (RouteOutcome& outcome : route.outcomes) outcome = {static_cast<uint8_t>(refusal)};
    return route;
}

// Each kind of the given slots goes to its own slot.
constexpr Route Serve(Route route, std::initializer_list<ModuleSlot> slots) {
    for (ModuleSlot slot : slots)
        route.outcomes[KindIndex(kSlotKindBits[SlotIndex(slot)])] = {static_cast<uint8_t>(SlotIndex(slot))};
    return route;
}

constexpr Route Refuse(Route route, std::initializer_list<uint16_t> kinds, int32_t refusal) {
    for (uint16_t kind : kinds) route.outcomes[KindIndex(kind)] = {static_cast<uint8_t>(refusal)};
    return route;
}

using S = ModuleSlot;

// Every kind of the list of kinds to its own slot.
constexpr Route ServeEveryKind(Route route) {
    for (const KindInfo& kind : kKinds) route.outcomes[KindIndex(kind.bits)] = {static_cast<uint8_t>(SlotIndex(kind.slot))};
    return route;
}

// Every kind to its own slot; the kind values that name no kind (0x6000,
// 0x7000, 0x9000 to 0xF000) are bad handles.
inline constexpr Route kStandardRoute = ServeEveryKind(RefuseAll(ERR_BAD_HANDLE));

// The calls whose entries a serial-N module need not have: that kind is
// never served by them.
inline constexpr Route kNoSerialNRoute = Refuse(kStandardRoute, {KIND_SERIAL_N}, ERR_NOT_SUPPORTED);

// A PC card or USB adapter has no baud rate to set: for those kinds the
// handle is a bad one for this call.
inline constexpr Route kBaudRoute = Refuse(kStandardRoute, {KIND_PCCARD, KIND_USB}, ERR_BAD_HANDLE);

// Only USB, serial-H and TCP/IP adapters have the extended mailboxes; every
// other kind is a bad handle here, serial N included.
inline constexpr Route kExtendedRoute = Serve(RefuseAll(ERR_BAD_HANDLE), {S::Usb, S::SerialH, S::TcpIp});

}  // namespace route_building

using route_building::kBaudRoute;
using route_building::kExtendedRoute;
using route_building::kNoSerialNRoute;
using route_building::kStandardRoute;

}  // namespace zem
