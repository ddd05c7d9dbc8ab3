// SPDX-License-Identifier: Apache-2.0
/*
 * How the library puts the tracing module in front of a module it loads
 * (ZEMLINK_TRACE): besides the 60 entries, which trace for the module named
 * in the tracer's settings file, the tracer exports ZEM_TRACER_FRONT. The
 * library calls it once for each kind it loads a module for, after it has
 * loaded and checked the real module itself, and fills the kind's row from
 * the entries it hands back; each kind has entries of its own, so that one
 * tracer file serves every kind at once.
 *
 *   kind    the kind word of the slot (zemlink_opens.h: "serial", "tcpip", ...)
 *   module  the full path of the real module, which the library keeps
 *           loaded while the tracer is in front of it
 *   log     the full path of the log, shared by every kind
 *   entries receives the kind's 60 entries, in the order of ZEM_ENTRIES
 *
 * Returns 0, or non-zero when the tracer cannot serve the kind (the
 * entries are then not written).
 */
#ifndef ZEMLINK_TRACER_FRONT_H
#define ZEMLINK_TRACER_FRONT_H

#include "zemlink_types.h"

#define ZEM_TRACER_FRONT "ZemTracerFront"

typedef void (*ZemTracerEntry)(void);
typedef int32_t(ZEM_CALL* ZemTracerFrontFn)(const char* kind, const char* module, const char* log,
                                             ZemTracerEntry* entries);

#endif
