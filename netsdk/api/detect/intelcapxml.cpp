// What the recorder and its channels offer: the recorder's basic intelligence,
// a channel's professional and basic intelligence, and its general capabilities.
#include <stdlib.h>
#include <string.h>

#include "api/detect/intelxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Builds the capability queries for the recorder and its channels and reads the answers into flag
// records. Tables pair an element name with a pointer to a record field, so one template,
// ReadFlags, serves several record types. The single-channel queries share BuildCapAsk on the way
// out and ReadChnCap on the way back, and both must be given the same kind word. The general
// capability query instead covers a list of channels, and its answer is read part by part, each
// part with its own result.
template <class TRec>
struct TFlagOf {
    const char *pszName;
    uint32_t TRec::*pbField;
};

// These names also appear in the query string of kOpGetBasicIntelCap; a flag added here has to be
// asked for there as well. The spellings, "AbnomalVoice" included, are wire words and must match
// in both places.
const TFlagOf<TNetBasicIntelCap> kBasicFlags[] = {
    {"BasicIntel", &TNetBasicIntelCap::bBasicIntel},       {"VideoLoss", &TNetBasicIntelCap::bVideoLoss},
    {"OcclDetect", &TNetBasicIntelCap::bOcclDetect},       {"Cordon", &TNetBasicIntelCap::bCordon},
    {"AreaAccess", &TNetBasicIntelCap::bAreaAccess},       {"AreaDeparture", &TNetBasicIntelCap::bAreaDeparture},
    {"AreaIntrusion", &TNetBasicIntelCap::bAreaIntrusion}, {"ObjectLeft", &TNetBasicIntelCap::bObjectLeft},
    {"ObjectPick", &TNetBasicIntelCap::bObjectPick},       {"VFDetect", &TNetBasicIntelCap::bVFDetect},
    {"SceneChange", &TNetBasicIntelCap::bSceneChange},     {"ManGather", &TNetBasicIntelCap::bManGather},
    {"AbnomalVoice", &TNetBasicIntelCap::bAbnomalVoice},   {"FaceDetect", &TNetBasicIntelCap::bFaceDetect},
    {"PlateDetect", &TNetBasicIntelCap::bPlateDetect},     {"AntiTamper", &TNetBasicIntelCap::bAntiTamper},
    {"PtzTrack", &TNetBasicIntelCap::bPtzTrack},           {"HumanDetect", &TNetBasicIntelCap::bHumanDetect},
};

// Read under "ProfeIntel"; a channel answers "FaceDetect" here separately from the one in
// kInteFlags.
const TFlagOf<TNetChnProfeIntelCap> kProfeFlags[] = {
    {"FaceDetect", &TNetChnProfeIntelCap::bFaceDetect},   {"CarSnap", &TNetChnProfeIntelCap::bCarSnap},
    {"FaceDeploy", &TNetChnProfeIntelCap::bFaceDeploy},   {"CarDeploy", &TNetChnProfeIntelCap::bCarDeploy},
    {"IllegalPark", &TNetChnProfeIntelCap::bIllegalPark}, {"LaneChange", &TNetChnProfeIntelCap::bLaneChange},
    {"EmergeLineSnap", &TNetChnProfeIntelCap::bEmergeLineSnap},
};

// The channel's words differ from the recorder's in places, such as "AreaInvasion" against
// "AreaIntrusion" and "AudAbnormal" against "AbnomalVoice", so the tables can't be merged.
const TFlagOf<TNetChnInteDetectCap> kInteFlags[] = {
    {"Cordon", &TNetChnInteDetectCap::bCordon},
    {"AreaInvasion", &TNetChnInteDetectCap::bAreaInvasion},
    {"AreaEnter", &TNetChnInteDetectCap::bAreaEnter},
    {"AreaLeave", &TNetChnInteDetectCap::bAreaLeave},
    {"ObjectPick", &TNetChnInteDetectCap::bObjectPick},
    {"ObjectLeft", &TNetChnInteDetectCap::bObjectLeft},
    {"VirtualFocus", &TNetChnInteDetectCap::bVirtualFocus},
    {"PeopleGather", &TNetChnInteDetectCap::bPeopleGather},
    {"SceneChange", &TNetChnInteDetectCap::bSceneChange},
    {"AudAbnormal", &TNetChnInteDetectCap::bAudAbnormal},
    {"FaceDetect", &TNetChnInteDetectCap::bFaceDetect},
    {"PlateDetect", &TNetChnInteDetectCap::bPlateDetect},
    {"AccessProtect", &TNetChnInteDetectCap::bAccessProtect},
    {"PtzTrack", &TNetChnInteDetectCap::bPtzTrack},
    {"HumanDetect", &TNetChnInteDetectCap::bHumanDetect},
};

