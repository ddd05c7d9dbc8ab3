// SPDX-License-Identifier: Apache-2.0
// The validation of the tracers that the trace of every module
// (ZEMLINK_TRACE) puts in front, turned on by ZEMLINK_TRACE_VALIDATE: a
// program of its own, since the library reads the environment once.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/expected_overrides.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

const std::string kLog = kWork + "trace-validate.log";

TEST(TracerValidationInFront, TheTraceOfEveryModuleValidatesWhenAsked) {
    SetVariable(kTraceVariable, kLog.c_str());
    SetVariable("ZEMLINK_TRACE_VALIDATE", "yes");
    ASSERT_EQ(SetSerialDLL(ModulePath("zemlink_standin").c_str()), 0);
    LinkParams params{};
    LinkHandle a = 0, b = 0;
    ASSERT_EQ(InitCommLink(&a, &params), 0);
    ASSERT_EQ(InitCommLink(&b, &params), 0);
    EXPECT_EQ(RestoreCommLink(a), 0);
    EXPECT_EQ(RestoreCommLink(a), STANDIN_NOT_OPEN);
    EXPECT_EQ(RestoreCommLink(b), 0);
    SetVariable(kTraceVariable, nullptr);
    SetVariable("ZEMLINK_TRACE_VALIDATE", nullptr);

    std::ifstream in(kLog);
    std::ostringstream log;
    log << in.rdbuf();
    EXPECT_TRUE(std::regex_search(
        log.str(), std::regex(R"(tracer serial: t\d+ RestoreCommLink\(instance=1\): closes instance 1, which is not )"
                              R"(open; the library's count of open links drops anyway, to 0, with instance 2 open)")))
        << log.str();
}

}  // namespace
}  // namespace zem::test
