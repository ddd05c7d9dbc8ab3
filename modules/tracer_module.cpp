// The tracing module: a device module that stands between the library and
// a real module, forwards every entry to it unchanged and appends one line
// per call to a log. The library itself never logs; an integrator who
// wants to see what reaches a module puts this one in its place.
//
// Its settings are in a file beside it, named like it with ".ini" in place
// of the library suffix (zemlink_tracer.ini beside zemlink_tracer.so or
// .dll), of lines "key = value":
//   module = the real module's file (required)
//   log    = the log file (default: the tracer's name with ".log")
// A relative path is taken from the tracer's own folder. A build may give
// defaults with ZEM_TRACER_MODULE and ZEM_TRACER_LOG.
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
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <type_traits>

#include "zemlink_entries.h"
#include "zemlink_params.h"
#include "zemlink_results.h"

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
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

// ---- Settings -------------------------------------------------------------

struct Settings {
    std::string module;
    std::string log;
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
    if (FILE* in = fopen(file.c_str(), "r")) {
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

    std::mutex logLock;
    FILE* log = nullptr;
};

Tracer g_tracer;

void WriteLine(const std::string& line) {
    std::lock_guard<std::mutex> hold(g_tracer.logLock);
    if (g_tracer.log == nullptr) g_tracer.log = fopen(g_tracer.settings.log.c_str(), "ab");
    if (g_tracer.log == nullptr) return;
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

// Loads the real module on the first call after load or after it was let go.
void SetUp() {
    std::lock_guard<std::mutex> hold(g_tracer.setupLock);
    if (g_tracer.ready) return;
    g_tracer.settings = ReadSettings();
    g_tracer.ready = true;
    if (!g_tracer.settings.problem.empty()) {
        Note(g_tracer.settings.problem + "; every call answers 41");
        return;
    }
    std::string reason;
    g_tracer.module = OpenRealModule(g_tracer.settings.module, &reason);
    if (g_tracer.module == nullptr) {
        g_tracer.settings.problem = "cannot load " + g_tracer.settings.module + ": " + reason;
        Note(g_tracer.settings.problem + "; every call answers 41");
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
    std::lock_guard<std::mutex> holdLog(g_tracer.logLock);
    if (g_tracer.log != nullptr) fclose(g_tracer.log);
    g_tracer.log = nullptr;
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
    SetUp();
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
    if (!problem.empty()) {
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
        if (result != 0) {
            char text[160];
            zemlink_describe_result(result, text, sizeof(text));
            line.Add(" (%s)", text);
        }
        if constexpr (std::is_same_v<void(Args...), void(LinkHandle*, void*)>) AddOpenOutcome(line, args...);
    }
    WriteLine(std::string(line.text, line.length));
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
