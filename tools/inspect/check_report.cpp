// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/check_report.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <iterator>

#include "core/module_lifecycle.hpp"
#include "core/module_names.hpp"
#include "tools/inspect/check_hooks.hpp"
#include "tools/inspect/command_line.hpp"
#include "tools/inspect/file_bytes.hpp"
#include "tools/inspect/json_writer.hpp"
#include "tools/inspect/kind_words.hpp"
#include "tools/inspect/module_report.hpp"
#include "zemlink_results.h"

namespace zem::inspect {

namespace {

constexpr const char* kHelp =
    "Usage: zemlink-inspect check MODULE --kind KIND [--params FILE] [--calls] [--json]\n"
    "\n"
    "Drives the device module MODULE through the library's own code as an\n"
    "application would, and names every fault of the module it sees:\n"
    "  - the open of KIND: whether it accepts the module, its result, and the\n"
    "    handle word its open entry writes (the instance number in bits 8..0,\n"
    "    bits 15..9 clear);\n"
    "  - with --calls, each forwarded entry the module exports, once, with\n"
    "    harmless arguments (zeros, and a zeroed scratch record for every\n"
    "    32-bit value; no callback). GoToLoader and ResetZEM are called too.\n"
    "    Without --calls no entry but the open and the close is called;\n"
    "  - on 32-bit Windows, the bytes each called entry removes from the stack\n"
    "    against its prototype;\n"
    "  - the close;\n"
    "  - why required entries are missing, where the exports say: decorated\n"
    "    or C++ names; an entry that lets a C++ exception out or crashes (the\n"
    "    checker then ends, with the fault on standard error).\n"
    "\n"
    "  --kind KIND    The open the module is written for, one of\n"
    "                 KINDS.\n"
    "  --params FILE  The parameter block for the open: 83 bytes as they are, or\n"
    "                 hexadecimal byte values separated by spaces (missing bytes\n"
    "                 are 0). Without it: COM1 and baud code 0 for the serial\n"
    "                 kinds, 0x300 and 5 for PC card, 127.0.0.1 port 5000 for\n"
    "                 TCP/IP, zeros for USB.\n"
    "  --json         Writes the report as one JSON object.\n"
    "\n"
    "MODULE is loaded by the library under its own rules: at most LONGEST\n"
    "characters, and a name without a folder is found by the system's search\n"
    "(write ./NAME for this folder).\n"
    "\n"
    "Exit codes: 0 no fault; 1 the module or the parameter file cannot be\n"
    "used; 2 bad arguments; 3 the check found a fault.\n";

std::string Help() {
    std::string help = kHelp;
    help.replace(help.find("KINDS"), 5, KindWordList());
    help.replace(help.find("LONGEST"), 7, std::to_string(MODULE_NAME_SIZE - 1));
    return help;
}

LinkParams DefaultParams(const OpenOperation& open) {
    LinkParams params{};
    switch (open.slot) {
        case ModuleSlot::PCCard:
            params.PCCard.CardHexValue = 0x300;
            params.PCCard.CardDecValue = 5;
            break;
        case ModuleSlot::TcpIp:
            params.TcpIp.IpAddress[0] = 127;
            params.TcpIp.IpAddress[3] = 1;
            params.TcpIp.TcpPort = 5000;
            break;
        default: break;  // serial kinds: COM1, baud code 0; USB: the library writes the count
    }
    return params;
}

// 83 bytes as they are, or hexadecimal byte values.
bool ReadParams(const std::string& path, LinkParams* params, std::string* reason) {
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr) {
        *reason = OpenErrorText(errno);
        return false;
    }
    std::string text;
    char buffer[512];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0 && text.size() < 65536) text.append(buffer, n);
    fclose(in);
    *params = LinkParams{};
    bool isHexText = !text.empty();
    for (char c : text) isHexText = isHexText && (isxdigit(static_cast<unsigned char>(c)) || isspace(static_cast<unsigned char>(c)));
    if (!isHexText) {
        if (text.size() != ZEM_LINK_PARAMS_SIZE) {
            *reason = "not " + std::to_string(ZEM_LINK_PARAMS_SIZE) + " bytes, nor hexadecimal byte values";
            return false;
        }
        memcpy(params->Bytes, text.data(), ZEM_LINK_PARAMS_SIZE);
        return true;
    }
    size_t count = 0;
    const char* p = text.c_str();
    while (true) {
        while (isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0') return true;
        char* end = nullptr;
        const unsigned long value = strtoul(p, &end, 16);
        if (value > 0xFF || end - p > 2) {
            *reason = "a byte value above FF";
            return false;
        }
        if (count == ZEM_LINK_PARAMS_SIZE) {
            *reason = "more than " + std::to_string(ZEM_LINK_PARAMS_SIZE) + " byte values";
            return false;
        }
        params->Bytes[count++] = static_cast<uint8_t>(value);
        p = end;
    }
}

// A result as its number and its words.
std::string NumberedResult(int32_t result) { return std::to_string(result) + " (" + ResultText(result) + ")"; }

std::string Hex(uint16_t value) { return Hex16(value); }

// A zeroed record for every 32-bit argument: an entry that takes a number
// gets a large one, an entry that takes an address gets memory it may use.
alignas(16) unsigned char g_scratch[65536];

Word32 ArgumentFor(EntryId id) {
    memset(g_scratch, 0, sizeof(g_scratch));
    // A callback is called later, from the module: none is given.
    if (id == EntryId::SetDecodeCallback) return 0;
    return reinterpret_cast<Word32>(g_scratch);
}

// One forwarded call, through the library's own export.
#define CHECK_CALL_Open(name) -1
#define CHECK_CALL_None(name) ::name(handle)
#define CHECK_CALL_W32(name) ::name(handle, ArgumentFor(id))
#define CHECK_CALL_W32_W16_W16(name) ::name(handle, ArgumentFor(id), 0, 0)
#define CHECK_CALL_W32_W8(name) ::name(handle, ArgumentFor(id), 0)
#define CHECK_CALL_W32_W16(name) ::name(handle, ArgumentFor(id), 0)
#define CHECK_CALL_W8(name) ::name(handle, 0)
#define CHECK_CALL_W8_W32(name) ::name(handle, 0, ArgumentFor(id))
int32_t CallForwarder(EntryId id, LinkHandle handle) {
    switch (id) {
#define CHECK_CALL(name, group, shape) \
    case EntryId::name: return CHECK_CALL_##shape(name);
        ZEM_ENTRIES(CHECK_CALL)
#undef CHECK_CALL
    }
    return -1;
}

// The call just made, as the hooks saw it.
CheckedCall Observed(EntryId id, int32_t result, uint32_t callsBefore, CheckReport* report) {
    const EntryRecord& record = RecordOf(id);
    CheckedCall call;
    call.entry = EntryName(id);
    call.result = result;
    call.reached = record.calls > callsBefore;
    call.expectedBytes = ExpectedStackBytes(id);
    call.removedBytes = call.reached ? record.removedBytes : -1;
    if (call.reached && call.removedBytes >= 0 && call.removedBytes != call.expectedBytes)
        report->faults.push_back(call.entry + " removes " + std::to_string(call.removedBytes) +
                                 " bytes of arguments from the stack; its prototype takes " +
                                 std::to_string(call.expectedBytes / 4) +
                                 (call.expectedBytes == 4 ? " argument, " : " arguments, ") +
                                 std::to_string(call.expectedBytes) + " bytes" +
                                 (call.removedBytes == 0 ? " (it is a cdecl function, not stdcall)" : "") +
                                 ": define it with ZEM_MODULE_ENTRY(" + call.entry + ")");
    return call;
}

// An entry that lets a C++ exception out: the library has no handler of
// its own, so the exception reaches the application, which it ends unless
// the application catches it. Where the exception cannot be caught here
// (a module with a C++ runtime of its own, on Windows), the module's
// runtime ends the process with abort().
const char* volatile g_inEntry = nullptr;

std::string ExceptionFault(const char* entry) {
    return std::string(entry) +
           " let a C++ exception out of the entry: the library passes it on to the application, which it ends; "
           "catch every exception inside the entry (catch (...)) and return a result of the module's own";
}

// An entry that crashes or aborts ends the checker: the signal handler
// names the entry on standard error first, and exits with 3.
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGILL, SIGFPE
#ifdef SIGBUS
                                 , SIGBUS
#endif
};

