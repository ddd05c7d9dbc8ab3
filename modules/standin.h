// SPDX-License-Identifier: Apache-2.0
/*
 * The stand-in device module: a module that behaves like a simple adapter,
 * so that applications, the demo and the tests run without one.
 *
 *  - Open entries hand out the lowest free instance number (1..511) and
 *    write it into the handle word; close entries release it.
 *  - Every other entry answers 0 for an instance that is open, and
 *    STANDIN_NOT_OPEN for one it never gave out.
 *  - Every call is recorded with the arguments as the entry received them,
 *    and tests can force the next results of an entry. These hooks are
 *    exported beside the 60 entries, under names of their own.
 */
#ifndef ZEMLINK_STANDIN_H
#define ZEMLINK_STANDIN_H

#include "zemlink_types.h"

enum {
    STANDIN_NOT_OPEN = 90,     /* the instance number is not one it gave out */
    STANDIN_NO_INSTANCE = 91,  /* every instance number is taken */
    STANDIN_BAD_POINTER = 92   /* an open got a null handle or block pointer */
};

/* What one entry last received; args widened from their declared widths. */
typedef struct StandinCall {
    uint32_t calls;    /* calls of the entry since the module was loaded */
    uint32_t argCount; /* arguments, the instance or the two pointers included */
    uint64_t args[4];
} StandinCall;

/* Hook names and types, for lookup with the platform loader. */
#define STANDIN_LAST_CALL "StandinLastCall"
typedef int32_t(ZEM_CALL* StandinLastCallFn)(int32_t entryIndex, StandinCall* out);

/* The next `times` calls of the entry return `result` instead (an open or
   close entry then changes no instance). times 0 clears it. */
#define STANDIN_FORCE_RESULT "StandinForceResult"
typedef int32_t(ZEM_CALL* StandinForceResultFn)(int32_t entryIndex, int32_t result, int32_t times);

/* How many instances are open. */
#define STANDIN_OPEN_INSTANCES "StandinOpenInstances"
typedef int32_t(ZEM_CALL* StandinOpenInstancesFn)(void);

#endif
