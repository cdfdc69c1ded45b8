/*
 * Keeps each frame as a 32-bit picture and scales a crop of it onto a window-sized image, so a
 * repaint can work without a new frame. VPDDrawStartup has to come before Init, which refuses to
 * start while the shared flag is down. InputFrame makes the display on first use, passes the frame
 * to the base class, checks for a changed screen, fills the picture by ClrWndMode and ends in
 * Draw. Refresh goes from the same check straight to Draw. Results are ints with zero for success,
 * and ReleaseDDraw drops both images together with the display mark.
 */
#include "video/render/ddrawshowrect.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <new>

#include <libyuv.h>

#include "rdxlog.h"
#include "rdxtime.h"

namespace {

const char *const kMod = "VideoPlayer";
// Shared by the renderers of this class and read by Init and CreateWindowedDisplay. Clearing it
// stops new displays from being made but does not tear down one that exists.
std::atomic<bool> g_bImageLayer{false};

// Feeds only the Time field of the log lines, so the narrowing to int has no effect on playback.
int NowMs()
{
    return static_cast<int>(VDMilliseconds());
}

}  // namespace

void VPDDrawStartup()
{
    // Thread support is set up before the flag goes up, so no renderer gets past the check in Init
    // ahead of it.
    PortX11InitThreads();
    g_bImageLayer = true;
}

void VPDDrawCleanup()
{
    g_bImageLayer = false;
}

CDDrawShowRect::CDDrawShowRect(TVPRegionParam *pRegion)
    : CShowRect(pRegion, VX_RENDER_DDRAW), m_bDisplay(false), m_nVideoBuilds(0), m_nLastVBlank(-1),
      m_bVBlankLogged(false)
{
}

CDDrawShowRect::~CDDrawShowRect()
{
    CDDrawShowRect::Uninit();
}

// No display is made here: m_bDisplay stays false until the first InputFrame calls
// CreateWindowedDisplay. If the base class fails, Uninit undoes the partial start and the base
// class's code is returned.
int CDDrawShowRect::Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow)
{
    if (!g_bImageLayer) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][DDraw,Init]ShowRectID:%d,DirectDrawCreateEx fail!", Player(), nRegion);
        return VX_SR_NO_ENTRY;
    }
    const int nRet = CShowRect::Init(hWnd, prcCrop, nRegion, nWidth, nHeight, bShow);
    if (nRet != 0) {
        Uninit();
        return nRet;
    }
    m_nCurKind = VX_RENDER_DDRAW;
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][Video Player,DDraw,Init] Warning==>ShowRectID:%d,Time:%d Init OK!", Player(),
                m_nRegion, NowMs());
    return VX_SR_OK;
}

int CDDrawShowRect::Uninit()
{
    // The window image was created on m_display, which belongs to the base class, so it is
    // released before the base class cleans up.
    ReleaseDDraw();
    return CShowRect::Uninit();
}

void CDDrawShowRect::ReleaseDDraw()
{
    // Swapping with a temporary gives the memory back, which clear() would not. An empty m_vVideo
    // also tells the next frame to rebuild the picture, even when the frame size is unchanged.
    std::vector<uint8_t>().swap(m_vVideo);
    m_wndImage.Release();
    m_bDisplay = false;
}

// Starts from nothing, so the picture and the window image of an earlier display are gone even
// when this call fails. m_bDisplay goes up only after each check has passed.
int CDDrawShowRect::CreateWindowedDisplay(TPortWnd hWnd)
{
    ReleaseDDraw();
    // The rectangle itself is not used; the call only proves that the window still answers.
    TPortRect rc;
    if (!m_display.GetClientRect(hWnd, &rc)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][DDraw,CreateWindowedDisplay][%d] GetWindowLong:fail", Player(),
                    m_nRegion);
        return VX_SR_NO_CLIENT_RECT;
    }
    if (!g_bImageLayer) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][DDraw,CreateWindowedDisplay]ShowRectID:%d,DirectDrawCreateEx fail!",
                    Player(), m_nRegion);
        return VX_SR_NO_ENTRY;
    }
    // A memory surface is drawn without an X connection; a real window needs one.
    if (!PortIsMemSurface(hWnd) && m_display.Connection() == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][DDraw,CreateWindowedDisplay][%d] m_pfDirectDrawCreateEx:fail",
                    Player(), m_nRegion);
        return VX_SR_E_FAIL;
    }
    m_display.ScreenChanged();  // takes note of the configuration the display is made for
    m_bDisplay = true;
    return VX_SR_OK;
}

