// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink device-module contract.
 *
 * Every entry a device module may export, in the order the library looks
 * them up, with the group that decides which opens require it and the shape
 * of its parameter list. A module writer includes this header to get the
 * exact prototype of each entry (ZemEntry_<name>); the library, the modules
 * we ship and the tests derive all their entry tables from this one list.
 *
 * Calling contract of every entry:
 *  - standard Windows call convention on 32-bit Windows (ZEM_CALL);
 *  - 32-bit signed result, 0 for success; the library hands every result to
 *    its caller unchanged;
 *  - open entries (shape Open) get the caller's LinkHandle word and the
 *    LinkParams block; on success they write their instance number into
 *    bits 8..0 of the word, bits 15..9 clear (the library sets the kind
 *    bits and hands back bits 8..0 only);
 *  - every other entry gets the 16-bit instance number first, then the
 *    caller's further arguments at their widths and in the caller's order.
 *    An instance number the module never gave out must be answered with a
 *    result of the module's own, never trusted.
 */
#ifndef ZEMLINK_ENTRIES_H
#define ZEMLINK_ENTRIES_H

#include "zemlink_params.h"
#include "zemlink_types.h"

/*
 * Groups: which opens require an entry (zemlink_opens.h says which open
 * requires which groups).
 *   OwnSerial, OwnPCCard, OwnTcpIp, OwnUsb - the open and close entries of
 *   one family; Baud, Common, Full, Extended, Rm - call sets.
 */
#define ZEM_GROUPS(X) \
    X(OwnSerial) X(OwnPCCard) X(OwnTcpIp) X(OwnUsb) X(Baud) X(Common) X(Full) X(Extended) X(Rm)

/*
 * The route of each group: which kinds the library's export of an entry
 * serves, and how it refuses the others.
 *   Standard  every kind;
 *   NoSerialN every kind but serial N, which gets ERR_NOT_SUPPORTED;
 *   Baud      every kind but PC card and USB, which get ERR_BAD_HANDLE;
 *   Extended  USB, serial H and TCP/IP only, every other kind
 *             ERR_BAD_HANDLE.
 * The open and close entries have none: the library's opens and closes
 * call them, and no forwarder does. ZEM_ROUTE_<group>(X, name, shape)
 * gives X(route, name, shape) for a group with a route and nothing for the
 * others, so that a table over the entry list keeps the forwarded entries
 * alone:
 *   #define ROW(name, group, shape) ZEM_ROUTE_##group(FORWARDED, name, shape)
 */
#define ZEM_ROUTE_OwnSerial(X, name, shape)
#define ZEM_ROUTE_OwnPCCard(X, name, shape)
#define ZEM_ROUTE_OwnTcpIp(X, name, shape)
#define ZEM_ROUTE_OwnUsb(X, name, shape)
#define ZEM_ROUTE_Baud(X, name, shape) X(Baud, name, shape)
#define ZEM_ROUTE_Common(X, name, shape) X(Standard, name, shape)
#define ZEM_ROUTE_Full(X, name, shape) X(NoSerialN, name, shape)
#define ZEM_ROUTE_Extended(X, name, shape) X(Extended, name, shape)
#define ZEM_ROUTE_Rm(X, name, shape) X(Standard, name, shape)

/*
 * The entries.
 * Shapes: the parameters after the instance number (W32 a value passed
 * through unread, W16 and W8 narrow values); Open is (LinkHandle*, void*).
 */
