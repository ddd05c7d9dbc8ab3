// SPDX-License-Identifier: Apache-2.0
// The debug switch ZEMLINK_DEBUG: unset, the library writes nothing; "1",
// one line per event to standard error (and, on Windows, to the debugger);
// any other value, the name of a file each line is appended to. The
// environment is read once, at the first event that could be logged.
//
// Events: module loads and the loader's reasons, refused modules, the
// result of each open and close, unloads, InitZEM and the redirect of
// InitCommLink, refused file names. Forwarders never log. Every line is written from fixed
// buffers: logging allocates nothing of its own and never throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/entry_set.hpp"
#include "core/link_handle.hpp"
#include "core/platform.hpp"
#include "core/reason_sink.hpp"

namespace zem {

struct OpenOperation;
struct CloseOperation;
struct AdapterConfig;
struct ConfigTrace;

// Whether anyone takes the lines: the switch is on (the first call reads
// the environment) or the application takes them (reason_sink.hpp).
bool DebugLogOn();

// Writes one line "zemlink: <text>" when the switch is on, and hands it to
// the application's reasons.
void WriteDebugLine(const char* text, LineKind kind = LineKind::Event);

// A load just made by the open of slot with its required set: the name as
// set and the file loaded, or (module null) the loader's reason.
void LogModuleLoad(ModuleSlot slot, EntrySet required, const char* fileName, ModuleHandle module);
// The check refused the module, still loaded: why, entry by entry.
void LogModuleRefused(ModuleSlot slot, EntrySet required, const char* fileName, ModuleHandle module);
void LogUnload(ModuleSlot slot, ModuleHandle module);

// What the module's open entry answered (link as it left it).
void LogOpenResult(const OpenOperation& open, const LinkHandle* link, int32_t result);
// A close's result; returns result, so that a return can log.
int32_t LogCloseResult(const CloseOperation& close, LinkHandle link, int32_t result);
// A close of a kind whose module is not loaded; returns ERR_MODULE.
int32_t LogCloseWithoutModule(const CloseOperation& close, LinkHandle link);
// A RestoreZEM whose handle's kind bits name no kind; returns ERR_BAD_HANDLE.
int32_t LogCloseOfNoKind(LinkHandle link);

// A file-name setting refused name (null, or longer than longest) and kept
// current.
void LogRefusedName(const char* setting, const char* name, size_t longest, const char* current);

// What InitZEM read for device from fileName.
void LogConfigDevice(int16_t device, const char* fileName, const AdapterConfig& config, const ConfigTrace& trace);
// InitCommLink's redirect to the device its block names.
void LogRedirect(int device, bool onChain, int32_t result);

// Reads the environment again: for tests that change the switch.
void ResetDebugLogForTesting();

}  // namespace zem
