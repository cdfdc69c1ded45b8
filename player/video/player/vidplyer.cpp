#include "video/player/vidplyer.h"

CVidPlyer::CVidPlyer()
    : m_aRegion(), m_nNumber(-1), m_nWidth(0), m_nHeight(0), m_nPlayedFrames(0), m_nInputFrames(0),
      m_nFrameRate(0), m_qwFirstTime(0), m_qwLastTime(0), m_bHaveFirst(false), m_apRender(), m_nFecHandle(-1),
      m_nFecOwner(-1)
{
}

CVidPlyer::~CVidPlyer() {}

void CVidPlyer::SetDrawModeAll(int) {}
int CVidPlyer::DrawModeAll() { return 0; }
void CVidPlyer::SetRendererMaker(PFVPMakeRenderer) {}
int CVidPlyer::Create(int nNumber) { m_nNumber = nNumber; return VP_OK; }
int CVidPlyer::Open(TPortWnd, int, int) { return VP_NOT_SUPPORTED; }
int CVidPlyer::ResetRegions() { return VP_OK; }
int CVidPlyer::UninitRenderers() { return VP_OK; }
int CVidPlyer::Delete() { m_nNumber = -1; return VP_OK; }
int CVidPlyer::SetShowRect(int, TPortWnd, const TPortRect *, int) { return VP_NOT_SUPPORTED; }
int CVidPlyer::InputFrame(__tVXFrameInfo *, int) { return VP_NOT_SUPPORTED; }
int CVidPlyer::Render(int, int) { return VP_OK; }
int CVidPlyer::GetSurSumNum(int) { return 0; }
int CVidPlyer::Refresh() { return 2; }
int CVidPlyer::SetDisplayBuf(int) { return VP_OK; }
int CVidPlyer::GetDisplayBuf(int *, int *) { return VP_OK; }
int CVidPlyer::SetColor(int, int, int, int, int) { return VP_NOT_SUPPORTED; }
int CVidPlyer::GetColor(int, int *, int *, int *, int *) { return VP_NULL; }
int CVidPlyer::VerticalSyncEnable(int) { return VP_OK; }
int CVidPlyer::GetVerticalSync() { return 2; }
int CVidPlyer::SetRotateAngle(int) { return VP_OK; }
int CVidPlyer::ClearWindow(int) { return VP_NULL; }
int CVidPlyer::ConfigRenderState(int, int) { return VP_OK; }
int CVidPlyer::SetDrawCallBack(PFVXDrawCallBack, void *) { return VP_OK; }
int CVidPlyer::GetPlayedFrames(int *) { return VP_OK; }
int CVidPlyer::GetPlayedTime(int *) { return VP_OK; }
int CVidPlyer::GetCurrentFrameRate(int *) { return VP_OK; }
int CVidPlyer::SetOsdParam(const TVPOsdParam *, int) { return VP_OK; }
int CVidPlyer::SetOsdParamEx(const VX_OSD_MODECONFIG *) { return VP_OK; }
int CVidPlyer::GetOsdParam(const char *, TPortWnd *, int *) { return VP_NULL; }
int CVidPlyer::GetRefState(const char *) { return VP_OK; }
int CVidPlyer::ReleaseByWnd(TPortWnd) { return VP_OK; }
int CVidPlyer::GetDrawMode(int *) { return VP_NO_RENDERER; }
int CVidPlyer::PreBufCount() const { return 0; }
int CVidPlyer::MultiRender() const { return 0; }
void CVidPlyer::SetFecSaveRequest(int) {}
CShowRect *CVidPlyer::Renderer(int) const { return nullptr; }
const TVPRegionParam *CVidPlyer::Region(int) const { return nullptr; }
