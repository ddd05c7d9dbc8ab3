// SPDX-License-Identifier: Apache-2.0
// The reasons of zemlink_reasons.h, as an application gets them from the
// real library: each refusal reaches the callback and the calling
// thread's last reason as the very line the debug switch writes; other
// lines are no refusal; a thread never sees another thread's reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/debug_variable.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"
#include "zemlink.hpp"
#include "zemlink_reasons.h"

namespace zem::test {
namespace {

// The debug switch's file; the library reads the switch at its first open.
const std::string kLog = "reason_test.log";

struct Heard {
    std::thread::id thread;
    std::string line;
};

// What the callback heard, from any thread.
class Listener {
public:
    static void ZEM_CALL Hear(void* context, const char* line) {
        auto* self = static_cast<Listener*>(context);
        const std::lock_guard<std::mutex> hold(self->lock_);
        self->heard_.push_back({std::this_thread::get_id(), line});
    }
    std::vector<Heard> Take() {
        const std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(heard_, {});
    }

private:
    std::mutex lock_;
    std::vector<Heard> heard_;
};

std::string LastReason() {
    char text[4096];
    const int32_t length = ReadLastReason(text, sizeof(text));
    EXPECT_EQ(static_cast<size_t>(length), std::string(text).size());
    return text;
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int32_t OpenSerial(const std::string& module) {
    EXPECT_EQ(::SetSerialDLL(module.c_str()), 0);
    LinkHandle link = 0;
    uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
    return InitCommLink(&link, block);
}

int32_t OpenDevice(const std::string& config, int16_t device) {
    EXPECT_EQ(::SetINIFile(config.c_str()), 0);
    LinkHandle link = 0;
    return InitZEM(&link, device);
}

class Reasons : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetDebugVariable(kLog.c_str()); }

    void SetUp() override {
        ASSERT_EQ(SetReasonCallback(&Listener::Hear, &listener), 0);
        ASSERT_EQ(KeepLastReasons(1), 0);
        logStart = ReadFile(kLog).size();
    }
    void TearDown() override {
        EXPECT_EQ(SetReasonCallback(nullptr, nullptr), 0);
        EXPECT_EQ(KeepLastReasons(0), 0);
    }
    // The lines the switch wrote during the test.
    std::string NewLog() const { return ReadFile(kLog).substr(logStart); }

