// SPDX-License-Identifier: Apache-2.0
// A small writer of JSON text for the inspector's --json output: objects,
// arrays, strings, numbers and booleans, with the commas kept right.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zem::inspect {

class JsonWriter {
public:
    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }

    JsonWriter& Key(const std::string& key) {
        Separate();
        AppendString(key);
        text_ += ':';
        afterKey_ = true;
        return *this;
    }
    JsonWriter& String(const std::string& value) {
        Separate();
        AppendString(value);
        return *this;
    }
    JsonWriter& Number(int64_t value) {
        Separate();
        text_ += std::to_string(value);
        return *this;
    }
    JsonWriter& Bool(bool value) {
        Separate();
        text_ += value ? "true" : "false";
        return *this;
    }
    JsonWriter& Null() {
        Separate();
        text_ += "null";
        return *this;
    }
    JsonWriter& StringArray(const std::vector<std::string>& values) {
        BeginArray();
        for (const std::string& v : values) String(v);
        return EndArray();
    }

    const std::string& Text() const { return text_; }

private:
    JsonWriter& Open(char c) {
        Separate();
        text_ += c;
        first_.push_back(true);
        return *this;
    }
    JsonWriter& Close(char c) {
        text_ += c;
        first_.pop_back();
        return *this;
    }
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) text_ += ',';
        first_.back() = false;
    }
    // Values are bytes of the file's ANSI code page, not UTF-8: bytes 0x80
    // and above are written as the Latin-1 characters of the same number,
    // so that the output is always valid JSON.
    void AppendString(const std::string& s) {
        text_ += '"';
        for (unsigned char c : s) {
            switch (c) {
                case '"': text_ += "\\\""; break;
                case '\\': text_ += "\\\\"; break;
                case '\n': text_ += "\\n"; break;
                case '\r': text_ += "\\r"; break;
                case '\t': text_ += "\\t"; break;
                default:
                    if (c < 0x20 || c >= 0x7f) {
                        char escaped[8];
                        snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                        text_ += escaped;
                    } else {
                        text_ += static_cast<char>(c);
                    }
            }
        }
        text_ += '"';
    }

    std::string text_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace zem::inspect
