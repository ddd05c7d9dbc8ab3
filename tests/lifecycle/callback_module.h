// SPDX-License-Identifier: Apache-2.0
/*
 * The callback module: a device module that calls the application back
 * from its open and close entries, as a module calls the decode callback
 * an application gives it with SetDecodeCallback. The callback may call
 * the library again, on the same thread, inside the module's entry.
 *
 *  - Open entries hand out the lowest free instance number (1..511); close
 *    entries release it and answer CALLBACK_NOT_OPEN for one not open.
 *  - Every other entry answers 0 for an open instance, CALLBACK_NOT_OPEN
 *    for any other.
 *  - SetDecodeCallback keeps its value, for every link, as the address of
 *    a CallbackModuleFn (0: none); each open and close entry then calls it
 *    once it has opened or closed its instance.
 */
#ifndef ZEMLINK_CALLBACK_MODULE_H
#define ZEMLINK_CALLBACK_MODULE_H

#include "zemlink_types.h"

enum {
    CALLBACK_NOT_OPEN = 90,     /* the instance number is not open */
    CALLBACK_NO_INSTANCE = 91,  /* every instance number is taken */
    CALLBACK_FROM_OPEN = 1,     /* the callback's second argument */
    CALLBACK_FROM_CLOSE = 2
};

typedef void(ZEM_CALL* CallbackModuleFn)(uint16_t instance, int32_t from);

#endif
