// SPDX-License-Identifier: Apache-2.0
// The tracing module: a device module that stands between the library and
// a real module, forwards every entry to it unchanged and appends one line
// per call to a log. The library logs its own events only (ZEMLINK_DEBUG),
// never a forwarded call; an integrator who wants to see what reaches a
// module puts this one in its place.
//
// Its settings are in a file beside it, named like it with ".ini" in place
// of the library suffix (zemlink_tracer.ini beside zemlink_tracer.so or
// .dll), of lines "key = value":
//   module = the real module's file (required)
//   log    = the log file (default: the tracer's name with ".log")
//   kind   = serial, pccard, tcpip, tcpiplisten, serialh, usb, serialn or
//            wireless (also with a hyphen: serial-n, tcpip-listen), or the
//            open's name: the open the tracer stands in for (default: the
//            one of the open entry called, serial for InitCommLink)
// A relative path is taken from the tracer's own folder; a value may be in
// double quotes. The file may be ANSI, UTF-8 or UTF-16 text, as Notepad
// saves it; a line that sets nothing is named in the log. A build may give
// defaults with ZEM_TRACER_MODULE and ZEM_TRACER_LOG.
//
// The library checks the tracer, which has all 60 entries, not the real
// module; so the tracer's open checks the real module against the same
// required set the library would, and answers 41 when it lacks an entry of
// it. What the tracer cannot do (no settings file, no log, no real module)
// it says through the library's debug switch, ZEMLINK_DEBUG, written by
// the same code as the library's lines (the OS layer, core/os/). A real
// module that is a tracer too, this one or another copy, would make each
// call go round or through tracer after tracer: it is refused, and so is
// a path that does not fit.
//
// Nothing is done at load: the settings are read and the real module is
// loaded at the first call, since a library must not load another one
// while the system loader is loading it. The real module is let go by the
// close that leaves no link counted open and returns 0, the same close at
// which the library lets go of the tracer, so the real module lives as
// long as it would without the tracer. One tracer file therefore serves
// one kind by its settings file: give each kind a copy of its own.
//
// The library itself may put the tracer in front of every module it loads
// (ZEMLINK_TRACE, zemlink_tracer_front.h): it hands over the real module,
// the log and the kind through ZemTracerFront, and gets entries of that
// kind's own, which share nothing with the settings file's but the log.
#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/os/clock.hpp"
#include "core/os/debug_file.hpp"
#include "core/os/debug_switch.hpp"
#include "core/os/environment.hpp"
#include "core/os/escape.hpp"
#include "core/os/library_itself.hpp"
#include "core/os/module_loader.hpp"
#include "core/os/paths.hpp"
#include "core/os/regular_file.hpp"
#include "core/os/spin_lock.hpp"
#include "core/os/text_buffer.hpp"
#include "core/os/threads.hpp"
#include "zemlink_entries.h"
#include "zemlink_opens.h"
#include "zemlink_params.h"
#include "zemlink_results.h"
#include "zemlink_tracer_front.h"

#if defined(_WIN32)
#  define TRACER_EXPORT extern "C" __declspec(dllexport)
#else
#  define TRACER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using zem::EntryAddress;
using zem::FixedText;
using zem::ModuleHandle;

enum EntryIndex {
#define TRACER_INDEX(name, group, shape) k##name,
    ZEM_ENTRIES(TRACER_INDEX)
#undef TRACER_INDEX
};

constexpr const char* kEntryNames[ZEM_ENTRY_COUNT] = {
#define TRACER_NAME(name, group, shape) #name,
    ZEM_ENTRIES(TRACER_NAME)
#undef TRACER_NAME
};

using Address = EntryAddress;

// ---- Text of a fixed size --------------------------------------------------

// The tracer uses no C++ library code that can throw: the exception support
// would pull in the thread runtime. Texts live in buffers of their own,
// which say when a text did not fit.
template <size_t Size>
using Text = FixedText<Size>;
constexpr size_t kPathSize = 1024;
using Path = Text<kPathSize>;

// ---- Our own file ----------------------------------------------------------

void OwnPath(Path* path) {
    char name[kPathSize];
    zem::ImageFilePath(reinterpret_cast<const void*>(&OwnPath), name, sizeof(name));
    path->Add("%s", name);
}

