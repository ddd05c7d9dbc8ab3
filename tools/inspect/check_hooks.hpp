// SPDX-License-Identifier: Apache-2.0
// The checker's view of a module's entries: while hooks are in place, the
// library finds, in place of each entry the module exports, a hook that
// counts the call, keeps the handle word an open entry wrote and, on
// 32-bit Windows, measures how many bytes of arguments the entry removed
// from the stack. The library itself runs unchanged around them.
#pragma once

#include <cstdint>

#include "core/entry_ids.hpp"
#include "core/platform.hpp"

namespace zem::inspect {

struct EntryRecord {
    uint32_t calls = 0;
    int32_t removedBytes = -1;  // of the last call; -1 where not measured
};

// Puts the hooks in place of the operating system's loader for the
// library, and the records back to zero; RemoveEntryHooks undoes it.
void InstallEntryHooks();
void RemoveEntryHooks();

EntryRecord RecordOf(EntryId id);

// The entry that was running when the library unloaded its module (it
// closed the kind's last link through the library), once; null when none.
// The unload is put off until the entry has returned.
const char* TakeUnloadUnderEntry();

// The hook of an entry the loaded module exports, which calls it as the
// library would (for calls the library itself never makes, such as a
// close of an instance never given out); null otherwise.
EntryAddress HookOf(EntryId id);

// The handle word as the last open entry left it, before the library set
// the kind bits; false when no open entry has returned since the install.
bool LastHandleWritten(uint16_t* word);

// Whether stack use is measured on this target (32-bit Windows only: the
// entries remove their own arguments there).
bool MeasuresStack();

// The bytes an entry removes by its prototype: four per argument.
int ExpectedStackBytes(EntryId id);

}  // namespace zem::inspect
