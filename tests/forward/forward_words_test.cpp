// SPDX-License-Identifier: Apache-2.0
// What a forwarder leaves in the words it hands on. The cell holds an
// entry that takes every argument as a whole machine word, so that the
// high bits the forwarder left show: the handle word must arrive as the
// instance number alone, a narrow word as its low bits alone, a full word
// as it was. On 32-bit Windows also the stack each forwarder removes, on
// the way to the entry and on each of its refusals. The widths and the
// routes come from the table of expected values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/entry_table.hpp"
#include "forward/forwarded_entries.hpp"
#include "tests/support/debug_switch.hpp"
#include "tests/support/expected_forwarders.hpp"
#include "tests/support/fake_platform.hpp"
#include "tests/support/stack_call.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

using Word = uintptr_t;

struct Received {
    size_t count;
    Word words[4];
};
Received g_received;
constexpr int32_t kWordEntryResult = 0x5A5A;

// The word entries, one per number of words.
int32_t ZEM_CALL Words1(Word a) {
    g_received = {1, {a}};
    return kWordEntryResult;
}
int32_t ZEM_CALL Words2(Word a, Word b) {
    g_received = {2, {a, b}};
    return kWordEntryResult;
}
int32_t ZEM_CALL Words3(Word a, Word b, Word c) {
    g_received = {3, {a, b, c}};
    return kWordEntryResult;
}
int32_t ZEM_CALL Words4(Word a, Word b, Word c, Word d) {
    g_received = {4, {a, b, c, d}};
    return kWordEntryResult;
}
EntryAddress WordEntry(size_t count) {
    const EntryAddress entries[] = {reinterpret_cast<EntryAddress>(&Words1), reinterpret_cast<EntryAddress>(&Words2),
                                    reinterpret_cast<EntryAddress>(&Words3), reinterpret_cast<EntryAddress>(&Words4)};
    return entries[count - 1];
}

#if defined(_WIN32) && defined(__i386__)
int32_t Call(void* fn, const Word* words, size_t count) {
    uint32_t removed = 0;
    const int32_t result = CallCountingRemovedBytes(fn, words, static_cast<uint32_t>(count), &removed);
    EXPECT_EQ(removed, 4 * count) << "bytes of arguments removed";
    return result;
}
#else
int32_t Call(void* fn, const Word* words, size_t count) { return CallWithWords(fn, words, count); }
#endif

struct Forwarder {
    EntryId id;
    const char* name;
    void* fn;
};
#define FORWARDER(name) {EntryId::name, #name, reinterpret_cast<void*>(&::name)},
#define FORWARDER_ROW(name, group, shape) ZEM_IF_FORWARDED(group, FORWARDER(name))
const Forwarder kForwarders[] = {ZEM_ENTRIES(FORWARDER_ROW)};
#undef FORWARDER_ROW

// The widths after the handle and the route, from the table of expected
// values.
const expected::Forwarder& ExpectedOf(const Forwarder& f) {
    static const expected::Forwarder kUnknown{"", "", {}};
    const expected::Forwarder* found = expected::FindForwarder(f.name);
    if (found == nullptr) ADD_FAILURE() << f.name << " is not in the table of expected values";
    return found != nullptr ? *found : kUnknown;
}

// Every bit of the word set above the handle's 16 and above each narrow
// width; a different low byte in each position.
constexpr Word kHighBits = static_cast<Word>(0xC0DEA5A5A5A50000ull);
const Word kWords[3] = {
    static_cast<Word>(0xF1E2D3C4B5A6C788ull),
    static_cast<Word>(0xE1D2C3B4A596F799ull),
    static_cast<Word>(0xD1C2B3A49586E7AAull),
};
constexpr uint16_t kInstance = 0x1A5;

Word HandleWord(uint16_t kind) { return kHighBits | kind | 0x0E00 | kInstance; }

using ForwardedWords = FakeLoaderTest;

// Through a TCP/IP link, served by every forwarder.
TEST_F(ForwardedWords, ReachTheEntryAsTheInstanceAndEachArgumentAtItsWidth) {
    for (const Forwarder& f : kForwarders) {
        SCOPED_TRACE(f.name);
        const std::vector<int> widths = expected::WidthsOf(ExpectedOf(f));
        const size_t count = 1 + widths.size();
        g_entryCells[EntryIndex(f.id)][SlotIndex(ModuleSlot::TcpIp)].store(WordEntry(count));

        std::vector<Word> words{HandleWord(KIND_TCPIP)};
        std::vector<Word> expected{kInstance};
        for (size_t i = 0; i < widths.size(); ++i) {
            words.push_back(kWords[i]);
            expected.push_back(widths[i] == 32 ? kWords[i] : kWords[i] & ((Word{1} << widths[i]) - 1));
        }
        g_received = {};
        EXPECT_EQ(Call(f.fn, words.data(), count), kWordEntryResult);
        EXPECT_EQ(std::vector<Word>(g_received.words, g_received.words + g_received.count), expected);
    }
}

// Each of the sixteen kind values with no module loaded: every refusal of
// the route (a value that names no kind, a kind the forwarder does not
// serve) and, for a kind it serves, the empty cell. The forwarder's own
// answers, with the arguments removed as on the way in.
// With the debug switch on, each refusal of the route also writes its line
// on the way out.
TEST_F(ForwardedWords, RefusalsRemoveTheArgumentsAsCallsDo) {
    const char* const logFile = "forward_words_test.log";
    for (const char* debugSwitch : {static_cast<const char*>(nullptr), logFile}) {
        SCOPED_TRACE(debugSwitch != nullptr ? "debug switch on" : "debug switch off");
        SetDebugSwitch(debugSwitch);
        for (const Forwarder& f : kForwarders) {
            const expected::Forwarder& want = ExpectedOf(f);
            const size_t count = 1 + expected::WidthsOf(want).size();
            std::vector<Word> words(kWords, kWords + count - 1);
            words.insert(words.begin(), 0);
            for (int kind = 0; kind < 16; ++kind) {
                SCOPED_TRACE(std::string(f.name) + " on kind value " + std::to_string(kind));
                words[0] = HandleWord(static_cast<uint16_t>(kind << 12));
                const int outcome = expected::OutcomeOf(want, kind);
                EXPECT_EQ(Call(f.fn, words.data(), count), expected::IsSlot(outcome) ? ERR_NO_ENTRY : outcome);
            }
        }
    }
    SetDebugSwitch(nullptr);
    std::ifstream log(logFile);
    std::string first;
    EXPECT_TRUE(std::getline(log, first)) << "no refusal was logged";
    EXPECT_NE(first.find(" refused with "), std::string::npos) << first;
    log.close();
    std::remove(logFile);
}

}  // namespace
}  // namespace zem::test