// Returns 0 while the screen is unchanged and 49 without a display. After a change the display is
// rebuilt, which empties the picture: InputFrame then fills a new one, while Draw answers
// VX_SR_NULL to a Refresh until a frame has come. After a failed rebuild m_bDisplay is false, so
// the next InputFrame tries to create the display again.
int CDDrawShowRect::TestDDraw()
{
    if (!m_bDisplay) {
        return 49;
    }
    if (!m_display.ScreenChanged()) {
        return VX_SR_OK;
    }
    // The screen configuration changed: the display is made again for it.
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][DDraw,TestDDraw][%d] TestCooperativeLevel:fail %d", Player(), m_nRegion,
                VX_SR_E_FAIL);
    const int nRet = CreateWindowedDisplay(m_pRegion->hWnd);
    if (nRet == 0) {
        return VX_SR_OK;
    }
    ReleaseDDraw();
    return nRet == VX_SR_NO_VIDEO_MEMORY ? VX_SR_NO_VIDEO_MEMORY : VX_SR_DRAW_FAILED;
}

// Leaves the frame size members alone; callers store the new size only after success. The rows are
// packed at four bytes a pixel, so 1920 by 1080 takes 8,294,400 bytes.
int CDDrawShowRect::CreateVideoSurface(int nWidth, int nHeight)
{
    // The layer offers 32-bit RGB only; what stays of the format choice is
    // whether an image of the frame's size can be made at all.
    try {
        // The cast comes first so that the product is computed in size_t and not in int.
        m_vVideo.assign(static_cast<size_t>(nWidth) * nHeight * 4, 0);
    } catch (const std::bad_alloc &) {
        m_vVideo.clear();
        m_nTargetFormat = VX_TARGET_NONE;
        return VX_SR_E_FAIL;
    }
    m_nTargetFormat = VX_TARGET_ARGB;
    ++m_nVideoBuilds;
    return VX_SR_OK;
}

int CDDrawShowRect::CreateWndSurface(TPortWnd hWnd)
{
    int nX = 0;
    int nY = 0;
    if (!m_display.GetScreenPos(hWnd, &nX, &nY)) {
        return VX_SR_NO_CLIENT_RECT;
    }
    // The drawing rectangle is moved into screen coordinates only for the test below. With the
    // window origin at x = -10 and nLeft 0, the left edge is -10 and the answer is
    // VX_SR_EMPTY_RECT, which Draw turns into success.
    const TPortRect rc = {m_rcDraw.nLeft + nX, m_rcDraw.nTop + nY, m_rcDraw.nRight + nX, m_rcDraw.nBottom + nY};
    if (rc.nLeft < 0 || rc.nTop < 0 || rc.nRight < 1 || rc.nBottom < 1 || rc.nLeft >= rc.nRight ||
        rc.nTop >= rc.nBottom) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]<%s> id:%d wnd rect err %d-%d-%d-%d", Player(), "CreateWndSurface",
                    m_nRegion, rc.nLeft, rc.nTop, rc.nRight, rc.nBottom);
        return VX_SR_EMPTY_RECT;
    }
    const int cx = rc.nRight - rc.nLeft;
    const int cy = rc.nBottom - rc.nTop;
    // The offsets cancel out in cx and cy, so a window that only moved keeps its image; a new size
    // makes a new one.
    if (m_wndImage.Valid() && m_wndImage.Width() == cx && m_wndImage.Height() == cy) {
        return VX_SR_OK;
    }
    if (!m_wndImage.Create(&m_display, hWnd, cx, cy)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> CreateSurface id:%d fail %d", Player(), "CreateWndSurface",
                    m_nRegion, VX_SR_NO_VIDEO_MEMORY);
        return VX_SR_NO_VIDEO_MEMORY;
    }
    return VX_SR_OK;
}

// Rebuilds the picture on a new size or after a release, then converts the frame into it. After a
// failed allocation the picture is empty, so the next frame tries again.
int CDDrawShowRect::DrawFrameToSurface(__tVXFrameInfo *pFrame)
{
    if (pFrame->wWidth != m_nFrameWidth || pFrame->wHeight != m_nFrameHeight || m_vVideo.empty()) {
        if (CreateVideoSurface(pFrame->wWidth, pFrame->wHeight) < 0) {
            std::vector<uint8_t>().swap(m_vVideo);
            return 2004;
        }
        m_nFrameWidth = pFrame->wWidth;
        m_nFrameHeight = pFrame->wHeight;
    }
    const uint32_t dwFormat = pFrame->dwPicFormat;
    // A format outside this list counts as success and leaves the picture untouched, so Draw shows
    // the previous one again, or zeroed pixels just after a rebuild.
    if (dwFormat != RDX_PIC_RGB24 && dwFormat != RDX_PIC_RGB32 && dwFormat != RDX_PIC_YUY2 &&
        dwFormat != RDX_PIC_NV12 && dwFormat != RDX_PIC_I420) {
        return VX_SR_OK;
    }
    // The packed RGB frames run bottom-up; the image runs top-down.
    const int bFlip = dwFormat == RDX_PIC_RGB24 || dwFormat == RDX_PIC_RGB32 ? 1 : 0;
    return ConvertFrame(pFrame, m_vVideo.data(), m_nFrameWidth * 4, bFlip);
}

