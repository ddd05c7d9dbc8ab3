// SPDX-License-Identifier: Apache-2.0
// A module in C++ whose entry KIT_THROW_IN lets an exception out (or, with
// KIT_CRASH, writes through a null pointer), for the checker's tests.
// Every other entry answers 0; an open hands out instance 1. With
// KIT_CTOR_THROW, KIT_CTOR_EXIT or KIT_CTOR_CRASH a global constructor
// throws, calls exit(7), or writes through a null pointer while the
// module loads.
#include <zemlink_module.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {
#if defined(KIT_CTOR_THROW) || defined(KIT_CTOR_EXIT) || defined(KIT_CTOR_CRASH)
struct Start {
    Start() {
#  if defined(KIT_CTOR_THROW)
        throw std::runtime_error("no adapter");
#  elif defined(KIT_CTOR_EXIT)
        std::exit(7);
#  else
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
#  endif
    }
} g_start;
#endif

int32_t Answer(const char* entry) {
    if (std::strcmp(entry, KIT_THROW_IN) != 0) return 0;
#ifdef KIT_CRASH
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    return 0;
#else
    throw std::runtime_error("the adapter is gone");
#endif
}
}  // namespace

#define KIT_BODY_Open              \
    (void)params;                  \
    if (link != 0) *link = 1;      \
    return Answer(__func__);
#define KIT_BODY_OTHER (void)instance; return Answer(__func__);
#define KIT_ENTRY(name, group, shape) \
    ZEM_MODULE_ENTRY(name)(ZEM_PARAMS_##shape) { KIT_BODY_##shape }
#define KIT_BODY_None KIT_BODY_OTHER
#define KIT_BODY_W32 KIT_BODY_OTHER
#define KIT_BODY_W32_W16_W16 KIT_BODY_OTHER
#define KIT_BODY_W32_W8 KIT_BODY_OTHER
#define KIT_BODY_W32_W16 KIT_BODY_OTHER
#define KIT_BODY_W8 KIT_BODY_OTHER
#define KIT_BODY_W8_W32 KIT_BODY_OTHER
ZEM_ENTRIES(KIT_ENTRY)
