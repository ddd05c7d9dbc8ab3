// SPDX-License-Identifier: Apache-2.0
// A line of text in a fixed buffer: what the debug lines, the reasons and
// the tracer's log are written into, so that none of them allocates or
// throws. Text past the end is cut, and the buffer says so; it always
// stays terminated.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace zem {

class TextBuffer {
public:
    TextBuffer(char* text, size_t size) : text_(text), size_(size) {
        if (size_ > 0) text_[0] = '\0';
    }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void Add(const char* format, ...) {
        va_list args;
        va_start(args, format);
        AddList(format, args);
        va_end(args);
    }

#if defined(__GNUC__)
    __attribute__((format(printf, 2, 0)))
#endif
    void AddList(const char* format, va_list args) {
        if (length_ + 1 >= size_) {
            if (size_ > 0) cut_ = true;
            return;
        }
        const int n = vsnprintf(text_ + length_, size_ - length_, format, args);
        if (n < 0) return;
        if (length_ + static_cast<size_t>(n) < size_) {
            length_ += static_cast<size_t>(n);
        } else {
            length_ = size_ - 1;
            cut_ = true;
        }
    }

    // The bytes from begin to end, which need not be terminated.
    void AddPart(const char* begin, const char* end) { Add("%.*s", static_cast<int>(end - begin), begin); }

    void Clear() {
        length_ = 0;
        cut_ = false;
        if (size_ > 0) text_[0] = '\0';
    }

    const char* Text() const { return text_; }
    size_t Length() const { return length_; }
    bool Empty() const { return length_ == 0; }
    // Some text did not fit.
    bool Cut() const { return cut_; }

protected:
    void CopyFrom(const TextBuffer& other) {
        if (&other == this) return;
        Clear();
        AddPart(other.text_, other.text_ + other.length_);
        cut_ = cut_ || other.cut_;
    }

private:
    char* text_;
    size_t size_;
    size_t length_ = 0;
    bool cut_ = false;
};

template <size_t N>
struct TextStorage {
    char storage[N];
};

// A TextBuffer with its own storage (a base, so that it exists first). A
// copy copies the text.
template <size_t N>
class FixedText : private TextStorage<N>, public TextBuffer {
public:
    FixedText() : TextBuffer(this->storage, N) {}
    FixedText(const FixedText& other) : TextBuffer(this->storage, N) { CopyFrom(other); }
    FixedText& operator=(const FixedText& other) {
        CopyFrom(other);
        return *this;
    }
};

}  // namespace zem
