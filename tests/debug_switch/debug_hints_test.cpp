// SPDX-License-Identifier: Apache-2.0
// The debug switch explains the mistakes applications make: a close with no
// link of its kind open, a refused file name, a configuration file that
// cannot be read, a module name that the loader looks for elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug_log.hpp"
#include "core/module_names.hpp"
#include "core/platform.hpp"
#include "tests/support/debug_switch.hpp"
#include "tests/support/folders.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"
#include "zemlink.hpp"

#if defined(_WIN32)
#  include <direct.h>
#else
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace zem::test {
namespace {

// Provokes refusals in the library with the debug switch on and checks two things together: the
// code a call returns and the words the log gives for it. A test typically sets names or writes
// files, empties the log with ClearLog, makes the call and reads the log back, so lines written
// during preparation stay out of the comparison. The library holds the module and configuration
// names between calls, so one call's setting decides what a later call loads or reports. Tests of
// the switch itself point it elsewhere with SetDebugSwitch and capture standard error instead.
class DebugHints : public DebugLogFile {
protected:
    DebugHints() : DebugLogFile("debug_hints_test.log") {}
};

// Counts newline characters, so text after the last newline is not counted: "a\nb" gives 1. A
// message that held a stray newline would count as two lines and fail the checks for one line per
// event.
size_t Lines(const std::string& log) {
    size_t lines = 0;
    for (char c : log) lines += c == '\n';
    return lines;
}

// The top four bits of a handle give its kind, and here each close gets a handle of a kind it
// serves while no link is open. RestoreZEM passes the handle on by those bits, so 0x4001 is logged
// as RestoreCommLink (serial H) and not under the name the caller used.
TEST_F(DebugHints, ACloseWithNoLinkOfItsKindOpenSaysSo) {
    struct Case {
        const char* what;
        // The pointer type carries ZEM_CALL because the calling convention is part of the
        // function's type where the platform has more than one.
        int32_t(ZEM_CALL* close)(LinkHandle);
        LinkHandle handle;
        // Stops at the opening bracket: the wording that explains code 41 is checked in full by
        // ALinkClosedTwiceSaysSo.
        const char* line;
    } cases[] = {
        {"RestoreCommLink", RestoreCommLink, 0x0000, "RestoreCommLink (serial): close of handle 0x0000 returned 41 ("},
        {"RestorePCCard", RestorePCCard, static_cast<LinkHandle>(0x8001),
         "RestorePCCard (PC card): close of handle 0x8001 returned 41 ("},
        {"RestoreTCP_IP", RestoreTCP_IP, 0x2002, "RestoreTCP_IP (TCP/IP): close of handle 0x2002 returned 41 ("},
        {"RestoreUSBLink", RestoreUSBLink, 0x1003, "RestoreUSBLink (USB): close of handle 0x1003 returned 41 ("},
        {"RestoreZEM serial H", RestoreZEM, 0x4001, "RestoreCommLink (serial H): close of handle 0x4001 returned 41 ("},
        {"RestoreZEM serial N", RestoreZEM, 0x3001, "RestoreCommLink (serial N): close of handle 0x3001 returned 41 ("},
        {"RestoreZEM wireless", RestoreZEM, 0x5001, "RestoreCommLink (wireless): close of handle 0x5001 returned 41 ("},
        {"RestoreZEM serial", RestoreZEM, 0x0004, "RestoreCommLink (serial): close of handle 0x0004 returned 41 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, or the line count below would grow with every round.
        ClearLog();
        EXPECT_EQ(c.close(c.handle), ERR_MODULE);
        const std::string log = ReadLog();
        ExpectHas(log, c.line);
        // Starts after the name of the kind, which differs from case to case, so one text serves
        // them all.
        ExpectHas(log, " link is open, so no module of the kind is loaded whose close could be called (a link closed "
                       "twice, or a handle no open returned)\n");
        EXPECT_EQ(Lines(log), 1u) << log;
    }
}

// Kind bits 0x6000 and 0xF000 belong to no kind, so RestoreZEM has no close to pass the handle to
// and answers ERR_BAD_HANDLE, not the ERR_MODULE of a known kind without a module.
TEST_F(DebugHints, ACloseOfAHandleOfNoKindSaysSo) {
    // The casts are needed for constants that may not fit LinkHandle, since a braced list refuses
    // a narrowing conversion.
    for (LinkHandle handle : {static_cast<LinkHandle>(0x6001), static_cast<LinkHandle>(0xF0FF)}) {
        ClearLog();
        EXPECT_EQ(RestoreZEM(handle), ERR_BAD_HANDLE);
        // "0x6000" takes six characters and the terminator, so eight bytes are enough as long as
        // the value has four hex digits.
        char kind[8];
        // Going through uint16_t first keeps a handle with its top bit set from being
        // sign-extended. 0xF0FF masked with 0xF000 then prints as 0xf000.
        std::snprintf(kind, sizeof(kind), "0x%04x", static_cast<unsigned>(static_cast<uint16_t>(handle) & 0xF000));
        const std::string log = ReadLog();
        ExpectHas(log, "zemlink: RestoreZEM: close of handle ");
        ExpectHas(log, std::string(": its kind bits ") + kind + " name no kind, so no close is called\n");
        EXPECT_EQ(Lines(log), 1u) << log;
    }
}

// The first close takes away the only serial link and the module goes with it, so the second finds
// no module to ask and gets ERR_MODULE from the library itself.
TEST_F(DebugHints, ALinkClosedTwiceSaysSo) {
    // The leading :: picks the C function. Inside namespace zem the plain name would find the C++
    // setting of the same name, which reports its result differently.
    ASSERT_EQ(::SetSerialDLL(ModulePath("zemlink_standin").c_str()), 0);
    LinkHandle link = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
    ASSERT_EQ(InitCommLink(&link, block), 0);
    EXPECT_EQ(RestoreCommLink(link), 0);
    // Drops the lines of the load, the open and the accepted close, so that only the second close
    // is compared.
    ClearLog();
    EXPECT_EQ(RestoreCommLink(link), ERR_MODULE);
    EXPECT_EQ(ReadLog(), "zemlink: RestoreCommLink (serial): close of handle 0x0001 returned 41 (the device module did "
                         "not load, lacks a required entry, or its file name is too long): no serial link is open, so "
                         "no module of the kind is loaded whose close could be called (a link closed twice, or a "
                         "handle no open returned)\n");
}

// Runs every C setting through the same three inputs: null, a name two characters over the limit,
// and one exactly at the limit. A refusal must leave the stored name as it was, which the log line
// shows by quoting it.
TEST_F(DebugHints, ARefusedNameIsLoggedWithTheNameThatStays) {
    struct Setting {
        const char* name;
        int32_t(ZEM_CALL* set)(const char*);
        // The greatest number of characters the setting accepts, without the terminator.
        size_t longest;
        int32_t refusal;
    } settings[] = {
        {"SetSerialDLL", ::SetSerialDLL, 79, ERR_MODULE},   {"SetSerialHDLL", ::SetSerialHDLL, 79, ERR_MODULE},
        {"SetSerialNDLL", ::SetSerialNDLL, 79, ERR_MODULE}, {"SetWirelessDLL", ::SetWirelessDLL, 79, ERR_MODULE},
        {"SetIsaDLL", ::SetIsaDLL, 79, ERR_MODULE},         {"SetUsb98DLL", ::SetUsb98DLL, 79, ERR_MODULE},
        {"SetUsb2KDLL", ::SetUsb2KDLL, 79, ERR_MODULE},     {"SetTcp_IpDLL", ::SetTcp_IpDLL, 79, ERR_MODULE},
        {"SetINIFile", ::SetINIFile, 27, ERR_BAD_CONFIG},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        const std::string kept = "kept.name";
        // Stores a known name first, because both refusals below must report it as the one that
        // stays.
        ASSERT_EQ(s.set(kept.c_str()), 0);
        const std::string fits(s.longest, 'f');
        // For a limit of 79 this makes 81 characters. The log is expected to quote the first 79
        // and then "...", so the "yz" at the end must not appear.
        const std::string tooLong = std::string(s.longest, 'x') + "yz";
        ClearLog();
        EXPECT_EQ(s.set(nullptr), s.refusal);
        EXPECT_EQ(s.set(tooLong.c_str()), s.refusal);
        const std::string head = std::string("zemlink: ") + s.name + ": refused ";
        // The order matters here: the null refusal comes first, and the name kept after it is
        // still the one kept after the second.
        EXPECT_EQ(ReadLog(), head + "a null name; the name stays \"" + kept + "\"\n" + head + "a name longer than " +
                                 std::to_string(s.longest) + " characters, \"" + std::string(s.longest, 'x') +
                                 "...\"; the name stays \"" + kept + "\"\n");
        // A name that is stored writes nothing.
        ClearLog();
        // The limit itself is allowed, which catches a comparison that is off by one.
        EXPECT_EQ(s.set(fits.c_str()), 0);
        EXPECT_EQ(ReadLog(), "");
    }
    // Unset, a refusal writes nothing either.
    SetDebugSwitch(nullptr);
    // Standard error is captured as well, since an unset switch must not send the lines there in
    // place of the file.
    testing::internal::CaptureStderr();
    EXPECT_EQ(::SetSerialDLL(nullptr), ERR_MODULE);
    // 40 characters are over the limit of 27, so the call is still refused; only the log line is
    // missing.
    EXPECT_EQ(::SetINIFile(std::string(40, 'x').c_str()), ERR_BAD_CONFIG);
    EXPECT_EQ(WithoutStamps(testing::internal::GetCapturedStderr()), "");
    EXPECT_EQ(ReadLog(), "");
}

// The C++ settings refuse through the library, which says why.
TEST_F(DebugHints, ANameTooLongForTheCppSettingsIsLoggedByTheLibrary) {
    // The C++ settings return an error code that converts to true on failure, so ASSERT_FALSE
    // means the name was stored.
    ASSERT_FALSE(zem::SetSerialDLL("kept.name"));
    ASSERT_FALSE(zem::SetINIFile("kept.ini"));
    ClearLog();
    EXPECT_EQ(zem::SetSerialDLL(std::string(200, 'm')), zem::errc::module);
    // 28 is the shortest length refused for a configuration name, one over the limit.
    EXPECT_EQ(zem::SetINIFile(std::string(28, 'c')), zem::errc::bad_config);
    EXPECT_EQ(ReadLog(), "zemlink: SetSerialDLL: refused a name longer than 79 characters, \"" + std::string(79, 'm') +
                             "...\"; the name stays \"kept.name\"\n"
                             "zemlink: SetINIFile: refused a name longer than 27 characters, \"" +
                             std::string(27, 'c') + "...\"; the name stays \"kept.ini\"\n");
    // Names that fit are stored whole.
    EXPECT_FALSE(zem::SetSerialDLL(std::string(79, 'm')));
    EXPECT_FALSE(zem::SetINIFile(std::string(27, 'c')));
    ModuleName module;
    // Reads the stored name back from the library's core, because a setting that cut the name
    // would still have reported success.
    CopyModuleName(ModuleFile::Serial, module);
    EXPECT_EQ(std::string(module), std::string(79, 'm'));
    ConfigName config;
    CopyConfigFileName(config);
    EXPECT_EQ(std::string(config), std::string(27, 'c'));
}

// The cases pair an open with the setting that chooses its module, so the hint must name the right
// one. Both TCP/IP opens share SetTcp_IpDLL.
TEST_F(DebugHints, ALoadFailureNamesTheSettingOfTheFile) {
    struct Case {
        int32_t(ZEM_CALL* open)(LinkHandle*, void*);
        int32_t(ZEM_CALL* set)(const char*);
        const char* part;
    } cases[] = {
        {InitCommLink, ::SetSerialDLL, "; SetSerialDLL names the file; the open returns 41\n"},
        {InitPCCard, ::SetIsaDLL, "; SetIsaDLL names the file; the open returns 41\n"},
        {InitTCP_IP, ::SetTcp_IpDLL, "; SetTcp_IpDLL names the file; the open returns 41\n"},
        {InitTCP_IPListen, ::SetTcp_IpDLL, "; SetTcp_IpDLL names the file; the open returns 41\n"},
        {InitUSBLink, ::SetUsb2KDLL, "; SetUsb2KDLL (SetUsb98DLL on Windows 98 and Me) names the file; the open "
                                     "returns 41\n"},
    };
    const std::string missing = kHere + "no_such_module" + kSuffix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        ASSERT_EQ(c.set(missing.c_str()), 0);
        // The USB open takes its file from a different setting on Windows 98 and Me, so both USB
        // names are made to point at the missing file.
        ASSERT_EQ(::SetUsb98DLL(missing.c_str()), 0);
        ClearLog();
        LinkHandle link = 0;
        uint8_t block[ZEM_LINK_PARAMS_SIZE] = {};
        EXPECT_EQ(c.open(&link, block), ERR_MODULE);
        // Only the end of the line is compared; the loader's own words before it depend on the
        // system.
        ExpectHas(ReadLog(), c.part);
    }
}

// A missing file reads as a file without the device; the line says which.
TEST_F(DebugHints, AConfigurationFileThatCannotBeReadSaysSo) {
    const std::string good = kWork + "debug_hints_good.ini";
    const std::string empty = kWork + "debug_hints_empty.ini";
    const std::string folder = "debug_hints_folder";
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the library reads it. The entry has a DeviceName but no DeviceDescription, so even the
    // readable file is refused.
    std::ofstream(good, std::ios::binary) << "[DeviceInformation1]\nDeviceName=Serial COM2\n";
    // Opening the stream for writing already creates the file with no bytes in it.
    std::ofstream(empty, std::ios::binary).flush();
    MakeFolder(folder);
    struct Case {
        std::string file;
        std::string hint;  // empty: the file is there, no hint
    };
    // The first three cases apply to every platform; the rest follow how the platform's reader
    // finds a file and how it treats letter case and folders.
    std::vector<Case> cases = {
        {kWork + "debug_hints_missing.ini", "\"; the file \"" + kWork + "debug_hints_missing.ini\" cannot be opened ("},
        {empty, "\"; the file \"" + empty + "\" is empty\n"},
        {good, ""},
#if defined(_WIN32)
        // The Windows reader looks for a bare name in the Windows folder.
        {"debug_hints_good.ini", "; a configuration name without a folder is looked for in the Windows folder: write "
                                 "\".\\debug_hints_good.ini\" for the current folder\n"},
        {kWork + folder, "\"; the file \"" + kWork + folder + "\" cannot be opened (missing or not readable), "},
#else
        {"debug_hints_missing.ini", "\"; the file \"debug_hints_missing.ini\" cannot be opened (missing or not "
                                    "readable; names are case-sensitive), and a file that cannot be read holds no "
                                    "entries\n"},
        {kWork + "Debug_Hints_Good.ini", "\"; the file \"" + kWork + "Debug_Hints_Good.ini\" cannot be opened ("},
        {folder, "\"; \"" + folder + "\" is not a regular file (a folder, a device or a pipe), which reads as empty\n"},
        // A name written for Windows, which the reader finds with its backslash as a slash.
        {".\\debug_hints_good.ini", ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The name may have at most 27 characters. "debug_hints_missing.ini" has 23, so kWork can
        // add no more than four before this assertion stops the test.
        ASSERT_EQ(::SetINIFile(c.file.c_str()), 0);
        ClearLog();
        LinkHandle link = 0;
        // The result is the same in every case, so the returned code cannot tell a missing file
        // from an incomplete one; only the log line does.
        EXPECT_EQ(InitZEM(&link, 1), ERR_BAD_CONFIG);
        const std::string log = ReadLog();
        ExpectHas(log,
                  "zemlink: InitZEM (device 1): device entry [DeviceInformation1] of " + c.file + ": refused with 40");
        if (c.hint.empty()) {
            // The newline straight after the key shows that no hint was added.
            ExpectHas(log, "lacks key \"DeviceDescription\"\n");
        } else {
            ExpectHas(log, c.hint);
        }
        EXPECT_EQ(Lines(log), 1u) << log;
    }
    std::remove(good.c_str());
    std::remove(empty.c_str());
    RemoveFolder(folder);
}

// A debug file that cannot be written: the lines are not lost without a word.
TEST_F(DebugHints, ADebugFileThatCannotBeOpenedSaysSoOnceOnStandardError) {
    // The folder does not exist, so opening the file for appending fails.
    const std::string file = "debug_hints_no_folder/debug.log";
    SetDebugSwitch(file.c_str());
    testing::internal::CaptureStderr();
    // Two separate events follow, so that a notice given once per line would show up twice.
    EXPECT_EQ(::SetSerialDLL(nullptr), ERR_MODULE);
    EXPECT_EQ(RestoreCommLink(0), ERR_MODULE);
    const std::string written = WithoutStamps(testing::internal::GetCapturedStderr());
    // The reason in the system's words.
    const std::regex notice("^zemlink: cannot append to \"" + file +
                            "\", the file ZEMLINK_DEBUG names \\([^)\n]+\\): its lines go to standard error\n"
                            "zemlink: SetSerialDLL: refused a null name;");
    EXPECT_TRUE(std::regex_search(written, notice)) << written;
    // The notice begins with "zemlink: ", nine characters, so its "cannot append" starts at
    // position 9. Searching from 20 skips it and finds only a second one.
    EXPECT_EQ(written.find("cannot append", 20), std::string::npos) << "the notice is given once:\n" << written;
    const std::string close = "zemlink: RestoreCommLink (serial): close of handle 0x0000 returned 41 (";
    EXPECT_NE(written.find(close), std::string::npos) << written;
    // One notice and one line for each of the two calls.
    EXPECT_EQ(Lines(written), 3u) << written;
}

// A program that changes its current folder after the first line (a file
// dialog does) keeps every line in the file the relative name named then.
TEST_F(DebugHints, ARelativeDebugFileStaysTheSameFileWhenTheProgramChangesFolder) {
    const std::string folder = "debug_hints_elsewhere";
    MakeFolder(folder);
    // The first line is written before the folder changes, so the relative name is resolved here.
    // The different handles tell the two lines apart afterwards.
    EXPECT_EQ(RestoreCommLink(0x0001), ERR_MODULE);
    ASSERT_EQ(ChangeFolder(folder), 0);
    EXPECT_EQ(RestoreCommLink(0x0002), ERR_MODULE);
    // Must succeed before the log is read, because the relative paths used below count from the
    // starting folder.
    ASSERT_EQ(ChangeFolder(".."), 0);

    const std::string log = ReadLog();
    ExpectHas(log, "close of handle 0x0001 returned 41");
    ExpectHas(log, "close of handle 0x0002 returned 41");
    EXPECT_EQ(Lines(log), 2u) << log;
    const std::string strayFile = folder + "/" + logFile_;
    EXPECT_FALSE(std::ifstream(strayFile).good()) << "a line went to " << strayFile;
    // Removes a stray file if the check above failed, so that the folder is empty before it is
    // removed.
    std::remove(strayFile.c_str());
    RemoveFolder(folder);
}

// A name longer than the library keeps is not cut to another file's name:
// "folder/././.../x.log" cut by one character would be "folder/x.lo".
TEST_F(DebugHints, ADebugFileNameTooLongGoesToStandardErrorAndNamesNoOtherFile) {
    const std::string folder = "debug_hints_long";
    MakeFolder(folder);
    std::string name = folder + "/";
    while (name.size() + 5 < 1024) name += "./";
    // The name starts at 17 characters and grows by two to 1019, so this changes nothing for the
    // present folder name. With "x.log" it reaches 1024, one more than the library keeps.
    name.resize(1024 - 5, '/');
    name += "x.log";
    ASSERT_EQ(name.size(), 1024u);
    SetDebugSwitch(name.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(::SetSerialDLL(nullptr), ERR_MODULE);
    const std::string written = WithoutStamps(testing::internal::GetCapturedStderr());
    // The unchanged name quoted here is the one in force when no setting has stored another, so
    // this test must not call SetSerialDLL with a valid name first.
    EXPECT_EQ(written, "zemlink: the file ZEMLINK_DEBUG names is longer than 1023 characters: the lines go to standard "
                       "error\nzemlink: SetSerialDLL: refused a null name; the name stays \"QZLNKS32.DLL\"\n");
    // Looks for the name cut by one character and for the full name, since neither file may be
    // created.
    for (const char* file : {"/x.lo", "/x.log"}) {
        EXPECT_FALSE(std::ifstream(folder + file).good()) << folder + file;
        std::remove((folder + file).c_str());
    }
    RemoveFolder(folder);
}

#if !defined(_WIN32)
// A pipe with no writer: the probe, like the reader, answers at once.
TEST_F(DebugHints, AConfigurationPipeAnswersAtOnce) {
    const std::string pipe = "debug_hints_pipe.ini";
    // mkfifo fails if the name exists, so a pipe left by an interrupted run is removed first.
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(::SetINIFile(pipe.c_str()), 0);
    LinkHandle link = 0;
    // Opening a pipe for reading normally waits for a writer. There is none here, so a probe that
    // opened it that way would hang the test instead of failing it.
    EXPECT_EQ(InitZEM(&link, 1), ERR_BAD_CONFIG);
    ExpectHas(ReadLog(),
              "; \"" + pipe + "\" is not a regular file (a folder, a device or a pipe), which reads as empty\n");
    std::remove(pipe.c_str());
}

// dlopen does not look in the current folder for a name without a folder.
TEST_F(DebugHints, ABareModuleNameInTheCurrentFolderSaysToWriteDotSlash) {
    const std::string bare = "debug_hints_module.so";
    {
        // The inner block closes the source, and the temporary output stream closes with its
        // statement, so the copy is complete before the loader sees it.
        std::ifstream in(ModulePath("zemlink_standin"), std::ios::binary);
        std::ofstream(bare, std::ios::binary) << in.rdbuf();
    }
    struct Case {
        std::string name;
        // True when the file lies in the current folder, the one situation in which the advice to
        // write "./" helps.
        bool hint;
    } cases[] = {{bare, true}, {"debug_hints_no_module.so", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::SetSerialDLL(c.name.c_str()), 0);
        ClearLog();
        LinkHandle link = 0;
        uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
        // Both names fail alike, although the first file is present and can be loaded.
        EXPECT_EQ(InitCommLink(&link, block), ERR_MODULE);
        const std::string hint = "; SetSerialDLL names the file; the current folder holds \"" + c.name +
                                 "\", but a name without a folder is looked for only on the loader's search path: "
                                 "write \"./" + c.name + "\"; the open returns 41\n";
        if (c.hint) ExpectHas(ReadLog(), hint);
        else ExpectLacks(ReadLog(), "the current folder holds");
    }
    // Written as the hint says, it loads.
    ASSERT_EQ(::SetSerialDLL(("./" + bare).c_str()), 0);
    LinkHandle link = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
    ASSERT_EQ(InitCommLink(&link, block), 0);
    // Closes the only link, so the module is let go before its file is deleted.
    EXPECT_EQ(RestoreCommLink(link), 0);
    std::remove(bare.c_str());
}
#endif

}  // namespace
}  // namespace zem::test
