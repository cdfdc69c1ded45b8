// A login at the demo recorder made of the SDK's own pieces.
#include "recsimlogin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>

#include <vector>

#include "camera/ipcsession.h"
#include "camera/ipcxml.h"
#include "core/http/httpapp.h"
#include "core/text/netsdkcodec.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"

namespace {

// Performs a login from the SDK's separate builders, parsers and HTTP class, for tests that need a
// session's authentication block without a handle. RecSimAuthId fetches an id, RecSimCredential
// hashes it with user and password, and RecSimLogin or RecSimIpcLogin wraps both into a block and
// posts it. An id has to be fetched first because the credential is computed over it.
const char *const AUTHID_PATH = "//nvrcgi//system//GetAuthenticationid";
const char *const LOGIN_PATH = "/nvrcgi/system/Login";
const int BUF_LEN = 1024;

}  // namespace

// Address and port are stored in network order, so both are converted from the host order the
// caller uses.
TConnectParm RecSimTarget(u16 wPort, bool bHttps)
{
    TConnectParm tParm{};
    tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tParm.tIpAddr.wPort = htons(wPort);
    tParm.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    tParm.bEnableHttps = bHttps ? 1 : 0;
    return tParm;
}

std::string RecSimAuthId(const TConnectParm &tTarget)
{
    // One buffer serves both ways: it holds the request when Post is called and the answer when it
    // returns, so it needs room for the larger of the two.
    std::vector<char> vBuf(BUF_LEN, 0);
    // The text builders and the id parser report success as 1, whereas Post reports it as NET_OK.
    if (BuildHttpHead(vBuf.data(), BUF_LEN, "POST", AUTHID_PATH, 0) != 1) {
        return "";
    }
    CHttpApp tHttp;
    if (tHttp.Post(tTarget, vBuf.data(), BUF_LEN, nullptr, TRUE) != NET_OK) {
        return "";
    }
    char achId[NETSDK_AUTHID_LEN] = {};
    return ParseXmlGetAuthenticationid(vBuf.data(), achId) == 1 ? achId : "";
}

std::string RecSimCredential(const char *pszUser, const char *pszPwd, const std::string &strId, bool bDouble)
{
    char achOnce[33], achTwice[33], achJoined[128], achDigest[33], achOut[64];
    MD5HexString(pszPwd, achOnce);
    MD5HexString(achOnce, achTwice);
    // User, password or digest, id and the two commas must fit in 127 characters; snprintf cuts
    // anything longer, and the digest would then be of the cut text.
    snprintf(achJoined, sizeof(achJoined), "%s,%s,%s", pszUser, bDouble ? achTwice : pszPwd, strId.c_str());
    MD5HexString(achJoined, achDigest);
    // The 32 hex characters are encoded, not the 16 bytes they stand for. That gives 44 Base64
    // characters, which fit in achOut with the terminator.
    Base64Encode(achOut, reinterpret_cast<const u8 *>(achDigest), 32);
    return achOut;
}

s32 RecSimLogin(const TConnectParm &tTarget, const char *pszUser, const char *pszPwd, bool bDouble,
                std::string *pstrBlock, TNetLoginErrInfo *ptErr)
{
    const std::string strId = RecSimAuthId(tTarget);
    char achBlock[512] = {};
    // The empty id is tested first, so no block is built without one. Both failures return the
    // same code, so a caller cannot tell a missing id from a block that did not fit.
    if (strId.empty() || BuildXmlAuthInfo(RecSimCredential(pszUser, pszPwd, strId, bDouble).c_str(), strId.c_str(),
                                          achBlock, sizeof(achBlock), pszUser) != 1) {
        return ERR_NET_SEND_OUT_MEM;
    }
    std::vector<char> vBuf(BUF_LEN, 0);
    if (BuildMsg(vBuf.data(), BUF_LEN, LOGIN_PATH, "POST", achBlock,
                 "<LoginReq>\n\t<Language>english</Language>\n</LoginReq>\n") != 1) {
        return ERR_NET_SEND_OUT_MEM;
    }
    // Handed out before the post, so the caller has the block even when the recorder refuses the
    // login.
    if (pstrBlock != nullptr) {
        *pstrBlock = achBlock;
    }
    CHttpApp tHttp;
    return tHttp.Post(tTarget, vBuf.data(), BUF_LEN, ptErr, TRUE);
}

s32 RecSimIpcLogin(const TConnectParm &tTarget, const char *pszUser, const char *pszPwd, std::string *pstrBlock,
                   u32 *pbByGet)
{
    char achBuf[IPC_LOGIN_BUF_LEN];
    char achId[IPC_AUTHID_LEN] = "";
    char achBlock[512] = "";
    u32 eDevType = 0;
    s32 nRet = IPC_GetAuthenticationid(&eDevType, pbByGet, achBuf, &tTarget, achId);
    if (nRet != NET_OK) {
        return nRet;
    }
    // The camera's credential is made from the plain password, never from the double MD5. The two
    // builders here return NET_OK on success, unlike the ones used in RecSimLogin.
    nRet = BuildIpcAuthInfo(pszUser, RecSimCredential(pszUser, pszPwd, achId, false).c_str(), achBlock, achId);
    if (nRet == NET_OK) {
        nRet = BuildIPCLogin(achBuf, achBlock);
    }
    if (nRet != NET_OK) {
        return nRet;
    }
    *pstrBlock = achBlock;
    CHttpApp tHttp;
    // achBuf has been reused: it first carried the id exchange and now holds the login request.
    return tHttp.Post(tTarget, achBuf, sizeof(achBuf), nullptr, TRUE);
}
