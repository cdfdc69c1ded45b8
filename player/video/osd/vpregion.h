/* The display settings of one region of a video player; the region's
 * renderer keeps a pointer to its record and reads it while it draws. */
#ifndef RENDIX_VIDEO_OSD_VPREGION_H
#define RENDIX_VIDEO_OSD_VPREGION_H

#include "rdxdrawctx.h"
#include "vxosdconfig.h"

#include <stdint.h>

typedef PFVXDrawCallBack PFVPDrawCallBack;

struct TVPRect {
    int32_t nLeft;
    int32_t nTop;
    int32_t nRight;
    int32_t nBottom;
};

struct TVPRegionParam {
    int32_t nPlayerNo;
    PFVPDrawCallBack pfDrawCallBack;
    void *pDrawUser;
    unsigned long hWnd; /* X11 window */
    int32_t nResetValue; /* 255 after reset */
    int32_t nContrast;   /* 0..128, 64 neutral */
    int32_t nBrightness;
    int32_t nSaturation;
    int32_t nHue;
    int32_t nRotateAngle; /* 0, 90, 180, 270 */
    TVPRect rcSrcCap;     /* all 0: the whole picture */
    int32_t ClrWndMode;   /* 0..4 */
    int32_t nOsdPos[4];
    int32_t nOsdBufCap;
    unsigned char *pOsdBmp; /* second copy of pOsdBuf */
    int32_t nOsdOn;
    unsigned char *pOsdBuf; /* owned */
    int32_t nOsdReset;      /* the renderer rebuilds its OSD when 1 */
    int32_t vb;
    int32_t nDispBufCount; /* 1..15 */
    int32_t nPreBufCount;
    int32_t MutliRender;
    int32_t BackBufSize;
    int32_t Zoomsmooth;
    int32_t FourceLiner;
    int32_t nOsdType; /* 0 none, 1 bitmap, 2 text */
    VX_OSD_MODECONFIG stOsdConfig;
    char szOsdFontPath[VX_OSD_FONTPATH_MAX + 1];
    int32_t nFecSaveReq;
};

/* Copies a caller's OSD configuration into the region, with its font path in
 * the region's own field so that the copy outlives the caller's string.
 * 0, 54 for a record of another size, 11 for a font path longer than 512
 * characters (the region keeps its previous configuration in both cases). */
int VPRegionCopyOsdConfig(TVPRegionParam *pRegion, const VX_OSD_MODECONFIG *pConfig);

#endif
