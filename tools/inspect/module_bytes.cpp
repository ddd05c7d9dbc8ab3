// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/module_bytes.hpp"

#include <cstring>

#include "tools/inspect/file_bytes.hpp"

namespace zem::inspect {

std::string_view ModuleBytes::Name(uint64_t offset, uint64_t end) const {
    if (end > b_.size()) end = b_.size();
    if (offset >= end) return {};
    // A run already scanned that holds offset, or the next one behind it:
    // the scan stops where that run starts, so no byte is scanned twice.
    auto run = runs_.lower_bound(offset);
    uint64_t nul = 0;
    if (run != runs_.end() && run->second <= offset) {
        nul = run->first;
    } else {
        const uint64_t stop = run != runs_.end() ? run->second : b_.size();
        const void* found = memchr(b_.data() + offset, '\0', stop - offset);
        if (found != nullptr) {
            nul = static_cast<uint64_t>(static_cast<const char*>(found) - b_.data());
            runs_.emplace(nul, offset);
        } else if (run != runs_.end()) {
            run->second = offset;
            nul = run->first;
        } else {
            return {};  // no NUL up to the end of the file
        }
    }
    if (nul >= end) return {};
    return b_.substr(offset, nul - offset);
}

std::string ModuleFileBytes(const std::string& path) {
    std::string bytes;
    int error = 0;
    if (ReadFileBytes(path, &bytes, &error) != FileRead::Read) bytes.clear();
    return bytes;
}

}  // namespace zem::inspect
