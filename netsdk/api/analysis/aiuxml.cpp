// The analysis units' capability, trigger and recent pictures, and the manual events.
#include "api/analysis/aiuxml.h"

#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Builds the requests and reads the answers for the analysis units' channel capabilities, recent
// pictures and manual trigger, and for manual event recording and its settings. Builders hand
// ApiBuild one of these operations and a lambda that fills the message under its root; parsers
// hand ApiParse the answer's root name and a lambda that copies values into the caller's record.
// List parsers go through ReadCounted, which bounds the count by the record's array before
// visiting entries. The picture answer nests deepest, from groups to pictures to ReadSnapPic with
// its two helpers. No state is kept between calls.
const TApiOp kOpGetAiuChnCap = {"/nvrcgi/aiu/GetNvrAiuChnCap", "GetNvrAiuChnCapReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetAiuRecentSnapPic = {"/nvrcgi/aiu/Image/GetRecentSnapPicInfo", "GetAiuRecentSnapPicInfoReq",
                                       MEMTYPE_40K, nullptr};
const TApiOp kOpAiuManualTrig = {"/nvrcgi/aiu/ManualTrig", "AiuManualTrigReq", MEMTYPE_1K, nullptr};
const TApiOp kOpStartEventRec = {"/nvrcgi/record/ManualEvtRec/Start", "StartManualEventRecReq", MEMTYPE_1K, nullptr};
const TApiOp kOpSetEventRecInfo = {"/nvrcgi/record/ManualEvtRec/Modify", "ModifyManualEventRecReq", MEMTYPE_1K,
                                   nullptr};
