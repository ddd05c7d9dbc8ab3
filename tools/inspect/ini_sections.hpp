// The device numbers that a configuration file describes, found from its
// section names. The values themselves are read by the library's reader.
#pragma once

#include <string>
#include <vector>

namespace zem::inspect {

struct DeviceSections {
    std::vector<int> devices;  // every device number with a section, ascending
    // Sections named like a device section that no device number reaches.
    std::vector<std::string> unreachable;
};

// Section headers are found as the profile reader finds them: a line whose
// first non-blank byte is '[' and that has a ']' later; the name runs to
// the last ']' and is trimmed; names compare without regard to ASCII case.
DeviceSections FindDeviceSections(const std::string& fileText);

}  // namespace zem::inspect
