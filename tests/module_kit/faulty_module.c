// SPDX-License-Identifier: Apache-2.0
/*
 * A module with one chosen fault, for the checker's tests. Every entry is
 * defined with ZEM_MODULE_ENTRY and answers 0; an open hands out instance 1.
 *   KIT_FAULT_KIND_BITS: the open also writes the PC-card kind bits.
 *   KIT_FAULT_INSTANCE_BITS: the open writes bit 9, beyond the instance.
 *   KIT_FAULT_NO_HANDLE: the open returns 0 and writes nothing.
 *   KIT_FAULT_WRONG_POP: SetBaudRate takes one argument less than its
 *     prototype, under the symbol the prototype gives it (name@8 on 32-bit
 *     Windows), so it removes 4 bytes too few from the stack.
 *   KIT_FAULT_CDECL: SetBaudRate is a cdecl function under the same symbol,
 *     so it removes nothing from the stack.
 */
#include <zemlink_module.h>

#if defined(KIT_FAULT_KIND_BITS)
#  define KIT_WRITE(link) *link = (LinkHandle)(KIND_PCCARD | 1)
#elif defined(KIT_FAULT_INSTANCE_BITS)
#  define KIT_WRITE(link) *link = (LinkHandle)0x0201
#elif defined(KIT_FAULT_NO_HANDLE)
#  define KIT_WRITE(link) (void)link
#else
#  define KIT_WRITE(link) *link = 1
#endif

#define KIT_BODY_Open              \
    if (link != 0) KIT_WRITE(link); \
    (void)params;                  \
    return 0;
#define KIT_BODY_None (void)instance; return 0;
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
