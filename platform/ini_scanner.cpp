// SPDX-License-Identifier: Apache-2.0
#include "platform/ini_scanner.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace zem {

namespace {

// TAB, VT, FF, ^Z and space, as a table: the scanner asks for every byte.
struct BlankTable {
    bool blank[256] = {};
    constexpr BlankTable() {
        for (unsigned char c : {'\t', '\v', '\f', '\x1a', ' '}) blank[c] = true;
    }
};
constexpr BlankTable kBlanks;
// The cast keeps bytes above 127 from becoming negative indexes where char is signed.
constexpr bool IsBlank(char c) { return kBlanks.blank[static_cast<unsigned char>(c)]; }

// ASCII letters folded to lower case, the other bytes as they are.
struct FoldTable {
    char fold[256] = {};
    constexpr FoldTable() {
        for (int c = 0; c < 256; ++c) fold[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
};
constexpr FoldTable kFolds;
constexpr char FoldAscii(char c) { return kFolds.fold[static_cast<unsigned char>(c)]; }

bool SameName(const char* a, const char* b, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// FNV-1a over the folded bytes. It has to fold as SameName does, or two names that compare equal
// could land in different groups.
uint32_t HashName(const char* name, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<uint8_t>(FoldAscii(name[i]))) * 16777619u;
    return hash;
}

// A caller's name, trimmed of blanks at both ends.
void Trim(const char* text, const char*& begin, size_t& size) {
    begin = text;
    size = strlen(text);
    while (size > 0 && IsBlank(*begin)) ++begin, --size;
    while (size > 0 && IsBlank(begin[size - 1])) --size;
}

// Copies at most outSize - 1 bytes and gives the length without the NUL: 10 bytes into a buffer of
// 4 give 3. outSize must not be 0, as outSize - 1 would wrap; reads of size 0 are left out by the
// constructor and by Finish. With n at 0 text is not touched, so value_ may still be null.
uint32_t CopyOut(const char* text, size_t size, char* out, uint32_t outSize) {
    const size_t n = size < outSize - 1 ? size : outSize - 1;
    if (n > 0) memcpy(out, text, n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

template <typename T>
T* Carve(char*& at, size_t count) {
    T* p = reinterpret_cast<T*>(at);
    // Rounds the part up so that the next one starts aligned for any type: with an alignment of
    // 16, 20 bytes move at by 32.
    at += (count * sizeof(T) + alignof(max_align_t) - 1) / alignof(max_align_t) * alignof(max_align_t);
    return p;
}

}  // namespace

// The scan's side of one ProfileRead, at the same index in state_ as in reads_. nextInGroup chains
// the reads of one section, nextPending those that the current line's key answers; both end at -1.
// key points into the caller's string, which has to stay valid during the scan.
struct IniScanner::Read {
    const char* key;
    size_t keySize;
    int32_t group;  // -1: the read is not part of the scan (no buffer, no names)
    int32_t nextInGroup;
    int32_t nextPending;
    enum class Answer : uint8_t { Open, Found, Missing } answer;
};

// One distinct section name among the reads. Reads that differ in case or outer blanks of the
// section share a group, and name points into the caller's string.
struct IniScanner::Group {
    const char* name;
    size_t size;
    uint32_t hash;
    int32_t firstRead;
    bool seen;  // only the first section of a name is searched
};

// Sorts the reads into groups by section, so that a header needs one hash lookup and a key line is
// compared with the reads of its own section. The table has at least twice as many slots as reads,
// so probing meets an empty slot and ends.
IniScanner::IniScanner(ProfileRead* reads, uint32_t count) : reads_(reads), count_(count) {
    uint32_t tableSize = 16;
    while (tableSize < 2 * count) tableSize *= 2;
    // The longest names asked for bound what is kept of a line: a longer header or key in the file
    // cannot match, so its tail need not be stored.
    size_t nameCap = 0, keyCap = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (reads[i].section == nullptr || reads[i].key == nullptr) continue;
        const size_t name = strlen(reads[i].section), key = strlen(reads[i].key);
        nameCap = name > nameCap ? name : nameCap;
        keyCap = key > keyCap ? key : keyCap;
    }
    const size_t a = alignof(max_align_t);
    // The extra a in each term covers the rounding that Carve adds to that part.
    const size_t bytes = (count * sizeof(Read) + a) + (count * sizeof(Group) + a) + (tableSize * sizeof(int32_t) + a) +
                         (nameCap + a) + (keyCap + a);
    // A lookup or a few fit in the scanner itself.
    char* at = reinterpret_cast<char*>(inline_);
    if (bytes > sizeof(inline_)) {
        memory_ = malloc(bytes);
        if (memory_ == nullptr) {
            failed_ = true;
            return;
        }
        at = static_cast<char*>(memory_);
    }
    state_ = Carve<Read>(at, count);
    groups_ = Carve<Group>(at, count);
    table_ = Carve<int32_t>(at, tableSize);
    nameHead_ = Carve<char>(at, nameCap);
    keyHead_ = Carve<char>(at, keyCap);
    nameCap_ = nameCap;
    keyCap_ = keyCap;
    tableMask_ = tableSize - 1;
    memset(table_, 0xFF, tableSize * sizeof(int32_t));  // every slot -1

    int32_t groupCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Read& r = state_[i];
        r = Read{nullptr, 0, -1, -1, -1, Read::Answer::Open};
        const ProfileRead& read = reads[i];
        // Such a read keeps group -1 and is not counted in open_, so the scan does not wait for
        // it.
        if (read.out == nullptr || read.size == 0 || read.section == nullptr || read.key == nullptr) continue;
        Trim(read.key, r.key, r.keySize);
        const char* name;
        size_t size;
        Trim(read.section, name, size);
        const uint32_t hash = HashName(name, size);
        uint32_t slot = hash & tableMask_;
        // Linear probing: it stops at the group of the same name or at the empty slot where a new
        // group goes.
        while (table_[slot] >= 0) {
            const Group& g = groups_[table_[slot]];
            if (g.hash == hash && g.size == size && SameName(g.name, name, size)) break;
            slot = (slot + 1) & tableMask_;
        }
        if (table_[slot] < 0) {
            groups_[groupCount] = Group{name, size, hash, -1, false};
            table_[slot] = groupCount++;
        }
        r.group = table_[slot];
        // Put at the head of the chain. Two reads of the same key both stay in it and both get the
        // value.
        r.nextInGroup = groups_[r.group].firstRead;
        groups_[r.group].firstRead = static_cast<int32_t>(i);
        ++open_;
    }
    // Lines before the first header are in the section named "".
    EnterSection(0);
}

IniScanner::~IniScanner() {
    free(memory_);
    free(value_);
}

void IniScanner::EnterSection(size_t nameSize) {
    // The section that ends leaves its open reads to the fallback.
    if (section_ >= 0)
        for (int32_t i = groups_[section_].firstRead; i >= 0; i = state_[i].nextInGroup)
            if (state_[i].answer == Read::Answer::Open) Decide(i, false);
    // Reset before the lookup, so a header that is too long, not asked for or seen before leaves
    // no section, and BeginLine skips the key lines under it.
    section_ = -1;
    if (nameSize > nameCap_) return;
    const uint32_t hash = HashName(nameHead_, nameSize);
    for (uint32_t slot = hash & tableMask_; table_[slot] >= 0; slot = (slot + 1) & tableMask_) {
        Group& g = groups_[table_[slot]];
        if (g.hash != hash || g.size != nameSize || !SameName(g.name, nameHead_, nameSize)) continue;
        if (!g.seen) section_ = table_[slot];
        g.seen = true;
        return;
    }
}

// Settles one open read, and open_ drops by one, so a read must not be decided twice; the callers
// pass reads that are still open. A missing one gets its fallback later, in Finish.
void IniScanner::Decide(int read, bool found) {
    state_[read].answer = found ? Read::Answer::Found : Read::Answer::Missing;
    --open_;
    if (!found) return;
    ProfileRead& r = reads_[read];
    const size_t size = valueSize_;
    const char first = size > 0 ? value_[0] : '\0';
    // The Windows reader copies a quoted value from behind the opening
    // quote and drops the closing one only when it fitted in the buffer.
    if (size >= 2 && (first == '"' || first == '\'') && valueLast_ == first) {
        // With "abcd" in quotes size is 6 and inside is 4: a buffer of 6 gets abcd, one of 5 gets
        // abc by the shorter count, and one of 4 gets abc by CopyOut's cut.
        const size_t inside = size - 2;
        r.length = CopyOut(value_ + 1, inside + 1 == r.size ? inside - 1 : inside, r.out, r.size);
    } else {
        r.length = CopyOut(value_, size, r.out, r.size);
    }
}

// Takes the file in pieces of any size: the phase and the line's positions live in members, so a
// line may be split anywhere between two calls. LineStart drops leading blanks and empty lines,
// BeginLine picks Skip or Line, and LineByte may still turn Line into Skip. In a CR LF pair the CR
// ends the line and the LF passes as an empty one.
bool IniScanner::Feed(const char* bytes, size_t size) {
    const char* p = bytes;
    const char* const end = bytes + size;
    while (p < end && Wanted()) {
        switch (phase_) {
        case Phase::LineStart:
            while (p < end && IsBlank(*p)) ++p;
            if (p == end) break;
            if (*p == '\r' || *p == '\n') {
                ++p;
                break;
            }
            BeginLine(*p);
            break;
        case Phase::Skip: {
            // Lines nobody asked for: only their end matters.
            const void* lf = memchr(p, '\n', static_cast<size_t>(end - p));
            const char* stop = lf != nullptr ? static_cast<const char*>(lf) : end;
            // Searched up to the LF only, so that a file without CR is not scanned to its end for
            // each skipped line.
            const void* cr = memchr(p, '\r', static_cast<size_t>(stop - p));
            if (cr != nullptr) stop = static_cast<const char*>(cr);
            p = stop;
            if (p < end) {
                ++p;
                phase_ = Phase::LineStart;
            }
            break;
        }
        case Phase::Line:
            while (p < end && *p != '\r' && *p != '\n' && phase_ == Phase::Line) LineByte(*p++);
            if (p < end && phase_ == Phase::Line) {
                EndLine();
                ++p;
            }
            break;
        }
    }
    return Wanted();
}

void IniScanner::BeginLine(char first) {
    bracket_ = first == '[';
    // Inside a wanted section a line that starts with '[' is followed both as header and as key
    // line, because only its end tells whether a ']' came. Without one, "[a=1" is the key "[a".
    keyed_ = section_ >= 0;
    if (!bracket_ && !keyed_) {
        phase_ = Phase::Skip;
        return;
    }
    phase_ = Phase::Line;
    pos_ = 0;
    nameStart_ = kNone;
    nameNul_ = kNone;
    lastNonBlank_ = 0;
    closeEnd_ = kNone;
    keyNul_ = kNone;
    keyEnd_ = 0;
    equals_ = false;
    pending_ = -1;
    need_ = 0;
    valueStart_ = kNone;
    valueSize_ = 0;
    valueLast_ = 0;
    valuePrevious_ = 0;
    valueEnded_ = false;
}

void IniScanner::LineByte(char c) {
    if (bracket_ && pos_ >= 1) {
        if (nameStart_ == kNone && !IsBlank(c)) nameStart_ = pos_;
        if (nameStart_ != kNone && pos_ - nameStart_ < nameCap_) nameHead_[pos_ - nameStart_] = c;
        if (c == '\0' && nameNul_ == kNone) nameNul_ = pos_;
        // Overwritten at a later ']', so the last one closes the name. It is taken before
        // lastNonBlank_ moves on to the ']' itself: in "[ ab ]" the name starts at 2, b is at 3
        // and closeEnd_ is 4, which gives "ab".
        if (c == ']') closeEnd_ = lastNonBlank_ + 1;
        if (!IsBlank(c)) lastNonBlank_ = pos_;
    }
    if (keyed_) {
        if (!equals_) {
            if (c == '=') {
                equals_ = true;
                MatchKey();
            } else {
                // Bytes past keyCap_ are not stored, but keyEnd_ still moves, so MatchKey sees the
                // full length and turns the key down.
                if (pos_ < keyCap_) keyHead_[pos_] = c;
                if (c == '\0' && keyNul_ == kNone) keyNul_ = pos_;
                if (!IsBlank(c)) keyEnd_ = pos_ + 1;
            }
        } else if (pending_ >= 0) {
            CaptureValue(c);
        }
    }
    ++pos_;
    // A key line whose key nobody asked for is decided.
    if (!bracket_ && equals_ && pending_ < 0) phase_ = Phase::Skip;
}

void IniScanner::CaptureValue(char c) {
    if (valueEnded_) return;
    if (valueStart_ == kNone) {
        if (IsBlank(c)) return;
        valueStart_ = pos_;
    }
    // Counts from the first byte of the value that is not blank, and goes on past what is stored:
    // Decide needs the full size and the last byte to recognize a quoted value, even one longer
    // than the buffers.
    const uint64_t at = pos_ - valueStart_;
    if (c == '\0') {
        // Trimmed first, then cut at the NUL: blanks before it stay.
        valueEnded_ = true;
        valueSize_ = at;
        // The byte right before the NUL counts as last, even a blank, so a quoted value followed
        // by a blank and then a NUL keeps its quotes.
        valueLast_ = valuePrevious_;
        return;
    }
    if (at < need_) {
        if (at >= valueCap_) {
            size_t cap = valueCap_ == 0 ? 128 : valueCap_ * 2;
            // Doubling stops at need_, the largest buffer among the pending reads. at is below
            // need_ here, so the grown buffer has room for it.
            if (cap > need_) cap = need_;
            char* grown = static_cast<char*>(realloc(value_, cap));
            if (grown == nullptr) {
                failed_ = true;
                return;
            }
            value_ = grown;
            valueCap_ = cap;
        }
        value_[at] = c;
    }
    valuePrevious_ = c;
    // Size and last byte move at non-blank bytes, which trims blanks at the end while those in
    // between stay counted.
    if (!IsBlank(c)) {
        valueSize_ = at + 1;
        valueLast_ = c;
    }
}

// Chains the reads of the current section that this key answers. It runs at the '=', before the
// value, so that need_ is known when CaptureValue starts to store.
void IniScanner::MatchKey() {
    // The key ends at its first NUL or after its last non-blank byte, whichever comes first;
    // without a NUL, keyNul_ is kNone, which has to compare above any position.
    const uint64_t size = keyNul_ < keyEnd_ ? keyNul_ : keyEnd_;
    if (size > keyCap_) return;
    for (int32_t i = groups_[section_].firstRead; i >= 0; i = state_[i].nextInGroup) {
        Read& r = state_[i];
        // Reads already answered are passed over, so the first line with a key wins and later ones
        // in the section change nothing.
        if (r.answer != Read::Answer::Open || r.keySize != size || !SameName(r.key, keyHead_, size)) continue;
        r.nextPending = pending_;
        pending_ = i;
        // Each read needs at most its buffer's size of the value.
        if (reads_[i].size > need_) need_ = reads_[i].size;
    }
}

void IniScanner::EndLine() {
    // Set first, so that Finish does not end the same line again when this one settles the last
    // open read.
    phase_ = Phase::LineStart;
    if (bracket_ && closeEnd_ != kNone) {
        uint64_t end = closeEnd_ < nameNul_ ? closeEnd_ : nameNul_;
        // For "[]" the ']' is itself the first non-blank byte, so start and end are both 1 and the
        // size is 0, the section named "".
        const uint64_t size = nameStart_ != kNone && end > nameStart_ ? end - nameStart_ : 0;
        // A name that is too long goes in as nameCap_ + 1, which EnterSection turns down after it
        // has closed the section before.
        EnterSection(size <= nameCap_ ? static_cast<size_t>(size) : nameCap_ + 1);
        return;
    }
    if (!keyed_) return;
    if (!equals_) {
        // A key without a value is found first and reads as missing.
        MatchKey();
        for (int32_t i = pending_; i >= 0; i = state_[i].nextPending) Decide(i, false);
        return;
    }
    for (int32_t i = pending_; i >= 0; i = state_[i].nextPending) Decide(i, true);
}

void IniScanner::Finish(bool readable) {
    // A last line without a line end is still waiting in Phase::Line and is decided here.
    if (readable && phase_ == Phase::Line && !failed_) EndLine();
    for (uint32_t i = 0; i < count_; ++i) {
        ProfileRead& r = reads_[i];
        if (r.out == nullptr || r.size == 0) {
            r.length = 0;
            continue;
        }
        // Unreadable input or a failed allocation sends all reads to their fallback, also those
        // whose value was already copied out, so no mix of file values and fallbacks results from
        // a scan that broke off.
        const bool found = readable && !failed_ && state_ != nullptr && state_[i].answer == Read::Answer::Found;
        if (found) continue;
        const char* fallback = r.fallback != nullptr ? r.fallback : "";
        r.length = CopyOut(fallback, strlen(fallback), r.out, r.size);
    }
}

}  // namespace zem
