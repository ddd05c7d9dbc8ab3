// SPDX-License-Identifier: Apache-2.0
#include "tests/support/fake_platform.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/entry_table.hpp"
#include "core/environment_overrides.hpp"
#include "core/module_lifecycle.hpp"
#include "core/module_names.hpp"
#include "zemlink_entries.h"

namespace zem::test {

namespace {

// Plays the operating system for the library under test: modules come from a fixed array, and
// requests are answered from what the test has set up. OpenModule hands out the address of an
// array element as the module handle, and FindEntry turns that address back into an index to pick
// the module's own row of entry functions. When the library calls such a function, it finds the
// fake through g_active, records the call and returns the result set for that module and entry. An
// entry may therefore run only while a FakePlatform exists, and fakes must be destroyed in the
// reverse order of their making.
FakePlatform* g_active = nullptr;

template <typename... Args>
int32_t Called(int module, EntryId entry, Args... args) {
    FakePlatform& fake = ActiveFake();
    fake.calls.push_back({module, entry, {static_cast<uint64_t>(args)...}});
    // The call is recorded first, so it stays in the list even if the hook throws. The hook's
    // reference points into the vector and holds only until another call is added.
    if (fake.inEntry != nullptr) fake.inEntry(fake.calls.back());
    return fake.modules[module].results[EntryIndex(entry)];
}

template <int M, EntryId id>
int32_t OpenCalled(LinkHandle* link, void* params) {
    const int32_t result = Called(M, id, reinterpret_cast<uintptr_t>(link), reinterpret_cast<uintptr_t>(params));
    // Copied after Called returns, so the inEntry hook still sees blockWord as 0.
    if (params != nullptr) memcpy(&ActiveFake().calls.back().blockWord, params, sizeof(uint16_t));
    FakePlatform::Module& module = ActiveFake().modules[M];
    // Only a successful open uses up a number: from the default of 1, a success, a failure and a
    // success give 1, nothing and 2.
    if (result == 0 && link != nullptr) *link = static_cast<LinkHandle>(module.nextInstance++);
    if (result != 0 && link != nullptr && module.writesOnFailure) *link = static_cast<LinkHandle>(module.failureWord);
    return result;
}

// Every entry, once for each fake module, so that each module has entry
// addresses of its own and a call shows which module it reached.
#define FAKE_BODY_Open(name) return OpenCalled<M, EntryId::name>(link, params);
#define FAKE_BODY_ARGS(name, shape) return Called(M, EntryId::name, ZEM_ARGS_##shape);
#define FAKE_BODY_None(name) FAKE_BODY_ARGS(name, None)
#define FAKE_BODY_W32(name) FAKE_BODY_ARGS(name, W32)
#define FAKE_BODY_W32_W16_W16(name) FAKE_BODY_ARGS(name, W32_W16_W16)
#define FAKE_BODY_W32_W8(name) FAKE_BODY_ARGS(name, W32_W8)
#define FAKE_BODY_W32_W16(name) FAKE_BODY_ARGS(name, W32_W16)
#define FAKE_BODY_W8(name) FAKE_BODY_ARGS(name, W8)
#define FAKE_BODY_W8_W32(name) FAKE_BODY_ARGS(name, W8_W32)
// The shape picks the body by token pasting: W32_W8 leads to FAKE_BODY_W32_W8, which passes
// ZEM_ARGS_W32_W8 on to Called, while Open goes to OpenCalled. A new shape needs a FAKE_BODY_
// macro of its own.
#define FAKE_ENTRY(name, group, shape) \
    template <int M>                   \
    int32_t ZEM_CALL Fake##name(ZEM_PARAMS_##shape) { FAKE_BODY_##shape(name) }
ZEM_ENTRIES(FAKE_ENTRY)

template <int M>
const EntryAddress kRow[kEntryCount] = {
#define FAKE_ADDRESS(name, group, shape) reinterpret_cast<EntryAddress>(&Fake##name<M>),
    ZEM_ENTRIES(FAKE_ADDRESS)
};

// The module number is a template argument and must be a constant, so the rows are written out;
// raising kFakeModuleCount means adding rows here, or the new ones stay null.
const EntryAddress* const kRows[kFakeModuleCount] = {kRow<0>, kRow<1>, kRow<2>, kRow<3>,
                                                     kRow<4>, kRow<5>, kRow<6>, kRow<7>};

// FindEntry uses this index as the column in kRow, so kEntries must keep the order of ZEM_ENTRIES.
int EntryIndexOf(const char* name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (strcmp(kEntries[i].name, name) == 0) return i;
    return -1;
}

}  // namespace

FakePlatform& ActiveFake() { return *g_active; }

// FakeLoaderTest runs this in its constructor and destructor bodies, both times while its fake
// member is alive and in use.
void ResetLibraryState() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        ClearEntryRow(static_cast<ModuleSlot>(slot));
        StateOf(static_cast<ModuleSlot>(slot)) = {};
    }
    RestoreDefaultNamesForTesting();
    ReadOverridesAgainForTesting();
}

