// SPDX-License-Identifier: Apache-2.0
// The config command, in the test's process: the example configuration
// file decoded device by device, and the reasons the reader gives for the
// devices it refuses, on small files of our own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "tests/config/corpus/ini_corpus.hpp"
#include "tests/support/json_value.hpp"
#include "tests/support/module_files.hpp"
#include "tools/inspect/inspect.hpp"
#include "zemlink.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace zem::test {
namespace {

using inspect::Output;
using inspect::RunInspect;

// Copied beside the test program by the build, and from there into the
// working folder, where its name is short enough for SetINIFile.
const std::string kExample = "example-config/zemlink.ini";

// Runs once before the first test. Both paths of the copy's target are relative, so the tests have
// to run in the same working folder as this setup.
class ExampleCopy : public testing::Environment {
    void SetUp() override {
        std::filesystem::create_directory("example-config");
        std::filesystem::copy_file(kHere + kExample, kExample);
    }
};
// Registered while the program's globals are set up, and so before the tests start. GoogleTest
// takes ownership of the object and deletes it, so nothing here may.
const testing::Environment* const kExampleCopy = testing::AddGlobalTestEnvironment(new ExampleCopy);

// What one device of the example file must decode to. The keys of numbers and texts are the field
// names in the report's "params" object, and together they have to name every field there, because
// the test also compares the count.
struct Decoded {
    int device;
    const char* entry;
    int configKind;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    const char* open;
    const char* moduleFile;
};

// Rows stand in device order from 1, as the test pairs them with the report by index. ComPort is
// one less than the number in the name at these low ports: device 2 says COM3 and gets 2. Device 8
// has the same values as device 5, since its parameters are replaced by that device's entry.
// Device 9 is refused and has no row.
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
    // The checks below index up to devices[8], so a report of another size ends the test here.
    ASSERT_EQ(devices.items.size(), 9u);
    for (size_t i = 0; i < 8; ++i) {
        const Decoded& want = kExampleDevices[i];
        const Json& got = devices[i];
        SCOPED_TRACE("device " + std::to_string(want.device));
        EXPECT_EQ(got["device"].number, want.device);
        EXPECT_EQ(got["entry"].text, want.entry);
        EXPECT_EQ(got["result"].number, 0);
        EXPECT_EQ(got["ConfigKind"].number, want.configKind);
        // Catches fields that should not be there, which the two loops below would not notice.
        // Device 2 expects three numbers and one text, so four members.
        EXPECT_EQ(got["params"].members.size(), want.numbers.size() + want.texts.size());
        for (const auto& [field, value] : want.numbers) EXPECT_EQ(got["params"][field].number, value) << field;
        for (const auto& [field, value] : want.texts) EXPECT_EQ(got["params"][field].text, value) << field;
        EXPECT_EQ(got["open"].text, want.open);
        EXPECT_EQ(got["module_file"].text, want.moduleFile);
    }
    EXPECT_EQ(devices[5]["DeviceDescription"].text, "USB adapter");
    // Index 7 is device 8: the report names the section its parameters were taken from.
    EXPECT_EQ(devices[7]["replacement"].text, "ZEMInformation5");
    // The block of device 2 byte by byte: ComPort 2, BaudCode 1, PollFlag 0, then the nine ASCII
    // characters of "Modem ATZ" with no zero byte after them.
    EXPECT_EQ(devices[1]["block"].text, "02 01 00 4d 6f 64 65 6d 20 41 54 5a");
    EXPECT_EQ(devices[8]["device"].number, 9);
    EXPECT_EQ(devices[8]["result"].number, 15);
    EXPECT_EQ(devices[8]["result_text"].text, "the configuration's serial parameter string names no port");
    EXPECT_EQ(devices[8]["reason_code"].text, "NoPortName");
}

TEST(InspectConfig, TextShowsOneDeviceAtAGlance) {
    Output output;
    // One refused device decides the exit code for the whole run, though device 2 decodes well.
    EXPECT_EQ(RunInspect({"config", kExample, "2", "9"}, output), inspect::EXIT_REFUSED);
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
    // The whole text is compared, so a change of wording, order or column width in the report has
    // to be made here too. In device 2 the modem text ends at the comma: ",dial later" is in the
    // parameters but not in ModemText or the block.
    EXPECT_EQ(output.out, expected);
}

