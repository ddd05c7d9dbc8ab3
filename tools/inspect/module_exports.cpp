// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/module_exports.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tools/inspect/file_bytes.hpp"

namespace zem::inspect {

namespace {

// The file's bytes, read little-endian; every read out of range gives 0.
class Bytes {
public:
    explicit Bytes(const std::string& path) {
        std::string bytes;
        int error = 0;
        if (ReadFileBytes(path, &bytes, &error) == FileRead::Read) b_.assign(bytes.begin(), bytes.end());
    }
    uint64_t U(uint64_t offset, int size) const {
        if (offset > b_.size() || b_.size() - offset < static_cast<uint64_t>(size)) return 0;
        uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = v << 8 | b_[offset + i];
        return v;
    }
    // A NUL-terminated name, or empty when it runs off the file.
    std::string Name(uint64_t offset) const {
        if (offset >= b_.size()) return {};
        const auto* start = reinterpret_cast<const char*>(b_.data() + offset);
        const size_t n = strnlen(start, b_.size() - offset);
        return offset + n < b_.size() ? std::string(start, n) : std::string();
    }
    bool Starts(uint64_t offset, const char* magic, size_t n) const {
        return offset <= b_.size() && b_.size() - offset >= n && memcmp(b_.data() + offset, magic, n) == 0;
    }

private:
    std::vector<uint8_t> b_;
};

// ELF: the dynamic symbols defined here with default visibility, and the
// DT_NEEDED names, from the section headers.
void ReadElf(const Bytes& f, FileLinks* links) {
    const bool w = f.U(4, 1) == 2;
    const uint64_t shoff = w ? f.U(40, 8) : f.U(32, 4);
    const uint64_t shentsize = f.U(w ? 58 : 46, 2), shnum = f.U(w ? 60 : 48, 2);
    if (shoff == 0 || shentsize == 0 || shnum > 4096) return;
    auto field = [&](uint64_t section, int wide, int narrow, int size64, int size32) {
        return f.U(shoff + section * shentsize + (w ? wide : narrow), w ? size64 : size32);
    };
    constexpr uint32_t kDynsym = 11, kDynamic = 6;
    for (uint64_t i = 0; i < shnum; ++i) {
        const uint64_t type = field(i, 4, 4, 4, 4);
        if (type != kDynsym && type != kDynamic) continue;
        const uint64_t offset = field(i, 24, 16, 8, 4), size = field(i, 32, 20, 8, 4);
        const uint64_t link = field(i, 40, 24, 4, 4), strtab = field(link, 24, 16, 8, 4);
        if (size > (1u << 28)) continue;
        if (type == kDynsym) {
            const uint64_t entry = w ? 24 : 16;
            for (uint64_t p = offset + entry; p + entry <= offset + size; p += entry) {
                const uint64_t info = f.U(p + (w ? 4 : 12), 1), other = f.U(p + (w ? 5 : 13), 1);
                const uint64_t sectionIndex = f.U(p + (w ? 6 : 14), 2);
                const uint64_t binding = info >> 4;
                if (sectionIndex != 0 && (binding == 1 || binding == 2) && (other & 3) == 0)
                    links->exports.push_back(f.Name(strtab + f.U(p, 4)));
            }
        } else {
            constexpr uint64_t kNeeded = 1;
            const uint64_t entry = w ? 16 : 8;
            for (uint64_t p = offset; p + entry <= offset + size; p += entry) {
                const uint64_t tag = f.U(p, w ? 8 : 4);
                if (tag == 0) break;
                if (tag == kNeeded) links->imports.push_back(f.Name(strtab + f.U(p + entry / 2, w ? 8 : 4)));
            }
        }
    }
}

// PE: the export directory's names and the import descriptors' names.
void ReadPe(const Bytes& f, uint64_t pe, FileLinks* links) {
    const uint64_t sections = f.U(pe + 6, 2), optionalSize = f.U(pe + 20, 2), optional = pe + 24;
    const uint64_t magic = f.U(optional, 2);
    if (magic != 0x10b && magic != 0x20b) return;
    const uint64_t directories = optional + (magic == 0x20b ? 112 : 96);
    const uint64_t table = optional + optionalSize;
    auto offsetOf = [&](uint64_t rva) -> uint64_t {
        for (uint64_t i = 0; i < sections && i < 96; ++i) {
            const uint64_t s = table + i * 40;
            const uint64_t size = f.U(s + 8, 4), address = f.U(s + 12, 4), raw = f.U(s + 20, 4);
            const uint64_t extent = size != 0 ? size : f.U(s + 16, 4);
            if (rva >= address && rva - address < extent) return raw + rva - address;
        }
        return 0;
    };
    if (const uint64_t exports = offsetOf(f.U(directories, 4)); exports != 0) {
        const uint64_t count = f.U(exports + 24, 4), names = offsetOf(f.U(exports + 32, 4));
        for (uint64_t i = 0; names != 0 && i < count && i < 65536; ++i)
            links->exports.push_back(f.Name(offsetOf(f.U(names + 4 * i, 4))));
    }
    if (const uint64_t imports = offsetOf(f.U(directories + 8, 4)); imports != 0) {
        for (uint64_t p = imports; p < imports + 20 * 4096; p += 20) {
            const uint64_t name = f.U(p + 12, 4);
            if (name == 0) break;
            links->imports.push_back(f.Name(offsetOf(name)));
        }
    }
}

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

}  // namespace

FileLinks ReadFileLinks(const std::string& path) {
    FileLinks links;
    const Bytes f(path);
    if (f.Starts(0, "\x7f" "ELF", 4)) ReadElf(f, &links);
    else if (f.Starts(0, "MZ", 2) && f.Starts(f.U(0x3c, 4), "PE\0\0", 4)) ReadPe(f, f.U(0x3c, 4), &links);
    return links;
}

std::string CxxNameOf(const std::vector<std::string>& exports, const char* entry) {
    const std::string itanium = "_Z" + std::to_string(strlen(entry)) + entry;
    const std::string microsoft = std::string("?") + entry + "@@";
    for (const std::string& name : exports) {
        const size_t skip = StartsWith(name, "__Z") ? 1 : 0;  // an underscore more on some targets
        if (name.compare(skip, itanium.size(), itanium) == 0 && name.size() > skip + itanium.size()) return name;
        if (StartsWith(name, microsoft.c_str())) return name;
    }
    return {};
}

}  // namespace zem::inspect
