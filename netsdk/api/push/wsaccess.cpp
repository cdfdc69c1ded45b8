// Where a session's push channel is: the device's answer to the access request.
#include <string.h>

#include "api/login/netlogin.h"
#include "api/push/wsaccess.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"
#include "netsdkerrno.h"

namespace {
const char kAccessPath[] = "//nvrcgi//system//GetWebsocketAccess";
}  // namespace

// Both outputs are written only once the GetWebsocketAccessResp root has been found, so a FALSE
// return leaves them as the caller set them.
BOOL ParseXmlGetWebsocketAccess(char *pszAnswer, char *pszUrl, char *pszProtoName)
{
    if (pszAnswer == nullptr || pszUrl == nullptr || pszProtoName == nullptr) {
        return FALSE;
    }
    TXmlDoc tDoc;
    if (!XmlSafeParse(&tDoc, pszAnswer)) {
        return FALSE;
    }
    // Length 0 makes rapidxml measure the name itself, and true makes the match case-sensitive.
    const TXmlNode *ptResp = tDoc.first_node("GetWebsocketAccessResp", 0, true);
    if (ptResp == nullptr) {
        return FALSE;
    }
    XmlGetStr(ptResp, "Url", pszUrl, WSACCESS_URL_LEN);
    XmlGetStr(ptResp, "ProtoName", pszProtoName, WSACCESS_PROTO_LEN);
    return TRUE;
}

// One buffer serves the whole exchange: BuildMsg writes the request into it, Post replaces that
// with the answer, and the parser then works on the answer in place. The strings must therefore be
// copied out before cBuf goes out of scope at the return.
s32 GetWebsocketAccess(TConnectParm tConnectParm, const char *pszAuthInfo, char *pszUrl, char *pszProtoName)
{
    if (pszAuthInfo == nullptr || pszUrl == nullptr || pszProtoName == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    CAutoMem cBuf(NETLOGIN_BUF_LEN);
    if (cBuf.Get() == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    if (BuildMsg(cBuf.Get(), NETLOGIN_BUF_LEN, kAccessPath, "POST", pszAuthInfo, nullptr) != 1) {
        return ERR_NET_SEND_OUT_MEM;
    }
    CHttpApp cHttp;
    const s32 nRet = cHttp.Post(tConnectParm, cBuf.Get(), NETLOGIN_BUF_LEN, nullptr, TRUE);
    if (nRet != NET_OK) {
        return nRet;
    }
    // The parser does not report whether Url or ProtoName was found, so both start out empty here.
    // On an earlier error return they are not touched.
    pszUrl[0] = '\0';
    pszProtoName[0] = '\0';
    return ParseXmlGetWebsocketAccess(cBuf.Get(), pszUrl, pszProtoName) ? NET_OK : ERR_NET_PARSE_FAILED;
}
