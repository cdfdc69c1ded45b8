// The exported detection calls: warning lines, area rules, motion, video-loss and shield detection.
#include "api/detect/detectxml.h"
#include "api/frame/apicall.h"
#include "camera/ipcarea.h"
#include "camera/ipcdetect.h"
#include "netsdkdetect.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// The end line of a rule read names the recorder's code for the entry as well.
void LogReadEnd(const char *pszName, s32 nRet, s32 nErrNo)
{
    // A read can succeed as a call while the recorder reports trouble with the single entry, so
    // the two codes are printed side by side. A result of 0 with an entry code of 5 gives
    // "[NET_GetCordonCfg] end, nRet=0, nErrNo=5".
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] end, nRet=%d, nErrNo=%d\n", pszName, nRet, nErrNo);
}

// Both bounds are inclusive: a count of 0 passes and so does exactly NET_MAX_DETECT_REG_NUM, while
// -1 or one over the maximum fails. Only the count is judged, not the regions themselves.
bool RegionsOk(const TNetChnDetectCfg &t)
{
    return t.nRegNum >= 0 && t.nRegNum <= NET_MAX_DETECT_REG_NUM;
}

} // namespace

// Two routes fill the same ptCfg: the IPC call for a camera session, or an XML request whose
// answer is parsed. The first argument of LoggedAs, where the write calls put their end format, is
// null because the hook below writes an end line with the entry's code added.
int NET_GetCordonCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetCordonCfg *ptCfg)
{
    return CApiCall("NET_GetCordonCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_GetCordonCfg] begin, dwHandle=%u, nChnId=%d, nSchemeId=%d\n", dwHandle, nChnId,
                  nSchemeId)
        .Check(ptCfg != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) {
            // The camera form takes no channel; nChnId matters only to the log line and the
            // recorder's request.
            return IPC_GetCordonCfg(tInfo, nSchemeId, ptCfg);
        })
        .AroundPost(nullptr,
                    [&](const TNetHandleInfo &, s32 nRet) {
                        // The hook dereferences ptCfg, so it depends on the null check earlier in
                        // the chain. Keep that check if the chain is rearranged.
                        LogReadEnd("NET_GetCordonCfg", nRet, ptCfg->nErrNo);
                    })
        .Get(
            kOpGetSmartDetect,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetCordonCfg(pszAuth, pszBuf, nLen, nChnId, nSchemeId);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetCordonCfg(pszAnswer, ptCfg);
            });
}

// The scheme has no argument of its own: it travels in tCfg.nCurSel, so a record with nCurSel 2 is
// logged as nSchemeId=2. The lambdas refer to this function's own copy of the record, which is
// valid only until the function returns.
int NET_SetCordonCfg(uint32_t dwHandle, int nChnId, TNetCordonCfg tCfg)
{
    return CApiCall("NET_SetCordonCfg", dwHandle)
        .LoggedAs("[NET_SetCordonCfg] end, nRet=%d\n",
                  "[NET_SetCordonCfg] begin, dwHandle=%u, nChnId=%d, nSchemeId=%d\n", dwHandle, nChnId, tCfg.nCurSel)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_SetCordonCfg(tInfo, tCfg);
        })
        .Set(kOpSetSmartDetect, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetCordonCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
        });
}

// One record type serves several alarm types, so eSmartAlarmType goes to the builder and to the
// parser as well. Both must get the same value, or an answer for one type would be read as
// another.
int NET_GetAreaCfg(uint32_t dwHandle, int nChnId, int nSchemeId, uint32_t eSmartAlarmType, TNetAreaCfg *ptCfg)
{
    // The type is unsigned while the format uses %d, hence the cast to int.
    return CApiCall("NET_GetAreaCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_GetAreaCfg] begin, dwHandle=%u, nChnId=%d, nSchemeId=%d, eSmartAlarmType=%d\n",
                  dwHandle, nChnId, nSchemeId, static_cast<int>(eSmartAlarmType))
        .Check(ptCfg != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_GetAreaCfg(tInfo, nSchemeId, eSmartAlarmType, ptCfg);
        })
        .AroundPost(nullptr,
                    [&](const TNetHandleInfo &, s32 nRet) {
                        LogReadEnd("NET_GetAreaCfg", nRet, ptCfg->nErrNo);
                    })
        .Get(
            kOpGetSmartDetect,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetAreaCfg(pszAuth, pszBuf, nLen, nChnId, nSchemeId, eSmartAlarmType);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetAreaCfg(pszAnswer, ptCfg, eSmartAlarmType);
            });
}