FakePlatform::FakePlatform() : previous_(g_active) {
    g_active = this;
    UsePlatform(this);
}

// A fake made inside a test that already has one hands the loader back.
FakePlatform::~FakePlatform() {
    g_active = previous_;
    UsePlatform(previous_);
}

// The index returned is the one that FakeCall::module reports. There is room for kFakeModuleCount
// modules.
int FakePlatform::AddModule(const std::string& file, const std::set<std::string>& missing) {
    EXPECT_LT(moduleCount, kFakeModuleCount);
    modules[moduleCount].file = file;
    modules[moduleCount].missing = missing;
    return moduleCount++;
}

int FakePlatform::ModuleIndex(const std::string& file) const {
    for (int i = 0; i < moduleCount; ++i)
        if (modules[i].file == file) return i;
    return -1;
}

// The file must have been added with AddModule before; the same holds for the other setters that
// take a file name.
void FakePlatform::SetResult(const std::string& file, EntryId entry, int32_t result) {
    modules[ModuleIndex(file)].results[EntryIndex(entry)] = result;
}

void FakePlatform::SetNextInstance(const std::string& file, uint16_t instance) {
    modules[ModuleIndex(file)].nextInstance = instance;
}

void FakePlatform::SetFailedOpenWrite(const std::string& file, uint16_t word) {
    Module& module = modules[ModuleIndex(file)];
    module.writesOnFailure = true;
    module.failureWord = word;
}

bool FakePlatform::IsLoaded(const std::string& file) const {
    const int i = ModuleIndex(file);
    return i >= 0 && modules[i].references > 0;
}

ModuleHandle FakePlatform::OpenModule(const char* fileName) {
    // Noted before the lookup, so that attempts on unknown files are listed too.
    loads.emplace_back(fileName);
    const int i = ModuleIndex(fileName);
    if (i < 0) return nullptr;
    // Opening a file again gives the same handle and raises the count; IsLoaded stays true until
    // CloseModule has run as many times.
    ++modules[i].references;
    return &modules[i];
}

EntryAddress FakePlatform::FindEntry(ModuleHandle module, const char* name) {
    auto* m = static_cast<Module*>(module);
    // Added exports come first, so one can replace a standard entry, even one listed as missing.
    if (auto extra = m->exports.find(name); extra != m->exports.end()) return extra->second;
    const int entry = EntryIndexOf(name);
    if (entry < 0 || m->missing.count(name) != 0) return nullptr;
    return kRows[m - modules][entry];
}

void FakePlatform::AddExport(const std::string& file, const std::string& name, EntryAddress address) {
    modules[ModuleIndex(file)].exports[name] = address;
}

void FakePlatform::ModulePath(ModuleHandle module, char* out, uint32_t size) {
    if (size == 0) return;
    snprintf(out, size, "%s", reportsPaths ? static_cast<Module*>(module)->file.c_str() : "");
}

void FakePlatform::CloseModule(ModuleHandle module) {
    auto* m = static_cast<Module*>(module);
    EXPECT_GT(m->references, 0) << "freed a module that was not loaded: " << m->file;
    --m->references;
    frees.push_back(m->file);
}

uint32_t FakePlatform::ReadProfileString(const char* section, const char* key, const char* fallback, char* out,
                                         uint32_t size, const char* fileName) {
    profileFiles.emplace_back(fileName);
    auto it = profile.find(std::string(section) + "/" + key);
    // Cut to leave room for the terminator: with size 4, "ABCDEF" becomes "ABC" and 3 is returned.
    // The fallback is not cut, so it must fit, and size must be at least 1.
    const std::string value = it == profile.end() ? fallback : it->second.substr(0, size - 1);
    memcpy(out, value.c_str(), value.size() + 1);
    return static_cast<uint32_t>(value.size());
}

bool FakePlatform::ReadProfileStrings(ProfileRead* reads, uint32_t count, const char* fileName) {
    // Refuses before any read is touched or a pass counted.
    if (!answersBatches) return false;
    ++batchPasses;
    for (uint32_t i = 0; i < count; ++i) {
        ProfileRead& r = reads[i];
        auto it = profile.find(std::string(r.section) + "/" + r.key);
        const std::string value = it == profile.end() ? r.fallback : it->second.substr(0, r.size - 1);
        memcpy(r.out, value.c_str(), value.size() + 1);
        // The length leaves out the terminator, as the result of ReadProfileString does.
        r.length = static_cast<uint32_t>(value.size());
    }
    (void)fileName;
    return true;
}

}  // namespace zem::test
