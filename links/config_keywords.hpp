// SPDX-License-Identifier: Apache-2.0
// The words the configuration reader looks for in a parameter string or a
// device description. Every test is a case-sensitive substring search: a
// word counts in the forms listed here and in no other case. Published so
// that the tools which explain a file judge it by the reader's own lists.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace zem {

inline constexpr const char* kKindWords[] = {"COM", "ISA", "PC_CARD", "TCP/IP", "USB"};
inline constexpr const char* kSerialHWords[] = {"/H", "/h", "IV"};
inline constexpr const char* kSerialNWords[] = {"Industrial", "INDUSTRIAL", "industrial"};
inline constexpr const char* kWirelessWords[] = {"MillitaryW", "MILLITARYW", "millitaryw"};
inline constexpr const char* kPortWords[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};

// A flag, or the start of the text a value is read from.
inline constexpr const char* kModemWord = "Modem";
inline constexpr const char* kPollWord = "POLL";
inline constexpr const char* kHighSpeedWord = "HighSpeed";
inline constexpr const char* kCardWord = "0x";
inline constexpr const char* kAddressWord = "IP=";
inline constexpr const char* kTcpPortWord = "PORT=";
inline constexpr const char* kReplacementWord = "DI";

struct BaudWord {
    const char* word;
    uint8_t code;
};
struct BaudTable {
    const BaudWord* words;
    int count;
    uint8_t fallback;
};
// In the order they are tested: the first one found decides.
inline constexpr BaudWord kIndustrialBaudWords[] = {
    {"B1200", 0},  {"B2400", 1},  {"B4800", 2},  {"B9600", 3},  {"B14400", 4},
    {"B19200", 5}, {"B28800", 6}, {"B38400", 7}, {"B57600", 8}, {"B115200", 9},
};
inline constexpr BaudWord kStandardBaudWords[] = {
    {"B9600", 0},  {"B19200", 1},  {"B28800", 2},  {"B38400", 3},
    {"B57600", 4}, {"B115200", 5}, {"B230400", 6}, {"B460800", 7},
};
inline constexpr BaudTable kIndustrialBauds{kIndustrialBaudWords, 10, 3};
inline constexpr BaudTable kStandardBauds{kStandardBaudWords, 8, 5};

// The word of a baud code in the table; null for a code it does not give.
constexpr const char* BaudWordOf(const BaudTable& table, uint8_t code) {
    for (int i = 0; i < table.count; ++i)
        if (table.words[i].code == code) return table.words[i].word;
    return nullptr;
}

// Every word above, each form once or more.
template <typename Visit>
void ForEachConfigKeyword(Visit visit) {
    for (const char* word : kKindWords) visit(word);
    for (const char* word : kPortWords) visit(word);
    for (const char* word : kSerialHWords) visit(word);
    for (const char* word : kSerialNWords) visit(word);
    for (const char* word : kWirelessWords) visit(word);
    for (const char* word :
         {kModemWord, kPollWord, kHighSpeedWord, kCardWord, kAddressWord, kTcpPortWord, kReplacementWord})
        visit(word);
    for (const BaudWord& baud : kIndustrialBaudWords) visit(baud.word);
    for (const BaudWord& baud : kStandardBaudWords) visit(baud.word);
}

}  // namespace zem