// The files the tests write, removed when the program ends.
struct WrittenFiles {
    std::vector<std::string> paths;
    // Runs when the program's globals are destroyed, after the last test, so a file stays for the
    // whole run. A failed removal is ignored, which also covers a path entered twice.
    ~WrittenFiles() {
        for (const std::string& path : paths) std::remove(path.c_str());
    }
};
WrittenFiles g_written;

// A configuration file of the test's own, in the working folder.
std::string WriteConfig(const std::string& name, const std::string& text) {
    // The name given is the key: a second call with the same one overwrites the first file, so
    // tests that must not disturb each other use different names.
    const std::string path = "fx-" + name + ".ini";
    std::ofstream(path, std::ios::binary) << text;
    g_written.paths.push_back(path);
    // The leading "./" gives the name a folder. On Windows a bare name would be looked up in the
    // Windows folder and not here. The two characters also count towards the length of the name
    // the inspector sees.
    return "./" + path;
}

// One small file with the device to ask for and the refusal expected. The name serves as the
// file's name and as the trace of a failure, so it has to be unique among the calls of
// WriteConfig.
struct Refusal {
    const char* name;
    const char* file;
    int device;
    int result;
    const char* reasonCode;
    const char* reason;  // the whole reason, in words
};

// Result 40 stands for an entry that is missing or cannot be read, 15 for a serial entry without a
// usable port. Two rows are easy to misread. "disable" is taken for a PC card because the letters
// ISA occur inside DISABLE: kind words match anywhere in the string. "description" is refused
// although its DeviceParams say COM1, because a device entry's kind is looked for in its
// description.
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
        // Only the one device is asked for, so the exit code and the list of one device below
        // speak of this refusal alone.
        EXPECT_EQ(RunInspect({"--json", "config", file, std::to_string(r.device)}, output), inspect::EXIT_REFUSED);
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        ASSERT_EQ(report["devices"].items.size(), 1u);
        const Json& device = report["devices"][0];
        EXPECT_EQ(device["result"].number, r.result);
        EXPECT_EQ(device["reason_code"].text, r.reasonCode);
        EXPECT_EQ(device["reason"].text, r.reason);
        // Without this a refused device could still be shown with an entry point that InitZEM
        // would not reach.
        EXPECT_FALSE(device.Has("open")) << "a refused device leads to no open";

        // The same refusal once more as text. The line end in the search makes sure the reason
        // stops where expected and is not just the beginning of a longer one.
        Output text;
        RunInspect({"config", file, std::to_string(r.device)}, text);
        EXPECT_NE(text.out.find(std::string("  reason         ") + r.reason + "\n"), std::string::npos) << text.out;
    }
}

