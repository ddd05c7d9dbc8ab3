// SPDX-License-Identifier: Apache-2.0
// The Linux INI reader against the rules of the Windows profile reader, one
// small file per rule, and the files that are missing, folders or empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "platform/profile_reader.hpp"
#include "tests/config/ini_reference.hpp"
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

#if !defined(_WIN32)
TEST(IniReader, DevicesAndPipesReadAsMissingWithoutWaiting) {
    // A device that never ends and a pipe that nobody writes: either one
    // would hold a reader that opens and reads anything.
    ASSERT_EQ(mkfifo("ini_pipe.ini", 0600), 0);
    for (const char* path : {"/dev/zero", "/dev/urandom", "./ini_pipe.ini", "/dev/null"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Ask(ReadIniString, "S", "K", path), Expected("INVALID"));
    }
    std::filesystem::remove("ini_pipe.ini");
}

TEST(IniReader, ANameWrittenForWindowsFindsItsFile) {
    std::filesystem::create_directory("ini_conf");
    {
        IniFile here("ini_windows_name.ini", "[S]\nK=here\n");
        IniFile below("ini_conf/ini_windows_name.ini", "[S]\nK=below\n");
        // A file whose name holds the backslash itself comes first.
        IniFile exact("ini_conf\\exact.ini", "[S]\nK=exact\n");
        IniFile slashed("ini_conf/exact.ini", "[S]\nK=slashed\n");
        const struct {
            const char* name;
            const char* value;
        } cases[] = {
            {".\\ini_windows_name.ini", "here"},
            {"ini_conf\\ini_windows_name.ini", "below"},
            {".\\ini_conf\\ini_windows_name.ini", "below"},
            {"ini_conf\\exact.ini", "exact"},
            {".\\ini_conf\\none.ini", "INVALID"},
            {".\\ini_conf", "INVALID"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Ask(ReadIniString, "S", "K", c.name), Expected(c.value));
        }
    }
    std::filesystem::remove("ini_conf");
}
#endif

// The scanner takes the file in pieces; every cut of a file must give the
// answers of the reader that held the file whole.
ProfileAnswer AskPieces(const std::string& bytes, const std::string& section, const std::string& key, size_t piece) {
    return Ask([&](const char* s, const char* k, const char* fallback, char* out, uint32_t size, const char*) {
        ProfileRead read{s, k, fallback, out, size};
        ScanIniText(&read, 1, bytes.data(), bytes.size(), piece);
        return read.length;
    }, section, key, nullptr);
}

ProfileAnswer AskReference(const std::string& bytes, const std::string& section, const std::string& key) {
    return Ask([&](const char* s, const char* k, const char* fallback, char* out, uint32_t size, const char*) {
        return reference::ReadIniReference(s, k, fallback, out, size, bytes.data(), bytes.size());
    }, section, key, nullptr);
}

constexpr size_t kPieces[] = {1, 2, 3, 5, 64, 0};

TEST(IniReader, AnyCutOfTheFileGivesTheSameAnswers) {
    for (const IniRuleCase& c : kIniRuleCases) {
        SCOPED_TRACE(c.name);
        for (size_t piece : kPieces) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(AskPieces(c.file, c.section, c.key, piece), Expected(c.value));
        }
    }
    for (const IniCorpusFile& c : kIniCorpus)
        for (const std::string& section : c.sections)
            for (const std::string& key : c.keys)
                for (size_t piece : kPieces) {
                    SCOPED_TRACE(std::string(c.name) + " [" + section + "] " + key + " piece " + std::to_string(piece));
                    EXPECT_EQ(AskPieces(c.file, section, key, piece), AskReference(c.file, section, key));
                }
}

// A batch answers each read as a lookup of its own would, whatever else it
// asks for and in whatever order, buffers of every size among them.
TEST(IniReader, ABatchAnswersEveryReadAsAlone) {
    for (const IniCorpusFile& c : kIniCorpus) {
        SCOPED_TRACE(c.name);
        struct Expect {
            std::string section, key;
            uint32_t size;
            std::string buffer;
            uint32_t length;
        };
        std::vector<Expect> expected;
        for (const std::string& section : c.sections)
            for (const std::string& key : c.keys)
                for (uint32_t size : {80u, 1u, 2u, 5u})
                    expected.push_back({section, key, size, std::string(80, '\xA5'), 0});
        // Twice over, so that a batch also holds the same read twice.
        expected.insert(expected.end(), expected.begin(), expected.end());
        std::vector<ProfileRead> reads;
        for (Expect& e : expected) {
            std::string alone(80, '\xA5');
            e.length = reference::ReadIniReference(e.section.c_str(), e.key.c_str(), "INVALID", alone.data(), e.size,
                                                   c.file.data(), c.file.size());
            e.buffer.swap(alone);
        }
        std::vector<std::string> buffers(expected.size(), std::string(80, '\xA5'));
        for (size_t i = 0; i < expected.size(); ++i)
            reads.push_back({expected[i].section.c_str(), expected[i].key.c_str(), "INVALID", buffers[i].data(),
                             expected[i].size});
        IniFile file("ini_batch.ini", c.file);
        ReadIniStrings(reads.data(), static_cast<uint32_t>(reads.size()), file.path());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("[" + expected[i].section + "] " + expected[i].key + " size " +
                         std::to_string(expected[i].size));
            EXPECT_EQ(reads[i].length, expected[i].length);
            EXPECT_EQ(buffers[i], expected[i].buffer);
        }
    }
}

}  // namespace
}  // namespace zem::test
