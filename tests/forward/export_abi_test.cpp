// SPDX-License-Identifier: Apache-2.0
// The library as an application sees it: loaded by file name, every export
// looked up by its undecorated name and called with exactly its number of
// arguments, each a full machine word, against the stand-in module, which
// records what arrived. The export table of the built library is compared
// with the export list the build was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/entry_ids.hpp"
#include "tests/support/expected_forwarders.hpp"
#include "tests/support/module_files.hpp"
#include "tests/support/stack_call.hpp"
#include "zemlink.h"
#include "zemlink_def_exports.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <link.h>
#endif

namespace zem::test {
namespace {

// One argument as the caller pushes it: a full 32-bit word on Windows, a
// register-wide word natively.
using Word = uintptr_t;

// The words after the handle: high bits set on every narrow one, every
// bit of the word used by a 32-bit one, a different low byte per position.
const Word kWords[3] = {
    static_cast<Word>(0xF1E2D3C4B5A6C788ull),
    static_cast<Word>(0xE1D2C3B4A596F799ull),
    static_cast<Word>(0xD1C2B3A49586E7AAull),
};
// Above the low 16 bits of the handle word: never part of the handle.
constexpr Word kHandleHighBits = static_cast<Word>(0xC0DEA5A5A5A50000ull);

EntryId EntryNamed(const std::string& name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (name == kEntries[i].name) return static_cast<EntryId>(i);
    ADD_FAILURE() << name << " is no module entry";
    return EntryId::InitDataLink;
}

std::string DefDecoration(const std::string& name) {
    for (const auto& line : kDefExports)
        if (name == line[0]) return line[1];
    return "";
}

// The library, loaded as an application loads it.
class Library {
public:
    explicit Library(const std::string& path) : path_(path), module_(path, HeldLibrary::Load) {}

    bool Loaded() const { return module_.Loaded(); }
    void* Find(const char* name) const { return module_.Find(name); }
    template <typename Fn>
    Fn Find(const char* name) const {
        return reinterpret_cast<Fn>(module_.Find(name));
    }

