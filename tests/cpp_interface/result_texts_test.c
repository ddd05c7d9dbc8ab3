// SPDX-License-Identifier: Apache-2.0
/*
 * The result texts as a C program sees them: every result of the table has
 * a text and a name, every other value is named as the device module's,
 * and a short buffer still gets a terminated text.
 */
#include <stdio.h>
#include <string.h>

#include "zemlink_results.h"

static int failures = 0;

static void Expect(int ok, const char* what, long value) {
    if (ok) return;
    printf("FAILED: %s (%ld)\n", what, value);
    ++failures;
}

struct Row {
    int32_t code;
    const char* text;
};

static const struct Row kRows[] = {
#define ROW(code, text) {code, text},
    ZEM_RESULTS(ROW)
#undef ROW
};

int main(void) {
    size_t i;
    char out[160];

    for (i = 0; i < sizeof(kRows) / sizeof(kRows[0]); ++i) {
        const int32_t code = kRows[i].code;
        const char* text = zemlink_result_text(code);
        const char* name = zemlink_result_name(code);
        Expect(text != NULL && strcmp(text, kRows[i].text) == 0 && text[0] != '\0', "a row has its own text", (long)code);
        Expect(name != NULL && (code == 0 || strncmp(name, "ERR_", 4) == 0), "a row has a name", (long)code);
        zemlink_describe_result(code, out, sizeof(out));
        Expect(text != NULL && strcmp(out, text) == 0, "a row is described by its text", (long)code);
    }
    Expect(strcmp(zemlink_result_name(ERR_MODULE), "ERR_MODULE") == 0, "41 is ERR_MODULE", 41);
    Expect(strcmp(zemlink_result_name(0), "success") == 0, "0 is success", 0);

    {
        /* Values around the library's codes, and far from them. */
        static const int32_t kModuleValues[] = {1, 14, 16, 20, 42, 90, 1234, -1, -2147483647 - 1, 2147483647};
        for (i = 0; i < sizeof(kModuleValues) / sizeof(kModuleValues[0]); ++i) {
            const int32_t value = kModuleValues[i];
            char expected[64];
            snprintf(expected, sizeof(expected), "result of the device module: %ld", (long)value);
            Expect(zemlink_result_text(value) == NULL, "a module value has no text of the library", (long)value);
            Expect(zemlink_result_name(value) == NULL, "a module value has no name", (long)value);
            zemlink_describe_result(value, out, sizeof(out));
            Expect(strcmp(out, expected) == 0, "a module value is named as such", (long)value);
        }
    }

    {
        /* A short buffer: cut, terminated, and the whole length returned. */
        char small[8];
        const int length = zemlink_describe_result(1234, small, sizeof(small));
        Expect(strcmp(small, "result ") == 0, "a short buffer holds the start", 1234);
        Expect(length == (int)strlen("result of the device module: 1234"), "the whole length is returned", length);
        Expect(zemlink_describe_result(ERR_MODULE, NULL, 0) == (int)strlen(zemlink_result_text(ERR_MODULE)),
               "no buffer gives the length", 41);
    }

    printf(failures == 0 ? "result texts: all as expected\n" : "result texts: %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
