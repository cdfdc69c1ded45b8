// The exported reads and the azimuth command of the channel's PTZ configuration.
#include "api/frame/apicall.h"
#include "api/live/ptzcfgxml.h"
#include "camera/ipcptz.h"
#include "netsdklive.h"

namespace {

// Reads a channel's PTZ presets, path cruises and position, and sends the azimuth command. The two
// preset calls set up a CApiCall of their own, with name, log text and, for one of them, a camera
// branch, then hand it by reference to a shared helper that adds the check, the buffer and the
// recorder's request. The other functions run their whole chain in place. The list reads ask for a
// heap buffer, matching the larger PTZCFG_LIST_BUF_SIZE of their operations.
s32 GetPresets(CApiCall &cCall, s32 nChnId, u32 eLangType, TNetPtzPresetList *ptList)
{
    return cCall.Check(ptList != nullptr)
        .HeapBuffer()
        .Get(
            kOpGetPtzPresetAll,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetPtzPresetAll(pszAuth, pszBuf, nLen, nChnId, eLangType);
            },
            [&](char *pszAnswer) { return ParseXmlGetPtzPresetAll(pszAnswer, ptList); });
}

} // namespace

int NET_GetPtzPresetAll(uint32_t dwHandle, int32_t nChnId, TNetPtzPresetList *ptList)
{
    // The call object is named, not a temporary, because GetPresets takes it by non-const
    // reference and goes on with what was set here.
    CApiCall cCall("NET_GetPtzPresetAll", dwHandle);
    cCall.Logged(", nChnId=%d", nChnId).Camera([&](const TNetHandleInfo &t) { return IPC_GetPtzPresetAll(t, ptList); });
    // This variant has no language parameter, so the recorder is always asked for simplified
    // Chinese.
    return GetPresets(cCall, nChnId, NET_PTZ_LANG_SIMPLIFIED_CHINESE, ptList);
}

int NET_GetPtzPresetAllEx(uint32_t dwHandle, int32_t nChnId, uint32_t eLangType, TNetPtzPresetList *ptList)
{
    // Differs from NET_GetPtzPresetAll in two ways: the caller chooses the language, and no camera
    // branch is set.
    CApiCall cCall("NET_GetPtzPresetAllEx", dwHandle);
    cCall.Logged(", nChnId=%d, eLangType=%d", nChnId, static_cast<int>(eLangType));
    return GetPresets(cCall, nChnId, eLangType, ptList);
}

int NET_GetPathCruiseAll(uint32_t dwHandle, int32_t nChnId, TNetPathCruiseList *ptList)
{
    return CApiCall("NET_GetPathCruiseAll", dwHandle)
        .Logged(", nChnId=%d", nChnId)
        .Check(ptList != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetPathCruiseAll(t, ptList); })
        .HeapBuffer()
        .Get(
            kOpGetPathCruiseAll,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetPathCruiseAll(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetPathCruiseAll(pszAnswer, ptList); });
}

int NET_GetPtzCoordinateCfg(uint32_t dwHandle, int32_t nChnId, TNetPtzCoordinate *ptCoord)
{
    // nChnId matters only to the recorder's request; the camera function is given the handle's
    // data and the record, but no channel.
    return CApiCall("NET_GetPtzCoordinateCfg", dwHandle)
        .Check(ptCoord != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetPtzCoordinateCfg(t, ptCoord); })
        .Get(
            kOpGetPtzCoordinateCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetPtzCoordinateCfg(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetPtzCoordinateCfg(pszAnswer, ptCoord); });
}

int NET_SetPtzAzimuthCfg(uint32_t dwHandle, int32_t nChnId)
{
    return CApiCall("NET_SetPtzAzimuthCfg", dwHandle)
        .Camera([](const TNetHandleInfo &t) { return IPC_SetPtzAzimuthCfg(t); })
        .Set(kOpSetPtzAzimuthCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPtzAzimuthCfg(pszAuth, pszBuf, nLen, nChnId);
        });
}
