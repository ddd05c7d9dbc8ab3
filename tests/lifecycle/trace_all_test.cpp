// SPDX-License-Identifier: Apache-2.0
// ZEMLINK_TRACE on the real loader: the library puts the shipped tracer,
// from its module folder, in front of the modules of two kinds open at once;
// each kind's calls reach its own module with the results it gives and are
// logged in the one log with their kind, and each module is let go at its
// kind's last close. The variable is set before the program's first load,
// since the library reads the environment once.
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

const std::string kLog = kWork + "trace-all.log";

class TraceAll : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetVariable(kTraceVariable, kLog.c_str()); }
    static void TearDownTestSuite() { SetVariable(kTraceVariable, nullptr); }

    static std::string ReadLog() {
        std::ifstream in(kLog);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void ExpectLine(const std::string& log, const std::string& pattern) {
        EXPECT_TRUE(std::regex_search(log, std::regex(pattern))) << "no line like " << pattern << " in:\n" << log;
    }
};

TEST_F(TraceAll, TwoKindsOpenAtOnceAreEachTracedInFrontOfTheirOwnModule) {
    const std::string serial = ModulePath("standin_serial"), tcpip = ModulePath("standin_tcpip");
    ASSERT_EQ(SetSerialDLL(serial.c_str()), 0);
    ASSERT_EQ(SetTcp_IpDLL(tcpip.c_str()), 0);
    LinkParams params{};
    LinkHandle serialLink = 0, tcpLink = 0;
    ASSERT_EQ(InitCommLink(&serialLink, &params), 0);
    ASSERT_EQ(InitTCP_IP(&tcpLink, &params), 0);
    EXPECT_EQ(tcpLink & KIND_MASK, KIND_TCPIP);
    {
        // Each call reached its own real module, through the tracer.
        Standin serialModule(serial), tcpModule(tcpip);
        serialModule.ForceResult(EntryId::InitDataLink, 7);
        tcpModule.ForceResult(EntryId::InitDataLink, 9);
        EXPECT_EQ(InitDataLink(serialLink, 0x11), 7);
        EXPECT_EQ(InitDataLink(tcpLink, 0x22), 9);
        EXPECT_EQ(serialModule.LastCall(EntryId::InitDataLink).args[1], 0x11u);
        EXPECT_EQ(tcpModule.LastCall(EntryId::InitDataLink).args[1], 0x22u);
    }
    EXPECT_EQ(RestoreCommLink(serialLink), 0);
    EXPECT_FALSE(IsModuleLoaded(serial));
    EXPECT_TRUE(IsModuleLoaded(tcpip));
    EXPECT_EQ(RestoreTCP_IP(tcpLink), 0);
    EXPECT_FALSE(IsModuleLoaded(tcpip));

    const std::string log = ReadLog();
    ExpectLine(log, "tracer serial: loaded [^\n]*standin_serial");
    ExpectLine(log, "tracer tcpip: loaded [^\n]*standin_tcpip");
    ExpectLine(log, "t1 serial InitDataLink\\(instance=1, a=0x0*11\\) = 7 in ");
    ExpectLine(log, "t1 tcpip InitDataLink\\(instance=1, a=0x0*22\\) = 9 in ");
    ExpectLine(log, "serial RestoreCommLink\\(instance=1\\) = 0[^\n]*\n[^\n]*tracer serial: let go of");
    ExpectLine(log, "tcpip RestoreTCP_IP\\(instance=1\\) = 0[^\n]*\n[^\n]*tracer tcpip: let go of");
}

TEST_F(TraceAll, AModuleThatIsATracerGetsNoSecondTracerInFront) {
    // The application's own tracer, whose settings name the real module.
    std::ofstream(kWork + "own_tracer.ini") << "module = " << kHere << "standin_serial" << kSuffix << "\nlog = own.log\n";
    ASSERT_EQ(SetSerialDLL((kWork + "own_tracer" + kSuffix).c_str()), 0);
    std::ifstream tracer(ModulePath("zemlink_tracer"), std::ios::binary);
    std::ofstream(kWork + "own_tracer" + kSuffix, std::ios::binary) << tracer.rdbuf();
    LinkParams params{};
    LinkHandle link = 0;
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    EXPECT_EQ(InitDataLink(link, 0x33), 0);
    EXPECT_EQ(RestoreCommLink(link), 0);
    std::ifstream in(kWork + "own.log");
    std::ostringstream own;
    own << in.rdbuf();
    ExpectLine(own.str(), "t1 InitDataLink\\(instance=1, a=0x0*33\\) = 0 in ");
    EXPECT_FALSE(std::regex_search(ReadLog(), std::regex("a=0x0*33\\)"))) << ReadLog();
}

}  // namespace
}  // namespace zem::test