// Builds the top row and copies it to the rows below, so the picture must already have the size in
// m_nFrameWidth and m_nFrameHeight.
void CDDrawShowRect::DrawColorBar()
{
    static const uint32_t s_adwBars[7] = {0xffffffffu, 0xffffff00u, 0xffff0000u, 0xff0000ffu,
                                          0xff00ffffu, 0xff00ff00u, 0xffff00ffu};
    const int w = m_nFrameWidth;
    const int nBar = w / 7;
    uint32_t *p = reinterpret_cast<uint32_t *>(m_vVideo.data());
    for (int x = 0; x < w; ++x) {
        // The clamp gives leftover columns to the last bar: at width 704 a bar is 100 wide, and x
        // = 700 to 703 would otherwise index entry 7. Below width 7 nBar is 0, and the test avoids
        // dividing by it.
        p[x] = s_adwBars[nBar > 0 ? std::min(x / nBar, 6) : 6];
    }
    for (int y = 1; y < m_nFrameHeight; ++y) {
        memcpy(p + static_cast<size_t>(y) * w, p, static_cast<size_t>(w) * 4);
    }
}

void CDDrawShowRect::FillVideo(uint32_t dwValue)
{
    uint32_t *p = reinterpret_cast<uint32_t *>(m_vVideo.data());
    std::fill(p, p + m_vVideo.size() / 4, dwValue);
}

int CDDrawShowRect::Draw()
{
    const int w = m_nFrameWidth;
    const int h = m_nFrameHeight;
    if (m_vVideo.empty() || w <= 0 || h <= 0) {
        return VX_SR_NULL;
    }
    // The crop is held as fractions of the picture. With w = 1920, left 0.25 and right 0.75, nX is
    // 480 and nSrcW is 1440 - 480 = 960.
    const int nX = static_cast<int>(m_fSrcLeft * static_cast<float>(w));
    const int nY = static_cast<int>(m_fSrcTop * static_cast<float>(h));
    const int nSrcW = static_cast<int>(m_fSrcRight * static_cast<float>(w)) - nX;
    const int nSrcH = static_cast<int>(m_fSrcBottom * static_cast<float>(h)) - nY;
    const TPortWnd hWnd = m_pRegion->hWnd;
    int nRet = CreateWndSurface(hWnd);
    if (nRet == VX_SR_EMPTY_RECT) {
        return VX_SR_OK;  // partly off the screen: not drawn
    }
    if (nRet != 0) {
        return nRet;
    }
    // ARGBScale reads straight from the picture, so a crop that is empty or ends beyond it is
    // refused here. Unlike an off-screen window, this reaches the caller as a failure.
    if (nSrcW <= 0 || nSrcH <= 0 || nX + nSrcW > w || nY + nSrcH > h) {
        return VX_SR_EMPTY_RECT;
    }
    // A window image that the server no longer takes is made again once.
    for (int nTry = 0; nTry < 2; ++nTry) {
        const int cx = m_wndImage.Width();
        const int cy = m_wndImage.Height();
        // Byte offset of the crop's first pixel: with w = 1920, nX = 480 and nY = 270 it is (270 *
        // 1920 + 480) * 4 = 2,075,520. The stride stays w * 4, so each step down skips the pixels
        // outside the crop.
        const uint8_t *pCrop = m_vVideo.data() + (static_cast<size_t>(nY) * w + nX) * 4;
        if (libyuv::ARGBScale(pCrop, w * 4, nSrcW, nSrcH, m_wndImage.Pixels(), m_wndImage.Stride(), cx, cy,
                              libyuv::kFilterBilinear) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> id:%dWndBuffer->Blt fail %d", Player(), "Draw", m_nRegion,
                        VX_SR_E_FAIL);
            return VX_SR_E_FAIL;
        }
        TVXDrawContext tCtx = {m_wndImage.Pixels(), cx, cy, m_wndImage.Stride(), hWnd, m_nCurKind};
        if (m_pRegion->nOsdType != 0) {
            // The OSD rectangle starts at 0,0 because it is relative to the window image and not
            // to the window.
            const TPortRect rcWnd = {0, 0, m_rcDraw.nRight - m_rcDraw.nLeft, m_rcDraw.nBottom - m_rcDraw.nTop};
            nRet = OsdModeAlpha(&tCtx, &rcWnd, &rcWnd);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]DDraw OsdModeAlpha failed:%d", Player(), nRet);
                // With type 2 a failed OSD drops the whole frame; with other types the failure is
                // logged and the frame still goes out.
                if (m_pRegion->nOsdType == 2) {
                    return nRet;
                }
            }
        }
        if (m_pRegion->pfDrawCallBack != nullptr) {
            m_pRegion->pfDrawCallBack(&tCtx, m_pRegion->pDrawUser);
        }
        if (m_wndImage.Put()) {
            return VX_SR_OK;
        }
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]DDraw ShowRectID:%d,blt failed:%d", Player(), m_nRegion, VX_SR_E_FAIL);
        if (!m_wndImage.Create(&m_display, hWnd, cx, cy)) {
            break;
        }
    }
    return VX_SR_RESTORE_FAILED;
}

