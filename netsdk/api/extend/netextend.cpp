// The exported calls of the extension services.
#include "api/extend/extendxml.h"
#include "api/frame/apicall.h"
#include "camera/ipcsyscfg.h"
#include "core/session/netsdkdata.h"
#include "netsdkerrno.h"
#include "netsdkextend.h"
#include "ulx/debuglog.h"

namespace {

// A builder of a request that takes only the record.
template <class TRecord>
auto BuildOf(int (*pfBuild)(const char *, char *, int, const TRecord *), const TRecord &tRecord)
{
    // The closure holds the record by reference, so it must be used while the record is alive. The
    // exported calls pass their own by-value parameter, which lasts until they return.
    return [pfBuild, &tRecord](const char *pszAuth, char *pszBuf, int nLen) {
        return pfBuild(pszAuth, pszBuf, nLen, &tRecord);
    };
}

// A parser into the caller's record.
template <class TRecord>
auto ParseOf(int (*pfParse)(char *, TRecord *), TRecord *ptRecord)
{
    // Only the pointer is stored here and nothing is read through it, so making the closure before
    // a null record has been refused does no harm.
    return [pfParse, ptRecord](char *pszAnswer) { return pfParse(pszAnswer, ptRecord); };
}

// Fills the first slot of AroundPost for calls that only want the hook that follows the post.
void NoBefore(const TNetHandleInfo &)
{
}

// A record read with the bare envelope, and a record written, as most calls here are.
template <class TRecord>
s32 GetRecord(CApiCall &cCall, const TApiOp &tOp, int (*pfParse)(char *, TRecord *), TRecord *ptRecord)
{
    // Takes the call by reference so that the exported function can set options such as Logged()
    // on it first. A temporary CApiCall cannot bind to this parameter, hence the named cCall in
    // the callers.
    return cCall.Check(ptRecord != nullptr).Get(tOp, ParseOf(pfParse, ptRecord));
}

template <class TRecord>
s32 SetRecord(CApiCall &cCall, const TApiOp &tOp, int (*pfBuild)(const char *, char *, int, const TRecord *),
              const TRecord &tRecord)
{
    // There is no Check here because the record comes as a reference. A call that receives a
    // pointer has to test it before it could be dereferenced for this helper, so
    // NET_ExtReportVideo writes its chain out.
    return cCall.Set(tOp, BuildOf(pfBuild, tRecord));
}

// Shared by the face and vehicle reads. bFace goes to both the builder and the parser and must be
// the same in both: the request asks for one deployment element, and the parser returns 0 when
// that element is not in the answer.
s32 GetProfeIntel(const char *pszName, u32 dwHandle, int nChnId, bool bFace, TNetExtProfeIntelCfg *ptCfg)
{
    return CApiCall(pszName, dwHandle)
        .Logged(", nChnId=%d", nChnId)
        .Check(ptCfg != nullptr)
        .Get(
            kOpGetProfeIntel,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // This read needs a builder, unlike those made through GetRecord, because the
                // channel and the wanted deployment travel in the request body.
                return BuildXmlGetExtProfeIntelCfg(pszAuth, pszBuf, nLen, nChnId, bFace);
            },
            [&](char *pszAnswer) { return ParseXmlGetExtProfeIntelCfg(pszAnswer, ptCfg, bFace); });
}

// Write side of the same pair. bFace picks the element that is sent and also whether the
// similarity goes with it, so a vehicle write leaves nSimilarity unsent.
s32 SetProfeIntel(const char *pszName, u32 dwHandle, int nChnId, bool bFace, const TNetExtProfeIntelCfg &tCfg)
{
    return CApiCall(pszName, dwHandle)
        .Logged(", nChnId=%d", nChnId)
        .Set(kOpSetProfeIntel, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetExtProfeIntelCfg(pszAuth, pszBuf, nLen, nChnId, bFace, &tCfg);
        });
}

