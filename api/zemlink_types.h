// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink types and constants, shared by applications (zemlink.h) and
 * device modules (zemlink_entries.h).
 */
#ifndef ZEMLINK_TYPES_H
#define ZEMLINK_TYPES_H

#include <stdint.h>

#if defined(_WIN32)
/* The standard Windows call convention: the callee removes the arguments. */
#  define ZEM_CALL __stdcall
#  define ZEM_API
#else
#  define ZEM_CALL
#  define ZEM_API __attribute__((visibility("default")))
#endif

/*
 * A link, as the open returned it. Bits 15..12 carry the kind, bits 8..0
 * the device module's instance number; bits 11..9 are never looked at.
 * A serial handle has kind bits 0, so it is exactly what the module wrote.
 * Keep it as it is and pass it to every further call on the link.
 */
typedef int16_t LinkHandle;

/*
 * A value the library passes to the module without reading it: a number or
 * the address of a caller's record. 32 bits on Windows; pointer-sized on a
 * 64-bit build, so that an address passes whole.
 */
typedef uintptr_t Word32;

/* Kind bits of a LinkHandle (handle & KIND_MASK). */
enum {
    KIND_SERIAL = 0x0000,
    KIND_USB = 0x1000,
    KIND_TCPIP = 0x2000,
    KIND_SERIAL_N = 0x3000,
    KIND_SERIAL_H = 0x4000,
    KIND_WIRELESS = 0x5000,
    KIND_PCCARD = 0x8000
};

enum { KIND_MASK = 0xF000, INSTANCE_MASK = 0x01FF };

/* The library's own results. */
enum {
    /* A serial parameter string of the configuration names no port: its
       number behind "COM" is 9 or less and none of COM1..COM9 occurs. */
    ERR_PORT_NAME = 15,
    /* The kind is known but its module is not loaded or lacks the entry. */
    ERR_NO_ENTRY = 19,
    /* The operation is never available for this kind (serial N). */
    ERR_NOT_SUPPORTED = 26,
    /* A per-kind close was given a handle of another kind. */
    ERR_KIND_MISMATCH = 32,
    /* The kind bits name no kind, or one this operation does not serve. */
    ERR_BAD_HANDLE = 33,
    /* The configuration file has no usable entry for the device, or its
       parameter string cannot be parsed; also a refused SetINIFile name. */
    ERR_BAD_CONFIG = 40,
    /* A device module could not be loaded, lacks a required entry, or lacks
       the open or close entry; also a refused module file name. */
    ERR_MODULE = 41
};

#endif
