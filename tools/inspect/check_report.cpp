// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/check_report.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <iterator>
#include <thread>

#include "core/module_lifecycle.hpp"
#include "core/module_names.hpp"
#include "tools/inspect/check_child.hpp"
#include "tools/inspect/check_ending.hpp"
#include "tools/inspect/check_events.hpp"
#include "tools/inspect/check_hooks.hpp"
#include "tools/inspect/check_library.hpp"
#include "tools/inspect/command_line.hpp"
#include "tools/inspect/file_bytes.hpp"
#include "tools/inspect/json_writer.hpp"
#include "tools/inspect/kind_words.hpp"
#include "tools/inspect/loader_error.hpp"
#include "tools/inspect/module_report.hpp"
#include "zemlink_results.h"

namespace zem::inspect {

namespace {

// KINDS, LONGEST and DEFAULT are marks that Help replaces. It takes the first place each is found,
// so the same capitals must not appear earlier in the text, and a mark taken out of the text would
// make replace throw.
constexpr const char* kHelp =
    "Usage: zemlink-inspect check MODULE --kind KIND [--params FILE] [--calls] [--timeout SECONDS]\n"
    "                             [--in-process] [--json]\n"
    "\n"
    "Drives the device module MODULE through the library's own code as an\n"
    "application would, and names every fault of the module it sees:\n"
    "  - the open of KIND: whether it accepts the module, its result, and the\n"
    "    handle word its open entry writes (the instance number in bits 8..0,\n"
    "    bits 15..9 clear, and nothing written beside the word's two bytes);\n"
    "  - with --calls, each forwarded entry the module exports, once, with\n"
    "    harmless arguments (zeros, and a zeroed scratch record for every\n"
    "    32-bit value; no callback). GoToLoader and ResetZEM are called too.\n"
    "    Without --calls no entry but the open and the close is called;\n"
    "  - on 32-bit Windows, the bytes each called entry removes from the stack\n"
    "    against its prototype;\n"
    "  - a second link while the first is open, which must get an instance\n"
    "    number of its own; with --calls two more, and the calls again from a\n"
    "    thread per link, at once, which must answer as they did alone;\n"
    "  - a close of an instance number never given out, which must be\n"
    "    answered with a result of the module's own;\n"
    "  - the closes, the unload, and an open and a close after it;\n"
    "  - why required entries are missing, where the exports say: decorated\n"
    "    or C++ names; an entry that lets a C++ exception out.\n"
    "The module runs in a child process, which tells the checker each call\n"
    "before it is made: an entry that ends the process (exit, a crash, an\n"
    "endless recursion, an exception the module's runtime answers with\n"
    "abort), that does not return in time, or that forks, and a constructor\n"
    "that throws or ends the process while the module loads, are named as\n"
    "faults with the call that was under way. The zemlink library beside the\n"
    "inspector is loaded too, its exports leading to the checker's library,\n"
    "so that an entry's calls back reach it as in an application; an entry\n"
    "that closes the kind's last link so is named.\n"
    "\n"
    "  --kind KIND    The open the module is written for, one of\n"
    "                 KINDS.\n"
    "  --params FILE  The parameter block for the open: 83 bytes as they are, or\n"
    "                 hexadecimal byte values separated by spaces (missing bytes\n"
    "                 are 0). Without it: COM1 and baud code 0 for the serial\n"
    "                 kinds, 0x300 and 5 for PC card, 127.0.0.1 port 5000 for\n"
    "                 TCP/IP, zeros for USB.\n"
    "  --timeout SECONDS  The time a call may take (DEFAULT without it).\n"
    "  --in-process   Runs the module in the checker's own process, for a\n"
    "                 debugger: a module that ends it ends the check.\n"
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
    // One less than the buffer, for the terminating zero: the same limit CheckModule applies to
    // the file name before it drives the module.
    help.replace(help.find("LONGEST"), 7, std::to_string(MODULE_NAME_SIZE - 1));
    char seconds[16];
    // %g drops trailing zeros, so a default of 2.5 reads "2.5 seconds" and one of 3 reads "3
    // seconds".
    snprintf(seconds, sizeof(seconds), "%g seconds", kDefaultTimeout);
    help.replace(help.find("DEFAULT"), 7, seconds);
    return help;
}

// Starts from a block of zeros and fills in just what the slot needs. A parameter file does not
// build on these values: ReadParams clears the block first.
LinkParams DefaultParams(const OpenOperation& open) {
    LinkParams params{};
    switch (open.slot) {
        case ModuleSlot::PCCard:
            params.PCCard.CardHexValue = 0x300;
            params.PCCard.CardDecValue = 5;
            break;
        case ModuleSlot::TcpIp:
            // The two middle bytes stay 0 from the initialisation, which makes 127.0.0.1.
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
    // Binary mode: in text mode Windows would change line ends inside a block of raw bytes.
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr) {
        *reason = OpenErrorText(errno);
        return false;
    }
    std::string text;
    // The file is read in pieces up to 64 KB, so a huge file named by mistake is not taken in
    // whole.
    char buffer[512];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0 && text.size() < 65536) text.append(buffer, n);
    fclose(in);
    *params = LinkParams{};
    // The content decides the form: one byte that is neither a hexadecimal digit nor white space
    // makes the file raw. An empty file counts as raw too, and is then refused for its size
    // instead of passing as a block of zeros.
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
    // One value per turn. "03 E8 5" stores 03, E8 and 05 in the first three bytes and leaves the
    // other 80 at 0. Since every character is a digit or white space, strtoul takes at least one
    // digit each time, so the loop moves on.
    while (true) {
        while (isspace(static_cast<unsigned char>(*p))) ++p;
        // The end of the text. A file of white space alone ends here at once and gives a block of
        // zeros.
        if (*p == '\0') return true;
        char* end = nullptr;
        const unsigned long value = strtoul(p, &end, 16);
        // Both tests are needed: "0041" has a value that fits a byte but is four digits long,
        // which points to values written without spaces between them.
        if (value > 0xFF || end - p > 2) {
            *reason = "a byte value above FF";
            return false;
        }
        // Tested before the store, so nothing is written past the block: the 83rd value is taken
        // and an 84th is refused.
        if (count == ZEM_LINK_PARAMS_SIZE) {
            *reason = "more than " + std::to_string(ZEM_LINK_PARAMS_SIZE) + " byte values";
            return false;
        }
        params->Bytes[count++] = static_cast<uint8_t>(value);
        p = end;
    }
}