// Tests the result pointer and the sizes of one picture part before any request is made. The total
// may equal NET_MAX_SUBMIT_PIC_LEN but not exceed it, and only that refusal is logged here. With
// nDataLen 1000, a part of 1000 passes and one of 1001 does not; a part of 0 passes. A negative
// total is refused as well, since no part length can be at least 0 and at most that total.
bool SubmissionOk(const TNetSubmitCarPicInfo &t, const TNetCarPicInfo *ptResult)
{
    if (ptResult == nullptr) {
        return false;
    }
    if (t.nDataLen > NET_MAX_SUBMIT_PIC_LEN) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "pic too long, tSubmitCarPicInfo.nDataLen=%d\n", t.nDataLen);
        return false;
    }
    // A part longer than the picture would not fit the request buffer with its Base64 text.
    return t.nPartLen <= t.nDataLen && t.nPartLen >= 0 && t.nDataStartPos >= 0;
}

}  // namespace

// The result line of the calls that write no begin or end line, under the exported call's name.
#define EXT_LOG_LINE(pszName, pszFmt, ...) \
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s]:[L%d] " pszFmt "\n", pszName, __LINE__, __VA_ARGS__)

// The hook is attached before Get because Get ends the chain and yields the result. The call's
// name is given to EXT_LOG_LINE as a literal: inside a lambda __func__ would name the lambda's
// operator() and not the exported call.
int NET_GetPtzCapEx(uint32_t dwHandle, TNetPtzCapEx *ptCap)
{
    return CApiCall("NET_GetPtzCapEx", dwHandle)
        .Check(ptCap != nullptr)
        .AroundPost(NoBefore, [&](const TNetHandleInfo &, s32) { EXT_LOG_LINE("NET_GetPtzCapEx", "bSupWlanDrv=%d", ptCap->bSupWlanDrv); })
        .Get(kOpGetPtzCapEx, ParseOf(ParseXmlGetPtzCapEx, ptCap));
}

// The two logged fields differ in kind: dwWlanDrvType is the mask of the drive types on offer,
// eWlanDrvType the one in force. The parser adds to the mask, so a caller that reuses a record
// should zero it first or old offers stay in.
int NET_GetPtzWlanDrvParam(uint32_t dwHandle, TNetPtzWlanDrvParam *ptParam)
{
    return CApiCall("NET_GetPtzWlanDrvParam", dwHandle)
        .Check(ptParam != nullptr)
        .AroundPost(NoBefore,
                    [&](const TNetHandleInfo &, s32) {
                        EXT_LOG_LINE("NET_GetPtzWlanDrvParam", "dwWlanDrvType=%u, eWlanDrvType=%d", ptParam->dwWlanDrvType,
                                     static_cast<int>(ptParam->eWlanDrvType));
                    })
        .Get(kOpGetPtzWlanDrv, ParseOf(ParseXmlGetPtzWlanDrvParam, ptParam));
}

int NET_SetPtzWlanDrvParam(uint32_t dwHandle, TNetPtzWlanDrvParam tParam)
{
    // The device's save flag is only logged: the call reports the exchange, as the device's
    // clients expect.
    u32 bSaveSuc = 0;
    // Ends in Get although it writes settings, because the answer carries the save flag and has to
    // be parsed. The hook and the parser lambda share bSaveSuc by reference, which works because
    // it lives in this function's frame.
    return CApiCall("NET_SetPtzWlanDrvParam", dwHandle)
        .AroundPost(NoBefore, [&](const TNetHandleInfo &, s32) { EXT_LOG_LINE("NET_SetPtzWlanDrvParam", "bSaveSuc=%d", bSaveSuc); })
        .Get(kOpSetPtzWlanDrv, BuildOf(BuildXmlSetPtzWlanDrvParam, tParam), [&](char *pszAnswer) {
            if (!ParseXmlSetPtzWlanDrvParam(pszAnswer, &bSaveSuc)) {
                // The null test is needed because printing a null pointer with %s is undefined.
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[ParseXmlSetPtzWlanDrvParam] pszXmlSrc=%s\n",
                              pszAnswer != nullptr ? pszAnswer : "");
            }
            // Returned even when the parse failed, so an answer without the expected root is
            // logged but does not by itself turn the call into an error.
            return 1;
        });
}

