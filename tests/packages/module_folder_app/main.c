// SPDX-License-Identifier: Apache-2.0
/*
 * Opens a serial link with the module name given (or, with "-", the
 * default name) and closes it again; prints each result and exits with
 * the open's. The package test runs it from a folder that holds no module
 * and with no library path set, so that a load can only come from the
 * library's module folder or from a full path.
 */
#include <stdio.h>
#include <string.h>

#include <zemlink.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: module-folder-app NAME|-\n");
        return 2;
    }
    if (strcmp(argv[1], "-") != 0 && SetSerialDLL(argv[1]) != 0) {
        fprintf(stderr, "module name refused: %s\n", argv[1]);
        return 2;
    }
    LinkParams params;
    memset(&params, 0, sizeof(params));
    params.Serial.ComPort = 1;
    params.Serial.BaudCode = 4;
    LinkHandle link = 0;
    const int32_t opened = InitCommLink(&link, &params);
    printf("InitCommLink -> %ld\n", (long)opened);
    if (opened == 0) printf("RestoreCommLink -> %ld\n", (long)RestoreCommLink(link));
    return (int)opened;
}
