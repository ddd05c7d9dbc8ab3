// SPDX-License-Identifier: Apache-2.0
/*
 * A module with one chosen fault, for the checker's tests. Every entry is
 * defined with ZEM_MODULE_ENTRY and answers 0; an open hands out the first
 * free instance of 1 to 8, and a close answers 100 to one not open.
 *   KIT_FAULT_KIND_BITS: the open also writes the PC-card kind bits.
 *   KIT_FAULT_INSTANCE_BITS: the open writes bit 9, beyond the instance.
 *   KIT_FAULT_NO_HANDLE: the open returns 0 and writes nothing; a close
 *     then closes whatever instance it gets.
 *   KIT_FAULT_WRONG_POP: SetBaudRate takes one argument less than its
 *     prototype, under the symbol the prototype gives it (name@8 on 32-bit
 *     Windows), so it removes 4 bytes too few from the stack.
 *   KIT_FAULT_CDECL: SetBaudRate is a cdecl function under the same symbol,
 *     so it removes nothing from the stack.
 *   KIT_FAULT_ONE_INSTANCE: every open hands out instance 1.
 *   KIT_FAULT_WIDE_HANDLE: the open writes the instance as 4 bytes.
 *   KIT_FAULT_STRAY_CRASH: a close of an instance not open crashes.
 *   KIT_FAULT_HANG, _EXIT, _RECURSION, _FORK: InitDataLink waits for ever,
 *     calls exit(0), recurses without end, or forks and returns in both.
 *   KIT_CALLS_LIBRARY: no fault; the open looks the library's CheckDataLink
 *     up as a module finds it in an application, calls it, and fails with
 *     120 when it is not there.
 *   KIT_CLOSES_OWN_LINK: InitDataLink closes its own link through the
 *     library's RestoreCommLink (a serial handle is its instance).
 */
#include <stdlib.h>

#include <zemlink_module.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

#if defined(KIT_FAULT_KIND_BITS)
#  define KIT_WRITE(link, instance) *link = (LinkHandle)(KIND_PCCARD | instance)
#elif defined(KIT_FAULT_INSTANCE_BITS)
#  define KIT_WRITE(link, instance) *link = (LinkHandle)(0x0200 | instance)
#elif defined(KIT_FAULT_NO_HANDLE)
#  define KIT_WRITE(link, instance) (void)link
#elif defined(KIT_FAULT_WIDE_HANDLE)
#  define KIT_WRITE(link, instance) *(uint32_t*)(void*)link = instance
#else
#  define KIT_WRITE(link, instance) *link = (LinkHandle)instance
#endif

#if defined(KIT_CALLS_LIBRARY) || defined(KIT_CLOSES_OWN_LINK)
typedef int32_t(ZEM_CALL* KitForwarder)(LinkHandle link, Word32 value);
typedef int32_t(ZEM_CALL* KitClosing)(LinkHandle link);
static void* KitFindLibraryExport(const char* name) {
#  if defined(_WIN32)
    HMODULE library = GetModuleHandleA("zemlink.dll");
    return library != NULL ? (void*)GetProcAddress(library, name) : NULL;
#  else
    void* library = dlopen("libzemlink.so.0", RTLD_NOW | RTLD_NOLOAD);
    void* found = library != NULL ? dlsym(library, name) : NULL;
    if (library != NULL) dlclose(library);
    return found;
#  endif
}
#endif

static unsigned char kit_open[9];

static int32_t KitOpen(LinkHandle* link) {
    uint16_t instance = 1;
#if defined(KIT_CALLS_LIBRARY)
    KitForwarder forward = (KitForwarder)KitFindLibraryExport("CheckDataLink");
    if (forward == NULL) return 120;
    (void)forward(KIND_PCCARD | 1, 0);
#endif
#if !defined(KIT_FAULT_ONE_INSTANCE)
    while (instance <= 8 && kit_open[instance]) ++instance;
    if (instance > 8) return 101;
#endif
    kit_open[instance] = 1;
    if (link != 0) KIT_WRITE(link, instance);
    return 0;
}

static int32_t KitClose(uint16_t instance) {
#if defined(KIT_FAULT_NO_HANDLE)
    instance = 1;
#endif
    if (instance < 1 || instance > 8 || !kit_open[instance]) {
#if defined(KIT_FAULT_STRAY_CRASH)
        *(volatile uint16_t*)(uintptr_t)instance = instance;
#endif
        return 100;
    }
    kit_open[instance] = 0;
    return 0;
}

