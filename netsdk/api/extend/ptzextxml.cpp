// PTZ extension capabilities, wireless drive, parking state, detect sensor and deployment.
#include <string.h>

#include "api/extend/extendxml.h"
#include "api/extend/extread.h"
#include "core/memory/memmgr.h"

namespace {

// One table serves both directions: parsers turn words into codes and builders turn a code into
// its word. The codes are also combined into offer masks, so each must be a bit of its own. An
// "opt" offering both "in" and "out" adds NET_WLANDRV_IN | NET_WLANDRV_OUT to the mask.
const TApiWord kWlanDrv[] = {{NET_WLANDRV_IN, "in"}, {NET_WLANDRV_OUT, "out"}};
const TApiWord kParkingRec[] = {{NET_PARKINGREC_IDLE, "Idle"}, {NET_PARKINGREC_REC, "Rec"}};
const TApiWord kDeployMode[] = {{NET_DEPLOYMODE_BLACK, "black"}, {NET_DEPLOYMODE_WHITE, "white"}};

// The detect sensor's directions, in the order the request sends them.
const TApiWord kSensorDirs[] = {
    {NET_SENSOR_FORWARD, "Forward"},       {NET_SENSOR_FORWARDLEFT, "ForwardLeft"},
    {NET_SENSOR_FORWARDRIGHT, "ForwardRight"}, {NET_SENSOR_BACKWARD, "Backward"},
    {NET_SENSOR_BACKWARDLEFT, "BackwardLeft"}, {NET_SENSOR_BACKWARDRIGHT, "BackwardRight"},
};

// The one place that maps bFace to an element name, so the read request, its answer and the write
// request cannot disagree.
const char *DeployName(bool bFace)
{
    return bFace ? "FaceDeploy" : "CarDeploy";
}

}  // namespace

// The query names the same five capabilities that ParseXmlGetPtzCapEx reads, so a new one has to
// be added in both places.
const TApiOp kOpGetPtzCapEx = {
    "/nvrcgiext/getptzcap?WlanDrv=true&ParkingRecCap=true&ViolationSnapCap=true&CheckPointOsd=true&DetectSensor=true",
    nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetPtzWlanDrv = {"/nvrcgiext/ptzwlandrv/GetPtzWlanDrvParam", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetPtzWlanDrv = {"/nvrcgiext/ptzwlandrv/SetPtzWlanDrvParam", "SetPtzWlanDrvParamReq", MEMTYPE_1K,
                                 "[BuildXml::rapidxml::print] /nvrcgiext/ptzwlandrv/SetPtzWlanDrvParam\n"};
const TApiOp kOpGetParkingRecState = {"/nvrcgiext/parkingrec/GetPtzParkingRecState", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetParkingRecState = {"/nvrcgiext/parkingrec/SetPtzParkingRecState", "SetPtzRarkingRecStateReq",
                                      MEMTYPE_1K,
                                      "[BuildXml::rapidxml::print] /nvrcgiext/parkingrec/SetPtzParkingRecState\n"};
const TApiOp kOpGetDetectSensor = {"/nvrcgiext/detectsensor/GetDetectSensor", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpSetDetectSensor = {"/nvrcgiext/detectsensor/SetDetectSensor", "SetDetectSensorReq", MEMTYPE_40K,
                                   "[BuildXml::rapidxml::print] /nvrcgiext/detectsensor/SetDetectSensor\n"};
// Has a request element, unlike the other reads here, because a body with the channel and the
// deployment is sent.
const TApiOp kOpGetProfeIntel = {"/nvrcgiext/ptzevent/GetProfeIntelCfg", "GetProfeIntelCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetProfeIntel = {"/nvrcgiext/ptzevent/SetProfeIntelCfg", "SetProfeIntelCfgReq", MEMTYPE_8K,
                                 "[BuildXml::rapidxml::print] /nvrcgiext/ptzevent/SetProfeIntelCfg\n"};

// A const object at namespace scope is private to its file unless declared extern; the
// declarations in extendxml.h are what let other files link to these.
const CApiWords kWlanDrvWords(kWlanDrv);
const CApiWords kParkingRecWords(kParkingRec);
const CApiWords kDeployModeWords(kDeployMode);

int ParseXmlGetPtzCapEx(char *pszAnswer, TNetPtzCapEx *ptCap)
{
    // The && makes a null record return 0 before the answer is touched. The results of the flag
    // reads are ignored, so an answer that lacks some capabilities still counts as read.
    return ptCap != nullptr && ApiParse(pszAnswer, "capinfo", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "WlanDrv", &ptCap->bSupWlanDrv);
        ApiGetFlag(ptRoot, "ParkingRecCap", &ptCap->bSupParkingRec);
        ApiGetFlag(ptRoot, "ViolationSnapCap", &ptCap->bSupViolationSnap);
        ApiGetFlag(ptRoot, "CheckPointOsd", &ptCap->bSupCheckPointOsd);
        ApiGetFlag(ptRoot, "DetectSensor", &ptCap->bSupDetectSensor);
        return true;
    });
}

int ParseXmlGetPtzWlanDrvParam(char *pszAnswer, TNetPtzWlanDrvParam *ptParam)
{
    return ptParam != nullptr && ApiParse(pszAnswer, "GetPtzWlanDrvParamResp", [&](const TXmlNode *ptRoot) {
        // The element and its "opt" are required: without either the parse returns 0. Text that is
        // not a known word does not fail it.
        return ExtOffer(ptRoot, "WlanDrvType", kWlanDrvWords, &ptParam->dwWlanDrvType, &ptParam->eWlanDrvType);
    });
}

int BuildXmlSetPtzWlanDrvParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPtzWlanDrvParam *ptParam)
{
    return ptParam != nullptr && ApiBuild(kOpSetPtzWlanDrv, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Sends the chosen type only; the offer mask in dwWlanDrvType is for reading.
        r.Word(r.Root(), "WlanDrvType", kWlanDrvWords, ptParam->eWlanDrvType);
        return true;
    });
}