TEST(InspectConfig, FindsEveryDeviceSectionAndWarnsOfTheUnreachableOnes) {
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
    // Warnings of unreachable sections do not count as refusals: both devices that can be reached
    // decode, so the exit code is the ordinary one.
    EXPECT_EQ(RunInspect({"--json", "config", file}, output), inspect::EXIT_REPORTED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
    const Json& devices = report["devices"];
    // Left are -3 and 12. 007 is not plain decimal, 40000 lies above 32767, the largest signed
    // 16-bit number, and the header for 5 is behind a comment mark.
    ASSERT_EQ(devices.items.size(), 2u);
    EXPECT_EQ(devices[0]["device"].number, -3);
    EXPECT_EQ(devices[0]["kind"].text, "USB");
    // Device 12 has both entries: the adapter entry decides.
    EXPECT_EQ(devices[1]["device"].number, 12);
    EXPECT_EQ(devices[1]["entry"].text, "adapter");
    // At 100 the field holds the number itself, not one less as for COM3, which gives 2. That is
    // what lets it serve as a device number in the redirect below.
    EXPECT_EQ(devices[1]["params"]["ComPort"].number, 100);
    EXPECT_EQ(devices[1]["redirect"].number, 100) << "InitCommLink takes port 100 as a device number";
    const Json& warnings = report["warnings"];
    ASSERT_EQ(warnings.items.size(), 2u) << output.out;
    for (const Json& warning : warnings.items) EXPECT_EQ(warning["code"].text, "unreachable-section");
    // The two warnings come in the order of the sections in the file.
    EXPECT_NE(warnings[0]["text"].text.find("[ZEMInformation007]"), std::string::npos);
    EXPECT_NE(warnings[1]["text"].text.find("[ZEMInformation40000]"), std::string::npos);

    // The library cannot be pointed at a file whose name is too long.
    const std::string longName = WriteConfig("a-name-of-thirty-characters", "");
    Output named;
    // An empty file is still a file that was read: the long name is only a note and the lack of
    // devices only a warning, so neither turns the run into a failure.
    EXPECT_EQ(RunInspect({"config", longName}, named), inspect::EXIT_REPORTED);
    EXPECT_NE(named.out.find("  note: SetINIFile takes a name of at most 27 characters; this one has 36\n"),
              std::string::npos)
        << named.out;
    EXPECT_NE(named.out.find("  warning: the file has no device sections"), std::string::npos) << named.out;
}

TEST(InspectConfig, ArgumentsAndFilesThatCannotBeUsed) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* err;  // the start of the error
    };
    // The rows go from a wrong command line, which ends in a usage error, to files that cannot be
    // read. "3x" has a character left after the number, 32768 is one past the largest signed
    // 16-bit value, and "." exists but is a folder.
    const Case cases[] = {
        {{}, inspect::EXIT_USAGE, "zemlink-inspect: no command given\n"},
        {{"config"}, inspect::EXIT_USAGE, "zemlink-inspect: config takes a FILE"},
        {{"config", kExample, "3x"}, inspect::EXIT_USAGE, "zemlink-inspect: not a device number"},
        {{"config", kExample, "32768"}, inspect::EXIT_USAGE, "zemlink-inspect: not a device number"},
        {{"module"}, inspect::EXIT_USAGE, "zemlink-inspect: module takes one FILE"},
        {{"module", "a", "b"}, inspect::EXIT_USAGE, "zemlink-inspect: module takes one FILE"},
        {{"--verbose", "module", "a"}, inspect::EXIT_USAGE, "zemlink-inspect: unknown option --verbose"},
        {{"module", "a", "--kind"}, inspect::EXIT_USAGE, "zemlink-inspect: --kind takes a value\n"},
        {{"modules", "a"}, inspect::EXIT_USAGE, "zemlink-inspect: unknown command modules"},
        {{"config", "no-such-dir/none.ini"}, inspect::EXIT_NO_FILE,
         "zemlink-inspect: cannot read configuration file no-such-dir/none.ini (looked for in "},
        {{"config", "."}, inspect::EXIT_NO_FILE, "zemlink-inspect: cannot read configuration file . (looked for in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        Output output;
        EXPECT_EQ(RunInspect(c.args, output), c.exit);
        // A run that fails on its arguments or its file leaves the standard output empty, so a
        // program reading the report never gets half of one.
        EXPECT_EQ(output.out, "");
        // Only the start is compared. The "looked for in" messages go on with a folder that
        // differs from machine to machine.
        EXPECT_EQ(output.err.rfind(c.err, 0), 0u) << output.err;
    }
    // A negative device number is a device, not an option.
    Output negative;
    // The example has no entry for -1, so a refusal shows that the number got as far as the
    // lookup; taken for an option, it would have ended in a usage error.
    EXPECT_EQ(RunInspect({"config", kExample, "-1"}, negative), inspect::EXIT_REFUSED);
    EXPECT_NE(negative.out.find("Device -1: device entry [DeviceInformation-1]"), std::string::npos) << negative.out;
}

// One file that opens but says something its writer hardly meant, and the single warning it must
// bring.
struct WarningCase {
    const char* name;
    // A std::string and not a char pointer, since the UTF-16 rows hold zero bytes, at which a C
    // string would end.
    std::string file;
    // At most one device number, passed on as one argument. Rows about the file as a whole leave
    // it empty.
    const char* args;  // the device asked for, or "" for every one
    const char* code;
    const char* text;  // the whole warning
};

