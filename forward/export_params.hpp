// SPDX-License-Identifier: Apache-2.0
// An export's parameter and argument lists, from its entry's: the caller's
// link handle where the module gets its instance number, the further
// arguments as they are.
#pragma once

#include "zemlink_entries.h"

// ZEM_EXPORT_PARAMS(ZEM_PARAMS_W32) is "LinkHandle link, Word32 a".
#define ZEM_EXPORT_PARAMS(...) ZEM_EXPORT_PARAMS_(__VA_ARGS__)
#define ZEM_EXPORT_PARAMS_(instance, ...) LinkHandle link __VA_OPT__(, ) __VA_ARGS__

// ZEM_EXPORT_ARGS(ZEM_ARGS_W32) is "link, a".
#define ZEM_EXPORT_ARGS(...) ZEM_EXPORT_ARGS_(__VA_ARGS__)
#define ZEM_EXPORT_ARGS_(instance, ...) link __VA_OPT__(, ) __VA_ARGS__