    // Every name the library exports.
    std::vector<std::string> ExportedNames() const {
        std::vector<std::string> names;
#if defined(_WIN32)
        // The export directory of the loaded image.
        const auto* base = static_cast<const uint8_t*>(module_.Handle());
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        EXPECT_NE(dir.VirtualAddress, 0u) << "no export directory";
        if (dir.VirtualAddress == 0) return names;
        const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
        EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames) << "an export without a name";
        const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
#else
        // The defined, non-local symbols of the file's dynamic symbol table
        // (the binding sits in the same bits for 32-bit and 64-bit files).
        std::ifstream in(path_, std::ios::binary);
        const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_GT(file.size(), sizeof(ElfW(Ehdr)));
        if (file.size() <= sizeof(ElfW(Ehdr))) return names;
        const char* data = file.data();
        const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(data);
        const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(data + header->e_shoff);
        for (int s = 0; s < header->e_shnum; ++s) {
            if (sections[s].sh_type != SHT_DYNSYM) continue;
            const char* strings = data + sections[sections[s].sh_link].sh_offset;
            const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(data + sections[s].sh_offset);
            const size_t count = sections[s].sh_size / sections[s].sh_entsize;
            for (size_t i = 1; i < count; ++i) {
                if (symbols[i].st_shndx == SHN_UNDEF || ELF32_ST_BIND(symbols[i].st_info) == STB_LOCAL) continue;
                names.emplace_back(strings + symbols[i].st_name);
            }
        }
#endif
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
    HeldLibrary module_;
};

class Exports : public ::testing::Test {
protected:
    const std::string libraryPath = ModulePath(ZEM_LIBRARY_NAME);
    const std::string standinPath = ModulePath("forward_standin");
    Library library{libraryPath};
};

TEST_F(Exports, TheExportTableIsTheExportListUndecorated) {
    ASSERT_TRUE(library.Loaded()) << libraryPath;
    std::vector<std::string> listed;
    for (const auto& line : kDefExports) listed.emplace_back(line[0]);
    std::sort(listed.begin(), listed.end());

    const std::vector<std::string> exported = library.ExportedNames();
    EXPECT_EQ(exported, listed);
    for (const std::string& name : exported) EXPECT_EQ(name.find('@'), std::string::npos) << name;
    // Each listed name is found by the loader under exactly that name.
    for (const std::string& name : listed) EXPECT_NE(library.Find(name.c_str()), nullptr) << name;
}

// Through a TCP/IP link, the one kind every forwarder serves: each
// forwarder, called with its own number of full words, must take the
// handle's low 16 bits, hand the module its instance and only the low bits
// of each narrow word, and remove exactly its arguments from the stack.
TEST_F(Exports, EveryForwarderTakesItsArgumentsAsFullWords) {
    ASSERT_TRUE(library.Loaded()) << libraryPath;
    const auto setTcpIpFile = library.Find<decltype(&::SetTcp_IpDLL)>("SetTcp_IpDLL");
    const auto open = library.Find<decltype(&::InitTCP_IP)>("InitTCP_IP");
    const auto close = library.Find<decltype(&::RestoreTCP_IP)>("RestoreTCP_IP");
    ASSERT_TRUE(setTcpIpFile && open && close);
    ASSERT_EQ(setTcpIpFile(standinPath.c_str()), 0);
    LinkHandle link = 0;
    LinkParams params{};
    ASSERT_EQ(open(&link, &params), 0);
    const uint16_t instance = static_cast<uint16_t>(link) & INSTANCE_MASK;
    ASSERT_EQ(static_cast<uint16_t>(link), KIND_TCPIP | instance);
    Standin module(standinPath);
    ASSERT_TRUE(module.Loaded());

    // The forwarders and their widths as an application is promised them,
    // from the table of expected values.
    for (const expected::Forwarder& shape : expected::kForwarders) {
        SCOPED_TRACE(shape.name);
        void* fn = library.Find(shape.name);
        ASSERT_NE(fn, nullptr);
        const std::vector<int> widths = expected::WidthsOf(shape);
        const size_t count = 1 + widths.size();
        EXPECT_EQ(DefDecoration(shape.name), std::string(shape.name) + "@" + std::to_string(4 * count));

        Word words[4] = {kHandleHighBits | 0x0E00 | static_cast<uint16_t>(link)};
        std::vector<uint64_t> arrived{instance};
        for (size_t i = 0; i < widths.size(); ++i) {
            words[1 + i] = kWords[i];
            arrived.push_back(widths[i] == 8 ? (kWords[i] & 0xFF) : widths[i] == 16 ? (kWords[i] & 0xFFFF) : kWords[i]);
        }
        const EntryId entry = EntryNamed(shape.name);
        const auto expectArrived = [&](uint32_t calls) {
            const StandinCall call = module.LastCall(entry);
            EXPECT_EQ(call.calls, calls);
            ASSERT_EQ(call.argCount, count);
            EXPECT_EQ(std::vector<uint64_t>(call.args, call.args + count), arrived);
        };
        uint32_t calls = module.LastCall(entry).calls;

#if defined(_WIN32) && defined(__i386__)
        uint32_t removed = 0;
        EXPECT_EQ(CallCountingRemovedBytes(fn, words, static_cast<uint32_t>(count), &removed), 0);
        expectArrived(++calls);
        if (removed != 4 * count) {
            // A call through a pointer of the promised size would now
            // corrupt the stack; go on with the other exports.
            ADD_FAILURE() << "the export removes " << removed << " bytes of arguments, not " << 4 * count;
            continue;
        }
#endif
        EXPECT_EQ(CallWithWords(fn, words, count), 0) << "the stand-in did not know the instance";
        expectArrived(++calls);
    }
    EXPECT_EQ(close(link), 0);
}

}  // namespace
}  // namespace zem::test
