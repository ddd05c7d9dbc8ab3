// SPDX-License-Identifier: Apache-2.0
#include "core/lifecycle_log.hpp"

#include <climits>

#include "core/debug_log.hpp"
#include "core/entry_table.hpp"
#include "core/environment_overrides.hpp"
#include "core/module_header.hpp"
#include "core/module_names.hpp"
#include "core/refusal_reasons.hpp"
#include "zemlink_results.h"

namespace zem {

namespace {

// The setting that names the module file of a slot: for the USB kind,
// that of every system but Windows 98 and Me, then theirs.
void AddSettingOf(TextBuffer& line, ModuleSlot slot) {
    // The slot's own setting comes first; the loop adds text only for a slot that has a Win9x row
    // in kModuleFiles.
    line.Add("%s", FileInfo(FileOfSlot(slot)).setting);
    for (const ModuleFileInfo& file : kModuleFiles)
        if (file.slot == slot && file.windows == FileWindows::Win9x)
            line.Add(" (%s on Windows 98 and Me)", file.setting);
}

// "RestoreCommLink (serial H): close of handle 0x4002 returned "
void AddCloseHead(TextBuffer& line, const CloseOperation& close, LinkHandle link) {
    // The step through uint16_t keeps a handle with bit 0x8000 from being sign-extended, which
    // would print 0x8001 as 0xffff8001.
    line.Add("%s (%s): close of handle 0x%04x returned ", EntryName(close.closeEntry), SlotText(close.slot),
             static_cast<unsigned>(static_cast<uint16_t>(link)));
}

}  // namespace

void LogLoadStart(const OpenOperation& open, const char* fileName) {
    if (!DebugLogOn()) return;
    DebugLine line;
    line.Add("%s (%s): loading module \"%s\"", open.name, SlotText(open.slot), fileName);
    WriteDebugLine(line.Text());
}

void LogModuleLoad(const OpenOperation& open, const char* fileName, ModuleHandle module) {
    if (!DebugLogOn()) return;
    // The loader's reason first: nothing may call the loader before it.
    char reason[1024];
    Platform& platform = CurrentPlatform();
    // Filled only for a failed load, so reason may be read only in the branch where module is
    // null.
    if (module == nullptr) platform.DescribeLoadFailure(fileName, reason, sizeof(reason));
    DebugLine line;
    line.Add("%s (%s): ", open.name, SlotText(open.slot));
    if (module != nullptr) {
        char path[1024];
        platform.ModulePath(module, path, sizeof(path));
        line.Add("loaded module \"%s\" from %s", fileName, path[0] != '\0' ? path : "(path unknown)");
        if (!platform.BindsModulesToThemselves()) {
            line.Add("; ");
            AddNotSelfBound(line);
        }
    } else {
        line.Add("cannot load module \"%s\": %s", fileName, reason[0] != '\0' ? reason : "the loader gave no reason");
        line.Add("; ");
        // A match means the name came from an override, so the variable is what the user has to
        // change; otherwise it is the setting, and the line names that.
        if (const char* variable = ModuleVariableNaming(fileName)) line.Add("%s", variable);
        else AddSettingOf(line, open.slot);
        line.Add(" names the file");
        // Built aside, because only its length tells whether there is a hint to add and so whether
        // the separator is needed.
        FixedText<1024> bare;
        AddBareNameInCurrentFolder(bare, fileName);
        if (bare.Length() > 0) line.Add("; %s", bare.Text());
        ModuleMachine machine{};
        // Only a name with a folder is opened here: the loader searches for a bare name, while
        // fopen would take it from the current folder and might describe another file. The order
        // of the tests matters as well, since machine holds an answer only once ReadModuleMachine
        // returns true.
        if (HasFolder(fileName) && ReadModuleMachine(fileName, &machine) && !SameMachine(machine, ThisLibraryMachine())) {
            line.Add("; ");
            AddMachineMismatch(line, machine);
        }
        line.Add("; the open returns %d", ERR_MODULE);
    }
    WriteDebugLine(line.Text(), module == nullptr ? LineKind::Refusal : LineKind::Event);
}

// Call this before the slot's row is cleared and the module unloaded: the missing entries are
// found by reading the row's cells, and the decorated names by searching the module itself.
void LogModuleRefused(const OpenOperation& open, const char* fileName, ModuleHandle module, bool libraryItself) {
    if (!DebugLogOn()) return;
    const ModuleSlot slot = open.slot;
    DebugLine line;
    line.Add("%s (%s): refused module \"%s\": ", open.name, SlotText(slot), fileName);
    if (libraryItself) {
        AddThisLibrary(line);
    } else {
        Platform& platform = CurrentPlatform();
        FixedText<2048> decorated;
        line.Add("lacks");
        // A blank before the first missing entry and a comma before each later one: "lacks A, B".
        const char* separator = " ";
        for (int i = 0; i < kEntryCount; ++i) {
            const EntryId id = static_cast<EntryId>(i);
            // Entries the open does not require are passed over even when their cell is empty, so
            // the line lists just what caused the refusal.
            if (!open.required.Contains(id) || ReadCell(slot, id) != nullptr) continue;
            line.Add("%s%s", separator, EntryName(id));
            separator = ", ";
            // Holds a name only when FindDecoratedExport returns true. The pairs are gathered in
            // decorated, so that the list of missing entries is finished before they follow it.
            char name[64];
            if (FindDecoratedExport(platform, module, id, name, sizeof(name)))
                decorated.Add("%s%s as %s", decorated.Length() == 0 ? "" : ", ", EntryName(id), name);
        }
        if (decorated.Length() > 0) {
            line.Add("; ");
            AddDecoratedExports(line, decorated.Text());
        }
    }
    line.Add("; the open returns %d", ERR_MODULE);
    WriteDebugLine(line.Text(), LineKind::Refusal);
}

void LogUnload(ModuleSlot slot, ModuleHandle module) {
    if (!DebugLogOn()) return;
    char path[1024];
    CurrentPlatform().ModulePath(module, path, sizeof(path));
    DebugLine line;
    // An empty path is said to be unknown, so the line does not end without a name.
    line.Add("unload (%s): unloaded module %s", SlotText(slot), path[0] != '\0' ? path : "(path unknown)");
    WriteDebugLine(line.Text());
}

void LogOpenResult(const OpenOperation& open, const LinkHandle* link, int32_t result) {
    if (!DebugLogOn()) return;
    DebugLine line;
    line.Add("%s (%s): the module's open returned ", open.name, SlotText(open.slot));
    AddResult(line, result);
    // The link is read only after a successful open and only if the caller gave one. The kind bits
    // are joined to what the module left there: 0x0002 with kind bits 0x4000 is written as 0x4002,
    // the form in which the close lines show it.
    if (result == 0 && link != nullptr)
        line.Add("; handle 0x%04x", static_cast<unsigned>(HandleBits(*link) | open.kindBits));
    WriteDebugLine(line.Text(), result != 0 ? LineKind::Refusal : LineKind::Event);
}

// Passes result through whether or not the switch is on, so the caller's return value does not
// depend on logging.
int32_t LogCloseResult(const CloseOperation& close, LinkHandle link, int32_t result) {
    if (!DebugLogOn()) return result;
    DebugLine line;
    AddCloseHead(line, close, link);
    AddResult(line, result);
    WriteDebugLine(line.Text(), result != 0 ? LineKind::Refusal : LineKind::Event);
    return result;
}

// linksCounted is the count after this close has lowered it, so 0 means that this was the last
// counted link.
void LogModuleClose(const CloseOperation& close, LinkHandle link, int32_t result, int64_t linksCounted) {
    if (!DebugLogOn()) return;
    DebugLine line;
    AddCloseHead(line, close, link);
    AddResult(line, result);
    if (result != 0) {
        // The count is lowered whatever the module answers: a link closed
        // twice leaves it one below the links really open.
        const char* kind = SlotText(close.slot);
        // The parenthesis opened here is closed in both branches below. The count is capped at
        // LONG_MAX before the cast, because long has 32 bits on Windows and a larger count would
        // not fit.
        line.Add(": the module refused the close, but the link is no longer counted all the same (");
        if (linksCounted == 0) line.Add("no %s link is counted now), and the module stays loaded until a close it "
                                        "accepts", kind);
        // "%ld": the C runtime of the oldest Windows has no "%lld".
        else line.Add("%ld %s link%s still counted), and the module stays loaded",
                      static_cast<long>(linksCounted < LONG_MAX ? linksCounted : LONG_MAX), kind,
                      linksCounted == 1 ? "" : "s");
        // For example, with three links open and counted, closing the first one twice leaves a
        // count of 1 while two are open. Closing the second then brings the count to 0 and unloads
        // the module under the third.
        line.Add("; if this link had been closed before, the count is now one below the %s links really open, so "
                 "a close that leaves none counted unloads the module while a %s link is still open, whose calls then "
                 "return %d",
                 kind, kind, ERR_NO_ENTRY);
    }
    WriteDebugLine(line.Text(), result != 0 ? LineKind::Refusal : LineKind::Event);
}

int32_t LogCloseWithoutModule(const CloseOperation& close, LinkHandle link) {
    // The caller gets ERR_MODULE with the switch off too; only the line is left out.
    if (!DebugLogOn()) return ERR_MODULE;
    DebugLine line;
    AddCloseHead(line, close, link);
    AddResult(line, ERR_MODULE);
    line.Add(": no %s link is open, so no module of the kind is loaded whose close could be called (a link closed "
             "twice, or a handle no open returned)",
             SlotText(close.slot));
    WriteDebugLine(line.Text(), LineKind::Refusal);
    return ERR_MODULE;
}

// A non-null name must really be longer than longest. The precision in "%.*s" then stops the
// reading after longest characters, so the rest of the name is never touched. Null is handled
// first, as it may not be passed to "%s".
void LogRefusedName(const char* setting, const char* name, size_t longest, const char* current) {
    if (!DebugLogOn()) return;
    DebugLine line;
    line.Add("%s: refused ", setting);
    if (name == nullptr) line.Add("a null name");
    else line.Add("a name longer than %u characters, \"%.*s...\"", static_cast<unsigned>(longest),
                  static_cast<int>(longest), name);
    line.Add("; the name stays \"%s\"", current);
    WriteDebugLine(line.Text(), LineKind::Refusal);
}

}  // namespace zem
