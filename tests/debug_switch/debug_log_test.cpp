// SPDX-License-Identifier: Apache-2.0
// The debug switch, on the real loader: with ZEMLINK_DEBUG set each
// refusal is logged with its reason, one line per event; unset, nothing is
// written at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/debug_log.hpp"
#include "core/module_names.hpp"
#include "core/platform.hpp"
#include "tests/support/debug_switch.hpp"
#include "tests/support/module_files.hpp"
#include "tests/support/foreign_headers.hpp"
#include "tests/support/run_program.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

// Follows the log through the life of a serial link: loading, opening, closing and unloading, with
// the refusals that can come between. Most tests store a module name, open through InitCommLink
// and compare the returned code with the lines in the log. A real module file is loaded where the
// order or number of events matters, and a missing or unsuitable one where the reason for a
// refusal does. The library counts the open links of a kind and unloads the module when an
// accepted close leaves none, so tests that open links must also close them.
class DebugLog : public DebugLogFile {
protected:
    DebugLog() : DebugLogFile("debug_log_test.log") {}
};

// A handle as the lines write it: "0x0002".
std::string HandleText(LinkHandle link) {
    // Room for "0x", four hex digits and the terminator, seven bytes in all.
    char text[8];
    // The step through uint16_t drops any sign extension, so a handle with its top bit set still
    // prints four digits.
    snprintf(text, sizeof(text), "0x%04x", static_cast<unsigned>(static_cast<uint16_t>(link)));
    return text;
}

// Stores the module name and tries one open. The handle is dropped on return, so this suits opens
// that are expected to fail; a link that did open could not be closed by the caller. It uses
// EXPECT because an ASSERT cannot leave a function that returns a value.
int32_t OpenSerial(const std::string& module) {
    EXPECT_EQ(SetSerialDLL(module.c_str()), 0);
    LinkHandle link = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
    return InitCommLink(&link, block);
}

// Covers two stages of refusal: a file the loader cannot load, and a module that loads but lacks a
// required entry. The second must also be unloaded again, so its case expects an unload line as
// well.
TEST_F(DebugLog, NamesEachRefusedModuleWithItsReason) {
    struct Case {
        std::string module;
        // Pieces looked for separately, which leaves out text between them that depends on the
        // system.
        std::vector<std::string> parts;
    };
    // A vector and not an array, because the Windows cases are added below according to the build.
    std::vector<Case> cases = {
        {kHere + "no_such_module.so",
         {"zemlink: InitCommLink (serial): cannot load module \"" + kHere + "no_such_module.so\": ",
          "; the open returns 41\n"}},
        // Serial requires ReadZEMChecksum but not ConfigureProtocol.
        {ModulePath("tools_lacks_checksum"),
         {"zemlink: InitCommLink (serial): refused module \"" + ModulePath("tools_lacks_checksum") +
              "\": lacks ReadZEMChecksum; the open returns 41\n",
          "zemlink: unload (serial): unloaded module "}},
    };
#if defined(_WIN32) && !defined(_WIN64)
    // 64-bit Windows compilers do not decorate stdcall names.
    cases.push_back({ModulePath("tools_decorated"),
                     {"refused module \"" + ModulePath("tools_decorated") + "\": lacks InitCommLink, RestoreCommLink,",
                      "exported only with a decorated name: InitCommLink as InitCommLink@8, RestoreCommLink as "
                      "RestoreCommLink@4,",
                      "ReadZEMChecksum as ReadZEMChecksum@8", "-Wl,--kill-at"}});
#endif
#if defined(_WIN32)
    // Decorated as Microsoft's tools do without a .def file, on both builds.
    cases.push_back({ModulePath("tools_ms_decorated"),
                     {"refused module \"" + ModulePath("tools_ms_decorated") + "\": lacks InitCommLink, RestoreCommLink,",
                      "exported only with a decorated name: InitCommLink as _InitCommLink@8, RestoreCommLink as "
                      "_RestoreCommLink@4; "}});
    // A module built for the other word size. Error 193 is the Windows code for a file that is not
    // a valid program for this system, and the line must add the reason in plainer words.
    cases.push_back({ModulePath("tools_other_bits_module"),
                     {"cannot load module \"" + ModulePath("tools_other_bits_module") + "\": error 193: ",
                      "; " + kForeignPeReason + "; the open returns 41\n"}});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        ClearLog();
        EXPECT_EQ(OpenSerial(c.module), ERR_MODULE);
        const std::string log = ReadLog();
        for (const std::string& part : c.parts) ExpectHas(log, part);
        // The Windows message for error 193 contains the placeholder %1 for the file name. It must
        // have been filled in or removed before the line is written.
        EXPECT_EQ(log.find("%1"), std::string::npos) << log;
    }
}

