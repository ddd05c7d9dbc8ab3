// The module command, in the test's process: the verdict of each of the
// eight opens on modules whose exports we know.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/module_files.hpp"
#include "tests/tools/json_value.hpp"
#include "tools/inspect/inspect.hpp"

namespace zem::test {
namespace {

using inspect::Output;
using inspect::RunInspect;
using Missing = std::map<std::string, std::vector<std::string>>;

// The order of the names matters: the reported lists are compared as whole vectors, so a changed
// lookup order fails the tests even when the same entries are missing.
const std::vector<std::string> kRm = {"InitDataLinkRM", "SendMessageRM", "SetFilterRM",  "DiscardFilterRM",
                                      "ResetZEMRM",     "ClearTimerRM",  "ReadTimerRM"};
const std::vector<std::string> kChecksum = {"ReadZEMChecksum"};
const std::vector<std::string> kChecksumProtocol = {"ReadZEMChecksum", "ConfigureProtocol"};

// One module and what the report must say of it. The exported count and the lacks list belong
// together: 58 is 60 less the two names of kChecksumProtocol, 53 is 60 less the seven of kRm.
struct ModuleCase {
    const char* module;
    int exported;
    std::vector<std::string> lacks;  // in lookup order
    Missing missingByOpen;           // every open not listed accepts it
};

const ModuleCase kCases[] = {
    {"zemlink_standin", 60, {}, {}},
    // ReadZEMChecksum is in the Full set that every open but serial N
    // requires; ConfigureProtocol in the Extended set of TCP/IP, serial H, USB.
    {"tools_lacks_checksum",
     58,
     kChecksumProtocol,
     {{"InitCommLink", kChecksum},
      {"InitPCCard", kChecksum},
      {"InitTCP_IP", kChecksumProtocol},
      {"InitTCP_IPListen", kChecksumProtocol},
      {"OpenSerialH", kChecksumProtocol},
      {"InitUSBLink", kChecksumProtocol},
      {"OpenWireless", kChecksum}}},
    // Every open requires the RM set but the listening TCP/IP open.
    {"tools_lacks_rm",
     53,
     kRm,
     {{"InitCommLink", kRm},
      {"InitPCCard", kRm},
      {"InitTCP_IP", kRm},
      {"OpenSerialH", kRm},
      {"InitUSBLink", kRm},
      {"OpenSerialN", kRm},
      {"OpenWireless", kRm}}},
};

// The opens are checked by position, so this is the order of the report's "opens" array and not
// just a set of names.
const char* const kOpenOrder[] = {"InitCommLink", "InitPCCard",  "InitTCP_IP",  "InitTCP_IPListen",
                                  "OpenSerialH",  "InitUSBLink", "OpenSerialN", "OpenWireless"};

TEST(InspectModule, JsonGivesEachOpensVerdictAndMissingEntries) {
    // The size of an open's required set depends on the open, not on the module, so one table
    // serves all the cases. A name absent here makes at() throw, which fails the test.
    const std::map<std::string, int> required = {{"InitCommLink", 43}, {"InitPCCard", 42},  {"InitTCP_IP", 53},
                                                 {"InitTCP_IPListen", 46}, {"OpenSerialH", 53}, {"InitUSBLink", 52},
                                                 {"OpenSerialN", 23},  {"OpenWireless", 43}};
    for (const ModuleCase& c : kCases) {
        SCOPED_TRACE(c.module);
        const std::string path = ModulePath(c.module);
        Output output;
        // A report counts as successful although some opens refuse the module, because in each
        // case at least one accepts it: OpenSerialN the module without the checksum entry,
        // InitTCP_IPListen the one without the RM entries.
        EXPECT_EQ(RunInspect({"--json", "module", path}, output), inspect::EXIT_REPORTED);
        EXPECT_EQ(output.err, "");
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        EXPECT_EQ(report["file"].text, path);
        EXPECT_EQ(report["exported"].items.size(), static_cast<size_t>(c.exported));
        EXPECT_EQ(report["missing"].Strings(), c.lacks);

        const Json& opens = report["opens"];
        // The loop below indexes eight elements, so a wrong size has to end the test here.
        ASSERT_EQ(opens.items.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            const Json& open = opens[i];
            const std::string name = kOpenOrder[i];
            SCOPED_TRACE(name);
            EXPECT_EQ(open["open"].text, name);
            EXPECT_EQ(open["required"].number, required.at(name));
            const auto expected = c.missingByOpen.find(name);
            // An open without an entry in missingByOpen is expected to accept the module and to
            // list nothing as missing. The iterator is read further down only when refused is
            // true, since end() must not be dereferenced.
            const bool refused = expected != c.missingByOpen.end();
            EXPECT_EQ(open["accepted"].boolean, !refused);
            EXPECT_EQ(open["missing"].Strings(), refused ? expected->second : std::vector<std::string>{});
        }
    }
}

TEST(InspectModule, TextNamesTheMissingEntriesOnEachRefusedOpensLine) {
    Output output;
    EXPECT_EQ(RunInspect({"module", ModulePath("tools_lacks_checksum")}, output), inspect::EXIT_REPORTED);
    const std::string& text = output.out;
    // The newline in the pattern pins the end of the list, so a third missing entry would fail the
    // test.
    EXPECT_NE(text.find("exports 58 of the 60 entries; lacks ReadZEMChecksum, ConfigureProtocol\n"),
              std::string::npos)
        << text;
    // Column widths are part of these expectations. The three lines cover an open that lacks one
    // entry, one that lacks two, and one that requires neither and so accepts the same module.
    const std::vector<std::string> lines = {
        "  InitCommLink      serial       43  refused, lacks ReadZEMChecksum\n",
        "  InitTCP_IP        TCP/IP       53  refused, lacks ReadZEMChecksum, ConfigureProtocol\n",
        "  OpenSerialN       serial N     23  accepted\n",
    };
    for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
}

TEST(InspectModule, ExitsWithRefusalOnlyWhenNoOpenAcceptsTheModule) {
    // The RM-less module is accepted by the listening open alone: still
    // usable. Without the open entries no open accepts the module.
    Output usable;
    // Seven of the eight opens refuse this module, and the exit code is still the one for a plain
    // report; a single accepting open is enough.
    EXPECT_EQ(RunInspect({"module", ModulePath("tools_lacks_rm")}, usable), inspect::EXIT_REPORTED);
    EXPECT_NE(usable.out.find("  InitTCP_IPListen  TCP/IP       46  accepted\n"), std::string::npos) << usable.out;

    Output refused;
    // The report is still written in full to the output on refusal; only the exit code differs, so
    // a script can read both.
    EXPECT_EQ(RunInspect({"--json", "module", ModulePath("tools_no_opens")}, refused), inspect::EXIT_REFUSED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(refused.out, &report)) << refused.out;
    ASSERT_EQ(report["opens"].items.size(), 8u);
    for (const Json& open : report["opens"].items) {
        SCOPED_TRACE(open["open"].text);
        EXPECT_FALSE(open["accepted"].boolean);
        // Each open misses the open entries of its family; both TCP/IP
        // opens require both TCP/IP open entries.
        const std::string own = open["open_entry"].text;
        // The exact comparison also shows that the module has everything else these opens require.
        // For InitTCP_IP the list names InitTCP_IPListen too, while an open outside the TCP/IP
        // slot lists just its own open entry.
        const std::vector<std::string> expected =
            open["slot"].text == "TCP/IP" ? std::vector<std::string>{"InitTCP_IP", "InitTCP_IPListen"}
                                          : std::vector<std::string>{own};
        EXPECT_EQ(open["missing"].Strings(), expected);
    }
}

TEST(InspectModule, AFileThatDoesNotLoadIsAnErrorWithTheLoadersReason) {
    const std::string path = ModulePath("no_such_module");
    Output output;
    EXPECT_EQ(RunInspect({"module", path}, output), inspect::EXIT_NO_FILE);
    EXPECT_EQ(output.out, "");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // What follows the colon is the loader's own wording, which differs between systems and is
    // left open.
    EXPECT_EQ(output.err.rfind("zemlink-inspect: cannot load module " + path + ": ", 0), 0u) << output.err;
}

}  // namespace
}  // namespace zem::test
