// SPDX-License-Identifier: Apache-2.0
// Whether this build runs under a sanitizer runtime. The sanitizers refuse
// (or are bypassed by) modules opened with RTLD_DEEPBIND, so such a build
// loads modules without it.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define ZEM_SANITIZER_BUILD 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#    define ZEM_SANITIZER_BUILD 1
#  endif
#endif
#if !defined(ZEM_SANITIZER_BUILD)
#  define ZEM_SANITIZER_BUILD 0
#endif