const TApiOp kOpGetManualEventCfg = {"/nvrcgi/system/GetManualEventCfg", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpSetManualEventCfg = {"/nvrcgi/system/SetManualEventCfg", "SetManualEventCfgReq", MEMTYPE_8K,
                                     nullptr};
const TApiOp kOpGetManualEventCap = {"/nvrcgi/system/GetManualEventCap", nullptr, MEMTYPE_8K, nullptr};

namespace {

// This table serves only requests, while the size, detect and upload tables below serve only
// answers. A new kind needs its word here, or requests for it go out without AiuType.
const TApiWord kAiuTypeW[] = {{AIUTYPE_FACE, "face"}, {AIUTYPE_CAR, "car"}};
const CApiWords kAiuTypeWords(kAiuTypeW);
const TApiWord kAiuSizeW[] = {{AIUSIZE_ORIGINAL, "original"}, {AIUSIZE_SMALL, "small"}};
const CApiWords kAiuSizeWords(kAiuSizeW);
const TApiWord kAiuDetectW[] = {{AIUDETECT_MANUAL, "manual"}, {AIUDETECT_AUTO, "auto"}};
const CApiWords kAiuDetectWords(kAiuDetectW);
// The units report no failed upload: "uploadfail" is no word of theirs and leaves the state alone.
const TApiWord kAiuUploadW[] = {
    {UPLOADSTATE_NOUPLOAD, "noupload"}, {UPLOADSTATE_UPLOADING, "uploading"}, {UPLOADSTATE_UPLOADED, "uploaded"}};
const CApiWords kAiuUploadWords(kAiuUploadW);

// An announced count held to 0..dwCapacity: a negative count holds nothing.
s32 HeldCount(s32 nAnnounced, u32 dwCapacity)
{
    // The sign is tested before the cast to unsigned, because -1 would otherwise turn into
    // 4294967295 and be held to the full capacity instead of 0. With a capacity of 8, an announced
    // 5 stays 5, 12 becomes 8 and -3 becomes 0.
    return nAnnounced <= 0 ? 0 : static_cast<u32>(nAnnounced) < dwCapacity ? nAnnounced : static_cast<s32>(dwCapacity);
}

// A counted list from its first entry on: the count is stored before the entries; a positive count needs
// its first entry and as many siblings.
bool ReadCounted(const TXmlNode *ptFirst, s32 nAnnounced, u32 dwCapacity, s32 *pnCount,
                 TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    *pnCount = HeldCount(nAnnounced, dwCapacity);
    // The entries visited are bounded by the stored count, so an index given to fnEntry stays
    // below dwCapacity. When an entry fails, the count keeps its full value although fewer entries
    // were filled, so it can be relied on only after a successful parse.
    return AnaReadFrom(ptFirst, static_cast<u32>(*pnCount), fnEntry);
}

// Takes four separate pointers because faces and plates keep their rectangle in different record
// types. Only a missing Region fails the entry. The four reads go unchecked, so a missing
// coordinate keeps the value it had, which is 0 after the parser's clearing.
bool ReadRegion(const TXmlNode *ptParent, s32 *pnX, s32 *pnY, s32 *pnW, s32 *pnH)
{
    const TXmlNode *ptRegion = ApiChild(ptParent, "Region");
    if (ptRegion == nullptr) {
        return false;
    }
    XmlGetInt(ptRegion, "X", pnX);
    XmlGetInt(ptRegion, "Y", pnY);
    XmlGetInt(ptRegion, "W", pnW);
    XmlGetInt(ptRegion, "H", pnH);
    return true;
}

bool ReadAlgResult(const TXmlNode *ptAlg, TNetAiuSnapPic *pt)
{
    // Both elements must be present, but their words need not be known: the results of AnaGetEnum
    // below are ignored, so an unfamiliar word does not refuse the picture.
    if (ptAlg == nullptr || ApiChild(ptAlg, "SizeType") == nullptr || ApiChild(ptAlg, "DetectType") == nullptr) {
        return false;
    }
    AnaGetEnum(ptAlg, "SizeType", kAiuSizeWords, &pt->eSizeType);
    AnaGetEnum(ptAlg, "DetectType", kAiuDetectWords, &pt->eDetectType);
    XmlGetInt(ptAlg, "Score", &pt->nScore);
    // Face and plate lists are each optional. A picture without them is accepted, with the counts
    // left at 0 by the parser's memset.
    if (const TXmlNode *ptFaces = ApiChild(ptAlg, "FaceInfoList")) {
        s32 nAnnounced = 0;
        // A face list that is present must carry a readable count; without one the picture is
        // refused, and with it the whole answer.
        if (!AnaFirstAttrNum(ptFaces, &nAnnounced) ||
            !ReadCounted(ApiChild(ptFaces, "FaceInfo"), nAnnounced, NET_MAX_AIU_FACE_NUM, &pt->nFaceNum,
                         [&](const TXmlNode *ptFace, u32 i) {
                             TNetAiuRegion &t = pt->atFace[i];
                             return ReadRegion(ptFace, &t.nX, &t.nY, &t.nW, &t.nH);
                         })) {
            return false;
        }
    }
    if (const TXmlNode *ptPlates = ApiChild(ptAlg, "CarPlateInfoList")) {
        s32 nAnnounced = 0;
        // Unlike for faces, the result is ignored here. The count starts at 0, so a plate list
        // that gives no number is taken as holding no plates.
        AnaFirstAttrNum(ptPlates, &nAnnounced);
        if (!ReadCounted(ApiChild(ptPlates, "CarPlateInfo"), nAnnounced, NET_MAX_AIU_PLATE_NUM, &pt->nCarPlateNum,
                         [&](const TXmlNode *ptPlate, u32 i) {
                             TNetDetectCarInfo &t = pt->atCarPlate[i];
                             ApiGetRawText(ptPlate, "PlateNum", t.szPlateNumber, sizeof(t.szPlateNumber));
                             ApiGetRawText(ptPlate, "PlateColor", t.szPlateColor, sizeof(t.szPlateColor));
                             // A plate without a Region fails just as a face does, even though its
                             // number and colour have already been stored.
                             return ReadRegion(ptPlate, &t.tRectPos.nX, &t.tRectPos.nY, &t.tRectPos.nWidth,
                                               &t.tRectPos.nHeight);
                         })) {
            return false;
        }
    }
    return true;
}

bool ReadUploads(const TXmlNode *ptList, TNetAiuSnapPic *pt)
{
    s32 nAnnounced = 0;
    // The upload list has to announce its count, even if that count is 0. This differs from the
    // face and plate lists, which may be left out.
    if (!AnaFirstAttrNum(ptList, &nAnnounced)) {
        return false;
    }
    return ReadCounted(ApiChild(ptList, "PubSecUpload"), nAnnounced, NET_MAX_AIU_UPLOAD_NUM, &pt->nUploadNum,
                       [&](const TXmlNode *ptUpload, u32 i) {
                           TNetAiuUploadState &t = pt->atUpload[i];
                           // The id may be missing without consequence, but an upload without a
                           // Status element refuses the picture, since the state is what the entry
                           // is for.
                           AnaFirstAttrNum(ptUpload, &t.nId);
                           if (ApiChild(ptUpload, "Status") == nullptr) {
                               return false;
                           }
                           AnaGetEnum(ptUpload, "Status", kAiuUploadWords, &t.eState);
                           return true;
                       });
}

bool ReadSnapPic(const TXmlNode *ptPic, TNetAiuSnapPic *pt)
{
    XmlGetU64(ptPic, "FileId", &pt->qwFileId);
    ApiGetRawText(ptPic, "FilePath", pt->szFilePath, sizeof(pt->szFilePath));
    ApiGetRawText(ptPic, "SnapTime", pt->szSnapTime, sizeof(pt->szSnapTime));
    // The path, time and file id are stored before this test, so a refused picture can leave its
    // slot partly filled.
    if (ApiChild(ptPic, "PicFormat") == nullptr) {
        return false;
    }
    AnaGetEnum(ptPic, "PicFormat", kAnaPicFormatWords, &pt->ePicFormat);
    // The order matters for what remains after a failure: the uploads are not looked at once the
    // analysis result has been refused.
    return ReadAlgResult(ApiChild(ptPic, "AlgResult"), pt) && ReadUploads(ApiChild(ptPic, "PubSecUploadList"), pt);
}

}  // namespace

int BuildXmlGetAiuChnCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszChnIds)
{
    return ApiBuild(kOpGetAiuChnCap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The channel list arrives as finished text and is passed on as it stands; the caller does
        // the formatting.
        r.Raw(r.Root(), "NvrChnIDs", pszChnIds);
        return true;
    });
}

