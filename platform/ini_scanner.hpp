// SPDX-License-Identifier: Apache-2.0
// The INI scanner of the Linux reader: it takes a file's bytes in pieces of
// any size and answers a batch of lookups in one pass, holding no more of
// the file than the head of the current line (as long as the longest name
// asked for) and the value being read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/platform.hpp"

namespace zem {

class IniScanner {
public:
    // The reads to answer; each one's length is written by Finish.
    IniScanner(ProfileRead* reads, uint32_t count);
    ~IniScanner();
    IniScanner(const IniScanner&) = delete;
    IniScanner& operator=(const IniScanner&) = delete;

    // The next bytes of the file (its mark already skipped, a UTF-16 file
    // already turned into bytes). False once every read is decided: the
    // rest of the file cannot change an answer.
    bool Feed(const char* bytes, size_t size);

    // Writes every answer: the values found, the fallback for the rest, or
    // the fallback for all when the file could not be read.
    void Finish(bool readable);

private:
    struct Read;
    struct Group;

    void BeginLine(char first);
    void LineByte(char c);
    void EndLine();
    void MatchKey();
    void Decide(int read, bool found);
    void EnterSection(size_t nameSize);
    void CaptureValue(char c);
    bool Wanted() const { return open_ > 0 && !failed_; }

    ProfileRead* reads_;
    uint32_t count_;
    void* memory_ = nullptr;  // one block for the tables and the line heads
    alignas(max_align_t) unsigned char inline_[1024];  // or these bytes, when they are enough
    Read* state_ = nullptr;
    Group* groups_ = nullptr;
    int32_t* table_ = nullptr;  // groups by hash of the folded name
    uint32_t tableMask_ = 0;
    char* nameHead_ = nullptr;
    char* keyHead_ = nullptr;
    size_t nameCap_ = 0;
    size_t keyCap_ = 0;
    char* value_ = nullptr;  // grows to the largest buffer that waits for it
    size_t valueCap_ = 0;
    uint32_t open_ = 0;  // reads that a later line may still decide
    bool failed_ = false;

    enum class Phase : uint8_t { LineStart, Line, Skip };
    Phase phase_ = Phase::LineStart;
    int32_t section_ = -1;  // the group of the section the lines are in, or -1

    // The current line, its first non-blank byte at position 0.
    static constexpr uint64_t kNone = UINT64_MAX;
    uint64_t pos_ = 0;
    bool bracket_ = false;  // starts with '[': a header if a ']' follows
    bool keyed_ = false;    // in a wanted section: a key line may decide reads
    // As a header: where the name starts, ends before its first NUL, and
    // ends before the last ']' with the blanks before it trimmed.
    uint64_t nameStart_ = kNone;
    uint64_t nameNul_ = kNone;
    uint64_t lastNonBlank_ = 0;
    uint64_t closeEnd_ = kNone;
    // As a key line: the key's end before its first NUL and its last
    // non-blank byte; the first '='.
    uint64_t keyNul_ = kNone;
    uint64_t keyEnd_ = 0;
    bool equals_ = false;
    int32_t pending_ = -1;  // the reads whose key this line names, linked
    size_t need_ = 0;       // the largest buffer among them
    // The value: where it starts, its size so far and last byte, and
    // whether a NUL has ended it.
    uint64_t valueStart_ = kNone;
    uint64_t valueSize_ = 0;
    char valueLast_ = 0;
    char valuePrevious_ = 0;
    bool valueEnded_ = false;
};

}  // namespace zem
