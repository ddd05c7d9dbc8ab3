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
//   kind   = serial, pccard, tcpip, serialh, usb, serialn or wireless: the
//            open the tracer stands in for (default: the one of the open
//            entry called, serial for InitCommLink)
// A relative path is taken from the tracer's own folder. A build may give
// defaults with ZEM_TRACER_MODULE and ZEM_TRACER_LOG.
//
// The library checks the tracer, which has all 60 entries, not the real
// module; so the tracer's open checks the real module against the same
// required set the library would, and answers 41 when it lacks an entry of
// it. What the tracer cannot do (no settings file, no log) it says through
// the library's debug switch, ZEMLINK_DEBUG, which it reads itself.
//
// Nothing is done at load: the settings are read and the real module is
// loaded at the first call, since a library must not load another one
// while the system loader is loading it. The real module is let go by the
// close that leaves no link counted open and returns 0, the same close at
// which the library lets go of the tracer, so the real module lives as
// long as it would without the tracer. One tracer file therefore serves
// one kind: give each kind a copy of its own.
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <string>

#include <type_traits>

#include "zemlink_entries.h"
#include "zemlink_params.h"

#if defined(_WIN32)
#  include <windows.h>
#  define TRACER_EXPORT extern "C" __declspec(dllexport)
#else
#  include <dlfcn.h>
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

// ---- The operating system: our own file, loading the real module --------

std::string OwnPath() {
#if defined(_WIN32)
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnPath), &self);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(self, path, MAX_PATH);
    return path;
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
#endif
}

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

bool IsAbsolute(const std::string& path) {
#if defined(_WIN32)
    return (path.size() > 1 && path[1] == ':') || (!path.empty() && IsSeparator(path[0]));
#else
    return !path.empty() && path[0] == '/';
#endif
}