#if defined(KIT_FAULT_HANG) || defined(KIT_FAULT_EXIT) || defined(KIT_FAULT_RECURSION) || defined(KIT_FAULT_FORK) || \
    defined(KIT_CLOSES_OWN_LINK)
#  define KIT_SKIP_InitDataLink ~, 1
#  if defined(KIT_FAULT_RECURSION)
volatile int kit_deeper = 1;
static int32_t KitRecurse(int depth) {
    volatile char frame[512];
    frame[0] = (char)depth;
    return kit_deeper ? KitRecurse(depth + 1) + frame[0] : 0;
}
#  endif
ZEM_MODULE_ENTRY(InitDataLink)(uint16_t instance, Word32 a) {
    (void)instance;
    (void)a;
#  if defined(KIT_FAULT_HANG)
    for (;;) {
#    if defined(_WIN32)
        Sleep(1000);
#    else
        sleep(1);
#    endif
    }
#  elif defined(KIT_FAULT_EXIT)
    exit(0);
#  elif defined(KIT_FAULT_RECURSION)
    return KitRecurse(0);
#  elif defined(KIT_CLOSES_OWN_LINK)
    {
        KitClosing close = (KitClosing)KitFindLibraryExport("RestoreCommLink");
        return close != NULL ? close((LinkHandle)instance) : 120;
    }
#  else
    fork();
    return 0;
#  endif
}
#endif

#define KIT_BODY_Open \
    (void)params;     \
    return KitOpen(link);
#define KIT_BODY_None (void)instance; return 0;

/* The four close entries, left out of the list below. */
#define KIT_SKIP_RestoreCommLink ~, 1
#define KIT_SKIP_RestorePCCard ~, 1
#define KIT_SKIP_RestoreTCP_IP ~, 1
#define KIT_SKIP_RestoreUSBLink ~, 1
ZEM_MODULE_ENTRY(RestoreCommLink)(uint16_t instance) { return KitClose(instance); }
ZEM_MODULE_ENTRY(RestorePCCard)(uint16_t instance) { return KitClose(instance); }
ZEM_MODULE_ENTRY(RestoreTCP_IP)(uint16_t instance) { return KitClose(instance); }
ZEM_MODULE_ENTRY(RestoreUSBLink)(uint16_t instance) { return KitClose(instance); }
#define KIT_BODY_W32 (void)instance; (void)a; return 0;
#define KIT_BODY_W32_W16_W16 (void)instance; (void)a; (void)b; (void)c; return 0;
#define KIT_BODY_W32_W8 (void)instance; (void)a; (void)b; return 0;
#define KIT_BODY_W32_W16 (void)instance; (void)a; (void)b; return 0;
#define KIT_BODY_W8 (void)instance; (void)a; return 0;
#define KIT_BODY_W8_W32 (void)instance; (void)a; (void)b; return 0;

#if defined(KIT_FAULT_CDECL)
#  define KIT_SKIP_SetBaudRate ~, 1
int32_t CdeclSetBaudRate(uint16_t instance, Word32 baudCode) __asm__("_SetBaudRate@8");
int32_t CdeclSetBaudRate(uint16_t instance, Word32 baudCode) {
    (void)instance;
    (void)baudCode;
    return 0;
}
#endif

#ifdef KIT_FAULT_WRONG_POP
/* Left out of the list below, and defined here with one argument. */
#  define KIT_SKIP_SetBaudRate ~, 1
int32_t ZEM_CALL WrongSetBaudRate(uint16_t instance) __asm__("_SetBaudRate@8");
int32_t ZEM_CALL WrongSetBaudRate(uint16_t instance) {
    (void)instance;
    return 0;
}
#endif

#define KIT_SECOND(a, b, ...) b
#define KIT_SECOND_(...) KIT_SECOND(__VA_ARGS__)
#define KIT_SKIPPED(name) KIT_SECOND_(KIT_SKIP_##name, 0, ~)
#define KIT_CAT_(a, b) a##b
#define KIT_CAT(a, b) KIT_CAT_(a, b)
#define KIT_ENTRY_0(name, shape) \
    ZEM_MODULE_ENTRY(name)(ZEM_PARAMS_##shape) { KIT_BODY_##shape }
#define KIT_ENTRY_1(name, shape)
#define KIT_ENTRY(name, group, shape) KIT_CAT(KIT_ENTRY_, KIT_SKIPPED(name))(name, shape)
ZEM_ENTRIES(KIT_ENTRY)