// As with the drive types, the record receives a mask of offered states and the current state, and
// the mask is added to what the caller left in it.
int NET_GetPtzPtzRarkingRecParam(uint32_t dwHandle, TNetPtzParkingRecParam *ptParam)
{
    return CApiCall("NET_GetPtzPtzRarkingRecParam", dwHandle)
        .Check(ptParam != nullptr)
        .AroundPost(NoBefore,
                    [&](const TNetHandleInfo &, s32) {
                        EXT_LOG_LINE("NET_GetPtzPtzRarkingRecParam", "dwParkingRecTypeMask=%u, eParkingRecType=%d", ptParam->dwParkingRecTypeMask,
                                     static_cast<int>(ptParam->eParkingRecType));
                    })
        .Get(kOpGetParkingRecState, ParseOf(ParseXmlGetPtzPtzRarkingRecParam, ptParam));
}

int NET_SetPtzPtzRarkingRecParam(uint32_t dwHandle, TNetPtzParkingRecParam tParam)
{
    CApiCall cCall("NET_SetPtzPtzRarkingRecParam", dwHandle);
    // Only the current state reaches the request; the builder does not read dwParkingRecTypeMask,
    // so a record obtained from the matching read can be changed and sent back as it is.
    return SetRecord(cCall, kOpSetParkingRecState, BuildXmlSetPtzPtzRarkingRecParam, tParam);
}

int NET_GetPtzPtzRarkingRecCfg(uint32_t dwHandle, TNetPtzParkingRecCfg *ptCfg)
{
    CApiCall cCall("NET_GetPtzPtzRarkingRecCfg", dwHandle);
    // A null ptCfg is handled by the Check inside GetRecord, so the reads built on it need no test
    // of their own.
    return GetRecord(cCall, kOpGetParkingRecCfg, ParseXmlGetPtzPtzRarkingRecCfg, ptCfg);
}

int NET_SetPtzPtzRarkingRecCfg(uint32_t dwHandle, TNetPtzParkingRecCfg tCfg)
{
    CApiCall cCall("NET_SetPtzPtzRarkingRecCfg", dwHandle);
    return SetRecord(cCall, kOpSetParkingRecCfg, BuildXmlSetPtzPtzRarkingRecCfg, tCfg);
}

int NET_GetPtzViolationSnapCfg(uint32_t dwHandle, TNetPtzViolationSnapCfg *ptCfg)
{
    CApiCall cCall("NET_GetPtzViolationSnapCfg", dwHandle);
    return GetRecord(cCall, kOpGetViolationSnapCfg, ParseXmlGetPtzViolationSnapCfg, ptCfg);
}

int NET_SetPtzViolationSnapCfg(uint32_t dwHandle, TNetPtzViolationSnapCfg tCfg)
{
    CApiCall cCall("NET_SetPtzViolationSnapCfg", dwHandle);
    return SetRecord(cCall, kOpSetViolationSnapCfg, BuildXmlSetPtzViolationSnapCfg, tCfg);
}

int NET_GetPtzCheckPointOsdCfg(uint32_t dwHandle, TNetPtzCheckPointOsdCfg *ptCfg)
{
    CApiCall cCall("NET_GetPtzCheckPointOsdCfg", dwHandle);
    return GetRecord(cCall, kOpGetCheckPointOsd, ParseXmlGetPtzCheckPointOsdCfg, ptCfg);
}

int NET_SetPtzCheckPointOsdCfg(uint32_t dwHandle, TNetPtzCheckPointOsdCfg tCfg)
{
    CApiCall cCall("NET_SetPtzCheckPointOsdCfg", dwHandle);
    // Must come before SetRecord, which builds and sends the message; set afterwards it would have
    // no effect on this request.
    cCall.GrowBuffer();
    return SetRecord(cCall, kOpSetCheckPointOsd, BuildXmlSetPtzCheckPointOsdCfg, tCfg);
}