// Files with the header of a module for another machine; the loader
// refuses them whatever the rest holds.
TEST_F(DebugLog, NamesAModuleFileOfAnotherMachine) {
    struct Case {
        // The contents are a header only, held in a std::string so that zero bytes are kept.
        std::string file, contents, reason;
    } cases[] = {
        {"debug_foreign.dll", ForeignPeHeader(), "; " + kForeignPeReason + ";"},
        {"debug_elf32.so", Elf32Header(), "; " + kElf32Reason + ";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream closes with the statement, so the header is on disk before the
        // loader opens the file.
        std::ofstream(c.file, std::ios::binary) << c.contents;
        ClearLog();
        // The path includes kWork because a bare name may be looked for on the loader's search
        // path and not in the current folder.
        EXPECT_EQ(OpenSerial(kWork + c.file), ERR_MODULE);
        ExpectHas(ReadLog(), c.reason);
        std::remove(c.file.c_str());
    }
}

TEST_F(DebugLog, FollowsALinkFromLoadToUnload) {
    const std::string module = ModulePath("zemlink_standin");
    ASSERT_EQ(SetSerialDLL(module.c_str()), 0);
    LinkHandle link = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
    ASSERT_EQ(InitCommLink(&link, block), 0);
    // Adding the USB bits turns handle 0x0001 into 0x1001. The serial close refuses it for its
    // kind, and the link stays open for the proper close that follows.
    EXPECT_EQ(RestoreCommLink(static_cast<LinkHandle>(link | KIND_USB)), ERR_KIND_MISMATCH);
    EXPECT_EQ(RestoreCommLink(link), 0);
    // No module of the kind is loaded any more.
    EXPECT_EQ(RestoreCommLink(link), ERR_MODULE);
    const std::string log = ReadLog();
    // The line before the load comes first, then what the loader made of it.
    ExpectHas(log, "zemlink: InitCommLink (serial): loading module \"" + module + "\"\n"
                   "zemlink: InitCommLink (serial): loaded module \"" + module + "\" from ");
    ExpectHas(log, "zemlink: InitCommLink (serial): the module's open returned 0 (success); handle 0x0001\n");
    ExpectHas(log, "zemlink: RestoreCommLink (serial): close of handle 0x1001 returned 32 (the handle is of another "
                   "kind than this close)\n");
    ExpectHas(log, "zemlink: RestoreCommLink (serial): close of handle 0x0001 returned 0 (success)\n");
    ExpectHas(log, "zemlink: unload (serial): unloaded module ");
    ExpectHas(log, "zemlink: RestoreCommLink (serial): close of handle 0x0001 returned 41 (");
    // Each event is one line.
    size_t lines = 0;
    for (char c : log) lines += c == '\n';
    // The seven are: loading, loaded, the result of the open, the refused close, the accepted
    // close, the unload, and the close that finds no module.
    EXPECT_EQ(lines, 7u) << log;
}

// The stand-in answers a close of an instance it already let go with 90;
// the count is lowered all the same. Links opened, then the first closed
// twice.
TEST_F(DebugLog, ARefusedCloseSaysTheLinkIsNoLongerCountedAllTheSame) {
    const std::string module = ModulePath("zemlink_standin");
    // Shared by both cases, because the warning about the lowered count holds whether or not any
    // link is still counted.
    const std::string consequence =
        "; if this link had been closed before, the count is now one below the serial links really open, so a "
        "close that leaves none counted unloads the module while a serial link is still open, whose calls then "
        "return 19\n";
    struct Case {
        // With 2 links the count goes 2, 1, 0, and with 3 it goes 3, 2, 1. The two values give the
        // two wordings, none counted and one still counted.
        int links;
        std::string counted;
    } cases[] = {
        {2, "returned 90 (result of the device module: 90): the module refused the close, but the link is no longer "
            "counted all the same (no serial link is counted now), and the module stays loaded until a close it "
            "accepts"},
        {3, "returned 90 (result of the device module: 90): the module refused the close, but the link is no longer "
            "counted all the same (1 serial link still counted), and the module stays loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.links);
        ASSERT_EQ(SetSerialDLL(module.c_str()), 0);
        std::vector<LinkHandle> links(c.links);
        uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
        for (LinkHandle& link : links) ASSERT_EQ(InitCommLink(&link, block), 0);
        ClearLog();
        EXPECT_EQ(RestoreCommLink(links[0]), 0);
        // The module still has another link open, so it is loaded and can answer the second close
        // itself, unlike a second close of the only link, which gets ERR_MODULE.
        EXPECT_EQ(RestoreCommLink(links[0]), STANDIN_NOT_OPEN);
        const std::string log = ReadLog();
        const std::string head = "zemlink: RestoreCommLink (serial): close of handle " + HandleText(links[0]) + " ";
        ExpectHas(log, head + "returned 0 (success)\n");
        ExpectHas(log, head + c.counted + consequence);
        // The accepted close says nothing of the kind.
        EXPECT_EQ(log.find("refused the close"), log.rfind("refused the close")) << log;
        // Results are ignored because they differ. With 3 links the count is already 1, so closing
        // the second unloads the module and the close of the third finds none; with 2 links the
        // one remaining close is accepted.
        for (size_t i = 1; i < links.size(); ++i) RestoreCommLink(links[i]);
        EXPECT_FALSE(IsModuleLoaded(module));
    }
}

// A call the route refuses before any module is asked says why; one that
// reaches a module, or finds no module of its kind, writes nothing.
TEST_F(DebugLog, NamesAForwardedCallNotServedForItsKind) {
    // The fixed explanation of code 33. The cases append the particular reason, which is either
    // the kind that is not served or the bits that name no kind.
    const std::string badHandle = "33 (this operation is not served for links of the handle's kind, or the "
                                  "handle's kind bits name no kind)";
    struct Case {
        const char* call;
        // A lambda without captures converts to this plain pointer, which lets calls with
        // different parameters share one table.
        int32_t (*run)();
        int32_t result;
        std::string line;
    } cases[] = {
        {"LoadMailBoxExt", [] { return LoadMailBoxExt(0x0002, 0); }, ERR_BAD_HANDLE,
         "zemlink: LoadMailBoxExt: handle 0x0002 refused with " + badHandle +
             ": this operation is not served for serial links\n"},
        {"SetBaudRate", [] { return SetBaudRate(static_cast<LinkHandle>(0x8003), 4); }, ERR_BAD_HANDLE,
         "zemlink: SetBaudRate: handle 0x8003 refused with " + badHandle +
             ": this operation is not served for PC card links\n"},
        {"TransmitMailBox", [] { return TransmitMailBox(0x3001, 0); }, ERR_NOT_SUPPORTED,
         "zemlink: TransmitMailBox: handle 0x3001 refused with 26 (the operation is never available for links of "
         "this kind): this operation is not served for serial N links\n"},
        {"InitDataLink", [] { return InitDataLink(0x6001, 0); }, ERR_BAD_HANDLE,
         "zemlink: InitDataLink: handle 0x6001 refused with " + badHandle + ": its kind bits 0x6000 name no kind\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ClearLog();
        EXPECT_EQ(c.run(), c.result);
        // Comparing the whole log proves there is one line and nothing about a module.
        EXPECT_EQ(ReadLog(), c.line);
    }

    const std::string module = ModulePath("zemlink_standin");
    ASSERT_EQ(SetSerialDLL(module.c_str()), 0);
    LinkHandle link = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
    ASSERT_EQ(InitCommLink(&link, block), 0);
    // Drops the lines of the load and the open, so the log is empty before the two calls that must
    // add nothing.
    ClearLog();
    EXPECT_EQ(InitDataLink(link, 0), 0);
    // 0x1001 is a USB handle while only a serial module is loaded. The operation is served for
    // that kind, so the call gets past the route and fails for want of a module, without a line.
    EXPECT_EQ(InitDataLink(static_cast<LinkHandle>(KIND_USB | 1), 0), ERR_NO_ENTRY);
    EXPECT_EQ(ReadLog(), "");
    EXPECT_EQ(RestoreCommLink(link), 0);
}

// The line before a load is written before the loader runs the module's
// initialisation: a module that ends the process there is the last thing
// named.
TEST_F(DebugLog, NamesAModuleThatEndsTheProcessWhileItLoads) {
    const std::string module = ModulePath("debug_exiting_module");
    // Run as a separate program, since loading the module ends the process and would take the test
    // with it. The program gets the log file's name, so its lines can be read here.
    const ProgramRun run = RunProgram("zemlink_debug_open_app", {logFile_, module});
    EXPECT_EQ(run.exitCode, 7) << run.out << run.err;
    EXPECT_EQ(run.out, "") << "the open returned";
    const std::string log = ReadLog();
    const std::string last = "zemlink: InitCommLink (serial): loading module \"" + module + "\"\n";
    // Without this check a shorter log would make the subtraction below wrap around, and substr
    // would throw instead of reporting the log.
    ASSERT_GE(log.size(), last.size()) << log;
    // Compares only the tail, because the loading line must be the last thing written.
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
}

TEST_F(DebugLog, NamesTheConfigurationsReasonAndTheRedirect) {
    // A bare name is looked for in the Windows folder by the Windows reader.
    const std::string file = "debug_log_test.ini";
    // Three faulty or looping entries: 9 has a serial string without a port number, 120 has a
    // TCP/IP address without PORT=, and 130 is a valid serial entry that leads back to itself.
    std::ofstream(file, std::ios::binary) << "[ZEMInformation9]\nZEMParams=COM B9600\n"
                                             "[ZEMInformation120]\nZEMParams=TCP/IP IP=10.0.0.1\n"
                                             "[ZEMInformation130]\nZEMParams=COM130 B9600\n";
    ASSERT_EQ(SetINIFile((kWork + file).c_str()), 0);
    // No module can load, so an open that gets as far as the loader ends in ERR_MODULE.
    ASSERT_EQ(SetSerialDLL((kHere + "no_such_module.so").c_str()), 0);
    LinkHandle link = 0;
    EXPECT_EQ(InitZEM(&link, 9), ERR_PORT_NAME);
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {120};
    // The first byte of the block names device 120, so the open first tries that entry. It is
    // refused with 40, and the serial open goes on with the block as it was given, which is why
    // the result is the loader's 41 and not 40.
    EXPECT_EQ(InitCommLink(&link, block), ERR_MODULE);
    // InitZEM passes entry 130 to InitCommLink, whose block names device 130 again. The library
    // must notice that this chain is already opening it; otherwise the two calls would go on
    // calling each other.
    EXPECT_EQ(InitZEM(&link, 130), ERR_MODULE);
    const std::string log = ReadLog();
    ExpectHas(log, "zemlink: InitZEM (device 9): adapter entry [ZEMInformation9] of " + kWork + file +
                       ": refused with 15 (the configuration's serial parameter string names no port): the parameter "
                       "string \"COM B9600\" names no port");
    ExpectHas(log, "zemlink: InitZEM (device 120): adapter entry [ZEMInformation120] of " + kWork + file +
                       ": refused with 40 (");
    ExpectHas(log, "a TCP/IP entry needs \"PORT=\" in the same string as \"IP=\"\n");
    ExpectHas(log, "zemlink: InitCommLink (serial): the block's first byte names device 120: InitZEM returned 40 (");
    ExpectHas(log, "so the serial open gets the unchanged block\n");
    ExpectHas(log, "zemlink: InitCommLink (serial): cannot load module");
    // The two lines are compared as one text to prove that the second directly follows the first.
    ExpectHas(log, "zemlink: InitZEM (device 130): adapter entry [ZEMInformation130] of " + kWork + file +
                       ": \"COM130 B9600\", a serial entry, opened by InitCommLink\n"
                       "zemlink: InitCommLink (serial): the block's first byte names device 130: this chain of "
                       "redirects is already opening it, so the serial open gets the block\n");
    std::remove(file.c_str());
}

// The value "1" means standard error and not a file of that name. Null, an empty value and "0" all
// turn the log off.
TEST_F(DebugLog, WritesToStandardErrorWithOneAndNothingWhenUnsetEmptyOrZero) {
    const std::string missing = kHere + "no_such_module.so";
    SetDebugSwitch("1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenSerial(missing), ERR_MODULE);
    const std::string written = WithoutStamps(testing::internal::GetCapturedStderr());
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // output begins and leaves the loader's words open.
    EXPECT_EQ(written.rfind("zemlink: InitCommLink (serial): loading module \"" + missing + "\"\n"
                            "zemlink: InitCommLink (serial): cannot load module \"" + missing + "\": ",
                            0),
              0u)
        << written;

    // The cast gives the null pointer the same type as the strings, which the braced list needs to
    // deduce its element type.
    for (const char* off : {static_cast<const char*>(nullptr), "", "0"}) {
        // The null case is handled apart because a std::string cannot be built from a null
        // pointer.
        SCOPED_TRACE(off != nullptr ? std::string("\"") + off + "\"" : "unset");
        SetDebugSwitch(off);
        testing::internal::CaptureStderr();
        EXPECT_EQ(OpenSerial(missing), ERR_MODULE);
        // A module that loads and is then refused takes a different path from a missing file, so
        // both must stay silent.
        EXPECT_EQ(OpenSerial(ModulePath("tools_lacks_checksum")), ERR_MODULE);
        EXPECT_EQ(WithoutStamps(testing::internal::GetCapturedStderr()), "");
        EXPECT_EQ(ReadLog(), "");
        // Any other value would be taken as a file name, so this makes sure "0" was not.
        EXPECT_FALSE(std::ifstream("0").good()) << "a file named 0 was written";
    }
}

}  // namespace
}  // namespace zem::test
