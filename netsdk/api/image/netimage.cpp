// The exported image calls.
#include "api/frame/apicall.h"
#include "api/image/ispgroups.h"
#include "camera/ipcimage.h"
#include "netsdkimage.h"

// Sent to a camera session as it is: cameras answer the recorder's capability request themselves.
int NET_GetIspCap(uint32_t dwHandle, TNetIspCap *ptCap)
{
    // The null check has to come before Get, since both lambdas hand ptCap on. They capture by
    // reference, which holds because the chain finishes inside this statement.
    return CApiCall("NET_GetIspCap", dwHandle)
        .Logged()
        .Check(ptCap != nullptr)
        .Get(
            kOpGetNvrChnCapListIsp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetIspCap(pszAuth, pszBuf, nLen, ptCap);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetIspCap(pszAnswer, ptCap);
            });
}

// No record check here: a null record is refused by the builder on a recorder and by the camera operation.
int NET_GetIspCfg(uint32_t dwHandle, TNetIspCfg *ptCfg)
{
    // The Camera step gives camera sessions their own operation; the builder and parser below
    // serve the recorder path. The recorder operation is taken from kIspImageParam, so it is
    // chosen in that group's table and not here.
    return CApiCall("NET_GetIspCfg", dwHandle)
        .Logged()
        .Camera([ptCfg](const TNetHandleInfo &tInfo) {
            return IPC_GetIspCfg(tInfo, ptCfg);
        })
        .Get(
            *kIspImageParam.ptGetOp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetIspCfg(pszAuth, pszBuf, nLen, ptCfg);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetIspCfg(pszAnswer, ptCfg);
            });
}

