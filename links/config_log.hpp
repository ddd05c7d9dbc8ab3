// SPDX-License-Identifier: Apache-2.0
// The configuration-driven open's lines for the debug switch: what InitZEM
// read for a device, InitCommLink's redirect by device number, and a
// RestoreZEM whose handle names no kind. Each writes nothing while the
// switch is off.
#pragma once

#include <cstdint>

#include "core/link_handle.hpp"
#include "links/adapter_config.hpp"

namespace zem {

// What InitZEM read for device from fileName.
void LogConfigDevice(int16_t device, const char* fileName, const AdapterConfig& config, const ConfigTrace& trace);
// InitCommLink's redirect to the device its block names.
void LogRedirect(int device, bool onChain, int32_t result);
// A RestoreZEM whose handle's kind bits name no kind; returns ERR_BAD_HANDLE.
int32_t LogCloseOfNoKind(LinkHandle link);

}  // namespace zem