const void* ImageOf(Address address) { return zem::ImageOf(reinterpret_cast<const void*>(address)); }

// Every tracer file holds this text, whatever its name, build or version:
// a real module whose file holds it too is a tracer.
constexpr char kTracerMark[] = "zemlink tracer module: forwards every entry to the real module in its settings";

// Whether the file holds the mark, read in blocks that overlap by the
// mark's length, so that a mark across two blocks is found.
bool HoldsTracerMark(const char* path) {
    FILE* in = fopen(path, "rb");
    if (in == nullptr) return false;
    constexpr size_t kMark = sizeof(kTracerMark) - 1;
    char block[16384];
    size_t kept = 0;
    bool found = false;
    for (size_t got; !found && (got = fread(block + kept, 1, sizeof(block) - kept, in)) > 0;) {
        const size_t size = kept + got;
        for (size_t i = 0; !found && i + kMark <= size; ++i) found = memcmp(block + i, kTracerMark, kMark) == 0;
        kept = size < kMark ? size : kMark - 1;
        memmove(block, block + size - kept, kept);
    }
    fclose(in);
    return found;
}

// Threads are numbered 1, 2, ... in the order of their first call: the
// operating system's thread ids, kept in a table in that order. A thread
// that gets the id of one that has ended gets its number too; a thread
// past the table's end is t0.
unsigned ThreadNumber() {
    constexpr unsigned kThreads = 256;
    static std::atomic<uintptr_t> ids[kThreads];
    const uintptr_t self = zem::CurrentThreadId();
    for (unsigned i = 0; i < kThreads; ++i) {
        uintptr_t seen = ids[i].load(std::memory_order_acquire);
        if (seen == 0 && ids[i].compare_exchange_strong(seen, self, std::memory_order_acq_rel)) return i + 1;
        if (seen == self) return i + 1;
    }
    return 0;
}

// ---- The library's debug switch -------------------------------------------

// A line of the tracer's through the library's debug switch, "tracer
// <file>: ...". In a privileged process the switch is off, and the library
// that loaded the tracer has said so already.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void DebugLine(const char* format, ...) {
    if (zem::EnvironmentIgnored() || !zem::DebugSwitchOn()) return;
    Path self;
    OwnPath(&self);
    Text<4096> line;
    line.Add("tracer %s: ", self.Text());
    va_list args;
    va_start(args, format);
    line.AddList(format, args);
    va_end(args);
    zem::WriteSwitchLine(line.Text());
}

// ---- The required sets of the opens ----------------------------------------

// The group bit of each entry, as the opens' table counts groups.
constexpr unsigned kEntryGroupBits[ZEM_ENTRY_COUNT] = {
#define TRACER_GROUP(name, group, shape) ZEM_GROUP_##group,
    ZEM_ENTRIES(TRACER_GROUP)
#undef TRACER_GROUP
};

// The open the tracer stands in for: the word of its "kind" setting, the
// kind bits of its handles, the library's open, the module entries that
// open and close its links, and the groups it requires of a module it
// loads.
struct OpenKind {
    const char* word;
    unsigned kindBits;
    const char* open;
    int entry;
    int closeEntry;
    unsigned groups;  // ZEM_GROUP_ bits
};

