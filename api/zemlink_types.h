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

/*
 * The seven kinds, in slot order: the slot is the index of every per-kind
 * table of the library and is not the order of the kind bits.
 *   slot, name, constant (KIND_<constant>, and CONFIG_<constant> for the
 *   configuration reader's number), kind bits (handle & KIND_MASK), the
 *   configuration reader's number of the kind (its ConfigKind), the word
 *   tools take on the command line, the word in text.
 * Kind bits 0x6000, 0x7000 and 0x9000 to 0xF000 name no kind.
 */
/* clang-format off */
#define ZEM_KINDS(X)                                                     \
    X(0, Serial,   SERIAL,   0x0000, 0, "serial",   "serial")            \
    X(1, PCCard,   PCCARD,   0x8000, 1, "pccard",   "PC card")           \
    X(2, TcpIp,    TCPIP,    0x2000, 2, "tcpip",    "TCP/IP")            \
    X(3, SerialH,  SERIAL_H, 0x4000, 4, "serial-h", "serial H")          \
    X(4, Usb,      USB,      0x1000, 3, "usb",      "USB")               \
    X(5, SerialN,  SERIAL_N, 0x3000, 5, "serial-n", "serial N")          \
    X(6, Wireless, WIRELESS, 0x5000, 6, "wireless", "wireless")
/* clang-format on */

#define ZEM_KIND_COUNT 7

/* Kind bits of a LinkHandle (handle & KIND_MASK): KIND_SERIAL 0x0000,
   KIND_PCCARD 0x8000, KIND_TCPIP 0x2000, KIND_SERIAL_H 0x4000, KIND_USB
   0x1000, KIND_SERIAL_N 0x3000, KIND_WIRELESS 0x5000. */
enum {
#define ZEM_KIND_CONSTANT(slot, name, constant, bits, configKind, word, text) KIND_##constant = bits,
    ZEM_KINDS(ZEM_KIND_CONSTANT)
#undef ZEM_KIND_CONSTANT
    ZEM_KIND_CONSTANT_END
};

/*
 * The eight module files, one per kind and two for USB: the kind whose
 * module the file is, the setting that replaces its name, its built-in
 * name, and the Windows it serves: All, or for the USB kind Win9x
 * (Windows 98 and Me: not the NT family, version above 4.0) and Others
 * (every other Windows, the NT family included, and Linux).
 */
/* clang-format off */
#define ZEM_MODULE_FILES(X)                                              \
    X(Serial,   SERIAL,   SetSerialDLL,   "QZLNKS32.DLL", All)           \
    X(PCCard,   PCCARD,   SetIsaDLL,      "QZLNKI32.DLL", All)           \
    X(TcpIp,    TCPIP,    SetTcp_IpDLL,   "QZLNKT32.DLL", All)           \
    X(SerialH,  SERIAL_H, SetSerialHDLL,  "QZLNKH32.DLL", All)           \
    X(Usb98,    USB,      SetUsb98DLL,    "QZLNKU98.DLL", Win9x)         \
    X(Usb2K,    USB,      SetUsb2KDLL,    "QZLNKU2K.DLL", Others)        \
    X(SerialN,  SERIAL_N, SetSerialNDLL,  "QZLNKN32.DLL", All)           \
    X(Wireless, WIRELESS, SetWirelessDLL, "QZLNKW32.DLL", All)
/* clang-format on */

#define ZEM_MODULE_FILE_COUNT 8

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
