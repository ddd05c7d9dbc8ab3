// SPDX-License-Identifier: Apache-2.0
/*
 * The smallest device module the library accepts for serial-N links: the
 * 23 entries the serial-N open requires (zem_open_info in zemlink_module.h,
 * or `zemlink-inspect module` on the built file), each answering as an
 * adapter with nothing to do would. Replace the bodies with the adapter's
 * work; keep the prototypes, which ZEM_MODULE_ENTRY holds to the contract.
 *
 * The library loads it for InitZEM on a device whose configuration entry
 * is of the serial-N kind ("ZEMParams=COM1 Industrial B2400"), from the
 * file that SetSerialNDLL names. Serial, serial-H and wireless modules are
 * written the same way, with the further entries their opens require.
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

/* Instance numbers 1..MAX_LINKS; 0 is never given out. The library runs no
   two opens or closes of one kind at once, and a call on a link comes only
   between its open and its close, so plain flags do. */
#define MAX_LINKS 8
static unsigned char link_open[MAX_LINKS + 1];

static int is_open(uint16_t instance) {
    return instance >= 1 && instance <= MAX_LINKS && link_open[instance];
}

/* ---- Open and close ---------------------------------------------------- */

/* params is the application's LinkParams block; a serial-N link uses its
   Serial layout (port and baud-rate code). Write the instance number, and
   nothing else, into the handle word: the library adds the kind bits. */
ZEM_MODULE_ENTRY(InitCommLink)(LinkHandle* link, void* params) {
    const LinkParams* block = (const LinkParams*)params;
    if (link == NULL || block == NULL) return SKELETON_BAD_ARGUMENT;
    for (uint16_t instance = 1; instance <= MAX_LINKS; ++instance) {
        if (!link_open[instance]) {
            /* Open block->Serial.ComPort at block->Serial.BaudCode here. */
            link_open[instance] = 1;
            *link = (LinkHandle)instance;
            return 0;
        }
    }
    return SKELETON_NO_INSTANCE;
}

/* May be called with an instance that is not open. After a 0 for the last
   open link the library unloads the module at once. */
ZEM_MODULE_ENTRY(RestoreCommLink)(uint16_t instance) {
    if (!is_open(instance)) return SKELETON_NOT_OPEN;
    link_open[instance] = 0;
    return 0;
}

/* ---- The calls on an open link ----------------------------------------- */

/* Each gets the instance number first, then the application's arguments
   at their widths. A Word32 is a number or the address of an application
   record, as the operation defines it; the library never reads it. */
#define ANSWER(instance) return is_open(instance) ? 0 : SKELETON_NOT_OPEN

ZEM_MODULE_ENTRY(SetBaudRate)(uint16_t instance, Word32 baudCode) { (void)baudCode; ANSWER(instance); }

ZEM_MODULE_ENTRY(InitDataLink)(uint16_t instance, Word32 a) { (void)a; ANSWER(instance); }
ZEM_MODULE_ENTRY(CheckDataLink)(uint16_t instance, Word32 a) { (void)a; ANSWER(instance); }
ZEM_MODULE_ENTRY(LoadZEMBuffer)(uint16_t instance, Word32 buffer, uint16_t address, uint16_t length) {
    (void)buffer, (void)address, (void)length;
    ANSWER(instance);
}
ZEM_MODULE_ENTRY(ReadZEMBuffer)(uint16_t instance, Word32 buffer, uint16_t address, uint16_t length) {
    (void)buffer, (void)address, (void)length;
    ANSWER(instance);
}
ZEM_MODULE_ENTRY(LoadMailBox)(uint16_t instance, Word32 mailBox) { (void)mailBox; ANSWER(instance); }
ZEM_MODULE_ENTRY(UnloadMailBox)(uint16_t instance, Word32 mailBox) { (void)mailBox; ANSWER(instance); }
ZEM_MODULE_ENTRY(ReceiveMailBox)(uint16_t instance, Word32 mailBox) { (void)mailBox; ANSWER(instance); }
ZEM_MODULE_ENTRY(LoadTimer)(uint16_t instance, Word32 a) { (void)a; ANSWER(instance); }
ZEM_MODULE_ENTRY(PauseTimer)(uint16_t instance) { ANSWER(instance); }
ZEM_MODULE_ENTRY(ResumeTimer)(uint16_t instance) { ANSWER(instance); }
ZEM_MODULE_ENTRY(RequestTimerValue)(uint16_t instance, Word32 a) { (void)a; ANSWER(instance); }
ZEM_MODULE_ENTRY(GoToLoader)(uint16_t instance) { ANSWER(instance); }
ZEM_MODULE_ENTRY(ResetZEM)(uint16_t instance, Word32 a) { (void)a; ANSWER(instance); }

ZEM_MODULE_ENTRY(InitDataLinkRM)(uint16_t instance, Word32 a) { (void)a; ANSWER(instance); }
ZEM_MODULE_ENTRY(SendMessageRM)(uint16_t instance, Word32 message) { (void)message; ANSWER(instance); }
ZEM_MODULE_ENTRY(SetFilterRM)(uint16_t instance, Word32 filter) { (void)filter; ANSWER(instance); }
ZEM_MODULE_ENTRY(DiscardFilterRM)(uint16_t instance, uint8_t filter) { (void)filter; ANSWER(instance); }
ZEM_MODULE_ENTRY(ResetZEMRM)(uint16_t instance, Word32 a) { (void)a; ANSWER(instance); }
ZEM_MODULE_ENTRY(ClearTimerRM)(uint16_t instance) { ANSWER(instance); }
ZEM_MODULE_ENTRY(ReadTimerRM)(uint16_t instance, Word32 a) { (void)a; ANSWER(instance); }
