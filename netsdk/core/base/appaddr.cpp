// Addresses: byte order, text forms, IPv4 classes, masks and prefixes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include "appbase.h"
#include "appbaselog.h"
#include "ulx/ulxos.h"

// Converts integers between network and host order, turns addresses into text and back, and works
// out IPv4 classes, masks and prefix lengths. TAppNetAddr holds the address bytes in network
// order, with dwIpType naming the family. The class and mask code first brings them into host
// order, so that shifts and comparisons see the first octet on top. Nothing is kept between calls.
uint32_t AppConvertNtohl(uint32_t dwNet)
{
    return ntohl(dwNet);
}

uint32_t AppConvertHtonl(uint32_t dwHost)
{
    return htonl(dwHost);
}

uint16_t AppConvertNtohs(uint16_t wNet)
{
    return ntohs(wNet);
}

uint16_t AppConvertHtons(uint16_t wHost)
{
    return htons(wHost);
}

namespace {
// What the system's text-to-address call reports for text it cannot read.
const int kInvalidTextError = ULX_WSAEINVAL;

uint32_t Ipv4HostOrder(const TAppNetAddr *ptAddr)
{
    uint32_t dw;
    // memcpy reads the byte array without alignment or aliasing trouble.
    memcpy(&dw, ptAddr->abyAddr, 4);
    return ntohl(dw);
}

uint32_t StrtoNet(const char *szText, TAppNetAddr *ptAddr)
{
    static const char *const kszFunc = "_AppConvertStrtoNet";
    if (szText == nullptr) {
        return APP_ERR_INVALID;
    }
    if (strchr(szText, ':') != nullptr) {
        struct in6_addr t6;
        ptAddr->dwIpType = APP_IP_V6;
        if (inet_pton(AF_INET6, szText, &t6) != 1) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: WSAStringToAddressA failed %s  %d\n", kszFunc, szText,
                    kInvalidTextError);
            return APP_ERR_FAILED;
        }
        memcpy(ptAddr->abyAddr, &t6, 16);
        return APP_OK;
    }
    if (strchr(szText, '.') != nullptr) {
        struct in_addr t4;
        ptAddr->dwIpType = APP_IP_V4;
        if (inet_pton(AF_INET, szText, &t4) != 1) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: WSAStringToAddressA failed %s %d\n", kszFunc, szText,
                    kInvalidTextError);
            return APP_ERR_FAILED;
        }
        // Only the first four bytes are written; the rest of abyAddr keeps its old content.
        memcpy(ptAddr->abyAddr, &t4, 4);
        return APP_OK;
    }
    return APP_ERR_INVALID;
}
}  // namespace

uint32_t AppConvertStrtoNet(const char *szText, TAppNetAddr *ptAddr)
{
    if (szText == nullptr || szText[0] == '\0' || ptAddr == nullptr) {
        return APP_ERR_INVALID;
    }
    return StrtoNet(szText, ptAddr);
}

uint32_t AppConvertNettoStr(const TAppNetAddr *ptAddr, char *szBuf, uint32_t dwBufLen)
{
    if (ptAddr == nullptr || szBuf == nullptr) {
        return APP_ERR_INVALID;
    }
    int nFamily;
    if (ptAddr->dwIpType == APP_IP_V4) {
        nFamily = AF_INET;
    } else if (ptAddr->dwIpType == APP_IP_V6) {
        nFamily = AF_INET6;
    } else {
        return APP_ERR_INVALID;
    }
    if (inet_ntop(nFamily, ptAddr->abyAddr, szBuf, dwBufLen) == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: WSAAddressToStringA failed %d\n", "_AppConvertNettoStr",
                UlxOsSockLastError());
        return APP_ERR_FAILED;
    }
    return APP_OK;
}

uint32_t AppCheckIpv4Class(const TAppNetAddr *ptAddr, const TAppNetAddr *ptMask)
{
    if (ptAddr == nullptr || ptAddr->dwIpType != APP_IP_V4 || (ptMask != nullptr && ptMask->dwIpType != APP_IP_V4)) {
        return APP_IPV4_CLASS_NONE;
    }
    uint32_t a = Ipv4HostOrder(ptAddr);
    uint32_t dwHostBits = ptMask != nullptr ? ~Ipv4HostOrder(ptMask) : 0;
    if (a == 0 || (ptMask != nullptr && (a & dwHostBits) == 0)) {
        return APP_IPV4_NETWORK;
    }
    if (a == 0xFFFFFFFFu || (ptMask != nullptr && (a & dwHostBits) == dwHostBits)) {
        return APP_IPV4_BROADCAST;
    }
    uint32_t dwFirst = a >> 24;
    if (dwFirst == 127) {
        return APP_IPV4_LOOPBACK;
    }
    // The limits fall from test to test, so each needs only its lower bound.
    if (dwFirst >= 240) {
        return APP_IPV4_CLASS_E;
    }
    if (dwFirst >= 224) {
        return APP_IPV4_CLASS_D;
    }
    if (dwFirst >= 192) {
        return APP_IPV4_CLASS_C;
    }
    if (dwFirst >= 128) {
        return APP_IPV4_CLASS_B;
    }
    if (dwFirst >= 1) {
        return APP_IPV4_CLASS_A;
    }
    return APP_IPV4_CLASS_NONE;
}

int32_t AppConvertSubnetMasktoPrefixLength(const TAppNetAddr *ptMask)
{
    if (ptMask == nullptr || ptMask->dwIpType != APP_IP_V4) {
        return -1;
    }
    uint32_t m = Ipv4HostOrder(ptMask);
    int32_t nLen = 0;
    while (nLen < 32 && (m & (0x80000000u >> nLen)) != 0) {
        nLen++;
    }
    uint32_t dwExpected = nLen == 0 ? 0 : 0xFFFFFFFFu << (32 - nLen);
    return m == dwExpected ? nLen : -1;
}

// The caller must set dwIpType to IPv4 beforehand, or nothing is written. Lengths outside 0 to 32
// are clamped; 20 gives 255.255.240.0.
void AppConvertPrefixLengthtoSubnetMask(int32_t nPrefixLen, TAppNetAddr *ptMask)
{
    if (ptMask == nullptr || ptMask->dwIpType != APP_IP_V4) {
        return;
    }
    uint32_t m;
    if (nPrefixLen <= 0) {
        m = 0;
    } else if (nPrefixLen >= 32) {
        m = 0xFFFFFFFFu;
    } else {
        m = 0xFFFFFFFFu << (32 - nPrefixLen);
    }
    uint32_t dwNet = htonl(m);
    memcpy(ptMask->abyAddr, &dwNet, 4);
}
