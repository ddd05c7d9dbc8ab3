// The INI reader that stands in for the Windows profile reader on Linux.
#pragma once

#include <cstdint>

namespace zem {

// Reads key in section of fileName into out (size bytes, always
// NUL-terminated), or copies fallback when the file, section or key is
// missing. Returns the number of bytes copied, the NUL not counted.
uint32_t ReadIniString(const char* section, const char* key, const char* fallback, char* out, uint32_t size,
                       const char* fileName);

}  // namespace zem
