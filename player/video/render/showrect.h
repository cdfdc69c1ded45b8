/* The renderer base: what every kind of renderer shares. The player makes one
 * renderer per region, hands it each frame and calls it under its own lock;
 * the kinds derive from it and keep its slot order. */
#ifndef RENDIX_VIDEO_RENDER_SHOWRECT_H
#define RENDIX_VIDEO_RENDER_SHOWRECT_H

#include <stdint.h>

#include "rdxdrawctx.h"
#include "rdxframe.h"
#include "video/osd/vpregion.h"
#include "x11window.h"

/* Renderer kinds (creation and current kind). */
#define VX_RENDER_D3D 0
#define VX_RENDER_DDRAW 1
#define VX_RENDER_DRAWDIB 2
#define VX_RENDER_D3D_DIRECT 4

/* Target pixel formats. */
#define VX_TARGET_UYVY 0
#define VX_TARGET_YUY2 1
#define VX_TARGET_ARGB 6
#define VX_TARGET_NONE 9

/* Results of the renderers. */
#define VX_SR_OK 0
#define VX_SR_BAD_VALUE 1
#define VX_SR_NO_MEMORY 6
#define VX_SR_FILL_FAILED 22
#define VX_SR_NOT_SUPPORTED 34
#define VX_SR_NULL 36
#define VX_SR_RESTORE_FAILED 43
#define VX_SR_NO_ENTRY 44
#define VX_SR_NO_VIDEO_MEMORY 45
#define VX_SR_EMPTY_RECT 46
#define VX_SR_OSD_EMPTY 64
#define VX_SR_OSD_NO_DC 65
#define VX_SR_OSD_BMP_INVALID 1100
#define VX_SR_NOT_SHOWN 2010
#define VX_SR_MODE_SAME 2011
#define VX_SR_NO_CLIENT_RECT 2035
#define VX_SR_DRAW_FAILED 2201
#define VX_SR_BAD_REGION 2208
#define VX_SR_RING_FULL 3009
#define VX_SR_RING_EMPTY 3010

#define VX_SR_RING_MAX 15
#define VX_SR_SURFACE_SHOWN 4

/* Save requests the debug commands set in the region. */
#define VX_SR_SAVE_OSD_TEXT 1
#define VX_SR_SAVE_OSD_BLEND 4

#define VX_BMP_HEADER 54

class CShowRect {
public:
    CShowRect(TVPRegionParam *pRegion, int nCreateKind);
    virtual ~CShowRect();

    virtual int InputFrame(__tVXFrameInfo *pFrame, int nFlag);
    virtual int RenderAFrame(int bTakeNext, int bPresent);
    virtual int Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow);
    virtual int ReleaseIfWnd(TPortWnd hWnd);
    virtual int Uninit();
    virtual int Refresh();
    virtual int SetOsdParam(const void *pOsd, int bOn);
    virtual int SetOsdParamEx(const VX_OSD_MODECONFIG *pConfig);
    virtual int SetColor(int nBrightness, int nContrast, int nSaturation, int nHue);
    virtual int SetRotateAngle(int nAngle);
    virtual int SetClrWndMode(int nMode);
    virtual int SetDrawCallBack(PFVXDrawCallBack pfCallBack, void *pUser);
    virtual int DestroyVertexBuffer();

    int GetColor(int *pnBrightness, int *pnContrast, int *pnSaturation, int *pnHue);
    int SetSrcCapRatio(int nWidth, int nHeight);
    int iGetBackSize(TPortWnd hWnd, int *pnWidth, int *pnHeight);

    int GetSurWriteId();
    void AddSurWriteId();
    int GetSurReadId();
    void AddSurReadId();
    int GetShownSurId();
    void SetShownSurId(int nId);
    void ResetSurIds();
    int SurfaceSum() const { return m_nSurSum; }
    void SetRingSize(int nSize);

    /* One frame of the renderer's frame size into pDst (nPitch bytes a row)
     * in the target format; bFlip writes the rows bottom-up. */
    int ConvertI420(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip);
    int ConvertNV12(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip);
    int ConvertYUY2(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip);
    int ConvertRGB24(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip);
    int ConvertARGB(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip);
    /* The conversion for the frame's picture format; 1 for another format. */
    int ConvertFrame(const __tVXFrameInfo *pFrame, uint8_t *pDst, int nPitch, int bFlip);

    int CreateOsd(const VX_OSD_MODECONFIG *pConfig, int nWndWidth, int nWndHeight);
    int TransferOsdRect(const TPortRect *prcOsd, TPortRect *prcOut, const TPortRect *prcDst, const TPortRect *prcSrc);
    /* Draws the region's OSD over the picture in the canvas: black OSD
     * pixels leave the picture, the others replace it. */
    int OsdModeAlpha(TVXDrawContext *pCanvas, const TPortRect *prcDst, const TPortRect *prcSrc);

    /* Read access for the player and the tests. */
    int RegionId() const { return m_nRegion; }
    int IsShown() const { return m_bShow; }
    int CurrentKind() const { return m_nCurKind; }
    int CreateKind() const { return m_nCreateKind; }
    int TargetFormat() const { return m_nTargetFormat; }
    int FramesShown() const { return m_nFramesShown; }
    const TPortRect &DrawRect() const { return m_rcDraw; }
    void GetSrcCap(float *pfLeft, float *pfTop, float *pfRight, float *pfBottom) const;
    const uint8_t *OsdCanvas() const { return m_pOsdBuf; }
    int OsdCanvasWidth() const { return m_nOsdWidth; }
    int OsdCanvasHeight() const { return m_nOsdHeight; }
    /* The player shows or hides a region without making its renderer again. */
    void SetShow(int bShow) { m_bShow = bShow; }
    /* Test hook: the current kind, as a derived kind's Init sets it. */
    void SetCurrentKind(int nKind) { m_nCurKind = nKind; }

protected:
    /* Base checks shared by InputFrame, RenderAFrame and Refresh. */
    int ReadDrawRect(const char *szFailLog, const char *szEmptyLog);
    int Player() const { return m_pRegion != nullptr ? m_pRegion->nPlayerNo : -1; }
    void CapBackBuf(int *pnRight, int *pnBottom) const;
    /* Writes a BMP file image to the debug-file folder under the name. */
    static bool SaveDebugBmp(const char *szName, const uint8_t *pImage, size_t nBytes);

    CPortDisplay m_display;

    int m_nRegion;
    float m_fSrcLeft, m_fSrcTop, m_fSrcRight, m_fSrcBottom;
    int m_nFrameWidth, m_nFrameHeight;
    int m_nClientWidth, m_nClientHeight;
    int m_nBackWidth, m_nBackHeight;
    int m_bShow;
    TPortRect m_rcDraw;
    int m_nSurWrite, m_nSurRead, m_nSurSum;
    int m_anSurState[VX_SR_RING_MAX];
    int m_nFramesShown;
    int m_nTargetFormat;
    int m_nSurFormat;
    int m_nCurKind, m_nCreateKind;
    TVPRegionParam *m_pRegion;
    int m_nLastPresent;
    int m_nRingSize;

    uint8_t *m_pOsdBuf;
    int m_nOsdWidth, m_nOsdHeight;
    size_t m_nOsdBufSize;
    int m_nOsdTextWidth, m_nOsdTextHeight;
    int m_nOsdBuildWidth, m_nOsdBuildHeight;
    int m_nOsdWndWidth, m_nOsdWndHeight;
};

#endif