// Each file may have no second oddity, as the test expects exactly one warning. The numbers cut
// follow from the width kept: 300 - 256 = 44 for the port and the octet, 0x12345 - 0x10000 =
// 0x2345, 260 - 256 = 4. In "long" the value has 4 + 80 + 4 = 88 bytes; the 79 kept end after 75
// digits, so "56789tail" falls away. In "semicolon" and "hash" the COM3 in the remark wins over
// the TCP/IP in front of it.
const WarningCase kWarnings[] = {
    {"com300", "[ZEMInformation1]\nZEMParams=COM300 B9600\n", "1", "number-cut",
     "device 1: \"COM300\" opens COM44: the port number is kept to its low 8 bits"},
    {"octet", "[ZEMInformation2]\nZEMParams=TCP/IP IP=10.0.300.1 PORT=80\n", "2", "number-cut",
     "device 2: an octet of the address \"10.0.300.1\" is above 255: each is kept to its low 8 bits, and the module "
     "gets 10.0.44.1"},
    {"port", "[ZEMInformation3]\nZEMParams=TCP/IP IP=10.0.0.1 PORT=70000\n", "3", "port-range",
     "device 3: the port \"70000\" is no TCP port (0 to 65535): the module gets 70000"},
    {"port-zero", "[ZEMInformation3]\nZEMParams=TCP/IP IP=10.0.0.1 PORT=0x50,backup\n", "3", "port-range",
     "device 3: the port \"0x50\" reads as 0, which no connection can use: the port is a decimal number, read up to "
     "its first other character"},
    {"short-address", "[ZEMInformation4]\nZEMParams=TCP/IP IP=10.0.1 PORT=80\n", "4", "short-address",
     "device 4: the address \"10.0.1\" has 3 numbers, not 4: the rest are 0, and the module gets 10.0.1.0"},
    {"card-hex", "[ZEMInformation5]\nZEMParams=ISA 0x12345,5\n", "5", "number-wrap",
     "device 5: the card's hexadecimal value \"0x12345\" does not fit 16 bits: the module gets 0x2345"},
    {"card", "[ZEMInformation5]\nZEMParams=ISA 0x300,260\n", "5", "number-cut",
     "device 5: the card's decimal number \"260\" does not fit its 8-bit field: the module gets 4"},
    {"baud", "[ZEMInformation6]\nZEMParams=COM2 B4800\n", "6", "baud-default",
     "device 6: \"B4800\" is no baud rate of the serial table (B9600, B19200, B28800, B38400, B57600, B115200, "
     "B230400, B460800): the default B115200 (code 5) is used"},
    {"long", "[ZEMInformation7]\nZEMParams=USB 0123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789tail\n",
     "7", "text-cut",
     "device 7: key \"ZEMParams\" of [ZEMInformation7] is 88 bytes long: the reader keeps the first 79 and cuts "
     "\"56789tail\""},
    // 80 bytes, one past what the reader keeps: its last byte is cut.
    {"long-by-one", "[ZEMInformation7]\nZEMParams=USB " + std::string(75, '7') + "Z\n", "7", "text-cut",
     "device 7: key \"ZEMParams\" of [ZEMInformation7] is 80 bytes long: the reader keeps the first 79 and cuts "
     "\"Z\""},
    {"semicolon", "[ZEMInformation8]\nZEMParams=TCP/IP IP=10.0.0.1 PORT=80 ; was COM3\n", "8", "semicolon",
     "device 8: the parameter string \"TCP/IP IP=10.0.0.1 PORT=80 ; was COM3\" holds a ';': a value has no comment "
     "after it, so \"; was COM3\" is part of the value, and makes this a serial entry; without it, it would be a "
     "TCP/IP entry"},
    {"hash", "[ZEMInformation8]\r\nZEMParams=TCP/IP IP=10.0.0.1 PORT=80 # was COM3\r\n", "8", "hash",
     "device 8: the parameter string \"TCP/IP IP=10.0.0.1 PORT=80 # was COM3\" holds a '#': a value has no comment "
     "after it, so \"# was COM3\" is part of the value, and makes this a serial entry; without it, it would be a "
     "TCP/IP entry"},
    {"first-mark", "[ZEMInformation8]\nZEMParams=COM3 # main ; spare\n", "8", "hash",
     "device 8: the parameter string \"COM3 # main ; spare\" holds a '#': a value has no comment after it, so "
     "\"# main ; spare\" is part of the value"},
    {"repeated-key", "[ZEMInformation9]\nZEMParams=USB\n ZEMPARAMS = COM1\n", "", "repeated-key",
     "key \"ZEMPARAMS\" of [ZEMInformation9] on line 3 has the name of the one on line 2: the reader only reads the "
     "first"},
    {"no-equals", "[ZEMInformation9]\nZEMParams: COM2\nZEMParams=USB\n", "", "no-equals",
     "line 2 of [ZEMInformation9], \"ZEMParams: COM2\", has no '=': the reader takes the whole line for a key "
     "without a value"},
    {"repeated", "[ZEMInformation9]\nZEMParams=USB\n[zeminformation9]\nZEMParams=COM1\n", "", "repeated-section",
     "section [zeminformation9] on line 3 has the name of the one on line 1: the reader only reads the first"},
    {"info1", "[ZEMInfo1]\nZEMParams=USB\n[ZEMInformation1]\nZEMParams=USB\n", "", "unreachable-section",
     "no device number reaches section [ZEMInfo1]: InitZEM reads [ZEMInformation<n>] and [DeviceInformation<n>], n "
     "the 16-bit device number in plain decimal"},
    {"quoted-section", "[\"ZEMInformation1\"]\nZEMParams=USB\n[ZEMInformation2]\nZEMParams=USB\n", "",
     "unreachable-section",
     "no device number reaches section [\"ZEMInformation1\"]: InitZEM reads [ZEMInformation<n>] and "
     "[DeviceInformation<n>], n the 16-bit device number in plain decimal"},
    {"bom", "\xEF\xBB\xBF[ZEMInformation1]\nZEMParams=USB\n", "", "byte-order-mark",
     "the file starts with a UTF-8 byte-order mark: Windows does not skip it, so [ZEMInformation1] on the first line "
     "is no section header there and none of its keys is found (the library's Linux reader and Wine skip the mark); "
     "save the file without it (as ANSI)"},
    {"bom-comment", "\xEF\xBB\xBF; devices\r\n[ZEMInformation1]\r\nZEMParams=USB\r\n", "", "byte-order-mark",
     "the file starts with a UTF-8 byte-order mark: Windows does not skip it (the library's Linux reader and Wine "
     "do); harmless while the first line holds no section header, but save the file without it (as ANSI)"},
    {"utf16", Utf16(u"[ZEMInformation1]\r\nZEMParams=USB\r\n"), "", "utf-16",
     "the file is UTF-16 text (little-endian): the library's Linux reader and Windows NT and later decode it into "
     "code page 1252, but Windows 95, 98 and ME find nothing in it; save it as ANSI for those"},
    {"utf16-be", Utf16(u"[ZEMInformation1]\r\nZEMParams=USB\r\n", true), "", "utf-16",
     "the file is UTF-16 text (big-endian): the library's Linux reader and Wine decode it into code page 1252, but "
     "Windows may find nothing in it; save it as ANSI or as little-endian UTF-16"},
    {"no-devices", "[Ports]\nZEMParams=USB\n", "", "no-device-sections",
     "the file has no device sections ([ZEMInformation<n>] or [DeviceInformation<n>]): InitZEM opens nothing from it"},
};

