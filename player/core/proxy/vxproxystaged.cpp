// Operations whose stages come with their own work (data input, decode
// callbacks and play control, display, files, recording). Until then each does nothing and succeeds; the callback setters
// keep what they are given.
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxystages.h"

void CVXDevProxy::StopReEncodeRecord() {}
int CVXDevProxy::SetReEncodeOsd(const VX_OSD_MODECONFIG *) { return 0; }

int CVXDevProxy::SetPCMDataCallback(RDX_CALLBACK pf, void *pUser, int)
{
    m_tPcmData = TCallback{pf, pUser};
    return 1;
}

int CVXDevProxy::SetRawDataCallback(RDX_CALLBACK pf, void *pUser)
{
    m_tRawData = TCallback{pf, pUser};
    return 1;
}
