// SPDX-License-Identifier: Apache-2.0
// zemlink_module.h alone in a C++ source of the same module.
#include <zemlink_module.h>

ZEM_MODULE_ENTRY(ReadZEMBuffer)(uint16_t instance, Word32 buffer, uint16_t address, uint16_t length) {
    return static_cast<int32_t>(instance * 2 + buffer + address + length);
}
