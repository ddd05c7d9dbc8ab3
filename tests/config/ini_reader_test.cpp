// The Linux INI reader against the rules of the Windows profile reader, one
// small file per rule, and the files that are missing, folders or empty.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/profile_reader.hpp"
#include "tests/config/corpus/ini_corpus.hpp"
#include "tests/config/ini_file.hpp"

namespace zem::test {
namespace {

TEST(IniReader, AnswersEveryRuleCaseAndWritesNothingBehindTheNul) {
    for (const IniRuleCase& c : kIniRuleCases) {
        SCOPED_TRACE(c.name);
        IniFile file("ini_rule_case.ini", c.file);
        EXPECT_EQ(Ask(ReadIniString, c.section, c.key, file.path()), Expected(c.value));
    }
}

TEST(IniReader, MissingFileAndFolderReadAsMissing) {
    EXPECT_EQ(Ask(ReadIniString, "S", "K", LocalPath("no_such_file.ini").c_str()), Expected("INVALID"));
    std::filesystem::create_directory("ini_folder.ini");
    EXPECT_EQ(Ask(ReadIniString, "S", "K", LocalPath("ini_folder.ini").c_str()), Expected("INVALID"));
    std::filesystem::remove("ini_folder.ini");
}

TEST(IniReader, SmallBuffersAndTheDefaultAreCutToFit) {
    IniFile file("ini_small_buffer.ini", "[S]\nK=value\nQ=\"quoted\"\n");
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(ReadIniString("S", "K", "INVALID", out, 4, file.path()), 3u);
    EXPECT_STREQ(out, "val");
    EXPECT_EQ(ReadIniString("S", "none", "INVALID", out, 4, file.path()), 3u);
    EXPECT_STREQ(out, "INV");
    // An inside of size-1 bytes loses its last byte, as with 80 bytes.
    char seven[7];
    EXPECT_EQ(ReadIniString("S", "Q", "INVALID", seven, 7, file.path()), 5u);
    EXPECT_STREQ(seven, "quote");
    out[0] = 'x';
    EXPECT_EQ(ReadIniString("S", "K", "INVALID", out, 0, file.path()), 0u);
    EXPECT_EQ(out[0], 'x') << "a buffer of size 0 is not written";
}

TEST(IniReader, ReadsTheFileAnewAtEveryCall) {
    {
        IniFile file("ini_changing.ini", "[S]\nK=first\n");
        EXPECT_EQ(Ask(ReadIniString, "S", "K", file.path()), Expected("first"));
    }
    IniFile file("ini_changing.ini", "[S]\nK=second\n");
    EXPECT_EQ(Ask(ReadIniString, "S", "K", file.path()), Expected("second"));
}

}  // namespace
}  // namespace zem::test