// A fault as it is found: the parent hears of it at once, so that it is
// kept whatever the module does to the process afterwards.
// A fault seen again (on each link, in each thread) is named once.
void AddFault(CheckReport* report, const std::string& fault) {
    // Faults are compared as whole texts: two that differ in one number are two faults. Returning
    // here also keeps the repetition from the parent.
    if (std::find(report->faults.begin(), report->faults.end(), fault) != report->faults.end()) return;
    report->faults.push_back(fault);
    // Without a channel, as with --in-process, this does nothing and the fault is kept in the
    // report alone.
    SendEvent(kEventFault, {fault});
}

// A result as its number and its words.
std::string NumberedResult(int32_t result) { return std::to_string(result) + " (" + ResultText(result) + ")"; }

std::string Hex(uint16_t value) { return Hex16(value); }

// A zeroed record for every 32-bit argument: an entry that takes a number
// gets a large one, an entry that takes an address gets memory it may use.
alignas(16) unsigned char g_scratch[65536];

Word32 ScratchFor(EntryId id, unsigned char* scratch, size_t size) {
    // Cleared before every call, so that what one entry left in the record is no input to the next
    // and the answers can be compared later.
    memset(scratch, 0, size);
    // A callback is called later, from the module: none is given.
    if (id == EntryId::SetDecodeCallback) return 0;
    return reinterpret_cast<Word32>(scratch);
}

