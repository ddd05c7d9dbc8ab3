// SPDX-License-Identifier: Apache-2.0
// The configuration reader on the fake platform: every parameter string
// against the whole record it must give, the device entry, missing and
// empty values, the shared file, the "DI" replacement, numbers too large
// for their fields, and the trace that explains a refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "links/adapter_config.hpp"
#include "tests/support/fake_platform.hpp"

namespace zem::test {
namespace {

// ConfigKind and LinkParams as bytes, so that every byte a kind does not
// use is checked to be zero.
using RecordBytes = std::vector<uint8_t>;

// The copy stops where DeviceNumber begins, so the device number and the strings the tests compare
// on their own stay out of it. A field moved behind DeviceNumber would silently drop out of every
// record comparison. Reading the record through a uint8_t pointer also avoids taking references to
// its packed fields.
RecordBytes BytesOf(const AdapterConfig& config) {
    const auto* p = reinterpret_cast<const uint8_t*>(&config);
    return RecordBytes(p, p + offsetof(AdapterConfig, DeviceNumber));
}

// What one read must give. The record is compared only when result is 0, so a case that expects a
// refusal says nothing about the bytes left in the record.
struct Expect {
    int32_t result;
    // Zeroed here, so the builders below set just the fields of their kind, and a stray byte
    // written by the reader shows up as a difference.
    AdapterConfig record{};
};

// port is the stored value, not the number in the string. A number whose low byte is 10 or more is
// kept as it is: COM10 gives 10, COM150 gives 150. Below that the words COM1 to COM9 are sought
// and give one less than their digit: COM9 gives 8. COM256 keeps a low byte of 0, then the word
// COM2 inside it gives 1. With "COM2 COM1" the word COM1 is found first and gives 0.
Expect Serial(int32_t kind, uint8_t port, uint8_t baud, uint8_t poll = 0, const char* modem = "") {
    Expect e{0};
    e.record.ConfigKind = kind;
    e.record.Params.Serial.ComPort = port;
    e.record.Params.Serial.BaudCode = baud;
    e.record.Params.Serial.PollFlag = poll;
    // The closing NUL is not copied; the zeroed record supplies it. The text must fit in
    // ModemText, as nothing here checks its length.
    memcpy(e.record.Params.Serial.ModemText, modem, strlen(modem));
    return e;
}
// Both values are given as they look after being cut to their fields, 16 bits and 8 bits. For "ISA
// 0x2a0;300" the second number is 300 - 256 = 44, so the table says 44.
Expect Card(uint16_t hex, uint8_t dec) {
    Expect e{0};
    e.record.ConfigKind = CONFIG_PCCARD;
    e.record.Params.PCCard.CardHexValue = hex;
    e.record.Params.PCCard.CardDecValue = dec;
    return e;
}
// The address parts go in as written, first part first, and parts the string leaves out are 0:
// "IP=10.1" is expected as 10, 1, 0, 0. The port is a signed 32-bit value, so "PORT=-3" stays -3.
Expect Tcp(uint8_t a, uint8_t b, uint8_t c, uint8_t d, int32_t port) {
    Expect e{0};
    e.record.ConfigKind = CONFIG_TCPIP;
    const uint8_t ip[4] = {a, b, c, d};
    memcpy(e.record.Params.TcpIp.IpAddress, ip, 4);
    e.record.Params.TcpIp.TcpPort = port;
    return e;
}
// The flag follows the exact spelling "HighSpeed"; "USB highspeed" is still a USB record, but with
// the flag at 0.
Expect Usb(uint8_t highSpeed) {
    Expect e{0};
    e.record.ConfigKind = CONFIG_USB;
    e.record.Params.Usb.HighSpeedFlag = highSpeed;
    return e;
}
// The record stays zero and unused, since each test that takes an Expect stops at the result when
// it is not 0.
Expect Fails(int32_t result) { return Expect{result}; }

// One adapter entry and its outcome. On success params must also come back unchanged in
// ParamString, so it is both the input and an expected output. The pointer is borrowed and must
// outlive the check.
struct StringCase {
    const char* params;
    Expect expect;
};

// clang-format off
const StringCase kParameterStrings[] = {
    {"COM2 B57600",                      Serial(CONFIG_SERIAL, 1, 4)},
    {"COM10",                            Serial(CONFIG_SERIAL, 10, 5)},
    {"COM0",                             Fails(ERR_PORT_NAME)},
    {"COM",                              Fails(ERR_PORT_NAME)},
    {"COM 1",                            Fails(ERR_PORT_NAME)},
    {"COM256",                           Serial(CONFIG_SERIAL, 1, 5)},
    {"COM2 COM1",                        Serial(CONFIG_SERIAL, 0, 5)},
    {"COM9",                             Serial(CONFIG_SERIAL, 8, 5)},
    {"COM150",                           Serial(CONFIG_SERIAL, 150, 5)},
    {"COM3 /H Modem ATZ,X",              Serial(CONFIG_SERIAL_H, 2, 5, 0, "Modem ATZ")},
    {"COM3 Modem ATZ",                   Serial(CONFIG_SERIAL, 2, 5)},
    {"COM3 /h",                          Serial(CONFIG_SERIAL_H, 2, 5)},
    {"Modem AT,B9600 COM4 IV POLL",      Serial(CONFIG_SERIAL_H, 3, 0, 1, "Modem AT")},
    {"COM5 MILLITARYW Modem AT&F0",      Serial(CONFIG_WIRELESS, 4, 5, 0, "Modem AT&F0")},
    {"COM5 millitaryw B460800",          Serial(CONFIG_WIRELESS, 4, 7)},
    {"COM5 MillitaryW Industrial",       Serial(CONFIG_SERIAL_N, 4, 3)},
    {"COM1 Industrial",                  Serial(CONFIG_SERIAL_N, 0, 3)},
    {"COM1 Industrial B115200",          Serial(CONFIG_SERIAL_N, 0, 9)},
    {"COM1 INDUSTRIAL B1200 Modem X",    Serial(CONFIG_SERIAL_N, 0, 0)},
    {"COM1 industrial B460800",          Serial(CONFIG_SERIAL_N, 0, 3)},
    {"COM1 InDustrial",                  Serial(CONFIG_SERIAL, 0, 5)},
    {"COM1 B1200",                       Serial(CONFIG_SERIAL, 0, 5)},
    {"COM1 B19200 B9600",                Serial(CONFIG_SERIAL, 0, 0)},
    {"COM1 B230400 POLL",                Serial(CONFIG_SERIAL, 0, 6, 1)},
    {"COM1 IV Industrial",               Serial(CONFIG_SERIAL_H, 0, 5)},
    {"USB COM1",                         Serial(CONFIG_SERIAL, 0, 5)},
    {"PC_CARD 0x300,5",                  Card(0x300, 5)},
    {"ISA 0x2A0",                        Card(0x2A0, 0)},
    {"ISA 0x2a0;300",                    Card(0x2A0, 44)},
    {"ISA 0x300, 7",                     Card(0x300, 7)},
    {"ISA 0x300,x",                      Card(0x300, 0)},
    {"ISA 0x",                           Card(0, 0)},
    {"ISA 0x  ",                         Card(0, 0)},
    {"ISA 0xZZ",                         Fails(ERR_BAD_CONFIG)},
    {"ISA 0x-",                          Fails(ERR_BAD_CONFIG)},
    {"ISA",                              Fails(ERR_BAD_CONFIG)},
    {"DISABLE",                          Fails(ERR_BAD_CONFIG)},
    // Two kind words: "ISA" inside "DISABLE" is sought before "TCP/IP".
    {"TCP/IP DISABLE IP=1.2.3.4 PORT=5", Fails(ERR_BAD_CONFIG)},
    {"TCP/IP DISABLE IP=1.2.3.4 PORT=5 0x300,2", Card(0x300, 2)},
    {"TCP/IP IP=192.168.0.10 PORT=5000", Tcp(192, 168, 0, 10, 5000)},
    {"TCP/IP IP=10.1 PORT=7",            Tcp(10, 1, 0, 0, 7)},
    {"PORT=-3 TCP/IP IP= 1. 2",          Tcp(1, 2, 0, 0, -3)},
    {"TCP/IP PORT=9 IP=",                Tcp(0, 0, 0, 0, 9)},
    {"TCP/IP IP=1.2.3.4 PORT=",          Tcp(1, 2, 3, 4, 0)},
    {"TCP/IP IP=1.2.3.4",                Fails(ERR_BAD_CONFIG)},
    {"TCP/IP PORT=1",                    Fails(ERR_BAD_CONFIG)},
    {"TCP/IP IP=x PORT=1",               Fails(ERR_BAD_CONFIG)},
    {"TCP/IP IP=1.2.3.4 PORT=x",         Fails(ERR_BAD_CONFIG)},
    {"USB HighSpeed",                    Usb(1)},
    {"USB highspeed",                    Usb(0)},
    {"TCP/IP USB",                       Fails(ERR_BAD_CONFIG)},
    {"",                                 Fails(ERR_BAD_CONFIG)},
    {"com1 usb tcp/ip isa",              Fails(ERR_BAD_CONFIG)},
};

// Numbers too long for their fields wrap modulo 2^bits of the field.
const StringCase kOverflowingNumbers[] = {
    // 0x12345 mod 2^16 = 0x2345; 70000 mod 2^16 = 4464, low 8 bits 0x70.
    {"ISA 0x12345,70000",                   Card(0x2345, 0x70)},
    // Only the last four hex digits count; 10^20 mod 2^16 = 0x0000, so 0.
    {"ISA 0xFFFFFFFFFFFFFFFFFFF1,100000000000000000000", Card(0xFFF1, 0)},
    {"ISA 0x-1,-1",                         Card(0xFFFF, 0xFF)},
    // 2^32+257 wraps to 257 (low byte 1); -1 gives 255; 300 gives 44.
    {"TCP/IP IP=4294967553.256.-1.300 PORT=4294967297", Tcp(1, 0, 255, 44, 1)},
    // 10^20 mod 2^32 = 1661992960; -2^31-1 wraps to 2^31-1.
    {"TCP/IP IP=1.2.3.4 PORT=100000000000000000000", Tcp(1, 2, 3, 4, 1661992960)},
    {"TCP/IP IP=1.2.3.4 PORT=-2147483649",  Tcp(1, 2, 3, 4, 2147483647)},
    // 2^32+10 wraps to 10; 265 keeps 9, so the port words decide.
    {"COM4294967306",                       Serial(CONFIG_SERIAL, 10, 5)},
    {"COM265",                              Serial(CONFIG_SERIAL, 1, 5)},
    {"COM-246",                             Serial(CONFIG_SERIAL, 10, 5)},
    // 10^23-1 keeps 255; -256 keeps 0, and no port word occurs.
    {"COM99999999999999999999999",          Serial(CONFIG_SERIAL, 255, 5)},
    {"COM-256",                             Fails(ERR_PORT_NAME)},
};
// clang-format on

class ConfigReader : public FakeLoaderTest {
protected:
    // Runs one case through the adapter entry of device 3. Each call overwrites the same profile
    // key, so no case sees the value of the one before it.
    void Check(const StringCase& c) {
        SCOPED_TRACE(std::string("'") + c.params + "'");
        // The fake profile is keyed by "section/key". The 3 in the section name must agree with
        // the DeviceNumber set below, or the reader would look in another section.
        fake.profile["ZEMInformation3/ZEMParams"] = c.params;
        AdapterConfig config{};
        config.DeviceNumber = 3;
        // A failed assertion here leaves only this helper, so the loop that called it still goes
        // on to the next string.
        ASSERT_EQ(ReadAdapterConfig(&config, "zem.ini"), c.expect.result);
        if (c.expect.result != 0) return;
        EXPECT_EQ(BytesOf(config), BytesOf(c.expect.record));
        const int device = config.DeviceNumber;  // a packed field: read by value
        EXPECT_EQ(device, 3);
        EXPECT_STREQ(config.ParamString, c.params);
        // The OR of the two first characters is 0 only when both strings are empty, so one
        // comparison covers both.
        EXPECT_EQ(config.DeviceName[0] | config.DeviceDescription[0], 0) << "an adapter entry names no device";
    }