TEST(InspectConfig, WarnsOfWhatTheReaderTakesButWasHardlyMeant) {
    for (const WarningCase& c : kWarnings) {
        SCOPED_TRACE(c.name);
        // The prefix keeps these files apart from those of other tests, which use some of the same
        // short names for their own.
        const std::string file = WriteConfig(std::string("warn-") + c.name, c.file);
        std::vector<std::string> args = {"--json", "config", file};
        if (c.args[0] != '\0') args.push_back(c.args);
        Output output;
        // Warnings leave the exit code alone: every device opens.
        EXPECT_EQ(RunInspect(args, output), inspect::EXIT_REPORTED);
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        // Exactly one: a second warning would mean that one oddity is reported twice or that the
        // file has another.
        ASSERT_EQ(report["warnings"].items.size(), 1u) << output.out;
        EXPECT_EQ(report["warnings"][0]["code"].text, c.code);
        EXPECT_EQ(report["warnings"][0]["text"].text, c.text);

        // The argument list is used three times. --json stands first, so taking off the first
        // element leaves the plain text form of the same request.
        args.erase(args.begin());
        Output text;
        EXPECT_EQ(RunInspect(args, text), inspect::EXIT_REPORTED);
        // The line end in front and the one behind tie the match to a whole line, so neither a cut
        // warning nor a longer one passes.
        EXPECT_NE(text.out.find(std::string("\n  warning: ") + c.text + "\n"), std::string::npos) << text.out;
        // Only --strict differs from the run before, so the change from EXIT_REPORTED to
        // EXIT_WARNED comes from the option alone.
        args.insert(args.begin(), "--strict");
        Output strict;
        EXPECT_EQ(RunInspect(args, strict), inspect::EXIT_WARNED);
    }
}

