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
// it says through the library's debug switch, ZEMLINK_DEBUG, which it
// reads itself.
//
// Nothing is done at load: the settings are read and the real module is
// loaded at the first call, since a library must not load another one
// while the system loader is loading it. The real module is let go by the
// close that leaves no link counted open and returns 0, the same close at
// which the library lets go of the tracer, so the real module lives as
// long as it would without the tracer. One tracer file therefore serves
// one kind: give each kind a copy of its own.
#include <array>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <utility>

#include "module_lock.hpp"
#include "zemlink_tracer_front.h"
#include "zemlink_entries.h"
#include "zemlink_opens.h"
#include "zemlink_params.h"
#include "zemlink_results.h"

#if defined(_WIN32)
#  include <windows.h>
#  define TRACER_EXPORT extern "C" __declspec(dllexport)
#else
#  include <dlfcn.h>
#  include <pthread.h>
#  include <sys/time.h>
#  define TRACER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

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

using Address = void (*)();

// ---- Text of a fixed size --------------------------------------------------

// The tracer uses no C++ library code that can throw: the exception support
// would pull in the thread runtime. Texts live in buffers of their own;
// one that did not fit is marked cut.
template <size_t Size>
struct Text {
    char text[Size] = {};
    size_t length = 0;
    bool cut = false;

    void Add(const char* format, ...) {
        va_list args;
        va_start(args, format);
        AddList(format, args);
        va_end(args);
    }
    void AddList(const char* format, va_list args) {
        const int n = vsnprintf(text + length, Size - length, format, args);
        if (n < 0 || length + static_cast<size_t>(n) >= Size) {
            cut = true;
            length = Size - 1;
        } else {
            length += static_cast<size_t>(n);
        }
    }
    void AddPart(const char* begin, const char* end) { Add("%.*s", static_cast<int>(end - begin), begin); }
    bool Empty() const { return length == 0; }
    const char* c_str() const { return text; }
};

using Path = Text<1024>;

// ---- The operating system: our own file, loading the real module --------

void OwnPath(Path* path) {
#if defined(_WIN32)
    // The module's handle is the start of its image, which holds this code
    // (asked this way since the oldest Windows versions).
    MEMORY_BASIC_INFORMATION image{};
    VirtualQuery(reinterpret_cast<void*>(&OwnPath), &image, sizeof(image));
    HMODULE self = static_cast<HMODULE>(image.AllocationBase);
    char name[MAX_PATH] = {};
    GetModuleFileNameA(self, name, MAX_PATH);
    path->Add("%s", name);
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || info.dli_fname == nullptr) return;
    path->Add("%s", info.dli_fname);
#endif
}

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

bool IsAbsolute(const char* path) {
#if defined(_WIN32)
    return (path[0] != 0 && path[1] == ':') || IsSeparator(path[0]);
#else
    return path[0] == '/';
#endif
}

// The start of the loaded file that holds an address: the same for all
// the entries of one module file.
const void* ImageOf(Address address) {
    const void* code = reinterpret_cast<const void*>(address);
#if defined(_WIN32)
    MEMORY_BASIC_INFORMATION image{};
    if (VirtualQuery(code, &image, sizeof(image)) == 0) return nullptr;
    return image.AllocationBase;
#else
    Dl_info info{};
    if (dladdr(code, &info) == 0) return nullptr;
    return info.dli_fbase;
#endif
}

// The C runtime of Windows says "Permission denied" of a folder opened as a
// file, too.
const char* FolderHint(int error) {
#if defined(_WIN32)
    return error == EACCES ? " (also said of a folder)" : "";
#else
    (void)error;
    return "";  // the system's reason says "Is a directory"
#endif
}

template <size_t Size>
void* OpenRealModule(const char* path, Text<Size>* reason) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    if (module != nullptr) return module;
    // The system's own text, with the file for its "%1".
    const DWORD error = GetLastError();
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof(text),
                   nullptr);
    size_t end = strlen(text);
    while (end > 0 && strchr(" .\r\n", text[end - 1]) != nullptr) --end;
    text[end] = '\0';
    reason->Add("error %lu", static_cast<unsigned long>(error));
    if (end > 0) reason->Add(": ");
    for (const char* c = text; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == '1') {
            reason->Add("%s", path);
            ++c;
        } else {
            reason->Add("%c", *c);
        }
    }
    return module;
