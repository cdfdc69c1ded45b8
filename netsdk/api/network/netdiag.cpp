// The exported network diagnostics: interfaces, packet capture, ping tasks and bandwidth.
#include "api/frame/apicall.h"
#include "api/network/netxml.h"
#include "core/memory/memmgr.h"
#include "netsdknetwork.h"

int NET_GetAllInterFaceInfo(uint32_t dwHandle, TNetInterFaceList *ptList)
{
    return CApiCall("NET_GetAllInterFaceInfo", dwHandle)
        .Logged()
        .Check(ptList != nullptr)
        .Get(kOpGetAllInterFace, [&](char *pszAnswer) { return ParseXmlGetAllInterFaceParam(pszAnswer, ptList); });
}

int NET_StartCapturePack(uint32_t dwHandle, TNetCaptureStartParam tParam)
{
    // Set suffices here because starting a capture hands nothing back to the caller beyond the
    // result code.
    return CApiCall("NET_StartCapturePack", dwHandle)
        .Set(kOpCaptureStart, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCaptureStart(pszAuth, pszBuf, nLen, &tParam);
        });
}

int NET_StopCapturePack(uint32_t dwHandle, TNetCaptureFile *ptFile)
{
    // Stopping goes through Get, not Set, since the answer describes the capture file. With a null
    // ptFile nothing is sent, so the capture is not stopped either.
    return CApiCall("NET_StopCapturePack", dwHandle)
        .Check(ptFile != nullptr)
        .Get(kOpCaptureStop, [&](char *pszAnswer) { return ParseXmlCaptureStop(pszAnswer, ptFile); });
}

int NET_GetCaptureState(uint32_t dwHandle, TNetCaptureState *ptState)
{
    return CApiCall("NET_GetCaptureState", dwHandle)
        .Check(ptState != nullptr)
        .Get(kOpCaptureState, [&](char *pszAnswer) { return ParseXmlCaptureState(pszAnswer, ptState); });
}

int NET_StartPing(uint32_t dwHandle, TNetPingParam tParam, int32_t *pnTaskId)
{
    // Without a place for the task's id the caller could never stop the ping: nothing is started.
    return CApiCall("NET_StartPing", dwHandle)
        .Check(pnTaskId != nullptr)
        .Get(
            kOpPingStart,
            [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlPingStart(pszAuth, pszBuf, nLen, &tParam); },
            [&](char *pszAnswer) { return ParseXmlPingStart(pszAnswer, pnTaskId); });
}

int NET_GetPingResult(uint32_t dwHandle, int32_t nTaskId, TNetPingResult *ptResult)
{
    // 64 bytes are enough: the fixed part takes 28 characters, the longest 32-bit number,
    // -2147483648, takes 11, and the terminator makes 40.
    char achPath[64];
    NetTaskPath("/nvrcgi/network/Ping/Result/%d", nTaskId, achPath);
    // The operation is built on the spot because its path contains the task's id, for example
    // /nvrcgi/network/Ping/Result/7. It points into achPath, so both must live until Get has
    // returned.
    const TApiOp tOp = {achPath, nullptr, MEMTYPE_4K, nullptr};
    return CApiCall("NET_GetPingResult", dwHandle)
        .Check(ptResult != nullptr)
        .Get(tOp, [&](char *pszAnswer) { return ParseXmlPingResult(pszAnswer, ptResult); });
}

// nTaskId is the id that NET_StartPing stored for the caller.
int NET_StopPing(uint32_t dwHandle, int32_t nTaskId)
{
    char achPath[64];
    NetTaskPath("/nvrcgi/network/Ping/Stop/%d", nTaskId, achPath);
    const TApiOp tOp = {achPath, nullptr, MEMTYPE_4K, nullptr};
    // No builder is passed: the id in the path already says which task to stop.
    return CApiCall("NET_StopPing", dwHandle).Set(tOp);
}

int NET_GetNetBand(uint32_t dwHandle, TNetBandInfo *ptInfo)
{
    // The parser fills the caller's record directly, so ptInfo is checked before the request goes
    // out.
    return CApiCall("NET_GetNetBand", dwHandle)
        .Check(ptInfo != nullptr)
        .Get(kOpGetNetBand, [&](char *pszAnswer) { return ParseXmlGetNetBandInfo(pszAnswer, ptInfo); });
}
