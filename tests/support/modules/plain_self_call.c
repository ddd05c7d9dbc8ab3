// SPDX-License-Identifier: Apache-2.0
/* A device module built the plain way (no -Bsymbolic, no visibility
 * flags), whose InitDataLink answers with what its own ResetZEM answers.
 * ResetZEM answers 7000 plus the instance number; every open writes
 * instance 1; every other entry answers 0. */
#include <string.h>

#include "zemlink_entries.h"

#if defined(_WIN32)
#  define PLAIN_EXPORT __declspec(dllexport)
#else
#  define PLAIN_EXPORT
#endif

#define PLAIN_BODY_Open(name)                    \
    (void)params;                                \
    if (link != NULL) *link = (LinkHandle)1;     \
    return 0;
#define PLAIN_BODY_W32(name)                                           \
    if (strcmp(#name, "InitDataLink") == 0) return ResetZEM(instance, a); \
    if (strcmp(#name, "ResetZEM") == 0) return 7000 + instance;        \
    (void)a;                                                           \
    return 0;
#define PLAIN_BODY_OTHER(...) return 0;
#define PLAIN_BODY_None PLAIN_BODY_OTHER
#define PLAIN_BODY_W32_W16_W16 PLAIN_BODY_OTHER
#define PLAIN_BODY_W32_W8 PLAIN_BODY_OTHER
#define PLAIN_BODY_W32_W16 PLAIN_BODY_OTHER
#define PLAIN_BODY_W8 PLAIN_BODY_OTHER
#define PLAIN_BODY_W8_W32 PLAIN_BODY_OTHER

#define PLAIN_DECLARE(name, group, shape) PLAIN_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape);
ZEM_ENTRIES(PLAIN_DECLARE)

#define PLAIN_ENTRY(name, group, shape) \
    PLAIN_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape) { PLAIN_BODY_##shape(name) }
ZEM_ENTRIES(PLAIN_ENTRY)