extern "C" void FatalInEntry(int number) {
    const char* entry = g_inEntry;
    if (entry != nullptr && number == SIGABRT)
        fprintf(stderr,
                "zemlink-inspect check: fault: %s ended the process with abort(), as a C++ exception let out of "
                "the entry does (catch every exception inside the entry (catch (...)) and return a result of the "
                "module's own), or an abort or a failed assertion of the module\n",
                entry);
    else if (entry != nullptr)
        fprintf(stderr,
                "zemlink-inspect check: fault: %s crashed (%s) on the checker's harmless arguments: the instance "
                "number the open handed out, zeros, and a zeroed scratch record for every 32-bit value\n",
                entry,
                number == SIGSEGV ? "an access to memory it may not use" : number == SIGFPE ? "an arithmetic fault"
                                                                                        : "a fatal signal");
    fflush(stderr);
#ifdef _WIN32
    exit(EXIT_REFUSED);  // the runtime's exit: msvcrt.dll of every Windows has it
#else
    _Exit(EXIT_REFUSED);
#endif
}

// Makes one call; false when the entry threw, with the fault recorded.
template <typename Call>
bool Guarded(EntryId id, int32_t* result, CheckReport* report, Call call) {
    g_inEntry = EntryName(id);
    void (*previous[std::size(kFatalSignals)])(int);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) previous[i] = signal(kFatalSignals[i], FatalInEntry);
    bool threw = false;
    try {
        *result = call();
    } catch (...) {
        threw = true;
    }
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) signal(kFatalSignals[i], previous[i]);
    g_inEntry = nullptr;
    if (threw) report->faults.push_back(ExceptionFault(EntryName(id)));
    return !threw;
}

