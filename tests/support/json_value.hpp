// SPDX-License-Identifier: Apache-2.0
// A small JSON reader for checking the inspector's --json output: it reads
// the whole grammar the inspector writes and fails loudly on anything else.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zem::test {

// Turns JSON text into a tree of Json nodes that a test can look into by key or by index.
// JsonParser::Parse sets a parser on the text, and Value picks the kind of value from its first
// character, calling itself for what objects and arrays hold. The reading methods share one
// position, pos_, which moves past whatever they accept. A false from Value ends the whole parse
// and may leave the result partly filled, so a caller must check it before looking inside.
struct Json {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // The member, or a null value when there is none.
    const Json& operator[](const std::string& key) const {
        // Static, so that the reference stays valid and lookups can be chained: with no "a",
        // report["a"]["b"] ends in a null value with empty text and number 0. Has tells a missing
        // member from a null one.
        static const Json none;
        auto it = members.find(key);
        return it != members.end() ? it->second : none;
    }
    // at() throws std::out_of_range past the end, so check items.size() first.
    const Json& operator[](size_t i) const { return items.at(i); }
    bool Has(const std::string& key) const { return members.count(key) != 0; }
    std::vector<std::string> Strings() const {
        std::vector<std::string> out;
        // An item that is not a string adds an empty text, so positions still match those of
        // items.
        for (const Json& item : items) out.push_back(item.text);
        return out;
    }
};

// Parses text whole; false when it is not one JSON value (blanks around it
// allowed).
class JsonParser {
public:
    static bool Parse(const std::string& text, Json* out) {
        JsonParser p(text);
        p.Blanks();
        if (!p.Value(out)) return false;
        p.Blanks();
        // Anything left over refuses the text: "{} x" stops at the x.
        return p.pos_ == text.size();
    }

private:
    explicit JsonParser(const std::string& text) : s_(text) {}

    void Blanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool Eat(char c) {
        Blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Word(const char* w) {
        const std::string word(w);
        if (s_.compare(pos_, word.size(), word) != 0) return false;
        pos_ += word.size();
        return true;
    }
    bool StringValue(std::string* out) {
        if (!Eat('"')) return false;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (pos_ >= s_.size()) return false;
                const char e = s_[pos_++];
                switch (e) {
                    case '"': case '\\': case '/': c = e; break;
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    case 'u': {
                        if (pos_ + 4 > s_.size()) return false;
                        const long code = strtol(s_.substr(pos_, 4).c_str(), nullptr, 16);
                        pos_ += 4;
                        if (code > 0xFF) return false;  // the inspector writes Latin-1 only
                        c = static_cast<char>(code);
                        break;
                    }
                    default: return false;
                }
            }
            out->push_back(c);
        }
        return Eat('"');
    }
    bool Value(Json* out) {
        Blanks();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            out->type = Json::Object;
            if (Eat('}')) return true;
            do {
                std::string key;
                Json value;
                // A key must follow every comma, so {"a":1,} is refused.
                if (!StringValue(&key) || !Eat(':') || !Value(&value)) return false;
                // A repeated key is refused instead of replacing the earlier value unnoticed.
                if (out->members.count(key) != 0) return false;
                out->members[key] = value;
            } while (Eat(','));
            return Eat('}');
        }
        if (c == '[') {
            ++pos_;
            out->type = Json::Array;
            if (Eat(']')) return true;
            do {
                Json value;
                if (!Value(&value)) return false;
                out->items.push_back(value);
            } while (Eat(','));
            return Eat(']');
        }
        if (c == '"') {
            out->type = Json::String;
            return StringValue(&out->text);
        }
        if (Word("true") || Word("false")) {
            out->type = Json::Bool;
            // Tells the two words apart by the letters just passed: "true" ends in "ue", "false"
            // in "se".
            out->boolean = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
            return true;
        }
        if (Word("null")) return true;
        char* end = nullptr;
        out->number = strtod(s_.c_str() + pos_, &end);
        // strtod took no character, so no number starts here; this also refuses the "]" in [1,].
        if (end == s_.c_str() + pos_) return false;
        out->type = Json::Number;
        pos_ = static_cast<size_t>(end - s_.c_str());
        return true;
    }

    const std::string& s_;
    size_t pos_ = 0;
};

}  // namespace zem::test
