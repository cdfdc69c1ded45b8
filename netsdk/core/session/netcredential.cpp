// The login credential and the connection record of a login record.
#include "core/session/netcredential.h"

#include <stdio.h>
#include <string.h>

#include "core/session/netsdkdata.h"
#include "core/text/netsdkcodec.h"
#include "core/text/netsdkstr.h"

namespace {
// The device joins "user,secret,id" in an area of this size and hashes what fits.
const size_t kJoinedLen = 128;
const size_t kHexLen = 33;
}  // namespace

void NetLoginCredential(const char *pszUserName, const char *pszPassword, u32 eUserPwdType, const char *pszAuthId,
                        char *pszOut)
{
    char achOnce[kHexLen];
    char achTwice[kHexLen] = "";
    const char *pszSecret = pszPassword;
    if (eUserPwdType == NET_USERPWD_DOUBLE_MD5) {
        MD5HexString(pszPassword, achOnce);
        MD5HexString(achOnce, achTwice);
        pszSecret = achTwice;
    }
    // Room for the UTF-8 form of a GBK name (at most 3 bytes for 2).
    char achName[2 * NETSDK_USERNAME_LEN];
    SafeStrncpy(achName, pszUserName, sizeof(achName));
    if (!GbkToUtf8StrN(achName, sizeof(achName), FALSE)) {
        SafeStrncpy(achName, pszUserName, sizeof(achName));
    }
    // The device hashes the first kJoinedLen - 1 bytes of the joined text and leaves out the rest.
    char achJoined[sizeof(achName) + kJoinedLen];
    snprintf(achJoined, sizeof(achJoined), "%s,%s,%s", achName, pszSecret, pszAuthId);
    achJoined[kJoinedLen - 1] = '\0';
    char achDigest[kHexLen];
    MD5HexString(achJoined, achDigest);
    Base64Encode(pszOut, reinterpret_cast<const u8 *>(achDigest), 32);
    explicit_bzero(achOnce, sizeof(achOnce));
    explicit_bzero(achTwice, sizeof(achTwice));
    explicit_bzero(achJoined, sizeof(achJoined));
}

TConnectParm NetLoginConnectParm(const TNetLoginInfo &tLoginInfo)
{
    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    if (tLoginInfo.eIpVersion != 0) {
        tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
        memcpy(tParm.tIpAddr.abyIPv6, tLoginInfo.abyIPv6, sizeof(tParm.tIpAddr.abyIPv6));
    } else {
        tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
        tParm.tIpAddr.dwIPv4 = tLoginInfo.dwIPv4;
    }
    tParm.tIpAddr.wPort = tLoginInfo.wPort;
    tParm.bEnableHttps = tLoginInfo.bEnableHttps;
    return tParm;
}
