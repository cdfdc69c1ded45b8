// The exported monitor-output calls: capability, initialisation and layouts without a login; stream binding,
// picture-in-picture, decoding, display and the recorder's snapshots on a session.
#include <stdio.h>

#include <string>

#include "api/frame/apibare.h"
#include "api/frame/apicall.h"
#include "api/live/livexml.h"
#include "api/live/monitorxml.h"
#include "netsdkerrno.h"
#include "netsdkmonitor.h"
#include "ulx/debuglog.h"

namespace {

// The recorder's own refusal of a binding is worth reporting; its other service codes leave the binding in
// place, so they count as done. The SDK's own codes (a connection that failed, say) are no such answer.
int BindResult(int nRet, int nReported)
{
    // Three kinds of code pass unchanged: the one named by nReported, those below 1001, and those
    // from ERR_NET_INIT_FAILED upward. So 1000 is returned as 1000, while 1001 becomes NET_OK if
    // it is not nReported and lies below ERR_NET_INIT_FAILED.
    if (nRet == nReported || nRet < 1001 || nRet >= ERR_NET_INIT_FAILED) {
        return nRet;
    }
    return NET_OK;
}

std::string OutputTail(int eOutputType)
{
    // The longest text fits: 14 characters of label, 11 for -2147483648 and the terminator make 26
    // of the 32 bytes. A longer label needs this sum done again, since snprintf would cut the text
    // silently.
    char achTail[32];
    snprintf(achTail, sizeof(achTail), ", eOutputType=%d", eOutputType);
    return achTail;
}

// The call's operation on the output's path (and a window of it); bNamed false when the output has none.
struct TOutputOp {
    TOutputOp(const TApiOp &tPrefix, int eOutputType)
        : bNamed(LiveOutputOp(tPrefix, static_cast<u32>(eOutputType), &strPath, &tOp))
    {
    }
    // Delegates first, so the output's path is already complete, or known to be missing, when the
    // window is added.
    TOutputOp(const TApiOp &tPrefix, int eOutputType, u16 wGridId) : TOutputOp(tPrefix, eOutputType)
    {
        // Appending may move the string's storage, so pszPath has to be taken again afterwards.
        // For NET_OUTPUT_VGA and window 3 the path ends in "VGA/1/3". An output without a path
        // gets no window suffix, so strPath stays empty.
        if (bNamed) {
            strPath += "/" + std::to_string(wGridId);
            tOp.pszPath = strPath.c_str();
        }
    }
    // A copy's tOp.pszPath would still point into the source's strPath and dangle once the source
    // is gone, so copying is forbidden.
    TOutputOp(const TOutputOp &) = delete;
    TOutputOp &operator=(const TOutputOp &) = delete;
    std::string strPath;
    TApiOp tOp;
    // Must stay declared after strPath and tOp. Members are initialised in declaration order, and
    // this one's initialiser calls LiveOutputOp, which writes into the other two; declared
    // earlier, it would write into objects not yet constructed.
    bool bNamed;
};

}  // namespace

int NET_GetFrameCapEx(TConnectParm tConnectParm, TNetFrameCap *ptCap)
{
    return CApiBareCall("NET_GetFrameCapEx", tConnectParm)
        .Logged()
        .Check(ptCap != nullptr)
        .Get(kOpGetFrameCap, [&](char *pszAnswer) { return ParseXmlGetFrameCap(pszAnswer, ptCap); });
}

int NET_GetFrameCap(uint32_t dwNvrIp, uint16_t wPort, TNetFrameCap *ptCap)
{
    // Only adapts the address: ApiIpv4Call turns the numeric address and port into a TConnectParm
    // and the Ex function does the request. The fourth argument carries the parameter check, here
    // that the caller gave a record.
    return ApiIpv4Call("NET_GetFrameCap", dwNvrIp, wPort, ptCap != nullptr,
                       [&](const TConnectParm &t) { return NET_GetFrameCapEx(t, ptCap); });
}