// One forwarded call, through the library's own export.
#define CHECK_CALL_Open(name) -1
// One macro per shape, giving the arguments after the handle: the scratch address (or 0) where a
// W32 stands, 0 for a W16 or a W8. They use the names handle and argument of CallForwarder, so
// these must not be renamed there alone. A new shape needs a macro here.
#define CHECK_CALL_None(name) ::name(handle)
#define CHECK_CALL_W32(name) ::name(handle, argument)
#define CHECK_CALL_W32_W16_W16(name) ::name(handle, argument, 0, 0)
#define CHECK_CALL_W32_W8(name) ::name(handle, argument, 0)
#define CHECK_CALL_W32_W16(name) ::name(handle, argument, 0)
#define CHECK_CALL_W8(name) ::name(handle, 0)
#define CHECK_CALL_W8_W32(name) ::name(handle, 0, argument)
// Goes through the library's exported function and not to the module directly, so the library's
// own checks and its translation of the handle are part of the test. The switch is generated from
// the entry list. Entries of the Open shape answer -1 without a call, since they take no handle;
// CallOpen makes those calls.
int32_t CallForwarder(EntryId id, LinkHandle handle, Word32 argument) {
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
    // Read after the call, while callsBefore was read before it. The pair is what tells a result
    // of the module from one the library gave by itself.
    const EntryRecord& record = RecordOf(id);
    CheckedCall call;
    call.entry = EntryName(id);
    call.result = result;
    // With 2 calls before and 3 now the module was reached. With 2 and 2 the library answered
    // alone, and the result says nothing about the module.
    call.reached = record.calls > callsBefore;
    call.expectedBytes = ExpectedStackBytes(id);
    // The record keeps the figure of the last call made, so it counts only when this call reached
    // the module.
    call.removedBytes = call.reached ? record.removedBytes : -1;
    // A negative figure means not measured and is no fault. An entry of two arguments is expected
    // to remove 8 bytes; one that removes 0 left them to its caller, which is the cdecl convention
    // and gets its own words.
    if (call.reached && call.removedBytes >= 0 && call.removedBytes != call.expectedBytes)
        AddFault(report, call.entry + " removes " + std::to_string(call.removedBytes) +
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

// The one wording for Guarded and for CheckThreads, so that AddFault recognises an entry that
// throws in both as the same fault.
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

// Installed by Guarded for the length of one call, and only when no parent is listening. It does
// not return, because the code that raised the signal cannot go on. The exit code is that of a
// check that found a fault.
extern "C" void FatalInEntry(int number) {
    const char* entry = g_inEntry;
    // abort() gets a text of its own because it is most often a decision of the module's runtime,
    // while the other signals point to a bad access or operation.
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
    // Ends at once, without exit handlers and static destructors, which would run in a process
    // that is already broken.
    _Exit(EXIT_REFUSED);
#endif
}

// Whether the last guarded call threw.
bool g_lastThrew = false;

// Makes one call; false when the entry threw, or closed its kind's last
// link through the library, with the fault recorded.
template <typename Call>
bool Guarded(EntryId id, int32_t* result, CheckReport* report, Call call) {
    // Set before the handlers go in and cleared after they come out, so the handler has a name
    // whenever it can run.
    g_inEntry = EntryName(id);
    // In a child the parent names a crash; in this process the handlers do.
    const bool watch = !HasEventChannel();
    // The handlers found are kept and put back after the call, so a signal raised outside an entry
    // is treated as it was before.
    void (*previous[std::size(kFatalSignals)])(int) = {};
    if (watch)
        for (size_t i = 0; i < std::size(kFatalSignals); ++i) previous[i] = signal(kFatalSignals[i], FatalInEntry);
    bool threw = false;
    try {
        *result = call();
    } catch (...) {
        // The result is not assigned in this case: the caller keeps the -1 it started with.
        threw = true;
    }
    if (watch)
        for (size_t i = 0; i < std::size(kFatalSignals); ++i) signal(kFatalSignals[i], previous[i]);
    g_inEntry = nullptr;
    // The return value is false for two reasons, an exception or an unload under the entry. This
    // tells the caller which one to mark in the call.
    g_lastThrew = threw;
    // Taking the name also clears it. It has to be taken after each call, or the next guarded call
    // would be charged with this one's unload.
    const char* unloadedUnder = TakeUnloadUnderEntry();
    if (unloadedUnder != nullptr) {
        const char* entry = unloadedUnder;
        AddFault(report, std::string(entry) +
                             " closed the last link of the module's own kind through the library from inside the "
                             "entry: the library unloads the module at once, and the entry returns into code that "
                             "is gone (the checker kept it loaded until the entry returned); never close the link "
                             "an entry runs for, nor the kind's last link, from inside an entry: leave such a close "
                             "to the application");
    }
    // Both faults may come from one call, so this is tested separately from the unload.
    if (threw) AddFault(report, ExceptionFault(EntryName(id)));
    // After either the library's state is not the application's: no further call.
    return !threw && unloadedUnder == nullptr;
}

// The open the application would call; the three kinds that only InitZEM
// opens run the library's open procedure as InitZEM does.
int32_t CallOpen(const OpenOperation& open, LinkHandle* link, LinkParams* params) {
    // The operation is recognised by its address, so callers must pass the library's own objects
    // and not copies of them; a copy would fall through to RunOpen.
    if (&open == &kInitCommLink) return ::InitCommLink(link, params);
    if (&open == &kInitPCCard) return ::InitPCCard(link, params);
    if (&open == &kInitTCP_IP) return ::InitTCP_IP(link, params);
    if (&open == &kInitTCP_IPListen) return ::InitTCP_IPListen(link, params);
    if (&open == &kInitUSBLink) return ::InitUSBLink(link, params);
    // The remaining kinds have no exported open of their own, and their operation is run directly.
    return RunOpen(open, link, params);
}

void CheckHandle(const OpenOperation& open, CheckReport* report) {
    // The word as the entry left it, before the library added the kind. report->handle is the word
    // afterwards, as the application sees it; the two are compared below.
    const uint16_t word = report->handleWord;
    // 0xFFFF is what GuardedWord puts there before the call, so finding it again means that no
    // number was written. The tests of single bits would say nothing useful about it, hence the
    // return.
    if (!report->handleWritten || word == 0xFFFF) {
        AddFault(report, "the open entry returned 0 but wrote no instance number into the handle word");
        return;
    }
    if ((word & KIND_MASK) != 0) {
        const uint16_t got = HandleBits(report->handle);
        // Null when the bits name no kind, in which case the message says so.
        const KindInfo* kindInfo = KindOfBits(KindOf(report->handle));
        const char* kind = kindInfo != nullptr ? kindInfo->text : nullptr;
        AddFault(report, "the open entry wrote kind bits " + Hex(word & KIND_MASK) + " into the handle word (" +
                                 Hex(word) + "): bits 15..12 must be clear, the library sets the kind (" +
                                 Hex(open.kindBits) + ") itself; the application got " + Hex(got) +
                                 (kind != nullptr ? std::string(", a handle of the ") + kind + " kind"
                                                  : std::string(", which names no kind")));
    }
    // 0x0E00 is bits 11 to 9. A module that writes 0x0403 sets bit 10, and is later handed 3, not
    // the number it gave out. Tested apart from the kind bits, since one word can have both
    // faults.
    if ((word & 0x0E00) != 0)
        AddFault(report, "the open entry wrote bits 11..9 (" + Hex(word & 0x0E00) +
                                 ") into the handle word (" + Hex(word) +
                                 "): an instance number has bits 8..0 only, and the library hands the module " +
                                 Hex(word & INSTANCE_MASK) + " back");
}

// The refusal of an open as the library returns it: "41, ERR_MODULE".
std::string ModuleRefusal() { return std::to_string(ERR_MODULE) + ", " + ResultName(ERR_MODULE); }

// Phase 1, without calling the module: whether the open would accept it.
// False when the check ends here, with the refusal among the faults.
bool OpenAcceptsModule(const OpenOperation& open, const ModuleReport& entries, CheckReport* report) {
    // InspectModule judges the module for several opens; only the verdict on the open asked for
    // counts here, found by its address.
    for (const OpenVerdict& v : entries.opens)
        if (v.open == &open) report->missing = v.missing;
    if (!report->missing.empty()) {
        std::string list;
        for (const std::string& name : report->missing) list += (list.empty() ? "" : ", ") + name;
        AddFault(report, "the " + std::string(open.name) + " open refuses the module (" + ModuleRefusal() +
                                 "): it lacks " + list);
        // Why they are missing, where the exports say: decorated or C++ names.
        for (const std::string& why : entries.reasons) AddFault(report, why);
        return false;
    }
    // Reached when no required entry is missing: the library exports the names a module does, so
    // the list of entries alone would let it through.
    if (entries.thisLibrary) {
        report->thisLibrary = true;
        AddFault(report, "the " + std::string(open.name) + " open refuses the file (" + ModuleRefusal() +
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
        // The names in force are saved before they are replaced, for the destructor to restore.
        CopyModuleName(open.file, before_);
        if (usb_) CopyModuleName(ModuleFile::Usb98, beforeUsb98_);
        StoreModuleName(open.file, file.c_str());
        if (usb_) StoreModuleName(ModuleFile::Usb98, file.c_str());
        // Last, when the names are in place: from here on the library finds hooks in any module it
        // loads. This also sets the call counts back to zero, so counts taken earlier must not be
        // compared with later ones.
        InstallEntryHooks();
    }
    ~DrivenModule() {
        // The reverse order of the constructor: the system's loader comes back first, then the
        // file names.
        RemoveEntryHooks();
        StoreModuleName(open_.file, before_);
        if (usb_) StoreModuleName(ModuleFile::Usb98, beforeUsb98_);
    }
    DrivenModule(const DrivenModule&) = delete;
    DrivenModule& operator=(const DrivenModule&) = delete;

private:
    // A reference, so the operation must outlive this object.
    const OpenOperation& open_;
    const bool usb_;
    ModuleName before_{}, beforeUsb98_{};
};

// The application's handle word with guard bytes on both sides: an open
// entry that writes more than the word's two bytes changes them, as it
// would change what an application keeps beside its handle.
struct GuardedWord {
    // Neither 00 nor FF, the bytes a widened number would write. An instance of 1 stored as a
    // 32-bit value on a little-endian machine writes 01 00 00 00: the word becomes 1 and the first
    // two bytes after it turn from A5 to 00. A byte overwritten with A5 itself goes unseen.
    static constexpr uint8_t kGuard = 0xA5;
    uint8_t before[8];
    // A 16-bit word between arrays of bytes gets no padding, so the guards touch it on both sides;
    // a field put between them would hide short overruns.
    LinkHandle word;
    uint8_t after[8];
    // The starting value CheckHandle takes as "nothing written".
    GuardedWord() : word(static_cast<LinkHandle>(0xFFFF)) {
        memset(before, kGuard, sizeof(before));
        memset(after, kGuard, sizeof(after));
    }
};

// The guard bytes a side has changed, as "A5 A5 -> 00 00"; empty when none.
std::string ChangedGuards(const uint8_t* bytes, size_t size) {
    // The length up to the last changed byte, not the number of changed ones: if only the second
    // byte became 00, this is 2 and the text reads "A5 A5 became A5 00".
    size_t changed = 0;
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != GuardedWord::kGuard) changed = i + 1;
    if (changed == 0) return "";
    std::string was, now;
    char text[4];
    for (size_t i = 0; i < changed; ++i) {
        snprintf(text, sizeof(text), "%02X", bytes[i]);
        was += std::string(i == 0 ? "" : " ") + "A5";
        now += std::string(i == 0 ? "" : " ") + text;
    }
    return std::to_string(changed) + (changed == 1 ? " byte (" : " bytes (") + was + " became " + now + ")";
}

void CheckGuards(const OpenOperation& open, const GuardedWord& guarded, CheckReport* report) {
    // The bytes before the word are read from the word backwards.
    uint8_t before[sizeof(guarded.before)];
    // Index 0 is then the byte next to the word, so both sides are counted outwards from it. In
    // memory order a single change beside the word would sit at index 7 and be reported as 8
    // bytes.
    for (size_t i = 0; i < sizeof(before); ++i) before[i] = guarded.before[sizeof(before) - 1 - i];
    const std::string after = ChangedGuards(guarded.after, sizeof(guarded.after));
    const std::string ahead = ChangedGuards(before, sizeof(before));
    if (after.empty() && ahead.empty()) return;
    std::string where = !after.empty() ? after + " after it" : "";
    if (!ahead.empty()) where += (where.empty() ? "" : " and ") + ahead + " before it";
    AddFault(report, std::string("the open entry ") + EntryName(open.openEntry) +
                         " wrote beyond the 2-byte handle word: " + where +
                         " changed; the handle word is a 16-bit LinkHandle: write the instance number through the "
                         "LinkHandle pointer as a LinkHandle (*link = (LinkHandle)instance), never as a 32-bit "
                         "value, which overwrites what the application keeps beside its handle");
}

// Phase 2: the open. False when nothing further may be called.
bool CheckOpen(const OpenOperation& open, const CheckOptions& options, LinkHandle* handle, CheckReport* report) {
    // A copy, since the open gets a pointer it may write through, and every later open must start
    // from the same block.
    LinkParams params = options.params;
    // An open that returns 0 without writing the word leaves 0xFFFF behind.
    GuardedWord guarded;
    // The count before the call, for Observed to tell whether the library went as far as the
    // module's entry.
    const uint32_t openCalls = RecordOf(open.openEntry).calls;
    int32_t openResult = -1;
    // After an exception the library's state is unknown: no further call.
    const bool sound =
        Guarded(open.openEntry, &openResult, report, [&] { return CallOpen(open, &guarded.word, &params); });
    *handle = guarded.word;
    // Recorded whatever came of it, and as the first call of the report: CheckText prints the
    // handle word under call 0.
    report->calls.push_back(Observed(open.openEntry, openResult, openCalls, report));
    report->handleWritten = LastHandleWritten(&report->handleWord);
    report->handle = *handle;
    CheckGuards(open, guarded, report);
    if (!sound) {
        // Guarded also fails for an unload under the entry, so the mark is taken from g_lastThrew
        // and not from sound.
        report->calls.back().threw = g_lastThrew;
        return false;
    }
    // Without a successful open there is no link to call on or to close, so the check ends with
    // this fault.
    if (openResult != 0) {
        AddFault(report, std::string("the open (") + open.name + ", entry " + EntryName(open.openEntry) +
                                 ") returned " + NumberedResult(openResult) + "; the library keeps the module loaded");
        return false;
    }
    // From here on faults in the handle word are recorded but do not stop the check: the later
    // phases can still use the instance number.
    report->opened = true;
    CheckHandle(open, report);
    return true;
}

// Phase 3, with --calls: each forwarded entry the module exports, once.
// False when one threw.
bool CheckForwarded(const ModuleReport& entries, LinkHandle handle, CheckReport* report) {
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryId id = static_cast<EntryId>(i);
        // The open and the close are driven by their own phases; calling the close here would end
        // the link the others need.
        if (!IsForwarded(id)) continue;
        bool exported = false;
        // Tested against the module's exports, because a call to an entry it lacks would be
        // answered by the library and show nothing of the module.
        for (const std::string& name : entries.exported) exported = exported || name == kEntries[i].name;
        if (!exported) {
            report->notCalled.push_back(kEntries[i].name);
            continue;
        }
        const uint32_t calls = RecordOf(id).calls;
        int32_t result = -1;
        const bool sound = Guarded(id, &result, report, [&] {
            // The scratch record is cleared as part of the guarded call, right before the entry
            // gets it.
            return CallForwarder(id, handle, ScratchFor(id, g_scratch, sizeof(g_scratch)));
        });
        report->calls.push_back(Observed(id, result, calls, report));
        // Ends at the first failure: the entries after it are neither called nor listed as not
        // called.
        if (!sound) {
            report->calls.back().threw = g_lastThrew;
            return false;
        }
    }
    return true;
}

// Phase 4: the close.
void CheckClose(const OpenOperation& open, LinkHandle handle, CheckReport* report) {
    // The close is chosen by the module's slot and not by the open, so opens that share a slot
    // share their close.
    const CloseOperation& close = kCloses[SlotIndex(open.slot)];
    uint32_t closeCalls = RecordOf(close.closeEntry).calls;
    int32_t closeResult = -1;
    bool sound = Guarded(close.closeEntry, &closeResult, report, [&] { return RunClose(close, handle); });
    // The result alone would not do, for the module could return the same number. Only with an
    // unchanged count is it certain that the library refused the handle before asking the module,
    // and that the link is still open.
    if (closeResult == ERR_KIND_MISMATCH && RecordOf(close.closeEntry).calls == closeCalls) {
        // The handle names another kind: close the link as it should
        // have been written, so that nothing stays open.
        report->calls.push_back(Observed(close.closeEntry, closeResult, closeCalls, report));
        report->calls.back().note = "on the handle the application got, " + Hex(HandleBits(handle));
        const LinkHandle rewritten = static_cast<LinkHandle>(open.kindBits | InstanceOf(handle));
        // Counted afresh, so that Observed judges the second attempt by itself.
        closeCalls = RecordOf(close.closeEntry).calls;
        sound = Guarded(close.closeEntry, &closeResult, report, [&] { return RunClose(close, rewritten); });
        report->calls.push_back(Observed(close.closeEntry, closeResult, closeCalls, report));
        report->calls.back().note = "on the handle as it should have been, " + Hex(HandleBits(rewritten));
    } else {
        report->calls.push_back(Observed(close.closeEntry, closeResult, closeCalls, report));
    }
    // Belongs to the last attempt made, which is also the last call in the list. CheckModule reads
    // this mark to decide whether to open again.
    if (!sound) report->calls.back().threw = g_lastThrew;
    else if (closeResult != 0)
        AddFault(report, std::string("the close (entry ") + EntryName(close.closeEntry) + ") returned " +
                                 NumberedResult(closeResult) + "; the library keeps the module loaded");
}

// The handle of a link as it should have been written: a module that
// wrote kind bits is closed on the sound handle, so that nothing stays open.
LinkHandle SoundHandle(const OpenOperation& open, LinkHandle link) {
    // Keeps the instance and replaces the kind: 0x3002 for an open whose kind bits are 0x1000
    // becomes 0x1002. A handle that was right comes out unchanged.
    return static_cast<LinkHandle>(open.kindBits | InstanceOf(link));
}

// Another open of the kind while links are open. False when it was not
// opened; *sound false when it threw.
bool OpenAnother(const OpenOperation& open, const CheckOptions& options, const std::string& why, LinkHandle* link,
                 bool* sound, CheckReport* report) {
    // Each open gets its own copy, so nothing an earlier one wrote into the block reaches it.
    LinkParams params = options.params;
    GuardedWord guarded;
    int32_t result = -1;
    *sound = Guarded(open.openEntry, &result, report, [&] { return CallOpen(open, &guarded.word, &params); });
    CheckGuards(open, guarded, report);
    *link = guarded.word;
    std::string outcome = std::string(EntryName(open.openEntry)) + " " +
                          (*sound ? NumberedResult(result) : std::string("threw a C++ exception"));
    if (*sound && result == 0) outcome += ", instance " + Hex(InstanceOf(*link));
    // Kept as a step and not as a call: CheckThreads reads the list of calls as the answers given
    // on the first link alone.
    report->steps.push_back({why, outcome});
    return *sound && result == 0;
}

// A close through the library, as the application makes it; false when it threw.
bool CloseAnother(const OpenOperation& open, LinkHandle link, const std::string& why, CheckReport* report) {
    const CloseOperation& close = kCloses[SlotIndex(open.slot)];
    int32_t result = -1;
    const LinkHandle sound = SoundHandle(open, link);
    // Guarded has already recorded the fault, so no step is added and the caller stops.
    if (!Guarded(close.closeEntry, &result, report, [&] { return RunClose(close, sound); })) return false;
    report->steps.push_back({why, std::string(EntryName(close.closeEntry)) + " " + NumberedResult(result)});
    // A refused close is a fault but does not end the check: the answer stays true, and the
    // remaining links still get their close.
    if (result != 0)
        AddFault(report, std::string("the close (entry ") + EntryName(close.closeEntry) + ") of instance " +
                             Hex(InstanceOf(link)) + ", open since its open returned 0, returned " +
                             NumberedResult(result) + ": each link's close must close that link");
    return true;
}

// A close entry called with an instance number the module never gave
// out, as the library calls it for an application's stale handle; the
// library's count is left alone, for no application close is made.
bool CheckStrayClose(const OpenOperation& open, const std::vector<uint16_t>& given, CheckReport* report) {
    const CloseOperation& close = kCloses[SlotIndex(open.slot)];
    // The hook and not the bare entry, so the call is counted and measured like the library's own.
    // It is called with the instance as its one argument, without kind bits, as the module expects
    // it.
    const auto entry = reinterpret_cast<ZemEntry_RestoreCommLink>(HookOf(close.closeEntry));
    // Null when the library found no such entry in the module. There is then nothing to test,
    // which is no fault.
    if (entry == nullptr) return true;
    // Starts at the highest number and goes down past those handed out: with 511 and 1 given, 510
    // is tried. It stops at 1 at the latest, but a handful of links leaves a free number long
    // before.
    uint16_t stray = INSTANCE_MASK;
    while (stray > 1 && std::find(given.begin(), given.end(), stray) != given.end()) --stray;
    int32_t result = -1;
    if (!Guarded(close.closeEntry, &result, report, [&] { return entry(stray); })) return false;
    report->steps.push_back({"a close of instance " + Hex(stray) + ", which the module never gave out",
                             std::string(EntryName(close.closeEntry)) + " " + NumberedResult(result)});
    // Any other result is the right answer, whatever its number, and is shown in the step alone.
    if (result == 0)
        AddFault(report, std::string("the close entry ") + EntryName(close.closeEntry) + " answered 0 (success) to instance " +
                             Hex(stray) +
                             ", which the module never gave out: an application's stale or doubled close reaches "
                             "the module so, and a 0 tells it a link was closed; look the instance up and answer one "
                             "that is not open with a result of the module's own");
    return true;
}

// Calls from several threads at once, each on a link of its own: every
// entry the single pass called, a few times each, with a scratch record
// per thread. Each answer is held against the one the entry gave alone.
void CheckThreads(const std::vector<LinkHandle>& links, CheckReport* report) {
    struct Expected {
        EntryId id;
        int32_t result;
    };
    std::vector<Expected> expected;
    // The report holds names, so each is turned back into its id. Calls that never reached the
    // module or threw give no answer to compare with and are left out.
    for (const CheckedCall& call : report->calls) {
        for (int i = 0; i < kEntryCount; ++i) {
            const EntryId id = static_cast<EntryId>(i);
            if (call.entry == kEntries[i].name && IsForwarded(id) && call.reached && !call.threw)
                expected.push_back({id, call.result});
        }
    }
    if (expected.empty()) return;
    constexpr int kRounds = 4;
    // What one thread found. Each thread writes only its own element of a vector that has its full
    // size before the first starts, and the elements are read after all have ended, so no lock is
    // needed. The report itself is not touched by the threads.
    struct Seen {
        bool differs = false;
        bool threw = false;
        EntryId id{};
        int32_t result = 0, alone = 0;
    };
    std::vector<Seen> seen(links.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < links.size(); ++t)
        threads.emplace_back([&, t] {
            // Fatal fault handling is set up per thread, so each thread asks for it before its
            // first call into the module.
            if (HasEventChannel()) WatchFatalFaults();
            // A record per thread: with the shared one, a thread could clear or change what
            // another's entry was reading, and the module would be blamed for it.
            std::vector<unsigned char> scratch(sizeof(g_scratch));
            for (int round = 0; round < kRounds && !seen[t].threw; ++round)
                for (const Expected& e : expected) {
                    int32_t result = 0;
                    // Caught in the thread itself, since an exception that leaves a thread's
                    // function ends the process. Guarded is not used here: it keeps its state in
                    // globals, which the threads would overwrite for each other.
                    try {
                        result = CallForwarder(e.id, links[t], ScratchFor(e.id, scratch.data(), scratch.size()));
                    } catch (...) {
                        // Replaces a difference noted earlier in this thread. The break leaves the
                        // inner loop; the outer one then ends because threw is set.
                        seen[t] = {false, true, e.id, 0, 0};
                        break;
                    }
                    // The first difference is kept and later ones ignored, so a thread names at
                    // most one entry.
                    if (result != e.result && !seen[t].differs) seen[t] = {true, false, e.id, result, e.result};
                }
        });
    // After this the threads' findings can be read and faults added from the one thread that is
    // left.
    for (std::thread& thread : threads) thread.join();
    std::string handles;
    for (LinkHandle link : links) handles += (handles.empty() ? "" : ", ") + Hex(HandleBits(link));
    bool same = true;
    for (size_t t = 0; t < links.size(); ++t) {
        // The same words as for a single call, so an entry that throws in several threads is named
        // once.
        if (seen[t].threw) AddFault(report, ExceptionFault(EntryName(seen[t].id)));
        if (!seen[t].differs) continue;
        same = false;
        AddFault(report, std::string(EntryName(seen[t].id)) + " answered " + NumberedResult(seen[t].result) +
                             " on link " + Hex(HandleBits(links[t])) +
                             " while other threads called on their own links, and " + NumberedResult(seen[t].alone) +
                             " alone: calls on distinct links may come at once; keep each link's state in its own "
                             "record, and guard what the links share");
    }
    report->steps.push_back({"calls from " + std::to_string(links.size()) + " threads at once, each on its own link (" +
                                 handles + "), each entry " + std::to_string(kRounds) + " times",
                             same ? "the same results as alone" : "results other than alone"});
}

// Phase 4: what several links of applications make of the module. The
// first link is open; false when the check ends here.
bool CheckLinks(const OpenOperation& open, const CheckOptions& options, LinkHandle first, CheckReport* report) {
    bool sound = true;
    LinkHandle second = 0;
    // The first link stays at index 0; the closes below rely on that to leave it open.
    std::vector<LinkHandle> links = {first};
    // A module that refuses a second link has that noted as a step, without a fault; the tests
    // that need two links are then passed over.
    const bool two = OpenAnother(open, options, "a second link while the first is open", &second, &sound, report);
    if (!sound) return false;
    if (two) {
        links.push_back(second);
        // Named here, yet both links are still closed below, for the library counts two of them.
        if (InstanceOf(second) == InstanceOf(first))
            AddFault(report, "the open handed out instance " + Hex(InstanceOf(first)) +
                                 " to a second link while the first was still open: the library hands the module "
                                 "that number in every call on a link, so each link needs a number of its own; keep "
                                 "a table of links and hand out a free number");
    }
    // With --calls: two more links, and calls on all of them from threads.
    const bool distinct = two && InstanceOf(second) != InstanceOf(first);
    // Links that share a number cannot be told apart by the module, so different answers from
    // threads would prove nothing new.
    if (options.calls && distinct) {
        for (int more = 0; more < 2; ++more) {
            LinkHandle link = 0;
            if (!OpenAnother(open, options, "one more link, for the calls from threads", &link, &sound, report)) {
                if (!sound) return false;
                // A refusal of a further link is accepted, and the threads run on the links there
                // are.
                break;
            }
            links.push_back(link);
        }
        CheckThreads(links, report);
    }
    // The instance numbers handed out so far, so that the stray close cannot hit a link that is
    // open.
    std::vector<uint16_t> given;
    for (LinkHandle link : links) given.push_back(InstanceOf(link));
    if (!CheckStrayClose(open, given, report)) return false;
    // From the last link down to index 1, never 0: with three links, 2 and 1 are closed. The first
    // stays open for CheckClose, whose close is then the one that lets the module go.
    for (size_t i = links.size(); i-- > 1;)
        if (!CloseAnother(open, links[i], "the close of link " + Hex(HandleBits(links[i])), report)) return false;
    return true;
}

// Phase 6: the module unloaded by the last close, loaded again by the
// next open, which must work as the first did.
void CheckReopen(const OpenOperation& open, const CheckOptions& options, CheckReport* report) {
    // If the module is still loaded, as after a close that failed, another open would not load it
    // again and the test would show nothing.
    if (!NeedsLoad(StateOf(open.slot))) return;
    // This open loads the module anew and runs its initialisation, so the parent is told of a
    // load, as it was for the first open.
    SendEvent(kEventLoad, {options.file});
    bool sound = true;
    LinkHandle link = 0;
    const bool opened =
        OpenAnother(open, options, "an open after the last close unloaded the module", &link, &sound, report);
    SendEvent(kEventLoaded, {});
    // The fault is already in the report, and after an exception no close may follow.
    if (!sound) return;
    if (!opened) {
        AddFault(report, std::string("the open after the module was unloaded and loaded again failed, where the "
                                     "first open returned 0: what the module keeps outside its own memory (a file, a "
                                     "port, a lock, a thread) must be let go at the last close, for the library "
                                     "unloads the module then and loads it afresh at the next open"));
        return;
    }
    CloseAnother(open, link, "its close", report);
}

}  // namespace

