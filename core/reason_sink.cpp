// SPDX-License-Identifier: Apache-2.0
#include "core/reason_sink.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/os/debug_file.hpp"
#include "core/os/escape.hpp"
#include "core/os/spin_lock.hpp"
#include "core/os/text_buffer.hpp"
#include "core/thread_slot.hpp"
#include "zemlink_reasons.h"

namespace zem {

namespace {

struct Callback {
    ReasonCallback function = nullptr;
    void* context = nullptr;
};

// The callback and its context change together: a line never reaches one
// callback with the context of another.
constinit SpinLock g_callbackLock;
constinit Callback g_callback;
constinit std::atomic<bool> g_hasCallback{false};
constinit std::atomic<bool> g_keep{false};

// A thread's last reason, as long as the longest line the log makes. The
// blocks are listed, so that an unload frees those of threads still running.
constexpr size_t kReasonSize = 4096;
struct ThreadReason {
    ThreadReason* previous;
    ThreadReason* next;
    size_t length;
    char text[kReasonSize];
};
constinit SpinLock g_blocksLock;
constinit ThreadReason* g_blocks = nullptr;

ThreadReason* OwnReason() { return static_cast<ThreadReason*>(ThreadSlotValue()); }

// The calling thread's block, made at its first refusal; null when there is
// no memory or no thread slot, and then the reason is not kept.
ThreadReason* MakeOwnReason() {
    if (ThreadReason* reason = OwnReason()) return reason;
    auto* reason = static_cast<ThreadReason*>(malloc(sizeof(ThreadReason)));
    if (reason == nullptr) return nullptr;
    reason->previous = nullptr;
    reason->length = 0;
    reason->text[0] = '\0';
    if (!SetThreadSlotValue(reason)) {
        free(reason);
        return nullptr;
    }
    const Hold<SpinLock> hold(g_blocksLock);
    reason->next = g_blocks;
    if (g_blocks != nullptr) g_blocks->previous = reason;
    g_blocks = reason;
    return reason;
}

void Keep(const char* text) {
    ThreadReason* reason = MakeOwnReason();
    if (reason == nullptr) return;
    const size_t length = strlen(text);
    reason->length = length < kReasonSize ? length : kReasonSize - 1;
    memcpy(reason->text, text, reason->length);
    reason->text[reason->length] = '\0';
}

}  // namespace

bool ReasonsWanted() {
    return g_hasCallback.load(std::memory_order_acquire) || g_keep.load(std::memory_order_acquire);
}

void TakeReasonLine(const char* raw, LineKind kind) {
    const bool keep = kind == LineKind::Refusal && g_keep.load(std::memory_order_acquire);
    const bool call = g_hasCallback.load(std::memory_order_acquire);
    if (!keep && !call) return;
    // The thread slot and the allocation may change it; the load's reason
    // may be asked after this line.
    const KeepSystemError keepError;
    // Escaped as the switch writes it: the application may show it raw.
    FixedText<kReasonSize> escaped;
    AddEscaped(escaped, raw);
    const char* text = escaped.Text();
    if (keep) Keep(text);
    if (!call) return;
    Callback callback;
    {
        const Hold<SpinLock> hold(g_callbackLock);
        callback = g_callback;
    }
    // Called with no lock held: the callback may register another.
    if (callback.function != nullptr) callback.function(callback.context, text);
}

void ReleaseThreadValue(void* value) {
    auto* reason = static_cast<ThreadReason*>(value);
    {
        const Hold<SpinLock> hold(g_blocksLock);
        if (reason->previous != nullptr) reason->previous->next = reason->next;
        else g_blocks = reason->next;
        if (reason->next != nullptr) reason->next->previous = reason->previous;
    }
    free(reason);
}

void ReleaseAllThreadValues() {
    const Hold<SpinLock> hold(g_blocksLock);
    while (ThreadReason* reason = g_blocks) {
        g_blocks = reason->next;
        free(reason);
    }
}

}  // namespace zem

extern "C" {

ZEM_API int32_t ZEM_CALL SetReasonCallback(ReasonCallback callback, void* context) {
    using namespace zem;
    const Hold<SpinLock> hold(g_callbackLock);
    g_callback.function = callback;
    g_callback.context = callback != nullptr ? context : nullptr;
    g_hasCallback.store(callback != nullptr, std::memory_order_release);
    return 0;
}

ZEM_API int32_t ZEM_CALL KeepLastReasons(int32_t keep) {
    zem::g_keep.store(keep != 0, std::memory_order_release);
    if (zem::ThreadReason* reason = zem::OwnReason()) {
        reason->length = 0;
        reason->text[0] = '\0';
    }
    return 0;
}

ZEM_API int32_t ZEM_CALL ReadLastReason(char* out, uint32_t size) {
    const zem::ThreadReason* reason = zem::OwnReason();
    const size_t length = reason != nullptr ? reason->length : 0;
    if (out != nullptr && size > 0) {
        const size_t copied = length < size ? length : size - 1;
        if (copied > 0) memcpy(out, reason->text, copied);
        out[copied] = '\0';
    }
    return static_cast<int32_t>(length);
}
}
