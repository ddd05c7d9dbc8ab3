// SPDX-License-Identifier: Apache-2.0
#include "links/config_reads.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/module_names.hpp"
#include "core/platform.hpp"

namespace zem {

namespace {

constexpr const char* kMissing = "INVALID";
// Five values for each of the 156 devices a chain can visit, and room.
constexpr uint32_t kCapacity = 1024;
constexpr uint32_t kTableSize = 2048;
constexpr int kFiles = 2;  // the configuration and the file of its device entries

uint32_t HashLookup(int file, const char* section, const char* key) {
    uint32_t hash = 2166136261u ^ static_cast<uint32_t>(file);
    for (const char* p = section; *p != '\0'; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    hash = (hash ^ '/') * 16777619u;
    for (const char* p = key; *p != '\0'; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    return hash;
}

}  // namespace

struct ConfigReads::Held {
    struct Value {
        ConfigLookup lookup;
        int file;
        char text[CONFIG_VALUE_SIZE];
    };
    char files[kFiles][CONFIG_NAME_SIZE] = {};
    int fileCount = 0;
    uint32_t count = 0;
    int16_t table[kTableSize];
    Value values[kCapacity];

    Held() { memset(table, -1, sizeof(table)); }

    // The index of a file name, adding it when there is room; -1 when full.
    int FileIndex(const char* fileName, bool add) {
        for (int i = 0; i < fileCount; ++i)
            if (strcmp(files[i], fileName) == 0) return i;
        if (!add || fileCount == kFiles || strlen(fileName) >= CONFIG_NAME_SIZE) return -1;
        strcpy(files[fileCount], fileName);
        return fileCount++;
    }

    // The table slot of a lookup: its value's, or the empty one it would take.
    int16_t& Slot(int file, const char* section, const char* key) {
        uint32_t slot = HashLookup(file, section, key) % kTableSize;
        for (;; slot = (slot + 1) % kTableSize) {
            const int16_t index = table[slot];
            if (index < 0) return table[slot];
            const Value& v = values[index];
            if (v.file == file && strcmp(v.lookup.key, key) == 0 && strcmp(v.lookup.section, section) == 0)
                return table[slot];
        }
    }
};

ConfigReads::~ConfigReads() {
    if (held_ != nullptr) {
        held_->~Held();
        free(held_);
    }
}

void ConfigReads::Read(const char* section, const char* key, char (&out)[CONFIG_VALUE_SIZE], const char* fileName) {
    if (held_ != nullptr) {
        const int file = held_->FileIndex(fileName, false);
        if (file >= 0) {
            const int16_t index = held_->Slot(file, section, key);
            if (index >= 0) {
                // As the reader writes it: the value and its NUL, nothing behind.
                const char* text = held_->values[index].text;
                memcpy(out, text, strlen(text) + 1);
                return;
            }
        }
    }
    CurrentPlatform().ReadProfileString(section, key, kMissing, out, CONFIG_VALUE_SIZE, fileName);
}

bool ConfigReads::ReadAhead(const ConfigLookup* lookups, uint32_t count, const char* fileName) {
    if (valueByValue_) return false;
    if (held_ == nullptr) {
        void* memory = malloc(sizeof(Held));
        if (memory == nullptr) return false;
        held_ = new (memory) Held;
    }
    Held& h = *held_;
    const int file = h.FileIndex(fileName, true);
    if (file < 0) return false;

    const uint32_t first = h.count;
    auto* reads = static_cast<ProfileRead*>(malloc(sizeof(ProfileRead) * (count > 0 ? count : 1)));
    if (reads == nullptr) return false;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && h.count < kCapacity; ++i) {
        const ConfigLookup& lookup = lookups[i];
        if (h.Slot(file, lookup.section, lookup.key) >= 0) continue;
        Held::Value& v = h.values[h.count];
        v.lookup = lookup;
        v.file = file;
        memset(v.text, 0, sizeof(v.text));
        h.Slot(file, lookup.section, lookup.key) = static_cast<int16_t>(h.count++);
        reads[n++] = ProfileRead{v.lookup.section, v.lookup.key, kMissing, v.text, CONFIG_VALUE_SIZE};
    }
    const bool read = n == 0 || CurrentPlatform().ReadProfileStrings(reads, n, fileName);
    free(reads);
    if (!read && first == 0) {
        // This platform reads value by value: hold nothing.
        held_->~Held();
        free(held_);
        held_ = nullptr;
        valueByValue_ = true;
        return false;
    }
    if (!read) {
        // Nothing was read: forget the lookups again, the last one first, so
        // that each one's probe finds it.
        while (h.count > first) {
            const Held::Value& v = h.values[--h.count];
            h.Slot(v.file, v.lookup.section, v.lookup.key) = -1;
        }
    }
    return read;
}

}  // namespace zem
