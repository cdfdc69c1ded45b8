// A logged-in session from the SDK's request pieces: authentication id, the
// credential digest, the login request, and the session record.
#include "recsim_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include "core/httpapp.h"
#include "core/memmgr.h"
#include "core/netsdkcodec.h"
#include "core/netsdkdata.h"
#include "core/netsdkmsg.h"
#include "netsdkerrno.h"

int RecSimOpenSession(uint16_t wPort, const char *pszUser, const char *pszPassword, uint32_t *pdwHandle)
{
    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tParm.tIpAddr.wPort = htons(wPort);
    tParm.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);

    CAutoMem tMem(MEMTYPE_1K);
    char *pszBuf = tMem.Get();
    if (pszBuf == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    memset(pszBuf, 0, MEMTYPE_1K);
    BuildHttpHead(pszBuf, MEMTYPE_1K, "POST", "//nvrcgi//system//GetAuthenticationid", 0);
    CHttpApp tAuthId;
    int nRet = tAuthId.Post(tParm, pszBuf, MEMTYPE_1K, nullptr, TRUE);
    char achId[NETSDK_AUTHID_LEN] = {};
    if (nRet != NET_OK || !ParseXmlGetAuthenticationid(pszBuf, achId)) {
        return nRet != NET_OK ? nRet : ERR_NET_PARSE_FAILED;
    }
    // Base64 of md5hex("user,password,authid").
    char achJoined[256], achDigest[33], achCredential[64];
    snprintf(achJoined, sizeof(achJoined), "%s,%s,%s", pszUser, pszPassword, achId);
    MD5HexString(achJoined, achDigest);
    Base64Encode(achCredential, reinterpret_cast<const u8 *>(achDigest), 32);
    char achBlock[NETSDK_AUTHINFO_LEN] = {};
    if (!BuildXmlAuthInfo(achCredential, achId, achBlock, sizeof(achBlock), pszUser) ||
        !BuildMsg(pszBuf, MEMTYPE_1K, "/nvrcgi/system/Login", "POST", achBlock,
                  "<LoginReq>\n\t<Language>english</Language>\n</LoginReq>\n")) {
        return ERR_NET_SEND_OUT_MEM;
    }
    CHttpApp tLogin;
    nRet = tLogin.Post(tParm, pszBuf, MEMTYPE_1K, nullptr, TRUE);
    if (nRet != NET_OK) {
        return nRet;
    }
    if (!CNetSdkData::GetInstance()->CreateHandle(htonl(INADDR_LOOPBACK), wPort, pszUser, nullptr, achBlock, achId,
                                                  tParm, pdwHandle, DEVTYPE_NVR, 0)) {
        return ERR_NET_CREATE_HANDLE_FAILED;
    }
    return NET_OK;
}