// False means that the check could not be made, with the reason given. True means that it was
// made, whatever was found: faults are in the report, also where the check had to stop early.
bool CheckModule(const CheckOptions& options, CheckReport* report, std::string* reason) {
    report->options = options;
    const OpenOperation& open = *options.open;
    // Before the module is loaded: its initialisation may call it too.
    report->library = LoadLibraryForModules();
    ModuleReport entries;
    LoadFailure failure;
    // Sent before the file is touched: if its initialisation ends the process, this is the last
    // line the parent has.
    SendEvent(kEventLoad, {options.file});
    bool loaded = false;
    try {
        loaded = InspectModule(options.file, &open, &entries, &failure);
    } catch (...) {
        // A module that throws while it is loaded has a fault, so the answer is true and not a
        // failure to check.
        AddFault(report, LoadExceptionFault(options.file));
        return true;
    }
    SendEvent(kEventLoaded, {});
    if (!loaded && LoadEndedByException()) {
        AddFault(report, LoadExceptionFault(options.file));
        return true;
    }
    if (!loaded) {
        *reason = !failure.machine.empty()        ? failure.machine
                  : !failure.cause.empty()        ? failure.loader + "; the file is there, but " + failure.cause
                                                  : failure.loader;
        return false;
    }
    // Decided from the exports alone; a module the open would refuse is not driven at all.
    if (!OpenAcceptsModule(open, entries, report)) return true;
    // The hooks see a module only when the library loads it.
    if (!NeedsLoad(StateOf(open.slot))) {
        *reason = "the library already has a module of this kind loaded";
        return false;
    }
    // Tested before the name is stored: a name of exactly MODULE_NAME_SIZE characters would leave
    // no room for the terminating zero.
    if (options.file.size() >= MODULE_NAME_SIZE) {
        *reason = "the library takes module names of at most " + std::to_string(MODULE_NAME_SIZE - 1) +
                  " characters; run the check in the module's folder with ./NAME";
        return false;
    }

    // Lives until the function returns, so the hooks also cover the close and the open after it,
    // and each return below puts the file names and the loader back.
    const DrivenModule driven(open, options.file);
    report->stackMeasured = MeasuresStack();
    LinkHandle handle = 0;
    // The load before was for reading the exports; now the library loads the module by itself,
    // which is announced again.
    SendEvent(kEventLoad, {options.file});
    const bool opened = CheckOpen(open, options, &handle, report);
    SendEvent(kEventLoaded, {});
    if (!opened) return true;
    // Before the further links are opened, so that these answers are given with one link alone.
    // CheckThreads compares against them.
    if (options.calls && !CheckForwarded(entries, handle, report)) return true;
    // An open that wrote no number gives further links nothing to tell apart.
    const bool written = report->handleWritten && report->handleWord != 0xFFFF;
    if (written && !CheckLinks(open, options, handle, report)) return true;
    // After CheckLinks, which leaves just the first link open.
    CheckClose(open, handle, report);
    // CheckClose records at least one call, so there is a last one to look at. After an exception
    // the library's state is unknown, and nothing more is opened.
    if (!report->calls.back().threw) CheckReopen(open, options, report);
    return true;
}

