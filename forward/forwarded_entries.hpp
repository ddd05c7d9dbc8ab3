// SPDX-License-Identifier: Apache-2.0
// Which entries have a forwarder: those of a group with a route
// (ZEM_ROUTE_<group> of zemlink_entries.h), every entry but the open and
// close entries, which have exports of their own. ZEM_IF_FORWARDED(group,
// ...) gives what follows the group for a forwarded entry and nothing for
// the others, so that a table over the entry list can keep the forwarders
// alone:
//   #define ROW(name, group, shape) ZEM_IF_FORWARDED(group, {#name},)
#pragma once

#include "zemlink_entries.h"

#define ZEM_IF_FORWARDED(group, ...) ZEM_ROUTE_##group(ZEM_IF_FORWARDED_KEEP, ~, (__VA_ARGS__))
#define ZEM_IF_FORWARDED_KEEP(route, unused, kept) ZEM_IF_FORWARDED_UNWRAP kept
#define ZEM_IF_FORWARDED_UNWRAP(...) __VA_ARGS__
