// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/elf_self_calls.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/entry_ids.hpp"
#include "tools/inspect/file_bytes.hpp"

namespace zem::inspect {

namespace {

// Dynamic tags and flags of the ELF format.
enum : uint64_t {
    DT_NULL = 0, DT_PLTRELSZ = 2, DT_STRTAB = 5, DT_SYMTAB = 6, DT_RELA = 7, DT_RELASZ = 8, DT_SYMBOLIC = 16,
    DT_REL = 17, DT_RELSZ = 18, DT_PLTREL = 20, DT_JMPREL = 23, DT_FLAGS = 30, DF_SYMBOLIC = 0x2,
};
enum : uint32_t { PT_LOAD = 1, PT_DYNAMIC = 2 };

// The file's bytes, read little-endian at the widths of its class; every
// read out of range gives 0.
class ElfFile {
public:
    explicit ElfFile(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {
        ok_ = b_.size() >= 52 && memcmp(b_.data(), "\x7f" "ELF", 4) == 0 && (b_[4] == 1 || b_[4] == 2) && b_[5] == 1;
        is64_ = ok_ && b_[4] == 2;
    }
    bool Ok() const { return ok_; }
    bool Is64() const { return is64_; }
    uint64_t U(uint64_t offset, int size) const {
        if (offset > b_.size() || b_.size() - offset < static_cast<uint64_t>(size)) return 0;
        uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = v << 8 | b_[offset + i];
        return v;
    }
    uint64_t Word(uint64_t offset) const { return U(offset, is64_ ? 8 : 4); }
    // A NUL-terminated name, or empty when it runs off the file.
    std::string Name(uint64_t offset) const {
        if (offset >= b_.size()) return {};
        const auto* start = reinterpret_cast<const char*>(b_.data() + offset);
        const size_t n = strnlen(start, b_.size() - offset);
        return offset + n < b_.size() ? std::string(start, n) : std::string();
    }

private:
    std::vector<uint8_t> b_;
    bool ok_ = false;
    bool is64_ = false;
};

struct Segment {
    uint64_t type, offset, vaddr, filesz;
};

std::vector<Segment> Segments(const ElfFile& f) {
    const bool w = f.Is64();
    const uint64_t phoff = w ? f.U(32, 8) : f.U(28, 4);
    const uint64_t phentsize = f.U(w ? 54 : 42, 2), phnum = f.U(w ? 56 : 44, 2);
    std::vector<Segment> segments;
    for (uint64_t i = 0; i < phnum; ++i) {
        const uint64_t p = phoff + i * phentsize;
        if (w) segments.push_back({f.U(p, 4), f.U(p + 8, 8), f.U(p + 16, 8), f.U(p + 32, 8)});
        else segments.push_back({f.U(p, 4), f.U(p + 4, 4), f.U(p + 8, 4), f.U(p + 16, 4)});
    }
    return segments;
}

// The file offset of a virtual address, or 0 when no loaded segment has it.
uint64_t OffsetOf(const std::vector<Segment>& segments, uint64_t address) {
    for (const Segment& s : segments)
        if (s.type == PT_LOAD && address >= s.vaddr && address - s.vaddr < s.filesz) return s.offset + address - s.vaddr;
    return 0;
}

}  // namespace

SelfCalls FindSelfCalls(const std::string& path) {
    SelfCalls found;
    std::string text;
    int error = 0;
    ReadFileBytes(path, &text, &error);
    const ElfFile f(std::vector<uint8_t>(text.begin(), text.end()));
    if (!f.Ok()) return found;
    const bool w = f.Is64();
    const std::vector<Segment> segments = Segments(f);

    uint64_t dynamic = 0, dynamicSize = 0;
    for (const Segment& s : segments)
        if (s.type == PT_DYNAMIC) dynamic = s.offset, dynamicSize = s.filesz;
    if (dynamic == 0) return found;
    found.elf = true;

    uint64_t tags[32] = {};
    const uint64_t entrySize = w ? 16 : 8;
    for (uint64_t p = dynamic; p + entrySize <= dynamic + dynamicSize; p += entrySize) {
        const uint64_t tag = f.Word(p), value = f.Word(p + entrySize / 2);
        if (tag == DT_NULL) break;
        if (tag == DT_SYMBOLIC) found.symbolic = true;
        if (tag == DT_FLAGS && (value & DF_SYMBOLIC) != 0) found.symbolic = true;
        if (tag < 32) tags[tag] = value;
    }
    const uint64_t symtab = OffsetOf(segments, tags[DT_SYMTAB]), strtab = OffsetOf(segments, tags[DT_STRTAB]);
    if (symtab == 0 || strtab == 0) return found;

    struct Table {
        uint64_t address, size;
        bool rela;
    };
    const Table tables[] = {
        {tags[DT_RELA], tags[DT_RELASZ], true},
        {tags[DT_REL], tags[DT_RELSZ], false},
        {tags[DT_JMPREL], tags[DT_PLTRELSZ], tags[DT_PLTREL] == DT_RELA},
    };
    std::set<std::string> names;
    for (const Table& t : tables) {
        const uint64_t start = t.address != 0 ? OffsetOf(segments, t.address) : 0;
        if (start == 0) continue;
        const uint64_t size = (w ? 8 : 4) * (t.rela ? 3 : 2);
        for (uint64_t p = start; p + size <= start + t.size; p += size) {
            const uint64_t info = f.Word(p + (w ? 8 : 4));
            const uint64_t symbol = w ? info >> 32 : info >> 8;
            if (symbol == 0) continue;
            const uint64_t s = symtab + symbol * (w ? 24 : 16);
            const uint64_t sectionIndex = f.U(s + (w ? 6 : 14), 2);
            if (sectionIndex == 0) continue;  // undefined here: not the module's own
            names.insert(f.Name(strtab + f.U(s, 4)));
        }
    }
    for (const EntryInfo& entry : kEntries)
        if (names.count(entry.name) != 0) found.entries.push_back(entry.name);
    return found;
}

}  // namespace zem::inspect
