// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink-example: opens a link explicitly and one from the configuration
 * file, makes a few calls on each and closes them.
 *
 *   zemlink-example MODULE [CONFIG DEVICE]
 *
 * MODULE is the device module to use for every kind (the stand-in module
 * that comes with zemlink, for example: ./zemlink_standin.so). With CONFIG
 * and DEVICE it also opens DEVICE of the configuration file CONFIG through
 * InitZEM. Exits 0 when every call returned 0.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zemlink.h>
#include <zemlink_reasons.h>

static int failures = 0;

/* Every zemlink call returns 0 for success, else a result code. */
static int32_t Check(const char* what, int32_t result) {
    printf("%-34s -> %ld\n", what, (long)result);
    if (result != 0) ++failures;
    return result;
}

/* An open that fails says why, in the words of the debug switch. */
static int32_t CheckOpen(const char* what, int32_t result) {
    if (Check(what, result) != 0) {
        char reason[512];
        ReadLastReason(reason, sizeof(reason));
        printf("  reason: %s\n", reason);
    }
    return result;
}

static void UseLink(LinkHandle link) {
    /* Word32 values pass to the module unread: numbers or addresses. */
    uint8_t buffer[16] = {1, 2, 3, 4};
    Check("  InitDataLink", InitDataLink(link, 0));
    Check("  LoadZEMBuffer", LoadZEMBuffer(link, (Word32)(uintptr_t)buffer, 0, sizeof(buffer)));
    Check("  CheckDataLink", CheckDataLink(link, 0));
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: zemlink-example MODULE [CONFIG DEVICE]\n");
        return 2;
    }
    const char* module = argv[1];
    /* Each thread's last refusal is kept for ReadLastReason. */
    KeepLastReasons(1);

    /* Each kind loads the file its setting names; set them before the
       first open of the kind. A name holds at most 79 characters. */
    int32_t (ZEM_CALL *const settings[])(const char*) = {
        SetSerialDLL, SetSerialHDLL, SetSerialNDLL, SetWirelessDLL,
        SetIsaDLL,    SetUsb98DLL,   SetUsb2KDLL,   SetTcp_IpDLL,
    };
    for (size_t i = 0; i < sizeof(settings) / sizeof(settings[0]); ++i)
        if (settings[i](module) != 0) {
            fprintf(stderr, "zemlink-example: module name too long: %s\n", module);
            return 2;
        }

    /* An explicit open: the application fills the parameter block. */
    LinkParams params;
    memset(&params, 0, sizeof(params));
    params.Serial.ComPort = 1; /* COM2 */
    params.Serial.BaudCode = 4; /* 57600 baud */
    LinkHandle serial = 0;
    if (CheckOpen("InitCommLink COM2", InitCommLink(&serial, &params)) == 0) {
        printf("  handle 0x%04x\n", (unsigned)(uint16_t)serial);
        UseLink(serial);
        Check("RestoreCommLink", RestoreCommLink(serial));
    }

    if (argc == 4) {
        /* A link by device number: InitZEM reads the configuration file. */
        const int device = atoi(argv[3]);
        if (SetINIFile(argv[2]) != 0) {
            fprintf(stderr, "zemlink-example: configuration name too long (27 at most): %s\n", argv[2]);
            return 2;
        }
        LinkHandle link = 0;
        char what[64];
        snprintf(what, sizeof(what), "InitZEM device %d", device);
        if (CheckOpen(what, InitZEM(&link, (int16_t)device)) == 0) {
            printf("  handle 0x%04x, kind bits 0x%04x\n", (unsigned)(uint16_t)link,
                   (unsigned)((uint16_t)link & KIND_MASK));
            UseLink(link);
            /* RestoreZEM closes a link of any kind. */
            Check("RestoreZEM", RestoreZEM(link));
        }
    }
    return failures == 0 ? 0 : 1;
}
