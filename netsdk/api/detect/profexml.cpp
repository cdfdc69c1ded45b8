// Professional intelligence of a channel: face and vehicle snapping, illegal
// parking, lane change and emergency-lane snapping.
#include <stdlib.h>
#include <string.h>

#include "api/detect/detectxml.h"
#include "api/detect/intelxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Builds and parses the XML for five kinds of per-channel intelligence settings, carried by one
// get and one set operation. The tag of the kind decides which settings a message is about:
// parsers go through ReadProfe, which finds that element under the answer root, and set builders
// go through WriteProfe, which creates it. Each of them supplies a lambda that moves the fields of
// its own record. The tag constants and word tables are shared by both directions, so changing one
// changes requests and answers together.
const TApiWord kSnapSensi[] = {{NET_SNAP_SENSI_LOW, "low"}, {NET_SNAP_SENSI_MID, "mid"}, {NET_SNAP_SENSI_HIGH, "high"}};
const TApiWord kUsageMode[] = {{NET_USAGE_MODE_FIXED, "fixed"}};
const TApiWord kSnapNum[] = {
    {NET_SNAP_NUM_ONE, "one"}, {NET_SNAP_NUM_TWO, "two"}, {NET_SNAP_NUM_THREE, "three"}, {NET_SNAP_NUM_FOUR, "four"}};
const TApiWord kCarDirection[] = {{NET_CAR_DIRECTION_HEAD, "head"}, {NET_CAR_DIRECTION_TAIL, "tail"}};
const CApiWords kSnapSensiWords(kSnapSensi);
const CApiWords kUsageModeWords(kUsageMode);
const CApiWords kSnapNumWords(kSnapNum);
const CApiWords kCarDirectionWords(kCarDirection);

const char kFace[] = "FaceDetect";
const char kCar[] = "CarSnap";
const char kPark[] = "IllegalPark";
const char kLane[] = "LaneChange";
const char kEmerge[] = "EmergeLineSnap";

// Runs fnRead on the pszKind element of the answer. The result is 0 when ptRec is null, and a
// missing kind element counts as a failed read, so fnRead gets a valid node and record and only
// has to judge the contents.
template <class TRec, class TRead>
int ReadProfe(char *pszAnswer, const char *pszKind, TRec *ptRec, TRead fnRead)
{
    return ptRec != nullptr && ApiParse(pszAnswer, "GetProfeIntelCfgResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptKind = ApiChild(ptRoot, pszKind);
               return ptKind != nullptr && fnRead(ptKind, *ptRec);
           });
}

// Writes the channel number, then one pszKind element, and hands that element to fnFill. The
// lambda passes on a false from fnFill, so a filler can refuse the request. Callers test their
// record for null before coming here, because the fillers dereference it.
template <class TFill>
int WriteProfe(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const char *pszKind, TFill fnFill)
{
    return ApiBuild(kOpSetProfeIntelCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        TXmlNode *ptKind = r.Group(r.Root(), pszKind);
        return ptKind != nullptr && fnFill(r, ptKind);
    });
}

void AddEnableSize(CApiReq &r, TXmlNode *pt, s32 bEnable, s32 nWidth, s32 nHeight)
{
    r.Flag(pt, "Enable", static_cast<u32>(bEnable));
    r.Int(pt, "VgaWidth", nWidth);
    r.Int(pt, "VgaHeight", nHeight);
}

// Writes the line with both points whatever they hold; leaving a line out is possible only on the
// reading side.
void AddLine(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetLine &t)
{
    TXmlNode *pt = r.Group(ptParent, pszName);
    DetectAddPoint(r, pt, "StartPoint", t.tStartPoint);
    DetectAddPoint(r, pt, "EndPoint", t.tEndPoint);
}

