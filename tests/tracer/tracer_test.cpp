// SPDX-License-Identifier: Apache-2.0
// The tracing module between the library and a stand-in module: calls
// arrive unchanged, results come back unchanged, and the log has one whole
// line per call, with the arguments at their widths.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/debug_variable.hpp"
#include "tests/support/folders.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

const std::string kTracer = kHere + "tools_tracer" + kSuffix;
const std::string kLog = "tools_tracer.log";

// The tracer's settings and its log are beside it, in the program folder,
// and its relative paths are taken from there; each test writes them anew.
void ConfigureTracer(const std::string& settings) {
    std::ofstream(kHere + "tools_tracer.ini", std::ios::binary) << settings;
    std::remove((kHere + kLog).c_str());
}

std::vector<std::string> LogLines() {
    std::ifstream in(kHere + kLog, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The debug switch set to a file of the test's own while it lives: the
// tracer reads the switch at each load.
class TracerDebugFile {
public:
    explicit TracerDebugFile(std::string name) : name_(std::move(name)) {
        std::remove(name_.c_str());
        SetDebugVariable(name_.c_str());
    }
    ~TracerDebugFile() {
        SetDebugVariable(nullptr);
        std::remove(name_.c_str());
    }
    // Unsets the switch and gives what was written.
    std::string Finish() const {
        SetDebugVariable(nullptr);
        std::ifstream in(name_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    const std::string name_;
};

std::string Hex(uint64_t value, int digits) {
    char text[32];
    snprintf(text, sizeof(text), "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}
std::string W32(uint64_t value) { return Hex(value, static_cast<int>(sizeof(Word32) * 2)); }

// The lines of the log match the patterns in order, one line each.
void ExpectLines(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
    ASSERT_EQ(lines.size(), patterns.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << "line " << i << ": " << lines[i]
                                                                          << "\npattern: " << patterns[i];
}

// Lines start with the time of day and the caller's thread.
const std::string kStart = R"(\d\d:\d\d:\d\d\.\d{6} )";
const std::string kCall = kStart + R"(t\d+ )";
const std::string kTook = R"( in \d+ us)";

TEST(Tracer, ForwardsEachCallUnchangedAndLogsIt) {
    // The listening TCP/IP open alone accepts a module without the RM
    // entries.
    const std::string real = "tools_lacks_rm";
    ConfigureTracer("# the stand-in without the RM entries\nmodule = " + real + kSuffix + "\nlog = " + kLog + "\n");
    ASSERT_EQ(SetTcp_IpDLL(kTracer.c_str()), 0);

    LinkParams params{};
    params.Bytes[0] = 1;
    params.Bytes[1] = 4;
    LinkHandle link = 0;
    ASSERT_EQ(InitTCP_IPListen(&link, &params), 0);
    EXPECT_EQ(link, KIND_TCPIP | 1);

    EXPECT_EQ(UpdateTransmitMailBox(link, 0x12345678, 0xFF), 0);
    EXPECT_EQ(LoadZEMBuffer(link, 0xCAFE, 0x2345, 7), 0);
    // The real module lacks the entry: the tracer answers for it.
    EXPECT_EQ(ResetZEMRM(link, 5), ERR_NO_ENTRY);
    {
        Standin module(ModulePath(real));
        ASSERT_TRUE(module.Loaded()) << "the tracer loads the real module";
        const StandinCall call = module.LastCall(EntryId::UpdateTransmitMailBox);
        EXPECT_EQ(call.calls, 1u);
        ASSERT_EQ(call.argCount, 3u);
        EXPECT_EQ(call.args[0], 1u);
        EXPECT_EQ(call.args[1], 0x12345678u);
        EXPECT_EQ(call.args[2], 0xFFu);
        module.ForceResult(EntryId::ResetZEM, -7);
    }
    EXPECT_EQ(ResetZEM(link, 3), -7) << "a module's result passes through unchanged";
    EXPECT_EQ(RestoreTCP_IP(link), 0);
    EXPECT_FALSE(IsModuleLoaded(ModulePath(real))) << "the last close lets the real module go";

    ExpectLines(LogLines(), {
        kStart + "tracer: loaded .*" + real + kSuffix +
            "; it lacks InitDataLinkRM, SendMessageRM, SetFilterRM, DiscardFilterRM, ResetZEMRM, ClearTimerRM, "
            "ReadTimerRM",
        kCall + R"(InitTCP_IPListen\(link=[^,]+, params=[^)]+\) = 0)" + kTook + "; handle 0x0001; params 01 04",
        kCall + R"(UpdateTransmitMailBox\(instance=1, a=)" + W32(0x12345678) + R"(, b=0xff\) = 0)" + kTook,
        kCall + R"(LoadZEMBuffer\(instance=1, a=)" + W32(0xCAFE) + R"(, b=0x2345, c=0x0007\) = 0)" + kTook,
        kCall + R"(ResetZEMRM\(instance=1, a=)" + W32(5) + R"(\) = 19; the real module lacks this entry)",
        kCall + R"(ResetZEM\(instance=1, a=)" + W32(3) + R"(\) = -7)" + kTook + R"( \(result of the device module: -7\))",
        kCall + R"(RestoreTCP_IP\(instance=1\) = 0)" + kTook,
        kStart + "tracer: let go of .*" + real + kSuffix,
    });
}

// An open through the tracer gives what it gives without it: 41 for a real
// module that lacks an entry of the open's required set.
TEST(Tracer, RefusesARealModuleThatTheOpenWouldRefuse) {
    struct Case {
        const char* kind;  // the kind setting, or "" for none
        const char* real;
        decltype(&SetSerialDLL) set;
        decltype(&InitCommLink) open;
        decltype(&RestoreCommLink) close;
        int32_t expected;
    } cases[] = {
        // Serial requires ReadZEMChecksum, which the module lacks.
        {"", "tools_lacks_checksum", SetSerialDLL, InitCommLink, RestoreCommLink, ERR_MODULE},
        {"serial", "tools_lacks_checksum", SetSerialDLL, InitCommLink, RestoreCommLink, ERR_MODULE},
        // Serial N requires neither of the entries it lacks.
        {"serialn", "tools_lacks_checksum", SetSerialDLL, InitCommLink, RestoreCommLink, 0},
        // The kind words as the module header and the helper write them.
        {"serial-n", "tools_lacks_checksum", SetSerialDLL, InitCommLink, RestoreCommLink, 0},
        {"Serial-N", "tools_lacks_checksum", SetSerialDLL, InitCommLink, RestoreCommLink, 0},
        {"serial-h", "tools_lacks_checksum", SetSerialDLL, InitCommLink, RestoreCommLink, ERR_MODULE},
        {"OpenSerialN", "tools_lacks_checksum", SetSerialDLL, InitCommLink, RestoreCommLink, 0},
        {"tcpip-listen", "tools_lacks_rm", SetTcp_IpDLL, InitTCP_IPListen, RestoreTCP_IP, 0},
        {"", "tools_lacks_rm", SetTcp_IpDLL, InitTCP_IP, RestoreTCP_IP, ERR_MODULE},
        {"tcpip", "tools_lacks_rm", SetTcp_IpDLL, InitTCP_IPListen, RestoreTCP_IP, 0},
        {"", "tools_lacks_rm", SetIsaDLL, InitPCCard, RestorePCCard, ERR_MODULE},
        {"", "zemlink_standin", SetIsaDLL, InitPCCard, RestorePCCard, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.real) + " kind=" + c.kind);
        ConfigureTracer("module = " + std::string(c.real) + kSuffix + "\nlog = " + kLog + "\nkind = " + c.kind + "\n");
        ASSERT_EQ(c.set(kTracer.c_str()), 0);
        LinkParams params{};
        LinkHandle link = 0;
        EXPECT_EQ(c.open(&link, &params), c.expected);
        EXPECT_EQ(IsModuleLoaded(ModulePath(c.real)), c.expected == 0) << "a refused real module is let go";
        if (c.expected == 0) {
            EXPECT_EQ(c.close(link), 0);
            continue;
        }
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines[0]);
        EXPECT_NE(lines[1].find(" = 41; "), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find(" requires"), std::string::npos) << lines[1];
    }
}

// Every configured kind, with and without the tracer, on modules that
// lack different entries: the same result each time.
TEST(Tracer, EveryKindAcceptsAndRefusesAsWithoutIt) {
    const std::string config = "tracer_kinds.ini";
    std::ofstream(config, std::ios::binary) << "[ZEMInformation1]\nZEMParams=COM2\n"
                                               "[ZEMInformation2]\nZEMParams=COM2 /H\n"
                                               "[ZEMInformation3]\nZEMParams=COM2 Industrial\n"
                                               "[ZEMInformation4]\nZEMParams=COM2 MillitaryW\n"
                                               "[ZEMInformation5]\nZEMParams=ISA 0x300,5\n"
                                               "[ZEMInformation6]\nZEMParams=TCP/IP IP=1.2.3.4 PORT=5\n"
                                               "[ZEMInformation7]\nZEMParams=USB\n";
    ASSERT_EQ(SetINIFile((kWork + config).c_str()), 0);
    const char* const kinds[] = {"serial", "serialh", "serialn", "wireless", "pccard", "tcpip", "usb"};
    const char* const modules[] = {"tools_lacks_checksum", "tools_lacks_rm", "zemlink_standin"};
    auto setAll = [](const std::string& name) {
        for (auto set : {SetSerialDLL, SetSerialHDLL, SetSerialNDLL, SetWirelessDLL, SetIsaDLL, SetTcp_IpDLL,
                         SetUsb98DLL, SetUsb2KDLL})
            ASSERT_EQ(set(name.c_str()), 0);
    };
    auto openAndClose = [](int16_t device) {
        LinkHandle link = 0;
        const int32_t result = InitZEM(&link, device);
        if (result == 0) {
            EXPECT_EQ(RestoreZEM(link), 0);
        }
        return result;
    };
    // An open and a close of each kind on the tracer and the stand-in lets
    // go of a tracer that an earlier refused open left in its slot.
    auto letGoOfTracers = [&] {
        setAll(kTracer);
        ConfigureTracer("module = zemlink_standin" + kSuffix + "\nlog = " + kLog + "\n");
        for (int16_t device = 1; device <= 7; ++device) EXPECT_EQ(openAndClose(device), 0) << device;
    };
    letGoOfTracers();
    int32_t direct[3][7];
    for (int m = 0; m < 3; ++m) {
        setAll(kHere + modules[m] + kSuffix);
        for (int k = 0; k < 7; ++k) direct[m][k] = openAndClose(static_cast<int16_t>(k + 1));
    }
    EXPECT_EQ(direct[0][2], 0) << "serial N accepts a module without ReadZEMChecksum";
    EXPECT_EQ(direct[0][0], ERR_MODULE);
    setAll(kTracer);
    for (int m = 0; m < 3; ++m) {
        for (int k = 0; k < 7; ++k) {
            SCOPED_TRACE(std::string(modules[m]) + ", " + kinds[k]);
            ConfigureTracer("module = " + std::string(modules[m]) + kSuffix + "\nlog = " + kLog + "\nkind = " +
                            kinds[k] + "\n");
            EXPECT_EQ(openAndClose(static_cast<int16_t>(k + 1)), direct[m][k]);
        }
    }
    letGoOfTracers();
    std::remove(config.c_str());
}

// Without its settings file, or unable to write its log, the tracer says
// so through the library's debug switch.
TEST(Tracer, SaysWhatItCannotDoThroughTheDebugSwitch) {
    const TracerDebugFile debugFile("tracer_debug.log");
    std::remove((kHere + "tools_tracer.ini").c_str());
    ASSERT_EQ(SetWirelessDLL(kTracer.c_str()), 0);
    LinkParams params{};
    LinkHandle link = 0;
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE) << "the serial slot: no module named";

    ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    ConfigureTracer("module = zemlink_standin" + kSuffix + "\nlog = no-such-folder/trace.log\n");
    EXPECT_EQ(RestoreCommLink(0), ERR_MODULE) << "the tracer reads its settings again only once let go";
    const std::string log = debugFile.Finish();
    EXPECT_NE(log.find("zemlink: tracer "), std::string::npos) << log;
    EXPECT_NE(log.find(": cannot read its settings file "), std::string::npos) << log;
    EXPECT_NE(log.find("tools_tracer.ini: "), std::string::npos) << log;
    EXPECT_NE(log.find("no real module named in "), std::string::npos) << log;

    // The tracer reads the switch once per load: let it go for the tests
    // behind, through a close that succeeds.
    ConfigureTracer("module = zemlink_standin" + kSuffix + "\nlog = " + kLog + "\n");
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    EXPECT_EQ(RestoreCommLink(link), 0);
    EXPECT_FALSE(IsModuleLoaded(kTracer));
}

// A log that cannot be written: the calls go on through the tracer, the
// debug switch says why there is no log, and no other file is written in
// its place. A path that does not fit is refused, not cut: the name cut
// by one character ("folder/x.lo") is another file's.
TEST(Tracer, ALogThatCannotBeWrittenLeavesTheCallsWorkingAndSaysWhy) {
    // Full paths: the tracer takes a relative one from its own folder.
    const std::string link = std::filesystem::absolute(kWork + "tracer_link.log").string();
    const std::string folder = std::filesystem::absolute(kWork + "tracer_long").string();
    MakeFolder(folder);
    std::string longName = folder + "/";
    while (longName.size() + 5 < 1100) longName += "./";
    longName.resize(1100 - 5, '/');
    longName += "x.log";
    struct Case {
        const char* what;
        std::string log, reason;
    } cases[] = {
        {"a folder", ".", "it is a folder"},
        {"a path that does not fit", longName, "its path is longer than 1023 characters"},
#if !defined(_WIN32)
        {"a symbolic link", link, "it is a symbolic link, which the switch does not follow"},
#endif
    };
#if !defined(_WIN32)
    std::remove(link.c_str());
    ASSERT_EQ(symlink("tracer_link_target.log", link.c_str()), 0);
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TracerDebugFile debugFile("tracer_log_debug.log");
        ConfigureTracer("module = zemlink_standin" + kSuffix + "\nlog = " + c.log + "\n");
        ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
        LinkParams params{};
        LinkHandle link = 0;
        EXPECT_EQ(InitCommLink(&link, &params), 0);
        EXPECT_EQ(InitDataLink(link, 0), 0);
        EXPECT_EQ(RestoreCommLink(link), 0);
        const std::string log = debugFile.Finish();
        const size_t at = log.find(": cannot write its log ");
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        ASSERT_GE(line.size(), c.reason.size());
        EXPECT_EQ(line.substr(line.size() - c.reason.size()), c.reason) << line;
    }
    for (const char* file : {"/x.lo", "/x.log"}) EXPECT_FALSE(std::ifstream(folder + file).good()) << folder + file;
    EXPECT_FALSE(std::ifstream(kWork + "tracer_link_target.log").good()) << "the link was followed";
}

// A last close that the real module refuses keeps it loaded, as the
// library keeps the tracer then; the close it answers with 0 lets it go.
TEST(Tracer, KeepsTheRealModuleWhenItRefusesTheLastClose) {
    const std::string real = ModulePath("zemlink_standin");
    ConfigureTracer("module = zemlink_standin" + kSuffix + "\nlog = " + kLog + "\n");
    ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
    LinkParams params{};
    LinkHandle link = 0;
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    Standin(real).ForceResult(EntryId::RestoreCommLink, 7);
    EXPECT_EQ(RestoreCommLink(link), 7);
    EXPECT_TRUE(IsModuleLoaded(kTracer)) << "the library keeps the tracer";
    EXPECT_TRUE(IsModuleLoaded(real)) << "the tracer keeps the real module";
    for (const std::string& line : LogLines()) EXPECT_EQ(line.find("let go of"), std::string::npos) << line;

    EXPECT_EQ(RestoreCommLink(link), 0);
    EXPECT_FALSE(IsModuleLoaded(real));
    EXPECT_FALSE(IsModuleLoaded(kTracer));
    ASSERT_FALSE(LogLines().empty());
    EXPECT_TRUE(std::regex_match(LogLines().back(), std::regex(kStart + "tracer: let go of .*zemlink_standin" + kSuffix)))
        << LogLines().back();
}

TEST(Tracer, CallsFromManyThreadsEachGetOneWholeLine) {
    ConfigureTracer("module = zemlink_standin" + kSuffix + "\nlog = " + kLog + "\n");
    ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
    LinkParams params{};
    params.Serial.ComPort = 2;
    LinkHandle link = 0;
    ASSERT_EQ(InitCommLink(&link, &params), 0);

    constexpr int kThreads = 4, kCalls = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([link, t] {
            for (int i = 0; i < kCalls; ++i) EXPECT_EQ(CheckDataLink(link, 0x100 + t), 0);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(RestoreCommLink(link), 0);

    const std::vector<std::string> lines = LogLines();
    int counts[kThreads] = {};
    const std::regex check(kCall + R"(CheckDataLink\(instance=1, a=0x0*10([0-3])\) = 0)" + kTook);
    int checks = 0;
    for (const std::string& line : lines) {
        if (line.find("CheckDataLink") == std::string::npos) continue;
        ++checks;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, check)) << line;
        ++counts[std::stoi(match[1])];
    }
    EXPECT_EQ(checks, kThreads * kCalls);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[t], kCalls) << "thread " << t;
}

// Settings files as an integrator writes them on Windows: saved by
// Notepad with a byte-order mark or as UTF-16, paths in quotes, a key
// misspelt; and a real module that leads back to the tracer or the
// library, which would call itself without end. Each open answers as
// the first line it logs says why.
TEST(Tracer, ReadsSettingsAsWrittenAndRefusesAModuleThatLeadsBack) {
    const std::string standin = "zemlink_standin" + kSuffix;
    const std::string plain = "module = " + standin + "\r\nlog = " + kLog + "\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : plain) utf16 += std::string{c, '\0'};
#if defined(_WIN32)
    const std::string library = "zemlink.dll";
#else
    const std::string library = "libzemlink.so.0";
#endif
    // A second tracer file, whose settings name the first one back (a
    // loop) or a real module (a chain).
    const std::string other = "tools_tracer_other" + kSuffix;
    const std::string otherSettings = kHere + "tools_tracer_other.ini";
    const std::string anotherTracer = "tracer: .*" + other + " is another zemlink tracer, not a real module: .*; "
                                      "every call answers 41";
    struct Case {
        const char* what;
        std::string settings;
        int32_t expected;
        std::string firstLine;  // pattern of the log's first line, behind the time
        std::string behind = "";  // the second tracer's settings
    } cases[] = {
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + plain, 0, "tracer: loaded .*" + standin},
        {"UTF-16 text", utf16, 0, "tracer: loaded .*" + standin},
        {"paths in quotes", "module = \"" + standin + "\"\nlog = \"" + kLog + "\"\n", 0,
         "tracer: loaded .*[\\\\/]" + standin},
        {"a misspelt key", "modul = " + standin + "\nlog = " + kLog + "\n[tracer]\n; a comment\n", ERR_MODULE,
         "tracer: .*tools_tracer.ini: ignored line 1 \"modul = " + standin +
             "\", which set none of module, log, kind"},
        {"the tracer itself", "module = tools_tracer" + kSuffix + "\nlog = " + kLog + "\n", ERR_MODULE,
         "tracer: .*tools_tracer" + kSuffix + " is this tracer itself, not a real module: .*; every call answers 41"},
        {"the library", "module = " + library + "\nlog = " + kLog + "\n", ERR_MODULE,
         "tracer: .*" + library + " is the zemlink library, not a real module: .*; every call answers 41"},
        // As the library's own opens judge it.
        {"a copy of the library", "module = " + std::filesystem::absolute(CopyOfTheLibrary()).string() + "\nlog = " +
                                      kLog + "\n",
         ERR_MODULE, "tracer: .*zemlink_copy" + kSuffix + " is the zemlink library, not a real module: .*; every call answers 41"},
        {"another tracer naming this one", "module = " + other + "\nlog = " + kLog + "\n", ERR_MODULE, anotherTracer,
         "module = tools_tracer" + kSuffix + "\nlog = other.log\n"},
        {"another tracer before the real module", "module = " + other + "\nlog = " + kLog + "\n", ERR_MODULE,
         anotherTracer, plain},
#if defined(_WIN32)
        // The system's words for its error number, the file for its "%1".
        {"a file that is no module", "module = tools_tracer.ini\nlog = " + kLog + "\n", ERR_MODULE,
         "tracer: cannot load .*tools_tracer.ini: error 193: [^;]*tools_tracer.ini[^;]*; every call answers 41"},
#endif
        {"again as it should be", plain, 0, "tracer: loaded .*" + standin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tracer that refused an open keeps its log open (Windows then
        // keeps the file): the lines of this case are those behind.
        ConfigureTracer(c.settings);
        std::remove(otherSettings.c_str());
        if (!c.behind.empty()) std::ofstream(otherSettings, std::ios::binary) << c.behind;
        const size_t before = LogLines().size();
        ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
        LinkParams params{};
        LinkHandle link = 0;
        EXPECT_EQ(InitCommLink(&link, &params), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(RestoreCommLink(link), 0);
        }
        const std::vector<std::string> lines = LogLines();
        ASSERT_GT(lines.size(), before);
        EXPECT_TRUE(std::regex_match(lines[before], std::regex(kStart + c.firstLine))) << lines[before];
    }
    std::remove(otherSettings.c_str());
}

#if !defined(_WIN32)
// A settings file that is a pipe nothing writes to: answered at once, as
// a file that cannot be read.
TEST(Tracer, ASettingsFileThatIsAPipeIsAnsweredAtOnce) {
    const std::string settings = kHere + "tools_tracer.ini";
    std::remove(settings.c_str());
    std::remove((kHere + kLog).c_str());
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
    LinkParams params{};
    LinkHandle link = 0;
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    std::remove(settings.c_str());
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(kStart + "tracer: no real module named in .*tools_tracer.ini, "
                                                               "which cannot be read: it is not a regular file; every "
                                                               "call answers 41")))
        << lines[0];
}
#endif

TEST(Tracer, WithoutARealModuleEveryCallAnswersModuleError) {
    // Left last: a module whose open and close fail stays loaded.
    ConfigureTracer("module = no_such_module" + kSuffix + "\nlog = " + kLog + "\n");
    ASSERT_EQ(SetSerialDLL(kTracer.c_str()), 0);
    LinkParams params{};
    LinkHandle link = 0;
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    EXPECT_EQ(RestoreCommLink(0), ERR_MODULE);
    ExpectLines(LogLines(), {
        kStart + "tracer: cannot load .*no_such_module" + kSuffix + ": .*; every call answers 41",
        kCall + R"(InitCommLink\(link=[^,]+, params=[^)]+\) = 41; no real module)",
        kCall + R"(RestoreCommLink\(instance=0\) = 41; no real module)",
    });
}

}  // namespace
}  // namespace zem::test
