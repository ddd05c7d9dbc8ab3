// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/config_read_ahead.hpp"

#include <cstring>
#include <map>

namespace zem::inspect {

namespace {

// The most bytes of value buffers one batch hands the reader; more values
// wait for the next pass.
constexpr size_t kBatchBytes = 16u << 20;

}  // namespace

// base_ is bound before this object takes the platform's place; otherwise the calls it passes on
// would come back to itself.
ConfigReadAhead::ConfigReadAhead() : base_(CurrentPlatform()) {
    // An empty batch tells whether the platform reads batches at all.
    batches_ = base_.ReadProfileStrings(nullptr, 0, "");
    UsePlatform(this);
}

ConfigReadAhead::~ConfigReadAhead() { UsePlatform(&base_ == &OsPlatform() ? nullptr : &base_); }

// The parts are joined by NUL, which no C string contains, so "ab","c" and "a","bc" give different
// keys. The size belongs to the key because a smaller buffer can hold a shorter cut of the same
// value.
std::string ConfigReadAhead::KeyOf(const char* file, const char* section, const char* key, const char* fallback,
                                   uint32_t size) {
    std::string k = file;
    for (const char* part : {section, key, fallback}) (k += '\0') += part;
    return k + '\0' + std::to_string(size);
}

uint32_t ConfigReadAhead::ReadProfileString(const char* section, const char* key, const char* fallback, char* out,
                                            uint32_t size, const char* fileName) {
    // A size of 0 goes straight to the platform, since size - 1 below would wrap around.
    if (size == 0) return base_.ReadProfileString(section, key, fallback, out, size, fileName);
    const std::string k = KeyOf(fileName, section, key, fallback, size);
    const auto held = held_.find(k);
    if (held != held_.end()) {
        // As the reader writes it: the value and its NUL, nothing behind.
        memcpy(out, held->second.c_str(), held->second.size() + 1);
        return static_cast<uint32_t>(held->second.size());
    }
    if (!recording_) return base_.ReadProfileString(section, key, fallback, out, size, fileName);
    // The lookup owns copies of its strings, as it is read after the run, when the caller's
    // buffers may be gone. A lookup repeated within the run is recorded once.
    missed_.emplace(k, Lookup{fileName, section, key, fallback, size});
    // The default is cut to fit with its NUL: "serial" with size 4 gives "ser" and returns 3.
    const size_t n = strnlen(fallback, size - 1);
    memcpy(out, fallback, n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

void ConfigReadAhead::ReadMissed() {
    // These pointers into missed_ hold as long as nothing is added or removed there, and this
    // method changes held_ alone.
    std::map<std::string, std::vector<const std::pair<const std::string, Lookup>*>> byFile;
    for (const auto& miss : missed_) byFile[miss.second.file].push_back(&miss);
    for (const auto& [file, misses] : byFile) {
        for (size_t first = 0; first < misses.size();) {
            std::vector<ProfileRead> reads;
            std::vector<std::vector<char>> buffers;
            size_t bytes = 0;
            size_t i = first;
            // The first value is taken whatever its size, so one above the limit gets a batch of
            // its own and the loop still moves on.
            for (; i < misses.size() && (i == first || bytes + misses[i]->second.size <= kBatchBytes); ++i) {
                const Lookup& l = misses[i]->second;
                // The buffer starts zeroed, so one that the reader leaves untouched is held as an
                // empty value.
                buffers.emplace_back(l.size);
                bytes += l.size;
            }
            for (size_t j = first; j < i; ++j) {
                const Lookup& l = misses[j]->second;
                reads.push_back(ProfileRead{l.section.c_str(), l.key.c_str(), l.fallback.c_str(),
                                            buffers[j - first].data(), l.size});
            }
            base_.ReadProfileStrings(reads.data(), static_cast<uint32_t>(reads.size()), file.c_str());
            for (size_t j = first; j < i; ++j)
                held_[misses[j]->first] = std::string(buffers[j - first].data(), strnlen(buffers[j - first].data(), misses[j]->second.size));
            first = i;
        }
    }
}

}  // namespace zem::inspect