// The open the application would call; the three kinds that only InitZEM
// opens run the library's open procedure as InitZEM does.
int32_t CallOpen(const OpenOperation& open, LinkHandle* link, LinkParams* params) {
    if (&open == &kInitCommLink) return ::InitCommLink(link, params);
    if (&open == &kInitPCCard) return ::InitPCCard(link, params);
    if (&open == &kInitTCP_IP) return ::InitTCP_IP(link, params);
    if (&open == &kInitTCP_IPListen) return ::InitTCP_IPListen(link, params);
    if (&open == &kInitUSBLink) return ::InitUSBLink(link, params);
    return RunOpen(open, link, params);
}

void CheckHandle(const OpenOperation& open, CheckReport* report) {
    const uint16_t word = report->handleWord;
    if (!report->handleWritten || word == 0xFFFF) {
        report->faults.push_back("the open entry returned 0 but wrote no instance number into the handle word");
        return;
    }
    if ((word & KIND_MASK) != 0) {
        const uint16_t got = HandleBits(report->handle);
        const KindInfo* kindInfo = KindOfBits(KindOf(report->handle));
        const char* kind = kindInfo != nullptr ? kindInfo->text : nullptr;
        report->faults.push_back("the open entry wrote kind bits " + Hex(word & KIND_MASK) + " into the handle word (" +
                                 Hex(word) + "): bits 15..12 must be clear, the library sets the kind (" +
                                 Hex(open.kindBits) + ") itself; the application got " + Hex(got) +
                                 (kind != nullptr ? std::string(", a handle of the ") + kind + " kind"
                                                  : std::string(", which names no kind")));
    }
    if ((word & 0x0E00) != 0)
        report->faults.push_back("the open entry wrote bits 11..9 (" + Hex(word & 0x0E00) +
                                 ") into the handle word (" + Hex(word) +
                                 "): an instance number has bits 8..0 only, and the library hands the module " +
                                 Hex(word & INSTANCE_MASK) + " back");
}

// The refusal of an open as the library returns it: "41, ERR_MODULE".
std::string ModuleRefusal() { return std::to_string(ERR_MODULE) + ", " + ResultName(ERR_MODULE); }