void* OpenRealModule(const std::string& path, std::string* reason) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) *reason = "the loader refused it, error " + std::to_string(GetLastError());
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
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kDeepBind);
    if (module == nullptr) {
        const char* why = dlerror();
        *reason = why != nullptr ? why : "the loader refused it";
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

unsigned ThreadNumber() {
    static std::atomic<unsigned> next{1};
    thread_local unsigned number = next.fetch_add(1);
    return number;
}

// ---- The library's debug switch, read by the tracer itself ----------------

// ZEMLINK_DEBUG as the library reads it: unset, nothing; "1", standard
// error (and the debugger on Windows); any other value, a file to append to.
void DebugLine(const std::string& text) {
    const char* value = getenv("ZEMLINK_DEBUG");
    if (value == nullptr || value[0] == '\0') return;
    const std::string line = "zemlink: tracer " + OwnPath() + ": " + text + "\n";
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

enum Group { OwnSerial, OwnPCCard, OwnTcpIp, OwnUsb, Baud, Common, Full, Extended, Rm };

constexpr Group kEntryGroups[ZEM_ENTRY_COUNT] = {
#define TRACER_GROUP(name, group, shape) group,
    ZEM_ENTRIES(TRACER_GROUP)
#undef TRACER_GROUP
};

// The open the tracer stands in for: the word of its "kind" setting, the
// library's open, the module entry that open calls, and the groups it
// requires of a module it loads.
struct OpenKind {
    const char* word;
    const char* slot;  // the word of the kind's slot, which a setting may name
    const char* open;
    int entry;
    unsigned groups;  // one bit per Group
};

constexpr unsigned Bits(std::initializer_list<Group> groups) {
    unsigned bits = 0;
    for (Group g : groups) bits |= 1u << g;
    return bits;
}

constexpr OpenKind kOpenKinds[] = {
    {"serial", "serial", "InitCommLink", kInitCommLink, Bits({OwnSerial, Baud, Common, Full, Rm})},
    {"pccard", "pccard", "InitPCCard", kInitPCCard, Bits({OwnPCCard, Common, Full, Rm})},
    {"tcpip", "tcpip", "InitTCP_IP", kInitTCP_IP, Bits({OwnTcpIp, Common, Full, Extended, Rm})},
    {"tcpiplisten", "tcpip", "InitTCP_IPListen", kInitTCP_IPListen, Bits({OwnTcpIp, Common, Full, Extended})},
    {"serialh", "serialh", "OpenSerialH", kInitCommLink, Bits({OwnSerial, Baud, Common, Full, Extended, Rm})},
    {"usb", "usb", "InitUSBLink", kInitUSBLink, Bits({OwnUsb, Common, Full, Extended, Rm})},
    {"serialn", "serialn", "OpenSerialN", kInitCommLink, Bits({OwnSerial, Baud, Common, Rm})},
    {"wireless", "wireless", "OpenWireless", kInitCommLink, Bits({OwnSerial, Baud, Common, Full, Rm})},
};

// The open of the kind named whose entry is called (the two TCP/IP opens
// share a slot), else the first whose entry is called (the serial open for
// InitCommLink); a kind named whose open calls another entry comes back
// as it is, and no kind at all as null.
const OpenKind* KindOf(const std::string& word, int entry) {
    const OpenKind* named = nullptr;
    for (const OpenKind& kind : kOpenKinds) {
        const bool isNamed = word == kind.word || word == kind.slot || word == kind.open;
        if (kind.entry == entry && (word.empty() || isNamed)) return &kind;
        if (isNamed && named == nullptr) named = &kind;
    }
    return named;
}

// ---- Settings -------------------------------------------------------------

struct Settings {
    std::string module;
    std::string log;
    std::string kind;     // as set, or empty
    std::string problem;  // why there is no real module, or empty
};

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

Settings ReadSettings() {
    Settings settings;
#if defined(ZEM_TRACER_MODULE)
    settings.module = ZEM_TRACER_MODULE;
#endif
#if defined(ZEM_TRACER_LOG)
    settings.log = ZEM_TRACER_LOG;
#endif
    const std::string self = OwnPath();
    size_t cut = self.size();
    while (cut > 0 && !IsSeparator(self[cut - 1])) --cut;
    const std::string folder = self.substr(0, cut);
    std::string stem = self.substr(cut);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    if (stem.empty()) stem = "zemlink_tracer";

    const std::string file = folder + stem + ".ini";
    FILE* in = fopen(file.c_str(), "r");
    if (in == nullptr) DebugLine("cannot read its settings file " + file + ": " + strerror(errno));
    if (in != nullptr) {
        char line[1024];
        while (fgets(line, sizeof(line), in) != nullptr) {
            const std::string text = Trim(line);
            if (text.empty() || text[0] == '#' || text[0] == ';') continue;
            const size_t equals = text.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = Trim(text.substr(0, equals));
            const std::string value = Trim(text.substr(equals + 1));
            if (key == "module") settings.module = value;
            if (key == "log") settings.log = value;
            if (key == "kind") settings.kind = value;
        }
        fclose(in);
    }
    if (settings.log.empty()) settings.log = stem + ".log";
    if (!IsAbsolute(settings.log)) settings.log = folder + settings.log;
    if (settings.module.empty()) {
        settings.problem = "no real module named in " + file;
    } else if (!IsAbsolute(settings.module)) {
        settings.module = folder + settings.module;
    }
    return settings;
}

// ---- State ----------------------------------------------------------------

// Everything is set up by the first call, under setupLock; the entries are
// then only read until the real module is let go, which the library does
// not let overlap any other call of the kind.
struct Tracer {
    std::mutex setupLock;
    bool ready = false;
    Settings settings;
    void* module = nullptr;
    Address entries[ZEM_ENTRY_COUNT] = {};
    int openLinks = 0;
    bool checked = false;  // the real module passed an open's check since it was loaded

    std::mutex logLock;
    FILE* log = nullptr;
    bool logFailed = false;  // said once through the debug switch
};

Tracer g_tracer;

void WriteLine(const std::string& line) {
    std::lock_guard<std::mutex> hold(g_tracer.logLock);
    if (g_tracer.log == nullptr) g_tracer.log = fopen(g_tracer.settings.log.c_str(), "ab");
    if (g_tracer.log == nullptr) {
        if (!g_tracer.logFailed) DebugLine("cannot write its log " + g_tracer.settings.log + ": " + strerror(errno));
        g_tracer.logFailed = true;
        return;
    }
    fputs(line.c_str(), g_tracer.log);
    fputc('\n', g_tracer.log);
    fflush(g_tracer.log);
}

std::string TimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[32];
    snprintf(text, sizeof(text), "%02d:%02d:%02d.%06ld", local.tm_hour, local.tm_min, local.tm_sec,
             static_cast<long>(micros));
    return text;
}

// A note line of the tracer's own, not a call.
void Note(const std::string& text) { WriteLine(TimeOfDay() + " tracer: " + text); }

// Loads the real module on the first call after load or after it was let
// go; an open tries again when that failed, as the library loads a module
// again at each open until one loads.
void SetUp(bool open) {
    std::lock_guard<std::mutex> hold(g_tracer.setupLock);
    if (g_tracer.ready && (g_tracer.settings.problem.empty() || !open || g_tracer.openLinks > 0)) return;
    {
        // The settings read anew may name another log.
        std::lock_guard<std::mutex> holdLog(g_tracer.logLock);
        if (g_tracer.log != nullptr) fclose(g_tracer.log);
        g_tracer.log = nullptr;
        g_tracer.logFailed = false;
    }
    g_tracer.settings = ReadSettings();
    g_tracer.ready = true;
    if (!g_tracer.settings.problem.empty()) {
        Note(g_tracer.settings.problem + "; every call answers 41");
        DebugLine(g_tracer.settings.problem + "; every call answers 41");
        return;
    }
    std::string reason;
    g_tracer.module = OpenRealModule(g_tracer.settings.module, &reason);
    if (g_tracer.module == nullptr) {
        g_tracer.settings.problem = "cannot load " + g_tracer.settings.module + ": " + reason;
        Note(g_tracer.settings.problem + "; every call answers 41");
        DebugLine(g_tracer.settings.problem + "; every call answers 41");
        return;
    }
    std::string missing;
    for (int i = 0; i < ZEM_ENTRY_COUNT; ++i) {
        g_tracer.entries[i] = FindEntry(g_tracer.module, kEntryNames[i]);
        if (g_tracer.entries[i] == nullptr) missing += std::string(missing.empty() ? "" : ", ") + kEntryNames[i];
    }
    Note("loaded " + g_tracer.settings.module + (missing.empty() ? "" : "; it lacks " + missing));
}

// The close that leaves no link open and succeeds lets the real module go,
// on the caller's thread, never at unload.
void CountClose(int32_t result) {
    std::lock_guard<std::mutex> hold(g_tracer.setupLock);
    if (g_tracer.openLinks > 0) --g_tracer.openLinks;
    if (result != 0 || g_tracer.openLinks != 0 || !g_tracer.ready) return;
    if (g_tracer.module != nullptr) {
        ReleaseModule(g_tracer.module);
        Note("let go of " + g_tracer.settings.module);
    }
    g_tracer.module = nullptr;
    memset(g_tracer.entries, 0, sizeof(g_tracer.entries));
    g_tracer.ready = false;
    g_tracer.checked = false;
    std::lock_guard<std::mutex> holdLog(g_tracer.logLock);
    if (g_tracer.log != nullptr) fclose(g_tracer.log);
    g_tracer.log = nullptr;
    g_tracer.logFailed = false;
}

// An open checks the real module as the library would check it: lacking
// an entry of the open's required set, the real module is let go and the
// open answers 41. Empty when the open may go on.
std::string RefusalOfOpen(int entry) {
    std::lock_guard<std::mutex> hold(g_tracer.setupLock);
    // Like the library, only the open that loads the module checks it.
    if (g_tracer.module == nullptr || g_tracer.checked) return {};
    const OpenKind* kind = KindOf(g_tracer.settings.kind, entry);
    if (kind == nullptr) return "its kind setting \"" + g_tracer.settings.kind + "\" names no open";
    if (kind->entry != entry)
        return std::string("its kind ") + kind->word + " is opened by " + kEntryNames[kind->entry] + ", not " +
               kEntryNames[entry];
    std::string missing;
    for (int i = 0; i < ZEM_ENTRY_COUNT; ++i)
        if ((kind->groups >> kEntryGroups[i] & 1u) != 0 && g_tracer.entries[i] == nullptr)
            missing += std::string(missing.empty() ? "" : ", ") + kEntryNames[i];
    if (missing.empty()) {
        g_tracer.checked = true;
        return {};
    }
    // Let go as the library lets go of a module it refuses; the next call
    // reads the settings and loads the module again.
    ReleaseModule(g_tracer.module);
    g_tracer.module = nullptr;
    memset(g_tracer.entries, 0, sizeof(g_tracer.entries));
    g_tracer.ready = false;
    return g_tracer.settings.module + " lacks " + missing + ", which " + kind->open + " requires";
}

void CountOpen(int32_t result) {
    std::lock_guard<std::mutex> hold(g_tracer.setupLock);
    if (result == 0) ++g_tracer.openLinks;
}

// ---- Arguments at their widths ---------------------------------------------

struct Line {
    char text[512];
    size_t length = 0;
    void Add(const char* format, ...) {
        if (length >= sizeof(text)) return;
        va_list args;
        va_start(args, format);
        const int n = vsnprintf(text + length, sizeof(text) - length, format, args);
        va_end(args);
        if (n > 0) length = length + static_cast<size_t>(n) < sizeof(text) ? length + n : sizeof(text) - 1;
    }
};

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
    return entry == kInitCommLink || entry == kInitPCCard || entry == kInitTCP_IP || entry == kInitTCP_IPListen ||
           entry == kInitUSBLink;
}
bool IsClose(int entry) {
    return entry == kRestoreCommLink || entry == kRestorePCCard || entry == kRestoreTCP_IP ||
           entry == kRestoreUSBLink;
}

