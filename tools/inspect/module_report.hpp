// The module command: which of the eight opens would accept a module file,
// and which entries each one would find missing.
#pragma once

#include <string>
#include <vector>

#include "tools/inspect/names.hpp"

namespace zem::inspect {

struct OpenVerdict {
    const OpenOperation* open;
    int required;                      // entries in the open's required set
    std::vector<std::string> missing;  // required entries the module lacks
    bool Accepted() const { return missing.empty(); }
};

struct ModuleReport {
    std::string file;
    std::vector<std::string> exported;  // entries found, in lookup order
    std::vector<std::string> missing;   // entries not found, in lookup order
    std::vector<OpenVerdict> opens;     // the eight opens, in table order
};

// Loads the file as the library does, looks up all 60 entries and lets it
// go again. False, with the loader's reason, when it does not load.
bool InspectModule(const std::string& file, ModuleReport* report, std::string* reason);

std::string ModuleText(const ModuleReport& report);
std::string ModuleJson(const ModuleReport& report);

}  // namespace zem::inspect