constexpr OpenKind kOpenKinds[] = {
#define TRACER_OPEN(open, kind, kindBits, openEntry, closeEntry, own, baud, common, full, extended, rm) \
    {kind, kindBits, #open, k##openEntry, k##closeEntry, ZEM_REQUIRED_GROUPS_##open},
    ZEM_OPENS(TRACER_OPEN)
#undef TRACER_OPEN
};

// The word of the kind's slot, which a setting may name too ("tcpip" for
// the listening open), from the list of kinds.
const char* SlotWord(const OpenKind& kind) {
    switch (kind.kindBits) {
#define TRACER_KIND_WORD(slot, name, constant, bits, configKind, word, text) \
    case bits:                                                               \
        return word;
        ZEM_KINDS(TRACER_KIND_WORD)
#undef TRACER_KIND_WORD
    }
    return kind.word;
}

// The open of the kind named whose entry is called (the two TCP/IP opens
// share a slot), else the first whose entry is called (the serial open for
// InitCommLink); a kind named whose open calls another entry comes back
// as it is, and no kind at all as null.
const OpenKind* KindOf(const char* word, int entry) {
    const OpenKind* named = nullptr;
    for (const OpenKind& kind : kOpenKinds) {
        const bool isNamed = zemlink_is_kind_word(word, kind.word) || zemlink_is_kind_word(word, SlotWord(kind)) ||
                             strcmp(word, kind.open) == 0;
        if (kind.entry == entry && (word[0] == '\0' || isNamed)) return &kind;
        if (isNamed && named == nullptr) named = &kind;
    }
    return named;
}

// ---- Settings -------------------------------------------------------------

struct Settings {
    Path module;
    Path log;
    Text<64> kind;       // as set, or empty
    Text<2048> problem;  // why there is no real module, or empty
    Path file;           // the settings file
    Text<1024> ignored;  // the lines of it that set nothing
    Text<256> unread;    // why the settings file could not be read, or empty
};

const char* SkipBlanks(const char* begin, const char* end) {
    while (begin < end && strchr(" \t\r\n", *begin) != nullptr) ++begin;
    return begin;
}
const char* DropBlanks(const char* begin, const char* end) {
    while (end > begin && strchr(" \t\r\n", end[-1]) != nullptr) --end;
    return end;
}
bool Is(const char* begin, const char* end, const char* word) {
    return static_cast<size_t>(end - begin) == strlen(word) && memcmp(begin, word, end - begin) == 0;
}

// A path as given when absolute, else taken from the folder.
void Resolve(Path* path, const Path& folder) {
    if (path->Empty() || zem::IsAbsolutePath(path->Text())) return;
    Path whole;
    whole.Add("%s%s", folder.Text(), path->Text());
    *path = whole;
}

// The settings file as bytes of single-byte text: a UTF-8 byte-order mark
// skipped, UTF-16 text (as Notepad saves "Unicode") taken a character to a
// byte, "?" for a character above 255.
template <size_t Size>
void DecodeSettingsText(const char* raw, size_t size, Text<Size>* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
    const bool little = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool big = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!little && !big) {
        const size_t skip = size >= 3 && memcmp(raw, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        text->AddPart(raw + skip, raw + size);
        return;
    }
    for (size_t i = 2; i + 1 < size; i += 2) {
        const unsigned unit = little ? bytes[i] | bytes[i + 1] << 8 : bytes[i] << 8 | bytes[i + 1];
        if (unit != 0) text->Add("%c", unit < 0x100 ? static_cast<char>(unit) : '?');
    }
}

// A value in double quotes, as Windows writes a path with blanks, is the
// path without them: no file name holds a quote.
void DropQuotes(const char** begin, const char** end) {
    if (*end - *begin >= 2 && **begin == '"' && (*end)[-1] == '"') {
        ++*begin;
        --*end;
    }
}

// One line "key = value"; a line that sets nothing, neither a comment nor
// a [section], is kept in "ignored" for the log.
void ReadSettingsLine(const char* line, const char* lineEnd, int number, Settings* settings) {
    const char* begin = SkipBlanks(line, lineEnd);
    const char* end = DropBlanks(begin, lineEnd);
    if (begin == end || *begin == '#' || *begin == ';' || *begin == '[') return;
    const char* equals = static_cast<const char*>(memchr(begin, '=', end - begin));
    const char* keyEnd = equals != nullptr ? DropBlanks(begin, equals) : end;
    const char* value = equals != nullptr ? SkipBlanks(equals + 1, end) : end;
    DropQuotes(&value, &end);
    Path* target = nullptr;
    if (equals != nullptr && Is(begin, keyEnd, "kind")) {
        settings->kind = Text<64>();
        settings->kind.AddPart(value, end);
        return;
    }
    if (equals != nullptr && Is(begin, keyEnd, "module")) target = &settings->module;
    if (equals != nullptr && Is(begin, keyEnd, "log")) target = &settings->log;
    if (target == nullptr) {
        settings->ignored.Add("%sline %d \"%.*s\"", settings->ignored.Empty() ? "" : ", ", number,
                              static_cast<int>(DropBlanks(begin, lineEnd) - begin), begin);
        return;
    }
    *target = Path();
    target->AddPart(value, end);
}

void ReadSettings(Settings* settings) {
    *settings = Settings();
#if defined(ZEM_TRACER_MODULE)
    settings->module.Add("%s", ZEM_TRACER_MODULE);
#endif
#if defined(ZEM_TRACER_LOG)
    settings->log.Add("%s", ZEM_TRACER_LOG);
#endif
    Path self;
    OwnPath(&self);
    const char* name = self.Text() + self.Length();
    while (name > self.Text() && !zem::IsFolderSeparator(name[-1])) --name;
    const char* stemEnd = self.Text() + self.Length();
    for (const char* c = stemEnd; c > name + 1; --c)
        if (c[-1] == '.') {
            stemEnd = c - 1;
            break;
        }
    Path folder, stem;
    folder.AddPart(self.Text(), name);
    stem.AddPart(name, stemEnd);
    if (stem.Empty()) stem.Add("zemlink_tracer");

    Path file;
    file.Add("%s%s.ini", folder.Text(), stem.Text());
    char raw[8192];
    size_t size = 0;
    Text<256> why;
    if (file.Cut()) {
        settings->unread.Add(", whose path is longer than %u characters", static_cast<unsigned>(kPathSize - 1));
    } else if (!zem::ReadRegularFile(file.Text(), raw, sizeof(raw), &size, why)) {
        DebugLine("cannot read its settings file %s: %s", file.Text(), why.Text());
        settings->unread.Add(", which cannot be read: %s", why.Text());
    } else {
        Text<sizeof(raw)> text;
        DecodeSettingsText(raw, size, &text);
        const char* const all = text.Text();
        const char* const allEnd = all + text.Length();
        int number = 0;
        for (const char* line = all; line < allEnd;) {
            const char* lineEnd = static_cast<const char*>(memchr(line, '\n', allEnd - line));
            if (lineEnd == nullptr) lineEnd = allEnd;
            ++number;
            ReadSettingsLine(line, lineEnd, number, settings);
            line = lineEnd + 1;
        }
    }
    settings->file = file;
    if (settings->log.Empty()) settings->log.Add("%s.log", stem.Text());
    Resolve(&settings->log, folder);
    Resolve(&settings->module, folder);
    if (settings->module.Empty()) {
        settings->problem.Add("no real module named in %s%s", file.Text(), settings->unread.Text());
    } else if (settings->module.Cut() || file.Cut()) {
        settings->problem.Add("a path too long for the tracer in %s", file.Text());
    }
}

// ---- State ----------------------------------------------------------------

// Everything is set up by the first call, under setupLock; the entries are
// then only read until the real module is let go, which the library does
// not let overlap any other call of the kind.
struct Tracer {
    zem::SpinLock setupLock;
    bool ready = false;
    Settings settings;
    void* module = nullptr;
    Address entries[ZEM_ENTRY_COUNT] = {};
    int openLinks = 0;
    bool checked = false;  // the real module passed an open's check since it was loaded

    // settings.log is read under logLock: a change of the settings holds
    // both locks. The log is opened as the debug file is: never through a
    // symbolic link, never waiting, only a regular file.
    zem::SpinLock logLock;
    zem::DebugFile log = zem::kNoDebugFile;
    bool logFailed = false;  // said once through the debug switch

    // In front of a module the library loaded (ZemTracerFront): its
    // settings come from the library, not the settings file, and its lines
    // name the kind, for every kind writes to the one log.
    bool front = false;
    Path frontModule, frontLog;
    Text<64> frontKind;
};

// The tracer of the settings file, then one per kind the library may put
// it in front of (by the index of the kind's first open).
Tracer g_tracers[1 + ZEM_OPEN_COUNT];
Tracer& g_fileTracer = g_tracers[0];

// The settings the library handed over: the real module and the log as
// full paths, and the kind.
void SettingsOfFront(const Tracer& tracer, Settings* settings) {
    *settings = Settings();
    settings->module = tracer.frontModule;
    settings->log = tracer.frontLog;
    settings->kind.Add("%s", tracer.frontKind.Text());
    settings->file.Add("the library's ZEMLINK_TRACE");
}

// Long enough for a refusal that names every entry.
using Line = Text<4096>;
using NoteLine = Line;

// A line of the log, its control bytes escaped. A log that cannot be
// written, or whose path did not fit (a name cut to fit would be another
// file's), is said once through the debug switch; its lines are lost.
void WriteLine(Tracer& tracer, const zem::TextBuffer& line) {
    zem::Hold<zem::SpinLock> hold(tracer.logLock);
    if (tracer.log == zem::kNoDebugFile && !tracer.logFailed) {
        Text<512> reason;
        if (tracer.settings.log.Cut())
            reason.Add("its path is longer than %u characters", static_cast<unsigned>(kPathSize - 1));
        else
            tracer.log = zem::OpenDebugFile(tracer.settings.log.Text(), reason);
        if (tracer.log == zem::kNoDebugFile) {
            tracer.logFailed = true;
            DebugLine("cannot write its log %s: %s", tracer.settings.log.Text(), reason.Text());
        }
    }
    if (tracer.log == zem::kNoDebugFile) return;
    Text<8192> escaped;
    zem::AddEscaped(escaped, line.Text());
    escaped.Add("\n");
    if (escaped.Cut()) {
        // A cut line still ends a line.
        Text<8192> whole;
        whole.AddPart(escaped.Text(), escaped.Text() + escaped.Length() - 1);
        whole.Add("\n");
        escaped = whole;
    }
    Text<512> reason;
    if (zem::WriteDebugFile(tracer.log, escaped.Text(), escaped.Length(), reason)) return;
    DebugLine("cannot write its log %s: %s", tracer.settings.log.Text(), reason.Text());
    zem::CloseDebugFile(tracer.log);
    tracer.log = zem::kNoDebugFile;
    tracer.logFailed = true;
}

template <size_t Size>
void AddTimeOfDay(Text<Size>& line) {
    const zem::LocalTime now = zem::LocalTimeNow();
    line.Add("%02d:%02d:%02d.%06ld", now.hour, now.minute, now.second, now.microseconds);
}

// A note line of the tracer's own, not a call.
NoteLine StartNote(const Tracer& tracer) {
    NoteLine line;
    AddTimeOfDay(line);
    line.Add(" tracer%s%s: ", tracer.front ? " " : "", tracer.front ? tracer.frontKind.Text() : "");
    return line;
}

// Lets go of the log with the real module; the next line opens it again.
void CloseLog(Tracer& tracer) {
    zem::Hold<zem::SpinLock> holdLog(tracer.logLock);
    if (tracer.log != zem::kNoDebugFile) zem::CloseDebugFile(tracer.log);
    tracer.log = zem::kNoDebugFile;
    tracer.logFailed = false;
}

// A real module that leads back here would have each call call itself
// until the stack runs out: this same tracer file, or the library, which
// calls the tracer again; and another tracer passes each call on to its
// own real module, which may be this one (two copies whose settings name
// each other), so a tracer is refused in any place behind a tracer. Says
// so in the problem.
bool LeadsBack(void* module, Settings* settings) {
    const void* image = nullptr;
    for (int i = 0; i < ZEM_ENTRY_COUNT && image == nullptr; ++i)
        if (Address entry = zem::FindModuleEntry(module, kEntryNames[i])) image = ImageOf(entry);
    const bool self = image != nullptr && image == ImageOf(reinterpret_cast<Address>(&OwnPath));
    // The library, or a copy of it, as the library's own opens decide it.
    if (self || zem::IsZemlinkLibrary([&](const char* name) { return zem::FindModuleEntry(module, name); })) {
        settings->problem.Add("%s is %s, not a real module: each call would call itself without end",
                              settings->module.Text(), self ? "this tracer itself" : "the zemlink library");
        return true;
    }
    char file[kPathSize];
    zem::ModuleFilePath(module, file, sizeof(file));
    if (!HoldsTracerMark(file[0] != '\0' ? file : settings->module.Text())) return false;
    settings->problem.Add("%s is another zemlink tracer, not a real module: a tracer behind a tracer passes each "
                          "call on again (for ever when their settings name each other); name the real module in "
                          "the settings of one tracer only",
                          settings->module.Text());
    return true;
}

// Loads the real module on the first call after load or after it was let
// go; an open tries again when that failed, as the library loads a module
// again at each open until one loads.
void SetUp(Tracer& tracer, bool open) {
    zem::Hold<zem::SpinLock> hold(tracer.setupLock);
    if (tracer.ready && (tracer.settings.problem.Empty() || !open || tracer.openLinks > 0)) return;
    // The switch read at the first call, so that a relative debug file is
    // fixed in the folder of then, the library's, even if the tracer's
    // first line comes after the program changed folder.
    if (!zem::EnvironmentIgnored()) zem::DebugSwitchOn();
    {
        // The settings read anew may name another log.
        Settings fresh;
        if (tracer.front) SettingsOfFront(tracer, &fresh);
        else ReadSettings(&fresh);
        zem::Hold<zem::SpinLock> holdLog(tracer.logLock);
        if (tracer.log != zem::kNoDebugFile) zem::CloseDebugFile(tracer.log);
        tracer.log = zem::kNoDebugFile;
        tracer.logFailed = false;
        tracer.settings = fresh;
    }
    tracer.ready = true;
    if (!tracer.settings.ignored.Empty()) {
        NoteLine ignored = StartNote(tracer);
        ignored.Add("%s: ignored %s, which set none of module, log, kind", tracer.settings.file.Text(),
                    tracer.settings.ignored.Text());
        WriteLine(tracer, ignored);
        DebugLine("%s: ignored %s, which set none of module, log, kind", tracer.settings.file.Text(),
                  tracer.settings.ignored.Text());
    }
    NoteLine note = StartNote(tracer);
    if (tracer.settings.problem.Empty()) {
        tracer.module = zem::LoadModuleFile(tracer.settings.module.Text());
        if (tracer.module == nullptr) {
            char reason[1024];
            zem::DescribeLoadFailure(tracer.settings.module.Text(), reason, sizeof(reason));
            tracer.settings.problem.Add("cannot load %s: %s", tracer.settings.module.Text(),
                                          reason[0] != '\0' ? reason : "the loader refused it");
        } else if (LeadsBack(tracer.module, &tracer.settings)) {
            zem::UnloadModuleFile(tracer.module);
            tracer.module = nullptr;
        }
    }
    if (!tracer.settings.problem.Empty()) {
        note.Add("%s; every call answers 41", tracer.settings.problem.Text());
        WriteLine(tracer, note);
        DebugLine("%s; every call answers 41", tracer.settings.problem.Text());
        return;
    }
    note.Add("loaded %s", tracer.settings.module.Text());
    const char* separator = "; it lacks ";
    for (int i = 0; i < ZEM_ENTRY_COUNT; ++i) {
        tracer.entries[i] = zem::FindModuleEntry(tracer.module, kEntryNames[i]);
        if (tracer.entries[i] != nullptr) continue;
        note.Add("%s%s", separator, kEntryNames[i]);
        separator = ", ";
    }
    WriteLine(tracer, note);
}

// The close that leaves no link open and succeeds lets the real module go,
// on the caller's thread, never at unload.
void CountClose(Tracer& tracer, int32_t result) {
    zem::Hold<zem::SpinLock> hold(tracer.setupLock);
    if (tracer.openLinks > 0) --tracer.openLinks;
    if (result != 0 || tracer.openLinks != 0 || !tracer.ready) return;
    if (tracer.module != nullptr) {
        zem::UnloadModuleFile(tracer.module);
        NoteLine note = StartNote(tracer);
        note.Add("let go of %s", tracer.settings.module.Text());
        WriteLine(tracer, note);
    }
    tracer.module = nullptr;
    memset(tracer.entries, 0, sizeof(tracer.entries));
    tracer.ready = false;
    tracer.checked = false;
    CloseLog(tracer);
    // The library lets go of the tracer at this close too.
    zem::ReleaseDebugSwitch();
}

void CountOpen(Tracer& tracer, int32_t result) {
    zem::Hold<zem::SpinLock> hold(tracer.setupLock);
    if (result == 0) ++tracer.openLinks;
}

// An open checks the real module as the library would check it: lacking
// an entry of the open's required set, the real module is let go and the
// open answers 41. Says why in refusal; false when the open may go on.
template <size_t Size>
bool RefusesOpen(Tracer& tracer, int entry, Text<Size>* refusal) {
    zem::Hold<zem::SpinLock> hold(tracer.setupLock);
    // Like the library, only the open that loads the module checks it.
    if (tracer.module == nullptr || tracer.checked) return false;
    const OpenKind* kind = KindOf(tracer.settings.kind.Text(), entry);
    if (kind == nullptr) {
        refusal->Add("its kind setting \"%s\" names no open", tracer.settings.kind.Text());
    } else if (kind->entry != entry) {
        refusal->Add("its kind %s is opened by %s, not %s", kind->word, kEntryNames[kind->entry], kEntryNames[entry]);
    } else {
        const char* separator = " lacks ";
        Text<Size> missing;
        for (int i = 0; i < ZEM_ENTRY_COUNT; ++i) {
            if ((kind->groups & kEntryGroupBits[i]) == 0 || tracer.entries[i] != nullptr) continue;
            missing.Add("%s%s", separator, kEntryNames[i]);
            separator = ", ";
        }
        if (missing.Empty()) {
            tracer.checked = true;
            return false;
        }
        refusal->Add("%s%s, which %s requires", tracer.settings.module.Text(), missing.Text(), kind->open);
    }
    // Let go as the library lets go of a module it refuses; the next call
    // reads the settings and loads the module again.
    zem::UnloadModuleFile(tracer.module);
    tracer.module = nullptr;
    memset(tracer.entries, 0, sizeof(tracer.entries));
    tracer.ready = false;
    return true;
}

// ---- Arguments at their widths ---------------------------------------------

void AddValue(Line& line, uint8_t v) { line.Add("0x%02x", static_cast<unsigned>(v)); }
void AddValue(Line& line, uint16_t v) { line.Add("0x%04x", static_cast<unsigned>(v)); }
void AddValue(Line& line, Word32 v) {
    line.Add("0x%0*" PRIxMAX, static_cast<int>(sizeof(Word32) * 2), static_cast<uintmax_t>(v));
}

constexpr const char* kArgNames[] = {"a", "b", "c"};

template <typename... Rest>
void AddArgs(Line& line, uint16_t instance, Rest... rest) {
    line.Add("instance=%u", static_cast<unsigned>(instance));
    int i = 0;
    ((line.Add(", %s=", kArgNames[i++]), AddValue(line, rest)), ...);
}

void AddArgs(Line& line, LinkHandle* link, void* params) {
    line.Add("link=%p, params=%p", static_cast<void*>(link), params);
}

// What an open left behind: the handle word and the block's bytes up to
// its last non-zero one, so that a log shows what the module was handed.
void AddOpenOutcome(Line& line, LinkHandle* link, void* params) {
    if (link != nullptr) line.Add("; handle 0x%04x", static_cast<unsigned>(static_cast<uint16_t>(*link)));
    if (params == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(params);
    int last = ZEM_LINK_PARAMS_SIZE - 1;
    while (last >= 0 && bytes[last] == 0) --last;
    line.Add("; params");
    if (last < 0) line.Add(" all zero");
    for (int i = 0; i <= last; ++i) line.Add(" %02x", static_cast<unsigned>(bytes[i]));
}

bool IsOpen(int entry) {
    for (const OpenKind& kind : kOpenKinds)
        if (kind.entry == entry) return true;
    return false;
}
bool IsClose(int entry) {
    for (const OpenKind& kind : kOpenKinds)
        if (kind.closeEntry == entry) return true;
    return false;
}

template <typename Fn, typename... Args>
int32_t Forward(Tracer& tracer, int entry, Args... args) {
    SetUp(tracer, IsOpen(entry));
    Address address = nullptr;
    bool noModule = false;
    {
        zem::Hold<zem::SpinLock> hold(tracer.setupLock);
        address = tracer.entries[entry];
        noModule = !tracer.settings.problem.Empty();
    }
    Line line;
    AddTimeOfDay(line);
    line.Add(" t%u %s%s%s(", ThreadNumber(), tracer.front ? tracer.frontKind.Text() : "", tracer.front ? " " : "",
             kEntryNames[entry]);
    AddArgs(line, args...);
    line.Add(")");

    int32_t result = 0;
    Text<2048> refusal;
    const bool refused = IsOpen(entry) && !noModule && RefusesOpen(tracer, entry, &refusal);
    if (refused) {
        result = ERR_MODULE;
        line.Add(" = %d; %s", static_cast<int>(result), refusal.Text());
        DebugLine("%s: %s; the open answers 41", kEntryNames[entry], refusal.Text());
    } else if (noModule) {
        result = ERR_MODULE;
        line.Add(" = %d; no real module", static_cast<int>(result));
    } else if (address == nullptr) {
        result = ERR_NO_ENTRY;
        line.Add(" = %d; the real module lacks this entry", static_cast<int>(result));
    } else {
        const int64_t start = zem::SteadyMicroseconds();
        result = reinterpret_cast<Fn>(address)(args...);
        const int64_t took = zem::SteadyMicroseconds() - start;
        line.Add(" = %d in %ld us", static_cast<int>(result), static_cast<long>(took));
        if (result != 0) {
            char text[160];
            zemlink_describe_result(result, text, sizeof(text));
            line.Add(" (%s)", text);
        }
        if constexpr (std::is_same_v<void(Args...), void(LinkHandle*, void*)>) AddOpenOutcome(line, args...);
    }
    WriteLine(tracer, line);
    if (refused) CloseLog(tracer);
    if (IsOpen(entry)) CountOpen(tracer, result);
    if (IsClose(entry)) CountClose(tracer, result);
    return result;
}

}  // namespace

#define TRACER_ENTRY(name, group, shape)                                    \
    TRACER_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape) {               \
        return Forward<ZemEntry_##name>(g_fileTracer, k##name, ZEM_ARGS_##shape); \
    }