// A shape with exactly NET_MAX_REGION_POINT_NUM points is accepted and one point more is refused,
// by a check placed ahead of both the camera form and the recorder's request.
int NET_SetAreaCfg(uint32_t dwHandle, int nChnId, uint32_t eSmartAlarmType, TNetAreaCfg tCfg)
{
    return CApiCall("NET_SetAreaCfg", dwHandle)
        .LoggedAs("[NET_SetAreaCfg] end, nRet=%d\n",
                  "[NET_SetAreaCfg] begin, dwHandle=%u, nChnId=%d, nSchemeId=%d, eSmartAlarmType=%d\n", dwHandle,
                  nChnId, tCfg.nCurSel, static_cast<int>(eSmartAlarmType))
        .Check(tCfg.nPointNum <= NET_MAX_REGION_POINT_NUM)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_SetAreaCfg(tInfo, eSmartAlarmType, tCfg);
        })
        .Set(kOpSetSmartDetect, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetAreaCfg(pszAuth, pszBuf, nLen, nChnId, eSmartAlarmType, &tCfg);
        });
}

int NET_GetChnAlarmCfg(uint32_t dwHandle, TNetChnAlmCfgQuery tQuery, TNetChnDetectCfgList *ptList)
{
    return CApiCall("NET_GetChnAlarmCfg", dwHandle)
        .Check(ptList != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) {
            // No query is handed over here, so tQuery shapes only the recorder's request and has
            // no effect on what the camera form is asked for.
            return IPC_GetChnAlarmCfg(tInfo, ptList);
        })
        .Get(
            kOpGetChnAlarmCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnAlarmCfg(pszAuth, pszBuf, nLen, &tQuery);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetChnAlarmCfg(pszAnswer, ptList);
            });
}

// There is no channel argument: the caller must set nChnId inside tCfg, since the record is all
// that either route receives besides the session.
int NET_SetChnAlarmCfg(uint32_t dwHandle, TNetChnDetectCfg tCfg)
{
    return CApiCall("NET_SetChnAlarmCfg", dwHandle)
        .Check(RegionsOk(tCfg))
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_SetChnAlarmCfg(tInfo, tCfg);
        })
        .Set(kOpSetChnAlarmCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnAlarmCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

// ptCfg is both input and output: the caller sets nChnId in it before the call. With 3 there, the
// request asks for channel 3 whatever the parser later does to the record. A null pointer yields
// channel 0 merely to avoid a dereference, and the check in the chain then refuses it.
int NET_GetChnShiledDetectCfg(uint32_t dwHandle, TNetChnDetectCfg *ptCfg)
{
    // The channel is read before the answer clears the record.
    const s32 nChnId = ptCfg != nullptr ? ptCfg->nChnId : 0;
    return CApiCall("NET_GetChnShiledDetectCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_GetChnShiledDetectCfg(tInfo, ptCfg);
        })
        .Get(
            kOpGetChnShiledDetectCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnShiledDetectCfg(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetChnShiledDetectCfg(pszAnswer, ptCfg);
            });
}

// The record type is the one NET_SetChnAlarmCfg takes, so the same region limit applies and the
// channel again comes from inside tCfg.
int NET_SetChnShiledDetectCfg(uint32_t dwHandle, TNetChnDetectCfg tCfg)
{
    return CApiCall("NET_SetChnShiledDetectCfg", dwHandle)
        .Check(RegionsOk(tCfg))
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_SetChnShiledDetectCfg(tInfo, tCfg);
        })
        .Set(kOpSetChnShiledDetectCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildShiledDetectXml(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetChnVideoLostAlarmCfg(uint32_t dwHandle, int nChnId, uint32_t *pbEnable)
{
    // Starts at 0 so that the final return has a defined value even when the parser does not write
    // a code.
    s32 nCode = 0;
    // The result is kept instead of returned at once because a second code must be weighed. If the
    // call fails, its own error is returned and nCode is ignored; if the call succeeds and nCode
    // is 7, the caller gets 7.
    const s32 nRet = CApiCall("NET_GetChnVideoLostAlarmCfg", dwHandle)
                         .Check(pbEnable != nullptr)
                         .Get(
                             kOpGetChnVideoLostAlarmCfg,
                             [&](const char *pszAuth, char *pszBuf, int nLen) {
                                 return BuildXmlGetChnVideoLostAlarmCfg(pszAuth, pszBuf, nLen, nChnId);
                             },
                             [&](char *pszAnswer) {
                                 return ParseXmlGetChnVideoLostAlarmCfg(pszAnswer, pbEnable, &nCode);
                             });
    // The recorder's code for the channel is the call's result.
    return nRet != NET_OK ? nRet : nCode;
}

// With no camera step in the chain, a camera session gets the recorder's request here too, as in
// the matching read.
int NET_SetChnVideoLostAlarmCfg(uint32_t dwHandle, int nChnId, uint32_t bEnable)
{
    return CApiCall("NET_SetChnVideoLostAlarmCfg", dwHandle)
        .Set(kOpSetChnVideoLostAlarmCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnVideoLostAlarmCfg(pszAuth, pszBuf, nLen, nChnId, bEnable);
        });
}
