// The debug commands' reads of parts without an exported call of their own.
#include "core/debug/rdxdbgpending.h"

#include "core/api/rdxportcall.h"
#include "core/proxy/vxdevproxy.h"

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
    pProxy->SetReEncodeExtractMode(nMode == 1 ? 1 : 0);
}