// Phase 1, without calling the module: whether the open would accept it.
// False when the check ends here, with the refusal among the faults.
bool OpenAcceptsModule(const OpenOperation& open, const ModuleReport& entries, CheckReport* report) {
    for (const OpenVerdict& v : entries.opens)
        if (v.open == &open) report->missing = v.missing;
    if (!report->missing.empty()) {
        std::string list;
        for (const std::string& name : report->missing) list += (list.empty() ? "" : ", ") + name;
        report->faults.push_back("the " + std::string(open.name) + " open refuses the module (" + ModuleRefusal() +
                                 "): it lacks " + list);
        // Why they are missing, where the exports say: decorated or C++ names.
        for (const std::string& why : entries.reasons) report->faults.push_back(why);
        return false;
    }
    if (entries.thisLibrary) {
        report->thisLibrary = true;
        report->faults.push_back("the " + std::string(open.name) + " open refuses the file (" + ModuleRefusal() +
                                 "): " + entries.reasons.front());
        return false;
    }
    return true;
}

// While the library is driven: the module file in place of the open's
// file name (both USB files, as the Windows version picks one) and the
// hooks in place of the loader; all put back at the end of the scope.
class DrivenModule {
public:
    DrivenModule(const OpenOperation& open, const std::string& file) : open_(open), usb_(open.slot == ModuleSlot::Usb) {
        CopyModuleName(open.file, before_);
        if (usb_) CopyModuleName(ModuleFile::Usb98, beforeUsb98_);
        StoreModuleName(open.file, file.c_str());
        if (usb_) StoreModuleName(ModuleFile::Usb98, file.c_str());
        InstallEntryHooks();
    }
    ~DrivenModule() {
        RemoveEntryHooks();
        StoreModuleName(open_.file, before_);
        if (usb_) StoreModuleName(ModuleFile::Usb98, beforeUsb98_);
    }
    DrivenModule(const DrivenModule&) = delete;
    DrivenModule& operator=(const DrivenModule&) = delete;

private:
    const OpenOperation& open_;
    const bool usb_;
    ModuleName before_{}, beforeUsb98_{};
};

// Phase 2: the open. False when nothing further may be called.
bool CheckOpen(const OpenOperation& open, const CheckOptions& options, LinkHandle* handle, CheckReport* report) {
    LinkParams params = options.params;
    // An open that returns 0 without writing the word leaves this behind.
    *handle = static_cast<LinkHandle>(0xFFFF);
    const uint32_t openCalls = RecordOf(open.openEntry).calls;
    int32_t openResult = -1;
    // After an exception the library's state is unknown: no further call.
    const bool sound = Guarded(open.openEntry, &openResult, report, [&] { return CallOpen(open, handle, &params); });
    report->calls.push_back(Observed(open.openEntry, openResult, openCalls, report));
    report->handleWritten = LastHandleWritten(&report->handleWord);
    report->handle = *handle;
    if (!sound) {
        report->calls.back().threw = true;
        return false;
    }
    if (openResult != 0) {
        report->faults.push_back(std::string("the open (") + open.name + ", entry " + EntryName(open.openEntry) +
                                 ") returned " + NumberedResult(openResult) + "; the library keeps the module loaded");
        return false;
    }
    report->opened = true;
    CheckHandle(open, report);
    return true;
}

// Phase 3, with --calls: each forwarded entry the module exports, once.
// False when one threw.
bool CheckForwarded(const ModuleReport& entries, LinkHandle handle, CheckReport* report) {
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryId id = static_cast<EntryId>(i);
        if (!IsForwarded(id)) continue;
        bool exported = false;
        for (const std::string& name : entries.exported) exported = exported || name == kEntries[i].name;
        if (!exported) {
            report->notCalled.push_back(kEntries[i].name);
            continue;
        }
        const uint32_t calls = RecordOf(id).calls;
        int32_t result = -1;
        const bool sound = Guarded(id, &result, report, [&] { return CallForwarder(id, handle); });
        report->calls.push_back(Observed(id, result, calls, report));
        if (!sound) {
            report->calls.back().threw = true;
            return false;
        }
    }
    return true;
}

