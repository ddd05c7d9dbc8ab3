// SPDX-License-Identifier: Apache-2.0
// A fake operating system for the unit tests: it loads fake modules from a
// table instead of files and records every request, so that each state and
// failure of the module lifecycle can be driven and observed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/entry_ids.hpp"
#include "core/platform.hpp"

namespace zem::test {

inline constexpr int kFakeModuleCount = 8;

// One call that reached a fake module entry.
struct FakeCall {
    int module;  // index of the fake module
    EntryId entry;
    std::vector<uint64_t> args;  // the instance (or the two open pointers) first
    uint16_t blockWord = 0;      // an open's first word of the block, as the entry found it
};

class FakePlatform final : public Platform {
public:
    FakePlatform();
    ~FakePlatform();

    // A file the loader can load, lacking the given entries. Each file is
    // its own module, with entry addresses of its own.
    int AddModule(const std::string& file, const std::set<std::string>& missing = {});

    // What an entry of a module answers from now on. For an open entry 0
    // means: write the next instance number and succeed.
    void SetResult(const std::string& file, EntryId entry, int32_t result);
    // The instance number the module's next successful open writes.
    void SetNextInstance(const std::string& file, uint16_t instance);
    // What the module's failing opens write into the handle word (by
    // default they leave it alone).
    void SetFailedOpenWrite(const std::string& file, uint16_t word);

    // An export besides the 60 entries.
    void AddExport(const std::string& file, const std::string& name, EntryAddress address);
    // Whether ModulePath answers with the module's file name (else, as by
    // default, with nothing).
    bool reportsPaths = false;

    bool IsLoaded(const std::string& file) const;
    int ModuleIndex(const std::string& file) const;

    std::vector<std::string> loads;  // every name that reached the loader
    std::vector<std::string> frees;  // every module freed, by file name
    std::vector<FakeCall> calls;     // every module entry called
    // Run in every module entry once its call is recorded (null: nothing);
    // it may throw, as a C++ module's entry might.
    void (*inEntry)(const FakeCall& call) = nullptr;
    VersionInfo version;             // what the version query reports

    // Profile reads are answered from this map: key "section/key".
    std::map<std::string, std::string> profile;
    std::vector<std::string> profileFiles;  // file names that were read, one value each
    // Whether batches of reads are answered (in one pass each, as the Linux
    // reader does), and the passes made.
    bool answersBatches = false;
    int batchPasses = 0;

    ModuleHandle OpenModule(const char* fileName) override;
    EntryAddress FindEntry(ModuleHandle module, const char* name) override;
    void CloseModule(ModuleHandle module) override;
    void ModulePath(ModuleHandle module, char* out, uint32_t size) override;
    VersionInfo QueryVersion() override { return version; }
    uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                               const char* fileName) override;
    bool ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* fileName) override;

    struct Module {
        std::string file;
        std::set<std::string> missing;
        std::map<std::string, EntryAddress> exports;
        int references = 0;
        int32_t results[kEntryCount] = {};
        uint16_t nextInstance = 1;
        bool writesOnFailure = false;
        uint16_t failureWord = 0;
    };
    Module modules[kFakeModuleCount];
    int moduleCount = 0;

private:
    FakePlatform* previous_;
};

// The fake that is in use, for the fake entries.
FakePlatform& ActiveFake();

}  // namespace zem::test

#include <gtest/gtest.h>

namespace zem::test {

// Every slot Unloaded, every cell empty, the built-in names back.
void ResetLibraryState();

// A test on the fake loader, starting from a library as freshly loaded.
class FakeLoaderTest : public ::testing::Test {
protected:
    FakeLoaderTest() { ResetLibraryState(); }
    ~FakeLoaderTest() override { ResetLibraryState(); }
    FakePlatform fake;
};

}  // namespace zem::test
