// SPDX-License-Identifier: Apache-2.0
// Every reason the library gives for refusing a module, worded once: the
// debug log writes them and the inspector shows them (the configuration
// reader's are in links/config_reasons.hpp). Each is written into a fixed
// buffer, so that the library's log allocates nothing.
#pragma once

#include <cstdint>

#include "core/entry_ids.hpp"
#include "core/link_handle.hpp"
#include "core/module_header.hpp"
#include "core/platform.hpp"
#include "core/os/paths.hpp"
#include "core/os/text_buffer.hpp"

namespace zem {

// "a 64-bit module; this library is 32-bit", and the like; nothing when the
// two are the same.
void AddMachineMismatch(TextBuffer& out, const ModuleMachine& module);

// The export a 32-bit Windows compiler makes of an entry that is not
// exported by its plain name ("Name@N" or "_Name@N"), copied into out;
// false when the module has neither.
bool FindDecoratedExport(Platform& platform, ModuleHandle module, EntryId entry, char* out, uint32_t size);

// Required entries exported only decorated; list: "ReadZEMChecksum as
// ReadZEMChecksum@4, ..." Gives the fix.
void AddDecoratedExports(TextBuffer& out, const char* list);

// Required entries exported only under C++ names; list: "InitCommLink as
// _Z12InitCommLinkPtPv, ..." Gives the fix.
void AddCxxExports(TextBuffer& out, const char* list);

// The reason for a module file that is this library itself.
void AddThisLibrary(TextBuffer& out);

// What a loader without RTLD_DEEPBIND means for a module's own calls.
void AddNotSelfBound(TextBuffer& out);

// For a module name without a folder that the loader did not find: if the
// current folder holds the file, that the Linux loader does not look
// there, with the fix. Nothing elsewhere: Windows looks there too.
void AddBareNameInCurrentFolder(TextBuffer& out, const char* fileName);

// The entries a module calls through the dynamic linker although it
// defines them itself (names separated by ", "), with the fix.
void AddInterposition(TextBuffer& out, const char* entries);

}  // namespace zem
