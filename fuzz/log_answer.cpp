// The recorder's answers of the log calls: capability, search pages and task,
// health records and details, recent log and its detail, system states. Each
// record sits alone on the heap, so the address checker sees a parser that
// writes past it; texts must stay terminated within their fields.
#include <memory>

#include "api/log/logxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetLogCapMainType[]> pMain(new TNetLogCapMainType[NET_MAX_LOG_MAINTYPE_NUM]);
        s32 nNum = NET_MAX_LOG_MAINTYPE_NUM;
        u32 dwLang = 0;
        ParseXmlGetLogCap(vText.data(), &dwLang, pMain.get(), &nNum);
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetLogItem[]> pLog(new TNetLogItem[NET_MAX_LOG_PAGE_NUM]);
        u32 dwNum = NET_MAX_LOG_PAGE_NUM;
        if (ParseXmlGetQueryResult(vText.data(), pLog.get(), &dwNum)) {
            for (u32 i = 0; i < dwNum; i++) {
                FuzzCheckTerminated(pLog[i].achSource, sizeof(pLog[i].achSource));
                FuzzCheckTerminated(pLog[i].achDetail, sizeof(pLog[i].achDetail));
            }
        }
    }
    std::unique_ptr<TNetLogQueryTask> pTask;
    FuzzParseKept(pby, n, ParseXmlCreateQueryTask, &pTask, true);
    std::unique_ptr<TNetHealthInfo> pInfo;
    FuzzParseKept(pby, n, ParseXmlGetHealthInfo, &pInfo, true);
    std::unique_ptr<TNetHealthDetailList> pDetails;
    if (const TNetHealthDetailList *pt = FuzzParseKept(pby, n, ParseXmlGetHealthDetails, &pDetails, true)) {
        for (s32 i = 0; i < pt->nNum; i++) {
            FuzzCheckTerminated(pt->atDetail[i].achDescription, sizeof(pt->atDetail[i].achDescription));
        }
    }
    std::unique_ptr<TNetRealLogList> pRecent;
    FuzzParseKept(pby, n, ParseXmlGetRecentLog, &pRecent, true);
    std::unique_ptr<TNetRealLogDetail> pDetail;
    if (const TNetRealLogDetail *pt = FuzzParseKept(pby, n, ParseXmlGetRecentLogDetail, &pDetail, true)) {
        FuzzCheckTerminated(pt->achDetail, sizeof(pt->achDetail));
    }
    std::unique_ptr<TNetRealStateList> pStates;
    if (const TNetRealStateList *pt = FuzzParseKept(pby, n, ParseXmlGetSysStatus, &pStates, true)) {
        for (u16 i = 0; i < pt->wRealStateNum; i++) {
            FuzzCheckTerminated(pt->aachStatus[i], sizeof(pt->aachStatus[i]));
        }
    }
    return 0;
}