int NET_GetExtDetectSensorCfg(uint32_t dwHandle, TNetExtDetectSensorCfg *ptCfg)
{
    // Written before the pointer is checked, so it appears for a refused call too and must not
    // print anything from ptCfg. The mask is left to the end line in the hook.
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[%s][L:%d] start\n", __func__, __LINE__);
    return CApiCall("NET_GetExtDetectSensorCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .AroundPost(NoBefore,
                    [&](const TNetHandleInfo &, s32) {
                        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[%s][L:%d] end, ptDetectSensorCfg->dwModeMask=%u\n",
                                      "NET_GetExtDetectSensorCfg", __LINE__, ptCfg->dwModeMask);
                    })
        .Get(kOpGetDetectSensor, ParseOf(ParseXmlGetExtDetectSensorCfg, ptCfg));
}

int NET_SetExtDetectSensorCfg(uint32_t dwHandle, TNetExtDetectSensorCfg tCfg)
{
    // The mask can be printed at the start here because the record is a by-value parameter and
    // needs no check.
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[%s][L:%d] start, tDetectSensorCfg.dwModeMask=%u\n", __func__, __LINE__,
                  tCfg.dwModeMask);
    CApiCall cCall("NET_SetExtDetectSensorCfg", dwHandle);
    return SetRecord(cCall, kOpSetDetectSensor, BuildXmlSetExtDetectSensorCfg, tCfg);
}

int NET_GetExtProfeIntelFaceCfg(uint32_t dwHandle, int nChnId, TNetExtProfeIntelCfg *ptCfg)
{
    // The true argument selects the face deployment; its similarity is read here and also sent by
    // the matching write.
    return GetProfeIntel("NET_GetExtProfeIntelFaceCfg", dwHandle, nChnId, true, ptCfg);
}

int NET_SetExtProfeIntelFaceCfg(uint32_t dwHandle, int nChnId, TNetExtProfeIntelCfg tCfg)
{
    return SetProfeIntel("NET_SetExtProfeIntelFaceCfg", dwHandle, nChnId, true, tCfg);
}

int NET_GetExtProfeIntelCarCfg(uint32_t dwHandle, int nChnId, TNetExtProfeIntelCfg *ptCfg)
{
    // The false argument selects the vehicle deployment, which uses the same record type as the
    // face one.
    return GetProfeIntel("NET_GetExtProfeIntelCarCfg", dwHandle, nChnId, false, ptCfg);
}

int NET_SetExtProfeIntelCarCfg(uint32_t dwHandle, int nChnId, TNetExtProfeIntelCfg tCfg)
{
    return SetProfeIntel("NET_SetExtProfeIntelCarCfg", dwHandle, nChnId, false, tCfg);
}

// The camera pair ends on the camera path or with ERR_NET_HANDLE_NOT_IPC: the operation they name is
// never posted.
int NET_GetSnapPicCfg(uint32_t dwHandle, _TNetSnapPicCfg *ptCfg)
{
    // The record is filled by IPC_GetSnapPicCfg inside the camera callback, not by an answer
    // parser, which is why even this read ends in Set. The chain needs a closing call and that
    // call needs an operation, so kOpGetPtzCapEx only fills the argument.
    return CApiCall("NET_GetSnapPicCfg", dwHandle)
        .Logged()
        .Check(ptCfg != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) { return IPC_GetSnapPicCfg(tInfo, ptCfg); })
        .CameraOnly()
        .Set(kOpGetPtzCapEx);
}

int NET_SetSnapPicCfg(uint32_t dwHandle, _TNetSnapPicCfg tCfg)
{
    // Same shape as the read, without Check since there is no pointer to test. CameraOnly must
    // stay in the chain: it keeps a handle that is not a camera from going on to the capability
    // operation named in Set.
    return CApiCall("NET_SetSnapPicCfg", dwHandle)
        .Logged()
        .Camera([&](const TNetHandleInfo &tInfo) { return IPC_SetSnapPicCfg(tInfo, tCfg); })
        .CameraOnly()
        .Set(kOpGetPtzCapEx);
}

