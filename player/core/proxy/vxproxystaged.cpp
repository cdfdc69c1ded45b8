// Operations whose stages come with their own work (data input, decode
// callbacks and play control, display, files, recording). Until then each does nothing and succeeds; the callback setters
// keep what they are given.
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxystages.h"

void CVXDevProxy::StopReEncodeRecord() {}
void CVXDevProxy::DestroyFileReader() {}
int CVXDevProxy::StartFileReader() { return 0; }
int CVXDevProxy::StopFileReader() { return 0; }
int CVXDevProxy::FilePlayTime() { return 0; }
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

int CVXDevProxy::StartFile(const char *) { return 1; }
int CVXDevProxy::StopFile() { return 1; }
int CVXDevProxy::SetPlayTime(int) { return 1; }
int CVXDevProxy::SetPlayPos(float) { return 1; }
int CVXDevProxy::GetTotalFrameNum() { return 0; }
int CVXDevProxy::GetTotalTime() { return 0; }
int CVXDevProxy::GetKeyFramePos(int, int, void *) { return 1; }
int CVXDevProxy::GetNextKeyFramePos(int, int, void *) { return 1; }
float CVXDevProxy::GetPlayPos() { return 0; }
int CVXDevProxy::StartLocalRecord(const char *) { return 1; }
int CVXDevProxy::StopLocalRecord() { return 1; }