// Phase 4: the close.
void CheckClose(const OpenOperation& open, LinkHandle handle, CheckReport* report) {
    const CloseOperation& close = kCloses[SlotIndex(open.slot)];
    uint32_t closeCalls = RecordOf(close.closeEntry).calls;
    int32_t closeResult = -1;
    bool sound = Guarded(close.closeEntry, &closeResult, report, [&] { return RunClose(close, handle); });
    if (closeResult == ERR_KIND_MISMATCH && RecordOf(close.closeEntry).calls == closeCalls) {
        // The handle names another kind: close the link as it should
        // have been written, so that nothing stays open.
        report->calls.push_back(Observed(close.closeEntry, closeResult, closeCalls, report));
        report->calls.back().note = "on the handle the application got, " + Hex(HandleBits(handle));
        const LinkHandle rewritten = static_cast<LinkHandle>(open.kindBits | InstanceOf(handle));
        closeCalls = RecordOf(close.closeEntry).calls;
        sound = Guarded(close.closeEntry, &closeResult, report, [&] { return RunClose(close, rewritten); });
        report->calls.push_back(Observed(close.closeEntry, closeResult, closeCalls, report));
        report->calls.back().note = "on the handle as it should have been, " + Hex(HandleBits(rewritten));
    } else {
        report->calls.push_back(Observed(close.closeEntry, closeResult, closeCalls, report));
    }
    if (!sound) report->calls.back().threw = true;
    else if (closeResult != 0)
        report->faults.push_back(std::string("the close (entry ") + EntryName(close.closeEntry) + ") returned " +
                                 NumberedResult(closeResult) + "; the library keeps the module loaded");
}

}  // namespace

bool CheckModule(const CheckOptions& options, CheckReport* report, std::string* reason) {
    report->options = options;
    const OpenOperation& open = *options.open;
    ModuleReport entries;
    LoadFailure failure;
    if (!InspectModule(options.file, &open, &entries, &failure)) {
        *reason = !failure.machine.empty()        ? failure.machine
                  : !failure.cause.empty()        ? failure.loader + "; the file is there, but " + failure.cause
                                                  : failure.loader;
        return false;
    }
    if (!OpenAcceptsModule(open, entries, report)) return true;
    // The hooks see a module only when the library loads it.
    if (!NeedsLoad(StateOf(open.slot))) {
        *reason = "the library already has a module of this kind loaded";
        return false;
    }
    if (options.file.size() >= MODULE_NAME_SIZE) {
        *reason = "the library takes module names of at most " + std::to_string(MODULE_NAME_SIZE - 1) +
                  " characters; run the check in the module's folder with ./NAME";
        return false;
    }

    const DrivenModule driven(open, options.file);
    report->stackMeasured = MeasuresStack();
    LinkHandle handle = 0;
    if (!CheckOpen(open, options, &handle, report)) return true;
    if (options.calls && !CheckForwarded(entries, handle, report)) return true;
    CheckClose(open, handle, report);
    return true;
}

std::string CheckText(const CheckReport& report) {
    const CheckOptions& o = report.options;
    std::string text = "Check of " + o.file + " as a " + o.kind + " module (open " + o.open->name + ", kind bits " +
                       Hex(o.open->kindBits) + ")\n";
    if (!report.missing.empty()) {
        text += "  the open would refuse it: " + std::to_string(report.missing.size()) +
                " required entries missing\n";
    } else if (report.thisLibrary) {
        text += "  the open would refuse it: the file is the zemlink library itself\n";
    } else {
        text += "  exports every entry the open requires (" + std::to_string(o.open->required.Size()) + ")\n";
    }
    if (!report.calls.empty()) {
        text += "\n";
        char line[200];
        for (size_t i = 0; i < report.calls.size(); ++i) {
            const CheckedCall& call = report.calls[i];
            std::string stack;
            if (!call.reached) stack = "the library did not pass it to the module";
            else if (call.removedBytes >= 0)
                stack = "stack " + std::to_string(call.removedBytes) + " of " + std::to_string(call.expectedBytes) +
                        " bytes" + (call.removedBytes == call.expectedBytes ? "" : "  <-- wrong");
            snprintf(line, sizeof(line), "  %-29s %s", call.entry.c_str(),
                     call.threw ? "threw a C++ exception; no further call" : NumberedResult(call.result).c_str());
            text += line;
            text += stack.empty() ? "" : "; " + stack;
            text += call.note.empty() ? "\n" : " (" + call.note + ")\n";
            if (i == 0 && report.handleWritten)
                text += "  " + std::string(29, ' ') + " handle word written " + Hex(report.handleWord) +
                        ", the application got " + Hex(HandleBits(report.handle)) + "\n";
        }
    }
    if (!report.notCalled.empty()) {
        std::string list;
        for (const std::string& name : report.notCalled) list += (list.empty() ? "" : ", ") + name;
        text += "  not exported, so not called: " + list + "\n";
    }
    if (report.opened && !o.calls) text += "  no other entry called (--calls calls each forwarded entry once)\n";
    if (!report.stackMeasured) text += "  stack use is measured on 32-bit Windows only\n";
    text += "\n";
    if (report.Clean()) {
        text += "No fault found.\n";
    } else {
        text += "Faults (" + std::to_string(report.faults.size()) + "):\n";
        for (const std::string& fault : report.faults) text += "  - " + fault + "\n";
    }
    return text;
}