template <class TRec, size_t N>
void ReadFlags(const TXmlNode *ptParent, const TFlagOf<TRec> (&atFlags)[N], TRec *ptRec)
{
    // The array reference lets the compiler deduce N, so a new row is picked up without a count to
    // maintain. The results of ApiGetFlag are not checked, so a missing element does not fail the
    // parse.
    for (const TFlagOf<TRec> &t : atFlags) {
        ApiGetFlag(ptParent, t.pszName, &(ptRec->*t.pbField));
    }
}

// "result" "ok" gives 0, else the "errcode"; a failed entry without its code is not usable.
bool EntryCode(const TXmlNode *ptEntry, s32 *pnErrNo)
{
    const char *pszResult = ApiAttr(ptEntry, "result");
    if (pszResult != nullptr && strcmp(pszResult, "ok") == 0) {
        *pnErrNo = 0;
        return true;
    }
    const char *pszCode = ApiAttr(ptEntry, "errcode");
    // Leaves *pnErrNo unwritten. DetectParse is more lenient and takes an entry with neither
    // attribute as code 0.
    if (pszCode == nullptr) {
        return false;
    }
    *pnErrNo = atoi(pszCode);
    return true;
}

// "GetNvrChnCapListResp" > "CapList" > first "Cap" > pszKind, its code, and the flags when it is 0.
template <class TRec, size_t N>
int ReadChnCap(char *pszAnswer, const char *pszKind, const TFlagOf<TRec> (&atFlags)[N], TRec *ptRec)
{
    // The result says whether the answer was usable, not whether the channel granted the query; a
    // refusal returns 1 with nErrNo set. The record is not cleared here, so its flags keep the
    // caller's values in that case.
    return ptRec != nullptr && ApiParse(pszAnswer, "GetNvrChnCapListResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptKind = ApiChild(ApiChild(ApiChild(ptRoot, "CapList"), "Cap"), pszKind);
               // The result attributes sit on the kind element itself, not on "Cap", so the kind
               // has to be found before the code can be read.
               if (ptKind == nullptr || !EntryCode(ptKind, &ptRec->nErrNo)) {
                   return false;
               }
               if (ptRec->nErrNo == 0) {
                   ReadFlags(ptKind, atFlags, ptRec);
               }
               return true;
           });
}

int BuildCapAsk(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                const char *pszKind)
{
    // pszKind ends up as a flag under "NeedMask" and has to be the word that the parser later
    // looks for under "Cap".
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnIDs", nChnId);
        r.Flag(r.Group(r.Root(), "NeedMask"), pszKind, 1);
        return true;
    });
}

// One element of a channel's capability entry, read only when the recorder says "ok" for it.
const TXmlNode *OkPart(const TXmlNode *ptCap, const char *pszName)
{
    const TXmlNode *pt = ApiChild(ptCap, pszName);
    // The attribute is asked for before pt is tested, so a missing part and a refused part both
    // end as null.
    const char *pszResult = ApiAttr(pt, "result");
    return pszResult != nullptr && strcmp(pszResult, "ok") == 0 ? pt : nullptr;
}

bool ReadCapItem(const TXmlNode *ptCap, TNetChnCapItem *pt)
{
    // The only mandatory piece of an entry, since without it the capabilities could not be tied to
    // a channel.
    const char *pszId = ApiAttr(ptCap, "id");
    if (pszId == nullptr) {
        return false;
    }
    pt->nChnId = atoi(pszId);
    // A null from OkPart is passed straight to the readers, whose results are ignored. One refused
    // part thus does not stop the others from being read, and its fields stay at the 0 set by
    // ParseXmlGetChnCap.
    const TXmlNode *ptHw = OkPart(ptCap, "Hw");
    XmlGetInt(ptHw, "AlmIn", &pt->nAlmInNum);
    XmlGetInt(ptHw, "AlmOut", &pt->nAlmOutNum);
    ApiGetFlag(OkPart(ptCap, "MD"), "Sup", &pt->bMdSup);
    ApiGetFlag(OkPart(ptCap, "OverlayArea"), "Sup", &pt->bOverlayAreaSup);
    ApiGetFlag(OkPart(ptCap, "OSD"), "Sup", &pt->bOsdSup);
    // Kept in a variable because two flags come from this one part.
    const TXmlNode *ptName = OkPart(ptCap, "DevName");
    ApiGetFlag(ptName, "Sup", &pt->bDevNameSup);
    ApiGetFlag(ptName, "Changable", &pt->bDevNameChangable);
    ApiGetFlag(OkPart(ptCap, "Upgrade"), "Sup", &pt->bUpgradeSup);
    ApiGetFlag(OkPart(ptCap, "VidLost"), "Sup", &pt->bVidLostSup);
    return true;
}

} // namespace

