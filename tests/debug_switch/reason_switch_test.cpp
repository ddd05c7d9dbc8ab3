// SPDX-License-Identifier: Apache-2.0
// The reasons beside the debug switch, on the library's own code: the
// lines are made for a callback or for kept reasons whether or not the
// switch is set, and for nobody when neither is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/debug_log.hpp"
#include "tests/support/debug_switch.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"
#include "zemlink_reasons.h"

namespace zem::test {
namespace {

// Takes the library's lines into a vector that the test passes as the callback's context. The test
// runs the same failing serial open under five settings of switch, callback and kept reasons.
// After each open it looks for the refusal in three places: the vector, the thread's last reason
// and the log file.
void ZEM_CALL Collect(void* context, const char* line) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

class ReasonSwitch : public DebugLogFile {
protected:
    ReasonSwitch() : DebugLogFile("reason_switch_test.log") {}
    // Runs even when an ASSERT ends the test early, so the library does not keep a callback whose
    // context was a vector local to the loop.
    ~ReasonSwitch() override {
        SetReasonCallback(nullptr, nullptr);
        KeepLastReasons(0);
    }
};

TEST_F(ReasonSwitch, LinesAreMadeOnlyForSomeoneWhoTakesThem) {
    struct Case {
        const char* what;
        const char* debugSwitch;
        bool callback, keep, listening;
    };
    // The cases hold bare pointers into this string, so it must outlive them.
    const std::string log = logFile_;
    const Case cases[] = {
        {"nothing asked for", nullptr, false, false, false},
        {"the switch alone", log.c_str(), false, false, true},
        {"a callback, the switch unset", nullptr, true, false, true},
        {"reasons kept, the switch unset", nullptr, false, true, true},
        {"a callback and the switch", log.c_str(), true, false, true},
    };
    const std::string missing = kHere + "no_such_module" + kSuffix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDebugSwitch(c.debugSwitch);
        ClearLog();
        std::vector<std::string> heard;
        ASSERT_EQ(SetReasonCallback(c.callback ? &Collect : nullptr, &heard), 0);
        ASSERT_EQ(KeepLastReasons(c.keep ? 1 : 0), 0);
        // One taker is enough: the switch, a callback or kept reasons each turn this on, and only
        // the first case leaves it off.
        EXPECT_EQ(DebugLogOn(), c.listening);

        // Naming a missing module succeeds; the failure comes from the open below, which tries to
        // load it.
        ASSERT_EQ(::SetSerialDLL(missing.c_str()), 0);
        LinkHandle link = 0;
        uint8_t block[ZEM_LINK_PARAMS_SIZE] = {1};
        EXPECT_EQ(InitCommLink(&link, block), ERR_MODULE);
        char reason[4096];
        ReadLastReason(reason, sizeof(reason));

        // Stops at the colon, as the loader's own message follows.
        const std::string start = "InitCommLink (serial): cannot load module \"" + missing + "\": ";
        const bool heardIt = std::any_of(heard.begin(), heard.end(),
                                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        EXPECT_EQ(heardIt, c.callback);
        if (!c.callback) EXPECT_TRUE(heard.empty());
        if (c.keep) EXPECT_EQ(std::string(reason).rfind(start, 0), 0u) << reason;
        else EXPECT_STREQ(reason, "");
        const std::string written = ReadLog();
        if (c.debugSwitch == nullptr) EXPECT_EQ(written, "");
        else ExpectHas(written, start);
        // The added newline makes the match reach the end of the written line, so a log line that
        // runs on past the heard text fails.
        if (c.debugSwitch != nullptr)
            for (const std::string& line : heard) ExpectHas(written, line + "\n");
    }
}

}  // namespace
}  // namespace zem::test
