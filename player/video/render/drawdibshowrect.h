/* The software renderer: each frame becomes one bottom-up 32-bit picture of
 * the frame's size; its crop is scaled to the window's size on a canvas, the
 * OSD and the draw callback draw on that canvas, and one put shows it. It
 * needs no graphics device, so the player falls back to it. */
#ifndef RENDIX_VIDEO_RENDER_DRAWDIBSHOWRECT_H
#define RENDIX_VIDEO_RENDER_DRAWDIBSHOWRECT_H

#include <vector>

#include "video/render/showrect.h"

class CDrawDibShowRect : public CShowRect {
public:
    explicit CDrawDibShowRect(TVPRegionParam *pRegion);
    ~CDrawDibShowRect() override;

    int Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow) override;
    int Uninit() override;
    int InputFrame(__tVXFrameInfo *pFrame, int nFlag) override;
    int Refresh() override;

    /* The last picture, bottom row first, for the tests. */
    const std::vector<uint8_t> &Picture() const { return m_vFrame; }

private:
    int ResetDrawDib(int nWidth, int nHeight);
    int Draw(const uint8_t *pBuffer, const TPortRect &rcDraw);
    void DrawColorBar(int nWidth, int nHeight);
    void FillColor(int nWidth, int nHeight, uint8_t byRed, uint8_t byGreen, uint8_t byBlue);

    /* The picture's header: width, height (positive: bottom-up), 32 bits. */
    int32_t m_nDibWidth;
    int32_t m_nDibHeight;
    uint32_t m_dwDibImage;
    bool m_bOpen;
    std::vector<uint8_t> m_vFrame;
    std::vector<uint8_t> m_vCanvas;
};

#endif