int CDDrawShowRect::InputFrame(__tVXFrameInfo *pFrame, int nFlag)
{
    // Covers the first frame as well as the first one after a failed rebuild. Failure here takes
    // the renderer down through Uninit.
    if (!m_bDisplay && m_pRegion != nullptr && CreateWindowedDisplay(m_pRegion->hWnd) != 0) {
        Uninit();
        return 51;
    }
    int nRet = CShowRect::InputFrame(pFrame, nFlag);
    if (nRet != 0) {
        return nRet;
    }
    nRet = TestDDraw();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    "[%d][Video Player,DDraw,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:TestDDraw Failed [%d]!",
                    Player(), m_nRegion, NowMs(), nRet);
        return nRet;
    }
    // Reset for each frame, so LastVBlank speaks of this frame only. The warning below is logged
    // once per object, not once per frame.
    m_nLastVBlank = -1;
    if (m_pRegion->vb == 1) {
        m_nLastVBlank = m_display.WaitVBlank(m_pRegion->hWnd) == 1 ? 1 : 0;
        if (m_nLastVBlank == 0 && !m_bVBlankLogged) {
            m_bVBlankLogged = true;
            RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][DDraw,InputFrame] ShowRectID:%d,vertical blank not reported, no wait",
                        Player(), m_nRegion);
        }
    }
    const int nMode = m_pRegion->ClrWndMode;
    if (nMode == 4) {
        nRet = DrawFrameToSurface(pFrame);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_WARN, kMod,
                        "[%d][Video Player,DDraw,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame To "
                        "Surface Failed [%d]!",
                        Player(), m_nRegion, NowMs(), nRet);
            return nRet;
        }
        // Counted before Draw, so a converted frame counts even if it never reaches the window.
        // Mode 0 below depends on this count.
        ++m_nFramesShown;
    } else {
        // The fills need an image of the frame's size even before the first picture.
        if (m_vVideo.empty() || pFrame->wWidth != m_nFrameWidth || pFrame->wHeight != m_nFrameHeight) {
            if (CreateVideoSurface(pFrame->wWidth, pFrame->wHeight) < 0) {
                RdxPrintLog(RDX_LOG_WARN, kMod,
                            "[%d][Video Player,DDraw,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Fill Color "
                            "Failed!",
                            Player(), m_nRegion, NowMs());
                return VX_SR_FILL_FAILED;
            }
            m_nFrameWidth = pFrame->wWidth;
            m_nFrameHeight = pFrame->wHeight;
        }
        if (nMode == 1) {
            DrawColorBar();
        } else {
            // Mode 3, and mode 0 before a first frame, give black. The other cases give 255, which
            // is 0x000000ff: full blue with a zero alpha byte.
            FillVideo(nMode == 3 || (nMode == 0 && m_nFramesShown == 0) ? 0u : 255u);
        }
    }
    nRet = Draw();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    "[%d][Video Player,DDraw,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame Failed [%d]!",
                    Player(), m_nRegion, NowMs(), nRet);
    }
    return nRet;
}

// Redraws from the kept picture, with no conversion and no wait for a vertical blank. Draw still
// fits the window image to the current rectangle and runs the OSD and the callback again.
int CDDrawShowRect::Refresh()
{
    if (!m_bDisplay) {
        return 49;
    }
    int nRet = CShowRect::Refresh();
    if (nRet != 0) {
        return nRet;
    }
    nRet = TestDDraw();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][DDraw,Refresh] Warning==>ShowRectID:%x,Time:%d,Info:TestDDraw Failed %d!",
                    Player(), m_nRegion, NowMs(), nRet);
        return nRet;
    }
    nRet = Draw();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][DDraw,Refresh] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame Failed %d!",
                    Player(), m_nRegion, NowMs(), nRet);
    }
    return nRet;
}