// The record comes by value, so there is no pointer to check and the caller's copy stays as it
// was. Both lambdas refer to this local copy, which lives until the call returns.
int NET_SetIspCfg(uint32_t dwHandle, TNetIspCfg tCfg)
{
    return CApiCall("NET_SetIspCfg", dwHandle)
        .Logged()
        .Camera([&tCfg](const TNetHandleInfo &tInfo) {
            return IPC_SetIspCfg(tInfo, tCfg);
        })
        .Set(*kIspImageParam.ptSetOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetIspCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

// The group constant selects the element, the operations and the field table, while the call
// itself adds only the record. Group and record type must belong together, because the table finds
// its fields by offsets into that very type.
int NET_GetIspGainCfg(uint32_t dwHandle, TNetIspGainCfg *ptCfg) { return IspGetGroup(kIspGain, dwHandle, ptCfg); }
// A set takes its record by value and passes the address of that copy, valid for the length of the
// call.
int NET_SetIspGainCfg(uint32_t dwHandle, TNetIspGainCfg tCfg) { return IspSetGroup(kIspGain, dwHandle, &tCfg); }
int NET_GetIspIrisCfg(uint32_t dwHandle, TNetIspIrisCfg *ptCfg) { return IspGetGroup(kIspIris, dwHandle, ptCfg); }
int NET_SetIspIrisCfg(uint32_t dwHandle, TNetIspIrisCfg tCfg) { return IspSetGroup(kIspIris, dwHandle, &tCfg); }
// The get forms hand ptCfg on without looking at it; whatever is done about a null record is done
// in IspGetGroup.
int NET_GetIspShutterCfg(uint32_t dwHandle, TNetIspShutterCfg *ptCfg)
{
    return IspGetGroup(kIspShutter, dwHandle, ptCfg);
}
int NET_SetIspShutterCfg(uint32_t dwHandle, TNetIspShutterCfg tCfg)
{
    return IspSetGroup(kIspShutter, dwHandle, &tCfg);
}
int NET_GetIspFreqModeCfg(uint32_t dwHandle, TNetIspFreqModeCfg *ptCfg)
{
    return IspGetGroup(kIspFreqMode, dwHandle, ptCfg);
}
int NET_SetIspFreqModeCfg(uint32_t dwHandle, TNetIspFreqModeCfg tCfg)
{
    return IspSetGroup(kIspFreqMode, dwHandle, &tCfg);
}

// Defines a complete get and set pair for one group, so uses stand at file scope without a
// semicolon. Both export names are written out in full instead of being pasted together, which
// keeps them findable by a text search. Only groups without a camera form fit here, as neither
// function has a place for a camera operation.
#define ISP_GROUP_EXPORTS(GROUP, TYPE, GET, SET)                                                                  \
    int GET(uint32_t dwHandle, TYPE *ptCfg) { return IspGetGroup(GROUP, dwHandle, ptCfg); }                     \
    int SET(uint32_t dwHandle, TYPE tCfg) { return IspSetGroup(GROUP, dwHandle, &tCfg); }

// The labels in this group's table are NET_GetSceneModeCfg and NET_SetSceneModeCfg, without "Isp",
// so searching for the exported name does not find them.
ISP_GROUP_EXPORTS(kIspSceneMode, TNetIspSceneModeCfg, NET_GetIspSceneModeCfg, NET_SetIspSceneModeCfg)
ISP_GROUP_EXPORTS(kIspImageEnhance, TNetIspImageEnhanceCfg, NET_GetIspImageEnhanceCfg, NET_SetIspImageEnhanceCfg)
ISP_GROUP_EXPORTS(kIspStablizer, TNetIspStablizerCfg, NET_GetIspStablizerCfg, NET_SetIspStablizerCfg)
ISP_GROUP_EXPORTS(kIspCombinHdr, TNetIspCombinHdrCfg, NET_GetIspCombinHdrCfg, NET_SetIspCombinHdrCfg)
ISP_GROUP_EXPORTS(kIspDoubleLensMode, TNetIspDoubleLensModeCfg, NET_GetIspDoubleLensModeCfg,
                  NET_SetIspDoubleLensModeCfg)
ISP_GROUP_EXPORTS(kIspExpAllAuto, TNetIspExpAllAutoCfg, NET_GetIspExpAllAutoCfg, NET_SetIspExpAllAutoCfg)
ISP_GROUP_EXPORTS(kIspProExposure, TNetIspProExposureCfg, NET_GetIspProExposureCfg, NET_SetIspProExposureCfg)
ISP_GROUP_EXPORTS(kIspFocus, TNetIspFocusCfg, NET_GetIspFocusCfg, NET_SetIspFocusCfg)
ISP_GROUP_EXPORTS(kIspWhiteBalance, TNetIspWhiteBalanceCfg, NET_GetIspWhiteBalanceCfg, NET_SetIspWhiteBalanceCfg)
ISP_GROUP_EXPORTS(kIspDayNightSwitch, TNetIspDayNightSwitchCfg, NET_GetIspDayNightSwitchCfg,
                  NET_SetIspDayNightSwitchCfg)
ISP_GROUP_EXPORTS(kIspDenoise2D, TNetIspDenoise2DCfg, NET_GetIspDenoise2DCfg, NET_SetIspDenoise2DCfg)
ISP_GROUP_EXPORTS(kIspDenoise3D, TNetIspDenoise3DCfg, NET_GetIspDenoise3DCfg, NET_SetIspDenoise3DCfg)
ISP_GROUP_EXPORTS(kIspDynamicRegulate, TNetIspDynamicRegulateCfg, NET_GetIspDynamicRegulateCfg,
                  NET_SetIspDynamicRegulateCfg)
ISP_GROUP_EXPORTS(kIspFlipAndPlayBack, TNetIspFlipAndPlayBackCfg, NET_GetIspFlipAndPlayBackCfg,
                  NET_SetIspFlipAndPlayBackCfg)
ISP_GROUP_EXPORTS(kIspLaser, TNetIspLaserCfg, NET_GetIspLaserCfg, NET_SetIspLaserCfg)
ISP_GROUP_EXPORTS(kIspLdc, TNetIspLdcCfg, NET_GetIspLdcCfg, NET_SetIspLdcCfg)
ISP_GROUP_EXPORTS(kIspDemist, TNetIspDemistCfg, NET_GetIspDemistCfg, NET_SetIspDemistCfg)

// The one group with a camera form: the camera's own infrared document, its result as it is.
int NET_GetIspInfraredCfg(uint32_t dwHandle, TNetIspInfraredCfg *ptCfg)
{
    // Spelled out instead of using IspGetGroup so that the Camera step can be put in. The null
    // check must stay ahead of both paths: the builder below reads nChnId through ptCfg.
    return CApiCall(kIspInfrared.pszGetLabel, dwHandle)
        .Logged()
        .Check(ptCfg != nullptr)
        .Camera([ptCfg](const TNetHandleInfo &tInfo) { return IPC_GetIspInfraredCfg(tInfo, ptCfg); })
        .Get(
            *kIspInfrared.ptGetOp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The record is input as well as output: the caller sets nChnId before the call to
                // choose the channel. The mask restricts the request to the infrared group.
                return BuildXmlGetIspGroupCfg(*kIspInfrared.ptGetOp, pszAuth, pszBuf, nLen, ptCfg->nChnId,
                                              kIspInfrared.dwMask);
            },
            [&](char *pszAnswer) { return ParseXmlGetIspGroupCfg(kIspInfrared, pszAnswer, ptCfg); });
}

int NET_SetIspInfraredCfg(uint32_t dwHandle, TNetIspInfraredCfg tCfg)
{
    // The set twin of the call above. It needs no check because tCfg is a value, and it shares the
    // label, operation and table of kIspInfrared, so changes to that table reach the recorder path
    // here without an edit.
    return CApiCall(kIspInfrared.pszSetLabel, dwHandle)
        .Logged()
        .Camera([&tCfg](const TNetHandleInfo &tInfo) { return IPC_SetIspInfraredCfg(tInfo, tCfg); })
        .Set(*kIspInfrared.ptSetOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // Unlike the get builder, this one receives the whole group, since it needs the field
            // table to write the record out.
            return BuildXmlSetIspGroupCfg(kIspInfrared, pszAuth, pszBuf, nLen, &tCfg);
        });
}
