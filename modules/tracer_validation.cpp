// SPDX-License-Identifier: Apache-2.0
#include "tracer_validation.hpp"

#include <cstring>

namespace {

// Brackets a call into the real module: Enter runs before it, Leave after it, and the
// ValidatedCall that Enter returns carries the claimed slot to Leave. Enter judges the call
// against the open_ flags and count_, writes what is wrong into a Finding, and looks through
// inProgress_ when a close brings the count to 0. Leave gives the slot back and, on an answer of
// 0, updates the flag, and for an open also the count. ReadSwitch stands apart and parses the
// setting's word.
enum SlotState { kFree, kFilling, kInCall };

// Calls named by a last close before the rest are only counted.
constexpr int kNamedCalls = 4;

// The words are ASCII; the C runtime's tolower would be one more import
// for the Windows builds to hold against the oldest Windows.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Only the input is folded, so the words in the table have to stay lower case. Nothing is trimmed:
// "On" turns the switch on, while "on " or an empty range matches no word.
bool ReadSwitch(const char* begin, const char* end, bool* on) {
    static constexpr struct {
        const char* word;
        bool on;
    } kWords[] = {{"yes", true}, {"on", true}, {"true", true}, {"1", true},
                  {"no", false}, {"off", false}, {"false", false}, {"0", false}};
    for (const auto& word : kWords) {
        const size_t length = strlen(word.word);
        // Equal lengths keep begin[i] inside the range below and rule out prefixes: "of" is
        // compared with "on" and "no", not with "off".
        if (static_cast<size_t>(end - begin) != length) continue;
        size_t i = 0;
        while (i < length && LowerAscii(begin[i]) == word.word[i]) ++i;
        if (i < length) continue;
        *on = word.on;
        return true;
    }
    return false;
}

// Leaves inProgress_ alone, as a slot is given back by the Leave of the call that took it.
void CallValidation::Forget() {
    for (std::atomic<bool>& open : open_) open.store(false, std::memory_order_relaxed);
    count_.store(0, std::memory_order_relaxed);
}

// Gives -1 when no slot is free; such a call is still checked but cannot be named as in progress.
// The slot keeps the entry pointer itself, so the string has to outlive the call.
int CallValidation::TakeSlot(const ValidatedCall& call) {
    for (int i = 0; i < kSlots; ++i) {
        InProgress& slot = inProgress_[i];
        int free = kFree;
        // kFilling claims the slot and hides it from readers until its fields are written. A
        // failed exchange overwrites free with the state it found, so free is set anew in each
        // round.
        if (!slot.state.compare_exchange_strong(free, kFilling, std::memory_order_acquire)) continue;
        slot.thread.store(call.thread, std::memory_order_relaxed);
        slot.entry.store(call.entry, std::memory_order_relaxed);
        slot.instance.store(call.instance, std::memory_order_relaxed);
        // Pairs with the acquire load in AddOthersInProgress: a reader that sees kInCall also sees
        // the three fields stored above.
        slot.state.store(kInCall, std::memory_order_release);
        return i;
    }
    return -1;
}

// The calls in progress on threads other than this one, as "Entry(instance=N)
// on tN"; a thread the log numbers 0 (past its table) counts as another.
// Gives how many there are.
int CallValidation::AddOthersInProgress(unsigned thread, Finding* finding) const {
    int calls = 0;
    for (const InProgress& slot : inProgress_) {
        if (slot.state.load(std::memory_order_acquire) != kInCall) continue;
        const unsigned other = slot.thread.load(std::memory_order_relaxed);
        if (other == thread && thread != 0) continue;
        if (++calls > kNamedCalls) continue;
        finding->Add("%s%s(instance=%u) on t%u", calls == 1 ? "" : ", ", slot.entry.load(std::memory_order_relaxed),
                     static_cast<unsigned>(slot.instance.load(std::memory_order_relaxed)), other);
    }
    if (calls > kNamedCalls) finding->Add(" and %d more", calls - kNamedCalls);
    return calls;
}

// ", with instances 2, 3 open", the first few of them.
void CallValidation::AddOpenInstances(Finding* finding) const {
    constexpr int kNamed = 8;
    int open = 0;
    for (const std::atomic<bool>& instance : open_) open += instance.load(std::memory_order_relaxed) ? 1 : 0;
    if (open == 0) {
        finding->Add(", with no instance open");
        return;
    }
    finding->Add(", with instance%s", open == 1 ? "" : "s");
    int named = 0;
    for (int i = 0; i < kInstances && named < kNamed; ++i) {
        if (!open_[i].load(std::memory_order_relaxed)) continue;
        finding->Add("%s %d", named == 0 ? "" : ",", i);
        ++named;
    }
    if (open > kNamed) finding->Add(" and %d more", open - kNamed);
    finding->Add(" open");
}

ValidatedCall CallValidation::Enter(CallRole role, const char* entry, unsigned thread, uint16_t instance,
                                    Finding* finding) {
    ValidatedCall call;
    call.role = role;
    call.entry = entry;
    call.thread = thread;
    call.instance = role == CallRole::Open ? 0 : instance;  // an open's handle word is not written yet
    call.slot = TakeSlot(call);
    if (role == CallRole::Open) return call;

    // The range check comes first, so a number past the flags counts as not open instead of
    // indexing outside open_.
    const bool open = instance < kInstances && open_[instance].load(std::memory_order_relaxed);
    if (role == CallRole::Other) {
        if (!open) finding->Add("t%u %s(instance=%u): a call on instance %u, which is not open", thread, entry,
                                static_cast<unsigned>(instance), static_cast<unsigned>(instance));
        return call;
    }

    // The library has lowered its count before it called the close, not
    // below 0, whatever the module now answers.
    int count = count_.load(std::memory_order_relaxed);
    // A failed exchange reloads count, so the loop retries with the fresh value and stops at 0. On
    // success count still holds the value before the drop: 2 gives now = 1.
    while (count > 0 && !count_.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
    const int now = count > 0 ? count - 1 : 0;
    // The flag stays set here, since the module may refuse the close. The count has dropped all
    // the same: with instances 1 and 2 open and a close of 1 refused, a close of 2 gives now == 0.
    if (!open) {
        finding->Add("t%u %s(instance=%u): closes instance %u, which is not open; the library's count of open links "
                     "drops anyway, to %d",
                     thread, entry, static_cast<unsigned>(instance), static_cast<unsigned>(instance), now);
        AddOpenInstances(finding);
    }
    if (now == 0) {
        Finding others;
        const int calls = AddOthersInProgress(thread, &others);
        if (calls > 0)
            finding->Add("%st%u %s(instance=%u): closes the last link while %s %s in progress on another thread: "
                         "when this close answers 0, the library unloads the module under %s",
                         finding->Empty() ? "" : "; ", thread, entry, static_cast<unsigned>(instance), others.Text(),
                         calls == 1 ? "is" : "are", calls == 1 ? "it" : "them");
    }
    return call;
}

void CallValidation::Leave(const ValidatedCall& call, int32_t result, uint16_t instance, Finding* finding) {
    // Comes before the early return, so a call that failed frees its slot too.
    if (call.slot >= 0) inProgress_[call.slot].state.store(kFree, std::memory_order_release);
    if (result != 0 || instance >= kInstances) return;
    if (call.role == CallRole::Open) {
        count_.fetch_add(1, std::memory_order_relaxed);
        // The count rises for the second link as well, but both share one flag: after one close of
        // the instance, closing the other link is reported as not open.
        if (open_[instance].exchange(true, std::memory_order_relaxed))
            finding->Add("t%u %s: the module handed out instance %u, which is already open: two links now share "
                         "it, and a close of either closes it for both",
                         call.thread, call.entry, static_cast<unsigned>(instance));
    } else if (call.role == CallRole::Close) {
        open_[instance].store(false, std::memory_order_relaxed);
    }
}
