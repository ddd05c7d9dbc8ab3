// SPDX-License-Identifier: Apache-2.0
/* zemlink_module.h alone in a C source, as a module writer includes it.
   The test loads this module and holds what the header gives against the
   library's own tables. */
#include <zemlink_module.h>

/* Entries the open at index open requires, by the header's data. */
ZEM_MODULE_EXPORT int KitRequiredCount(int open) {
    int count = 0;
    for (int i = 0; i < ZEM_ENTRY_COUNT; ++i) count += ZEM_OPEN_REQUIRES(&zem_open_info[open], i) ? 1 : 0;
    return count;
}

ZEM_MODULE_EXPORT const ZemOpenInfo* KitOpenInfo(int open) { return &zem_open_info[open]; }
ZEM_MODULE_EXPORT const char* KitEntryName(int entry) { return zem_entry_info[entry].name; }

ZEM_MODULE_ENTRY(LoadZEMBuffer)(uint16_t instance, Word32 buffer, uint16_t address, uint16_t length) {
    return (int32_t)(instance + buffer + address + length);
}
