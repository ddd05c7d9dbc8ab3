// SPDX-License-Identifier: Apache-2.0
/*
 * A program that names its serial module and configuration file itself,
 * as any application does, and says what the opens gave:
 *   override_probe MODULE CONFIG DEVICE
 * "InitCommLink <result>" and "InitZEM <result>", one a line.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zemlink.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    SetSerialDLL(argv[1]);
    SetINIFile(argv[2]);
    LinkParams params;
    memset(&params, 0, sizeof(params));
    LinkHandle link = 0;
    int32_t result = InitCommLink(&link, &params);
    printf("InitCommLink %ld\n", (long)result);
    if (result == 0) RestoreCommLink(link);
    link = 0;
    result = InitZEM(&link, (int16_t)atoi(argv[3]));
    printf("InitZEM %ld\n", (long)result);
    if (result == 0) RestoreZEM(link);
    return 0;
}