// Serves two kinds of report: one filled by CheckModule, and one ReportChild puts together from
// what a child said before it ended. The second has an ending and lacks what only a finished check
// knows.
std::string CheckText(const CheckReport& report) {
    const CheckOptions& o = report.options;
    std::string text = "Check of " + o.file + " as a " + o.kind + " module (open " + o.open->name + ", kind bits " +
                       Hex(o.open->kindBits) + ")\n";
    // Asked first, because a report with an ending knows nothing of missing entries, and the last
    // branch would claim that all are there.
    if (!report.ending.empty()) {
        text += "  the process that ran the module ended before the check did: " + report.ending + "\n";
    } else if (!report.missing.empty()) {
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
            // A call that was not reached has no stack figure to show. When reached but not
            // measured, the text stays empty and the column is left out.
            if (!call.reached) stack = "the library did not pass it to the module";
            else if (call.removedBytes >= 0)
                stack = "stack " + std::to_string(call.removedBytes) + " of " + std::to_string(call.expectedBytes) +
                        " bytes" + (call.removedBytes == call.expectedBytes ? "" : "  <-- wrong");
            // The name is padded to 29 columns, and the handle word line below uses as many spaces
            // to stand under the results.
            snprintf(line, sizeof(line), "  %-29s %s", call.entry.c_str(),
                     call.threw         ? "threw a C++ exception; no further call"
                     : call.unreturned ? "did not return"
                                       : NumberedResult(call.result).c_str());
            text += line;
            text += stack.empty() ? "" : "; " + stack;
            text += call.note.empty() ? "\n" : " (" + call.note + ")\n";
            // Call 0 is the open, the one entry that writes the handle word.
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
    if (!report.steps.empty()) {
        text += "\n  Links beyond the first:\n";
        for (const CheckedStep& step : report.steps) text += "  " + step.step + ": " + step.outcome + "\n";
    }
    text += "\n";
    if (report.opened && !o.calls) text += "  no other entry called (--calls calls each forwarded entry once)\n";
    // A report with an ending was put together in the parent, where stackMeasured and library were
    // never filled in; these lines would state their defaults as facts.
    if (report.ending.empty()) {
        if (!report.stackMeasured) text += "  stack use is measured on 32-bit Windows only\n";
        text += report.library.empty()
                    ? "  no zemlink library found beside the inspector: a module's calls back into the library find "
                      "nothing\n"
                    : "  the module's calls back into the library, found in " + report.library +
                          ", reach the library that drives it\n";
    }
    text += "\n";
    if (report.Clean()) {
        text += "No fault found.\n";
    } else {
        text += "Faults (" + std::to_string(report.faults.size()) + "):\n";
        for (const std::string& fault : report.faults) text += "  - " + fault + "\n";
    }
    return text;
}

// The same report as CheckText for programs to read. A value that is not known is written as null
// and its key kept, so readers find the same keys each time; the note of a call is the exception
// and is left out when empty.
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
    // The word the entry wrote can exist without a successful open, so it has its own condition,
    // apart from the handle below.
    if (report.handleWritten) json.Key("handle_written").String(Hex(report.handleWord));
    else json.Key("handle_written").Null();
    if (report.opened) json.Key("handle").String(Hex(HandleBits(report.handle)));
    else json.Key("handle").Null();
    json.Key("stack_measured").Bool(report.stackMeasured);
    json.Key("calls").BeginArray();
    for (const CheckedCall& call : report.calls) {
        json.BeginObject();
        json.Key("entry").String(call.entry);
        // An entry that threw or did not return gave no result; the number held in the report is
        // then a mere starting value and must not be shown as an answer.
        if (call.threw || call.unreturned) json.Key("result").Null();
        else json.Key("result").Number(call.result);
        json.Key("reached").Bool(call.reached);
        if (call.removedBytes >= 0) json.Key("stack_bytes").Number(call.removedBytes);
        else json.Key("stack_bytes").Null();
        json.Key("expected_stack_bytes").Number(call.expectedBytes);
        if (!call.note.empty()) json.Key("note").String(call.note);
        json.Key("threw").Bool(call.threw);
        json.Key("returned").Bool(!call.unreturned);
        json.EndObject();
    }
    json.EndArray();
    json.Key("not_called").StringArray(report.notCalled);
    json.Key("steps").BeginArray();
    for (const CheckedStep& step : report.steps) {
        json.BeginObject();
        json.Key("step").String(step.step);
        json.Key("outcome").String(step.outcome);
        json.EndObject();
    }
    json.EndArray();
    if (report.library.empty()) json.Key("library").Null();
    else json.Key("library").String(report.library);
    if (report.ending.empty()) json.Key("ending").Null();
    else json.Key("ending").String(report.ending);
    json.Key("faults").StringArray(report.faults);
    json.Key("clean").Bool(report.Clean());
    json.EndObject();
    return json.Text() + "\n";
}

