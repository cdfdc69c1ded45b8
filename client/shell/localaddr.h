/*
 * The local address that faces a device. IPv4 addresses and ports in host
 * byte order.
 */
#ifndef SCENARA_LOCALADDR_H
#define SCENARA_LOCALADDR_H

#include <stdint.h>

// The local address of a TCP connection to the device: 1, or 0 with
// *pdwLocal 0 when the connection fails or runs over loopback.
int GetLocalIP(uint32_t *pdwLocal, uint32_t dwDevIp, uint16_t wPort);
// The host's address that shares the most leading bytes with the device's;
// without any shared byte the connection's address, else the first address.
void GetLocalIPEx(uint32_t *pdwLocal, uint32_t dwDevIp, uint16_t wPort);
// The host's IPv6 address whose text shares the longest beginning with the
// device's; all zero when the host has none.
void GetLocalIPv6(const uint8_t *pDevIpv6, uint8_t *pLocalIpv6);

#endif
