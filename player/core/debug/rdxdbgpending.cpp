// The debug commands' reads of parts without an exported call of their own.
#include "core/debug/rdxdbgpending.h"

#include "core/api/rdxportcall.h"
#include "core/proxy/vxdevproxy.h"

namespace {
const int kNotSupported = 34;
}  // namespace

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

int RdxDbgGetAudCapMute(int nPort, int *)
{
    return RdxPortCall({"PLAYVX_GetAudCapMute", "", RDX_CALL_OWN}, 0, nPort, [](IDevProxy *p) {
        p->m_nLastError = kNotSupported;
        return 0;
    });
}

int RdxDbgGetAudCapVolume(int nPort, int *)
{
    return RdxPortCall({"PLAYVX_GetAudCapVolume", "", RDX_CALL_OWN}, 0, nPort, [](IDevProxy *p) {
        p->m_nLastError = kNotSupported;
        return 0;
    });
}

int RdxDbgCapturePort(void)
{
    return -1;
}

void RdxDbgSetReEncodeMode(CVXDevProxy *pProxy, int nMode)
{
    pProxy->SetReEncodeExtractMode(nMode == 1 ? 1 : 0);
}
