// SPDX-License-Identifier: Apache-2.0
// Which entries have a forwarder: every entry but the open and close
// entries, which have exports of their own. ZEM_IF_FORWARDED(group, ...)
// gives what follows the group for an entry of a forwarded call set, and
// nothing for the others, so that a table over the entry list can keep
// the forwarders alone:
//   #define ROW(name, group, shape) ZEM_IF_FORWARDED(group, {#name},)
#pragma once

#include "zemlink_entries.h"

#define ZEM_IF_FORWARDED(group, ...) ZEM_IF_FORWARDED_##group(__VA_ARGS__)
#define ZEM_IF_FORWARDED_OwnSerial(...)
#define ZEM_IF_FORWARDED_OwnPCCard(...)
#define ZEM_IF_FORWARDED_OwnTcpIp(...)
#define ZEM_IF_FORWARDED_OwnUsb(...)
#define ZEM_IF_FORWARDED_Baud(...) __VA_ARGS__
#define ZEM_IF_FORWARDED_Common(...) __VA_ARGS__
#define ZEM_IF_FORWARDED_Full(...) __VA_ARGS__
#define ZEM_IF_FORWARDED_Extended(...) __VA_ARGS__
#define ZEM_IF_FORWARDED_Rm(...) __VA_ARGS__