// A line and its points are each optional.
void ReadLine(const TXmlNode *ptParent, const char *pszName, TNetLine *pt)
{
    const TXmlNode *ptLine = ApiChild(ptParent, pszName);
    // An absent line leaves the caller's TNetLine as it was and is not reported as an error.
    if (ptLine != nullptr) {
        DetectPoint(ptLine, "StartPoint", &pt->tStartPoint);
        DetectPoint(ptLine, "EndPoint", &pt->tEndPoint);
    }
}

// Fills the lane counts and lines from LaneList, whose max and num attributes must both be
// present. Both counts are cut to NET_MAX_LANE_READ_NUM, so the loop cannot index past that many
// lanes. Lanes are taken by position among the children, without a check of their tag name.
bool ReadLanes(const TXmlNode *ptKind, TNetChnLaneChangeCfg &t)
{
    const TXmlNode *ptList = ApiChild(ptKind, "LaneList");
    const char *pszMax = ApiAttr(ptList, "max");
    const char *pszNum = ApiAttr(ptList, "num");
    if (pszMax == nullptr || pszNum == nullptr) {
        return false;
    }
    const s32 nCap = NET_MAX_LANE_READ_NUM;
    t.nLaneMax = atoi(pszMax) >= nCap ? nCap : atoi(pszMax);
    t.nLaneNum = atoi(pszNum) >= nCap ? nCap : atoi(pszNum);
    const TXmlNode *ptLane = ApiFirstChild(ptList);
    for (s32 i = 0; ptLane != nullptr && i < t.nLaneNum; i++, ptLane = ApiNextSibling(ptLane)) {
        ReadLine(ptLane, "LeftLine", &t.atLane[i].tLeftLine);
        ReadLine(ptLane, "RightLine", &t.atLane[i].tRightLine);
        // ApiGetWord works on a u32, so the signed field goes through a local that starts with its
        // present value. The result is ignored, so a lane without a usable direction does not fail
        // the read.
        u32 eDirection = static_cast<u32>(t.atLane[i].eCarDirection);
        ApiGetWord(ptLane, "CarDirection", kCarDirectionWords, &eDirection);
        t.atLane[i].eCarDirection = static_cast<s32>(eDirection);
        // Running out of lanes part way is an error. With num 3 and two lanes present, i is 1 at
        // the last lane, there is no sibling and 1 is below 2, so the read fails; with three lanes
        // i reaches 2 and it passes.
        if (ApiNextSibling(ptLane) == nullptr && i < t.nLaneNum - 1) {
            return false;
        }
    }
    return true;
}

} // namespace

// One pair of operations serves the five kinds. WriteProfe uses the set operation above its
// definition, so an included header has to declare it.
const TApiOp kOpGetProfeIntelCfg = {"/nvrcgi/chnmange/GetProfeIntelCfg", "GetProfeIntelCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetProfeIntelCfg = {"/nvrcgi/chnmange/SetProfeIntelCfg", "SetProfeIntelCfgReq", MEMTYPE_8K, nullptr};

// Asks for one kind by putting a flag of 1, named after pszKind, inside NeedMask. A null pszKind
// gives 0 before a request is started.
int BuildXmlGetProfeIntelCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const char *pszKind)
{
    return pszKind != nullptr && ApiBuild(kOpGetProfeIntelCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "NvrChnID", nChnId);
               r.Flag(r.Group(r.Root(), "NeedMask"), pszKind, 1);
               return true;
           });
}

int BuildXmlGetChnProFaceDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return BuildXmlGetProfeIntelCfg(pszAuthInfo, pszBuf, nBufLen, nChnId, kFace);
}

int BuildXmlSetChnProFaceDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                   const TNetChnProFaceDetectCfg *ptCfg)
{
    // Sends the current values only; the limits that the parser stores beside them are not written
    // back.
    return ptCfg != nullptr && WriteProfe(pszAuthInfo, pszBuf, nBufLen, nChnId, kFace, [&](CApiReq &r, TXmlNode *pt) {
               const TNetChnProFaceDetectCfg &t = *ptCfg;
               AddEnableSize(r, pt, t.bEnable, t.nVgaWidth, t.nVgaHeight);
               r.Int(pt, "FaceWidthMin", t.nFaceWidthMin);
               r.Int(pt, "FaceHeightMin", t.nFaceHeightMin);
               r.Int(pt, "RepeatSnapFrameInterval", t.nRepeatSnapFrameInterval);
               r.Word(pt, "SnapSenitivity", kSnapSensiWords, static_cast<u32>(t.eSnapSensitivity));
               DetectAddRect(r, pt, "Region", t.tRegion);
               return true;
           });
}

