// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/check_hooks.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/platform.hpp"
#include "tools/inspect/check_events.hpp"

namespace zem::inspect {

namespace {

#define CHECK_COUNT_ARGS(...) CHECK_COUNT_ARGS_(__VA_ARGS__, 4, 3, 2, 1, 0)
#define CHECK_COUNT_ARGS_(a, b, c, d, n, ...) n
#define CHECK_WORDS(name, group, shape) CHECK_COUNT_ARGS(ZEM_ARGS_##shape),
constexpr uint32_t kWords[kEntryCount] = {ZEM_ENTRIES(CHECK_WORDS)};
#undef CHECK_WORDS

EntryRecord g_records[kEntryCount];
std::atomic<uint32_t> g_calls[kEntryCount];  // the hooks count on every thread
EntryAddress g_targets[kEntryCount];  // what a hook calls
bool g_handleWritten = false;
uint16_t g_handleWord = 0;

// After an open entry: the word it wrote. Other shapes keep nothing.
template <typename... Args>
void AfterCall(Args...) {}
void AfterCall(LinkHandle* link, void*) {
    if (link == nullptr) return;
    g_handleWritten = true;
    g_handleWord = static_cast<uint16_t>(*link);
}

// The call in words, for the line the parent reads before the entry runs.
std::string Value(Word32 v) {
    char text[24];
    snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(v));
    return text;
}
std::string Value(uint16_t v) { return std::to_string(v); }
std::string Value(uint8_t v) { return std::to_string(v); }

std::string Words(const char* name, LinkHandle* link, void* params) {
    char text[160];
    snprintf(text, sizeof(text), "%s(handle word at %p, parameter block at %p)", name, static_cast<void*>(link),
             params);
    return text;
}
template <typename... Rest>
std::string Words(const char* name, uint16_t instance, Rest... rest) {
    std::string text = std::string(name) + "(instance " + std::to_string(instance);
    ((text += ", " + Value(rest)), ...);
    return text + ")";
}

// Calls of the module's entries under way, on every thread, and the
// outermost of each thread's: the library's unload of the module while one
// runs (an entry that closed the kind's last link through the library) is
// put off until the last returns, and the entry named.
std::atomic<int> g_inside{0};
thread_local int t_depth = 0;
thread_local const char* t_outer = nullptr;
std::atomic<ModuleHandle> g_deferred{nullptr};
std::atomic<const char*> g_unloadedUnder{nullptr};

class InsideEntry {
public:
    explicit InsideEntry(const char* name) {
        if (t_depth++ == 0) t_outer = name;
        g_inside.fetch_add(1);
    }
    ~InsideEntry() {
        --t_depth;
        if (g_inside.fetch_sub(1) != 1) return;
        if (ModuleHandle module = g_deferred.exchange(nullptr)) OsPlatform().CloseModule(module);
    }
    InsideEntry(const InsideEntry&) = delete;
    InsideEntry& operator=(const InsideEntry&) = delete;
};

// Around each call, when the check runs in a child: the lines that tell
// the parent which call is under way, and the end of a forked copy.
class CallLines {
public:
    template <typename... Args>
    CallLines(const char* name, Args... args) : name_(name), sending_(HasEventChannel()) {
        if (sending_) SendEvent(kEventCall, {std::to_string(ThreadTag()), name_, Words(name, args...)});
    }
    void Returned(int32_t result) {
        if (!sending_) return;
        EndIfForked(name_);
        SendEvent(kEventReturn, {std::to_string(ThreadTag()), name_, std::to_string(result)});
    }

private:
    const char* name_;
    bool sending_;
};

#define CHECK_HOOK(name, group, shape)                                          \
    int32_t ZEM_CALL Hook_##name(ZEM_PARAMS_##shape) {                          \
        constexpr int index = EntryIndex(EntryId::name);                        \
        g_calls[index].fetch_add(1, std::memory_order_relaxed);                 \
        const auto target = reinterpret_cast<ZemEntry_##name>(g_targets[index]); \
        int32_t result = 0;                                                     \
        {                                                                       \
            const InsideEntry inside(#name);                                    \
            CallLines lines(#name, ZEM_ARGS_##shape);                           \
            result = target(ZEM_ARGS_##shape);                                  \
            lines.Returned(result);                                             \
        }                                                                       \
        AfterCall(ZEM_ARGS_##shape);                                            \
        return result;                                                          \
    }
ZEM_ENTRIES(CHECK_HOOK)
#undef CHECK_HOOK

#define CHECK_HOOK_ADDRESS(name, group, shape) reinterpret_cast<EntryAddress>(&Hook_##name),
const EntryAddress kHooks[kEntryCount] = {ZEM_ENTRIES(CHECK_HOOK_ADDRESS)};
#undef CHECK_HOOK_ADDRESS

}  // namespace

#if defined(_WIN32) && defined(__i386__)
// Between each hook and its entry: a stub per entry that pushes a copy of
// the hook's arguments, calls the entry, writes how many bytes the entry
// removed into zem_check_removed and puts the stack pointer back, then
// removes the arguments as the prototype says. An entry that removes a
// wrong number of bytes is measured, and harms nothing.
extern "C" {
uint32_t zem_check_words[kEntryCount] asm("zem_check_words");
EntryAddress zem_check_real[kEntryCount] asm("zem_check_real");
int32_t zem_check_removed[kEntryCount] asm("zem_check_removed");
extern char zem_check_stubs[] asm("zem_check_stubs");
}
constexpr int kStubSize = 16;

#define CHECK_STRING(x) CHECK_STRING_(x)
#define CHECK_STRING_(x) #x
asm(R"(
    .text
    .balign 16
zem_check_stubs:
    .set zem_check_i, 0
    .rept )" CHECK_STRING(ZEM_ENTRY_COUNT) R"(
    .balign 16
    movl  $zem_check_i, %eax
    jmp   zem_check_common
    .set  zem_check_i, zem_check_i + 1
    .endr
zem_check_common:
    pushl %ebp
    movl  %esp, %ebp
    pushl %esi
    pushl %ebx
    movl  %eax, %ebx
    movl  %esp, %esi
    movl  zem_check_words(,%ebx,4), %ecx
1:  testl %ecx, %ecx
    jz    2f
    pushl 4(%ebp,%ecx,4)
    decl  %ecx
    jmp   1b
2:  call  *zem_check_real(,%ebx,4)
    movl  %esp, %ecx
    subl  %esi, %ecx
    movl  zem_check_words(,%ebx,4), %edx
    leal  (%ecx,%edx,4), %ecx
    movl  %ecx, zem_check_removed(,%ebx,4)
    leal  (,%edx,4), %ecx
    movl  %esi, %esp
    popl  %ebx
    popl  %esi
    popl  %ebp
    popl  %edx
    addl  %ecx, %esp
    jmp   *%edx
)");

namespace {
EntryAddress Target(int index, EntryAddress real) {
    zem_check_words[index] = kWords[index];
    zem_check_real[index] = real;
    zem_check_removed[index] = -1;
    return reinterpret_cast<EntryAddress>(zem_check_stubs + index * kStubSize);
}
void CollectStack(int index) { g_records[index].removedBytes = zem_check_removed[index]; }
}  // namespace
bool MeasuresStack() { return true; }
#else
namespace {
EntryAddress Target(int, EntryAddress real) { return real; }
void CollectStack(int) {}
}  // namespace
bool MeasuresStack() { return false; }
#endif

namespace {

// The operating system's loader, with hooks in place of the entries.
class HookingPlatform final : public Platform {
public:
    ModuleHandle OpenModule(const char* fileName) override { return OsPlatform().OpenModule(fileName); }
    EntryAddress FindEntry(ModuleHandle module, const char* name) override {
        EntryAddress real = OsPlatform().FindEntry(module, name);
        if (real == nullptr) return nullptr;
        for (int i = 0; i < kEntryCount; ++i) {
            if (strcmp(kEntries[i].name, name) != 0) continue;
            g_targets[i] = Target(i, real);
            return kHooks[i];
        }
        return real;
    }
    void CloseModule(ModuleHandle module) override {
        if (g_inside.load() > 0 && t_depth > 0) {
            g_unloadedUnder = t_outer;
            if (ModuleHandle earlier = g_deferred.exchange(module)) OsPlatform().CloseModule(earlier);
            return;
        }
        OsPlatform().CloseModule(module);
    }
    VersionInfo QueryVersion() override { return OsPlatform().QueryVersion(); }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out,
                               uint32_t size, const char* fileName) override {
        return OsPlatform().ReadProfileString(section, key, fallback, out, size, fileName);
    }
};

HookingPlatform g_hooking;

}  // namespace

void InstallEntryHooks() {
    for (EntryRecord& record : g_records) record = EntryRecord{};
    for (std::atomic<uint32_t>& calls : g_calls) calls = 0;
    for (EntryAddress& target : g_targets) target = nullptr;
    g_handleWritten = false;
    UsePlatform(&g_hooking);
}

void RemoveEntryHooks() { UsePlatform(nullptr); }

EntryRecord RecordOf(EntryId id) {
    CollectStack(EntryIndex(id));
    EntryRecord record = g_records[EntryIndex(id)];
    record.calls = g_calls[EntryIndex(id)].load(std::memory_order_relaxed);
    return record;
}

const char* TakeUnloadUnderEntry() { return g_unloadedUnder.exchange(nullptr); }

EntryAddress HookOf(EntryId id) { return g_targets[EntryIndex(id)] != nullptr ? kHooks[EntryIndex(id)] : nullptr; }

bool LastHandleWritten(uint16_t* word) {
    *word = g_handleWord;
    return g_handleWritten;
}

int ExpectedStackBytes(EntryId id) { return static_cast<int>(kWords[EntryIndex(id)]) * 4; }

}  // namespace zem::inspect