std::string CheckHelp() { return Help(); }

namespace {

// The report of a child that ended before its own, from what it said as
// it went: the calls (those of threads beyond the first only where one
// did not return), the faults found, and how it ended.
int ReportChild(const ChildRun& run, const CheckOptions& options, bool json, Output& output) {
    // Three outcomes: the child never ran, it finished and its own output is passed on, or a
    // report is built here from its lines.
    if (run.end == ChildEnd::NotStarted) {
        output.err += "zemlink-inspect: cannot run the check in a child process: " + run.problem +
                      " (--in-process runs it in this one)\n";
        return EXIT_NO_FILE;
    }
    // The child's own report knows nothing of a copy made by fork, so with forks it is put aside
    // and rebuilt with their faults added.
    if (run.end == ChildEnd::Reported && run.forks.empty()) {
        output.out += run.out;
        output.err += run.err;
        return run.code;
    }
    CheckReport report;
    report.options = options;
    for (const ChildCall& seen : run.calls) {
        if (seen.thread != 0 && seen.returned) continue;
        CheckedCall call;
        call.entry = seen.entry;
        call.result = seen.result;
        // The line that announces a call is sent from inside the hook, so a call the parent knows
        // of did reach the module.
        call.reached = true;
        call.unreturned = !seen.returned;
        // The child sends names only, so the prototype's size is looked up again by name; a name
        // that is not in the table keeps the default.
        for (int i = 0; i < kEntryCount; ++i)
            if (seen.entry == kEntries[i].name) call.expectedBytes = ExpectedStackBytes(static_cast<EntryId>(i));
        if (call.unreturned) call.note = "called as " + seen.words;
        report.calls.push_back(call);
    }
    report.faults = run.faults;
    // The fault may already be among those the child sent, and one entry may have forked several
    // times; it is listed once.
    for (const std::string& entry : run.forks)
        if (std::find(report.faults.begin(), report.faults.end(), ForkFault(entry)) == report.faults.end())
            report.faults.push_back(ForkFault(entry));
    // Skipped for a child that reported and merely forked: its own run did not end early.
    if (run.end != ChildEnd::Reported) {
        report.ending = HowChildEnded(run, options.timeout);
        report.faults.push_back(ChildEndingFault(run, options.timeout));
    }
    output.out += json ? CheckJson(report) : CheckText(report);
    // Without a look at the report: whoever gets here has either a fork or an early end, and both
    // have added a fault.
    return EXIT_REFUSED;
}

// Seconds above 0, at most an hour.
bool ParseSeconds(const std::string& text, double* seconds) {
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an old value would pass
    // for an error.
    errno = 0;
    const double value = strtod(text.c_str(), &end);
    // Text after the number, as in "5s", is refused. !(value > 0) is written so because it also
    // refuses NaN, for which value <= 0 would be false; infinity fails the upper limit.
    if (text.empty() || errno != 0 || *end != '\0' || !(value > 0) || value > 3600) return false;
    *seconds = value;
    return true;
}

}  // namespace