ZEM_ENTRIES(TRACER_ENTRY)
#undef TRACER_ENTRY

// ---- In front of the library's modules ---------------------------------------

namespace {

// The 60 entries of the tracer of one kind, g_tracers[Index].
template <int Index>
struct FrontEntries {
#define TRACER_FRONT_ENTRY(name, group, shape)                                        \
    static int32_t ZEM_CALL name(ZEM_PARAMS_##shape) {                                \
        return Forward<ZemEntry_##name>(g_tracers[Index], k##name, ZEM_ARGS_##shape); \
    }
    ZEM_ENTRIES(TRACER_FRONT_ENTRY)
#undef TRACER_FRONT_ENTRY

    static void Fill(ZemTracerEntry* entries) {
#define TRACER_FRONT_CELL(name, group, shape) entries[k##name] = reinterpret_cast<ZemTracerEntry>(&name);
        ZEM_ENTRIES(TRACER_FRONT_CELL)
#undef TRACER_FRONT_CELL
    }
};

template <int... Index>
constexpr auto MakeFillers(std::integer_sequence<int, Index...>) {
    return std::array<void (*)(ZemTracerEntry*), sizeof...(Index)>{&FrontEntries<1 + Index>::Fill...};
}
constexpr auto kFrontFillers = MakeFillers(std::make_integer_sequence<int, ZEM_OPEN_COUNT>());

// The index of the first open of the kind the word names, or -1.
int FrontIndex(const char* word) {
    for (int i = 0; i < ZEM_OPEN_COUNT; ++i) {
        if (!zemlink_is_kind_word(word, kOpenKinds[i].word)) continue;
        for (int first = 0; first <= i; ++first)
            if (kOpenKinds[first].kindBits == kOpenKinds[i].kindBits) return first;
    }
    return -1;
}

}  // namespace

