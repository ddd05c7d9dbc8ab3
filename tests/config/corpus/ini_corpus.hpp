// SPDX-License-Identifier: Apache-2.0
// INI files, as bytes, that the Linux INI reader is held against: the rule
// cases with the answer each one must give, and messy files that are read
// with every combination of a few sections and keys. Under Wine the same
// files also go through the real Windows profile reader, which must give
// the same answers byte for byte.
#pragma once

#include <string>
#include <vector>

namespace zem::test {

using namespace std::string_literals;

// One lookup in one file and its answer (the "INVALID" default and 7 when
// not found).
struct IniRuleCase {
    // A label for the rule the case pins. The struct holds a bare pointer and owns nothing, so the
    // text has to outlive the table, as the string literals below do.
    const char* name;
    // The whole file, NUL bytes included. A literal with a NUL inside needs the s suffix:
    // "[S\0x]\nK=v\n"s holds 10 bytes, but without the suffix the conversion would stop at the NUL
    // and leave "[S". A hex escape takes in every hex digit that follows it, so a letter from a to
    // f or a digit right behind one would change the byte.
    std::string file;
    // The name as the caller passes it, not as the file spells it: " S\t" must find [S], while
    // "[S]" must find nothing. An empty name stands for the lines before the first header, so
    // "K=top\n[S]\nK=s\n" answers "top"; a later [] is not reached by it.
    std::string section;
    // Also in the caller's spelling: blanks around it and ASCII case make no difference to the
    // answer. An empty key is a real one and matches the line "=v".
    std::string key;
    // The exact bytes expected, never more than 79. Quoted values do not simply follow the smaller
    // of length and 79: with 78, 79 and 80 characters between the quotes the answers have 78, 78
    // and 79. An empty string here means the key was found with nothing behind the equals sign,
    // which differs from kMissing.
    std::string value;
};

// A file whose value is literally this text could not be told from a failed lookup, so no case
// should store it as a value. It has to stay defined above kIniRuleCases, whose initializer copies
// it.
inline const std::string kMissing = "INVALID";

// The character comes first here but the count comes first in the std::string constructor. Swapped
// arguments there would still compile: Repeat('v', 100) would give 118 copies of 'd', as 'v' is
// 118 and 100 is 'd' in ASCII. Braces in place of the parentheses would select the list of
// characters and fail on narrowing the count.
inline std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Text saved as UTF-16 with its mark, as Notepad saves "Unicode" (little
// endian) and "Unicode big endian".
inline std::string Utf16(const std::u16string& text, bool bigEndian = false) {
    // Both marks are U+FEFF in the byte order that follows. The mark is written even for empty
    // text, which gives the two-byte file of the "mark alone" case, so the text passed in must not
    // bring one unless a second mark is what the case is about.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // The loop goes by 16-bit units, not by characters. U+1F600 is the two units D83D and DE00 and
    // takes four bytes, which is why the case holding it expects two question marks for that one
    // character. NUL units are written like others, provided the text was built with the s suffix.
    for (char16_t unit : text) {
        // U+20AC splits into low AC and high 20. The casts keep the bit pattern of bytes above 7F
        // even where char is signed.
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        // For U+20AC this appends 20 AC in big endian and AC 20 in little endian. The braces
        // matter: they make a string of exactly these two bytes, zero bytes included. With
        // parentheses the first byte would be taken as a count, and a big-endian 'S', whose high
        // byte is 0, would append nothing.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    // The size is 2 plus twice the number of units, so it is even, and no newline or terminator is
    // added. The "odd last byte" case relies on this: "[S]\nK=v" gives 16 bytes, and the "w"
    // appended afterwards is the unpaired 17th, expected to be read as a character of its own.
    return bytes;
}

// clang-format off
inline const std::vector<IniRuleCase> kIniRuleCases = {
    // Result
    {"empty file",                  "",                               "S", "K", kMissing},
    {"no such section",             "[T]\nK=v\n",                     "S", "K", kMissing},
    {"no such key",                 "[S]\nJ=v\n",                     "S", "K", kMissing},
    {"key without equals",          "[S]\nK\n",                       "S", "K", kMissing},
    {"empty value is not missing",  "[S]\nK=\n",                      "S", "K", ""},
    {"value cut to 79",             "[S]\nK=" + Repeat('v', 100) + "\n", "S", "K", Repeat('v', 79)},
    {"value of 79 whole",           "[S]\nK=" + Repeat('v', 79),      "S", "K", Repeat('v', 79)},
    // Bytes
    {"high bytes unchanged",        "[S]\nK=\xC3\xA9\x80\xFF\x01\n",  "S", "K", "\xC3\xA9\x80\xFF\x01"},
    {"UTF-8 mark skipped",          "\xEF\xBB\xBF[S]\r\nK=v\r\n",     "S", "K", "v"},
    {"mark elsewhere is a byte",    "[S]\n\xEF\xBB\xBFK=v\n",         "S", "K", kMissing},
    {"NUL ends a value after trim", "[S]\nK=ab \0cd\n"s,              "S", "K", "ab "},
    {"NUL before the quote test",   "[S]\nK=\"ab\0cd\"\n"s,           "S", "K", "\"ab"},
    {"NUL ends a section name",     "[S\0x]\nK=v\n"s,                 "S", "K", "v"},
    {"NUL ends a key",              "[S]\nK\0junk=v\n"s,              "S", "K", "v"},
    {"NUL does not end a line",     "[S]\nJ=\0\nK=v\n"s,              "S", "K", "v"},
    // Lines
    {"CR alone ends a line",        "[S]\rJ=1\rK=v\r",                "S", "K", "v"},
    {"LF CR and CR CR LF",          "[S]\n\rJ=1\r\r\nK=v",            "S", "K", "v"},
    {"last line without newline",   "[S]\nK=v",                       "S", "K", "v"},
    {"no line length limit",        "[S]\nJ=" + Repeat('x', 70000) + "\nK=v\n", "S", "K", "v"},
    {"leading blanks skipped",      "\t\x0b\x0c\x1a [S]\n \x1a\tK=v\n", "S", "K", "v"},
    {"0x1C is no blank",            "[S]\n\x1cK=v\n",                 "S", "K", kMissing},
    {"NBSP is no blank",            "[S]\n\xA0K=v\n",                 "S", "K", kMissing},
    {"no comments",                 "[S]\n;K=v\n",                    "S", ";K", "v"},
    {"semicolon header is a key",   ";[S]\nK=v\n",                    "S", "K", kMissing},
    {"comment text is value",       "[S]\nK=v ; note\n",              "S", "K", "v ; note"},
    {"hash is no comment",          "[S]\n#K=v\n",                    "S", "#K", "v"},
    {"backslash is literal",        "[S]\nK=v\\\nL=w\n",              "S", "K", "v\\"},
    // Section headers
    {"text after header ignored",   "[S] K=x\nK=v\n",                 "S", "K", "v"},
    {"name to the last bracket",    "[a]b]\nK=v\n",                   "a]b", "K", "v"},
    {"name trimmed",                "[ \tS \x1a]\nK=v\n",             "S", "K", "v"},
    {"open bracket alone is a key", "[S]\n[x=1\n",                    "S", "[x", "1"},
    {"text before bracket",         "x[S]\nK=v\n",                    "S", "K", kMissing},
    {"empty header",                "[S]\nK=s\n[]\nK=v\n",            "S", "K", "s"},
    {"blanks inside a name kept",   "[S  T]\nK=v\n",                  "S T", "K", kMissing},
    {"quotes in a name kept",       "[\"S\"]\nK=v\n",                 "S", "K", kMissing},
    {"implicit first section",      "K=top\n[S]\nK=s\n",              "", "K", "top"},
    {"later empty header unreachable", "[S]\nK=s\n[]\nK=v\n",         "", "K", kMissing},
    // Key lines
    {"first equals splits",         "[S]\nK=a=b\n",                   "S", "K", "a=b"},
    {"key and value trimmed",       "[S]\n K \t= v  v \x1a\n",        "S", "K", "v  v"},
    {"key without equals hides",    "[S]\nK\nK=v\n",                  "S", "K", kMissing},
    {"key named empty",             "[S]\n=v\n",                      "S", "", "v"},
    {"double quotes dropped",       "[S]\nK=\" a \"\n",               "S", "K", " a "},
    {"single quotes dropped",       "[S]\nK='a'\n",                   "S", "K", "a"},
    {"mixed quotes kept",           "[S]\nK=\"a'\n",                  "S", "K", "\"a'"},
    {"lone quote kept",             "[S]\nK=\"\n",                    "S", "K", "\""},
    {"empty quotes",                "[S]\nK=''\n",                    "S", "K", ""},
    {"quotes inside kept",          "[S]\nK=a\"b\"\n",                "S", "K", "a\"b\""},
    {"quoted 78 whole",             "[S]\nK=\"" + Repeat('q', 78) + "\"\n", "S", "K", Repeat('q', 78)},
    {"quoted 79 loses one",         "[S]\nK=\"" + Repeat('q', 79) + "\"\n", "S", "K", Repeat('q', 78)},
    {"quoted 80 cut to 79",         "[S]\nK=\"" + Repeat('q', 80) + "\"\n", "S", "K", Repeat('q', 79)},
    // Lookup
    {"caller's names trimmed",      "[S]\nK=v\n",                     " S\t", " K ", "v"},
    {"brackets not stripped",       "[S]\nK=v\n",                     "[S]", "K", kMissing},
    {"ASCII case folded",           "[SeCtIoN]\nkEy=v\n",             "section", "KEY", "v"},
    {"high bytes not folded",       "[Ger\xE4t]\nK=v\n",              "GER\xC4T", "K", kMissing},
    {"high bytes match exactly",    "[Ger\xE4t]\nK=v\n",              "GER\xE4T", "K", "v"},
    {"first section only",          "[S]\nJ=1\n[s]\nK=v\n",           "S", "K", kMissing},
    {"first key wins, even empty",  "[S]\nK=\nK=v\n",                 "S", "K", ""},
    {"key of another section",      "[S]\n[T]\nK=v\n",                "S", "K", kMissing},
    // UTF-16 files, read as bytes of code page 1252
    {"UTF-16 little endian",        Utf16(u"[S]\r\nK= v \r\n"),           "S", "K", "v"},
    {"UTF-16 big endian",           Utf16(u"[S]\r\nK=v\r\n", true),       "S", "K", "v"},
    {"UTF-16 CR alone, blanks",     Utf16(u"\x1a[S]\rK=\tv\x0b\r"),        "S", "K", "v"},
    {"UTF-16 to code page 1252",    Utf16(u"[S]\nK=\u00E4\u20AC\u201A\u0178\u00FF"), "S", "K", "\xE4\x80\x82\x9F\xFF"},
    {"UTF-16 unit without a byte",  Utf16(u"[S]\nK=\u4E2Dx\U0001F600\u0080"), "S", "K", "?x???"},
    {"UTF-16 unassigned 1252 bytes", Utf16(u"[S]\nK=\u0081\u008D\u008F\u0090\u009D"), "S", "K", "\x81\x8D\x8F\x90\x9D"},
    {"UTF-16 names in 1252",        Utf16(u"[Ger\u00E4t]\nK=v\n"),        "Ger\xE4t", "K", "v"},
    {"UTF-16 NUL after trim",       Utf16(u"[S]\nK=ab \0cd\n"s),          "S", "K", "ab "},
    {"UTF-16 quoted 79 loses one",  Utf16(u"[S]\nK=\"" + std::u16string(79, u'q') + u"\"\n"), "S", "K",
                                    Repeat('q', 78)},
    {"UTF-16 value cut to 79",      Utf16(u"[S]\nK=" + std::u16string(100, u'v')), "S", "K", Repeat('v', 79)},
    {"UTF-16 odd last byte",        Utf16(u"[S]\nK=v") + "w",             "S", "K", "vw"},
    {"UTF-16 mark alone",           Utf16(u""),                          "S", "K", kMissing},
    {"UTF-16 second mark is text",  Utf16(u"\uFFFE[S]\nK=v\n"),          "S", "K", kMissing},
    {"UTF-16 without a mark",       "[\0S\0]\0\n\0K\0=\0v\0\n\0"s,         "S", "K", kMissing},
};
// clang-format on

// A messy file, read with every section and key below.
struct IniCorpusFile {
    // A label only, under the same lifetime rule as the name of a rule case.
    const char* name;
    // No answers are stored beside these bytes, so a lookup here can only be judged by comparing
    // two readers. A rule that needs a fixed answer belongs in kIniRuleCases.
    std::string file;
    // Crossed with the keys: five sections and four keys make 20 lookups for "line_ends". Names
    // that must miss are there on purpose, and so are spellings that differ in case. By the rules
    // above, "Dev" and "dev" both lead to the first [Dev], so A is "1" for either, and D, which
    // stands only under the last [Dev], is not found.
    std::vector<std::string> sections;
    // Near misses are listed in pairs: in "blanks_and_bare_keys" the line starting with 0x1C
    // answers to "\x1cO" but not to "O", since that byte is no blank. Each key added is looked up
    // once more for every section of the file.
    std::vector<std::string> keys;
};

// clang-format off
inline const std::vector<IniCorpusFile> kIniCorpus = {
    {"line_ends",
     "[Dev]\r\nA=1\rB= two \n\r[dev]\nA=3\r\r\nC=\n[Other]\n\nA=other\r\n\r\n"
     "[Dev]\nD=again\n",
     {"Dev", "dev", "Other", "", "Missing"}, {"A", "B", "C", "D"}},
    {"nul_bytes",
     "\0Z=0\n[S\0junk]\nK=ab\0cd\nQ=\"x\0y\"\n\0Z=1\nW=\0\n[T]\0\nK=t\n"s,
     {"S", "T", "", "S\x01"}, {"K", "Q", "Z", "W", ""}},
    {"quotes",
     "[Q]\nA=\"a\"\nB='b'\nC=\"c'\nD='\nE=\"\"\nF=' '\nG=\" g \" \nH= 'h'x\nI=\"\"\"\n",
     {"Q"}, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}},
    {"blanks_and_bare_keys",
     "\t \x1a[S]\t\n  K\nK=v\n\x0bL = w\x0c\n;M=c\n#N=d\n \n\t\n\x1cO=o\n= empty key\nP\t=\t\n",
     {"S", " S "}, {"K", "L", ";M", "#N", "O", "\x1cO", "", "P"}},
    {"long_values",
     "[L]\nA=" + Repeat('a', 78) + "\nB=" + Repeat('b', 79) + "\nC=" + Repeat('c', 80) + "\nD=" +
         Repeat('d', 200) + "\nE=\"" + Repeat('e', 77) + "\"\nF='" + Repeat('f', 79) + "'\nG=\"" +
         Repeat('g', 81) + "\"\nH=" + Repeat('h', 70000) + "\nI=after\n",
     {"L"}, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}},
    // ASCII only behind the mark: the Windows reader decodes the rest of
    // such a file as UTF-8, ours keeps the bytes.
    {"bom",
     "\xEF\xBB\xBF[S]\r\nK=v\r\n[T]\r\n\xEF\xBB\xBFK=w\r\nL=x\r\n",
     {"S", "T", "\xEF\xBB\xBF[S]"}, {"K", "L"}},
    {"implicit_section",
     "K=top\n[]\nK=empty\n[S]\nK=s\n[ ]\nK=blank\n",
     {"", " ", "S"}, {"K"}},
    {"headers",
     "[a]b]x\nK=1\n[ c ] K=2\nK=3\n[d\nK=4\n[e]]\nK=5\n x[f]\nK=6\n[[g]\nK=7\n",
     {"a]b", "a", "c", "d", "e]", "e", "f", "[g", "g"}, {"K", "[d", "x[f]"}},
    {"case_and_high_bytes",
     "[Ger\xE4t]\nKey=1\n[GER\xC4T]\nKey=2\n[SECTION]\nkEy=3\n[section]\nkey=4\n",
     {"Ger\xE4t", "GER\xC4T", "ger\xE4t", "Section"}, {"key", "KEY"}},
    {"utf16_le",
     Utf16(u"K=top\r\n[Ger\u00E4t]\r\nA=\u00E4\u20AC\rB='\u4E2D'\n\n [ S ]\r\nA = \"x\0y\"\r\nB\r\nC=\u00A0c\u00A0\r\n"
           u"[GER\u00C4T]\nA=again\n[s]\nC=later\n"s),
     {"", "Ger\xE4t", "GER\xC4T", "S", "s"}, {"K", "A", "B", "C"}},
    {"utf16_be",
     Utf16(u"[S]\r\nA=\u0152\u0153\u2122\r\nB=\u4E2D\u00C0\r\n[T]\r\nA='t'\r\n", true),
     {"S", "T"}, {"A", "B"}},
    {"configuration",
     "[ZEMInformation3]\r\nZEMParams=COM2 B57600\r\n[ZEMInformation4]\r\nZEMParams=\r\n"
     "[DeviceInformation5]\r\nDeviceName=Bench rig\r\nDeviceDescription=USB adapter\r\n"
     "DeviceParams=HighSpeed\r\n[ZEMInformation100]\r\nZEMParams = TCP/IP IP=10.0.0.2 PORT=3000 \r\n",
     {"ZEMInformation3", "ZEMInformation4", "DeviceInformation5", "ZEMInformation100", "ZEMInformation6"},
     {"ZEMParams", "DeviceName", "DeviceDescription", "DeviceParams"}},
};
// clang-format on

}  // namespace zem::test
