// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink opens: for each of the eight opens, the word tools and the build
 * helper know it by, the kind bits the library sets in the handle, the
 * module entries that open and close a link, and the groups of entries
 * (zemlink_entries.h) that a module must export for the open to accept it.
 * An open checks a module when it loads it: a module that lacks one entry
 * of the required groups is unloaded again and the open returns ERR_MODULE.
 *
 * The group columns are Own, Baud, Common, Full, Extended, Rm in that
 * order; No marks a group the open does not require.
 */
#ifndef ZEMLINK_OPENS_H
#define ZEMLINK_OPENS_H

#include "zemlink_entries.h"

/* clang-format off */
#define ZEM_OPENS(X)                                                                                                      \
    /* open              kind            kind bits      open entry        close entry      Own        Baud  Common  Full  Extended  Rm */ \
    X(InitCommLink,     "serial",       KIND_SERIAL,   InitCommLink,     RestoreCommLink, OwnSerial, Baud, Common, Full, No,       Rm) \
    X(InitPCCard,       "pccard",       KIND_PCCARD,   InitPCCard,       RestorePCCard,   OwnPCCard, No,   Common, Full, No,       Rm) \
    X(InitTCP_IP,       "tcpip",        KIND_TCPIP,    InitTCP_IP,       RestoreTCP_IP,   OwnTcpIp,  No,   Common, Full, Extended, Rm) \
    X(InitTCP_IPListen, "tcpip-listen", KIND_TCPIP,    InitTCP_IPListen, RestoreTCP_IP,   OwnTcpIp,  No,   Common, Full, Extended, No) \
    X(OpenSerialH,      "serial-h",     KIND_SERIAL_H, InitCommLink,     RestoreCommLink, OwnSerial, Baud, Common, Full, Extended, Rm) \
    X(InitUSBLink,      "usb",          KIND_USB,      InitUSBLink,      RestoreUSBLink,  OwnUsb,    No,   Common, Full, Extended, Rm) \
    X(OpenSerialN,      "serial-n",     KIND_SERIAL_N, InitCommLink,     RestoreCommLink, OwnSerial, Baud, Common, No,   No,       Rm) \
    X(OpenWireless,     "wireless",     KIND_WIRELESS, InitCommLink,     RestoreCommLink, OwnSerial, Baud, Common, Full, No,       Rm)
/* clang-format on */

#define ZEM_OPEN_COUNT 8

/* One bit per group: ZEM_GROUP_<group>; ZEM_GROUP_No is no group. */
enum {
#define ZEM_GROUP_INDEX(group) ZEM_GROUP_INDEX_##group,
    ZEM_GROUPS(ZEM_GROUP_INDEX)
#undef ZEM_GROUP_INDEX
    ZEM_GROUP_COUNT
};
enum {
    ZEM_GROUP_No = 0,
#define ZEM_GROUP_BIT(group) ZEM_GROUP_##group = 1 << ZEM_GROUP_INDEX_##group,
    ZEM_GROUPS(ZEM_GROUP_BIT)
#undef ZEM_GROUP_BIT
    ZEM_GROUP_ALL = (1 << ZEM_GROUP_COUNT) - 1
};

/* ZEM_REQUIRED_GROUPS_<open>: the groups the open requires, as bits. */
enum {
#define ZEM_OPEN_GROUPS(open, kind, kindBits, openEntry, closeEntry, own, baud, common, full, extended, rm) \
    ZEM_REQUIRED_GROUPS_##open = ZEM_GROUP_##own | ZEM_GROUP_##baud | ZEM_GROUP_##common |                  \
                                 ZEM_GROUP_##full | ZEM_GROUP_##extended | ZEM_GROUP_##rm,
    ZEM_OPENS(ZEM_OPEN_GROUPS)
#undef ZEM_OPEN_GROUPS
    ZEM_REQUIRED_GROUPS_END
};

/* Whether word names the kind of a kind word of the table: hyphens are
   left out and case does not count ("serialn" and "Serial-N" name
   "serial-n"). Kind words are ASCII. */
static inline int zemlink_is_kind_word(const char* word, const char* kind) {
    for (;; ++word, ++kind) {
        int a, b; /* compared as int: no cast, which C++ sources may refuse */
        while (*word == '-') ++word;
        while (*kind == '-') ++kind;
        a = *word >= 'A' && *word <= 'Z' ? *word - 'A' + 'a' : *word;
        b = *kind >= 'A' && *kind <= 'Z' ? *kind - 'A' + 'a' : *kind;
        if (a != b) return 0;
        if (a == '\0') return 1;
    }
}

#endif
