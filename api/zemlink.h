// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink: one call interface to the family of data-link adapters, whatever
 * the connection (serial, serial H, serial N, wireless, PC card or ISA
 * board, TCP/IP, USB).
 *
 * The library talks to no adapter itself. For each kind of connection it
 * loads a device module (a library with the same call interface) at the
 * first open of that kind, forwards every call on a link of that kind to
 * it, and unloads it when the last link of the kind is closed.
 *
 * Every operation returns a 32-bit result: 0 for success, one of the ERR_
 * codes below for a failure of the library itself, or the device module's
 * own result, passed on unchanged (a module may return a value equal to a
 * library code; the two cannot be told apart).
 *
 * Threads: the library starts no thread. Opens, closes and settings may be
 * called from any thread at any time: opens and closes of one kind wait for
 * each other inside the library. Forwarded calls take no lock and may run
 * in parallel on any threads. One rule is the caller's: do not close the
 * last link of a kind while another thread is inside a forwarded call on a
 * link of that kind (that close unloads the module).
 */
#ifndef ZEMLINK_H
#define ZEMLINK_H

/* Its exports have the names of the module entries: see zemlink_module.h. */
#ifdef ZEMLINK_MODULE_H
#  error "a device module does not include zemlink.h: zemlink_module.h has every type a module needs"
#endif

#include "zemlink_params.h"
#include "zemlink_types.h"
#include "zemlink_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Opening and closing links -------------------------------------- */

/*
 * Opens take the address of the caller's handle word and of a LinkParams
 * block (zemlink_params.h) that goes to the module's open entry. On success
 * (0) the handle word holds the link. A module loaded by a first open that
 * then fails stays loaded for the next open of its kind.
 *
 * InitCommLink: a serial link. A block whose first byte is 100 or more is
 * first tried as a device number of the configuration file (InitZEM); when
 * that fails the serial open runs on the unchanged block.
 */
ZEM_API int32_t ZEM_CALL InitCommLink(LinkHandle* link, void* params);
ZEM_API int32_t ZEM_CALL InitPCCard(LinkHandle* link, void* params);
/* Both TCP/IP opens share one module; InitTCP_IPListen does not require
   its RM entries, InitTCP_IP does. */
ZEM_API int32_t ZEM_CALL InitTCP_IP(LinkHandle* link, void* params);
ZEM_API int32_t ZEM_CALL InitTCP_IPListen(LinkHandle* link, void* params);
/* Writes into the block's first 16-bit word the number of USB links that
   will be open if this open succeeds, before it calls the module. */
ZEM_API int32_t ZEM_CALL InitUSBLink(LinkHandle* link, void* params);

/*
 * Closes take the handle by value. A handle of another kind gives
 * ERR_KIND_MISMATCH and changes nothing; otherwise the link is counted
 * closed whatever the module answers, and the close that leaves no link of
 * the kind and gets 0 from the module unloads the module.
 */
ZEM_API int32_t ZEM_CALL RestoreCommLink(LinkHandle link);
ZEM_API int32_t ZEM_CALL RestorePCCard(LinkHandle link);
ZEM_API int32_t ZEM_CALL RestoreTCP_IP(LinkHandle link);
ZEM_API int32_t ZEM_CALL RestoreUSBLink(LinkHandle link);

/*
 * Opens the link that the configuration file describes for a device number
 * (the only way to open serial H, serial N and wireless links). 15 or 40
 * for a configuration that does not describe a usable device.
 */
ZEM_API int32_t ZEM_CALL InitZEM(LinkHandle* link, int16_t device);
/* Closes a link of any kind; ERR_BAD_HANDLE for kind bits that name none. */
ZEM_API int32_t ZEM_CALL RestoreZEM(LinkHandle link);

/* ---- File-name settings ---------------------------------------------- */

/*
 * Each replaces one file name, copying the caller's string; 0 when stored.
 * A module name holds at most 79 characters, the configuration file name
 * at most 27. A longer name or a null address is refused (ERR_MODULE for a
 * module name, ERR_BAD_CONFIG for the configuration name) and the old name
 * stays. A module name set while its module is loaded takes effect after
 * the last link of the kind is closed.
 */
ZEM_API int32_t ZEM_CALL SetSerialDLL(const char* name);
ZEM_API int32_t ZEM_CALL SetSerialHDLL(const char* name);
ZEM_API int32_t ZEM_CALL SetSerialNDLL(const char* name);
ZEM_API int32_t ZEM_CALL SetWirelessDLL(const char* name);
ZEM_API int32_t ZEM_CALL SetIsaDLL(const char* name);
/* USB on Windows 98 and Me (not the NT family, version above 4.0). */
ZEM_API int32_t ZEM_CALL SetUsb98DLL(const char* name);
/* USB on every other Windows, and on Linux. */
ZEM_API int32_t ZEM_CALL SetUsb2KDLL(const char* name);
ZEM_API int32_t ZEM_CALL SetTcp_IpDLL(const char* name);
ZEM_API int32_t ZEM_CALL SetINIFile(const char* name);

/* ---- Forwarded calls --------------------------------------------------- */

