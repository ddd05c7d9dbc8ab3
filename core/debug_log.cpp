// SPDX-License-Identifier: Apache-2.0
#include "core/debug_log.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/entry_table.hpp"
#include "core/module_header.hpp"
#include "core/open_table.hpp"
#include "core/platform.hpp"
#include "core/refusal_reasons.hpp"
#include "core/spin_lock.hpp"
#include "links/adapter_config.hpp"
#include "links/config_links.hpp"
#include "zemlink_results.h"

namespace zem {

namespace {

enum Destination : int { kUnread, kReading, kOff, kStandardError, kFile };

constinit std::atomic<int> g_destination{kUnread};
// The file named by the switch, copied at the first read: as named, for the
// messages, and as opened, a relative name taken from the current folder of
// then, so that a program that changes its current folder later (a file
// dialog does) still appends to the one file.
constinit char g_file[1024] = {};
constinit char g_openedFile[1024] = {};
constinit std::atomic<bool> g_fileNoticeGiven{false};
// One line at a time: the Windows C runtime appends by moving to the end of
// the file and then writing, so two threads' lines could land on one place.
constinit SpinLock g_writeLock;

int Destination() {
    int destination = g_destination.load(std::memory_order_acquire);
    if (destination > kReading) return destination;
    // One thread reads the environment; any other waits the moment it takes.
    int unread = kUnread;
    if (!g_destination.compare_exchange_strong(unread, kReading, std::memory_order_acquire)) {
        while ((destination = g_destination.load(std::memory_order_acquire)) == kReading) YieldToOtherThreads();
        return destination;
    }
    const char* value = getenv("ZEMLINK_DEBUG");
    // "0" is off too, as with most such switches: it would otherwise name a file.
    if (value == nullptr || value[0] == '\0' || strcmp(value, "0") == 0) {
        destination = kOff;
    } else if (strcmp(value, "1") == 0) {
        destination = kStandardError;
    } else if (strlen(value) < sizeof(g_file)) {
        memcpy(g_file, value, strlen(value) + 1);
        FullPathOf(g_file, g_openedFile, sizeof(g_openedFile));
        destination = kFile;
    } else {
        // A name cut to fit would append to another file than the one named.
        fprintf(stderr, "zemlink: the file ZEMLINK_DEBUG names is longer than %u characters: the lines go to "
                        "standard error\n", static_cast<unsigned>(sizeof(g_file) - 1));
        destination = kStandardError;
    }
    g_destination.store(destination, std::memory_order_release);
    return destination;
}

using Line = FixedText<4096>;

// The open that a load was made for: each open has a slot and required
// set of its own (the two TCP/IP opens differ in their sets).
const char* OpenName(ModuleSlot slot, EntrySet required) {
    for (const OpenOperation* open : kOpens) {
        if (open->slot != slot) continue;
        bool same = true;
        for (int i = 0; i < kEntryCount && same; ++i)
            same = open->required.Contains(static_cast<EntryId>(i)) == required.Contains(static_cast<EntryId>(i));
        if (same) return open->name;
    }
    return "open";
}

void AddResult(TextBuffer& line, int32_t result) {
    char text[160];
    zemlink_describe_result(result, text, sizeof(text));
    line.Add("%d (%s)", static_cast<int>(result), text);
}

// The header of a file that did not load, when the name leads to a file
// we can read ourselves (a name without a folder is searched for by the
// loader's own rules, which we do not repeat).
bool HasFolder(const char* fileName) {
#if defined(_WIN32)
    return strpbrk(fileName, "\\/:") != nullptr;
#else
    return strchr(fileName, '/') != nullptr;
#endif
}

// The setting that names the module file of a slot.
const char* SettingOf(ModuleSlot slot) {
    constexpr const char* kSettings[kSlotCount] = {
        "SetSerialDLL", "SetIsaDLL",     "SetTcp_IpDLL",  "SetSerialHDLL",
        "SetUsb2KDLL (SetUsb98DLL on Windows 98 and Me)", "SetSerialNDLL", "SetWirelessDLL"};
    return kSettings[SlotIndex(slot)];
}

// Why the configuration file may be the fault when neither of the device's
// entries was found.
void AddConfigFileHint(TextBuffer& line, const char* fileName) {
#if defined(_WIN32)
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

bool DebugLogOn() { return ReasonsWanted() || Destination() != kOff; }

void WriteDebugLine(const char* text, LineKind kind) {
    TakeReasonLine(text, kind);
    const int destination = Destination();
    if (destination == kOff) return;
    FixedText<4200> line;
    line.Add("zemlink: %s\n", text);
    const Hold<SpinLock> hold(g_writeLock);
    if (destination == kStandardError) {
        fwrite(line.Text(), 1, line.Length(), stderr);
        fflush(stderr);
        SendToDebugger(line.Text());
    } else if (FILE* out = fopen(g_openedFile, "a")) {
        fwrite(line.Text(), 1, line.Length(), out);
        fclose(out);
    } else {
        // Lost lines would leave the caller with no reason at all.
        if (!g_fileNoticeGiven.exchange(true, std::memory_order_relaxed))
            fprintf(stderr, "zemlink: cannot append to \"%s\", the file ZEMLINK_DEBUG names: its lines go to standard "
                            "error while the file cannot be opened\n", g_file);
        fwrite(line.Text(), 1, line.Length(), stderr);
        fflush(stderr);
    }
}

void LogModuleLoad(ModuleSlot slot, EntrySet required, const char* fileName, ModuleHandle module) {
    if (!DebugLogOn()) return;
    // The loader's reason first: nothing may call the loader before it.
    char reason[1024];
    Platform& platform = CurrentPlatform();
    if (module == nullptr) platform.DescribeLoadFailure(fileName, reason, sizeof(reason));
    Line line;
    line.Add("%s (%s): ", OpenName(slot, required), SlotWord(slot));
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
        line.Add("; %s names the file", SettingOf(slot));
        FixedText<1024> bare;
        AddBareNameInCurrentFolder(bare, fileName);
        if (bare.Length() > 0) line.Add("; %s", bare.Text());
        ModuleMachine machine{};
        if (HasFolder(fileName) && ReadModuleMachine(fileName, &machine) && !SameMachine(machine, ThisLibraryMachine())) {
            line.Add("; ");
            AddMachineMismatch(line, machine);
        }
        line.Add("; the open returns %d", ERR_MODULE);
    }
    WriteDebugLine(line.Text(), module == nullptr ? LineKind::Refusal : LineKind::Event);
}

void LogModuleRefused(ModuleSlot slot, EntrySet required, const char* fileName, ModuleHandle module) {
    if (!DebugLogOn()) return;
    Line line;
    line.Add("%s (%s): refused module \"%s\": ", OpenName(slot, required), SlotWord(slot), fileName);
    if (ReadCell(slot, EntryId::InitCommLink) == reinterpret_cast<EntryAddress>(&::InitCommLink)) {
        AddThisLibrary(line);
    } else {
        Platform& platform = CurrentPlatform();
        FixedText<2048> decorated;
        line.Add("lacks");
        const char* separator = " ";
        for (int i = 0; i < kEntryCount; ++i) {
            const EntryId id = static_cast<EntryId>(i);
            if (!required.Contains(id) || ReadCell(slot, id) != nullptr) continue;
            line.Add("%s%s", separator, EntryName(id));
            separator = ", ";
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
    Line line;
    line.Add("unload (%s): unloaded module %s", SlotWord(slot), path[0] != '\0' ? path : "(path unknown)");
    WriteDebugLine(line.Text());
}

void LogOpenResult(const OpenOperation& open, const LinkHandle* link, int32_t result) {
    if (!DebugLogOn()) return;
    Line line;
    line.Add("%s (%s): the module's open returned ", open.name, SlotWord(open.slot));
    AddResult(line, result);
    if (result == 0 && link != nullptr)
        line.Add("; handle 0x%04x", static_cast<unsigned>(HandleBits(*link) | open.kindBits));
    WriteDebugLine(line.Text(), result != 0 ? LineKind::Refusal : LineKind::Event);
}

int32_t LogCloseResult(const CloseOperation& close, LinkHandle link, int32_t result) {
    if (!DebugLogOn()) return result;
    Line line;
    line.Add("%s (%s): close of handle 0x%04x returned ", EntryName(close.closeEntry), SlotWord(close.slot),
             static_cast<unsigned>(static_cast<uint16_t>(link)));
    AddResult(line, result);
    WriteDebugLine(line.Text(), result != 0 ? LineKind::Refusal : LineKind::Event);
    return result;
}

int32_t LogCloseWithoutModule(const CloseOperation& close, LinkHandle link) {
    if (!DebugLogOn()) return ERR_MODULE;
    Line line;
    line.Add("%s (%s): close of handle 0x%04x returned ", EntryName(close.closeEntry), SlotWord(close.slot),
             static_cast<unsigned>(static_cast<uint16_t>(link)));
    AddResult(line, ERR_MODULE);
    line.Add(": no %s link is open, so no module of the kind is loaded whose close could be called (a link closed "
             "twice, or a handle no open returned)",
             SlotWord(close.slot));
    WriteDebugLine(line.Text(), LineKind::Refusal);
    return ERR_MODULE;
}

int32_t LogCloseOfNoKind(LinkHandle link) {
    if (!DebugLogOn()) return ERR_BAD_HANDLE;
    Line line;
    line.Add("RestoreZEM: close of handle 0x%04x returned ", static_cast<unsigned>(static_cast<uint16_t>(link)));
    AddResult(line, ERR_BAD_HANDLE);
    line.Add(": its kind bits 0x%04x name no kind, so no close is called",
             static_cast<unsigned>(KindOf(link)));
    WriteDebugLine(line.Text(), LineKind::Refusal);
    return ERR_BAD_HANDLE;
}

void LogRefusedName(const char* setting, const char* name, size_t longest, const char* current) {
    if (!DebugLogOn()) return;
    Line line;
    line.Add("%s: refused ", setting);
    if (name == nullptr) line.Add("a null name");
    else line.Add("a name longer than %u characters, \"%.*s...\"", static_cast<unsigned>(longest),
                  static_cast<int>(longest), name);
    line.Add("; the name stays \"%s\"", current);
    WriteDebugLine(line.Text(), LineKind::Refusal);
}

void LogConfigDevice(int16_t device, const char* fileName, const AdapterConfig& config, const ConfigTrace& trace) {
    if (!DebugLogOn()) return;
    Line line;
    line.Add("InitZEM (device %d): ", static_cast<int>(device));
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
        if (trace.reason == ConfigReason::KeyMissing && trace.entry == ConfigEntry::Device && !trace.replaced)
            AddConfigFileHint(line, file);
    } else if (config.ConfigKind >= 0 && config.ConfigKind < kConfigKindCount) {
        line.Add(": \"%.*s\", a %s entry, opened by %s", static_cast<int>(sizeof(config.ParamString)),
                 config.ParamString, ConfigKindWord(config.ConfigKind),
                 kConfigOpens[config.ConfigKind].operation->name);
    }
    WriteDebugLine(line.Text(), trace.result != 0 ? LineKind::Refusal : LineKind::Event);
}

void LogRedirect(int device, bool onChain, int32_t result) {
    if (!DebugLogOn()) return;
    Line line;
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

void ResetDebugLogForTesting() {
    g_fileNoticeGiven.store(false, std::memory_order_relaxed);
    g_destination.store(kUnread, std::memory_order_release);
}

}  // namespace zem
