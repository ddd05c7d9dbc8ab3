// The config command, in the test's process: the example configuration
// file decoded device by device, and the reasons the reader gives for the
// devices it refuses, on small files of our own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "tests/tools/json_value.hpp"
#include "tools/inspect/inspect.hpp"

namespace zem::test {
namespace {

using inspect::Output;
using inspect::RunInspect;

// Copied beside the test program by the build.
const std::string kExample = "example-config/zemlink.ini";

// Runs the inspector's config command through RunInspect and checks its exit code, its JSON and
// its text. The example file is compared with a table of decoded devices, and small files written
// by WriteConfig bring out single refusals, section names and notes. JSON output is parsed into a
// Json tree first, and the parse and the array sizes are asserted before elements are read,
// because indexing past the end throws. The last test covers arguments and files that stop the
// command before it prints a report.
struct Decoded {
    int device;
    const char* entry;
    int configKind;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    const char* open;
    const char* moduleFile;
};

// One row per device of the example file, in the order of the report. Device 9 has no row, since
// it is refused and has no parameters to compare. Numbers are doubles because Json keeps every
// number as one: 0x300 is compared as 768.
const Decoded kExampleDevices[] = {
    {1, "adapter", 0, {{"ComPort", 1}, {"BaudCode", 4}, {"PollFlag", 0}}, {}, "InitCommLink", "QZLNKS32.DLL"},
    {2, "adapter", 4, {{"ComPort", 2}, {"BaudCode", 1}, {"PollFlag", 0}}, {{"ModemText", "Modem ATZ"}},
     "OpenSerialH", "QZLNKH32.DLL"},
    {3, "adapter", 5, {{"ComPort", 0}, {"BaudCode", 1}, {"PollFlag", 1}}, {}, "OpenSerialN", "QZLNKN32.DLL"},
    {4, "adapter", 1, {{"CardHexValue", 0x300}, {"CardDecValue", 5}}, {}, "InitPCCard", "QZLNKI32.DLL"},
    {5, "adapter", 2, {{"TcpPort", 5000}}, {{"IpAddress", "192.168.0.10"}}, "InitTCP_IP", "QZLNKT32.DLL"},
    {6, "device", 3, {{"HighSpeedFlag", 1}}, {}, "InitUSBLink", "QZLNKU2K.DLL"},
    {7, "adapter", 6, {{"ComPort", 12}, {"BaudCode", 5}, {"PollFlag", 0}}, {{"ModemText", "Modem AT&F"}},
     "OpenWireless", "QZLNKW32.DLL"},
    {8, "device", 2, {{"TcpPort", 5000}}, {{"IpAddress", "192.168.0.10"}}, "InitTCP_IP", "QZLNKT32.DLL"},
};

TEST(InspectConfig, JsonDecodesEveryDeviceOfTheExampleFile) {
    Output output;
    // Device 9 of the example is refused on purpose.
    EXPECT_EQ(RunInspect({"config", kExample, "--json"}, output), inspect::EXIT_REFUSED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
    const Json& devices = report["devices"];
    // Eight decoded devices and the refused one; the indexes used below rely on this size.
    ASSERT_EQ(devices.items.size(), 9u);
    for (size_t i = 0; i < 8; ++i) {
        const Decoded& want = kExampleDevices[i];
        const Json& got = devices[i];
        SCOPED_TRACE("device " + std::to_string(want.device));
        EXPECT_EQ(got["device"].number, want.device);
        EXPECT_EQ(got["entry"].text, want.entry);
        EXPECT_EQ(got["result"].number, 0);
        EXPECT_EQ(got["ConfigKind"].number, want.configKind);
        // The loops below look only at the fields a row names. This count catches an extra field,
        // and also a missing one whose expected value is 0, which a lookup would not show because
        // an absent member reads as 0.
        EXPECT_EQ(got["params"].members.size(), want.numbers.size() + want.texts.size());
        for (const auto& [field, value] : want.numbers) EXPECT_EQ(got["params"][field].number, value) << field;
        for (const auto& [field, value] : want.texts) EXPECT_EQ(got["params"][field].text, value) << field;
        EXPECT_EQ(got["open"].text, want.open);
        EXPECT_EQ(got["module_file"].text, want.moduleFile);
    }
    EXPECT_EQ(devices[5]["DeviceDescription"].text, "USB adapter");
    // Device 8 is a device entry that leads on to [ZEMInformation5], which is why its row has the
    // same address and port as the row of device 5.
    EXPECT_EQ(devices[7]["replacement"].text, "ZEMInformation5");
    // The three numbers of device 2 (ComPort 2, BaudCode 1, PollFlag 0), one byte each, then the
    // ASCII codes of "Modem ATZ" with no terminating zero.
    EXPECT_EQ(devices[1]["block"].text, "02 01 00 4d 6f 64 65 6d 20 41 54 5a");
    EXPECT_EQ(devices[8]["device"].number, 9);
    // The number and result_text give the result itself; reason_code names the particular cause as
    // a fixed word a program can compare.
    EXPECT_EQ(devices[8]["result"].number, 15);
    EXPECT_EQ(devices[8]["result_text"].text, "the configuration's serial parameter string names no port");
    EXPECT_EQ(devices[8]["reason_code"].text, "NoPortName");
}

TEST(InspectConfig, TextShowsOneDeviceAtAGlance) {
    Output output;
    // Device 2 decodes and device 9 does not: one refused device is enough for EXIT_REFUSED, and
    // the other is still printed in full.
    EXPECT_EQ(RunInspect({"config", kExample, "2", "9"}, output), inspect::EXIT_REFUSED);
    // The whole output is compared, so any change in spacing, labels or order fails here. COM3
    // shows as ComPort 2 because ports COM1 to COM9 count from 0, and ",dial later" is not part of
    // ModemText.
    const std::string expected =
        "Configuration " + kExample +
        "\n"
        "\n"
        "Device 2: adapter entry [ZEMInformation2]\n"
        "  parameters     \"COM3 /H B19200 Modem ATZ,dial later\"\n"
        "  result         0 (success)\n"
        "  kind           serial H, ConfigKind 4\n"
        "  ComPort        2 (COM3)\n"
        "  BaudCode       1 (B19200)\n"
        "  PollFlag       0\n"
        "  ModemText      \"Modem ATZ\"\n"
        "  block          02 01 00 4d 6f 64 65 6d 20 41 54 5a\n"
        "  open           OpenSerialH: serial H slot, kind bits 0x4000, 53 entries required\n"
        "  module file    QZLNKH32.DLL (unless changed by SetSerialHDLL)\n"
        "\n"
        "Device 9: adapter entry [ZEMInformation9]\n"
        "  parameters     \"COM B9600\"\n"
        "  result         15 (ERR_PORT_NAME)\n"
        "  reason         the parameter string \"COM B9600\" names no port: the number behind \"COM\" is 9 or "
        "less and none of COM1 to COM9 occurs\n";
    EXPECT_EQ(output.out, expected);
}

// A configuration file of the test's own, beside the test program.
std::string WriteConfig(const std::string& name, const std::string& text) {
    const std::string path = "fx-" + name + ".ini";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the inspector reads it. Binary mode keeps "\n" as written on Windows too.
    std::ofstream(path, std::ios::binary) << text;
    return "./" + path;
}

// One small configuration file, the device asked for in it, and the refusal expected. The name
// goes into the file's name and the trace, so it must be unique and fit for a file name.
struct Refusal {
    const char* name;
    const char* file;
    int device;
    int result;
    const char* reasonCode;
    const char* reason;  // the whole reason, in words
};

// Some rows turn on details. "DISABLE" contains the letters ISA, so it is taken for a PC card
// entry and refused for its missing "0x", not for a missing kind word. "DI12" sends device 5 to
// [ZEMInformation12], so the missing key is reported for section 12. COM0 is the one row with
// result 15; the others give 40.
const Refusal kRefusals[] = {
    {"nothing", "[ZEMInformation1]\nZEMParams=COM1\n", 2, 40, "KeyMissing",
     "no adapter entry (key \"ZEMParams\" of [ZEMInformation2] is missing), and the device entry "
     "[DeviceInformation2] lacks key \"DeviceName\""},
    {"no-params", "[DeviceInformation3]\nDeviceName=a\nDeviceDescription=USB\n", 3, 40, "KeyMissing",
     "no adapter entry (key \"ZEMParams\" of [ZEMInformation3] is missing), and the device entry "
     "[DeviceInformation3] lacks key \"DeviceParams\""},
    {"description", "[DeviceInformation4]\nDeviceName=a\nDeviceDescription=Adapter 1\nDeviceParams=COM1\n", 4, 40,
     "NoKindInDescription",
     "the device description \"Adapter 1\" holds none of the kind words COM, ISA, PC_CARD, TCP/IP, USB"},
    {"replacement", "[DeviceInformation5]\nDeviceName=a\nDeviceDescription=USB\nDeviceParams=DI12\n", 5, 40,
     "KeyMissing",
     "the device parameters hold \"DI\", and the replacement, key \"ZEMParams\" of [ZEMInformation12], is missing"},
    {"no-kind", "[ZEMInformation6]\nZEMParams=hello\n", 6, 40, "NoKindWord",
     "the parameter string \"hello\" holds no kind word: COM, ISA, PC_CARD or TCP/IP (USB also counts in a "
     "device description)"},
    {"disable", "[ZEMInformation7]\nZEMParams=DISABLE\n", 7, 40, "KeywordMissing",
     "a PC card entry needs \"0x\" and the card's hexadecimal value"},
    {"card-scan", "[ZEMInformation8]\nZEMParams=ISA 0xZZ\n", 8, 40, "ScanMismatch",
     "the text behind \"0x\", \"ZZ\", is not a hexadecimal number, one separator, a decimal number"},
    {"no-port", "[ZEMInformation9]\nZEMParams=TCP/IP IP=1.2.3.4\n", 9, 40, "KeywordMissing",
     "a TCP/IP entry needs \"PORT=\" in the same string as \"IP=\""},
    {"port-scan", "[ZEMInformation10]\nZEMParams=TCP/IP IP=1.2.3.4 PORT=x\n", 10, 40, "ScanMismatch",
     "the text behind \"PORT=\", \"x\", is not a decimal number"},
    {"com0", "[ZEMInformation11]\nZEMParams=COM0\n", 11, 15, "NoPortName",
     "the parameter string \"COM0\" names no port: the number behind \"COM\" is 9 or less and none of COM1 to "
     "COM9 occurs"},
};

TEST(InspectConfig, ARefusedDeviceGetsTheReadersResultAndReasonInWords) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        const std::string file = WriteConfig(r.name, r.file);
        Output output;
        // Here --json stands before the command and in the first test behind the file; both places
        // must work.
        EXPECT_EQ(RunInspect({"--json", "config", file, std::to_string(r.device)}, output), inspect::EXIT_REFUSED);
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        // One device was asked for, so exactly one is reported, even for the first row, whose file
        // describes only device 1 while device 2 is asked for.
        ASSERT_EQ(report["devices"].items.size(), 1u);
        const Json& device = report["devices"][0];
        EXPECT_EQ(device["result"].number, r.result);
        EXPECT_EQ(device["reason_code"].text, r.reasonCode);
        EXPECT_EQ(device["reason"].text, r.reason);
        // Has is needed here: reading the text of a missing member gives an empty string, which
        // would not tell it from an empty "open".
        EXPECT_FALSE(device.Has("open")) << "a refused device leads to no open";

        Output text;
        RunInspect({"config", file, std::to_string(r.device)}, text);
        // The label in front and the line break behind make this match the whole reason, not a
        // part of a longer one.
        EXPECT_NE(text.out.find(std::string("  reason         ") + r.reason + "\n"), std::string::npos) << text.out;
    }
}

TEST(InspectConfig, FindsEveryDeviceSectionAndNotesTheUnreachableOnes) {
    // Section names compare without case; a number written other than in
    // plain decimal, or beyond 16 bits, names no device InitZEM can ask for.
    const std::string file = WriteConfig("sections",
                                         "[zeminformation-3]\nZEMParams=USB\n"
                                         "  [ DeviceInformation12 ] trailing text\nDeviceName=x\n"
                                         "DeviceDescription=USB\nDeviceParams=\n"
                                         "[ZEMInformation007]\nZEMParams=USB\n"
                                         "[ZEMInformation40000]\nZEMParams=USB\n"
                                         "[ZEMInformation12]\nZEMParams=COM100\n"
                                         ";[ZEMInformation5]\n");
    Output output;
    // No device number is given, so the devices come from the section names. Both of them decode,
    // hence EXIT_REPORTED and not EXIT_REFUSED.
    EXPECT_EQ(RunInspect({"--json", "config", file}, output), inspect::EXIT_REPORTED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
    const Json& devices = report["devices"];
    // Five section headers count, but only devices -3 and 12 come out: 12 has two sections and is
    // listed once, while 007 and 40000 only lead to notes.
    ASSERT_EQ(devices.items.size(), 2u);
    // Found although the section name is in lower case; a negative number is a device number too.
    EXPECT_EQ(devices[0]["device"].number, -3);
    EXPECT_EQ(devices[0]["kind"].text, "USB");
    // Device 12 has both entries: the adapter entry decides.
    EXPECT_EQ(devices[1]["device"].number, 12);
    EXPECT_EQ(devices[1]["entry"].text, "adapter");
    // COM100 gives 100 and not 99: unlike COM1 to COM9, the number is not lowered by one.
    EXPECT_EQ(devices[1]["params"]["ComPort"].number, 100);
    EXPECT_EQ(devices[1]["redirect"].number, 100) << "InitCommLink takes port 100 as a device number";
    const std::vector<std::string> notes = report["notes"].Strings();
    // Exactly two: the section behind the ";" is a comment and gets neither a device nor a note.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("[ZEMInformation007]"), std::string::npos);
    EXPECT_NE(notes[1].find("[ZEMInformation40000]"), std::string::npos);

    // The library cannot be pointed at a file whose name is too long.
    const std::string longName = WriteConfig("a-name-of-thirty-characters", "");
    Output named;
    EXPECT_EQ(RunInspect({"config", longName}, named), inspect::EXIT_REPORTED);
    // The 36 characters are "./" (2), "fx-" (3), the name (27) and ".ini" (4). The limit applies
    // to the library, so the inspector reads the file all the same and only adds a note.
    EXPECT_NE(named.out.find("  note: SetINIFile takes a name of at most 27 characters; this one has 36\n"),
              std::string::npos)
        << named.out;
    // An empty file is no error: the report says so and the exit code is still EXIT_REPORTED.
    EXPECT_NE(named.out.find("  no device sections"), std::string::npos) << named.out;
}

TEST(InspectConfig, ArgumentsAndFilesThatCannotBeUsed) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* err;  // the start of the error
    };
    // "3x" has text behind the number, and 32768 is one more than a signed 16-bit number holds.
    // The last error is given only up to the colon, because what follows is the cause of the
    // failed read.
    const Case cases[] = {
        {{}, inspect::EXIT_USAGE, "zemlink-inspect: no command given\n"},
        {{"config"}, inspect::EXIT_USAGE, "zemlink-inspect: config takes a FILE"},
        {{"config", kExample, "3x"}, inspect::EXIT_USAGE, "zemlink-inspect: not a device number"},
        {{"config", kExample, "32768"}, inspect::EXIT_USAGE, "zemlink-inspect: not a device number"},
        {{"module"}, inspect::EXIT_USAGE, "zemlink-inspect: module takes one FILE"},
        {{"module", "a", "b"}, inspect::EXIT_USAGE, "zemlink-inspect: module takes one FILE"},
        {{"--verbose", "module", "a"}, inspect::EXIT_USAGE, "zemlink-inspect: unknown option --verbose"},
        {{"modules", "a"}, inspect::EXIT_USAGE, "zemlink-inspect: unknown command modules"},
        {{"config", "no-such-dir/none.ini"}, inspect::EXIT_NO_FILE,
         "zemlink-inspect: cannot read configuration file no-such-dir/none.ini: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        Output output;
        EXPECT_EQ(RunInspect(c.args, output), c.exit);
        // Nothing may reach the normal output, so a caller that reads it never takes an error for
        // a report.
        EXPECT_EQ(output.out, "");
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(output.err.rfind(c.err, 0), 0u) << output.err;
    }
    // A negative device number is a device, not an option.
    Output negative;
    // The example file does not describe device -1, so EXIT_REFUSED, and not EXIT_USAGE, shows
    // that "-1" was read as a number.
    EXPECT_EQ(RunInspect({"config", kExample, "-1"}, negative), inspect::EXIT_REFUSED);
    EXPECT_NE(negative.out.find("Device -1: device entry [DeviceInformation-1]"), std::string::npos) << negative.out;
}

}  // namespace
}  // namespace zem::test