/*
 * Each goes to the entry of the same name in the module of the handle's
 * kind, with the instance number in place of the handle and the further
 * arguments at their widths (only the low 16 or 8 bits of a narrow value
 * count). ERR_BAD_HANDLE or ERR_NOT_SUPPORTED where the kind is not
 * served, ERR_NO_ENTRY when the module is not loaded or lacks the entry.
 *
 * Not served for serial N (ERR_NOT_SUPPORTED): the transmit and update
 * mailbox calls, EnableTimerInterrupt, SuspendTimerInterrupt,
 * ReadZEMChecksum, ConfigureTransportProtocol, the display calls,
 * SendBuffer, SetDecodeCallback and the four data-link state calls.
 * SetBaudRate is not served for PC card and USB (ERR_BAD_HANDLE).
 */
ZEM_API int32_t ZEM_CALL InitDataLink(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL CheckDataLink(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL LoadZEMBuffer(LinkHandle link, Word32 data, uint16_t offset, uint16_t count);
ZEM_API int32_t ZEM_CALL ReadZEMBuffer(LinkHandle link, Word32 data, uint16_t offset, uint16_t count);
ZEM_API int32_t ZEM_CALL LoadMailBox(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL UnloadMailBox(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL ReceiveMailBox(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL TransmitMailBox(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL TransmitMailBoxAsync(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL UpdateTransmitMailBox(LinkHandle link, Word32 mailbox, uint8_t value);
ZEM_API int32_t ZEM_CALL UpdateTransmitMailBoxAsync(LinkHandle link, Word32 mailbox, uint8_t value);
ZEM_API int32_t ZEM_CALL UpdateTransMailBoxData(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL UpdateTransMailBoxDataAsync(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL UpdateReceiveMailBox(LinkHandle link, Word32 mailbox, uint8_t value);
ZEM_API int32_t ZEM_CALL UpdateReceiveMailBoxAsync(LinkHandle link, Word32 mailbox, uint8_t value);

/* Timer */
ZEM_API int32_t ZEM_CALL LoadTimer(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL EnableTimerInterrupt(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL SuspendTimerInterrupt(LinkHandle link);
ZEM_API int32_t ZEM_CALL PauseTimer(LinkHandle link);
ZEM_API int32_t ZEM_CALL ResumeTimer(LinkHandle link);
ZEM_API int32_t ZEM_CALL RequestTimerValue(LinkHandle link, Word32 a);

/* Maintenance */
ZEM_API int32_t ZEM_CALL GoToLoader(LinkHandle link);
ZEM_API int32_t ZEM_CALL ReadZEMChecksum(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL ConfigureTransportProtocol(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL SetBaudRate(LinkHandle link, Word32 rate);
ZEM_API int32_t ZEM_CALL ResetZEM(LinkHandle link, Word32 a);

/* Display, buffers, decode callback (the library never calls it) */
ZEM_API int32_t ZEM_CALL InitDisplay(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL WriteDisplay(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL SendBuffer(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL SetDecodeCallback(LinkHandle link, Word32 callback);

/* Data-link state */
ZEM_API int32_t ZEM_CALL StoreDataLink(LinkHandle link, uint8_t value);
ZEM_API int32_t ZEM_CALL RestoreDataLink(LinkHandle link, uint8_t value);
ZEM_API int32_t ZEM_CALL DisableDataLink(LinkHandle link, uint8_t value);
ZEM_API int32_t ZEM_CALL ReadDataLink(LinkHandle link, uint8_t value, Word32 a);

/*
 * Extended mailbox set: served for USB, serial H and TCP/IP only; every
 * other kind gives ERR_BAD_HANDLE. The Update...Ext calls take a 16-bit
 * last value (the classic Update calls take 8 bits).
 */
ZEM_API int32_t ZEM_CALL LoadMailBoxExt(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL UnloadMailBoxExt(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL ReceiveMailBoxExt(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL TransmitMailBoxExt(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL TransmitMailBoxAsyncExt(LinkHandle link, Word32 mailbox);
ZEM_API int32_t ZEM_CALL UpdateReceiveMailBoxExt(LinkHandle link, Word32 mailbox, uint16_t value);
ZEM_API int32_t ZEM_CALL UpdateReceiveMailBoxAsyncExt(LinkHandle link, Word32 mailbox, uint16_t value);
ZEM_API int32_t ZEM_CALL UpdateTransmitMailBoxExt(LinkHandle link, Word32 mailbox, uint16_t value);
ZEM_API int32_t ZEM_CALL UpdateTransmitMailBoxAsyncExt(LinkHandle link, Word32 mailbox, uint16_t value);
ZEM_API int32_t ZEM_CALL ConfigureProtocol(LinkHandle link, uint8_t protocol, Word32 settings);

/* RM set: served for every kind. */
ZEM_API int32_t ZEM_CALL InitDataLinkRM(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL SendMessageRM(LinkHandle link, Word32 message);
ZEM_API int32_t ZEM_CALL SetFilterRM(LinkHandle link, Word32 filter);
ZEM_API int32_t ZEM_CALL DiscardFilterRM(LinkHandle link, uint8_t filter);
ZEM_API int32_t ZEM_CALL ClearTimerRM(LinkHandle link);
ZEM_API int32_t ZEM_CALL ReadTimerRM(LinkHandle link, Word32 a);
ZEM_API int32_t ZEM_CALL ResetZEMRM(LinkHandle link, Word32 a);

#ifdef __cplusplus
}
#endif

#endif
