// SPDX-License-Identifier: Apache-2.0
// The module command: which of the eight opens would accept a module file,
// which entries each one would find missing, and why, in the library's own
// words.
#pragma once

#include <string>
#include <vector>

#include "tools/inspect/names.hpp"

namespace zem::inspect {

struct OpenVerdict {
    const OpenOperation* open;
    int required;                      // entries in the open's required set
    std::vector<std::string> missing;  // required entries the module lacks
    bool thisLibrary = false;          // refused: the file is the library
    bool Accepted() const { return missing.empty() && !thisLibrary; }
};

struct DecoratedExport {
    std::string entry;     // the plain name looked up
    std::string exported;  // the decorated name the module has instead
};

struct ModuleReport {
    std::string file;
    std::string path;                   // the file the loader loaded
    std::vector<std::string> exported;  // entries found, in lookup order
    std::vector<std::string> missing;   // entries not found, in lookup order
    std::vector<DecoratedExport> decorated;
    std::vector<DecoratedExport> cxxNamed;  // exported under a C++ name instead
    bool thisLibrary = false;
    std::vector<std::string> interposed;  // own entries called through the linker
    std::vector<OpenVerdict> opens;       // the eight opens, in table order, or the one asked for
    std::vector<std::string> reasons;     // why opens refuse, beyond the missing names
    std::vector<std::string> warnings;    // what may go wrong although accepted
};

// Why a module file did not load.
struct LoadFailure {
    std::string loader;   // the loader's own words
    std::string machine;  // another machine type or bitness, or empty
    std::string cause;    // why a file that is there does not load, where the loader's words do not say
};

// Loads the file as the library does, looks up all 60 entries and lets it
// go again. open: the one open to report, or null for all eight. False,
// with the reasons, when it does not load.
bool InspectModule(const std::string& file, const OpenOperation* open, ModuleReport* report, LoadFailure* failure);

std::string ModuleText(const ModuleReport& report);
std::string ModuleJson(const ModuleReport& report);
std::string LoadFailureText(const std::string& file, const LoadFailure& failure);
std::string LoadFailureJson(const std::string& file, const LoadFailure& failure);

}  // namespace zem::inspect
