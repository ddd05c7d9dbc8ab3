// SPDX-License-Identifier: Apache-2.0
#include "links/config_log.hpp"

#include "core/debug_log.hpp"
#include "core/platform.hpp"
#include "core/refusal_reasons.hpp"
#include "links/config_links.hpp"
#include "links/config_reasons.hpp"

namespace zem {

namespace {

// Why the configuration file may be the fault when neither of the device's
// entries was found.
void AddConfigFileHint(TextBuffer& line, const char* fileName) {
#if defined(_WIN32)
    // The profile reader of Windows looks for a bare name in the Windows folder, so a file of that
    // name in the current folder goes unread. This hint then stands alone, and the file is not
    // probed.
    if (!HasFolder(fileName)) {
        line.Add("; a configuration name without a folder is looked for in the Windows folder: write \".\\%s\" "
                 "for the current folder",
                 fileName);
        return;
    }
    const char* caseNote = "";
#else
    const char* caseNote = "; names are case-sensitive";
#endif
    // A readable file adds nothing: the refusal already names the missing key, and the file is not
    // the cause.
    switch (ProbeConfigFile(fileName)) {
        case FileState::Readable: return;
        case FileState::Missing:
            line.Add("; the file \"%s\" cannot be opened (missing or not readable%s), and a file that "
                     "cannot be read holds no entries",
                     fileName, caseNote);
            return;
        case FileState::Empty: line.Add("; the file \"%s\" is empty", fileName); return;
        case FileState::NotRegular:
            line.Add("; \"%s\" is not a regular file (a folder, a device or a pipe), which reads as empty", fileName);
            return;
    }
}

}  // namespace

// Gives back ERR_BAD_HANDLE with the switch on or off, because RestoreZEM returns this value as
// its own result.
int32_t LogCloseOfNoKind(LinkHandle link) {
    if (!DebugLogOn()) return ERR_BAD_HANDLE;
    DebugLine line;
    // The step through uint16_t keeps the handle at four digits: a negative 16-bit value widened
    // directly would print 0x9001 as 0xffff9001.
    line.Add("RestoreZEM: close of handle 0x%04x returned ", static_cast<unsigned>(static_cast<uint16_t>(link)));
    AddResult(line, ERR_BAD_HANDLE);
    line.Add(": its kind bits 0x%04x name no kind, so no close is called",
             static_cast<unsigned>(KindOf(link)));
    WriteDebugLine(line.Text(), LineKind::Refusal);
    return ERR_BAD_HANDLE;
}

// OpenConfigured calls this for each device it reads, before it checks the range of ConfigKind
// itself. The kind is therefore tested again here before it indexes kConfigOpens, and one out of
// range leaves the line without an opener.
void LogConfigDevice(int16_t device, const char* fileName, const AdapterConfig& config, const ConfigTrace& trace) {
    if (!DebugLogOn()) return;
    DebugLine line;
    line.Add("InitZEM (device %d): ", static_cast<int>(device));
    // Device entries may come from another file than the configuration, so the file in the trace
    // goes first.
    const char* file = trace.file != nullptr ? trace.file : fileName;
    if (trace.entry == ConfigEntry::Adapter) line.Add("adapter entry [ZEMInformation%d]", static_cast<int>(device));
    else line.Add("device entry [DeviceInformation%d]", static_cast<int>(device));
    line.Add(" of %s", file);
    if (trace.replaced) line.Add(", parameters from [%s] (DI)", trace.section);
    if (trace.result != 0) {
        line.Add(": refused with ");
        AddResult(line, trace.result);
        line.Add(": ");
        AddConfigRefusal(line, trace, device);
        // Only a plain device entry gets the file hint. With a replacement, the "DI" was already
        // read from the device parameters, which shows that entries were found.
        if (trace.reason == ConfigReason::KeyMissing && trace.entry == ConfigEntry::Device && !trace.replaced)
            AddConfigFileHint(line, file);
    } else if (config.ConfigKind >= 0 && config.ConfigKind < kConfigKindCount) {
        // The precision stops the print at the end of ParamString even if no NUL is in it.
        line.Add(": \"%.*s\", a %s entry, opened by %s", static_cast<int>(sizeof(config.ParamString)),
                 config.ParamString, ConfigKindText(config.ConfigKind),
                 kConfigOpens[config.ConfigKind].operation->name);
    }
    WriteDebugLine(line.Text(), trace.result != 0 ? LineKind::Refusal : LineKind::Event);
}

// For a chain that leads back, as 100 to 101 to 100, OpenConfigured logs the innermost step first:
// device 100 with onChain set, then device 101 with the result of the serial open that followed.
// onChain is tested before result, since the ERR_BAD_CONFIG it comes with was returned by no
// InitZEM call.
void LogRedirect(int device, bool onChain, int32_t result) {
    if (!DebugLogOn()) return;
    DebugLine line;
    line.Add("InitCommLink (serial): the block's first byte names device %d: ", device);
    if (onChain) {
        line.Add("this chain of redirects is already opening it, so the serial open gets the block");
    } else if (result == 0) {
        line.Add("opened by InitZEM");
    } else {
        line.Add("InitZEM returned ");
        AddResult(line, result);
        line.Add(", so the serial open gets the unchanged block");
    }
    WriteDebugLine(line.Text());
}

}  // namespace zem
