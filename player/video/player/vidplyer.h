/* One video player slot: the display state of one play port. It keeps 15
 * regions with their settings and renderers (0 the main window, 1..5 extra
 * windows or sub-rectangles, 6..14 the corrected fisheye views), takes
 * decoded frames, hands them to the regions' renderers and replaces a
 * renderer that fails. Every call except construction runs under the
 * player's lock, which the module holds; the player takes no lock itself. */
#ifndef RENDIX_VIDEO_PLAYER_VIDPLYER_H
#define RENDIX_VIDEO_PLAYER_VIDPLYER_H

#include <stdint.h>

#include <mutex>

#include "rdxframe.h"
#include "video/osd/vpregion.h"
#include "video/player/vpfisheye.h"
#include "video/render/showrect.h"
#include "vxosdconfig.h"
#include "x11window.h"

#define VP_REGION_MAX 15
#define VP_PICTURE_REGIONS 6
#define VP_PLAYER_MAX 64

/* Results of the player besides the renderers' own. */
#define VP_OK 0
#define VP_BAD_VALUE 1
#define VP_OSD_TYPE_TAKEN 2
#define VP_NOTHING_TO_REFRESH 2
#define VP_NO_MEMORY 6
#define VP_PATH_TOO_LONG 11
#define VP_FILE_OPEN 24
#define VP_NOT_SUPPORTED 34
#define VP_NULL 36
#define VP_SLOT_IN_USE 39
#define VP_OSD_SIZE 54
#define VP_NO_RENDERER 2002
#define VP_NULL_WINDOW 2040
#define VP_SLOT_FREE 2206
#define VP_BAD_REGION 2208
#define VP_NO_SURFACE 3010

/* The bitmap OSD a caller hands to SetOsdParam: placement, then a BMP file
 * image (14-byte file header, 40-byte info header, 32-bit pixels). */
struct TVPOsdParam {
    int32_t anPos[4];
    int32_t nBmpLen;
    unsigned char *pBmp;
};

class CShowRect;

/* Renderer results that mean "not now": the same renderer gets the next frame. */
bool IsPassingRenderFault(int nRet);

/* Makes a renderer of the given kind (VX_RENDER_*) on a region's record;
 * null when out of memory. Tests put their own in place of the real kinds. */
typedef CShowRect *(*PFVPMakeRenderer)(int nKind, TVPRegionParam *pRegion);

class CVidPlyer {
public:
    CVidPlyer();
    ~CVidPlyer();
    CVidPlyer(const CVidPlyer &) = delete;
    CVidPlyer &operator=(const CVidPlyer &) = delete;

    /* The process-wide draw mode that a new region's renderer takes (the
     * module sets it; 0 GL, 1 XShm, 2 software). */
    static void SetDrawModeAll(int nMode);
    static int DrawModeAll();
    /* Null restores the real renderers. */
    static void SetRendererMaker(PFVPMakeRenderer pfMake);

    /* 39 when the slot is in use; else takes the number (0..63). */
    int Create(int nNumber);
    /* Destroys all renderers, clears the counters and builds region 0's
     * renderer on the window: draw mode, then GL, XShm, software. */
    int Open(TPortWnd hWnd, int nWidth, int nHeight);
    /* Puts the settings of all 15 regions back to their defaults. */
    int ResetRegions();
    /* Releases the devices of regions 0..5 (renderer Uninit); the renderers
     * stay and are rebuilt by the next frame or open. */
    int UninitRenderers();
    /* Destroys every renderer, frees the slot and resets the regions. */
    int Delete();

    int SetShowRect(int nRegion, TPortWnd hWnd, const TPortRect *prcSrc, int bShow);
    int InputFrame(__tVXFrameInfo *pFrame, int nFlag);
    int Render(int bWait, int nFlag);

    /* Prepared surfaces of a region's renderer (regions 0..5), else 0. */
    int GetSurSumNum(int nRegion);
    int Refresh();
    int SetDisplayBuf(int nNum);
    int GetDisplayBuf(int *pnNum, int *pnSurfaces);
    int SetColor(int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue);
    int GetColor(int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation, int *pnHue);
    int VerticalSyncEnable(int nValue);
    /* Region 0's vb itself (not a result code). */
    int GetVerticalSync();
    int SetRotateAngle(int nAngle);
    int ClearWindow(int nMode);
    int ConfigRenderState(int nType, int nValue);
    int SetDrawCallBack(PFVXDrawCallBack pfCallBack, void *pUser);
    int GetPlayedFrames(int *pnFrames);
    int GetPlayedTime(int *pnMs);
    int GetCurrentFrameRate(int *pnRate);

