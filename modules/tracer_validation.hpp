// SPDX-License-Identifier: Apache-2.0
// The tracer's validation of how an application uses its links. The
// library keeps no state per link: a close lowers its count whatever the
// module answers, and calls in progress are not counted. So a link closed
// twice, a handle kept after its close, or a last close while another
// thread is inside the module go unseen until the module is unloaded under
// a link that is still in use. The tracer sees every call; with validation
// on it keeps the instances the module handed out, the library's count of
// open links as the library keeps it, and the calls in progress, and says
// what is wrong with a call before the call reaches the module.
//
// The tracer of the settings file serves one kind, and so does each tracer
// the library puts in front of a kind's module: each keeps a validation of
// its own, so one set of instances is one kind's.
// Validation reads and never changes an argument or a result. It takes no
// lock: opens and closes of one kind may not overlap (the application's
// rule), forwarded calls may, so everything a forwarded call reads is
// atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/os/text_buffer.hpp"
#include "zemlink_tracer_front.h"
#include "zemlink_types.h"

enum class CallRole { Open, Close, Other };

// What validation found wrong with one call, in words; empty when nothing.
using Finding = zem::FixedText<1024>;

// One call as validation sees it: taken when it enters the real module,
// given back when it returns.
struct ValidatedCall {
    CallRole role = CallRole::Other;
    const char* entry = nullptr;
    unsigned thread = 0;  // the tracer's thread number, as its log shows it
    uint16_t instance = 0;
    int slot = -1;  // its place among the calls in progress, or -1
};

class CallValidation {
public:
    // The real module was loaded afresh: none of its instances is open.
    void Forget();

    // Before the real module's entry runs: counts the call in progress;
    // for a close, lowers the count as the library has just lowered it.
    // An open's instance is not known yet and is not looked at.
    ValidatedCall Enter(CallRole role, const char* entry, unsigned thread, uint16_t instance, Finding* finding);

    // After it returned: an open that answered 0 handed out instance (the
    // handle word's instance bits), a close that answered 0 let its
    // instance go.
    void Leave(const ValidatedCall& call, int32_t result, uint16_t instance, Finding* finding);

private:
    static constexpr int kInstances = INSTANCE_MASK + 1;
    // Calls in progress at once that a last close can name; a call past
    // them is not counted.
    static constexpr int kSlots = 64;

    struct InProgress {
        std::atomic<int> state{0};  // kFree, kFilling, kInCall
        std::atomic<unsigned> thread{0};
        std::atomic<const char*> entry{nullptr};
        std::atomic<uint16_t> instance{0};
    };

    int TakeSlot(const ValidatedCall& call);
    int AddOthersInProgress(unsigned thread, Finding* finding) const;
    void AddOpenInstances(Finding* finding) const;

    std::atomic<bool> open_[kInstances] = {};
    std::atomic<int> count_{0};  // the library's count of the kind's open links
    InProgress inProgress_[kSlots];
};

// The value of the "validate" setting: yes, on, true or 1 turn validation
// on, no, off, false or 0 off, in any case; any other word gives false and
// sets nothing, so the settings file's line is named as one that did not.
bool ReadSwitch(const char* begin, const char* end, bool* on);

// With the trace of every module (ZEMLINK_TRACE), the tracers the library
// puts in front validate when this variable holds one of the words above.
inline constexpr char kTraceValidateVariable[] = ZEM_TRACE_VALIDATE_VARIABLE;

// The instance number a call carries: the handle word's instance bits for
// an open (after the open entry wrote them), the first argument otherwise.
inline uint16_t InstanceOf(LinkHandle* link, void*) {
    return link != nullptr ? static_cast<uint16_t>(static_cast<uint16_t>(*link) & INSTANCE_MASK) : 0;
}
template <typename... Rest>
uint16_t InstanceOf(uint16_t instance, Rest...) {
    return instance;
}