// The library calls this each time it loads a module of a kind while
// ZEMLINK_TRACE is set: the kind's tracer starts afresh with the real
// module and the log it names; nothing is loaded until the first call.
TRACER_EXPORT int32_t ZEM_CALL ZemTracerFront(const char* kind, const char* module, const char* log,
                                              ZemTracerEntry* entries) {
    if (kind == nullptr || module == nullptr || log == nullptr || entries == nullptr) return ERR_MODULE;
    const int index = FrontIndex(kind);
    if (index < 0) return ERR_MODULE;
    Tracer& tracer = g_tracers[1 + index];
    {
        zem::Hold<zem::SpinLock> hold(tracer.setupLock);
        if (tracer.module != nullptr) zem::UnloadModuleFile(tracer.module);
        tracer.module = nullptr;
        memset(tracer.entries, 0, sizeof(tracer.entries));
        tracer.ready = false;
        tracer.checked = false;
        tracer.openLinks = 0;
        tracer.front = true;
        tracer.frontModule.Clear();
        tracer.frontModule.Add("%s", module);
        tracer.frontLog.Clear();
        tracer.frontLog.Add("%s", log);
        tracer.frontKind.Clear();
        tracer.frontKind.Add("%s", kOpenKinds[index].word);
        if (tracer.frontModule.Cut() || tracer.frontLog.Cut()) return ERR_MODULE;
    }
    CloseLog(tracer);
    kFrontFillers[index](entries);
    return 0;
}
