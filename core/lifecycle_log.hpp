// SPDX-License-Identifier: Apache-2.0
// The module lifecycle's lines for the debug switch: module loads and the
// loader's reasons, refused modules, the result of each open and close,
// unloads, and refused file names. Each writes nothing while the switch is
// off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/link_handle.hpp"
#include "core/open_table.hpp"
#include "core/platform.hpp"

namespace zem {

// A load open is about to make, so that a module that ends the process
// while it loads is the last thing named.
void LogLoadStart(const OpenOperation& open, const char* fileName);
// A load just made by open: the name as set and the file loaded, or
// (module null) the loader's reason.
void LogModuleLoad(const OpenOperation& open, const char* fileName, ModuleHandle module);
// The check of open refused the module, still loaded: why, entry by entry,
// or that the file is the library itself (IsZemlinkLibrary).
void LogModuleRefused(const OpenOperation& open, const char* fileName, ModuleHandle module, bool libraryItself);
void LogUnload(ModuleSlot slot, ModuleHandle module);

// What the module's open entry answered (link as it left it).
void LogOpenResult(const OpenOperation& open, const LinkHandle* link, int32_t result);
// A close the library answered itself (a handle of another kind); returns
// result, so that a return can log.
int32_t LogCloseResult(const CloseOperation& close, LinkHandle link, int32_t result);
// What the module's close entry answered, with the links of the kind still
// counted after this close lowered the count.
void LogModuleClose(const CloseOperation& close, LinkHandle link, int32_t result, int64_t linksCounted);
// A close of a kind whose module is not loaded; returns ERR_MODULE.
int32_t LogCloseWithoutModule(const CloseOperation& close, LinkHandle link);

// A file-name setting refused name (null, or longer than longest) and kept
// current.
void LogRefusedName(const char* setting, const char* name, size_t longest, const char* current);

}  // namespace zem
