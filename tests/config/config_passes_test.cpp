// SPDX-License-Identifier: Apache-2.0
// How often InitZEM reads the configuration file, where the platform's
// reader answers a batch of values in one pass: one pass per device,
// whether the device has an entry or not.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/fake_platform.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

struct PassCase {
    const char* name;
    const char* configFile;
    std::map<std::string, std::string> profile;
    int32_t result;
    int passes;
};

const PassCase kPassCases[] = {
    {"a device with no entry", "QZM121032.ini", {}, ERR_BAD_CONFIG, 1},
    {"an adapter entry", "QZM121032.ini", {{"ZEMInformation5/ZEMParams", "USB"}}, 0, 1},
    {"a device entry",
     "QZM121032.ini",
     {{"DeviceInformation5/DeviceName", "a"},
      {"DeviceInformation5/DeviceDescription", "USB adapter"},
      {"DeviceInformation5/DeviceParams", "HighSpeed"}},
     0,
     1},
    {"a device entry lacking its name",
     "QZM121032.ini",
     {{"DeviceInformation5/DeviceDescription", "USB adapter"}, {"DeviceInformation5/DeviceParams", "HighSpeed"}},
     ERR_BAD_CONFIG,
     1},
    // The replacement a "DI" names is known only once the entry is read.
    {"a device entry with a DI replacement",
     "QZM121032.ini",
     {{"DeviceInformation5/DeviceName", "a"},
      {"DeviceInformation5/DeviceDescription", "USB adapter"},
      {"DeviceInformation5/DeviceParams", "DI 9"},
      {"ZEMInformation9/ZEMParams", "HighSpeed"}},
     0,
     2},
    // The adapter entry in the configured file, the device entry in another.
    {"no entry, device entries in a file of their own", "QV_ZEM32.ini", {}, ERR_BAD_CONFIG, 2},
};

TEST(ConfigPasses, EachDeviceIsReadInOnePassOfItsFile) {
    for (const PassCase& c : kPassCases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        FakePlatform fake;
        fake.answersBatches = true;
        fake.AddModule("QZLNKU2K.DLL");
        fake.profile = c.profile;
        ASSERT_EQ(SetINIFile(c.configFile), 0);
        LinkHandle link = 0;
        EXPECT_EQ(InitZEM(&link, 5), c.result);
        EXPECT_EQ(fake.batchPasses, c.passes);
        EXPECT_TRUE(fake.profileFiles.empty()) << "read value by value: " << fake.profileFiles.size();
        if (c.result == 0) {
            EXPECT_EQ(RestoreZEM(link), 0);
        }
        ASSERT_EQ(SetINIFile("QZM121032.ini"), 0);
        ResetLibraryState();
    }
}

}  // namespace
}  // namespace zem::test
