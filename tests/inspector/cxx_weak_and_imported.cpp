// SPDX-License-Identifier: Apache-2.0
// Two entries in C++ linkage, for reading the file's symbols without
// loading it: InitCommLink defined weak, which the module exports, and
// RestoreCommLink only imported (referenced, never defined), which it does
// not.
#include "zemlink_entries.h"

__attribute__((weak)) int32_t ZEM_CALL InitCommLink(ZEM_PARAMS_Open) {
    (void)params;
    *link = 1;
    return 0;
}

int32_t ZEM_CALL RestoreCommLink(ZEM_PARAMS_None);
int32_t (*volatile const kImported)(ZEM_PARAMS_None) = RestoreCommLink;
