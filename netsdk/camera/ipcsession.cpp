/*
 * Builds the requests of a camera session and reads two of the answers. Fetching the
 * authentication id is a full exchange: the request is built, posted, sent again as GET when the
 * camera does not support the POST, and the answer is parsed. The login, logout, keep-alive and
 * alarm-state builders fill the caller's buffer through one shared helper and leave the sending to
 * the caller. The functions keep no state between calls; the host texts come from the camera
 * settings.
 */
#include "camera/ipcsession.h"

#include <string.h>

#include <vector>

#include "camera/ipchttp.h"
#include "camera/ipcsettings.h"
#include "camera/ipcxml.h"
#include "core/http/httpapp.h"
#include "core/session/netsdkdata.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

const char kAuthIdPath[] = "//vxsapi//link//authenticationid";
const u32 kAlarmStateMask = 0x1000;

// pszBuf must have room for IPC_LOGIN_BUF_LEN bytes, because that length is passed on without a
// check of the real size.
bool BuildAuthIdRequest(char *pszBuf)
{
    char achNs[IPC_NAMESPACE_MAX];
    IpcGetAuthIdNamespace(achNs, sizeof(achNs));
    TXmlDoc tDoc;
    TXmlNode *ptRoot = XmlAddRootNode(&tDoc, "contentroot");
    TXmlNode *ptReq = XmlAddNode(&tDoc, ptRoot, "authenticationidreq");
    ptReq->append_attribute(tDoc.allocate_attribute(" version", "1.0"));
    // rapidxml attributes hold pointers, not copies, so the namespace text is put into the
    // document's own pool and lives as long as the tree.
    ptReq->append_attribute(tDoc.allocate_attribute("xmlns", tDoc.allocate_string(achNs)));
    XmlAddNodeStr(&tDoc, ptReq, "keepalivesup", "true");
    return IpcBuildDocRequest(pszBuf, IPC_LOGIN_BUF_LEN, "POST", kAuthIdPath, &tDoc) == TRUE;
}

// A credential-only or parameter request for the callers' fixed-size buffers.
s32 BuildSessionRequest(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath,
                        const char *pszParamName, const char *pszFailLog,
                        const FIpcParamChildren &fnChildren = nullptr)
{
    if (pszBuf == nullptr || pszAuthInfo == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // A failed build is reported as ERR_NET_SEND_OUT_MEM whatever its cause; the log text tells
    // which request it was.
    if (!IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, pszPath, pszParamName, fnChildren)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", pszFailLog);
        return ERR_NET_SEND_OUT_MEM;
    }
    return NET_OK;
}

}  // namespace

