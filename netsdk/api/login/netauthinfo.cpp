// The authentication-id exchange of a login and the session's authentication block.
#include <string.h>

#include "api/login/netlogin.h"
#include "camera/ipcsession.h"
#include "camera/ipcxml.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

const char kAuthIdPath[] = "//nvrcgi//system//GetAuthenticationid";

// The bare request: a head with Content-Length 0, no body and no credential.
s32 PostAuthIdRequest(CHttpApp *pcHttp, const TConnectParm &tParm, char *pszBuf)
{
    memset(pszBuf, 0, NETLOGIN_BUF_LEN);
    if (BuildHttpHead(pszBuf, NETLOGIN_BUF_LEN, "POST", kAuthIdPath, 0) != 1) {
        return ERR_NET_SEND_OUT_MEM;
    }
    return pcHttp->Post(tParm, pszBuf, NETLOGIN_BUF_LEN, nullptr, TRUE);
}

// Fetches the id; *ptConnectParm follows a redirect. The result as GetAuthInfo reports it.
s32 FetchAuthId(char *pszBuf, TConnectParm *ptConnectParm, char *pszAuthId, u32 *peDevType, u32 *pbIpcAuthIdByGet)
{
    CHttpApp cHttp;
    const s32 nRet = PostAuthIdRequest(&cHttp, *ptConnectParm, pszBuf);
    if (nRet == 302) {
        // The redirect names where the session lives from now on (typically its HTTPS port).
        CHttpApp cRedirect;
        const s32 nAgain = PostAuthIdRequest(&cRedirect, cHttp.m_tRedirectParm, pszBuf);
        if (nAgain != NET_OK) {
            return nAgain;
        }
        *ptConnectParm = cHttp.m_tRedirectParm;
        return ParseXmlGetAuthenticationid(pszBuf, pszAuthId) == 1 ? NET_OK : ERR_NET_PARSE_FAILED;
    }
    if (nRet != NET_OK && nRet != ERR_NET_URL_NO_SUPPORT) {
        return nRet;
    }
    if (ParseXmlGetAuthenticationid(pszBuf, pszAuthId) == 1) {
        return nRet;
    }
    // No recorder answer: the device may be a camera speaking its own dialect.
    return IPC_GetAuthenticationid(peDevType, pbIpcAuthIdByGet, pszBuf, ptConnectParm, pszAuthId);
}

}  // namespace

s32 GetAuthInfo(const char *pszPassword, TConnectParm *ptConnectParm, const char *pszUserName, u32 eUserPwdType,
                char *pszAuthInfo, char *pszAuthId, u32 *peDevType, u32 *pbIpcAuthIdByGet)
{
    if (pszAuthInfo == nullptr || pszAuthId == nullptr || pszPassword == nullptr || ptConnectParm == nullptr ||
        pszUserName == nullptr || peDevType == nullptr || pbIpcAuthIdByGet == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    CAutoMem cBuf(NETLOGIN_BUF_LEN);
    if (cBuf.Get() == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    *peDevType = DEVTYPE_NVR;
    *pbIpcAuthIdByGet = 0;
    const s32 nRet = FetchAuthId(cBuf.Get(), ptConnectParm, pszAuthId, peDevType, pbIpcAuthIdByGet);
    if (nRet != NET_OK && nRet != ERR_NET_URL_NO_SUPPORT) {
        return nRet;
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[GetAuthInfo] pszAuthId=%s, eUserPwdType=%d\n", pszAuthId,
                  static_cast<int>(eUserPwdType));
    char achCredential[NETLOGIN_CREDENTIAL_LEN];
    NetLoginCredential(pszUserName, pszPassword, eUserPwdType, pszAuthId, achCredential);
    s32 nBuilt = NET_OK;
    if (*peDevType == DEVTYPE_IPC) {
        nBuilt = BuildIpcAuthInfo(pszUserName, achCredential, pszAuthInfo, pszAuthId);
    } else if (BuildXmlAuthInfo(achCredential, pszAuthId, pszAuthInfo, NETLOGIN_AUTHINFO_LEN, pszUserName) != 1) {
        nBuilt = ERR_NET_SEND_OUT_MEM;
    }
    explicit_bzero(achCredential, sizeof(achCredential));
    return nBuilt != NET_OK ? nBuilt : nRet;
}