    // Reads one device into a fresh, zeroed record and hands it back even after a refusal. Callers
    // that care about the outcome pass result; without it the return value is dropped.
    AdapterConfig Read(int16_t device, const char* file, ConfigTrace* trace = nullptr, int32_t* result = nullptr) {
        AdapterConfig config{};
        config.DeviceNumber = device;
        const int32_t r = ReadAdapterConfig(&config, file, trace);
        if (result != nullptr) *result = r;
        return config;
    }
};

// The table also fixes which kind wins when a string names several, whatever their order in it.
// "USB COM1" is serial, and "TCP/IP USB" is refused for its lack of an address instead of being
// taken as USB.
TEST_F(ConfigReader, ParameterStringsGiveTheirWholeRecord) {
    for (const StringCase& c : kParameterStrings) Check(c);
}

TEST_F(ConfigReader, NumbersTooLargeForTheirFieldWrap) {
    for (const StringCase& c : kOverflowingNumbers) Check(c);
}

// The prefix "COM1 /H Modem " has 14 characters, so 65 letters M bring the string to 79. No comma
// ends the modem text, so it must reach the last character.
TEST_F(ConfigReader, AModemTextRunsToTheEndOfALongString) {
    const std::string params = "COM1 /H Modem " + std::string(79 - 14, 'M');
    ASSERT_EQ(params.size(), 79u);
    // "COM1 /H " takes 8 characters, so the expected text starts at "Modem" and is 79 - 8 = 71
    // bytes long.
    Check({params.c_str(), Serial(CONFIG_SERIAL_H, 0, 5, 0, params.c_str() + 8)});
}

// -3 printed as an unsigned 16-bit number would be 65533. That section exists too and holds a
// serial entry, so a reader that lost the sign would return the wrong kind instead of just
// failing.
TEST_F(ConfigReader, SectionNamesCarryTheSignedDeviceNumber) {
    fake.profile["ZEMInformation-3/ZEMParams"] = "USB";
    fake.profile["ZEMInformation65533/ZEMParams"] = "COM1";
    int32_t result = -1;
    const AdapterConfig config = Read(-3, "zem.ini", nullptr, &result);
    EXPECT_EQ(result, 0);
    // The braces make a copy of the packed field, because the macro takes its arguments by
    // reference.
    EXPECT_EQ(int32_t{config.ConfigKind}, CONFIG_USB);
}

// The profile is empty, so the read goes through both entries and is refused at the end. The
// folder in the name must reach the profile reader unchanged.
TEST_F(ConfigReader, EveryValueIsReadFromTheConfiguredFileWithTheDefault) {
    int32_t result = -1;
    Read(7, "dir/zem.ini", nullptr, &result);
    EXPECT_EQ(result, ERR_BAD_CONFIG);
    // The fake notes one file name for each value asked for. Four names therefore also show that
    // the second and third device keys are asked for although the first was not found.
    EXPECT_EQ(fake.profileFiles, (std::vector<std::string>{"dir/zem.ini", "dir/zem.ini", "dir/zem.ini", "dir/zem.ini"}))
        << "the adapter entry, then the three keys of the device entry";
}

// An empty value is a present one. The device entry set up here would give a valid USB record, so
// a reader that took empty for missing would succeed where a refusal is expected.
TEST_F(ConfigReader, APresentAdapterEntryDecidesAloneEvenWhenEmpty) {
    fake.profile["ZEMInformation3/ZEMParams"] = "";
    fake.profile["DeviceInformation3/DeviceName"] = "Rig";
    fake.profile["DeviceInformation3/DeviceDescription"] = "USB adapter";
    fake.profile["DeviceInformation3/DeviceParams"] = "HighSpeed";
    int32_t result = -1;
    Read(3, "zem.ini", nullptr, &result);
    EXPECT_EQ(result, ERR_BAD_CONFIG);
    EXPECT_EQ(fake.profileFiles.size(), 1u) << "the device entry is not read";

    fake.profile["ZEMInformation3/ZEMParams"] = "INVALID";
    const AdapterConfig config = Read(3, "zem.ini", nullptr, &result);
    EXPECT_EQ(result, 0) << "a value of INVALID counts as missing";
    // The word USB stands only in the device entry's description, so this kind proves that the
    // reader moved on to that entry.
    EXPECT_EQ(int32_t{config.ConfigKind}, CONFIG_USB);
}

struct DeviceCase {
    const char* name;
    const char* description;
    const char* params;
    Expect expect;
};

// clang-format off
const DeviceCase kDeviceEntries[] = {
    {"Rig",  "USB adapter",               "HighSpeed",          Usb(1)},
    {"Rig",  "USB adapter",               "",                   Usb(0)},
    // HighSpeed counts in the parameter string only.
    {"Rig",  "USB HighSpeed adapter",     "",                   Usb(0)},
    {"Rig",  "USB HighSpeed adapter",     "USB",                Usb(0)},
    {"",     "COM port",                  "COM4 B9600",         Serial(CONFIG_SERIAL, 3, 0)},
    {"Rig",  "Adapter 1",                 "COM1",               Fails(ERR_BAD_CONFIG)},
    {"Rig",  "TCP/IP link",               "IP=1.2.3.4 PORT=9",  Fails(ERR_BAD_CONFIG)},
    {"Rig",  "TCP/IP IP=1.2.3.4 PORT=9",  "TCP/IP",             Tcp(1, 2, 3, 4, 9)},
    {"Rig",  "TCP/IP PORT=9",             "TCP/IP IP=1.2.3.4",  Fails(ERR_BAD_CONFIG)},
    {"Rig",  "TCP/IP IP=5.6.7.8 PORT=1",  "TCP/IP IP=1.2 PORT=3", Tcp(1, 2, 0, 0, 3)},
    {"Rig",  "ISA board 0x300,5",         "ISA",                Card(0x300, 5)},
    {"Rig",  "ISA board 0xZZ",            "ISA",                Fails(ERR_BAD_CONFIG)},
    {"Rig",  "PC_CARD",                   "USB HighSpeed",      Usb(1)},
    {"Rig",  "COM port POLL Industrial",  "COM2",               Serial(CONFIG_SERIAL, 1, 5)},
};
// clang-format on

TEST_F(ConfigReader, DeviceEntriesWhenTheAdapterEntryIsMissing) {
    // No adapter entry is set for device 9, which is what sends the reader to the device entry.
    // Each case writes all three keys, so nothing needs clearing between rounds.
    for (const DeviceCase& c : kDeviceEntries) {
        SCOPED_TRACE(std::string(c.description) + " / " + c.params);
        fake.profile["DeviceInformation9/DeviceName"] = c.name;
        fake.profile["DeviceInformation9/DeviceDescription"] = c.description;
        fake.profile["DeviceInformation9/DeviceParams"] = c.params;
        int32_t result = -1;
        const AdapterConfig config = Read(9, "zem.ini", nullptr, &result);
        // Here the assertion stands in the test body itself, so a wrong result ends the whole
        // table, not just this case.
        ASSERT_EQ(result, c.expect.result);
        if (result != 0) continue;
        EXPECT_EQ(BytesOf(config), BytesOf(c.expect.record));
        EXPECT_STREQ(config.DeviceName, c.name);
        EXPECT_STREQ(config.DeviceDescription, c.description);
        EXPECT_STREQ(config.ParamString, c.params);
    }
}

// Missing is not the same as empty: the table above accepts an entry whose DeviceName is an empty
// string, while here the key is absent and the entry is refused.
TEST_F(ConfigReader, ADeviceEntryNeedsAllThreeKeys) {
    for (const char* missing : {"DeviceName", "DeviceDescription", "DeviceParams"}) {
        SCOPED_TRACE(missing);
        // Without this the key left out now would still be there from the round before, and the
        // entry would be complete.
        fake.profile.clear();
        // "USB" is enough as both description and parameters, so the absent key is the one reason
        // for the refusal.
        for (const char* key : {"DeviceName", "DeviceDescription", "DeviceParams"})
            if (strcmp(key, missing) != 0) fake.profile[std::string("DeviceInformation9/") + key] = "USB";
        ConfigTrace trace;
        int32_t result = -1;
        Read(9, "zem.ini", &trace, &result);
        EXPECT_EQ(result, ERR_BAD_CONFIG);
        EXPECT_EQ(trace.entry, ConfigEntry::Device);
        EXPECT_EQ(trace.reason, ConfigReason::KeyMissing);
        EXPECT_STREQ(trace.key, missing);
        EXPECT_STREQ(trace.section, "DeviceInformation9");
    }
}

// The name is compared exactly: another case, a folder in front or a space behind makes it an
// ordinary file name. Even for the shared name the adapter entry is read from the configured file,
// and only the three device keys come from the other one.
TEST_F(ConfigReader, OnlyTheSharedNameTakesDeviceEntriesFromTheOtherFile) {
    struct {
        const char* configured;
        const char* deviceFile;
    } const cases[] = {
        {"QV_ZEM32.ini", "QZ121032.ini"},
        {"qv_zem32.ini", "qv_zem32.ini"},
        {"cfg/QV_ZEM32.ini", "cfg/QV_ZEM32.ini"},
        {"QV_ZEM32.ini ", "QV_ZEM32.ini "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        // The list of names grows with every read, so it must start empty for the comparison of
        // exactly four.
        fake.profileFiles.clear();
        ConfigTrace trace;
        Read(4, c.configured, &trace);
        EXPECT_EQ(fake.profileFiles, (std::vector<std::string>{c.configured, c.deviceFile, c.deviceFile, c.deviceFile}));
        EXPECT_STREQ(trace.file, c.deviceFile);
    }
}

// "DI" in a device entry's parameters: a number behind it names the
// adapter entry whose parameters replace them; anything else, the device
// entry's own "ZEMParams".
TEST_F(ConfigReader, DIReplacesTheDeviceParameters) {
    struct {
        const char* params;
        // Where the case stores its replacement. In one failing case this is section 8 while "DI7"
        // asks for section 7, so the reader finds nothing.
        const char* replacementKey;
        const char* replacement;
        Expect expect;
        // The section the trace must name: the one the replacement was sought in, whether or not
        // it was found there.
        const char* section;
    } const cases[] = {
        {"DI7", "ZEMInformation7/ZEMParams", "COM3 B9600", Serial(CONFIG_SERIAL, 2, 0), "ZEMInformation7"},
        {"COM1 DI -2 x", "ZEMInformation-2/ZEMParams", "ISA 0x10", Card(0x10, 0), "ZEMInformation-2"},
        {"DISABLE", "DeviceInformation5/ZEMParams", "USB HighSpeed", Usb(1), "DeviceInformation5"},
        {"DI", "DeviceInformation5/ZEMParams", "COM2", Serial(CONFIG_SERIAL, 1, 5), "DeviceInformation5"},
        {"DI8", "ZEMInformation8/ZEMParams", "DI9 COM2", Serial(CONFIG_SERIAL, 1, 5), "ZEMInformation8"},
        {"DI7", "ZEMInformation8/ZEMParams", "COM1", Fails(ERR_BAD_CONFIG), "ZEMInformation7"},
        {"DI7", "ZEMInformation7/ZEMParams", "INVALID", Fails(ERR_BAD_CONFIG), "ZEMInformation7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        // Section 7 from the first case would otherwise remain and satisfy the later case that
        // expects it to be absent.
        fake.profile.clear();
        fake.profileFiles.clear();
        fake.profile["DeviceInformation5/DeviceName"] = "Rig";
        fake.profile["DeviceInformation5/DeviceDescription"] = "COM USB";
        fake.profile["DeviceInformation5/DeviceParams"] = c.params;
        // A lure for the case whose replacement is "DI9 COM2". Were that DI followed as well, the
        // result would be USB from section 9 instead of serial port 1.
        fake.profile["ZEMInformation9/ZEMParams"] = "USB";
        fake.profile[c.replacementKey] = c.replacement;
        ConfigTrace trace;
        int32_t result = -1;
        const AdapterConfig config = Read(5, "zem.ini", &trace, &result);
        // Set as soon as a replacement is sought, so it holds for the two failing cases too.
        EXPECT_TRUE(trace.replaced);
        EXPECT_STREQ(trace.section, c.section);
        ASSERT_EQ(result, c.expect.result);
        if (result != 0) {
            // A replacement that is absent, or whose value is INVALID, is reported as a missing
            // key; the reader does not fall back to the original parameters.
            EXPECT_EQ(trace.reason, ConfigReason::KeyMissing);
            EXPECT_STREQ(trace.key, "ZEMParams");
            continue;
        }
        EXPECT_EQ(BytesOf(config), BytesOf(c.expect.record));
        EXPECT_STREQ(config.ParamString, c.replacement);
        // Five reads: the adapter entry, the three device keys and one replacement. A sixth would
        // mean that a second DI had been followed.
        EXPECT_EQ(fake.profileFiles.size(), 5u) << "a replacement is not replaced again";
    }
}

// The replacement "COM1" is complete by itself, yet the description "Adapter" names no kind, and
// that alone refuses the entry.
TEST_F(ConfigReader, DIReplacementStillNeedsAKindWordInTheDescription) {
    fake.profile["DeviceInformation5/DeviceName"] = "Rig";
    fake.profile["DeviceInformation5/DeviceDescription"] = "Adapter";
    fake.profile["DeviceInformation5/DeviceParams"] = "DI7";
    fake.profile["ZEMInformation7/ZEMParams"] = "COM1";
    ConfigTrace trace;
    int32_t result = -1;
    Read(5, "zem.ini", &trace, &result);
    EXPECT_EQ(result, ERR_BAD_CONFIG);
    EXPECT_EQ(trace.reason, ConfigReason::NoKindInDescription);
    // The trace quotes the string that was at fault, here the description and not the replaced
    // parameters.
    EXPECT_STREQ(trace.text, "Adapter");
}

// The replacement sits in a section named like an adapter entry, but must be read from the file
// the device entry came from, not from the configured one.
TEST_F(ConfigReader, DIReplacementComesFromTheDeviceEntrysFile) {
    fake.profile["DeviceInformation5/DeviceName"] = "Rig";
    fake.profile["DeviceInformation5/DeviceDescription"] = "USB";
    fake.profile["DeviceInformation5/DeviceParams"] = "DI7";
    fake.profile["ZEMInformation7/ZEMParams"] = "USB HighSpeed";
    int32_t result = -1;
    Read(5, "QV_ZEM32.ini", nullptr, &result);
    EXPECT_EQ(result, 0);
    // Asserted, not just expected, because back() on an empty vector is undefined.
    ASSERT_EQ(fake.profileFiles.size(), 5u);
    // The fake's keys hold no file name, so the value would be found under either file. Only this
    // recorded name tells which one was asked.
    EXPECT_EQ(fake.profileFiles.back(), "QZ121032.ini");
}

TEST_F(ConfigReader, TheTraceNamesWhatWasWrong) {
    struct {
        const char* params;
        int32_t result;
        ConfigReason reason;
        // The keyword being looked for when the read failed, or null when the reason has nothing
        // to do with a keyword.
        const char* key;
        // What the trace quotes depends on the reason. Without a usable port or kind word it is
        // the whole parameter string; after a failed scan, the rest behind the keyword, so "ISA
        // 0xZZ,1" leaves "ZZ,1"; for an absent keyword, nothing.
        const char* text;
    } const cases[] = {
        {"USB HighSpeed", 0, ConfigReason::Ok, nullptr, ""},
        {"COM0 B9600", ERR_PORT_NAME, ConfigReason::NoPortName, nullptr, "COM0 B9600"},
        {"serial port", ERR_BAD_CONFIG, ConfigReason::NoKindWord, nullptr, "serial port"},
        {"ISA 300", ERR_BAD_CONFIG, ConfigReason::KeywordMissing, "0x", ""},
        {"ISA 0xZZ,1", ERR_BAD_CONFIG, ConfigReason::ScanMismatch, "0x", "ZZ,1"},
        {"TCP/IP PORT=1", ERR_BAD_CONFIG, ConfigReason::KeywordMissing, "IP=", ""},
        {"TCP/IP IP=a.b PORT=1", ERR_BAD_CONFIG, ConfigReason::ScanMismatch, "IP=", "a.b PORT=1"},
        {"TCP/IP IP=1.2.3.4", ERR_BAD_CONFIG, ConfigReason::KeywordMissing, "PORT=", ""},
        {"TCP/IP IP=1.2.3.4 PORT=x", ERR_BAD_CONFIG, ConfigReason::ScanMismatch, "PORT=", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        fake.profile["ZEMInformation12/ZEMParams"] = c.params;
        ConfigTrace trace;
        // Filled beforehand, so that the cases expecting an empty text prove that the reader
        // clears it.
        trace.text[0] = 'x';
        int32_t result = -1;
        Read(12, "zem.ini", &trace, &result);
        EXPECT_EQ(result, c.result);
        // The trace carries the same code as the return value, on success as well as on refusal.
        EXPECT_EQ(trace.result, c.result);
        EXPECT_EQ(trace.entry, ConfigEntry::Adapter);
        EXPECT_EQ(trace.reason, c.reason);
        EXPECT_STREQ(trace.file, "zem.ini");
        EXPECT_STREQ(trace.section, "ZEMInformation12");
        if (c.key == nullptr) EXPECT_EQ(trace.key, nullptr);
        else EXPECT_STREQ(trace.key, c.key);
        EXPECT_STREQ(trace.text, c.text);
        EXPECT_FALSE(trace.replaced);
    }
}

}  // namespace
}  // namespace zem::test
