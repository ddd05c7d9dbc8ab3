// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/elf_self_calls.hpp"

#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_set>

#include "core/entry_ids.hpp"
#include "tools/inspect/module_bytes.hpp"

namespace zem::inspect {

namespace {

// Dynamic tags and flags of the ELF format.
enum : uint64_t {
    // The tags wanted by FindSelfCalls are below 32, because it keeps their values in a 32-slot
    // array indexed by tag. DF_SYMBOLIC is a bit of DT_FLAGS' value, not a tag.
    DT_NULL = 0, DT_PLTRELSZ = 2, DT_STRTAB = 5, DT_SYMTAB = 6, DT_RELA = 7, DT_RELASZ = 8, DT_STRSZ = 10,
    DT_SYMBOLIC = 16, DT_REL = 17, DT_RELSZ = 18, DT_PLTREL = 20, DT_JMPREL = 23, DT_FLAGS = 30, DF_SYMBOLIC = 0x2,
};
enum : uint32_t { PT_LOAD = 1, PT_DYNAMIC = 2 };

// Both ELF classes are widened into this one shape, so the code after Segments no longer asks
// which class a header came from.
struct Segment {
    uint64_t type, offset, vaddr, filesz;
};

// The program headers that lie in the file, with their bytes in it.
std::vector<Segment> Segments(const ModuleBytes& f, bool w) {
    const uint64_t phoff = w ? f.U(32, 8) : f.U(28, 4);
    const uint64_t phentsize = f.U(w ? 54 : 42, 2), phnum = f.U(w ? 56 : 44, 2);
    std::vector<Segment> segments;
    // A larger entry size is fine, since the loop steps by it; a smaller one would make
    // neighbouring headers overlap. An empty list makes FindSelfCalls report no ELF module.
    if (phentsize < (w ? 56u : 32u) || !f.Holds(phoff, phnum, phentsize)) return segments;
    for (uint64_t i = 0; i < phnum; ++i) {
        const uint64_t p = phoff + i * phentsize;
        Segment s = w ? Segment{f.U(p, 4), f.U(p + 8, 8), f.U(p + 16, 8), f.U(p + 32, 8)}
                      : Segment{f.U(p, 4), f.U(p + 4, 4), f.U(p + 8, 4), f.U(p + 16, 4)};
        // Dropped whole, not shortened: later sums of offset and filesz rely on the range lying in
        // the file.
        if (!f.Holds(s.offset, s.filesz, 1)) continue;
        segments.push_back(s);
    }
    return segments;
}

// The file offset of a virtual address and the bytes behind it in its
// loaded segment, or false when no loaded segment has it.
bool OffsetOf(const std::vector<Segment>& segments, uint64_t address, uint64_t* offset, uint64_t* room) {
    // Subtracting after the lower bound is checked avoids overflow in vaddr + filesz. With offset
    // 0x1000, vaddr 0x2000 and filesz 0x500, address 0x2100 gives offset 0x1100 and room 0x400.
    // Memory beyond filesz has no bytes in the file and is not matched.
    for (const Segment& s : segments)
        if (s.type == PT_LOAD && address >= s.vaddr && address - s.vaddr < s.filesz) {
            *offset = s.offset + (address - s.vaddr);
            *room = s.filesz - (address - s.vaddr);
            return true;
        }
    return false;
}

}  // namespace

SelfCalls FindSelfCalls(std::string_view bytes) {
    SelfCalls found;
    const ModuleBytes f(bytes);
    // The literal is split because E is a hex digit and would join the \x7f escape.
    if (f.Size() < 52 || !f.Starts(0, "\x7f" "ELF") || (f.U(4, 1) != 1 && f.U(4, 1) != 2) || f.U(5, 1) != 1)
        return found;
    const bool w = f.U(4, 1) == 2;
    const std::vector<Segment> segments = Segments(f, w);

    // The loader takes the last dynamic header.
    uint64_t dynamic = 0, dynamicSize = 0;
    for (const Segment& s : segments)
        if (s.type == PT_DYNAMIC) dynamic = s.offset, dynamicSize = s.filesz;
    // Offset 0 holds the ELF header, so it can stand for "no dynamic segment".
    if (dynamic == 0) return found;
    found.elf = true;

    uint64_t tags[32] = {};
    const uint64_t entrySize = w ? 16 : 8;
    const uint64_t word = w ? 8 : 4;
    // A partial last entry is dropped by the division. A tag given twice keeps its later value.
    for (uint64_t k = 0; k < dynamicSize / entrySize; ++k) {
        const uint64_t p = dynamic + k * entrySize;
        const uint64_t tag = f.U(p, static_cast<int>(word)), value = f.U(p + word, static_cast<int>(word));
        if (tag == DT_NULL) break;
        if (tag == DT_SYMBOLIC) found.symbolic = true;
        if (tag == DT_FLAGS && (value & DF_SYMBOLIC) != 0) found.symbolic = true;
        if (tag < 32) tags[tag] = value;
    }
    uint64_t symtab = 0, strtab = 0, symbolRoom = 0, stringRoom = 0;
    // Without names no entry can be told, but elf and symbolic are already set and stay valid.
    if (!OffsetOf(segments, tags[DT_SYMTAB], &symtab, &symbolRoom) || !OffsetOf(segments, tags[DT_STRTAB], &strtab, &stringRoom))
        return found;
    // The names end in the string table, as its size says, and in its segment.
    const uint64_t stringsEnd = strtab + (tags[DT_STRSZ] != 0 && tags[DT_STRSZ] < stringRoom ? tags[DT_STRSZ] : stringRoom);
    const uint64_t symbolSize = w ? 24 : 16;

    struct Table {
        uint64_t address, size;
        bool rela;
    };
    // Only the third table can have either entry form; DT_PLTREL says which.
    const Table tables[] = {
        {tags[DT_RELA], tags[DT_RELASZ], true},
        {tags[DT_REL], tags[DT_RELSZ], false},
        {tags[DT_JMPREL], tags[DT_PLTRELSZ], tags[DT_PLTREL] == DT_RELA},
    };
    std::unordered_set<std::string_view> entryNames;
    for (const EntryInfo& entry : kEntries) entryNames.insert(entry.name);
    std::unordered_set<uint64_t> symbolsSeen;
    std::set<std::string_view> names;
    for (const Table& t : tables) {
        uint64_t start = 0, room = 0;
        if (t.address == 0 || !OffsetOf(segments, t.address, &start, &room)) continue;
        // A table runs at most to the end of its segment.
        const uint64_t size = (w ? 8 : 4) * (t.rela ? 3 : 2);
        // Bounded by the room, so no index leaves the segment: 100 bytes of 24-byte entries give
        // 4.
        const uint64_t count = (t.size < room ? t.size : room) / size;
        for (uint64_t k = 0; k < count; ++k) {
            const uint64_t info = f.U(start + k * size + word, static_cast<int>(word));
            // The low part is the relocation type: 0x507 in a 32-bit file names symbol 5.
            const uint64_t symbol = w ? info >> 32 : info >> 8;
            // Index 0 is the null symbol. The insert comes last, so only indexes within the
            // segment are remembered.
            if (symbol == 0 || symbol >= symbolRoom / symbolSize || !symbolsSeen.insert(symbol).second) continue;
            const uint64_t s = symtab + symbol * symbolSize;
            const uint64_t sectionIndex = f.U(s + (w ? 6 : 14), 2);
            if (sectionIndex == 0) continue;  // undefined here: not the module's own
            const std::string_view name = f.Name(strtab + f.U(s, 4), stringsEnd);
            if (entryNames.count(name) != 0) names.insert(name);
        }
    }
    // Walking kEntries instead of names gives lookup order.
    for (const EntryInfo& entry : kEntries)
        if (names.count(entry.name) != 0) found.entries.push_back(entry.name);
    return found;
}

}  // namespace zem::inspect
