// SPDX-License-Identifier: Apache-2.0
// Why the configuration reader refused a device, worded once: the debug
// log writes it and the inspector shows it. Written into a fixed buffer,
// so that the library's log allocates nothing.
#pragma once

#include <cstdint>

#include "core/os/text_buffer.hpp"
#include "links/adapter_config.hpp"

namespace zem {

// Why the configuration reader refused device (trace as it left it).
void AddConfigRefusal(TextBuffer& out, const ConfigTrace& trace, int device);

}  // namespace zem
