// SPDX-License-Identifier: Apache-2.0
// The config command's values, read ahead in batches. A report of many
// devices makes the library's reader read thousands of values, each by a
// pass over the file; in place of the platform, this answers them from
// batches that the platform's reader answers in one pass each. What to
// read is learnt by running the report: a run whose values were not all
// held records what it missed (and gets the defaults), the missed values
// are read in one batch per file, and the report runs again, until a run
// misses nothing. Where the platform has no batch reader (Windows), the
// values are read one at a time, as without this.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/platform.hpp"

namespace zem::inspect {

class ConfigReadAhead final : public Platform {
public:
    // Puts itself in place of the current platform; the destructor puts
    // that one back.
    ConfigReadAhead();
    ~ConfigReadAhead();
    ConfigReadAhead(const ConfigReadAhead&) = delete;
    ConfigReadAhead& operator=(const ConfigReadAhead&) = delete;

    // Runs report until a run misses no value, or, after a few runs (or
    // at once without a batch reader), once more reading what it misses.
    template <typename Run>
    auto Complete(Run run) {
        for (int round = 0; round < kRounds && batches_; ++round) {
            missed_.clear();
            recording_ = true;
            auto report = run();
            recording_ = false;
            if (missed_.empty()) return report;
            ReadMissed();
        }
        return run();
    }

    ModuleHandle OpenModule(const char* fileName) override { return base_.OpenModule(fileName); }
    EntryAddress FindEntry(ModuleHandle module, const char* name) override { return base_.FindEntry(module, name); }
    void CloseModule(ModuleHandle module) override { base_.CloseModule(module); }
    VersionInfo QueryVersion() override { return base_.QueryVersion(); }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char* fileName) override;
    bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* fileName) override {
        return base_.ReadProfileStrings(reads, count, fileName);
    }
    void DescribeLoadFailure(const char* fileName, char* out, uint32_t size) override {
        base_.DescribeLoadFailure(fileName, out, size);
    }
    void ModulePath(ModuleHandle module, char* out, uint32_t size) override { base_.ModulePath(module, out, size); }
    bool BindsModulesToThemselves() override { return base_.BindsModulesToThemselves(); }

private:
    // Three runs learn the adapter and device entries, then the "DI"
    // replacements and the long values; a fourth would be rare.
    static constexpr int kRounds = 4;

    struct Lookup {
        std::string file, section, key, fallback;
        uint32_t size;
    };
    static std::string KeyOf(const char* file, const char* section, const char* key, const char* fallback,
                             uint32_t size);
    void ReadMissed();

    Platform& base_;
    bool batches_;          // the platform reads a batch in one pass
    bool recording_ = false;
    std::unordered_map<std::string, std::string> held_;  // the values read, by lookup
    std::unordered_map<std::string, Lookup> missed_;     // by lookup
};

}  // namespace zem::inspect
