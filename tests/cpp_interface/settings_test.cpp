// SPDX-License-Identifier: Apache-2.0
// The settings for std::string_view: a view is no C string, so each name is
// copied and terminated before it reaches the library; names longer than
// the library stores, or holding a NUL, are refused and the old name stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/module_files.hpp"
#include "zemlink.hpp"

namespace zem::test {
namespace {

#if defined(_WIN32)
const std::string kOddStep = "o\\..\\";
#else
const std::string kOddStep = "o/../";
#endif
const std::string kStandinFile = "zemlink_standin" + kSuffix;

// A name of exactly `length` characters for `path`: "./" steps, and once
// through the folder "o" and back where the count needs an odd one.
std::string NameOfLength(const std::string& path, size_t length) {
    std::filesystem::create_directory("o");
    std::string name = (length - path.size()) % 2 == 0 ? "" : kOddStep;
    while (name.size() + path.size() < length) name += kWork;
    return name + path;
}

bool SerialOpens() { return Link::Serial(SerialParams{}).has_value(); }

TEST(CppSettings, AModuleNameOfTheLongestLengthIsStoredWhole) {
    const std::string longest = NameOfLength(kHere + kStandinFile, kModuleNameMax);
    ASSERT_EQ(longest.size(), 79u);
    ASSERT_FALSE(zem::SetSerialDLL(longest));
    EXPECT_TRUE(SerialOpens()) << longest;

    // One more character: refused, and the longest name still holds.
    EXPECT_EQ(zem::SetSerialDLL(NameOfLength(kHere + kStandinFile, kModuleNameMax + 1)), errc::module);
    EXPECT_TRUE(SerialOpens());
    EXPECT_FALSE(IsModuleLoaded(ModulePath("zemlink_standin")));
}

TEST(CppSettings, OnlyTheViewReachesTheLibrary) {
    ASSERT_FALSE(zem::SetSerialDLL(kHere + "no_such_module"));
    const std::string text = kHere + kStandinFile + "-and-what-follows";
    ASSERT_FALSE(zem::SetSerialDLL(std::string_view(text).substr(0, kHere.size() + kStandinFile.size())));
    EXPECT_TRUE(SerialOpens());

    // A NUL inside the view would end the name early: refused.
    const std::string withNul = kHere + kStandinFile + std::string(1, '\0') + "x";
    ASSERT_FALSE(zem::SetSerialDLL(kHere + "no_such_module"));
    EXPECT_EQ(zem::SetSerialDLL(withNul), errc::module);
    EXPECT_FALSE(SerialOpens()) << "the old name stays";
}

TEST(CppSettings, AConfigurationNameOfTheLongestLengthIsStoredWhole) {
    ASSERT_FALSE(zem::SetSerialHDLL(kHere + kStandinFile));
    const std::string file = "cpp_settings.ini";
    std::ofstream(file, std::ios::binary) << "[ZEMInformation2]\nZEMParams=COM3 /H B19200\n";
    const std::string longest = NameOfLength(file, kConfigNameMax);
    ASSERT_EQ(longest.size(), 27u);
    ASSERT_FALSE(zem::SetINIFile(longest));
    EXPECT_TRUE(Link::FromConfig(2).has_value()) << longest;

    EXPECT_EQ(zem::SetINIFile(NameOfLength(file, kConfigNameMax + 1)), errc::bad_config);
    EXPECT_TRUE(Link::FromConfig(2).has_value()) << "the old name stays";
}

}  // namespace
}  // namespace zem::test
