/* The image renderer: each frame goes into a 32-bit video image of the
 * frame's size; its crop is scaled onto a window image of the window's size
 * (in shared memory when the X server takes it), the OSD and the draw
 * callback draw there, and the window image is put into the window. */
#ifndef RENDIX_VIDEO_RENDER_DDRAWSHOWRECT_H
#define RENDIX_VIDEO_RENDER_DDRAWSHOWRECT_H

#include <vector>

#include "video/render/showrect.h"
#include "x11image.h"

/* A failure of the image layer with no code of its own. */
#define VX_SR_E_FAIL (-1)

/* The player module binds the image layer at its start-up and lets it go at
 * its clean-up; without it the renderer cannot start (44). */
void VPDDrawStartup();
void VPDDrawCleanup();

class CDDrawShowRect : public CShowRect {
public:
    explicit CDDrawShowRect(TVPRegionParam *pRegion);
    ~CDDrawShowRect() override;

    int Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow) override;
    int Uninit() override;
    int InputFrame(__tVXFrameInfo *pFrame, int nFlag) override;
    int Refresh() override;

    /* For the tests: the video image and whether the window image is shared. */
    const std::vector<uint8_t> &VideoSurface() const { return m_vVideo; }
    bool WindowSurfaceShared() const { return m_wndImage.Shared(); }
    int VideoSurfaceBuilds() const { return m_nVideoBuilds; }
    /* 1 the last frame waited for a vertical blank, 0 it could not, -1 none asked. */
    int LastVBlank() const { return m_nLastVBlank; }

private:
    int CreateWindowedDisplay(TPortWnd hWnd);
    int TestDDraw();
    void ReleaseDDraw();
    int CreateVideoSurface(int nWidth, int nHeight);
    int CreateWndSurface(TPortWnd hWnd);
    int DrawFrameToSurface(__tVXFrameInfo *pFrame);
    void DrawColorBar();
    void FillVideo(uint32_t dwValue);
    int Draw();

    bool m_bDisplay;
    CPortImage m_wndImage;
    std::vector<uint8_t> m_vVideo;
    int m_nVideoBuilds;
    int m_nLastVBlank;
    bool m_bVBlankLogged;
};

#endif
