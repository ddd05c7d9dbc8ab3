// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink device-module kit: everything a device module's sources include.
 *
 * A device module is a shared library (a DLL on Windows) that exports
 * entries under their plain names; the library loads it at the first open
 * of its kind and calls its entries. This header gives:
 *  - the entry prototypes: ZemEntry_<name> (pointer) and ZemFunction_<name>
 *    (function) types, from the one entry list in zemlink_entries.h;
 *  - LinkParams, the 83-byte parameter block an open entry gets
 *    (zemlink_params.h), LinkHandle, the kind bits and the result codes
 *    (zemlink_types.h);
 *  - the required set of each open as data (zemlink_opens.h and
 *    zem_open_info below), so that a module can check itself;
 *  - ZEM_MODULE_ENTRY, which defines an entry with the contract's exact
 *    prototype: a definition whose parameters differ does not compile.
 *
 * A module never includes zemlink.h: that header declares the library's
 * exports, which have the same names as the entries but other parameters
 * (the application's handle in place of the instance number). Including
 * both is refused with a message. Everything a module needs is here.
 *
 * Build the module with zemlink_add_module() of the CMake package: it
 * exports the entries undecorated on Windows, binds the module's calls of
 * its own functions to itself on Linux, and links the runtime in on
 * Windows. Check it with `zemlink-inspect check MODULE --kind KIND`.
 */
#ifndef ZEMLINK_MODULE_H
#define ZEMLINK_MODULE_H

#ifdef ZEMLINK_H
#  error "a device module does not include zemlink.h: zemlink_module.h has every type a module needs"
#endif

#include "zemlink_entries.h"
#include "zemlink_opens.h"
#include "zemlink_params.h"
#include "zemlink_types.h"

#ifdef __cplusplus
#  define ZEM_MODULE_EXTERN extern "C"
#else
#  define ZEM_MODULE_EXTERN extern
#endif

#if defined(_WIN32)
#  define ZEM_MODULE_EXPORT __declspec(dllexport)
#else
#  define ZEM_MODULE_EXPORT __attribute__((visibility("default")))
#endif

/* ZemFunction_<name>: the function type of each entry. */
#define ZEM_FUNCTION_TYPEDEF(name, group, shape) typedef int32_t ZEM_CALL ZemFunction_##name(ZEM_PARAMS_##shape);
ZEM_ENTRIES(ZEM_FUNCTION_TYPEDEF)
#undef ZEM_FUNCTION_TYPEDEF

/*
 * Defines an exported entry. Write the parameter list and the body after
 * it, the parameter names of your choice:
 *
 *     ZEM_MODULE_ENTRY(SetBaudRate)(uint16_t instance, Word32 baud) { ... }
 *
 * The entry is first declared with the contract's prototype, so a
 * definition with another number, order or width of parameters, or another
 * result type, is refused by the compiler ("conflicting types"). The
 * calling convention (ZEM_CALL) and the C linkage come with the macro.
 * zemlink_add_module finds the entries by this macro to make the Windows
 * export list: keep the name on the same line as the macro.
 */
#define ZEM_MODULE_ENTRY(name)                                  \
    ZEM_MODULE_EXTERN ZEM_MODULE_EXPORT ZemFunction_##name name; \
    ZEM_MODULE_EXTERN ZEM_MODULE_EXPORT int32_t ZEM_CALL name

/*
 * The contract, for every entry:
 *  - 0 is success; any other result goes to the application unchanged, so
 *    use values of your own that do not collide with the library's ERR_
 *    codes (zemlink_types.h) where the application must tell them apart.
 *  - An open entry (InitCommLink, InitPCCard, InitTCP_IP, InitTCP_IPListen,
 *    InitUSBLink) gets the application's handle word and the LinkParams
 *    block. On success it writes the link's instance number (at most 511) into
 *    the word and nothing else: bits 15..9 clear. The library sets the
 *    kind bits itself and hands the module bits 8..0 back in every call.
 *    Serial H, serial N and wireless modules are opened by InitCommLink.
 *  - A close entry (RestoreCommLink, RestorePCCard, RestoreTCP_IP,
 *    RestoreUSBLink) gets the instance number alone, also one that is not
 *    open. When it returns 0 for the last open link of the kind, the
 *    library unloads the module at once.
 *  - Every other entry gets the instance number first, then the
 *    application's arguments at their widths. Word32 values are numbers or
 *    addresses of the application's records, never read by the library.
 *    Answer an instance number you never gave out with a result of your
 *    own; never trust it.
 *  - Every entry, the opens and closes included, may be called on any
 *    thread, in parallel with the module's other entries.
 *  - No entry lets a C++ exception out: catch everything inside it and
 *    return a result of your own. (On 32-bit Windows one ends the process
 *    inside the module; on Linux the library lets it pass unharmed, but
 *    the application is not ready for it.)
 *  - Do not load other libraries, start threads or call the library in
 *    DllMain or a constructor.
 */

/*
 * Calls back into the library. An entry may call the library's exports
 * (found at run time, since a module does not include zemlink.h), but:
 *  - never close the link the entry is running for: its close entry
 *    would take the link away under the entry that is still using it;
 *  - never close the last link of the module's own kind from inside one
 *    of its entries: the library unloads the module at once, and the
 *    entry returns into code that is gone.
 * Leave such a close to the application, after the entry has returned.
 */

/* ZEM_INDEX_<name>: an entry's place in the entry list. */
enum {
#define ZEM_ENTRY_INDEX(name, group, shape) ZEM_INDEX_##name,
    ZEM_ENTRIES(ZEM_ENTRY_INDEX)
#undef ZEM_ENTRY_INDEX
    ZEM_INDEX_END
};

/* Each entry with its name and the bit of its group. */
typedef struct ZemEntryInfo {
    const char* name;
    uint32_t group; /* one ZEM_GROUP_ bit */
} ZemEntryInfo;

static const ZemEntryInfo zem_entry_info[ZEM_ENTRY_COUNT] = {
#define ZEM_ENTRY_INFO(name, group, shape) {#name, ZEM_GROUP_##group},
    ZEM_ENTRIES(ZEM_ENTRY_INFO)
#undef ZEM_ENTRY_INFO
};

/* Each open with what it requires of a module. */
typedef struct ZemOpenInfo {
    const char* open;     /* the open, as the library and its tools name it */
    const char* kind;     /* the word of zemlink_add_module's KIND and the checker's --kind */
    uint16_t kindBits;    /* what the library sets in the handle */
    int openEntry;        /* ZEM_INDEX_ of the entry that opens a link */
    int closeEntry;       /* ZEM_INDEX_ of the entry that closes it */
    uint32_t groups;      /* ZEM_GROUP_ bits of the required groups */
} ZemOpenInfo;

static const ZemOpenInfo zem_open_info[ZEM_OPEN_COUNT] = {
#define ZEM_OPEN_INFO(open, kind, kindBits, openEntry, closeEntry, own, baud, common, full, extended, rm) \
    {#open, kind, kindBits, ZEM_INDEX_##openEntry, ZEM_INDEX_##closeEntry, ZEM_REQUIRED_GROUPS_##open},
    ZEM_OPENS(ZEM_OPEN_INFO)
#undef ZEM_OPEN_INFO
};

/* Whether the open requires the entry (a ZEM_INDEX_ value). */
#define ZEM_OPEN_REQUIRES(openInfo, entryIndex) \
    (((openInfo)->groups & zem_entry_info[(entryIndex)].group) != 0)

#endif
