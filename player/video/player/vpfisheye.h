/* The records of a player's fisheye correction: the caller's open and preset
 * parameters and the player's state of the correction library. */
#ifndef RENDIX_VIDEO_PLAYER_VPFISHEYE_H
#define RENDIX_VIDEO_PLAYER_VPFISHEYE_H

#include <stdint.h>

#include "fisheyealg.h"
#include "rdxframe.h"
#include "x11window.h"

#define VP_FEC_VIEWS FEC_ALG_VIEW_MAX

/* Install type, display type, window count and one window per view (X11
 * window ids: natural x86_64 layout). */
typedef struct TFECParam {
    int32_t nInstallType;
    int32_t nDisplayType;
    int32_t nWndNum;
    TPortWnd ahWnd[VP_FEC_VIEWS];
} TFECParam;

/* Preset commands of the views, passed through to the library. */
typedef struct TFECPtzParam {
    int32_t nDrawPoint; /* 1 draws the views' outlines into the main picture */
    int32_t anCmdType[VP_FEC_VIEWS];
    tagFECPtzPresetInfo atInfo[VP_FEC_VIEWS];
    tagFECCoordOffset atOffset[VP_FEC_VIEWS];
} TFECPtzParam;

/* A corrected view: view number, its picture, its outline points. */
typedef void (*PFVXVPFecCallBack)(int nView, __tVXFrameInfo *pFrame, void *pPoints, void *pUser);

/* Results of the correction calls besides the player's. */
#define VP_FEC_NOT_OPEN 2
#define VP_FEC_CREATE_FAIL 2201

struct TVPFecView {
    int nPoints = 0;
    int nPointCap = 0;
    tagFECPoint *pPoints = nullptr;
    uint8_t *pBuf = nullptr;
    int nBufCap = 0; /* pixels */
    __tVXFrameInfo tSub = {};
};

#endif
