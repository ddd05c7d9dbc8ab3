// SPDX-License-Identifier: Apache-2.0
/* kit-app MODULE INI DEVICE: opens device DEVICE of the configuration file
   INI on MODULE as its serial-N module, calls a few entries on the link and
   on an instance the module never gave out, closes the link, and prints
   each result. */
#include <stdio.h>
#include <stdlib.h>

#include <zemlink.h>

static void show(const char* what, int32_t result) { printf("%s -> %ld\n", what, (long)result); }

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: kit-app MODULE INI DEVICE\n");
        return 2;
    }
    show("SetSerialNDLL", SetSerialNDLL(argv[1]));
    show("SetINIFile", SetINIFile(argv[2]));
    LinkHandle link = 0;
    const int32_t opened = InitZEM(&link, (int16_t)atoi(argv[3]));
    show("InitZEM", opened);
    printf("handle 0x%04X\n", (unsigned)(uint16_t)link);
    if (opened != 0) return 1;

    unsigned char record[64] = {0};
    show("SetBaudRate", SetBaudRate(link, 3));
    show("LoadZEMBuffer", LoadZEMBuffer(link, (Word32)record, 0, 16));
    show("DiscardFilterRM", DiscardFilterRM(link, 1));
    /* Serial-N links have no Full set. */
    show("TransmitMailBox", TransmitMailBox(link, (Word32)record));
    /* An instance the module never gave out: the module's own answer. */
    show("ResetZEM on instance 7", ResetZEM((LinkHandle)((link & KIND_MASK) | 7), 0));
    show("RestoreZEM", RestoreZEM(link));
    /* The last close unloaded the module. */
    show("SetBaudRate after the close", SetBaudRate(link, 3));
    return 0;
}