std::string CheckJson(const CheckReport& report) {
    const CheckOptions& o = report.options;
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("check");
    json.Key("file").String(o.file);
    json.Key("kind").String(o.kind);
    json.Key("open").String(o.open->name);
    json.Key("kind_bits").String(Hex(o.open->kindBits));
    json.Key("missing").StringArray(report.missing);
    json.Key("this_library").Bool(report.thisLibrary);
    json.Key("opened").Bool(report.opened);
    if (report.handleWritten) json.Key("handle_written").String(Hex(report.handleWord));
    else json.Key("handle_written").Null();
    if (report.opened) json.Key("handle").String(Hex(HandleBits(report.handle)));
    else json.Key("handle").Null();
    json.Key("stack_measured").Bool(report.stackMeasured);
    json.Key("calls").BeginArray();
    for (const CheckedCall& call : report.calls) {
        json.BeginObject();
        json.Key("entry").String(call.entry);
        if (call.threw) json.Key("result").Null();
        else json.Key("result").Number(call.result);
        json.Key("reached").Bool(call.reached);
        if (call.removedBytes >= 0) json.Key("stack_bytes").Number(call.removedBytes);
        else json.Key("stack_bytes").Null();
        json.Key("expected_stack_bytes").Number(call.expectedBytes);
        if (!call.note.empty()) json.Key("note").String(call.note);
        json.Key("threw").Bool(call.threw);
        json.EndObject();
    }
    json.EndArray();
    json.Key("not_called").StringArray(report.notCalled);
    json.Key("faults").StringArray(report.faults);
    json.Key("clean").Bool(report.Clean());
    json.EndObject();
    return json.Text() + "\n";
}

std::string CheckHelp() { return Help(); }

int RunCheckCommand(const CommandLine& line, Output& output) {
    auto usage = [&](const std::string& problem) { return UsageError(line.command, problem, output); };
    if (line.words.size() > 1) return usage("check takes one MODULE");
    if (line.words.empty()) return usage("no MODULE given");
    CheckOptions options;
    options.file = line.words[0];
    options.calls = line.Has("--calls");
    const bool json = line.Has("--json");
    const std::string kind = line.Value("--kind"), paramsFile = line.Value("--params");
    const bool haveParams = line.Has("--params");
    if (kind.empty()) return usage("no --kind given");
    options.open = OpenOfKindWord(kind, &options.kind);
    if (options.open == nullptr)
        return usage("unknown kind " + kind + " (" + KindWordList() + ")");
    options.params = DefaultParams(*options.open);
    std::string reason;
    if (haveParams && !ReadParams(paramsFile, &options.params, &reason)) {
        output.err += "zemlink-inspect: cannot use parameter file " + paramsFile + ": " + reason + "\n";
        return EXIT_NO_FILE;
    }
    CheckReport report;
    if (!CheckModule(options, &report, &reason)) {
        output.err += "zemlink-inspect: cannot load module " + options.file + ": " + reason + "\n";
        return EXIT_NO_FILE;
    }
    output.out += json ? CheckJson(report) : CheckText(report);
    return report.Clean() ? EXIT_REPORTED : EXIT_REFUSED;
}

}  // namespace zem::inspect
