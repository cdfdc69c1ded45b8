// The status block of an answer: `responsestatus` with its `statuscode`.
#include <vector>

#include "core/http/httpapp_int.h"
#include "core/xml/xmlhelper.h"
#include "netsdkerrno.h"

int HttpParseStatus(const char *pszBody, int nBodyLen, TNetLoginErrInfo *ptErrInfo, int *pnCode)
{
    // The parser writes into its text; the caller still reads the body afterwards.
    std::vector<char> vText(pszBody, pszBody + nBodyLen);
    vText.push_back('\0');
    TXmlDoc tDoc;
    if (!XmlSafeParse(&tDoc, vText.data())) {
        return ERR_NET_PARSE_FAILED;
    }
    const TXmlNode *ptStatus = tDoc.first_node("responsestatus");
    char achCode[32] = "";
    if (ptStatus == nullptr || !XmlGetStr(ptStatus, "statuscode", achCode, sizeof(achCode)) || achCode[0] == '\0') {
        return ERR_NET_PARSE_FAILED;
    }
    if (ptErrInfo != nullptr) {
        XmlGetInt(ptStatus, "retrytimes", &ptErrInfo->nLoginRetryTimes);
        XmlGetInt(ptStatus, "unlockTime", &ptErrInfo->nLoginLockedTime);
    }
    s32 nCode = 0;
    XmlGetInt(ptStatus, "statuscode", &nCode);
    *pnCode = nCode;
    return NET_OK;
}
