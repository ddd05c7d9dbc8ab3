// Real module files for the integration tests: where the build put them,
// whether the platform loader has them loaded, and the stand-in module's
// test hooks.
#pragma once

#include <string>

#include "core/entry_ids.hpp"
#include "standin.h"

namespace zem::test {

// The tests run in the build's program folder, beside the modules: a name
// with this folder in front is found there, not by the loader's search.
#if defined(_WIN32)
inline const std::string kHere = ".\\";
inline const std::string kSuffix = ".dll";
#else
inline const std::string kHere = "./";
inline const std::string kSuffix = ".so";
#endif

// The path of a module built beside the test program ("zemlink_standin"
// gives .../zemlink_standin.dll or .../zemlink_standin.so).
std::string ModulePath(const std::string& name);

// Asks the loader itself, without loading anything.
bool IsModuleLoaded(const std::string& path);

// The stand-in module at path, while the library has it loaded.
class Standin {
public:
    explicit Standin(const std::string& path);
    ~Standin();
    Standin(const Standin&) = delete;
    Standin& operator=(const Standin&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    StandinCall LastCall(EntryId entry) const;
    void ForceResult(EntryId entry, int32_t result, int32_t times = 1) const;
    int32_t OpenInstances() const;

private:
    void* module_ = nullptr;
};

}  // namespace zem::test