int ParseXmlSetPtzWlanDrvParam(char *pszAnswer, u32 *pbSaveSuc)
{
    if (pbSaveSuc == nullptr) {
        return 0;
    }
    *pbSaveSuc = 0;
    // The return value says whether the answer could be read, not whether the device saved. With
    // the right root and a "statuscode" other than "true" the result is 1 and the flag 0, so
    // callers must look at both.
    return ApiParse(pszAnswer, "SetPtzWlanDrvParamResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "statuscode", pbSaveSuc);
        return true;
    });
}

int ParseXmlGetPtzPtzRarkingRecParam(char *pszAnswer, TNetPtzParkingRecParam *ptParam)
{
    return ptParam != nullptr && ApiParse(pszAnswer, "GetPtzRarkingRecStateResp", [&](const TXmlNode *ptRoot) {
        return ExtOffer(ptRoot, "ParkingRec", kParkingRecWords, &ptParam->dwParkingRecTypeMask,
                        &ptParam->eParkingRecType);
    });
}

int BuildXmlSetPtzPtzRarkingRecParam(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                     const TNetPtzParkingRecParam *ptParam)
{
    return ptParam != nullptr && ApiBuild(kOpSetParkingRecState, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "ParkingRec", kParkingRecWords, ptParam->eParkingRecType);
        return true;
    });
}

int ParseXmlGetExtDetectSensorCfg(char *pszAnswer, TNetExtDetectSensorCfg *ptCfg)
{
    // The directions add to what the caller's mask holds.
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetDetectSensorResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "enable", &ptCfg->bEnable);
        for (const TApiWord &tDir : kSensorDirs) {
            // Declared inside the loop so that one direction's flag cannot carry over to the next.
            u32 bOn = 0;
            if (ApiGetFlag(ptRoot, tDir.pszWord, &bOn) && bOn != 0) {
                // Bits are only ever set: "Forward" and "Backward" both on add NET_SENSOR_FORWARD
                // | NET_SENSOR_BACKWARD, while a direction reported as off leaves a bit the caller
                // had set. Zero the mask beforehand to get the device's state alone.
                ptCfg->dwModeMask |= tDir.dwCode;
            }
        }
        return true;
    });
}

int BuildXmlSetExtDetectSensorCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                  const TNetExtDetectSensorCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetDetectSensor, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "enable", ptCfg->bEnable);
        for (const TApiWord &tDir : kSensorDirs) {
            // Every direction is sent, with 0 for one missing from the mask, so the request gives
            // the full state and not just what is on. The value passed is the masked bit itself,
            // which need not be 1.
            r.Flag(r.Root(), tDir.pszWord, ptCfg->dwModeMask & tDir.dwCode);
        }
        return true;
    });
}

int BuildXmlGetExtProfeIntelCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, bool bFace)
{
    return ApiBuild(kOpGetProfeIntel, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        // Names the single deployment wanted; for a face read the group holds "FaceDeploy" set to
        // "true".
        r.Raw(r.Group(r.Root(), "NeedMask"), DeployName(bFace), "true");
        return true;
    });
}

int ParseXmlGetExtProfeIntelCfg(char *pszAnswer, TNetExtProfeIntelCfg *ptCfg, bool bFace)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetProfeIntelCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptDeploy = ApiChild(ptRoot, DeployName(bFace));
        if (ptDeploy == nullptr) {
            return false;
        }
        ApiGetFlag(ptDeploy, "Enable", &ptCfg->bEnable);
        // By now bEnable may already have been written, so a return of 0 does not mean the record
        // is unchanged.
        if (!ExtOffer(ptDeploy, "Mode", kDeployModeWords, &ptCfg->dwModeMask, &ptCfg->eMode)) {
            return false;
        }
        // The name is always overwritten: an answer without one empties it.
        ptCfg->achLibName[0] = '\0';
        ApiGetText(ptDeploy, "LibName", ptCfg->achLibName, sizeof(ptCfg->achLibName), CHARCONV_FAIL_KEEP);
        // Read for both deployments and not required, whereas the builder below sends it for faces
        // only.
        XmlGetInt(ptDeploy, "Similarity", &ptCfg->nSimilarity);
        return true;
    });
}

int BuildXmlSetExtProfeIntelCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, bool bFace,
                                const TNetExtProfeIntelCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetProfeIntel, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        // Only the chosen deployment's group is put in the request, so a face write carries no
        // vehicle settings and the other way round.
        TXmlNode *ptDeploy = r.Group(r.Root(), DeployName(bFace));
        r.Flag(ptDeploy, "Enable", ptCfg->bEnable);
        r.Word(ptDeploy, "Mode", kDeployModeWords, ptCfg->eMode);
        r.Text(ptDeploy, "LibName", ptCfg->achLibName, sizeof(ptCfg->achLibName));
        if (bFace) {
            r.Int(ptDeploy, "Similarity", ptCfg->nSimilarity);
        }
        return true;
    });
}