TEST(InspectConfig, AFileWithoutWarningsHasAnEmptyListAndStrictChangesNothing) {
    // Written as integrators write them: a '#' inside a word, a key the
    // library does not read given twice, a repeated key in a section of
    // another program, quotes, blanks and a last line without its end.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"clean", "[ZEMInformation1]\nZEMParams=COM2 B9600\n"},
        // 79 bytes, all of which the reader keeps.
        {"clean-79", "[ZEMInformation1]\nZEMParams=USB 0123456789012345678901234567890123456789012345678901234567890"
                     "12345678901234\n"},
        {"clean-hash", "[ZEMInformation2]\r\nZEMParams=COM3 /H Modem AT#3,later\r\n"},
        {"clean-keys", "[ZEMInformation3]\n; ZEMParams was COM9\nNote=a\nNote=b\nZEMParams = \"USB HighSpeed\" \n"
                       "[Other]\nZEMParams=x\nZEMParams=y\n[DeviceInformation4]\nDeviceName=n\n"
                       "DeviceDescription=USB\tadapter\nDeviceParams=HighSpeed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteConfig(c.name, c.file);
        Output output;
        // Under --strict a single warning would change the exit code, so the ordinary code already
        // says that there was none; the list below confirms it.
        EXPECT_EQ(RunInspect({"--strict", "--json", "config", file}, output), inspect::EXIT_REPORTED);
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        // The key has to be there as a list even with nothing in it, so that a program reading the
        // report need not treat a clean file differently.
        EXPECT_EQ(report["warnings"].type, Json::Array);
        EXPECT_TRUE(report["warnings"].items.empty()) << output.out;
        // Guards against an empty success: a file from which no device was read would have no
        // warnings about its devices either.
        EXPECT_FALSE(report["devices"].items.empty());
    }
    // A refusal stays a refusal with --strict.
    Output refused;
    // Device 9 of the example is refused, and that outranks whatever --strict would make of
    // warnings.
    EXPECT_EQ(RunInspect({"--strict", "config", kExample}, refused), inspect::EXIT_REFUSED);
}

// The same two devices behind a UTF-8 mark and in both byte orders of UTF-16. The first section
// header stands right after the mark, so a listing that took the mark for part of that line would
// lose device 1 and report one device instead of two.
TEST(InspectConfig, ListsTheDevicesOfAFileWithAMarkAsTheReaderReadsThem) {
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"bom-list", "\xEF\xBB\xBF[ZEMInformation1]\r\nZEMParams=COM2\r\n[ZEMInformation2]\r\nZEMParams=USB\r\n"},
        {"utf16-list", Utf16(u"[ZEMInformation1]\r\nZEMParams=COM2\r\n[ZEMInformation2]\r\nZEMParams=USB\r\n")},
        {"utf16-be-list", Utf16(u"[ZEMInformation1]\nZEMParams=COM2\n[ZEMInformation2]\nZEMParams=USB\n", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteConfig(c.name, c.file);
        Output output;
        // Such files bring a warning about their encoding, which without --strict leaves the exit
        // code as it is.
        EXPECT_EQ(RunInspect({"--json", "config", file}, output), inspect::EXIT_REPORTED);
        Json report;
        ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
        ASSERT_EQ(report["devices"].items.size(), 2u) << output.out;
        EXPECT_EQ(report["devices"][0]["device"].number, 1);
        EXPECT_EQ(report["devices"][0]["open"].text, "InitCommLink");
        EXPECT_EQ(report["devices"][1]["device"].number, 2);
        EXPECT_EQ(report["devices"][1]["open"].text, "InitUSBLink");
    }
}

#if !defined(_WIN32)
TEST(InspectConfig, ReadsANameWrittenForWindowsAsTheReaderDoes) {
    // The path returned is not used: the point is to ask for the file under its Windows spelling.
    WriteConfig("windows-name", "[ZEMInformation1]\r\nZEMParams=USB\r\n");
    Output output;
    // A backslash is an ordinary character in a file name here, so no file has this name as
    // written; it is found only when the backslash is read as a folder separator.
    EXPECT_EQ(RunInspect({"config", ".\\fx-windows-name.ini"}, output), inspect::EXIT_REPORTED);
    // The note gives the full path of the file really read, so the expected text is built from the
    // current folder.
    const std::string read = (std::filesystem::current_path() / "fx-windows-name.ini").string();
    // The heading keeps the name as the user typed it, and the note comes before the first device,
    // so the start of the report is compared in one piece.
    EXPECT_EQ(output.out.rfind("Configuration .\\fx-windows-name.ini\n"
                               "  note: no file is named .\\fx-windows-name.ini; the reader reads " +
                                   read + ", as Windows would\n\n"
                                          "Device 1: adapter entry [ZEMInformation1]\n",
                               0),
              0u)
        << output.out;
    EXPECT_NE(output.out.find("  open           InitUSBLink"), std::string::npos) << output.out;
}
#endif