int ParseXmlGetChnProFaceDetectCfg(char *pszAnswer, TNetChnProFaceDetectCfg *ptCfg)
{
    return ReadProfe(pszAnswer, kFace, ptCfg, [](const TXmlNode *pt, TNetChnProFaceDetectCfg &t) {
        DetectReadHead(pt, &t.bEnable, nullptr, &t.nVgaWidth, &t.nVgaHeight);
        // Each DetectRange call is given the value together with its own minimum and maximum
        // fields. The first one that fails ends the read, leaving the sensitivity and region
        // unread.
        if (!DetectRange(pt, "FaceWidthMin", &t.nFaceWidthMin, &t.nFaceWidthMinMin, &t.nFaceWidthMinMax) ||
            !DetectRange(pt, "FaceHeightMin", &t.nFaceHeightMin, &t.nFaceHeightMinMin, &t.nFaceHeightMinMax) ||
            !DetectRange(pt, "RepeatSnapFrameInterval", &t.nRepeatSnapFrameInterval, &t.nRepeatSnapFrameIntervalMin,
                         &t.nRepeatSnapFrameIntervalMax)) {
            return false;
        }
        u32 eSensi = static_cast<u32>(t.eSnapSensitivity);
        // Unlike the lane direction, the sensitivity is required: a false from ApiGetWord fails
        // the parse.
        if (!ApiGetWord(pt, "SnapSenitivity", kSnapSensiWords, &eSensi)) {
            return false;
        }
        t.eSnapSensitivity = static_cast<s32>(eSensi);
        return DetectRect(pt, "Region", &t.tRegion);
    });
}

int BuildXmlGetChnProCarSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return BuildXmlGetProfeIntelCfg(pszAuthInfo, pszBuf, nBufLen, nChnId, kCar);
}

int BuildXmlSetChnProCarSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                const TNetChnProCarSnapCfg *ptCfg)
{
    return ptCfg != nullptr && WriteProfe(pszAuthInfo, pszBuf, nBufLen, nChnId, kCar, [&](CApiReq &r, TXmlNode *pt) {
               AddEnableSize(r, pt, ptCfg->bEnable, ptCfg->nVgaWidth, ptCfg->nVgaHeight);
               r.Int(pt, "SnapTimeInterval", ptCfg->nSnapTimeInterval);
               DetectAddRect(r, pt, "Region", ptCfg->tRegion);
               return true;
           });
}

int ParseXmlGetChnProCarSnapCfg(char *pszAnswer, TNetChnProCarSnapCfg *ptCfg)
{
    return ReadProfe(pszAnswer, kCar, ptCfg, [](const TXmlNode *pt, TNetChnProCarSnapCfg &t) {
        DetectReadHead(pt, &t.bEnable, nullptr, &t.nVgaWidth, &t.nVgaHeight);
        return DetectRange(pt, "SnapTimeInterval", &t.nSnapTimeInterval, &t.nSnapTimeIntervalMin,
                           &t.nSnapTimeIntervalMax) &&
               DetectRect(pt, "Region", &t.tRegion);
    });
}

int BuildXmlGetChnProIllegalParkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId)
{
    // BuildXmlGetProfeIntelCfg writes the kind as a plain flag, which has no place for a scheme
    // number, so the mask is built here. Scheme 2 gives IllegalPark an Index of 2, while scheme 0
    // leaves the Index out.
    return ApiBuild(kOpGetProfeIntelCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        TXmlNode *ptKind = r.Group(r.Group(r.Root(), "NeedMask"), kPark);
        if (nSchemeId != 0) {
            r.Int(ptKind, "Index", nSchemeId);
        }
        return true;
    });
}

int BuildXmlSetChnProIllegalParkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                    const TNetChnProIllegalParkCfg *ptCfg)
{
    // The upper limit is tested before the lambda walks atPoint. Negative counts pass this test
    // and are dealt with where the list is written.
    return ptCfg != nullptr && ptCfg->nPointNum <= NET_MAX_REGION_POINT_NUM &&
           WriteProfe(pszAuthInfo, pszBuf, nBufLen, nChnId, kPark, [&](CApiReq &r, TXmlNode *pt) {
               const TNetChnProIllegalParkCfg &t = *ptCfg;
               AddEnableSize(r, pt, t.bEnable, t.nVgaWidth, t.nVgaHeight);
               r.Int(pt, "CurSel", t.nCurSel);
               r.Word(pt, "UsageMode", kUsageModeWords, static_cast<u32>(t.eUsageMode));
               TXmlNode *ptParam = r.Group(pt, "Param");
               r.Int(ptParam, "PresetId", t.nPresetId);
               // A count of -1 becomes 0 in the list and the loop below does not run, so the
               // region goes out without points.
               TXmlNode *ptRegion = r.List(ptParam, "Region", t.nPointNum < 0 ? 0 : t.nPointNum);
               for (s32 i = 0; i < t.nPointNum; i++) {
                   DetectAddPoint(r, ptRegion, "Point", t.atPoint[i]);
               }
               r.Word(pt, "SnapNum", kSnapNumWords, static_cast<u32>(t.eSnapNum));
               r.Int(pt, "TriggerTime", t.nTriggerTime);
               r.Int(pt, "SecondTriggerTime", t.nSecondTriggerTime);
               return true;
           });
}

int ParseXmlGetChnProIllegalParkCfg(char *pszAnswer, TNetChnProIllegalParkCfg *ptCfg)
{
    return ReadProfe(pszAnswer, kPark, ptCfg, [](const TXmlNode *pt, TNetChnProIllegalParkCfg &t) {
        DetectReadHead(pt, &t.bEnable, &t.nCurSel, &t.nVgaWidth, &t.nVgaHeight);
        // This offer also fills a support flag, which the SnapNum offer further down does without.
        if (!DetectOffer(pt, "UsageMode", kUsageModeWords, &t.dwUsageModeOpt, &t.eUsageMode, &t.bUsageModeSupport) ||
            !DetectMaxOf(pt, "Param", &t.nParamMax)) {
            return false;
        }
        const TXmlNode *ptParam = ApiChild(pt, "Param");
        XmlGetInt(ptParam, "PresetId", &t.nPresetId);
        // The chain stops at its first failure, so a bad region leaves the snap number and both
        // trigger times unread.
        return DetectPoints(ApiChild(ptParam, "Region"), NET_MAX_REGION_POINT_NUM, &t.nPointMax, &t.nPointNum,
                            t.atPoint) &&
               DetectOffer(pt, "SnapNum", kSnapNumWords, &t.dwSnapNumOpt, &t.eSnapNum) &&
               DetectRange(pt, "TriggerTime", &t.nTriggerTime, &t.nTriggerTimeMin, &t.nTriggerTimeMax) &&
               DetectRange(pt, "SecondTriggerTime", &t.nSecondTriggerTime, &t.nSecondTriggerTimeMin,
                           &t.nSecondTriggerTimeMax);
    });
}

int BuildXmlSetChnLaneChangCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                               const TNetChnLaneChangeCfg *ptCfg)
{
    // Works like the guard on parking points: at most NET_MAX_LANE_NUM lanes, checked before
    // atLane is indexed. ReadLanes cuts its counts to a different constant, NET_MAX_LANE_READ_NUM.
    return ptCfg != nullptr && ptCfg->nLaneNum <= NET_MAX_LANE_NUM &&
           WriteProfe(pszAuthInfo, pszBuf, nBufLen, nChnId, kLane, [&](CApiReq &r, TXmlNode *pt) {
               const TNetChnLaneChangeCfg &t = *ptCfg;
               AddEnableSize(r, pt, t.bEnable, t.nVgaWidth, t.nVgaHeight);
               TXmlNode *ptList = r.List(pt, "LaneList", t.nLaneNum < 0 ? 0 : t.nLaneNum);
               for (s32 i = 0; i < t.nLaneNum; i++) {
                   TXmlNode *ptLane = r.Group(ptList, "Lane");
                   AddLine(r, ptLane, "LeftLine", t.atLane[i].tLeftLine);
                   AddLine(r, ptLane, "RightLine", t.atLane[i].tRightLine);
                   r.Word(ptLane, "CarDirection", kCarDirectionWords, static_cast<u32>(t.atLane[i].eCarDirection));
               }
               AddLine(r, pt, "Move", t.tMove);
               AddLine(r, pt, "UpLine", t.tUpLine);
               AddLine(r, pt, "DownLine", t.tDownLine);
               r.Word(pt, "SnapNum", kSnapNumWords, static_cast<u32>(t.eSnapNum));
               return true;
           });
}

int ParseXmlGetChnLaneChangCfg(char *pszAnswer, TNetChnLaneChangeCfg *ptCfg)
{
    return ReadProfe(pszAnswer, kLane, ptCfg, [](const TXmlNode *pt, TNetChnLaneChangeCfg &t) {
        DetectReadHead(pt, &t.bEnable, nullptr, &t.nVgaWidth, &t.nVgaHeight);
        // The lane list is required, but the three lines after it may be absent, as ReadLine
        // reports nothing.
        if (!ReadLanes(pt, t)) {
            return false;
        }
        ReadLine(pt, "Move", &t.tMove);
        ReadLine(pt, "UpLine", &t.tUpLine);
        ReadLine(pt, "DownLine", &t.tDownLine);
        return DetectOffer(pt, "SnapNum", kSnapNumWords, &t.dwSnapNumOpt, &t.eSnapNum);
    });
}

int BuildXmlSetChnEmergeLineSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                    const TNetChnEmergeLineSnapCfg *ptCfg)
{
    return ptCfg != nullptr && WriteProfe(pszAuthInfo, pszBuf, nBufLen, nChnId, kEmerge, [&](CApiReq &r, TXmlNode *pt) {
               const TNetChnEmergeLineSnapCfg &t = *ptCfg;
               AddEnableSize(r, pt, t.bEnable, t.nVgaWidth, t.nVgaHeight);
               // The regions are added directly to the kind element, with no Param in between. If
               // DetectAddRegions refuses them, the fill fails before SnapNum is written.
               if (!DetectAddRegions(r, pt, NET_MAX_PLATE_REGION_NUM, t.nRegionNum, t.atRegion)) {
                   return false;
               }
               r.Word(pt, "SnapNum", kSnapNumWords, static_cast<u32>(t.eSnapNum));
               return true;
           });
}

int ParseXmlGetChnEmergeLineSnapCfg(char *pszAnswer, TNetChnEmergeLineSnapCfg *ptCfg)
{
    return ReadProfe(pszAnswer, kEmerge, ptCfg, [](const TXmlNode *pt, TNetChnEmergeLineSnapCfg &t) {
        DetectReadHead(pt, &t.bEnable, nullptr, &t.nVgaWidth, &t.nVgaHeight);
        // SnapNum is read only once the regions have succeeded, so a failed list leaves it as it
        // was.
        return DetectRegions(ApiChild(pt, "RegionList"), NET_MAX_PLATE_REGION_NUM, &t.nRegionMax, &t.nRegionNum,
                             t.atRegion) &&
               DetectOffer(pt, "SnapNum", kSnapNumWords, &t.dwSnapNumOpt, &t.eSnapNum);
    });
}
