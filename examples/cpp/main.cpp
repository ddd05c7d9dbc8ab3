// SPDX-License-Identifier: Apache-2.0
// zemlink-cpp-example: the C++ interface. Opens a serial link from
// parameters and a link from the configuration file, makes calls on both,
// prints every result in words, and closes nothing itself: each link is
// closed when its owner goes out of scope.
//
//   zemlink-cpp-example MODULE CONFIG DEVICE
//
// MODULE is the device module for every kind (the stand-in module that
// comes with zemlink, for example ./zemlink_standin.so), CONFIG the
// configuration file and DEVICE a device number in it. Exits 0 when every
// call that should succeed did.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <zemlink.hpp>

namespace {

int failures = 0;

void Report(const char* what, std::error_code result) {
    std::printf("%-38s -> %d (%s)\n", what, result.value(), result.message().c_str());
}

// A step that should succeed.
void Expect(const char* what, std::error_code result) {
    Report(what, result);
    if (result) ++failures;
}

void Describe(const zem::Link& link) {
    std::printf("  handle 0x%04x: %s link, instance %u\n", static_cast<unsigned>(static_cast<uint16_t>(link.Handle())),
                zem::KindText(link.LinkKind()), static_cast<unsigned>(link.Instance()));
}

void UseLink(const zem::Link& link) {
    // A record of the caller's passes to the module as its address.
    uint8_t buffer[16] = {1, 2, 3, 4};
    Expect("  InitDataLink", link.InitDataLink(0));
    Expect("  LoadZEMBuffer", link.LoadZEMBuffer(buffer, 0, sizeof(buffer)));
    Expect("  CheckDataLink", link.CheckDataLink(0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zemlink-cpp-example MODULE CONFIG DEVICE\n");
        return 2;
    }
    // Each kind loads the file its setting names; set them before the first
    // open of the kind. A name that is too long is refused.
    const std::string_view module = argv[1];
    for (auto set : {zem::SetSerialDLL, zem::SetSerialHDLL, zem::SetSerialNDLL, zem::SetWirelessDLL,
                     zem::SetIsaDLL, zem::SetUsb98DLL, zem::SetUsb2KDLL, zem::SetTcp_IpDLL}) {
        if (const std::error_code refused = set(module)) {
            std::fprintf(stderr, "zemlink-cpp-example: %s: %s\n", argv[1], refused.message().c_str());
            return 2;
        }
    }
    if (const std::error_code refused = zem::SetINIFile(argv[2])) {
        std::fprintf(stderr, "zemlink-cpp-example: %s: %s\n", argv[2], refused.message().c_str());
        return 2;
    }
    const auto device = static_cast<int16_t>(std::atoi(argv[3]));

    LinkHandle oldHandle = 0;
    {
        // An explicit open: the application fills the parameter block.
        SerialParams params{};
        params.ComPort = 1;   // COM2
        params.BaudCode = 4;  // 57600 baud
        auto serial = zem::Link::Serial(params);
        Expect("Link::Serial COM2", serial.error());
        if (!serial) return 1;
        Describe(*serial);
        UseLink(*serial);
        oldHandle = serial->Handle();

        // A link by device number, of the kind the configuration names.
        auto configured = zem::Link::FromConfig(device);
        Expect("Link::FromConfig", configured.error());
        if (!configured) return 1;
        Describe(*configured);
        UseLink(*configured);

        // Refusals, in words.
        Report("LoadMailBoxExt on the serial link", serial->LoadMailBoxExt(0));
        // A failed open's error carries the library's reason as well.
        const auto refused = zem::Link::FromConfig(9);
        Report("Link::FromConfig(9)", refused.error());
        std::printf("  reason: %s\n", refused.error().reason().c_str());
        try {
            const zem::Link never = zem::Link::FromConfig(99).value();
        } catch (const std::system_error& e) {
            std::printf("Link::FromConfig(99).value() threw: %s\n", e.what());
        }
        std::printf("leaving the scope: the destructors close both links\n");
    }
    // Closed: the serial kind has no module any more.
    Report("InitDataLink on the old serial handle", zem::ResultCode(InitDataLink(oldHandle, 0)));
    return failures == 0 ? 0 : 1;
}
