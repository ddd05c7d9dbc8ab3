// SPDX-License-Identifier: Apache-2.0
// The serial-family opens and closes that have no export of their own:
// InitZEM and RestoreZEM reach serial H, serial N and wireless links here.
#pragma once

#include "zemlink.h"

namespace zem {

int32_t OpenSerialH(LinkHandle* link, void* params);
int32_t OpenSerialN(LinkHandle* link, void* params);
int32_t OpenWireless(LinkHandle* link, void* params);

int32_t CloseSerialH(LinkHandle link);
int32_t CloseSerialN(LinkHandle link);
int32_t CloseWireless(LinkHandle link);

// The serial open of InitCommLink, without its redirect by device number.
int32_t OpenSerial(LinkHandle* link, void* params);

}  // namespace zem
