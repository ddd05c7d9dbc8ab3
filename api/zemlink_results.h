// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink result texts: one short text for every result the library itself
 * returns, for programs that print results (C and C++ alike). Any other
 * value is the device module's own result, which the library passes on
 * unchanged and cannot explain.
 */
#ifndef ZEMLINK_RESULTS_H
#define ZEMLINK_RESULTS_H

#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "zemlink_types.h"

#if defined(_MSC_VER) && !defined(__cplusplus)
#  define ZEM_INLINE static __inline
#else
#  define ZEM_INLINE static inline
#endif

/* No text: nullptr in C++, so that C++ sources built to refuse 0 as a null
   pointer take these functions too. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#  define ZEM_NO_TEXT nullptr
#else
#  define ZEM_NO_TEXT NULL
#endif

/* Every result of the library's own, with its text. */
#define ZEM_RESULTS(X)                                                                          \
    X(0,                 "success")                                                             \
    X(ERR_PORT_NAME,     "the configuration's serial parameter string names no port")           \
    X(ERR_NO_ENTRY,      "the module of the link's kind is not loaded or lacks this entry")     \
    X(ERR_NOT_SUPPORTED, "the operation is never available for links of this kind")            \
    X(ERR_KIND_MISMATCH, "the handle is of another kind than this close")                       \
    X(ERR_BAD_HANDLE,    "this operation is not served for links of the handle's kind, or "     \
                         "the handle's kind bits name no kind")                                 \
    X(ERR_BAD_CONFIG,    "the configuration has no usable entry for the device, or the "        \
                         "configuration file name is too long")                                 \
    X(ERR_MODULE,        "the device module did not load, lacks a required entry, or its file " \
                         "name is too long")

/* How a result the library never returns itself is named. */
#define ZEM_MODULE_RESULT_TEXT "result of the device module"

/* The text of one of the library's own results; NULL for any other value,
   which is a result of the device module. */
ZEM_INLINE const char* zemlink_result_text(int32_t result)
{
    switch (result) {
#define ZEM_RESULT_CASE(code, text) \
    case code:                      \
        return text;
        ZEM_RESULTS(ZEM_RESULT_CASE)
#undef ZEM_RESULT_CASE
    default:
        return ZEM_NO_TEXT;
    }
}

/* The constant that names one of the library's own results ("ERR_MODULE"),
   "success" for 0; NULL for a result of the device module. */
ZEM_INLINE const char* zemlink_result_name(int32_t result)
{
    if (result == 0) return zemlink_result_text(0); /* 0 has no constant */
    switch (result) {
#define ZEM_RESULT_NAME(code, text) \
    case code:                      \
        return #code;
        ZEM_RESULTS(ZEM_RESULT_NAME)
#undef ZEM_RESULT_NAME
    default:
        return ZEM_NO_TEXT;
    }
}

/* Writes the text of any result into out (size bytes, always terminated
   when size > 0): the library's own text, or "result of the device module:
   N". Returns what snprintf returns. */
ZEM_INLINE int zemlink_describe_result(int32_t result, char* out, size_t size)
{
    const char* text = zemlink_result_text(result);
    if (text != ZEM_NO_TEXT) return snprintf(out, size, "%s", text);
    return snprintf(out, size, "%s: %" PRId32, ZEM_MODULE_RESULT_TEXT, result);
}

#undef ZEM_NO_TEXT

#endif
