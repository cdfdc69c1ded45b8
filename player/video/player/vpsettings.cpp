// The player's settings: display buffers, colour, sync, rotation, clearing,
// render flags, the draw callback and the counters.
#include "rdxlog.h"
#include "video/player/vidplyer.h"
#include "video/player/vpplayerlog.h"

int CVidPlyer::GetSurSumNum(int nRegion)
{
    // CheckSlot has to pass before nRegion is used as an index.
    const int nCheck = CheckSlot(nRegion);
    if (nCheck != VP_OK) {
        return nCheck;
    }
    if (nRegion >= VP_PICTURE_REGIONS) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> id:%d valid", m_nNumber, "GetSurSumNum", nRegion);
        return 0;
    }
    return m_apRender[nRegion] != nullptr ? m_apRender[nRegion]->SurfaceSum() : 0;
}

// Every renderer is refreshed even if an earlier one fails, and the result is that of the last one
// present. With renderers in regions 0 and 2, a failure in 0 is hidden by a success in 2.
int CVidPlyer::Refresh()
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    // Stays the result when no region has a renderer.
    int nRet = VP_NOTHING_TO_REFRESH;
    for (CShowRect *pRender : m_apRender) {
        if (pRender != nullptr) {
            nRet = pRender->Refresh();
        }
    }
    return nRet;
}

// One count serves all picture regions, which is why GetDisplayBuf can answer from region 0 alone.
int CVidPlyer::SetDisplayBuf(int nNum)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (nNum < 1 || nNum > VX_SR_RING_MAX) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> set num: %d", m_nNumber, "SetDisplayBuf", nNum);
        return VP_BAD_VALUE;
    }
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        m_aRegion[i].nDispBufCount = nNum;
        // Two of the buffers are kept out of the pre-buffer count: 5 gives 3, 3 gives 1, while 1
        // and 2 give 0 instead of going negative.
        m_aRegion[i].nPreBufCount = nNum >= 3 ? nNum - 2 : 0;
    }
    return VP_OK;
}

int CVidPlyer::GetDisplayBuf(int *pnNum, int *pnSurfaces)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (pnNum == nullptr || pnSurfaces == nullptr) {
        return VP_NULL;
    }
    *pnNum = m_aRegion[0].nDispBufCount;
    *pnSurfaces = m_apRender[0] != nullptr ? m_apRender[0]->SurfaceSum() : 0;
    return VP_OK;
}

int CVidPlyer::SetColor(int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue)
{
    const int nCheck = CheckSlot(nRegion);
    if (nCheck != VP_OK) {
        return nCheck;
    }
    // The renderer compares with the stored values, so it hears first.
    int nRet = VP_OK;
    if (m_apRender[nRegion] != nullptr) {
        nRet = m_apRender[nRegion]->SetColor(nBrightness, nContrast, nSaturation, nHue);
    }
    // The values are stored even without a renderer or when the renderer returned an error, so
    // nRet speaks only for the renderer.
    TVPRegionParam &r = m_aRegion[nRegion];
    r.nBrightness = nBrightness;
    r.nContrast = nContrast;
    r.nSaturation = nSaturation;
    r.nHue = nHue;
    return nRet;
}

// The answer comes from the renderer, not from the values SetColor stored, so a region without a
// renderer gives VP_NULL just as a null pointer does.
int CVidPlyer::GetColor(int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation, int *pnHue)
{
    const int nCheck = CheckSlot(nRegion);
    if (nCheck != VP_OK) {
        return nCheck;
    }
    if (pnBrightness == nullptr || pnContrast == nullptr || pnSaturation == nullptr || pnHue == nullptr ||
        m_apRender[nRegion] == nullptr) {
        return VP_NULL;
    }
    return m_apRender[nRegion]->GetColor(pnBrightness, pnContrast, pnSaturation, pnHue);
}

int CVidPlyer::VerticalSyncEnable(int nValue)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        m_aRegion[i].vb = nValue;
    }
    return VP_OK;
}

int CVidPlyer::GetVerticalSync()
{
    return IsCreated() ? m_aRegion[0].vb : VP_SLOT_FREE;
}

// Returns the result of the last renderer asked, or VP_OK when there is none.
int CVidPlyer::SetRotateAngle(int nAngle)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    int nRet = VP_OK;
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        if (m_apRender[i] != nullptr) {
            nRet = m_apRender[i]->SetRotateAngle(nAngle);
        }
        // Stored for regions without a renderer too, and whatever the renderer answered.
        m_aRegion[i].nRotateAngle = nAngle;
    }
    return nRet;
}

// Only records the mode for region 0; nothing is cleared during this call.
int CVidPlyer::ClearWindow(int nMode)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (m_apRender[0] == nullptr) {
        return VP_NULL;
    }
    m_aRegion[0].ClrWndMode = nMode;
    return VP_OK;
}

// A type other than 0, 1 or 2 changes nothing and still returns VP_OK.
int CVidPlyer::ConfigRenderState(int nType, int nValue)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        TVPRegionParam &r = m_aRegion[i];
        if (nType == 0) {
            r.BackBufSize = nValue;
        } else if (nType == 1) {
            r.Zoomsmooth = nValue;
        } else if (nType == 2) {
            r.FourceLiner = nValue;
        }
    }
    return VP_OK;
}

// A null callback is stored like any other value, replacing the earlier one together with its user
// pointer.
int CVidPlyer::SetDrawCallBack(PFVXDrawCallBack pfCallBack, void *pUser)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    // Region 6 is the fisheye main view, which draws in place of region 0.
    for (int i : {0, 6}) {
        m_aRegion[i].pfDrawCallBack = pfCallBack;
        m_aRegion[i].pDrawUser = pUser;
    }
    return VP_OK;
}

int CVidPlyer::GetPlayedFrames(int *pnFrames)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (pnFrames == nullptr) {
        return VP_NULL;
    }
    *pnFrames = m_nPlayedFrames;
    return VP_OK;
}

// Both times are cut to 32 bits and subtracted unsigned, so a wrap of the low half between them
// does no harm: first 0xFFFFFFF0 and last 0x100000010 give 0x20, or 32 ms.
int CVidPlyer::GetPlayedTime(int *pnMs)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (pnMs == nullptr) {
        return VP_NULL;
    }
    *pnMs = static_cast<int>(static_cast<uint32_t>(m_qwLastTime) - static_cast<uint32_t>(m_qwFirstTime));
    return VP_OK;
}

int CVidPlyer::GetCurrentFrameRate(int *pnRate)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (pnRate == nullptr) {
        return VP_NULL;
    }
    *pnRate = m_nFrameRate;
    return VP_OK;
}

// The value SetDisplayBuf derived for region 0; there is no check that the player is created.
int CVidPlyer::PreBufCount() const
{
    return m_aRegion[0].nPreBufCount;
}

// Without a renderer in region 0 the stored setting is ignored and 0 is returned.
int CVidPlyer::MultiRender() const
{
    return m_apRender[0] != nullptr ? m_aRegion[0].MutliRender : 0;
}

// Just records the value; vpsave calls this under the player's lock.
void CVidPlyer::SetFecSaveRequest(int nValue)
{
    m_nFecSaveReq = nValue;
}