int ParseXmlGetAiuChnCap(char *pszAnswer, TNetAiuChnCapList *ptList)
{
    // Clearing before ApiParse means that an answer refused before its list is reached leaves nNum
    // at 0, not at the count of an earlier call.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetNvrAiuChnCapResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCaps = ApiChild(ptRoot, "CapList");
        s32 nAnnounced = 0;
        if (!AnaFirstAttrNum(ptCaps, &nAnnounced)) {
            return false;
        }
        return ReadCounted(ApiChild(ptCaps, "Cap"), nAnnounced, NET_MAX_AIU_CHN_NUM, &ptList->nNum,
                           [&](const TXmlNode *ptCap, u32 i) {
                               TNetAiuChnCap &t = ptList->atChnCap[i];
                               // A capability without its channel cannot be assigned to anything,
                               // so a missing id refuses the answer. The two flags are read
                               // unchecked and may be missing.
                               if (!AnaFirstAttrNum(ptCap, &t.nChnId)) {
                                   return false;
                               }
                               ApiGetFlag(ptCap, "FaceDetect", &t.bFaceDetect);
                               ApiGetFlag(ptCap, "CarPlateDet", &t.bCarPlateDet);
                               return true;
                           });
    });
}

int BuildXmlGetAiuRecentSnapPic(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 eAiuType)
{
    return ApiBuild(kOpGetAiuRecentSnapPic, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        r.Word(r.Root(), "AiuType", kAiuTypeWords, eAiuType);
        return true;
    });
}