    Listener listener;
    size_t logStart = 0;
};

struct Refusal {
    const char* what;
    std::function<int32_t()> call;
    int32_t result;
    std::string start;  // of the refusal's line
    std::string part;   // further in it
};

TEST_F(Reasons, EachRefusalIsTheLineTheSwitchWrites) {
    const std::string missing = kHere + "no_such_module" + kSuffix;
    const std::string lacking = ModulePath("tools_lacks_checksum");
    const std::string noConfig = kWork + "no_such.ini";
    const std::vector<Refusal> cases = {
        {"a module that does not load", [&] { return OpenSerial(missing); }, ERR_MODULE,
         "InitCommLink (serial): cannot load module \"" + missing + "\": ", "; the open returns 41"},
        // Serial requires ReadZEMChecksum; the unload that follows is no refusal.
        {"a missing entry", [&] { return OpenSerial(lacking); }, ERR_MODULE,
         "InitCommLink (serial): refused module \"" + lacking + "\": lacks ReadZEMChecksum", "the open returns 41"},
        {"a missing configuration file", [&] { return OpenDevice(noConfig, 3); }, ERR_BAD_CONFIG,
         "InitZEM (device 3): device entry [DeviceInformation3] of ", "cannot be opened"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        logStart = ReadFile(kLog).size();
        ASSERT_EQ(KeepLastReasons(1), 0);
        EXPECT_EQ(c.call(), c.result);

        const std::string reason = LastReason();
        EXPECT_EQ(reason.rfind(c.start, 0), 0u) << reason;
        EXPECT_NE(reason.find(c.part), std::string::npos) << reason;
        // The switch's line ends with the same text.
        const std::string log = NewLog();
        EXPECT_NE(log.find(reason + "\n"), std::string::npos) << "reason: " << reason << "\nlog:\n" << log;
        // The callback heard every line the switch wrote, the reason among them.
        std::string heard;
        bool heardReason = false;
        for (const Heard& h : listener.Take()) {
            EXPECT_EQ(h.thread, std::this_thread::get_id());
            EXPECT_NE(log.find(h.line + "\n"), std::string::npos) << h.line;
            heardReason = heardReason || h.line == reason;
            heard += h.line + "\n";
        }
        EXPECT_TRUE(heardReason) << heard;
        EXPECT_EQ(static_cast<size_t>(std::count(log.begin(), log.end(), '\n')),
                  static_cast<size_t>(std::count(heard.begin(), heard.end(), '\n')))
            << "log:\n" << log << "heard:\n" << heard;
    }
}

// The opens and closes that succeed leave no last reason, though the
// callback hears their lines.
TEST_F(Reasons, LinesOfSuccessAreNoRefusal) {
    ASSERT_EQ(::SetSerialDLL(ModulePath("zemlink_standin").c_str()), 0);
    LinkHandle link = 0;
    SerialParams params{};
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    EXPECT_EQ(RestoreCommLink(link), 0);
    EXPECT_EQ(ReadLastReason(nullptr, 0), 0);
    EXPECT_EQ(LastReason(), "");
    EXPECT_GE(listener.Take().size(), 3u) << "the load, the open and the close";
}

TEST_F(Reasons, AReasonThatDoesNotFitIsCutAndItsLengthGiven) {
    EXPECT_EQ(OpenSerial(kHere + "no_such_module" + kSuffix), ERR_MODULE);
    const std::string reason = LastReason();
    ASSERT_GT(reason.size(), 8u);
    EXPECT_EQ(ReadLastReason(nullptr, 0), static_cast<int32_t>(reason.size()));
    char small[8];
    memset(small, 'x', sizeof(small));
    EXPECT_EQ(ReadLastReason(small, sizeof(small)), static_cast<int32_t>(reason.size()));
    EXPECT_EQ(std::string(small), reason.substr(0, 7));
    char exact[4096];
    EXPECT_EQ(ReadLastReason(exact, static_cast<uint32_t>(reason.size())), static_cast<int32_t>(reason.size()));
    EXPECT_EQ(std::string(exact), reason.substr(0, reason.size() - 1));
    // KeepLastReasons forgets this thread's reason.
    ASSERT_EQ(KeepLastReasons(1), 0);
    EXPECT_EQ(LastReason(), "");
}

// A control byte of a name reaches the application escaped, as the switch
// writes it: a reason shown raw cannot drive the terminal.
TEST_F(Reasons, ControlBytesArriveEscaped) {
    EXPECT_EQ(OpenSerial(kHere + "no\x1b[31m" + kSuffix), ERR_MODULE);
    const std::string reason = LastReason();
    EXPECT_NE(reason.find("no\\x1b[31m"), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\x1b'), std::string::npos) << reason;
    const std::vector<Heard> heard = listener.Take();
    ASSERT_FALSE(heard.empty());
    for (const Heard& h : heard) EXPECT_EQ(h.line.find('\x1b'), std::string::npos) << h.line;
}

TEST_F(Reasons, NoLineReachesACallbackNoLongerRegisteredOrReasonsNoLongerKept) {
    ASSERT_EQ(SetReasonCallback(nullptr, &listener), 0);
    ASSERT_EQ(KeepLastReasons(0), 0);
    EXPECT_EQ(OpenSerial(kHere + "no_such_module" + kSuffix), ERR_MODULE);
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_EQ(LastReason(), "");
    // The switch still writes.
    EXPECT_NE(NewLog().find("cannot load module"), std::string::npos);
}

// Each thread keeps its own: the reason of one is never another's last,
// and each line reaches the callback on the thread of its event.
TEST_F(Reasons, EachThreadHasItsOwnLastReason) {
    const std::string missing = kHere + "no_such_module" + kSuffix;
    EXPECT_EQ(OpenSerial(missing), ERR_MODULE);
    const std::string mine = LastReason();
    listener.Take();

    std::string otherBefore, otherAfter;
    std::thread::id otherId;
    std::thread other([&] {
        otherId = std::this_thread::get_id();
        otherBefore = LastReason();
        // No PC card link is open, so no module's close can be called.
        otherAfter = RestorePCCard(static_cast<LinkHandle>(KIND_PCCARD)) == ERR_MODULE ? LastReason() : "no 41";
    });
    other.join();
    EXPECT_EQ(otherBefore, "");
    EXPECT_NE(otherAfter.find("RestorePCCard (PC card): close of handle 0x8000 returned 41"), std::string::npos)
        << otherAfter;
    EXPECT_EQ(LastReason(), mine);
    const std::vector<Heard> heard = listener.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].thread, otherId);
    EXPECT_EQ(heard[0].line, otherAfter);
}

// Many threads at once, each refused with a name of its own: each reads
// back its own reason.
TEST_F(Reasons, ThreadsAtOnceReadTheirOwnReasons) {
    constexpr int kThreads = 8;
    std::vector<std::string> reasons(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([i, &reasons] {
            const std::string name = kWork + "no_such_" + std::to_string(i) + ".ini";
            for (int round = 0; round < 20; ++round) {
                // SetINIFile is process-wide: the name each thread reads is
                // in its own reason, whichever name it got.
                if (OpenDevice(name, static_cast<int16_t>(10 + i)) != ERR_BAD_CONFIG) return;
                reasons[i] = LastReason();
                if (reasons[i].rfind("InitZEM (device " + std::to_string(10 + i) + ")", 0) != 0) return;
            }
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(reasons[i].rfind("InitZEM (device " + std::to_string(10 + i) + "): ", 0), 0u) << reasons[i];
}

// A callback replaced while other threads' lines are on their way: each
// line reaches a callback with that callback's own context.
struct Tagged {
    std::atomic<int> lines{0};
    std::atomic<int> strangers{0};
};
Tagged g_first, g_second;
void ZEM_CALL HearFirst(void* context, const char*) {
    ++g_first.lines;
    if (context != &g_first) ++g_first.strangers;
}
void ZEM_CALL HearSecond(void* context, const char*) {
    ++g_second.lines;
    if (context != &g_second) ++g_second.strangers;
}

TEST_F(Reasons, ACallbackAlwaysGetsItsOwnContext) {
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            while (!done) ::SetINIFile(nullptr);  // refused: one line each
        });
    for (int flip = 0; g_first.lines < 500 || g_second.lines < 500; ++flip) {
        if (flip % 2 == 0) SetReasonCallback(&HearFirst, &g_first);
        else SetReasonCallback(&HearSecond, &g_second);
        std::this_thread::yield();
    }
    done = true;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(g_first.strangers, 0);
    EXPECT_EQ(g_second.strangers, 0);
}

// zem::Link: a failed open's error carries the reason, and so does the
// text of the exception value() throws.
TEST_F(Reasons, TheCppErrorCarriesTheReason) {
    const std::string missing = kHere + "no_such_module" + kSuffix;
    ASSERT_FALSE(zem::SetSerialDLL(missing));
    // An older refusal on the thread is not taken for the open's.
    ASSERT_FALSE(zem::SetINIFile(kWork + "no_such.ini"));
    EXPECT_EQ(zem::Link::FromConfig(3).error(), zem::errc::bad_config);

    auto opened = zem::Link::Serial(SerialParams{});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), zem::errc::module);
    const std::string reason = LastReason();
    EXPECT_EQ(opened.error().reason(), reason);
    EXPECT_EQ(reason.rfind("InitCommLink (serial): cannot load module \"" + missing + "\": ", 0), 0u) << reason;
#if defined(__cpp_exceptions)
    try {
        (void)std::move(opened).value();
        ADD_FAILURE() << "value() did not throw";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), zem::errc::module);
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(e.code().message()), std::string::npos) << e.what();
    }
#endif
}

// A forwarded call that reaches the module makes no line; one the library
// refuses itself is a refusal like any other.
TEST_F(Reasons, OnlyARefusedForwardMakesALine) {
    ASSERT_EQ(::SetSerialDLL(ModulePath("zemlink_standin").c_str()), 0);
    LinkHandle link = 0;
    SerialParams params{};
    ASSERT_EQ(InitCommLink(&link, &params), 0);
    listener.Take();
    EXPECT_EQ(InitDataLink(link, 0), 0);
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_EQ(ReadLastReason(nullptr, 0), 0);

    EXPECT_EQ(LoadMailBoxExt(link, 0), ERR_BAD_HANDLE);
    const std::string reason = LastReason();
    char head[64];
    snprintf(head, sizeof(head), "LoadMailBoxExt: handle 0x%04x refused with 33", static_cast<unsigned>(link));
    EXPECT_EQ(reason.rfind(head, 0), 0u) << reason;
    const std::vector<Heard> heard = listener.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].line, reason);
    EXPECT_EQ(RestoreCommLink(link), 0);
}

}  // namespace
}  // namespace zem::test
