// SPDX-License-Identifier: Apache-2.0
/*
 * A device module for the serial-n open (OpenSerialN), as
 * zemlink_module_skeleton wrote it from the kit's entry list: the 23
 * entries that open requires, each answering as an adapter with nothing to
 * do would. Replace the bodies with the adapter's work; keep the
 * prototypes, which ZEM_MODULE_ENTRY holds to the contract.
 *
 * Build it with zemlink_add_module(NAME ... KIND serial-n SOURCES ...) and
 * check it with `zemlink-inspect check MODULE --kind serial-n --calls`.
 */
#include <stddef.h>

#include <zemlink_module.h>

/* Results of this module's own. Values apart from the library's ERR_ codes
   let the application tell who refused. */
enum {
    SKELETON_NOT_OPEN = 100,     /* an instance number this module never gave out */
    SKELETON_NO_INSTANCE = 101,  /* every instance number is taken */
    SKELETON_BAD_ARGUMENT = 102  /* an open without a handle word or block */
};

/* One record per link, by instance number 1..MAX_LINKS; 0 is never given
   out. Keep a link's state here, not in globals: calls on distinct links
   may come on distinct threads at once, and the library unloads the module
   after the last close and loads it afresh at the next open. The library
   runs no two opens or closes of one kind at once, and calls on a link come
   only between its open and its close, so a plain flag does. */
#define MAX_LINKS 8
typedef struct Link {
    unsigned char open;
    /* the link's adapter state */
} Link;
static Link links[MAX_LINKS + 1];

/* The open link of an instance number, or NULL for one this module did
   not give out or has taken back: answer that with a result of the
   module's own, never trust it. */
static Link* FindLink(uint16_t instance) {
    return instance >= 1 && instance <= MAX_LINKS && links[instance].open ? &links[instance] : NULL;
}

/* params is the application's LinkParams block (zemlink_params.h), in the
   layout of this kind. Write the instance number, and nothing else, into
   the handle word: the library adds the kind bits. */
static int32_t OpenLink(LinkHandle* handle, const LinkParams* params) {
    if (handle == NULL || params == NULL) return SKELETON_BAD_ARGUMENT;
    for (uint16_t instance = 1; instance <= MAX_LINKS; ++instance) {
        if (!links[instance].open) {
            /* Open the adapter here. */
            links[instance].open = 1;
            *handle = (LinkHandle)instance;
            return 0;
        }
    }
    return SKELETON_NO_INSTANCE;
}

/* May be called with an instance that is not open. After a 0 for the last
   open link the library unloads the module at once. */
static int32_t CloseLink(uint16_t instance) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    /* Close the adapter here. */
    link->open = 0;
    return 0;
}

/* Each entry gets the instance number first, then the application's
   arguments at their widths. A Word32 is a number or the address of an
   application record, as the operation defines it; the library never
   reads it. */

/* ---- Open and close ---------------------------------------------------- */

ZEM_MODULE_ENTRY(InitCommLink)(LinkHandle* link, void* params) {
    return OpenLink(link, (const LinkParams*)params);
}

ZEM_MODULE_ENTRY(RestoreCommLink)(uint16_t instance) {
    return CloseLink(instance);
}

/* ---- The Baud entries ---- */

ZEM_MODULE_ENTRY(SetBaudRate)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

/* ---- The Common entries ---- */

ZEM_MODULE_ENTRY(InitDataLink)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(CheckDataLink)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(LoadZEMBuffer)(uint16_t instance, Word32 a, uint16_t b, uint16_t c) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    (void)b;
    (void)c;
    return 0;
}

ZEM_MODULE_ENTRY(ReadZEMBuffer)(uint16_t instance, Word32 a, uint16_t b, uint16_t c) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    (void)b;
    (void)c;
    return 0;
}

ZEM_MODULE_ENTRY(LoadMailBox)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(UnloadMailBox)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(ReceiveMailBox)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(LoadTimer)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(PauseTimer)(uint16_t instance) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    return 0;
}

ZEM_MODULE_ENTRY(ResumeTimer)(uint16_t instance) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    return 0;
}

ZEM_MODULE_ENTRY(RequestTimerValue)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(GoToLoader)(uint16_t instance) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    return 0;
}

ZEM_MODULE_ENTRY(ResetZEM)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

/* ---- The Rm entries ---- */

ZEM_MODULE_ENTRY(InitDataLinkRM)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(SendMessageRM)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(SetFilterRM)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(DiscardFilterRM)(uint16_t instance, uint8_t a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(ResetZEMRM)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}

ZEM_MODULE_ENTRY(ClearTimerRM)(uint16_t instance) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    return 0;
}

ZEM_MODULE_ENTRY(ReadTimerRM)(uint16_t instance, Word32 a) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    (void)a;
    return 0;
}
