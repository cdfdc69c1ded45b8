// The analysis units' and manual events' answers: channel capabilities, the
// grouped recent pictures with their faces, plates and uploads, the event
// recording id, the predefined events and their capability. Each record sits
// alone on the heap; counts must stay within the arrays and texts terminated.
#include <memory>

#include "api/analysis/aiuxml.h"
#include "fuzztext.h"

static bool Within(s32 nNum, s32 nMax)
{
    return nNum >= 0 && nNum <= nMax;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetAiuChnCapList> pCaps;
    if (!Within(FuzzParseKept(pby, n, ParseXmlGetAiuChnCap, &pCaps, false)->nNum, NET_MAX_AIU_CHN_NUM)) {
        abort();
    }
    std::unique_ptr<TNetAiuRecentSnapPicList> pPics;
    const TNetAiuRecentSnapPicList *ptPics = FuzzParseKept(pby, n, ParseXmlGetAiuRecentSnapPic, &pPics, false);
    if (!Within(ptPics->nGroupNum, NET_MAX_AIU_GROUP_NUM) || !Within(ptPics->nPicNum, NET_MAX_AIU_GROUP_PIC_NUM)) {
        abort();
    }
    for (const TNetAiuSnapPic &t : ptPics->atSnapPic) {
        if (!Within(t.nFaceNum, NET_MAX_AIU_FACE_NUM) || !Within(t.nCarPlateNum, NET_MAX_AIU_PLATE_NUM) ||
            !Within(t.nUploadNum, NET_MAX_AIU_UPLOAD_NUM)) {
            abort();
        }
        FuzzCheckTerminated(t.szFilePath, sizeof(t.szFilePath));
        FuzzCheckTerminated(t.szSnapTime, sizeof(t.szSnapTime));
        for (const TNetDetectCarInfo &tPlate : t.atCarPlate) {
            FuzzCheckTerminated(tPlate.szPlateNumber, sizeof(tPlate.szPlateNumber));
            FuzzCheckTerminated(tPlate.szPlateColor, sizeof(tPlate.szPlateColor));
        }
    }
    std::unique_ptr<TNetManualEventCfg> pCfg;
    const TNetManualEventCfg *ptCfg = FuzzParseKept(pby, n, ParseXmlGetManualEventCfg, &pCfg, false);
    if (!Within(ptCfg->nNum, NET_MAX_MANUAL_EVENT_NUM)) {
        abort();
    }
    for (const TNetManualEvent &t : ptCfg->atManualEvent) {
        FuzzCheckTerminated(t.szName, sizeof(t.szName));
        FuzzCheckTerminated(t.szDesc, sizeof(t.szDesc));
    }
    FuzzParseAlone(pby, n, ParseXmlGetManualEventCap);
    std::vector<char> vText = FuzzText(pby, n);
    s32 nRecId = 0;
    ParseXmlStartEventRec(vText.data(), &nRecId);
    return 0;
}