#define ZEM_ENTRIES(X)                                          \
    X(InitCommLink,                  OwnSerial, Open)           \
    X(RestoreCommLink,               OwnSerial, None)           \
    X(InitPCCard,                    OwnPCCard, Open)           \
    X(RestorePCCard,                 OwnPCCard, None)           \
    X(InitTCP_IP,                    OwnTcpIp,  Open)           \
    X(RestoreTCP_IP,                 OwnTcpIp,  None)           \
    X(InitUSBLink,                   OwnUsb,    Open)           \
    X(RestoreUSBLink,                OwnUsb,    None)           \
    X(InitDataLink,                  Common,    W32)            \
    X(CheckDataLink,                 Common,    W32)            \
    X(LoadZEMBuffer,                 Common,    W32_W16_W16)    \
    X(ReadZEMBuffer,                 Common,    W32_W16_W16)    \
    X(LoadMailBox,                   Common,    W32)            \
    X(UnloadMailBox,                 Common,    W32)            \
    X(TransmitMailBoxAsync,          Full,      W32)            \
    X(TransmitMailBox,               Full,      W32)            \
    X(UpdateTransmitMailBox,         Full,      W32_W8)         \
    X(UpdateTransmitMailBoxAsync,    Full,      W32_W8)         \
    X(UpdateTransMailBoxData,        Full,      W32)            \
    X(UpdateTransMailBoxDataAsync,   Full,      W32)            \
    X(UpdateReceiveMailBox,          Full,      W32_W8)         \
    X(UpdateReceiveMailBoxAsync,     Full,      W32_W8)         \
    X(ReceiveMailBox,                Common,    W32)            \
    X(LoadTimer,                     Common,    W32)            \
    X(EnableTimerInterrupt,          Full,      W32)            \
    X(SuspendTimerInterrupt,         Full,      None)           \
    X(PauseTimer,                    Common,    None)           \
    X(ResumeTimer,                   Common,    None)           \
    X(RequestTimerValue,             Common,    W32)            \
    X(GoToLoader,                    Common,    None)           \
    X(ReadZEMChecksum,               Full,      W32)            \
    X(ConfigureTransportProtocol,    Full,      W32)            \
    X(SetBaudRate,                   Baud,      W32)            \
    X(ResetZEM,                      Common,    W32)            \
    X(InitDisplay,                   Full,      W32)            \
    X(WriteDisplay,                  Full,      W32)            \
    X(SendBuffer,                    Full,      W32)            \
    X(SetDecodeCallback,             Full,      W32)            \
    X(InitTCP_IPListen,              OwnTcpIp,  Open)           \
    X(StoreDataLink,                 Full,      W8)             \
    X(RestoreDataLink,               Full,      W8)             \
    X(DisableDataLink,               Full,      W8)             \
    X(ReadDataLink,                  Full,      W8_W32)         \
    X(LoadMailBoxExt,                Extended,  W32)            \
    X(UnloadMailBoxExt,              Extended,  W32)            \
    X(TransmitMailBoxAsyncExt,       Extended,  W32)            \
    X(TransmitMailBoxExt,            Extended,  W32)            \
    X(UpdateTransmitMailBoxExt,      Extended,  W32_W16)        \
    X(UpdateTransmitMailBoxAsyncExt, Extended,  W32_W16)        \
    X(UpdateReceiveMailBoxExt,       Extended,  W32_W16)        \
    X(UpdateReceiveMailBoxAsyncExt,  Extended,  W32_W16)        \
    X(ReceiveMailBoxExt,             Extended,  W32)            \
    X(ConfigureProtocol,             Extended,  W8_W32)         \
    X(InitDataLinkRM,                Rm,        W32)            \
    X(SendMessageRM,                 Rm,        W32)            \
    X(SetFilterRM,                   Rm,        W32)            \
    X(DiscardFilterRM,               Rm,        W8)             \
    X(ResetZEMRM,                    Rm,        W32)            \
    X(ClearTimerRM,                  Rm,        None)           \
    X(ReadTimerRM,                   Rm,        W32)

/*
 * Each shape, written once: the parameter list of a module entry, the
 * matching argument list (for code that forwards or records a call), and
 * the bytes its arguments take on the stack of 32-bit Windows, one
 * four-byte word each, which the entry removes and which its stdcall
 * symbol carries (Name@bytes, as a .def file maps it to the plain name).
 */
#define ZEM_PARAMS_Open        LinkHandle* link, void* params
#define ZEM_ARGS_Open          link, params
#define ZEM_STACK_BYTES_Open   8
#define ZEM_PARAMS_None        uint16_t instance
#define ZEM_ARGS_None          instance
#define ZEM_STACK_BYTES_None   4
#define ZEM_PARAMS_W32         uint16_t instance, Word32 a
#define ZEM_ARGS_W32           instance, a
#define ZEM_STACK_BYTES_W32    8
#define ZEM_PARAMS_W32_W16_W16 uint16_t instance, Word32 a, uint16_t b, uint16_t c
#define ZEM_ARGS_W32_W16_W16   instance, a, b, c
#define ZEM_STACK_BYTES_W32_W16_W16 16
#define ZEM_PARAMS_W32_W8      uint16_t instance, Word32 a, uint8_t b
#define ZEM_ARGS_W32_W8        instance, a, b
#define ZEM_STACK_BYTES_W32_W8 12
#define ZEM_PARAMS_W32_W16     uint16_t instance, Word32 a, uint16_t b
#define ZEM_ARGS_W32_W16       instance, a, b
#define ZEM_STACK_BYTES_W32_W16 12
#define ZEM_PARAMS_W8          uint16_t instance, uint8_t a
#define ZEM_ARGS_W8            instance, a
#define ZEM_STACK_BYTES_W8     8
#define ZEM_PARAMS_W8_W32      uint16_t instance, uint8_t a, Word32 b
#define ZEM_ARGS_W8_W32        instance, a, b
#define ZEM_STACK_BYTES_W8_W32 12

/* ZemEntry_<name>: the pointer type of each entry. */
#define ZEM_ENTRY_TYPEDEF(name, group, shape) \
    typedef int32_t(ZEM_CALL* ZemEntry_##name)(ZEM_PARAMS_##shape);
ZEM_ENTRIES(ZEM_ENTRY_TYPEDEF)
#undef ZEM_ENTRY_TYPEDEF

#define ZEM_ENTRY_COUNT 60

#endif
