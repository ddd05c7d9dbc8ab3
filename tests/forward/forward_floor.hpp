// SPDX-License-Identifier: Apache-2.0
// The floor under every forward: for each module entry, an exported
// function of the entry's own parameters that does nothing but jump
// through one cell to it. A program calls it by name, as it calls the
// library's exports, so that the two differ only in what the forward does
// on the way.
#pragma once

#include "zemlink_entries.h"

#if defined(_WIN32) && defined(ZEM_FLOOR_BUILD)
#  define ZEM_FLOOR_API __declspec(dllexport)
#elif defined(_WIN32)
// Not dllimport: a program reaches the floors, as the library's exports,
// through the import library's stubs.
#  define ZEM_FLOOR_API
#else
#  define ZEM_FLOOR_API __attribute__((visibility("default")))
#endif

extern "C" {

// Sets the cell of the entry with this index in the entry list.
ZEM_FLOOR_API void SetFloorEntry(int entryIndex, void (*entry)());

#define ZEM_FLOOR_DECLARATION(name, group, shape) \
    ZEM_FLOOR_API int32_t ZEM_CALL Floor_##name(ZEM_PARAMS_##shape);
ZEM_ENTRIES(ZEM_FLOOR_DECLARATION)
#undef ZEM_FLOOR_DECLARATION

}  // extern "C"
