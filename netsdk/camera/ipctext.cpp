/*
 * Turns callers' character fields and device addresses into text, and percent-encodes text for a
 * URL path. The functions keep no state; the encoder writes to the caller's buffer, the others
 * return a string of their own.
 */
#include "camera/ipctext.h"

#include <stdio.h>
#include <string.h>

#include "core/text/netsdkstr.h"

std::string IpcFieldText(const char *pszField, size_t nSize)
{
    if (pszField == nullptr || nSize == 0) {
        return std::string();
    }
    return std::string(pszField, strnlen(pszField, nSize - 1));
}

std::string Ipv4ToStr(u32 dwIp)
{
    // Copying the bytes in memory order prints the first octet first on any host.
    u8 abyOctet[4];
    memcpy(abyOctet, &dwIp, sizeof(abyOctet));
    char achText[16];
    snprintf(achText, sizeof(achText), "%u.%u.%u.%u", abyOctet[0], abyOctet[1], abyOctet[2], abyOctet[3]);
    return achText;
}

std::string IpcDeviceHostText(const TConnectParm &tConnectParm)
{
    if (tConnectParm.tIpAddr.eIpVersion == NET_IP_VERSION_V6) {
        u8 abyAddr[16];
        memcpy(abyAddr, tConnectParm.tIpAddr.abyIPv6, sizeof(abyAddr));
        char achText[64] = {};
        Ipv6ToStr(abyAddr, achText);
        return std::string("[") + achText + "]";
    }
    return Ipv4ToStr(tConnectParm.tIpAddr.dwIPv4);
}

namespace {

bool IsSegmentChar(unsigned char ch)
{
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
        return true;
    }
    // strchr also finds the terminator of its list, so a zero byte has to be excluded first.
    return ch != '\0' && strchr("-._~!$&'()*+,;=:@", ch) != nullptr;
}

}  // namespace

int IpcPathSegmentEncode(const char *pszText, char *pszOut, int nOutSize)
{
    if (pszText == nullptr || pszOut == nullptr || nOutSize < 1) {
        return -1;
    }
    static const char kHex[] = "0123456789ABCDEF";
    int nPos = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(pszText); *p != '\0'; p++) {
        const int nNeed = IsSegmentChar(*p) ? 1 : 3;
        // The >= keeps room for the terminator: "/" needs 3 bytes for "%2F", so nOutSize 4 is
        // enough and 3 fails.
        if (nPos + nNeed >= nOutSize) {
            pszOut[0] = '\0';
            return -1;
        }
        if (nNeed == 1) {
            pszOut[nPos++] = static_cast<char>(*p);
        } else {
            pszOut[nPos++] = '%';
            pszOut[nPos++] = kHex[*p >> 4];
            pszOut[nPos++] = kHex[*p & 0x0F];
        }
    }
    pszOut[nPos] = '\0';
    return nPos;
}
