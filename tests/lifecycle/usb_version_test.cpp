// SPDX-License-Identifier: Apache-2.0
// The USB open asks the real Windows version query which module file to
// load. This program is built once per Windows version, and Wine shows each
// build the version that its name gives.
#include <gtest/gtest.h>

#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

TEST(UsbVersion, TheRealQueryChoosesTheFile) {
    const std::string usb98 = ModulePath("standin_usb98");
    const std::string usb2k = ModulePath("standin_usb2k");
    ASSERT_EQ(SetUsb98DLL(usb98.c_str()), 0);
    ASSERT_EQ(SetUsb2KDLL(usb2k.c_str()), 0);

    LinkHandle link = 0;
    LinkParams params{};
    ASSERT_EQ(InitUSBLink(&link, &params), 0);
    const std::string expected = ModulePath(ZEM_EXPECTED_USB_FILE);
    EXPECT_TRUE(IsModuleLoaded(expected)) << expected;
    EXPECT_FALSE(IsModuleLoaded(expected == usb98 ? usb2k : usb98));
    EXPECT_EQ(RestoreUSBLink(link), 0);
    EXPECT_FALSE(IsModuleLoaded(expected));
}

}  // namespace
}  // namespace zem::test