int NET_MonitorInitEx(TConnectParm tConnectParm)
{
    // The request has no fields of its own, so the builder writes only the head that belongs to
    // kOpMonitorInit.
    return CApiBareCall("NET_MonitorInitEx", tConnectParm).Logged().Set(kOpMonitorInit, [](char *pszBuf, int nLen) {
        return ApiBuildHeadOnly(kOpMonitorInit, pszBuf, nLen);
    });
}

int NET_MonitorInit(uint32_t dwNvrIp, uint16_t wPort)
{
    return ApiIpv4Call("NET_MonitorInit", dwNvrIp, wPort, true,
                       [&](const TConnectParm &t) { return NET_MonitorInitEx(t); });
}

int NET_GetFrameStyleEx(TConnectParm tConnectParm, int eOutputType, TNetFrameStyle *ptStyle)
{
    // Resolved before the chain because the operation itself depends on the output. tOut owns the
    // path text, so it has to stay a named local that lives until the chain returns.
    const TOutputOp tOut(kOpGetFrameStyle, eOutputType);
    // An output without a path, such as NET_OUTPUT_BT1120, fails the same check as a null record.
    return CApiBareCall("NET_GetFrameStyleEx", tConnectParm)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(ptStyle != nullptr && tOut.bNamed)
        .Get(tOut.tOp, [&](char *pszAnswer) { return ParseXmlGetFrameStyle(pszAnswer, ptStyle); });
}

int NET_GetFrameStyle(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetFrameStyle *ptStyle)
{
    // The tail puts the output type in this wrapper's log text. The temporary string behind
    // c_str() lives until the whole call expression ends, which covers ApiIpv4Call; storing the
    // pointer for later use would leave it dangling.
    return ApiIpv4Call(
        "NET_GetFrameStyle", dwNvrIp, wPort, ptStyle != nullptr,
        [&](const TConnectParm &t) { return NET_GetFrameStyleEx(t, eOutputType, ptStyle); },
        OutputTail(eOutputType).c_str());
}

int NET_SetFrameStyleEx(TConnectParm tConnectParm, int eOutputType, TNetFrameStyle tStyle)
{
    const TOutputOp tOut(kOpSetFrameStyle, eOutputType);
    // The window count is limited to NET_FRAME_MAX_WINDOW_NUM before the builder sees the record;
    // a count of zero is let through.
    return CApiBareCall("NET_SetFrameStyleEx", tConnectParm)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(tOut.bNamed && tStyle.wWindowNum <= NET_FRAME_MAX_WINDOW_NUM)
        .Set(tOut.tOp, [&](char *pszBuf, int nLen) { return BuildXmlSetFrameStyle(tOut.tOp, pszBuf, nLen, &tStyle); });
}

int NET_SetFrameStyle(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetFrameStyle tStyle)
{
    return ApiIpv4Call(
        "NET_SetFrameStyle", dwNvrIp, wPort, true,
        [&](const TConnectParm &t) { return NET_SetFrameStyleEx(t, eOutputType, tStyle); },
        OutputTail(eOutputType).c_str());
}

int NET_GetBindListEx(TConnectParm tConnectParm, int eOutputType, TNetBindList *ptList)
{
    const TOutputOp tOut(kOpGetBindList, eOutputType);
    return CApiBareCall("NET_GetBindListEx", tConnectParm)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(ptList != nullptr && tOut.bNamed)
        .Get(tOut.tOp, [&](char *pszAnswer) { return ParseXmlGetBindList(pszAnswer, ptList); });
}

int NET_GetBindList(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetBindList *ptList)
{
    // The check argument is simply true because NET_GetBindListEx tests ptList itself, so a null
    // list is still refused, one step later.
    return ApiIpv4Call(
        "NET_GetBindList", dwNvrIp, wPort, true,
        [&](const TConnectParm &t) { return NET_GetBindListEx(t, eOutputType, ptList); },
        OutputTail(eOutputType).c_str());
}

