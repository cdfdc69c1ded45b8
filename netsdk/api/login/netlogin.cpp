// NET_Login, NET_LoginEx and NET_Active: a session begins here.
#include <string.h>

#include "api/login/netlogin.h"
#include "api/system/netinithooks.h"
#include "camera/ipcsettings.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/xml/logmask.h"
#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"
#include "netsdk.h"
#include "ulx/debuglog.h"

namespace {

// Active compares the name with strcmp, so the match is exact and case-sensitive: "Admin" is
// refused.
const char kActiveUser[] = "admin";
// Counted in bytes by strlen: 7 are refused, 8 are enough.
const size_t kActivePwdMin = 8;

// The caller's arrays need not be terminated; the copy that is read is.
void TerminateTexts(TNetLoginInfo *ptInfo)
{
    // The last byte of each array is overwritten, so a text that fills its array completely loses
    // its final character. This has to run before the name is logged with %s or the password is
    // measured with strlen.
    ptInfo->szUserName[sizeof(ptInfo->szUserName) - 1] = '\0';
    ptInfo->szPassword[sizeof(ptInfo->szPassword) - 1] = '\0';
    ptInfo->szEmail[sizeof(ptInfo->szEmail) - 1] = '\0';
}

// Nothing that could rebuild a credential outlives the call.
class CLoginSecrets {
public:
    // Only the pointer is kept, so the login data must outlive this object. Both entry points pass
    // their own by-value parameter, which does.
    explicit CLoginSecrets(TNetLoginInfo *ptInfo) : m_ptInfo(ptInfo) { memset(m_achAuthInfo, 0, sizeof(m_achAuthInfo)); }
    ~CLoginSecrets()
    {
        // explicit_bzero is used because a plain memset just before the storage dies may be
        // dropped by the optimiser. The password is often wiped already at this point; this covers
        // the early returns that come before that.
        explicit_bzero(m_ptInfo->szPassword, sizeof(m_ptInfo->szPassword));
        explicit_bzero(m_achAuthInfo, sizeof(m_achAuthInfo));
    }
    // A copy would hold a second authentication block and wipe the same password buffer again when
    // it ends.
    CLoginSecrets(const CLoginSecrets &) = delete;
    CLoginSecrets &operator=(const CLoginSecrets &) = delete;
    // The pointer is good for NETLOGIN_AUTHINFO_LEN bytes and only as long as this object lives.
    char *AuthInfo() { return m_achAuthInfo; }

private:
    TNetLoginInfo *m_ptInfo;
    char m_achAuthInfo[NETLOGIN_AUTHINFO_LEN];
};

// The session record and, when asked for, its push channel.
s32 OpenSession(const TNetLoginInfo &tInfo, const TConnectParm &tParm, const char *pszAuthInfo,
                const char *pszAuthId, u32 eDevType, u32 bIpcAuthIdByGet, u32 *pdwHandle)
{
    // The record comes first because the push channel below is started with the handle that
    // CreateHandle fills in. tParm is the address after any redirect, so later calls on the
    // session go there directly.
    if (!CNetSdkData::GetInstance()->CreateHandle(tInfo.dwIPv4, tInfo.wPort, tInfo.szUserName, nullptr, pszAuthInfo,
                                                  pszAuthId, tParm, pdwHandle, eDevType, bIpcAuthIdByGet)) {
        return ERR_NET_CREATE_HANDLE_FAILED;
    }
    if (tInfo.bEnableWebsocket) {
        return NetLoginWebSocketStart(*pdwHandle, &tParm, pszAuthInfo);
    }
    return NET_OK;
}

s32 LoginEx(TNetLoginInfo *ptInfo, u32 *pdwHandle, TNetLoginErrInfo *ptErrInfo, char *pszAuthInfo)
{
    TConnectParm tParm = NetLoginConnectParm(*ptInfo);
    char achAuthId[NETLOGIN_AUTHID_LEN] = "";
    u32 eDevType = DEVTYPE_NVR;
    u32 bByGet = 0;
    // tParm, eDevType and bByGet are outputs as well: a redirect changes the address and a camera
    // changes the type. Everything below must use these values and not those derived from ptInfo.
    const s32 nAuth = GetAuthInfo(ptInfo->szPassword, &tParm, ptInfo->szUserName, ptInfo->eUserPwdType, pszAuthInfo,
                                  achAuthId, &eDevType, &bByGet);
    // From here on the authentication block replaces the password. The wipe stands before the
    // result is tested so that the failure path gets it too.
    explicit_bzero(ptInfo->szPassword, sizeof(ptInfo->szPassword));
    // Any code but NET_OK ends the login, including ERR_NET_URL_NO_SUPPORT, which GetAuthInfo can
    // return although it has built a block.
    if (nAuth != NET_OK) {
        return nAuth;
    }
    CAutoMem cBuf(NETLOGIN_BUF_LEN);
    if (cBuf.Get() == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    CIpcHostScope cHost(tParm);  // a camera's login names the camera in its Host line
    if (!BuildXmlLogin(ptInfo->eLanguage, pszAuthInfo, cBuf.Get(), eDevType)) {
        return ERR_NET_SEND_OUT_MEM;
    }
    CHttpApp cHttp;
    // The buffer that holds the request also takes the answer. ptErrInfo is null when the call
    // came through NET_Login. A 302 is not followed here; the exchange in GetAuthInfo has already
    // settled the address.
    const s32 nRet = cHttp.Post(tParm, cBuf.Get(), NETLOGIN_BUF_LEN, ptErrInfo, TRUE);
    if (nRet != NET_OK) {
        return nRet;
    }
    return OpenSession(*ptInfo, tParm, pszAuthInfo, achAuthId, eDevType, bByGet, pdwHandle);
}

// The activation request, posted once more to where a redirect points.
s32 PostActive(const TNetLoginInfo &tInfo, TConnectParm *ptParm, char *pszBuf)
{
    if (!BuildXmlActive(tInfo.eLanguage, pszBuf, tInfo.szPassword, tInfo.szEmail)) {
        return ERR_NET_SEND_OUT_MEM;
    }
    CHttpApp cHttp;
    s32 nRet = cHttp.Post(*ptParm, pszBuf, NETLOGIN_BUF_LEN, nullptr, TRUE);
    if (nRet == 302) {
        *ptParm = cHttp.m_tRedirectParm;
        // The first Post put its answer into the same buffer, so the request has to be built again
        // before it can go to the new address.
        if (!BuildXmlActive(tInfo.eLanguage, pszBuf, tInfo.szPassword, tInfo.szEmail)) {
            return ERR_NET_SEND_OUT_MEM;
        }
        CHttpApp cRedirect;
        // One redirect is followed and no more: a second 302 is returned to the caller as the
        // result. *ptParm already names the new target, which the session record then uses.
        nRet = cRedirect.Post(*ptParm, pszBuf, NETLOGIN_BUF_LEN, nullptr, TRUE);
    }
    return nRet;
}

// The Authenticationid of an ActiveResp answer (parsed in place): TRUE or FALSE.
BOOL ParseXmlActive(char *pszAnswer, char *pszAuthId)
{
    TXmlDoc tDoc;
    if (!XmlSafeParse(&tDoc, pszAnswer)) {
        return FALSE;
    }
    const TXmlNode *ptResp = tDoc.first_node("ActiveResp", 0, true);
    return ptResp != nullptr && XmlGetStr(ptResp, "Authenticationid", pszAuthId, NETLOGIN_AUTHID_LEN) == 1;
}

s32 Active(TNetLoginInfo *ptInfo, u32 *pdwHandle, char *pszAuthInfo)
{
    // NET_Active passes pdwHandle on untested, so its null check is made here, before anything is
    // sent.
    if (strcmp(ptInfo->szUserName, kActiveUser) != 0 || strlen(ptInfo->szPassword) < kActivePwdMin ||
        pdwHandle == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    CAutoMem cBuf(NETLOGIN_BUF_LEN);
    if (cBuf.Get() == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    TConnectParm tParm = NetLoginConnectParm(*ptInfo);
    const s32 nRet = PostActive(*ptInfo, &tParm, cBuf.Get());
    if (nRet != NET_OK) {
        return nRet;
    }
    // The answer is logged in masked form, and before ParseXmlActive, which parses in place and
    // would leave the text altered.
    char achMasked[DEBUGLOG_LINE_MAX];
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Active] buf = %s\n",
                  LogMaskSecrets(cBuf.Get(), achMasked, sizeof(achMasked)));
    char achAuthId[NETLOGIN_AUTHID_LEN] = "";
    if (!ParseXmlActive(cBuf.Get(), achAuthId)) {
        return ERR_NET_PARSE_FAILED;
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Active] szAuthId = %s\n", achAuthId);
    char achCredential[NETLOGIN_CREDENTIAL_LEN];
    NetLoginCredential(ptInfo->szUserName, ptInfo->szPassword, 0, achAuthId, achCredential);
    // The password can go only now: PostActive needed it for the request, possibly twice, and the
    // credential was derived from it just above.
    explicit_bzero(ptInfo->szPassword, sizeof(ptInfo->szPassword));
    const int nBuilt =
        BuildXmlAuthInfo(achCredential, achAuthId, pszAuthInfo, NETLOGIN_AUTHINFO_LEN, ptInfo->szUserName);
    // Wiped before nBuilt is looked at, so that a failed build does not return with the credential
    // still on the stack.
    explicit_bzero(achCredential, sizeof(achCredential));
    if (nBuilt != 1) {
        return ERR_NET_SEND_OUT_MEM;
    }
    // Activation opens the session itself, with no separate login request, and always as a
    // recorder whose id did not come by GET.
    return OpenSession(*ptInfo, tParm, pszAuthInfo, achAuthId, DEVTYPE_NVR, 0, pdwHandle);
}

}  // namespace

int NET_Login(TNetLoginInfo tLoginInfo, uint32_t *pdwHandle)
{
    const int nRet = NET_LoginEx(tLoginInfo, pdwHandle, nullptr);
    // NET_LoginEx takes its argument by value and wipes its own copy; this wipes the one that
    // belongs to this call. The caller's structure keeps its password.
    explicit_bzero(tLoginInfo.szPassword, sizeof(tLoginInfo.szPassword));
    return nRet;
}

int NET_LoginEx(TNetLoginInfo tLoginInfo, uint32_t *pdwHandle, TNetLoginErrInfo *ptErrInfo)
{
    TerminateTexts(&tLoginInfo);
    // Declared before the first return, so that its destructor also runs when pdwHandle is null.
    CLoginSecrets cSecrets(&tLoginInfo);
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_LoginEx] begin, szUserName=%s, bEnableWebsocket=%d\n",
                  tLoginInfo.szUserName, static_cast<int>(tLoginInfo.bEnableWebsocket));
    if (pdwHandle == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const s32 nRet = LoginEx(&tLoginInfo, pdwHandle, ptErrInfo, cSecrets.AuthInfo());
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_LoginEx] end, nRet=%d\n", nRet);
    return nRet;
}

int NET_Active(TNetLoginInfo tLoginInfo, uint32_t *pdwHandle)
{
    TerminateTexts(&tLoginInfo);
    CLoginSecrets cSecrets(&tLoginInfo);
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Active] begin, szUserName=%s, bEnableWebsocket=%d\n",
                  tLoginInfo.szUserName, static_cast<int>(tLoginInfo.bEnableWebsocket));
    const s32 nRet = Active(&tLoginInfo, pdwHandle, cSecrets.AuthInfo());
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Active] end, nRet=%d\n", nRet);
    return nRet;
}
