// SPDX-License-Identifier: Apache-2.0
// Real module files for the integration tests: where the build put them,
// whether the platform loader has them loaded, and the stand-in module's
// test hooks.
#pragma once

#include <string>

#include "core/entry_ids.hpp"
#include "standin.h"

namespace zem::test {

// The build's program folder, where the modules are, as seen from the
// folder each test program works in (work/<program> beside it,
// support/test_main.cpp): a name with this folder in front is found there,
// not by the loader's search. kWork is the working folder itself, where
// the files a test makes go.
#if defined(_WIN32)
inline const std::string kHere = "..\\..\\";
inline const std::string kWork = ".\\";
inline const std::string kSuffix = ".dll";
#else
inline const std::string kHere = "../../";
inline const std::string kWork = "./";
inline const std::string kSuffix = ".so";
#endif

// The path of a module built beside the test program, from the program's
// folder ("zemlink_standin" gives .\zemlink_standin.dll or
// ./zemlink_standin.so): a full path would make the tests fail in a
// checkout deep enough for it to pass the length a module name may have.
std::string ModulePath(const std::string& name);

// Asks the loader itself, without loading anything.
bool IsModuleLoaded(const std::string& path);

// The library file the tests load, from the program's folder.
std::string LibraryPath();
// A copy of the library under another name in the work folder, made
// afresh: a file the loader takes for a library of its own, which every
// open must refuse as it refuses the library itself.
std::string CopyOfTheLibrary();

// A library file held while the object lives: loaded as an application
// loads it, or, IfLoaded, only when the loader already has it (a reference
// of the test's own, so that it stays while the test looks into it).
class HeldLibrary {
public:
    enum How { Load, IfLoaded };
    HeldLibrary(const std::string& path, How how);
    ~HeldLibrary();
    HeldLibrary(const HeldLibrary&) = delete;
    HeldLibrary& operator=(const HeldLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // The loader's handle (on Windows the image's base address).
    void* Handle() const { return module_; }
    // The export of this name, or null (also when nothing is held).
    void* Find(const char* name) const;

private:
    void* module_ = nullptr;
};

// The stand-in module at path, while the library has it loaded.
class Standin {
public:
    explicit Standin(const std::string& path) : module_(path, HeldLibrary::IfLoaded) {}

    bool Loaded() const { return module_.Loaded(); }
    StandinCall LastCall(EntryId entry) const;
    void ForceResult(EntryId entry, int32_t result, int32_t times = 1) const;
    int32_t OpenInstances() const;

private:
    HeldLibrary module_;
};

}  // namespace zem::test