int NET_Bind(uint32_t dwHandle, int eOutputType, TNetBindList tList)
{
    const TOutputOp tOut(kOpBind, eOutputType);
    // The count must be from 1 to NET_MAX_BIND_NUM, so an empty list is refused. The chain's
    // result then goes through BindResult, which leaves ERR_NET_MPU_BIND_FAILED visible and turns
    // the recorder's other service codes into NET_OK.
    return BindResult(CApiCall("NET_Bind", dwHandle)
                          .Logged(", eOutputType=%d, bindnum=%u", eOutputType, static_cast<unsigned>(tList.wBindNum))
                          .Check(tList.wBindNum >= 1 && tList.wBindNum <= NET_MAX_BIND_NUM && tOut.bNamed)
                          .Set(tOut.tOp,
                               [&](const char *pszAuth, char *pszBuf, int nLen) {
                                   return BuildXmlBindList(tOut.tOp, pszAuth, pszBuf, nLen, &tList);
                               }),
                      ERR_NET_MPU_BIND_FAILED);
}

int NET_SwitchBind(uint32_t dwHandle, int eOutputType, uint16_t wGridId1, uint16_t wGridId2)
{
    // The operation's path is fixed and the output type travels in the body, so no TOutputOp is
    // needed and an output without a path is not refused here.
    return CApiCall("NET_SwitchBind", dwHandle)
        .Logged(", eOutputType=%d, wGridId1=%u, wGridId2=%u", eOutputType, static_cast<unsigned>(wGridId1),
                static_cast<unsigned>(wGridId2))
        .Set(kOpSwitchBind, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSwitchBind(pszAuth, pszBuf, nLen, static_cast<u32>(eOutputType), wGridId1, wGridId2);
        });
}

int NET_Unbind(uint32_t dwHandle, int eOutputType, uint16_t wGridId, int32_t nChnId, uint32_t bNotSave)
{
    const TOutputOp tOut(kOpUnbind, eOutputType);
    // Follows NET_Bind, but with ERR_NET_MPU_UNBIND_FAILED as the refusal that stays visible. A
    // caller that sees NET_OK therefore cannot tell a plain success from another service code of
    // the recorder.
    return BindResult(CApiCall("NET_Unbind", dwHandle)
                          .Logged(", eOutputType=%d, wGridId=%u, nChnId=%d", eOutputType, static_cast<unsigned>(wGridId),
                                  nChnId)
                          .Check(tOut.bNamed)
                          .Set(tOut.tOp,
                               [&](const char *pszAuth, char *pszBuf, int nLen) {
                                   return BuildXmlUnbind(tOut.tOp, pszAuth, pszBuf, nLen, wGridId, nChnId, bNotSave);
                               }),
                      ERR_NET_MPU_UNBIND_FAILED);
}

int NET_UnbindEx(uint32_t dwHandle, int eOutputType, TNetBindList tList)
{
    const TOutputOp tOut(kOpUnbindEx, eOutputType);
    // Shares BuildXmlBindList with NET_Bind, and tOut.tOp makes it an unbind request. Two rules
    // differ from NET_Bind: a list of zero entries is accepted, and the result is returned without
    // passing through BindResult, so each service code reaches the caller.
    return CApiCall("NET_UnbindEx", dwHandle)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(tList.wBindNum <= NET_MAX_BIND_NUM && tOut.bNamed)
        .Set(tOut.tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBindList(tOut.tOp, pszAuth, pszBuf, nLen, &tList);
        });
}

int NET_SetPip(uint32_t dwHandle, int eOutputType, TNetPipParam tParam)
{
    const TOutputOp tOut(kOpSetPip, eOutputType);
    // Only the first item is logged. Reading it ahead of the count check does no harm, even with
    // wPipNum 0, because the item is part of the record passed by value.
    return CApiCall("NET_SetPip", dwHandle)
        .Logged(", eOutputType=%d, bSetPip=%d, nChnId=%d", eOutputType, static_cast<s32>(tParam.atPipItem[0].bSetPip),
                tParam.atPipItem[0].nChnId)
        .Check(tParam.wPipNum >= 1 && tParam.wPipNum <= NET_MAX_PIP_NUM && tOut.bNamed)
        .Set(tOut.tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPip(tOut.tOp, pszAuth, pszBuf, nLen, &tParam);
        });
}