int ParseXmlGetAiuRecentSnapPic(char *pszAnswer, TNetAiuRecentSnapPicList *ptList)
{
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetAiuRecentSnapPicInfoResp", [&](const TXmlNode *ptRoot) {
        // The day's total is read ahead of the list, so it is stored even when the answer holds no
        // groups or the list is refused.
        XmlGetInt(ptRoot, "CurDayTotal", &ptList->nCurDayTotal);
        const TXmlNode *ptGroups = ApiChild(ptRoot, "AiuSnapPicList");
        s32 nAnnounced = 0;
        if (!AnaFirstAttrNum(ptGroups, &nAnnounced)) {
            return false;
        }
        ptList->nGroupNum = HeldCount(nAnnounced, NET_MAX_AIU_GROUP_NUM);
        // With no groups there is no first group to take the picture count from, so an empty
        // result has to end here as a success.
        if (ptList->nGroupNum == 0) {
            return true;
        }
        // The first group's count is every group's: a group holding more has its surplus ignored.
        const TXmlNode *ptFirstGroup = ApiChild(ptGroups, "AiuSnapPicGroup");
        if (!AnaFirstAttrNum(ptFirstGroup, &nAnnounced)) {
            return false;
        }
        ptList->nPicNum = HeldCount(nAnnounced, NET_MAX_AIU_GROUP_PIC_NUM);
        // Here nGroupNum stays positive while nPicNum is 0, so a caller must look at both counts
        // before using atSnapPic.
        if (ptList->nPicNum == 0) {
            return true;
        }
        return AnaReadFrom(ptFirstGroup, static_cast<u32>(ptList->nGroupNum), [&](const TXmlNode *ptGroup, u32 g) {
            return AnaReadFrom(ApiChild(ptGroup, "AiuSnapPic"), static_cast<u32>(ptList->nPicNum),
                               [&](const TXmlNode *ptPic, u32 p) {
                                   // Groups lie at a fixed stride of NET_MAX_AIU_GROUP_PIC_NUM,
                                   // whatever nPicNum is. If the stride were 4 and nPicNum 2, the
                                   // second group would start at index 4, and slots 2 and 3 would
                                   // stay cleared. Callers must index the same way. A group with
                                   // fewer pictures than the first one fails the answer.
                                   return ReadSnapPic(ptPic,
                                                      &ptList->atSnapPic[g * NET_MAX_AIU_GROUP_PIC_NUM + p]);
                               });
        });
    });
}

int BuildXmlAiuManualTrig(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 eAiuType)
{
    return ApiBuild(kOpAiuManualTrig, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        r.Word(r.Root(), "AiuType", kAiuTypeWords, eAiuType);
        return true;
    });
}

int BuildXmlStartEventRec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualEventRec *ptRec)
{
    return ApiBuild(kOpStartEventRec, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", ptRec->nNvrChnId);
        r.Int(r.Root(), "NvrChnEncID", ptRec->nNvrChnEncId);
        TXmlNode *ptParam = r.Group(r.Root(), "EvtParam");
        TXmlNode *ptDesc = r.Group(ptParam, "EvtDescInfo");
        // The limit is one less than the field, which is the longest text a terminated field can
        // hold.
        r.Raw(ptDesc, "EvtName", ptRec->szEvtName, sizeof(ptRec->szEvtName) - 1);
        r.Raw(ptDesc, "EvtDesc", ptRec->szEvtDesc, sizeof(ptRec->szEvtDesc) - 1);
        r.Int(ptParam, "PreRecTime", ptRec->nPreRecTime);
        r.Int(ptParam, "RecDelay", ptRec->nRecDelay);
        r.Flag(ptParam, "SnapPic", ptRec->bSnapPic);
        return true;
    });
}

