// SPDX-License-Identifier: Apache-2.0
// Every result the guide's table of result codes describes, as the library
// returns it: each row of the table, by the case it names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

// Runs one library call per table row and compares the value it returns with the result code
// expected for that row. Handles in the table are put together from kind bits and an instance
// instead of coming from an open, so a row can name a link whose module is not loaded or a kind
// that does not exist. The rows run in order and share the process's settings: the configuration
// file is set before the loop, and a module name stored by one row is still set for the next.
LinkHandle Handle(uint16_t kind, uint16_t instance) { return static_cast<LinkHandle>(kind | instance); }

// Only the result matters to the rows, so the handle is dropped. Use it for devices whose open is
// expected to fail, since a link that did open could not be closed.
int32_t OpenConfigured(int16_t device) {
    LinkHandle link = 0;
    return InitZEM(&link, device);
}

TEST(GuideResults, EachCaseTheGuideDescribesGivesItsResult) {
    const std::string config = "guide_results.ini";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the library is told of it. Device 3 has no section on purpose.
    std::ofstream(config, std::ios::binary) << "[ZEMInformation1]\nZEMParams=COM B9600\n"
                                               "[ZEMInformation2]\nZEMParams=TCP/IP IP=10.0.0.1\n";
    ASSERT_EQ(SetINIFile((kWork + config).c_str()), 0);
    const std::string missing = kHere + "no_such_module.so";
    const std::string tooLong(80, 'm');
    // std::function lets capturing and plain lambdas share one array. The captures are references,
    // so missing and tooLong have to outlive the loop.
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t expected;
    } cases[] = {
        {"a serial entry that names no port", [] { return OpenConfigured(1); }, ERR_PORT_NAME},
        {"a call of a kind whose module is not loaded", [] { return ResetZEM(Handle(KIND_TCPIP, 1), 0); },
         ERR_NO_ENTRY},
        {"a transmit mailbox call on a serial N link",
         [] { return UpdateTransmitMailBox(Handle(KIND_SERIAL_N, 1), 0, 0); }, ERR_NOT_SUPPORTED},
        {"a per-kind close of a handle of another kind", [] { return RestoreCommLink(Handle(KIND_USB, 1)); },
         ERR_KIND_MISMATCH},
        {"kind bits that name no kind", [] { return ResetZEM(Handle(0x6000, 1), 0); }, ERR_BAD_HANDLE},
        {"RestoreZEM of kind bits that name no kind", [] { return RestoreZEM(Handle(0x7000, 1)); }, ERR_BAD_HANDLE},
        {"SetBaudRate on a PC card link", [] { return SetBaudRate(Handle(KIND_PCCARD, 1), 9600); }, ERR_BAD_HANDLE},
        {"an extended mailbox call on a serial link",
         [] { return UpdateTransmitMailBoxExt(Handle(KIND_SERIAL, 1), 0, 0); }, ERR_BAD_HANDLE},
        {"a configured device whose parameters do not parse", [] { return OpenConfigured(2); }, ERR_BAD_CONFIG},
        {"a device the configuration has no entry for", [] { return OpenConfigured(3); }, ERR_BAD_CONFIG},
        {"a configuration file name that is too long", [] { return SetINIFile(std::string(28, 'c').c_str()); },
         ERR_BAD_CONFIG},
        {"a module file that does not load",
         [&] {
             SetSerialDLL(missing.c_str());
             LinkHandle link = 0;
             return InitCommLink(&link, nullptr);
         },
         ERR_MODULE},
        {"a module that lacks an entry the open requires",
         [] {
             // Replaces the missing file's name that the row before stored for the same kind.
             SetSerialDLL(ModulePath("tools_lacks_checksum").c_str());
             LinkHandle link = 0;
             return InitCommLink(&link, nullptr);
         },
         ERR_MODULE},
        {"a close of a kind whose module is not loaded", [] { return RestoreTCP_IP(Handle(KIND_TCPIP, 1)); },
         ERR_MODULE},
        {"RestoreZEM of a kind whose module is not loaded", [] { return RestoreZEM(Handle(KIND_PCCARD, 1)); },
         ERR_MODULE},
        {"a module name that is too long", [&] { return SetUsb2KDLL(tooLong.c_str()); }, ERR_MODULE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    std::remove(config.c_str());
}

}  // namespace
}  // namespace zem::test
