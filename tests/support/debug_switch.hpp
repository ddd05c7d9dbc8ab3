// SPDX-License-Identifier: Apache-2.0
// The debug switch for tests on the real loader: each test logs to a file
// of its own and leaves the switch unset.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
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

// The stamp that starts every debug line: "[process:thread date time] ".
inline const std::regex& DebugStamp() {
    static const std::regex stamp(R"(^\[[0-9]+:[0-9]+ [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}\] )",
                                  std::regex::multiline);
    return stamp;
}

// Debug output with the stamp taken off each line that has one, so that a
// test compares what the line says.
inline std::string WithoutStamps(const std::string& text) { return std::regex_replace(text, DebugStamp(), ""); }

// A fixture whose tests log to logFile, read back with ReadLog (in text
// mode: lines end as the system's text files do; the stamps taken off).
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
        return WithoutStamps(text.str());
    }
    // Emptied in place: the library keeps the file open.
    void ClearLog() const { std::ofstream(logFile_, std::ios::trunc); }

    const std::string logFile_;
};

inline void ExpectHas(const std::string& log, const std::string& part) {
    EXPECT_NE(log.find(part), std::string::npos) << "no \"" << part << "\" in the log:\n" << log;
}
inline void ExpectLacks(const std::string& log, const std::string& part) {
    EXPECT_EQ(log.find(part), std::string::npos) << "\"" << part << "\" in the log:\n" << log;
}

}  // namespace zem::test
