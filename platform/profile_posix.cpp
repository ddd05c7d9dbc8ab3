// PLACEHOLDER until the INI reader lands: answers every lookup as missing.
#include <cstring>

#include "platform/profile_reader.hpp"

namespace zem {

uint32_t ReadIniString(const char*, const char*, const char* fallback, char* out, uint32_t size, const char*) {
    if (size == 0) return 0;
    const size_t n = strnlen(fallback, size - 1);
    memcpy(out, fallback, n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

}  // namespace zem
