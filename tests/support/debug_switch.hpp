// SPDX-License-Identifier: Apache-2.0
// The debug switch for tests on the real loader: each test logs to a file
// of its own and leaves the switch unset.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/debug_log.hpp"
#include "core/module_names.hpp"
#include "core/platform.hpp"
#include "tests/support/debug_variable.hpp"

namespace zem::test {

// Null unsets ZEMLINK_DEBUG; the library reads it anew at its next event.
inline void SetDebugSwitch(const char* value) {
    SetDebugVariable(value);
    ResetDebugLogForTesting();
}

// A fixture whose tests log to logFile, read back with ReadLog (in text
// mode: lines end as the system's text files do).
class DebugLogFile : public ::testing::Test {
protected:
    explicit DebugLogFile(std::string logFile) : logFile_(std::move(logFile)) {
        UsePlatform(nullptr);
        std::remove(logFile_.c_str());
        SetDebugSwitch(logFile_.c_str());
    }
    ~DebugLogFile() override {
        SetDebugSwitch(nullptr);
        RestoreDefaultNamesForTesting();
        std::remove(logFile_.c_str());
    }
    std::string ReadLog() const {
        std::ifstream in(logFile_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void ClearLog() const { std::remove(logFile_.c_str()); }

    const std::string logFile_;
};

inline void ExpectHas(const std::string& log, const std::string& part) {
    EXPECT_NE(log.find(part), std::string::npos) << "no \"" << part << "\" in the log:\n" << log;
}
inline void ExpectLacks(const std::string& log, const std::string& part) {
    EXPECT_EQ(log.find(part), std::string::npos) << "\"" << part << "\" in the log:\n" << log;
}

}  // namespace zem::test
