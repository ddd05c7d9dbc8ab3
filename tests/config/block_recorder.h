// SPDX-License-Identifier: Apache-2.0
/*
 * The block recorder: the stand-in module with open and close entries of
 * its own, which keep a copy of the whole parameter block each open entry
 * received (the block lives only as long as the open call).
 */
#ifndef ZEMLINK_BLOCK_RECORDER_H
#define ZEMLINK_BLOCK_RECORDER_H

#include "zemlink_params.h"
#include "zemlink_types.h"

/* Copies the block that the open entry of that index last received into
   out (ZEM_LINK_PARAMS_SIZE bytes) and returns how often it was called. */
#define RECORDER_LAST_BLOCK "RecorderLastBlock"
typedef int32_t(ZEM_CALL* RecorderLastBlockFn)(int32_t entryIndex, uint8_t* out);

#endif
