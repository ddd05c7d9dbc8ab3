// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink parameter blocks: the LinkParams block that every open hands to
 * its device module, byte by byte. An application that opens a link
 * explicitly fills one of these; InitZEM fills it from the configuration
 * file. All four layouts share the same 83 bytes, packed, little-endian.
 */
#ifndef ZEMLINK_PARAMS_H
#define ZEMLINK_PARAMS_H

#include <stdint.h>

#define ZEM_LINK_PARAMS_SIZE 83
#define ZEM_MODEM_TEXT_SIZE 80

#pragma pack(push, 1)

/* Serial family: InitCommLink, and serial H, serial N, wireless via InitZEM. */
typedef struct SerialParams {
    /* 0..8 for COM1..COM9; 10..255 for a port number of 10 or more.
       InitCommLink treats a first byte of 100 or more as a device number
       of the configuration file (see InitZEM). */
    uint8_t ComPort;
    uint8_t BaudCode; /* the module's baud-rate code */
    uint8_t PollFlag; /* 1: poll the adapter */
    /* Serial H and wireless: modem text, zero-padded; 80 characters fill it
       without a terminator. */
    char ModemText[ZEM_MODEM_TEXT_SIZE];
} SerialParams;

/* PC card or ISA board: InitPCCard. */
typedef struct PCCardParams {
    uint16_t CardHexValue;
    uint8_t CardDecValue;
    uint8_t Unused[80];
} PCCardParams;

/* TCP/IP: InitTCP_IP, InitTCP_IPListen. */
typedef struct TcpIpParams {
    uint8_t IpAddress[4]; /* in written order: 192.168.0.10 is {192,168,0,10} */
    int32_t TcpPort;
    uint8_t Unused[75];
} TcpIpParams;

/* USB: InitUSBLink. */
typedef struct UsbParams {
    /* Written by InitUSBLink before it calls the module: the number of USB
       links that will be open if this open succeeds. */
    uint16_t OpenCount;
    uint8_t HighSpeedFlag;
    uint8_t Unused[80];
} UsbParams;

typedef union LinkParams {
    uint8_t Bytes[ZEM_LINK_PARAMS_SIZE];
    SerialParams Serial;
    PCCardParams PCCard;
    TcpIpParams TcpIp;
    UsbParams Usb;
} LinkParams;

#pragma pack(pop)

/* static_assert: C++11 on, and Microsoft's compiler from Visual C++ 2010 on,
   whose __cplusplus stays 199711L; C++98 programs include the header too. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
static_assert(sizeof(LinkParams) == ZEM_LINK_PARAMS_SIZE, "LinkParams is 83 bytes");
static_assert(sizeof(SerialParams) == 83 && sizeof(PCCardParams) == 83 &&
                  sizeof(TcpIpParams) == 83 && sizeof(UsbParams) == 83,
              "every layout fills the block");
#endif

#endif