int NET_DigitalZoom(uint32_t dwHandle, int eOutputType, TNetDigitalZoom tZoom)
{
    const TOutputOp tOut(kOpDigitalZoom, eOutputType);
    return CApiCall("NET_DigitalZoom", dwHandle)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(tOut.bNamed)
        .Set(tOut.tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDigitalZoom(tOut.tOp, pszAuth, pszBuf, nLen, &tZoom);
        });
}

int NET_GetDecMode(uint32_t dwHandle, int eOutputType, TNetDecMode *ptMode)
{
    // The caller sets ptMode->wGridId beforehand to choose the window, and it becomes the last
    // part of the path. It is read before the chain can check the pointer, hence the test here;
    // with a null pointer window 0 is only a filler, as the Check below refuses the call.
    const TOutputOp tOut(kOpGetDecMode, eOutputType, ptMode != nullptr ? ptMode->wGridId : 0);
    return CApiCall("NET_GetDecMode", dwHandle)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(ptMode != nullptr && tOut.bNamed)
        .Get(tOut.tOp, [&](char *pszAnswer) { return ParseXmlGetDecMode(pszAnswer, ptMode); });
}

int NET_SetDecMode(uint32_t dwHandle, int eOutputType, TNetDecMode tMode)
{
    // Unlike the read, the path stops at the output; the builder gets the whole record, window
    // number included.
    const TOutputOp tOut(kOpSetDecMode, eOutputType);
    return CApiCall("NET_SetDecMode", dwHandle)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(tOut.bNamed)
        .Set(tOut.tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDecMode(tOut.tOp, pszAuth, pszBuf, nLen, &tMode);
        });
}

int NET_GetVideoStreamInfo(uint32_t dwHandle, int eOutputType, uint16_t wGridId, TNetVideoStreamInfo *ptInfo)
{
    // The window is part of the path, so the request needs no builder: NET_OUTPUT_HDMI2 with
    // window 4 ends in "HDMI/2/4".
    const TOutputOp tOut(kOpGetVideoStreamInfo, eOutputType, wGridId);
    return CApiCall("NET_GetVideoStreamInfo", dwHandle)
        .Logged(", eOutputType=%d, wGridId=%u", eOutputType, static_cast<unsigned>(wGridId))
        .Check(ptInfo != nullptr && tOut.bNamed)
        .Get(tOut.tOp, [&](char *pszAnswer) { return ParseXmlGetVideoStreamInfo(pszAnswer, ptInfo); });
}

int NET_GetDisMode(uint32_t dwHandle, int eOutputType, TNetDisMode *ptMode)
{
    std::string strPath;
    // Display modes find their operation through DisModeGetOp instead of TOutputOp, so the outputs
    // accepted here may differ from those of the other calls. The initialiser gives tOp defined
    // fields before that function runs.
    TApiOp tOp = {"", nullptr, 0, nullptr};
    const bool bPort = DisModeGetOp(static_cast<u32>(eOutputType), &strPath, &tOp);
    return CApiCall("NET_GetDisMode", dwHandle)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(ptMode != nullptr && bPort)
        .Get(tOp, [&](char *pszAnswer) { return ParseXmlGetDisMode(pszAnswer, ptMode); });
}

int NET_SetDisMode(uint32_t dwHandle, int eOutputType, TNetDisModeParam tParam)
{
    // DisModePort is asked only whether the output has a port. The operation's path is the same
    // for every output, and the type itself is passed on to the builder.
    return CApiCall("NET_SetDisMode", dwHandle)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(DisModePort(static_cast<u32>(eOutputType)) != nullptr)
        .Set(kOpSetDisMode, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDisMode(pszAuth, pszBuf, nLen, static_cast<u32>(eOutputType), &tParam);
        });
}

