// SPDX-License-Identifier: Apache-2.0
// A line of text in a fixed buffer: what the debug log and the reasons are
// written into, so that neither allocates nor throws. Text past the end is
// cut; the buffer always stays terminated.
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

#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void Add(const char* format, ...) {
        if (length_ + 1 >= size_) return;
        va_list args;
        va_start(args, format);
        const int n = vsnprintf(text_ + length_, size_ - length_, format, args);
        va_end(args);
        if (n > 0) length_ = length_ + static_cast<size_t>(n) < size_ ? length_ + static_cast<size_t>(n) : size_ - 1;
    }

    const char* Text() const { return text_; }
    size_t Length() const { return length_; }

private:
    char* text_;
    size_t size_;
    size_t length_ = 0;
};

template <size_t N>
struct TextStorage {
    char storage[N];
};

// A TextBuffer with its own storage (a base, so that it exists first).
template <size_t N>
class FixedText : private TextStorage<N>, public TextBuffer {
public:
    FixedText() : TextBuffer(this->storage, N) {}
    FixedText(const FixedText&) = delete;
    FixedText& operator=(const FixedText&) = delete;
};

}  // namespace zem
