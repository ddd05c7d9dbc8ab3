// SPDX-License-Identifier: Apache-2.0
// The config command's near misses: a word or key one slip away from the
// reader's own is named with what the reader makes of the device because
// of it, and fails --strict; the right spellings, and words far from any
// keyword, are not named.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "tests/support/json_value.hpp"
#include "tests/support/module_files.hpp"
#include "tools/inspect/inspect.hpp"

namespace zem::test {
namespace {

using inspect::Output;
using inspect::RunInspect;

// The files the tests write, removed when the program ends.
struct WrittenFiles {
    std::vector<std::string> paths;
    ~WrittenFiles() {
        for (const std::string& path : paths) std::remove(path.c_str());
    }
};
WrittenFiles g_written;

std::string WriteConfig(const std::string& name, const std::string& text) {
    const std::string path = "nm-" + name + ".ini";
    std::ofstream(path, std::ios::binary) << text;
    g_written.paths.push_back(path);
    return "./" + path;
}

// The near-miss warnings of the report.
std::vector<std::string> NearMisses(const std::string& json) {
    Json report;
    EXPECT_TRUE(JsonParser::Parse(json, &report)) << json;
    std::vector<std::string> texts;
    for (const Json& warning : report["warnings"].items)
        if (warning["code"].text == "near-miss") texts.push_back(warning["text"].text);
    return texts;
}

struct NearMiss {
    const char* name;
    const char* file;
    int device;
    bool opens;        // the device opens as the file stands
    const char* text;  // the whole warning
};

const NearMiss kNearMisses[] = {
    // The usual spelling of the wireless word, and the others of the issue.
    {"wireless", "[ZEMInformation1]\nZEMParams=COM2 MilitaryW Modem ATZ\n", 1, true,
     "device 1: \"MilitaryW\" in ZEMParams of [ZEMInformation1] is not a keyword: the reader makes this a plain "
     "serial link; the wireless keyword is \"MillitaryW\""},
    {"industrial", "[ZEMInformation2]\nZEMParams=COM1 Industral B2400\n", 2, true,
     "device 2: \"Industral\" in ZEMParams of [ZEMInformation2] is not a keyword: the reader makes this a plain "
     "serial link; the serial N keyword is \"Industrial\""},
    {"modem", "[ZEMInformation3]\nZEMParams=COM3 /H modem ATZ,later\n", 3, true,
     "device 3: \"modem\" in ZEMParams of [ZEMInformation3] is not a keyword (keywords are case-sensitive): the "
     "reader leaves ModemText empty; the keyword is \"Modem\", which gives ModemText \"Modem ATZ\""},
    {"high-speed", "[ZEMInformation4]\nZEMParams=USB highspeed\n", 4, true,
     "device 4: \"highspeed\" in ZEMParams of [ZEMInformation4] is not a keyword (keywords are case-sensitive): the "
     "reader leaves HighSpeedFlag 0; the keyword is \"HighSpeed\", which gives HighSpeedFlag 1"},
    {"key", "[ZEMInformation5]\nZEMParam=COM1 B9600\n", 5, false,
     "device 5: key \"ZEMParam\" of [ZEMInformation5] is not a key the reader reads: the reader refuses the device "
     "with 40 (ERR_BAD_CONFIG); the key is \"ZEMParams\", with which it is a plain serial link"},
    // Case the reader does not take, one letter, two, a swap.
    {"mixed-case", "[ZEMInformation6]\nZEMParams=COM1 InDustrial\n", 6, true,
     "device 6: \"InDustrial\" in ZEMParams of [ZEMInformation6] is not a keyword (keywords are case-sensitive): "
     "the reader makes this a plain serial link; the serial N keyword is \"Industrial\""},
    {"upper-case", "[ZEMInformation7]\nZEMParams=COM1 MILITARYW\n", 7, true,
     "device 7: \"MILITARYW\" in ZEMParams of [ZEMInformation7] is not a keyword: the reader makes this a plain "
     "serial link; the wireless keyword is \"MILLITARYW\""},
    {"two-letters", "[ZEMInformation8]\nZEMParams=COM1 Military\n", 8, true,
     "device 8: \"Military\" in ZEMParams of [ZEMInformation8] is not a keyword: the reader makes this a plain "
     "serial link; the wireless keyword is \"MillitaryW\""},
    {"swap", "[ZEMInformation9]\nZEMParams=COM1 IV Mdoem AT\n", 9, true,
     "device 9: \"Mdoem\" in ZEMParams of [ZEMInformation9] is not a keyword: the reader leaves ModemText empty; "
     "the keyword is \"Modem\", which gives ModemText \"Modem AT\""},
    {"kind-word", "[ZEMInformation10]\nZEMParams=PC-CARD 0x300\n", 10, false,
     "device 10: \"PC-CARD\" in ZEMParams of [ZEMInformation10] is not a keyword: the reader refuses the device "
     "with 40 (ERR_BAD_CONFIG); the keyword is \"PC_CARD\", with which it is a PC card link"},
    // Keywords that a number or a value follows.
    {"port-word", "[ZEMInformation11]\nZEMParams=Com3 B9600\n", 11, false,
     "device 11: \"Com3\" in ZEMParams of [ZEMInformation11] is not a keyword (keywords are case-sensitive): the "
     "reader refuses the device with 40 (ERR_BAD_CONFIG); the keyword is \"COM3\", with which it is a plain serial "
     "link"},
    {"card", "[ZEMInformation12]\nZEMParams=ISA 0X300,5\n", 12, false,
     "device 12: \"0X\" in ZEMParams of [ZEMInformation12] is not a keyword (keywords are case-sensitive): the "
     "reader refuses the device with 40 (ERR_BAD_CONFIG); the keyword is \"0x\", with which it is a PC card link"},
    {"tcp-port", "[ZEMInformation13]\nZEMParams=TCP/IP IP=10.0.0.1 Port=80\n", 13, false,
     "device 13: \"Port=\" in ZEMParams of [ZEMInformation13] is not a keyword (keywords are case-sensitive): the "
     "reader refuses the device with 40 (ERR_BAD_CONFIG); the keyword is \"PORT=\", with which it is a TCP/IP link"},
    {"baud", "[ZEMInformation14]\nZEMParams=COM2 b19200\n", 14, true,
     "device 14: \"b19200\" in ZEMParams of [ZEMInformation14] is not a keyword (keywords are case-sensitive): the "
     "reader leaves BaudCode 5 (B115200); the keyword is \"B19200\", which gives BaudCode 1 (B19200)"},
    {"poll", "[ZEMInformation15]\nZEMParams=COM1 Poll\n", 15, true,
     "device 15: \"Poll\" in ZEMParams of [ZEMInformation15] is not a keyword (keywords are case-sensitive): the "
     "reader leaves PollFlag 0; the keyword is \"POLL\", which gives PollFlag 1"},
    // Device entries: the description, the replacement word, the keys,
    // and a key of the section a replacement is read from.
    {"description", "[DeviceInformation16]\nDeviceName=x\nDeviceDescription=Usb adapter\nDeviceParams=HighSpeed\n",
     16, false,
     "device 16: \"Usb\" in DeviceDescription of [DeviceInformation16] is not a keyword (keywords are "
     "case-sensitive): the reader refuses the device with 40 (ERR_BAD_CONFIG); the keyword is \"USB\", with which "
     "it is a USB link"},
    {"replacement", "[DeviceInformation17]\nDeviceName=x\nDeviceDescription=TCP/IP link\nDeviceParams=Di5\n"
                    "[ZEMInformation5]\nZEMParams=TCP/IP IP=10.0.0.2 PORT=7\n",
     17, false,
     "device 17: \"Di\" in DeviceParams of [DeviceInformation17] is not a keyword (keywords are case-sensitive): "
     "the reader refuses the device with 40 (ERR_BAD_CONFIG); the keyword is \"DI\", with which it is a TCP/IP "
     "link"},
    {"device-key", "[DeviceInformation18]\nDeviceName=x\nDeviceDescripton=USB adapter\nDeviceParams=HighSpeed\n", 18,
     false,
     "device 18: key \"DeviceDescripton\" of [DeviceInformation18] is not a key the reader reads: the reader "
     "refuses the device with 40 (ERR_BAD_CONFIG); the key is \"DeviceDescription\", with which it is a USB link"},
    {"replacement-key", "[DeviceInformation19]\nDeviceName=x\nDeviceDescription=USB\nDeviceParams=DI13\n"
                        "[ZEMInformation13]\nZEM Params=USB HighSpeed\n",
     19, false,
     "device 19: key \"ZEM Params\" of [ZEMInformation13] is not a key the reader reads: the reader refuses the "
     "device with 40 (ERR_BAD_CONFIG); the key is \"ZEMParams\", with which it is a USB link"},
};

TEST(NearMisses, EachIsNamedWithWhatTheReaderMakesOfItAndFailsStrict) {
    for (const NearMiss& c : kNearMisses) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteConfig(c.name, c.file);
        const std::string device = std::to_string(c.device);
        const int plain = c.opens ? inspect::EXIT_REPORTED : inspect::EXIT_REFUSED;
        Output json;
        EXPECT_EQ(RunInspect({"--json", "config", file, device}, json), plain);
        EXPECT_EQ(NearMisses(json.out), std::vector<std::string>{c.text}) << json.out;
        // Nothing refused: the near miss alone fails --strict.
        Output strict;
        EXPECT_EQ(RunInspect({"--strict", "config", file, device}, strict),
                  c.opens ? inspect::EXIT_WARNED : inspect::EXIT_REFUSED);
        EXPECT_NE(strict.out.find(std::string("\n  warning: ") + c.text + "\n"), std::string::npos) << strict.out;
    }
}

TEST(NearMisses, RightSpellingsAndWordsFarFromAnyKeywordAreNotNamed) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        // Every form the reader takes, with ports, numbers, addresses and
        // baud words that are right.
        {"forms", "[ZEMInformation1]\nZEMParams=COM2 B57600\n"
                  "[ZEMInformation2]\nZEMParams=COM3 /H B19200 Modem ATZ,dial later\n"
                  "[ZEMInformation3]\nZEMParams=COM4 /h Modem AT&F\n[ZEMInformation4]\nZEMParams=COM5 IV POLL\n"
                  "[ZEMInformation5]\nZEMParams=COM1 Industrial B2400 POLL\n"
                  "[ZEMInformation6]\nZEMParams=COM1 INDUSTRIAL B1200\n[ZEMInformation7]\nZEMParams=COM1 industrial\n"
                  "[ZEMInformation8]\nZEMParams=COM12 MillitaryW Modem AT&F\n"
                  "[ZEMInformation9]\nZEMParams=COM6 MILLITARYW B460800\n"
                  "[ZEMInformation10]\nZEMParams=COM7 millitaryw\n"
                  "[ZEMInformation11]\nZEMParams=PC_CARD 0x300,5\n[ZEMInformation12]\nZEMParams=ISA 0x2A0\n"
                  "[ZEMInformation13]\nZEMParams=TCP/IP IP=192.168.0.10 PORT=5000\n"
                  "[ZEMInformation14]\nZEMParams=USB HighSpeed\n[ZEMInformation15]\nZEMParams=COM10 B115200\n"},
        // Device entries, a replacement, and keys in another case, which
        // the reader finds.
        {"entries", "[DeviceInformation1]\nDeviceName=Bench adapter\nDeviceDescription=USB adapter\n"
                    "DeviceParams=HighSpeed\n[DeviceInformation2]\ndevicename=Line 5\nDEVICEDESCRIPTION=TCP/IP link\n"
                    "DeviceParams=DI5\n[ZEMInformation5]\nzemparams=TCP/IP IP=10.0.0.1 PORT=80\n"
                    "[DeviceInformation3]\nDeviceName=n\nDeviceDescription=ISA card\nDeviceParams=PC_CARD 0x300,5\n"},
        // Near a keyword, but nothing the reader makes of the device would
        // change: "/H" decides before the wireless word, a plain serial
        // link has no modem text, a TCP/IP link no high-speed flag, and
        // the name of a device entry is never searched.
        {"harmless", "[ZEMInformation1]\nZEMParams=COM1 /H MilitaryW\n[ZEMInformation2]\nZEMParams=COM3 modem ATZ\n"
                     "[ZEMInformation3]\nZEMParams=TCP/IP IP=10.0.0.1 PORT=80 highspeed\n"
                     "[DeviceInformation4]\nDeviceName=Industral Usb modem\nDeviceDescription=USB\nDeviceParams=\n"
                     "[ZEMInformation5]\nZEMParams=COM1 Industrial\nZEMParam=COM2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteConfig(c.name, c.file);
        Output output;
        EXPECT_EQ(RunInspect({"--strict", "--json", "config", file}, output), inspect::EXIT_REPORTED);
        EXPECT_EQ(NearMisses(output.out), std::vector<std::string>{}) << output.out;
    }
    // The example file, whose one refused device is refused on purpose.
    Output example;
    EXPECT_EQ(RunInspect({"--json", "config", kHere + "example-config/zemlink.ini"}, example), inspect::EXIT_REFUSED);
    EXPECT_EQ(NearMisses(example.out), std::vector<std::string>{}) << example.out;
}

}  // namespace
}  // namespace zem::test
