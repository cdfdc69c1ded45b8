// The login, user-check and activation requests.
#include <string.h>

#include "api/login/netlogin.h"
#include "camera/ipcsession.h"
#include "core/session/netsdkdata.h"
#include "core/text/netsdkcodec.h"
#include "core/xml/netlang.h"
#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {
// The user check posts to this path too, with the same LoginReq element.
const char kLoginPath[] = "/nvrcgi/system/Login";
const char kActivePath[] = "/nvrcgi/system/Active";
// Base64 turns each started group of 3 bytes into 4 characters, plus one for the terminator. A
// limit of 64 would give 4 * ((64 + 2) / 3) + 1 = 89.
const size_t kPasswordB64Len = 4 * ((NET_LOGIN_PASSWORD_LEN + 2) / 3) + 1;
}  // namespace

BOOL BuildXmlLogin(u32 eLanguage, const char *pszAuthInfo, char *pszXmlOut, u32 eDevType)
{
    if (pszAuthInfo == nullptr || pszXmlOut == nullptr) {
        return FALSE;
    }
    // A camera's request comes from its own builder, whose NET_OK is turned into TRUE here; of the
    // other types only DEVTYPE_NVR goes on.
    if (eDevType == DEVTYPE_IPC) {
        return BuildIPCLogin(pszXmlOut, pszAuthInfo) == NET_OK ? TRUE : FALSE;
    }
    if (eDevType != DEVTYPE_NVR) {
        return FALSE;
    }
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "LoginReq");
    const char *pszWord = NetLangWord(eLanguage);
    // A language without a word is no error: the element is left out and the request still goes.
    if (pszWord != nullptr) {
        XmlAddNodeStr(&tDoc, ptReq, "Language", pszWord);
    }
    return BuildMsgXml(pszXmlOut, NETLOGIN_BUF_LEN, kLoginPath, "POST", pszAuthInfo, ptReq) == 1 ? TRUE : FALSE;
}

// The same request as a recorder login but without a Language element, so the block in pszAuthInfo
// is what the device has to judge.
BOOL BuildXmlCheckUserInfo(char *pszXmlOut, const char *pszAuthInfo)
{
    if (pszXmlOut == nullptr || pszAuthInfo == nullptr) {
        return FALSE;
    }
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "LoginReq");
    return BuildMsgXml(pszXmlOut, NETLOGIN_BUF_LEN, kLoginPath, "POST", pszAuthInfo, ptReq) == 1 ? TRUE : FALSE;
}

BOOL BuildXmlActive(u32 eLanguage, char *pszXmlOut, const char *pszPassword, const char *pszEmail)
{
    if (pszXmlOut == nullptr || pszPassword == nullptr || pszEmail == nullptr) {
        return FALSE;
    }
    // strnlen never reads past the limit, even without a terminator. A length equal to the limit
    // means none was found, and the password is refused; what passes has at most
    // NET_LOGIN_PASSWORD_LEN - 1 bytes, so its Base64 form fits achPwd.
    const size_t nPwdLen = strnlen(pszPassword, NET_LOGIN_PASSWORD_LEN);
    if (nPwdLen >= NET_LOGIN_PASSWORD_LEN) {
        return FALSE;
    }
    char achPwd[kPasswordB64Len];
    Base64Encode(achPwd, reinterpret_cast<const u8 *>(pszPassword), nPwdLen);
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "ActiveReq");
    XmlAddNodeStr(&tDoc, ptReq, "AdminPwd", achPwd);
    XmlAddNodeStr(&tDoc, ptReq, "AdminEmail", pszEmail);
    const char *pszWord = NetLangWord(eLanguage);
    if (pszWord != nullptr) {
        XmlAddNodeStr(&tDoc, ptReq, "Language", pszWord);
    }
    explicit_bzero(achPwd, sizeof(achPwd));
    // The activation carries no authentication block: the envelope holds the request alone.
    if (BuildMsgXml(pszXmlOut, NETLOGIN_BUF_LEN, kActivePath, "POST", "", ptReq) != 1) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[BuildXmlActive] pszXmlOut too small, nBufLen=%d\n", NETLOGIN_BUF_LEN);
        return FALSE;
    }
    return TRUE;
}