int ParseXmlStartEventRec(char *pszAnswer, s32 *pnRecId)
{
    return ApiParse(pszAnswer, "StartManualEventRecResp", [&](const TXmlNode *ptRoot) {
        // An answer without RecID still counts as a success, so a caller who must notice that has
        // to preset *pnRecId to a value it can recognise.
        XmlGetInt(ptRoot, "RecID", pnRecId);
        return true;
    });
}

int BuildXmlSetEventRecInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualEventRecInfo *ptInfo)
{
    return ApiBuild(kOpSetEventRecInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // This is the id that ParseXmlStartEventRec delivers; it ties the new texts to a recording
        // already started.
        r.Int(r.Root(), "RecID", ptInfo->nRecId);
        // EvtDescInfo hangs directly under the root here, whereas the start request nests it
        // inside EvtParam.
        TXmlNode *ptDesc = r.Group(r.Root(), "EvtDescInfo");
        r.Raw(ptDesc, "EvtName", ptInfo->szEvtName, sizeof(ptInfo->szEvtName) - 1);
        r.Raw(ptDesc, "EvtDesc", ptInfo->szEvtDesc, sizeof(ptInfo->szEvtDesc) - 1);
        return true;
    });
}

int ParseXmlGetManualEventCfg(char *pszAnswer, TNetManualEventCfg *ptCfg)
{
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetManualEventCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "EventSnap", &ptCfg->bEventSnap);
        const TXmlNode *ptEvents = ApiChild(ptRoot, "ManualEventList");
        s32 nAnnounced = 0;
        // The count is looked up by its attribute name, not through AnaFirstAttrNum as in the
        // other lists here, so the attribute must be called num.
        if (!ApiAttrInt(ptEvents, "num", &nAnnounced)) {
            return false;
        }
        return ReadCounted(ApiChild(ptEvents, "ManualEvent"), nAnnounced, NET_MAX_MANUAL_EVENT_NUM, &ptCfg->nNum,
                           [&](const TXmlNode *ptEvent, u32 i) {
                               TNetManualEvent &t = ptCfg->atManualEvent[i];
                               ApiGetRawText(ptEvent, "Name", t.szName, sizeof(t.szName));
                               ApiGetRawText(ptEvent, "Desc", t.szDesc, sizeof(t.szDesc));
                               ApiGetFlag(ptEvent, "Default", &t.bDefault);
                               return true;
                           });
    });
}

// Writes the same elements that ParseXmlGetManualEventCfg reads, so a record that was read can be
// changed and sent back. A field added to one of the two belongs in the other as well.
int BuildXmlSetManualEventCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualEventCfg *ptCfg)
{
    return ApiBuild(kOpSetManualEventCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "EventSnap", ptCfg->bEventSnap);
        TXmlNode *ptList = r.List(r.Root(), "ManualEventList", ptCfg->nNum);
        for (s32 i = 0; i < ptCfg->nNum && i < NET_MAX_MANUAL_EVENT_NUM; i++) {
            const TNetManualEvent &t = ptCfg->atManualEvent[i];
            TXmlNode *ptEvent = r.Group(ptList, "ManualEvent");
            r.Raw(ptEvent, "Name", t.szName, sizeof(t.szName) - 1);
            r.Raw(ptEvent, "Desc", t.szDesc, sizeof(t.szDesc) - 1);
            r.Flag(ptEvent, "Default", t.bDefault);
        }
        return true;
    });
}

int ParseXmlGetManualEventCap(char *pszAnswer, TNetManualEventCap *ptCap)
{
    // The fields are reset one by one, so a refused answer reads as unsupported with room for no
    // events. A field added to the record needs its own reset here.
    ptCap->bSup = 0;
    ptCap->nEvtMaxNum = 0;
    return ApiParse(pszAnswer, "GetManualEventCapResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Sup", &ptCap->bSup);
        XmlGetInt(ptRoot, "EvtMaxNum", &ptCap->nEvtMaxNum);
        return true;
    });
}