s32 Analvze_AuthenticationId(char *pszAnswer, char *pszAuthId)
{
    if (pszAnswer == nullptr || pszAuthId == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TXmlDoc tDoc;
    // The parser writes into pszAnswer and the nodes point into it, so the text must be writable
    // and must outlive tDoc.
    if (!XmlSafeParse(&tDoc, pszAnswer)) {
        return ERR_NET_PARSE_FAILED;
    }
    // The id is copied only when it is there: the caller's text stays otherwise.
    const TXmlNode *ptInfo = tDoc.first_node("authenticationidinfo");
    if (ptInfo == nullptr || ptInfo->first_node("authenticationid") == nullptr) {
        return ERR_NET_PARSE_FAILED;
    }
    Analvze_XmlStr(ptInfo, "authenticationid", pszAuthId, IPC_AUTHID_LEN);
    return NET_OK;
}

s32 IPC_GetAuthenticationid(u32 *peDevType, u32 *pbIpcAuthIdByGet, char *pszBuf, const TConnectParm *ptConnectParm,
                            char *pszAuthId)
{
    if (peDevType == nullptr || pbIpcAuthIdByGet == nullptr || pszBuf == nullptr || ptConnectParm == nullptr ||
        pszAuthId == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    memset(pszBuf, 0, IPC_LOGIN_BUF_LEN);
    // The scope has to be open before the request is built, because the Host line may be taken
    // from it. It lasts until the return and so covers the GET as well.
    CIpcHostScope cHost(*ptConnectParm);
    if (!BuildAuthIdRequest(pszBuf)) {
        return ERR_NET_SEND_OUT_MEM;
    }
    // The id is parsed into a local array so that pszAuthId stays untouched when a later step
    // fails.
    char achId[IPC_AUTHID_LEN] = "";
    u32 bByGet = 0;
    CHttpApp cPost;
    // pszBuf carries the request out and holds the answer afterwards, which is why it is cleared
    // and rebuilt before the GET.
    s32 nRet = cPost.Post(*ptConnectParm, pszBuf, IPC_LOGIN_BUF_LEN, nullptr, TRUE);
    if (nRet == ERR_NET_URL_NO_SUPPORT) {
        // Cameras that know the id request only as GET answer the POST with 210.
        memset(pszBuf, 0, IPC_LOGIN_BUF_LEN);
        if (!IpcBuildHeadOnly(pszBuf, IPC_LOGIN_BUF_LEN, "GET", kAuthIdPath)) {
            return ERR_NET_SEND_OUT_MEM;
        }
        CHttpApp cGet;
        nRet = cGet.Post(*ptConnectParm, pszBuf, IPC_LOGIN_BUF_LEN, nullptr, TRUE);
        bByGet = 1;
    }
    if (nRet != NET_OK) {
        return nRet;
    }
    nRet = Analvze_AuthenticationId(pszBuf, achId);
    if (nRet != NET_OK) {
        return nRet;
    }
    // Copies IPC_AUTHID_LEN bytes whatever the length of the id, so the caller's array must be at
    // least that long.
    memcpy(pszAuthId, achId, sizeof(achId));
    *peDevType = DEVTYPE_IPC;
    *pbIpcAuthIdByGet = bByGet;
    return NET_OK;
}

s32 BuildIPCLogin(char *pszBuf, const char *pszAuthInfo)
{
    if (pszBuf == nullptr || pszAuthInfo == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    memset(pszBuf, 0, IPC_LOGIN_BUF_LEN);
    return BuildSessionRequest(pszBuf, IPC_LOGIN_BUF_LEN, pszAuthInfo, "//vxsapi//security//login", "loginparam",
                               "BuildIPCLogin failed\n");
}

s32 IPC_Logout(char *pszBuf, const char *pszAuthInfo)
{
    // Pool buffers keep what their last user left; a failed build must leave nothing sendable.
    if (pszBuf != nullptr) {
        memset(pszBuf, 0, IPC_LOGIN_BUF_LEN);
    }
    // A null pszBuf skips the clearing above and is turned into ERR_NET_INVALID_PARAM here.
    return BuildSessionRequest(pszBuf, IPC_LOGIN_BUF_LEN, pszAuthInfo, "//vxsapi//security//logout", nullptr,
                               "IPC_Logout failed\n");
}

s32 BuildIPCKeepAlive(char *pszBuf, const char *pszAuthInfo)
{
    // Unlike login and logout, the buffer is not cleared first, so the caller must check the
    // result before sending it.
    return BuildSessionRequest(pszBuf, IPC_STATE_BUF_LEN, pszAuthInfo, "//vxsapi//system//keepalive", nullptr,
                               "BuildIPCKeepAlive failed\n");
}

s32 BuildIpcAlarmState(char *pszBuf, const char *pszAuthInfo)
{
    return BuildSessionRequest(pszBuf, IPC_STATE_BUF_LEN, pszAuthInfo, "//vxsapi//system//State", "StateReq",
                               "[BuildIpcAlarmState::rapidxml::print] /nvrcgi/system/State\n",
                               [](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                   // Analvze_IpcAlarmState refuses an answer without "Chn", so
                                   // this element must stay in the query.
                                   Build_XmlNodeBool(ptDoc, ptParam, "Chn", TRUE);
                                   Build_XmlNodeBool(ptDoc, ptParam, "AlmStatus", TRUE);
                                   return true;
                               });
}

BOOL Analvze_IpcAlarmState(const char *pszAnswer, TNetNvrState *ptState)
{
    if (pszAnswer == nullptr || ptState == nullptr) {
        return FALSE;
    }
    // Cleared before parsing, so an answer that cannot be read leaves zeros and not the previous
    // state.
    memset(ptState, 0, sizeof(*ptState));
    // The parser changes its text while pszAnswer is const, so it works on a copy. The + 1 takes
    // the terminator along: "abc" becomes four characters.
    std::vector<char> vText(pszAnswer, pszAnswer + strlen(pszAnswer) + 1);
    TXmlDoc tDoc;
    if (!XmlSafeParse(&tDoc, vText.data())) {
        return FALSE;
    }
    const TXmlNode *ptResp = tDoc.first_node("StateResp");
    if (ptResp == nullptr || ptResp->first_node("Chn") == nullptr) {
        return FALSE;
    }
    const TXmlNode *ptAlm = ptResp->first_node("AlmStatus");
    // An answer without "AlmStatus" still counts as valid and reports no alarm.
    if (ptAlm == nullptr) {
        return TRUE;
    }
    const TXmlNode *ptNvrAlm = ptAlm->first_node("NvrAlm");
    // Exactly "true": the camera writes its flags in lower case.
    if (ptNvrAlm != nullptr && strcmp(ptNvrAlm->value(), "true") == 0) {
        ptState->bNvrAlm = 1;
        ptState->dwNvrStateMask |= kAlarmStateMask;
    }
    return TRUE;
}