int NET_GetExtReportStatistics(uint32_t dwHandle, TNetExtReportStatistics *ptStat)
{
    CApiCall cCall("NET_GetExtReportStatistics", dwHandle);
    // Logged() hands back the call itself, so it can be set in the same expression that passes the
    // call on.
    return GetRecord(cCall.Logged(), kOpGetReportStatistics, ParseXmlGetExtReportStatistics, ptStat);
}

int NET_ExtReportVideo(uint32_t dwHandle, const TNetExtReportVideo *ptReport)
{
    // Written out instead of using SetRecord, which takes a reference: *ptReport would have to be
    // formed before Check had a chance to refuse a null pointer.
    return CApiCall("NET_ExtReportVideo", dwHandle)
        .GrowBuffer()
        .Logged()
        .Check(ptReport != nullptr)
        .Set(kOpReportVideo, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlExtReportVideo(pszAuth, pszBuf, nLen, ptReport);
        });
}

int NET_GetExtPlatConfig(uint32_t dwHandle, TNetExtPlatConfig *ptCfg)
{
    CApiCall cCall("NET_GetExtPlatConfig", dwHandle);
    return GetRecord(cCall.Logged(), kOpGetPlatConfig, ParseXmlGetExtPlatConfig, ptCfg);
}

int NET_SetExtPlatConfig(uint32_t dwHandle, TNetExtPlatConfig tCfg)
{
    CApiCall cCall("NET_SetExtPlatConfig", dwHandle);
    return SetRecord(cCall.Logged(), kOpSetPlatConfig, BuildXmlSetExtPlatConfig, tCfg);
}

int NET_GetExtUserInfo(uint32_t dwHandle, TNetExtUserInfo *ptInfo)
{
    CApiCall cCall("NET_GetExtUserInfo", dwHandle);
    return GetRecord(cCall.Logged(), kOpGetVxmUserInfo, ParseXmlGetExtUserInfo, ptInfo);
}

int NET_SetExtUserInfo(uint32_t dwHandle, TNetExtUserInfo tInfo)
{
    CApiCall cCall("NET_SetExtUserInfo", dwHandle);
    return SetRecord(cCall.Logged(), kOpSetVxmUserInfo, BuildXmlSetExtUserInfo, tInfo);
}

int NET_GetRemoteCtrlServerCfg(uint32_t dwHandle, TNetRemoteCtrlServerCfg *ptCfg)
{
    CApiCall cCall("NET_GetRemoteCtrlServerCfg", dwHandle);
    return GetRecord(cCall.Logged(), kOpGetRemoteCtrlServer, ParseXmlGetRemoteCtrlServerCfg, ptCfg);
}

int NET_SetRemoteCtrlServerCfg(uint32_t dwHandle, TNetRemoteCtrlServerCfg tCfg)
{
    CApiCall cCall("NET_SetRemoteCtrlServerCfg", dwHandle);
    const s32 nRet = SetRecord(cCall.Logged(), kOpSetRemoteCtrlServer, BuildXmlSetRemoteCtrlServerCfg, tCfg);
    // Runs after the exchange because the builder reads the password from this record, so an
    // earlier wipe would send an empty one. Only this function's copy is cleared; the caller's
    // record keeps its password.
    explicit_bzero(tCfg.achPassword, sizeof(tCfg.achPassword));
    return nRet;
}

int NET_SubmitCarPicForRecognize(uint32_t dwHandle, TNetSubmitCarPicInfo tInfo, TNetCarPicInfo *ptResult)
{
    // SubmissionOk is evaluated while the chain is being set up, so the sizes are judged before
    // the builder encodes the part. One call sends one part of a picture, and the parser fills
    // ptResult from the answer to that part.
    return CApiCall("NET_SubmitCarPicForRecognize", dwHandle)
        .Logged()
        .Check(SubmissionOk(tInfo, ptResult))
        .Get(kOpSubmitCarPic, BuildOf(BuildXmlSubmitCarPicForRecognize, tInfo),
             ParseOf(ParseXmlSubmitCarPicForRecognize, ptResult));
}

