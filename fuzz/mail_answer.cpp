// The recorder's answers of the positioning and mail calls: the positioning settings, the mail account with
// its limits and recipients, and the mail test task. Each record sits alone on the heap, so the address
// checker sees a parser that writes past it; texts must stay terminated and counts within their arrays.
#include <stdlib.h>

#include <memory>

#include "api/network/mailxml.h"
#include "fuzztext.h"

namespace {

void CheckRange(s32 nNum, s32 nMax)
{
    if (nNum < 0 || nNum > nMax) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetGeoCfg> pGeo;
    if (const TNetGeoCfg *pt = FuzzParseKept(pby, n, ParseXmlGetGeoCfg, &pGeo, false)) {
        CheckRange(pt->nInfoSendNum, NET_MAX_GEO_INFOSEND_NUM);  // the record starts zeroed
    }
    std::unique_ptr<TNetSmtpCfgInfo> pSmtp;
    if (const TNetSmtpCfgInfo *pt = FuzzParseKept(pby, n, ParseXmlGetSmtpCfg, &pSmtp, false)) {
        const TNetSmtpCfg &t = pt->tCfg;
        FuzzCheckTerminated(t.szServer, sizeof(t.szServer));
        FuzzCheckTerminated(t.szUsername, sizeof(t.szUsername));
        FuzzCheckTerminated(t.szPassword, sizeof(t.szPassword));
        FuzzCheckTerminated(t.szSenderName, sizeof(t.szSenderName));
        FuzzCheckTerminated(t.szSenderEmail, sizeof(t.szSenderEmail));
        CheckRange(t.nRecverNum, NET_MAX_SMTP_RECVER_NUM);
        for (s32 i = 0; i < t.nRecverNum; i++) {
            FuzzCheckTerminated(t.atRecver[i].szName, sizeof(t.atRecver[i].szName));
            FuzzCheckTerminated(t.atRecver[i].szEmail, sizeof(t.atRecver[i].szEmail));
        }
    }
    std::unique_ptr<s32> pTask;
    FuzzParseKept(pby, n, ParseXmlSmtpTestStart, &pTask, false);
    std::vector<char> vText = FuzzText(pby, n);
    u32 dwStatus = 0;
    s32 nResult = 0;
    ParseXmlSmtpTestResult(vText.data(), &dwStatus, &nResult);
    return 0;
}
