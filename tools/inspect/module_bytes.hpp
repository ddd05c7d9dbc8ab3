// SPDX-License-Identifier: Apache-2.0
// A module file's bytes as its headers' tables are read from them: every
// offset, size and count a header gives is held against the file before it
// is used, and a name's end is looked for once per byte, so that reading
// any file of N bytes costs time and memory that grow with N alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zem::inspect {

class ModuleBytes {
public:
    explicit ModuleBytes(std::string_view bytes) : b_(bytes) {}

    uint64_t Size() const { return b_.size(); }
    // Whether count entries of size bytes each, from offset, lie in the file.
    bool Holds(uint64_t offset, uint64_t count, uint64_t size) const {
        if (offset > b_.size()) return false;
        const uint64_t room = b_.size() - offset;
        return size == 0 || count <= room / size;
    }
    // A little-endian number of size bytes; 0 out of the file.
    uint64_t U(uint64_t offset, int size) const {
        if (!Holds(offset, 1, static_cast<uint64_t>(size))) return 0;
        uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b_[offset + i]);
        return v;
    }
    bool Starts(uint64_t offset, std::string_view magic) const {
        return Holds(offset, 1, magic.size()) && b_.compare(offset, magic.size(), magic) == 0;
    }
    // The NUL-terminated name at offset that ends before end (a table's
    // end, at most the file's); empty when it runs past it. A view of the
    // file's bytes: nothing is copied.
    std::string_view Name(uint64_t offset, uint64_t end) const;

private:
    std::string_view b_;
    // Runs of bytes known to end in a NUL: by the NUL's offset, the first
    // offset of the run.
    mutable std::map<uint64_t, uint64_t> runs_;
};

// The file's bytes, or none when it cannot be read or is larger than any
// module.
std::string ModuleFileBytes(const std::string& path);

}  // namespace zem::inspect