template <typename Fn, typename... Args>
int32_t Forward(int entry, Args... args) {
    SetUp(IsOpen(entry));
    Address address = nullptr;
    std::string problem;
    {
        std::lock_guard<std::mutex> hold(g_tracer.setupLock);
        address = g_tracer.entries[entry];
        problem = g_tracer.settings.problem;
    }
    Line line;
    line.Add("%s t%u %s(", TimeOfDay().c_str(), ThreadNumber(), kEntryNames[entry]);
    AddArgs(line, args...);
    line.Add(")");

    int32_t result = 0;
    const std::string refusal = IsOpen(entry) && problem.empty() ? RefusalOfOpen(entry) : std::string();
    if (!refusal.empty()) {
        result = ERR_MODULE;
        line.Add(" = %d; %s", static_cast<int>(result), refusal.c_str());
        DebugLine(kEntryNames[entry] + std::string(": ") + refusal + "; the open answers 41");
    } else if (!problem.empty()) {
        result = ERR_MODULE;
        line.Add(" = %d; no real module", static_cast<int>(result));
    } else if (address == nullptr) {
        result = ERR_NO_ENTRY;
        line.Add(" = %d; the real module lacks this entry", static_cast<int>(result));
    } else {
        const auto start = std::chrono::steady_clock::now();
        result = reinterpret_cast<Fn>(address)(args...);
        const auto took = std::chrono::steady_clock::now() - start;
        line.Add(" = %d in %ld us", static_cast<int>(result),
                 static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
        if constexpr (std::is_same_v<void(Args...), void(LinkHandle*, void*)>) AddOpenOutcome(line, args...);
    }
    WriteLine(std::string(line.text, line.length));
    if (!refusal.empty()) {
        // Let go of the log with the real module, as at the last close.
        std::lock_guard<std::mutex> holdLog(g_tracer.logLock);
        if (g_tracer.log != nullptr) fclose(g_tracer.log);
        g_tracer.log = nullptr;
    }
    if (IsOpen(entry)) CountOpen(result);
    if (IsClose(entry)) CountClose(result);
    return result;
}

}  // namespace

#define TRACER_ENTRY(name, group, shape)                                    \
    TRACER_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape) {               \
        return Forward<ZemEntry_##name>(k##name, ZEM_ARGS_##shape);         \
    }
ZEM_ENTRIES(TRACER_ENTRY)
#undef TRACER_ENTRY