#else
    // As the library loads a module: its calls to its own entries stay in
    // it (the sanitizer runtimes refuse RTLD_DEEPBIND).
#  if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int kDeepBind = 0;
#  elif defined(__has_feature)
#    if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    constexpr int kDeepBind = 0;
#    else
    constexpr int kDeepBind = RTLD_DEEPBIND;
#    endif
#  else
    constexpr int kDeepBind = RTLD_DEEPBIND;
#  endif
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL | kDeepBind);
    if (module == nullptr) {
        const char* why = dlerror();
        reason->Add("%s", why != nullptr ? why : "the loader refused it");
    }
    return module;
#endif
}

Address FindEntry(void* module, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<Address>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return reinterpret_cast<Address>(dlsym(module, name));
#endif
}

void ReleaseModule(void* module) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

uintptr_t OwnThreadId() {
#if defined(_WIN32)
    return GetCurrentThreadId();
#else
    return reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(pthread_self()));
#endif
}

// Threads are numbered 1, 2, ... in the order of their first call: the
// operating system's thread ids, kept in a table in that order. A thread
// that gets the id of one that has ended gets its number too; a thread
// past the table's end is t0.
unsigned ThreadNumber() {
    constexpr unsigned kThreads = 256;
    static std::atomic<uintptr_t> ids[kThreads];
    const uintptr_t self = OwnThreadId();
    for (unsigned i = 0; i < kThreads; ++i) {
        uintptr_t seen = ids[i].load(std::memory_order_acquire);
        if (seen == 0 && ids[i].compare_exchange_strong(seen, self, std::memory_order_acq_rel)) return i + 1;
        if (seen == self) return i + 1;
    }
    return 0;
}

// The local time of day to the microsecond, and a steady clock in
// microseconds, from the operating system's own calls.
struct LocalTime {
    int hour, minute, second;
    long micros;
};