int NET_UploadSubmitedCarPic(uint32_t dwHandle, TNetCarPicList tList)
{
    CApiCall cCall("NET_UploadSubmitedCarPic", dwHandle);
    return SetRecord(cCall.Logged(), kOpUploadSubmitedCarPic, BuildXmlUploadSubmitedCarPic, tList);
}

int NET_GetCarPicCombinationList(uint32_t dwHandle, int nNeedNum, TNetCarPicCombinationList *ptList)
{
    return CApiCall("NET_GetCarPicCombinationList", dwHandle)
        .Logged()
        .Check(ptList != nullptr)
        .Get(
            kOpGetCarPicCombination,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // nNeedNum is passed on as the caller gave it; no range is applied in this
                // function.
                return BuildXmlGetCarPicCombinationList(pszAuth, pszBuf, nLen, nNeedNum);
            },
            ParseOf(ParseXmlGetCarPicCombinationList, ptList));
}

int NET_GetIllegalActivitySnapCfg(uint32_t dwHandle, TNetIllegalActivitySnapCfg *ptCfg)
{
    return CApiCall("NET_GetIllegalActivitySnapCfg", dwHandle)
        .Logged()
        .Check(ptCfg != nullptr)
        .Get(
            kOpGetIllegalActivitySnap,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // ptCfg is input as well as output: the caller must set nChnId before the call, as
                // it names the channel to ask for. A record that was merely zeroed asks about
                // channel 0. The field is read inside the lambda, and not while the chain is set
                // up, so Check comes before this use of the pointer.
                return BuildXmlGetIllegalActivitySnapCfg(pszAuth, pszBuf, nLen, ptCfg->nChnId);
            },
            ParseOf(ParseXmlGetIllegalActivitySnapCfg, ptCfg));
}

int NET_SetIllegalActivitySnapCfg(uint32_t dwHandle, TNetIllegalActivitySnapCfg tCfg)
{
    CApiCall cCall("NET_SetIllegalActivitySnapCfg", dwHandle);
    // The channel has no parameter of its own here; it is part of tCfg, as it is in the matching
    // read.
    return SetRecord(cCall.Logged(), kOpSetIllegalActivitySnap, BuildXmlSetIllegalActivitySnapCfg, tCfg);
}

int NET_GetTrafficPlatCfg(uint32_t dwHandle, TNetTrafficPlatCfg *ptCfg)
{
    CApiCall cCall("NET_GetTrafficPlatCfg", dwHandle);
    return GetRecord(cCall.Logged(), kOpGetTrafficPlat, ParseXmlGetTrafficPlatCfg, ptCfg);
}

int NET_SetTrafficPlatCfg(uint32_t dwHandle, TNetTrafficPlatCfg tCfg)
{
    CApiCall cCall("NET_SetTrafficPlatCfg", dwHandle);
    return SetRecord(cCall.Logged(), kOpSetTrafficPlat, BuildXmlSetTrafficPlatCfg, tCfg);
}

int NET_GetViolationCode(uint32_t dwHandle, TNetViolationCodeList *ptList)
{
    CApiCall cCall("NET_GetViolationCode", dwHandle);
    // The request has no parameters, so it cannot ask for part of the list. The parser does not
    // clear the record first, so a caller that reuses one should clear it.
    return GetRecord(cCall.Logged(), kOpGetViolationCode, ParseXmlGetViolationCode, ptList);
}

int NET_GetViolationPlace(uint32_t dwHandle, TNetViolationPlaceList *ptList)
{
    CApiCall cCall("NET_GetViolationPlace", dwHandle);
    return GetRecord(cCall.Logged(), kOpGetViolationPlace, ParseXmlGetViolationPlace, ptList);
}

int NET_UploadViolationPicture(uint32_t dwHandle, TNetViolationPicture tPicture)
{
    CApiCall cCall("NET_UploadViolationPicture", dwHandle);
    // The whole record is a by-value parameter, and the builder reads it through a reference until
    // SetRecord returns.
    return SetRecord(cCall.Logged(), kOpUploadViolationPicture, BuildXmlUploadViolationPicture, tPicture);
}
