// SPDX-License-Identifier: Apache-2.0
// A device module that does nothing: every entry answers 0 at once, and an
// open hands out instance 1. It measures what the library itself adds to a
// call, with no adapter work and no bookkeeping in the way.
#include "zemlink_entries.h"

#if defined(_WIN32)
#  define NULL_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#  define NULL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#define NULL_BODY_Open                     \
    if (link != nullptr) *link = 1;        \
    (void)params;                          \
    return 0;
#define NULL_BODY_None (void)instance; return 0;
#define NULL_BODY_W32 (void)instance; (void)a; return 0;
#define NULL_BODY_W32_W16_W16 (void)instance; (void)a; (void)b; (void)c; return 0;
#define NULL_BODY_W32_W8 (void)instance; (void)a; (void)b; return 0;
#define NULL_BODY_W32_W16 (void)instance; (void)a; (void)b; return 0;
#define NULL_BODY_W8 (void)instance; (void)a; return 0;
#define NULL_BODY_W8_W32 (void)instance; (void)a; (void)b; return 0;

#define NULL_ENTRY(name, group, shape) \
    NULL_MODULE_EXPORT int32_t ZEM_CALL name(ZEM_PARAMS_##shape) { NULL_BODY_##shape }
ZEM_ENTRIES(NULL_ENTRY)