LocalTime NowLocal() {
#if defined(_WIN32)
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    FileTimeToLocalFileTime(&utc, &local);
    SYSTEMTIME parts;
    FileTimeToSystemTime(&local, &parts);
    const uint64_t ticks = (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    return {parts.wHour, parts.wMinute, parts.wSecond, static_cast<long>(ticks / 10 % 1000000)};
#else
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm parts{};
    const std::time_t seconds = now.tv_sec;
    localtime_r(&seconds, &parts);
    return {parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<long>(now.tv_usec)};
#endif
}

int64_t SteadyMicros() {
#if defined(_WIN32)
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<int64_t>(count.QuadPart / frequency.QuadPart * 1000000 +
                                count.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
#endif
}

// ---- The library's debug switch, read by the tracer itself ----------------

// ZEMLINK_DEBUG as the library reads it: unset, empty or "0", nothing;
// "1", standard error (and the debugger on Windows); any other value, a
// file to append to.
void DebugLine(const char* format, ...) {
    const char* value = getenv("ZEMLINK_DEBUG");
    if (value == nullptr || value[0] == '\0' || strcmp(value, "0") == 0) return;
    Path self;
    OwnPath(&self);
    Text<4096> line;
    line.Add("zemlink: tracer %s: ", self.c_str());
    va_list args;
    va_start(args, format);
    line.AddList(format, args);
    va_end(args);
    line.Add("\n");
    if (line.cut) line.text[line.length - 1] = '\n';  // a cut line still ends a line
    if (strcmp(value, "1") == 0) {
        fputs(line.c_str(), stderr);
        fflush(stderr);
#if defined(_WIN32)
        OutputDebugStringA(line.c_str());
#endif
    } else if (FILE* out = fopen(value, "a")) {
        fputs(line.c_str(), out);
        fclose(out);
    }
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

// The word of the kind's slot, which a setting may name too: that of the
// first open of the same kind bits ("tcpip" for the listening open).
const char* SlotWord(const OpenKind& kind) {
    for (const OpenKind& first : kOpenKinds)
        if (first.kindBits == kind.kindBits) return first.word;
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
    if (path->Empty() || IsAbsolute(path->c_str())) return;
    Path whole;
    whole.Add("%s%s", folder.c_str(), path->c_str());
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
    const char* name = self.text + self.length;
    while (name > self.text && !IsSeparator(name[-1])) --name;
    const char* stemEnd = self.text + self.length;
    for (const char* c = stemEnd; c > name + 1; --c)
        if (c[-1] == '.') {
            stemEnd = c - 1;
            break;
        }
    Path folder, stem;
    folder.AddPart(self.text, name);
    stem.AddPart(name, stemEnd);
    if (stem.Empty()) stem.Add("zemlink_tracer");

    Path file;
    file.Add("%s%s.ini", folder.c_str(), stem.c_str());
    FILE* in = fopen(file.c_str(), "rb");
    if (in == nullptr) {
        const int error = errno;
        DebugLine("cannot read its settings file %s: %s", file.c_str(), strerror(error));
        settings->unread.Add(", which cannot be read: %s", strerror(error));
    } else {
        char raw[8192];
        const size_t size = fread(raw, 1, sizeof(raw), in);
        fclose(in);
        Text<sizeof(raw)> text;
        DecodeSettingsText(raw, size, &text);
        const char* const all = text.c_str();
        const char* const allEnd = all + text.length;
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
    if (settings->log.Empty()) settings->log.Add("%s.log", stem.c_str());
    Resolve(&settings->log, folder);
    Resolve(&settings->module, folder);
    if (settings->module.Empty()) {
        settings->problem.Add("no real module named in %s%s", file.c_str(), settings->unread.c_str());
    } else if (settings->module.cut || settings->log.cut || file.cut) {
        settings->problem.Add("a path too long for the tracer in %s", file.c_str());
    }
}

// ---- State ----------------------------------------------------------------

// Everything is set up by the first call, under setupLock; the entries are
// then only read until the real module is let go, which the library does
// not let overlap any other call of the kind.
struct Tracer {
    ModuleLock setupLock;
    bool ready = false;
    Settings settings;
    void* module = nullptr;
    Address entries[ZEM_ENTRY_COUNT] = {};
    int openLinks = 0;
    bool checked = false;  // the real module passed an open's check since it was loaded

    // settings.log is read under logLock: a change of the settings holds
    // both locks.
    ModuleLock logLock;
    FILE* log = nullptr;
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
    settings->kind.Add("%s", tracer.frontKind.c_str());
    settings->file.Add("the library's ZEMLINK_TRACE");
}

// Long enough for a refusal that names every entry.
using Line = Text<4096>;
using NoteLine = Line;

template <size_t Size>
void WriteLine(Tracer& tracer, const Text<Size>& line) {
    ModuleLockHold hold(tracer.logLock);
    if (tracer.log == nullptr) tracer.log = fopen(tracer.settings.log.c_str(), "ab");
    if (tracer.log == nullptr) {
        const int error = errno;
        if (!tracer.logFailed)
            DebugLine("cannot write its log %s: %s%s", tracer.settings.log.c_str(), strerror(error),
                      FolderHint(error));
        tracer.logFailed = true;
        return;
    }
    fputs(line.c_str(), tracer.log);
    fputc('\n', tracer.log);
    fflush(tracer.log);
}

template <size_t Size>
void AddTimeOfDay(Text<Size>& line) {
    const LocalTime now = NowLocal();
    line.Add("%02d:%02d:%02d.%06ld", now.hour, now.minute, now.second, now.micros);
}

// A note line of the tracer's own, not a call.
NoteLine StartNote(const Tracer& tracer) {
    NoteLine line;
    AddTimeOfDay(line);
    line.Add(" tracer%s%s: ", tracer.front ? " " : "", tracer.front ? tracer.frontKind.c_str() : "");
    return line;
}

// Lets go of the log with the real module; the next line opens it again.
void CloseLog(Tracer& tracer) {
    ModuleLockHold holdLog(tracer.logLock);
    if (tracer.log != nullptr) fclose(tracer.log);
    tracer.log = nullptr;
    tracer.logFailed = false;
}

// A real module that leads back here would have each call call itself
// until the stack runs out: this same tracer file, or the library, which
// calls the tracer again. Says so in the problem.
bool LeadsBack(void* module, Settings* settings) {
    const void* image = nullptr;
    for (int i = 0; i < ZEM_ENTRY_COUNT && image == nullptr; ++i)
        if (Address entry = FindEntry(module, kEntryNames[i])) image = ImageOf(entry);
    const Address library = FindEntry(module, "SetSerialDLL");
    const bool self = image != nullptr && image == ImageOf(reinterpret_cast<Address>(&OwnPath));
    if (!self && (library == nullptr || ImageOf(library) != image)) return false;
    settings->problem.Add("%s is %s, not a real module: each call would call itself without end",
                          settings->module.c_str(), self ? "this tracer itself" : "the zemlink library");
    return true;
}

// Loads the real module on the first call after load or after it was let
// go; an open tries again when that failed, as the library loads a module
// again at each open until one loads.
void SetUp(Tracer& tracer, bool open) {
    ModuleLockHold hold(tracer.setupLock);
    if (tracer.ready && (tracer.settings.problem.Empty() || !open || tracer.openLinks > 0)) return;
    {
        // The settings read anew may name another log.
        Settings fresh;
        if (tracer.front) SettingsOfFront(tracer, &fresh);
        else ReadSettings(&fresh);
        ModuleLockHold holdLog(tracer.logLock);
        if (tracer.log != nullptr) fclose(tracer.log);
        tracer.log = nullptr;
        tracer.logFailed = false;
        tracer.settings = fresh;
    }
    tracer.ready = true;
    if (!tracer.settings.ignored.Empty()) {
        NoteLine ignored = StartNote(tracer);
        ignored.Add("%s: ignored %s, which set none of module, log, kind", tracer.settings.file.c_str(),
                    tracer.settings.ignored.c_str());
        WriteLine(tracer, ignored);
        DebugLine("%s: ignored %s, which set none of module, log, kind", tracer.settings.file.c_str(),
                  tracer.settings.ignored.c_str());
    }
    NoteLine note = StartNote(tracer);
    if (tracer.settings.problem.Empty()) {
        Text<1024> reason;
        tracer.module = OpenRealModule(tracer.settings.module.c_str(), &reason);
        if (tracer.module == nullptr) {
            tracer.settings.problem.Add("cannot load %s: %s", tracer.settings.module.c_str(), reason.c_str());
        } else if (LeadsBack(tracer.module, &tracer.settings)) {
            ReleaseModule(tracer.module);
            tracer.module = nullptr;
        }
    }
    if (!tracer.settings.problem.Empty()) {
        note.Add("%s; every call answers 41", tracer.settings.problem.c_str());
        WriteLine(tracer, note);
        DebugLine("%s; every call answers 41", tracer.settings.problem.c_str());
        return;
    }
    note.Add("loaded %s", tracer.settings.module.c_str());
    const char* separator = "; it lacks ";
    for (int i = 0; i < ZEM_ENTRY_COUNT; ++i) {
        tracer.entries[i] = FindEntry(tracer.module, kEntryNames[i]);
        if (tracer.entries[i] != nullptr) continue;
        note.Add("%s%s", separator, kEntryNames[i]);
        separator = ", ";
    }
    WriteLine(tracer, note);
}

// The close that leaves no link open and succeeds lets the real module go,
// on the caller's thread, never at unload.
void CountClose(Tracer& tracer, int32_t result) {
    ModuleLockHold hold(tracer.setupLock);
    if (tracer.openLinks > 0) --tracer.openLinks;
    if (result != 0 || tracer.openLinks != 0 || !tracer.ready) return;
    if (tracer.module != nullptr) {
        ReleaseModule(tracer.module);
        NoteLine note = StartNote(tracer);
        note.Add("let go of %s", tracer.settings.module.c_str());
        WriteLine(tracer, note);
    }
    tracer.module = nullptr;
    memset(tracer.entries, 0, sizeof(tracer.entries));
    tracer.ready = false;
    tracer.checked = false;
    CloseLog(tracer);
}

void CountOpen(Tracer& tracer, int32_t result) {
    ModuleLockHold hold(tracer.setupLock);
    if (result == 0) ++tracer.openLinks;
}

// An open checks the real module as the library would check it: lacking
// an entry of the open's required set, the real module is let go and the
// open answers 41. Says why in refusal; false when the open may go on.
template <size_t Size>
bool RefusesOpen(Tracer& tracer, int entry, Text<Size>* refusal) {
    ModuleLockHold hold(tracer.setupLock);
    // Like the library, only the open that loads the module checks it.
    if (tracer.module == nullptr || tracer.checked) return false;
    const OpenKind* kind = KindOf(tracer.settings.kind.c_str(), entry);
    if (kind == nullptr) {
        refusal->Add("its kind setting \"%s\" names no open", tracer.settings.kind.c_str());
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
        refusal->Add("%s%s, which %s requires", tracer.settings.module.c_str(), missing.c_str(), kind->open);
    }
    // Let go as the library lets go of a module it refuses; the next call
    // reads the settings and loads the module again.
    ReleaseModule(tracer.module);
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
        ModuleLockHold hold(tracer.setupLock);
        address = tracer.entries[entry];
        noModule = !tracer.settings.problem.Empty();
    }
    Line line;
    AddTimeOfDay(line);
    line.Add(" t%u %s%s%s(", ThreadNumber(), tracer.front ? tracer.frontKind.c_str() : "", tracer.front ? " " : "",
             kEntryNames[entry]);
    AddArgs(line, args...);
    line.Add(")");

    int32_t result = 0;
    Text<2048> refusal;
    const bool refused = IsOpen(entry) && !noModule && RefusesOpen(tracer, entry, &refusal);
    if (refused) {
        result = ERR_MODULE;
        line.Add(" = %d; %s", static_cast<int>(result), refusal.c_str());
        DebugLine("%s: %s; the open answers 41", kEntryNames[entry], refusal.c_str());
    } else if (noModule) {
        result = ERR_MODULE;
        line.Add(" = %d; no real module", static_cast<int>(result));
    } else if (address == nullptr) {
        result = ERR_NO_ENTRY;
        line.Add(" = %d; the real module lacks this entry", static_cast<int>(result));
    } else {
        const int64_t start = SteadyMicros();
        result = reinterpret_cast<Fn>(address)(args...);
        const int64_t took = SteadyMicros() - start;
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
#define TRACER_FRONT_ENTRY(name, group, shape)                                      \
    static int32_t ZEM_CALL name(ZEM_PARAMS_##shape) {                              \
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

// The library loads the tracer once for every kind it loads a module of
// while ZEMLINK_TRACE is set: each load makes the kind's tracer afresh,
// with the real module and log it names; nothing is loaded until the
// first call.
TRACER_EXPORT int32_t ZEM_CALL ZemTracerFront(const char* kind, const char* module, const char* log,
                                              ZemTracerEntry* entries) {
    if (kind == nullptr || module == nullptr || log == nullptr || entries == nullptr) return ERR_MODULE;
    const int index = FrontIndex(kind);
    if (index < 0) return ERR_MODULE;
    Tracer& tracer = g_tracers[1 + index];
    {
        ModuleLockHold hold(tracer.setupLock);
        if (tracer.module != nullptr) ReleaseModule(tracer.module);
        tracer.module = nullptr;
        memset(tracer.entries, 0, sizeof(tracer.entries));
        tracer.ready = false;
        tracer.checked = false;
        tracer.openLinks = 0;
        tracer.front = true;
        tracer.frontModule = Path();
        tracer.frontModule.Add("%s", module);
        tracer.frontLog = Path();
        tracer.frontLog.Add("%s", log);
        tracer.frontKind = Text<64>();
        tracer.frontKind.Add("%s", kOpenKinds[index].word);
        if (tracer.frontModule.cut || tracer.frontLog.cut) return ERR_MODULE;
    }
    CloseLog(tracer);
    kFrontFillers[index](entries);
    return 0;
}
