// SPDX-License-Identifier: Apache-2.0
// One pointer per thread for the library's own use, kept in the system's
// thread slots (TlsAlloc on Windows, a pthread key elsewhere), never in the
// compiler's thread-local storage: a DLL loaded at run time gets none of
// that on Windows XP and older.
#pragma once

namespace zem {

// The calling thread's pointer; null when it has none or the system had no
// slot to give.
void* ThreadSlotValue();
// False when the system had no slot to give: the caller keeps the value.
bool SetThreadSlotValue(void* value);

// Defined by the slot's user, called by the operating-system layer: a
// thread that ends with its pointer set (value not null), and the
// library's unload from a process that goes on.
void ReleaseThreadValue(void* value);
void ReleaseAllThreadValues();

}  // namespace zem