// The whole question is in the query string, so there is no request root and no builder for it
// here.
const TApiOp kOpGetBasicIntelCap = {
    "/nvrcgi/getcap?BasicIntel=true&VideoLoss=true&OcclDetect=true&Cordon=true&AreaAccess=true&AreaDeparture=true&"
    "AreaIntrusion=true&ObjectLeft=true&ObjectPick=true&VFDetect=true&SceneChange=true&ManGather=true&"
    "AbnomalVoice=true&FaceDetect=true&PlateDetect=true&AntiTamper=true&PtzTrack=true&HumanDetect=true",
    nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpGetChnProfeIntelCap = {"/nvrcgi/chnmange/GetNvrChnCapList", "GetNvrChnCapListReq", MEMTYPE_1K,
                                       nullptr};
const TApiOp kOpGetChnInteDetectCap = {"/nvrcgi/chnmange/GetNvrChnCapList", "GetNvrChnCapListReq", MEMTYPE_1K,
                                       nullptr};
// Takes a larger memory type than the two above, as one answer can describe many channels.
const TApiOp kOpGetChnCap = {"/nvrcgi/chnmange/GetNvrChnCapList", "GetNvrChnCapListReq", MEMTYPE_40K, nullptr};

int ParseXmlGetBasicIntelCap(char *pszAnswer, TNetBasicIntelCap *ptCap)
{
    // This answer has no result or errcode to check: the flags lie directly under "capinfo", and
    // finding that root is enough for success.
    return ptCap != nullptr && ApiParse(pszAnswer, "capinfo", [&](const TXmlNode *ptRoot) {
               ReadFlags(ptRoot, kBasicFlags, ptCap);
               return true;
           });
}

int BuildXmlGetChnProfeIntelCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    // The kind word must stay equal to the one in ParseXmlGetChnProfeIntelCap.
    return BuildCapAsk(kOpGetChnProfeIntelCap, pszAuthInfo, pszBuf, nBufLen, nChnId, "ProfeIntel");
}

int ParseXmlGetChnProfeIntelCap(char *pszAnswer, TNetChnProfeIntelCap *ptCap)
{
    return ReadChnCap(pszAnswer, "ProfeIntel", kProfeFlags, ptCap);
}

int BuildXmlGetChnInteDetectCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    // Despite the function's name the wire word is "BasicIntel", the same one its parser passes to
    // ReadChnCap.
    return BuildCapAsk(kOpGetChnInteDetectCap, pszAuthInfo, pszBuf, nBufLen, nChnId, "BasicIntel");
}

int ParseXmlGetChnInteDetectCap(char *pszAnswer, TNetChnInteDetectCap *ptCap)
{
    return ReadChnCap(pszAnswer, "BasicIntel", kInteFlags, ptCap);
}

int BuildXmlGetChnCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnCapQuery *ptQuery)
{
    return ptQuery != nullptr && ApiBuild(kOpGetChnCap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               const TNetChnCapQuery &t = *ptQuery;
               // The channels come as ready text, so one request can name several. sizeof gives
               // the field's capacity only because szNvrChnIds is an array; with a pointer it
               // would give the pointer's size.
               r.Raw(r.Root(), "NvrChnIDs", t.szNvrChnIds, sizeof(t.szNvrChnIds));
               TXmlNode *ptMask = r.Group(r.Root(), "NeedMask");
               // Unwanted parts are written too, with their flag value, rather than left out.
               r.Flag(ptMask, "Hw", t.bHw);
               r.Flag(ptMask, "MD", t.bMD);
               r.Flag(ptMask, "VidLost", t.bVidLost);
               r.Flag(ptMask, "OSD", t.bOSD);
               r.Flag(ptMask, "DevName", t.bDevName);
               r.Flag(ptMask, "Upgrade", t.bUpgrade);
               r.Flag(ptMask, "OverlayArea", t.bOverlayArea);
               return true;
           });
}

int ParseXmlGetChnCap(char *pszAnswer, TNetChnCapList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Parts that are absent or not "ok" are skipped silently further on, so the zeroes set here
    // are what the caller sees for them.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetNvrChnCapListResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCapList = ApiChild(ptRoot, "CapList");
        const char *pszNum = ApiAttr(ptCapList, "num");
        if (pszNum == nullptr) {
            return false;
        }
        const s32 nNum = atoi(pszNum);
        // Limits the announced count to what atItems holds: -1 becomes 0, and a count above
        // NET_MAX_CHN_CAP_NUM becomes that maximum.
        ptList->nNum = nNum < 0 ? 0 : nNum > NET_MAX_CHN_CAP_NUM ? NET_MAX_CHN_CAP_NUM : nNum;
        const TXmlNode *ptCap = ApiChild(ptCapList, "Cap");
        for (s32 i = 0; ptCap != nullptr && i < ptList->nNum; i++, ptCap = ApiNextSibling(ptCap)) {
            // An entry without an id fails the whole list, and so does a list that ends early:
            // with num 3 and two entries, i = 1 has no sibling and 1 < 2.
            if (!ReadCapItem(ptCap, &ptList->atItems[i]) || (ApiNextSibling(ptCap) == nullptr && i < ptList->nNum - 1)) {
                return false;
            }
        }
        return true;
    });
}
