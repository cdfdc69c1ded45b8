// The debug commands' reads of parts without an exported call of their own.
#include "core/debug/rdxdbgpending.h"

#include "core/api/rdxportcall.h"
#include "core/proxy/vxdevproxy.h"

// Reaches a port's object for the debug commands through RdxPortCall, which gets a call name, its
// argument names, a fallback value, the port and the IDevProxy method to run. The fallback is -1
// for the totals and the play position and 0 for the other calls. The re-encode mode alone skips
// this path and goes to a proxy the caller already has.
int RdxDbgTotalFrameNum(int nPort)
{
    return RdxPortCall({"PLAYVX_GetTotalFrameNum", ""}, -1, nPort, &IDevProxy::GetTotalFrameNum);
}

int RdxDbgTotalTime(int nPort)
{
    return RdxPortCall({"PLAYVX_GetTotalTime", ""}, -1, nPort, &IDevProxy::GetTotalTime);
}

int RdxDbgKeyFramePos(int nPort, int bNext, TRdxDbgKeyPos *pt)
{
    // Any nonzero bNext picks the next key frame; value and type are passed as 0 either way.
    return bNext != 0
               ? RdxPortCall({"PLAYVX_GetNextKeyFramePos", "value,type,pos"}, 0, nPort,
                             &IDevProxy::GetNextKeyFramePos, 0, 0, static_cast<void *>(pt))
               : RdxPortCall({"PLAYVX_GetKeyFramePos", "value,type,pos"}, 0, nPort, &IDevProxy::GetKeyFramePos, 0, 0,
                             static_cast<void *>(pt));
}

float RdxDbgPlayPos(int nPort)
{
    return RdxPortCall({"PLAYVX_GetPlayPos", ""}, -1.0f, nPort, &IDevProxy::GetPlayPos);
}

void RdxDbgSetReEncodeMode(CVXDevProxy *pProxy, int nMode)
{
    // Only 1 stays 1; 2 or -1, for example, becomes 0. The proxy is used unchecked, so it must not
    // be null.
    pProxy->SetReEncodeExtractMode(nMode == 1 ? 1 : 0);
}

int RdxDbgOpenFile(int nPort, const char *szFile)
{
    return RdxPortCall({"PLAYVX_OpenFile", "file"}, 0, nPort, &IDevProxy::StartFile, szFile);
}

int RdxDbgCloseFile(int nPort)
{
    return RdxPortCall({"PLAYVX_CloseFile", ""}, 0, nPort, &IDevProxy::StopFile);
}

int RdxDbgSetPlayTime(int nPort, int nMs)
{
    return RdxPortCall({"PLAYVX_SetPlayTime", "time"}, 0, nPort, &IDevProxy::SetPlayTime, nMs);
}

int RdxDbgSetPlayPos(int nPort, float fPos)
{
    return RdxPortCall({"PLAYVX_SetPlayPos", "pos"}, 0, nPort, &IDevProxy::SetPlayPos, fPos);
}

int RdxDbgConfigReEncode(int nPort, TRdxDbgReEncode *pt, int nStream)
{
    // The record travels untyped, so its layout counts: 16 bytes of audio fields and 48 of rest
    // make 64.
    return RdxPortCall({"PLAYVX_ConfigReEncode", "param,type"}, 0, nPort, &IDevProxy::ConfigReEncode,
                       static_cast<void *>(pt), nStream);
}
