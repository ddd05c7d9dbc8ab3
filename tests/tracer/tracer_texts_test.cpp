// SPDX-License-Identifier: Apache-2.0
// The tracer's log gives each failed result in words, from the one result
// table: a module's own value is named as such.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/support/module_files.hpp"
#include "zemlink.hpp"

namespace zem::test {
namespace {

TEST(TracerTexts, AFailedResultIsLoggedInWords) {
    // The tracer's settings and log are beside it, in the program folder.
    std::ofstream(kHere + "cpp_tracer.ini", std::ios::binary) << "module = zemlink_standin" << kSuffix
                                                              << "\nlog = cpp_tracer.log\n";
    std::remove((kHere + "cpp_tracer.log").c_str());
    ASSERT_FALSE(SetSerialDLL(kHere + "cpp_tracer" + kSuffix));
    {
        auto opened = Link::Serial(SerialParams{});
        ASSERT_TRUE(opened) << opened.error().message();
        Standin module(ModulePath("zemlink_standin"));
        ASSERT_TRUE(module.Loaded());
        module.ForceResult(EntryId::InitDataLink, 1234);
        EXPECT_EQ(opened->InitDataLink(0), ResultCode(1234));
        module.ForceResult(EntryId::CheckDataLink, ERR_NO_ENTRY);
        EXPECT_EQ(opened->CheckDataLink(0), errc::no_entry);
        EXPECT_FALSE(opened->PauseTimer());
    }
    std::ifstream in(kHere + "cpp_tracer.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(InitDataLink\([^)]*\) = 1234 in \d+ us )"
                                                  R"(\(result of the device module: 1234\)\n)")))
        << log;
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(CheckDataLink\([^)]*\) = 19 in \d+ us \(the module of the link's kind is not loaded)")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(PauseTimer\([^)]*\) = 0 in \d+ us\n)"))) << "success says nothing more\n"
                                                                                          << log;
}

}  // namespace
}  // namespace zem::test