int NET_GetDecState(uint32_t dwHandle, int eOutputType, TNetDecWinRange tRange, TNetDecStateList *ptList)
{
    const TOutputOp tOut(kOpGetDecState, eOutputType);
    // This read needs both lambdas: the path names the output, but the range of windows has to be
    // sent in the body.
    return CApiCall("NET_GetDecState", dwHandle)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(ptList != nullptr && tOut.bNamed)
        .Get(
            tOut.tOp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetDecState(tOut.tOp, pszAuth, pszBuf, nLen, &tRange);
            },
            [&](char *pszAnswer) { return ParseXmlGetDecState(pszAnswer, ptList); });
}

int NET_Snap(uint32_t dwHandle, uint32_t eOutputType, uint16_t wGridId)
{
    // ParseXmlSnap works on an array and a count, so a single snapshot is passed as an array of
    // one with nNum set to 1. The zeros matter: if the parser succeeds without filling the entry,
    // nErrCode is still 0 and that is what the function returns.
    TNetSnapResult tResult = {0, 0};
    s32 nNum = 1;
    const int nRet =
        CApiCall("NET_Snap", dwHandle)
            .Logged(", eOutputType=%d, wGridId=%u", static_cast<s32>(eOutputType), static_cast<unsigned>(wGridId))
            .Get(
                kOpSnap,
                [&](const char *pszAuth, char *pszBuf, int nLen) {
                    return BuildXmlSnap(pszAuth, pszBuf, nLen, eOutputType, wGridId);
                },
                [&](char *pszAnswer) { return ParseXmlSnap(pszAnswer, &nNum, &tResult); });
    // The picture's own verdict is the call's result.
    return nRet == NET_OK ? tResult.nErrCode : nRet;
}

int NET_ChnSnap(uint32_t dwHandle, TNetChnSnapParam tParam, TNetSnapResult *ptResults, int32_t *pnNum)
{
    // On entry *pnNum says how many results the caller's array can hold; asking for 3 snapshots
    // with *pnNum at 2 is refused. The null tests must stay in front of the comparison, which
    // dereferences pnNum.
    return CApiCall("NET_ChnSnap", dwHandle)
        .Logged(", nChnId=%d", tParam.nChnId)
        .Check(ptResults != nullptr && pnNum != nullptr && tParam.nSnapNum <= *pnNum)
        .Get(
            kOpChnSnap,
            [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlChnSnap(pszAuth, pszBuf, nLen, &tParam); },
            [&](char *pszAnswer) { return ParseXmlSnap(pszAnswer, pnNum, ptResults); });
}

int NET_GetSnapCfg(uint32_t dwHandle, TNetSnapCfg *ptCfg)
{
    return CApiCall("NET_GetSnapCfg", dwHandle)
        .Logged()
        .Check(ptCfg != nullptr)
        .Get(kOpGetSnapCfg, [&](char *pszAnswer) { return ParseXmlGetSnapCfg(pszAnswer, ptCfg); });
}

int NET_SetSnapCfg(uint32_t dwHandle, TNetSnapCfg tCfg)
{
    return CApiCall("NET_SetSnapCfg", dwHandle)
        .Logged(", nTimerInternal = %d", tCfg.nTimerInterval)
        .Set(kOpSetSnapCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetSnapCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_SeriesSnap(uint32_t dwHandle, TNetSeriesSnapParam tParam, int32_t *pnId)
{
    const int nRet =
        CApiCall("NET_SeriesSnap", dwHandle)
            .Logged()
            .Check(pnId != nullptr)
            .Get(
                kOpSeriesSnap,
                [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlSeriesSnap(pszAuth, pszBuf, nLen, &tParam); },
                [&](char *pszAnswer) { return ParseXmlSeriesSnap(pszAnswer, pnId); });
    // Adds a log line of its own for two refusals without changing the result.
    // ERR_NET_INVALID_PARAM alone is not enough for the first, as the code could have another
    // cause; only together with a null pnId does it mean the missing output pointer.
    if (nRet == ERR_NET_INVALID_PARAM && pnId == nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SeriesSnap] ERR_NET_INVALID_PARAM\n");
    } else if (nRet == ERR_NET_INVALID_HANDLE) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SeriesSnap] ERR_NET_INVALID_HANDLE\n");
    }
    return nRet;
}