#if defined(_WIN32)
// A name without a folder is the Windows folder's file, as InitZEM reads it:
// one in the current folder alone is a file that cannot be read, reported
// first with the folder looked in, whether --strict or not; one in the
// Windows folder is read from there, and a file of the name here as well
// is a warning. InitZEM itself agrees: 40 for the first, and for the
// second the open of the serial module the Windows folder's entry names.
TEST(InspectConfig, ANameWithoutAFolderIsTheWindowsFoldersFile) {
    char folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(folder, sizeof(folder));
    // The call returns 0 when it fails and the size it needs when the buffer is too small, so only
    // a length between the two means that folder holds a path.
    ASSERT_TRUE(length > 0 && length < sizeof(folder));
    // Cuts off the "./" that WriteConfig puts in front, which leaves a bare name for a file that
    // lies in the current folder.
    const std::string here = WriteConfig("bare", "[ZEMInformation3]\r\nZEMParams=COM2\r\n").substr(2);
    // At this point the file exists only in the current folder. Both options must meet the same
    // refusal: neither --strict nor --json may turn it into a warning or a report.
    for (const char* strict : {"--strict", "--json"}) {
        Output output;
        EXPECT_EQ(RunInspect({strict, "config", here, "3"}, output), inspect::EXIT_NO_FILE);
        EXPECT_EQ(output.err.rfind("zemlink-inspect: cannot read configuration file " + here + " (looked for in " +
                                       folder + "): ",
                                   0),
                  0u)
            << output.err;
        EXPECT_NE(output.err.find("the current folder holds " + here + " too"), std::string::npos) << output.err;
    }
    LinkHandle link = 0;
    // The name set here stays with the library for the calls of InitZEM that follow, also for the
    // second one after the file in the Windows folder is written.
    ASSERT_EQ(SetINIFile(here.c_str()), 0);
    EXPECT_EQ(InitZEM(&link, 3), ERR_BAD_CONFIG);

    // The same name in the Windows folder too, with another entry.
    const std::string windowsFile = std::string(folder) + "\\" + here;
    // Needs the right to write to the Windows folder. COM4 here against COM2 in the current folder
    // lets the result show which of the two files was read.
    std::ofstream(windowsFile, std::ios::binary) << "[ZEMInformation3]\r\nZEMParams=COM4\r\n";
    Output found;
    EXPECT_EQ(RunInspect({"--json", "config", here, "3"}, found), inspect::EXIT_REPORTED);
    Output strict;
    EXPECT_EQ(RunInspect({"--strict", "config", here, "3"}, strict), inspect::EXIT_WARNED);
    // The error has changed from ERR_BAD_CONFIG without another SetINIFile: the entry is now
    // found, and the open gets as far as looking for the module.
    EXPECT_EQ(InitZEM(&link, 3), ERR_MODULE) << "the entry read, its module not found";
    ASSERT_EQ(SetINIFile("QZM121032.ini"), 0);
    // Removed before the ASSERTs on the report below, so that a failure there does not leave a
    // file in the Windows folder. The library has been given another name just before.
    std::filesystem::remove(windowsFile);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(found.out, &report)) << found.out;
    // ComPort is one less than the port's number here, so 3 stands for COM4; the file in the
    // current folder would have given 1.
    EXPECT_EQ(report["devices"][0]["params"]["ComPort"].number, 3) << "COM4, from the Windows folder's file";
    ASSERT_FALSE(report["notes"].items.empty());
    EXPECT_EQ(report["notes"][0].text,
              "InitZEM looks for a name without a folder in the Windows folder only: it reads " + windowsFile);
    ASSERT_FALSE(report["warnings"].items.empty());
    EXPECT_EQ(report["warnings"][0]["code"].text, "other-file-here");
}
#endif