    int SetOsdParam(const TVPOsdParam *pParam, int bOn);
    int SetOsdParamEx(const VX_OSD_MODECONFIG *pConfig);
    /* Writes the stored OSD bitmap to szPath (as given), or to
     * "SaveOsdBuf<player>-<ms>.bmp" in the debug-file folder. */
    int GetOsdParam(const char *szPath, TPortWnd *phWnd, int *pbOn);
    /* The state dump on the console; the OSD bitmap goes to szPath, or to
     * "videoplayosd.bmp" in the debug-file folder. */
    int GetRefState(const char *szPath);

    /* Destroys every renderer of this player that draws into the window. */
    int ReleaseByWnd(TPortWnd hWnd);
    /* Creation kind of region 0's renderer; 2002 without one. */
    int GetDrawMode(int *pnMode);

    /* What the render thread asks between frames. */
    int PreBufCount() const;
    /* Region 0 draws on timer ticks; 0 without a renderer. */
    int MultiRender() const;
    /* Fisheye correction: the library's life cycle for this player. Each
     * takes the fisheye lock; all but Open and CallBack give 2 when
     * correction is not open here. */
    int FecOpen(const TFECParam *pParam, const TFECPtzParam *pPtz);
    int FecCallBack(PFVXVPFecCallBack pfCallBack, void *pUser);
    int FecSetParam(const TFECParam *pParam, TFECPtzParam *pPtz);
    int FecGetParam(TFECParam *pParam, TFECPtzParam *pPtz);
    int FecSnap(int nView, const char *szPath);
    int FecClose();
    /* Called by the library's thread with a corrected view. */
    void FecFrameCallBack(int nView, const uint8_t *pPicture, int nWidth, int nHeight, const tagFECPoint *pPoints,
                          int nPoints);
    /* 0, or 1 after the log line for an unknown pair or a wrong window count. */
    int FecCheckParam(const TFECParam *pParam) const;
    /* The save request of the corrected views (debug command). */
    void SetFecSaveRequest(int nValue);
    int FecSaveRequest() const { return m_nFecSaveReq; }

    int Number() const { return m_nNumber; }
    bool IsCreated() const { return m_nNumber >= 0 && m_nNumber < VP_PLAYER_MAX; }
    int InputFrames() const { return m_nInputFrames; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    /* Read access for the module's tests. */
    CShowRect *Renderer(int nRegion) const;
    const TVPRegionParam *Region(int nRegion) const;

private:
    int ResetShowSur(int nRegion, int nKind, int bSetRect, TPortWnd hWnd, const TPortRect *prcSrc, int nWidth,
                     int nHeight, int bShow);
    int ReplaceFailed(int nRegion, __tVXFrameInfo *pFrame, int nFlag);
    void DestroyRenderer(int nRegion);
    void ResetRegion(int nRegion);
    int CheckSlot(int nRegion) const;
    int WriteOsdBmp(const char *szPath, const char *szFallback);

    TVPRegionParam m_aRegion[VP_REGION_MAX];
    int m_nNumber;
    int m_nWidth, m_nHeight;
    int m_nPlayedFrames;
    int m_nInputFrames;
    int m_nFrameRate;
    uint64_t m_qwFirstTime, m_qwLastTime;
    bool m_bHaveFirst;
    CShowRect *m_apRender[VP_REGION_MAX];
    bool FishEyeProc(__tVXFrameInfo *pFrame);
    bool FecInputFrame(__tVXFrameInfo *pFrame, int nFlag, bool *pbMainOff);
    void FecShowViews(int nFlag);
    int InputFecFrame(int nRegion, int nFlag);
    void DrawFecPoint(int nView, uint8_t *pPicture, int nWidth, int nHeight, const tagFECPoint *pPoints,
                      int nPoints);
    void FecSaveViews();
    int FecStorePtz(const TFECPtzParam *pPtz);
    int FecApplyPreset(TFECPtzParam *pPtzOut);
    /* Closes and destroys the library instance outside the fisheye lock. */
    int FecClear();
    /* What correction keeps between opens (presets, the last size), cleared
     * when the player goes, so that the next player in the slot starts clean. */
    void FecForget();

    /* Fisheye state, guarded by m_mtxFec against the library's thread. */
    std::mutex m_mtxFec;
    void *m_hFec;     /* library handle, null when none */
    int m_nFecHandle; /* the handle as the log lines show it, -1 when none */
    int m_nFecOwner;
    int m_nFecSaveReq;
    bool m_bFecEnabled, m_bFecInit, m_bFecRebuild, m_bFecReinit;
    int m_nFecMain;
    int m_nFecPresetView;
    int m_nFecWidth, m_nFecHeight;
    int m_nFecFrameRate;
    TFECParam m_tFecParam;
    TFECPtzParam m_tFecPtz;
    PFVXVPFecCallBack m_pfFecCallBack;
    void *m_pFecUser;
    TVPFecView m_atFecView[VP_FEC_VIEWS];
    /* Length of the bitmap stored in region 0 (the buffer may be larger). */
    int m_nOsdBmpLen;
};

#endif
