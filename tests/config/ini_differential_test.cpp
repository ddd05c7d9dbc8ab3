// SPDX-License-Identifier: Apache-2.0
// The Linux INI reader against the real Windows profile reader (under
// Wine): the same files, the same lookups, the same answers byte for byte,
// the result and the untouched bytes behind the NUL included.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/profile_reader.hpp"
#include "tests/config/corpus/ini_corpus.hpp"
#include "tests/config/ini_file.hpp"

namespace zem::test {
namespace {

uint32_t WindowsReader(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                       const char* file) {
    return GetPrivateProfileStringA(section, key, fallback, out, size, file);
}

// The Windows reader keeps files it has read; every file gets a name of its
// own so that no answer comes from an earlier file.
class Differential : public ::testing::Test {
protected:
    Differential() { std::filesystem::create_directory("corpus"); }
};

TEST_F(Differential, RuleCasesGiveTheSameAnswerAsTheWindowsReader) {
    int n = 0;
    for (const IniRuleCase& c : kIniRuleCases) {
        SCOPED_TRACE(c.name);
        IniFile file("corpus\\rule" + std::to_string(n++) + ".ini", c.file);
        const ProfileAnswer windows = Ask(WindowsReader, c.section, c.key, file.path());
        EXPECT_EQ(Ask(ReadIniString, c.section, c.key, file.path()), windows);
        EXPECT_EQ(windows, Expected(c.value)) << "the rule case itself is wrong";
    }
}

TEST_F(Differential, CorpusFilesGiveTheSameAnswersForEveryLookup) {
    int lookups = 0;
    for (const IniCorpusFile& c : kIniCorpus) {
        IniFile file(std::string("corpus\\") + c.name + ".ini", c.file);
        for (const std::string& section : c.sections) {
            for (const std::string& key : c.keys) {
                SCOPED_TRACE(std::string(c.name) + " [" + section + "] " + key);
                EXPECT_EQ(Ask(ReadIniString, section, key, file.path()), Ask(WindowsReader, section, key, file.path()));
                ++lookups;
            }
        }
    }
    RecordProperty("lookups", lookups);
}

TEST_F(Differential, MissingFileAndFolderGiveTheSameAnswer) {
    std::filesystem::create_directory("corpus\\folder.ini");
    for (const char* path : {".\\corpus\\none.ini", ".\\corpus\\folder.ini"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Ask(ReadIniString, "S", "K", path), Ask(WindowsReader, "S", "K", path));
    }
}

}  // namespace
}  // namespace zem::test