TEST(InspectConfig, ShowsARedirectChainHopByHopAndWhereTheBlockComesFrom) {
    // Three chains in one file: 1 goes to 120 and 130 and back to 120, 2 goes to 140, whose
    // address lacks a port, and 3 goes to 150, which has only a device entry.
    const std::string file = WriteConfig("chain",
                                         "[ZEMInformation1]\nZEMParams=COM120 B9600\n"
                                         "[ZEMInformation120]\nZEMParams=COM130 POLL\n"
                                         "[ZEMInformation130]\nZEMParams=COM120\n"
                                         "[ZEMInformation2]\nZEMParams=COM140\n"
                                         "[ZEMInformation140]\nZEMParams=TCP/IP IP=10.0.0.9\n"
                                         "[ZEMInformation3]\nZEMParams=COM150\n"
                                         "[DeviceInformation150]\nDeviceName=n\nDeviceDescription=TCP/IP IP=10.0.0.5 "
                                         "PORT=7\nDeviceParams=TCP/IP\n");
    Output output;
    // The exit code speaks of the devices asked for. Device 140 is refused further down a chain,
    // yet device 2 still opens, so the run counts as reported.
    EXPECT_EQ(RunInspect({"--json", "config", file, "1", "2", "3"}, output), inspect::EXIT_REPORTED);
    Json report;
    ASSERT_TRUE(JsonParser::Parse(output.out, &report)) << output.out;
    const Json& devices = report["devices"];
    ASSERT_EQ(devices.items.size(), 3u);

    // 1 -> 120 -> 130 -> 120, which the chain is already opening.
    const Json& loop = devices[0];
    // The hop that closes the circle is listed too, marked on_chain, so the chain shows 120, 130
    // and 120 again and then ends.
    ASSERT_EQ(loop["redirect_chain"].items.size(), 3u);
    EXPECT_EQ(loop["redirect_chain"][0]["device"].number, 120);
    EXPECT_EQ(loop["redirect_chain"][1]["device"].number, 130);
    EXPECT_TRUE(loop["redirect_chain"][2]["on_chain"].boolean);
    // The block is that of the last device reached before the circle closed, not that of device 1,
    // where the chain began.
    EXPECT_EQ(loop["chain_end"]["block_of"].number, 130);
    EXPECT_EQ(loop["chain_end"]["text"].text,
              "device 120 is already being opened on this chain, so the serial open (InitCommLink's module) gets the "
              "block of device 130");
    EXPECT_EQ(loop["chain_end"]["block_sources"]["ComPort"].text, "\"COM120\" in ZEMParams of [ZEMInformation130]");

    // 2 -> 140, which is refused: the serial open gets device 2's block.
    const Json& refused = devices[1];
    // A refused hop stays in the list with its result and reason, so the reader of the report sees
    // why the chain went no further.
    ASSERT_EQ(refused["redirect_chain"].items.size(), 1u);
    EXPECT_EQ(refused["redirect_chain"][0]["result"].number, 40);
    EXPECT_EQ(refused["redirect_chain"][0]["reason"].text,
              "a TCP/IP entry needs \"PORT=\" in the same string as \"IP=\"");
    // The refused device supplies no block, so the chain falls back to the one before it, here the
    // starting device.
    EXPECT_EQ(refused["chain_end"]["block_of"].number, 2);
    EXPECT_EQ(refused["chain_end"]["block_sources"]["ComPort"].text, "\"COM140\" in ZEMParams of [ZEMInformation2]");

    // 3 -> 150, a device entry whose address is in its description.
    const Json& tcp = devices[2];
    ASSERT_EQ(tcp["redirect_chain"].items.size(), 1u);
    EXPECT_EQ(tcp["redirect_chain"][0]["open"].text, "InitTCP_IP");
    // Device 150 opens through InitTCP_IP, so this chain ends in a block of its own and not in
    // that of device 3, whose COM150 only led there.
    EXPECT_EQ(tcp["chain_end"]["block_of"].number, 150);
    // The kind word TCP/IP stands in both keys of device 150, but the address only in the
    // description, and the source has to name the key it was really taken from.
    EXPECT_EQ(tcp["chain_end"]["block_sources"]["IpAddress"].text,
              "the dotted address behind \"IP=\" in DeviceDescription of [DeviceInformation150]");

    // The text form of the refused chain: the hop, the end and the origin of each field have to
    // follow one another without a line between them.
    Output text;
    EXPECT_EQ(RunInspect({"config", file, "2"}, text), inspect::EXIT_REPORTED);
    EXPECT_NE(text.out.find("  hop 1          device 140: adapter entry [ZEMInformation140], refused with 40: a "
                            "TCP/IP entry needs \"PORT=\" in the same string as \"IP=\"\n"
                            "  chain end      InitZEM refuses device 140 with 40, so the serial open (InitCommLink's "
                            "module) gets the block of device 2 as it stands\n"
                            "                 ComPort: \"COM140\" in ZEMParams of [ZEMInformation2]\n"),
              std::string::npos)
        << text.out;
}

}  // namespace
}  // namespace zem::test