// Leads to one of three runs: the child's side of a check, the check in this process, or a parent
// that starts a child and reports on it. The arguments are checked first in all three.
int RunCheckCommand(const CommandLine& line, Output& output) {
    auto usage = [&](const std::string& problem) { return UsageError(line.command, problem, output); };
    if (line.words.size() > 1) return usage("check takes one MODULE");
    if (line.words.empty()) return usage("no MODULE given");
    CheckOptions options;
    options.file = line.words[0];
    options.calls = line.Has("--calls");
    // Set before the option is read, and ParseSeconds writes nothing when it refuses the text.
    options.timeout = kDefaultTimeout;
    const bool json = line.Has("--json");
    const std::string kind = line.Value("--kind"), paramsFile = line.Value("--params");
    const bool haveParams = line.Has("--params");
    if (kind.empty()) return usage("no --kind given");
    options.open = OpenOfKindWord(kind, &options.kind);
    if (options.open == nullptr)
        return usage("unknown kind " + kind + " (" + KindWordList() + ")");
    if (line.Has("--timeout") && !ParseSeconds(line.Value("--timeout"), &options.timeout))
        return usage("--timeout takes seconds above 0, at most 3600: " + line.Value("--timeout"));
    // Filled in after the kind is known, for the defaults depend on its slot.
    options.params = DefaultParams(*options.open);
    std::string reason;
    if (haveParams && !ReadParams(paramsFile, &options.params, &reason)) {
        output.err += "zemlink-inspect: cannot use parameter file " + paramsFile + ": " + reason + "\n";
        return EXIT_NO_FILE;
    }
    // Takes its options by value, so it does not depend on this function's locals. The same code
    // runs in the child and with --in-process, so both give the same report.
    const auto check = [options, json](Output& out) {
        CheckReport report;
        std::string why;
        if (!CheckModule(options, &report, &why)) {
            out.err += "zemlink-inspect: cannot load module " + options.file + ": " + why + "\n";
            return static_cast<int>(EXIT_NO_FILE);
        }
        out.out += json ? CheckJson(report) : CheckText(report);
        return static_cast<int>(report.Clean() ? EXIT_REPORTED : EXIT_REFUSED);
    };
    // Asked before --in-process, since the child is started with a command line of its own made
    // from this one.
    if (line.Has("--child")) return RunAsChild(ChannelOf(line.Value("--child")), check);
    if (line.Has("--in-process")) return check(output);
    return ReportChild(RunChild(LineArguments(line), options.timeout, check), options, json, output);
}

}  // namespace zem::inspect
