/* The video player module's flat calls over its 64 player slots. A player
 * draws decoded pictures into up to 15 regions (0 the main window, 1..5 more
 * windows or parts of the picture, 6..14 the fisheye views); a render thread
 * per opened player, woken by one shared timer at each stream's frame rate,
 * draws queued pictures. Every call returns 0 or one of the codes below;
 * nothing is thrown. Any thread may call; each player has its own lock. */
#ifndef RENDIX_VIDEO_PLAYER_VXVPAPI_H
#define RENDIX_VIDEO_PLAYER_VXVPAPI_H

#include <stdint.h>

#include "rdxdrawctx.h"
#include "rdxexport.h"
#include "rdxframe.h"
#include "video/player/vpfisheye.h"
#include "vxosdconfig.h"

#define VXVP_VERSION 0x01020000

#define VXVP_MAX_PLAYERS 64
#define VXVP_MAX_REGIONS 15

/* Draw modes: the kind of renderer a new region gets first. */
#define VXVP_DRAW_D3D 0
#define VXVP_DRAW_DDRAW 1
#define VXVP_DRAW_DRAWDIB 2

/* Results. */
#define VXVP_OK 0
#define VXVP_ERR_BAD_VALUE 1
#define VXVP_ERR_STATE 2
#define VXVP_ERR_NO_MEMORY 6
#define VXVP_ERR_NOT_SUPPORTED 34
#define VXVP_ERR_NULL 36
#define VXVP_ERR_ALREADY 39
#define VXVP_ERR_OSD_SIZE 54
#define VXVP_ERR_NO_RENDERER 2002
#define VXVP_ERR_NO_CLIENT_RECT 2035
#define VXVP_ERR_STARTED 2204     /* already started, or a slot is in use */
#define VXVP_ERR_NOT_STARTED 2205
#define VXVP_ERR_PLAYER 2206      /* player 64 or more, a free slot, or no free slot */
#define VXVP_ERR_REGION 2208      /* region above 14 */
#define VXVP_ERR_NO_SURFACE 3010

/* A window: the X11 window id. */
typedef unsigned long VXVP_HWND;

typedef struct VXVP_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} VXVP_RECT;

/* A bitmap OSD: where it goes and the BMP file image (a 40-byte info header,
 * 32 bits a pixel). */
typedef struct VXVP_OSD_PARAM {
    int32_t anPos[4]; /* left, top, right, bottom */
    int32_t nBmpLen;
    uint8_t *pBmp;
} VXVP_OSD_PARAM;


RDX_API int VXVP_Startup(void);
RDX_API int VXVP_Cleanup(void);
RDX_API int VXVP_SetDrawMode(int nMode);
/* The kind of region 0's renderer (VXVP_DRAW_*). */
RDX_API int VXVP_GetDrawMode(int nPlayer, int *pnMode);

RDX_API int VXVP_Create(int *pnPlayer);
/* Width 1..6112 and height 1..4096, both even. */
RDX_API int VXVP_Open(int nPlayer, VXVP_HWND hWnd, int nWidth, int nHeight);
RDX_API int VXVP_Close(int nPlayer);
RDX_API int VXVP_Delete(int nPlayer);
/* Lets go of the render devices after the display was lost; the next frame
 * builds them again. */
RDX_API int VXVP_ResetDevice(int nPlayer);
/* An I420 picture of at least width x height x 3 / 2 bytes; a frame rate of
 * 0 draws it at once. */
RDX_API int VXVP_InputVideoData(int nPlayer, __tVXFrameInfo *pFrame, int nFlag);
/* prcSrc may be null (the whole picture); nShow 1 shows, else hides. */
RDX_API int VXVP_SetDisplayRegion(int nPlayer, int nRegion, const VXVP_RECT *prcSrc, VXVP_HWND hWnd, int nShow);

RDX_API int VXVP_Refresh(int nPlayer);
RDX_API int VXVP_SetOsdParam(int nPlayer, const VXVP_OSD_PARAM *pParam, int bOn);
RDX_API int VXVP_SetOsdParamEx(int nPlayer, const VX_OSD_MODECONFIG *pConfig);
/* Writes the stored OSD bitmap to szPath (null: a file in the debug-file
 * folder) and gives region 0's window and OSD state. */
RDX_API int VXVP_GetOsdParam(int nPlayer, const char *szPath, VXVP_HWND *phWnd, int *pnOn);
RDX_API int VXVP_SetDisplayBuf(int nPlayer, int nCount);
RDX_API int VXVP_GetDisplayBuf(int nPlayer, int *pnCount, int *pnSurfaces);
RDX_API int VXVP_SetColor(int nPlayer, int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue);
RDX_API int VXVP_GetColor(int nPlayer, int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation,
                          int *pnHue);
RDX_API int VXVP_VerticalSyncEnable(int nPlayer, int nValue);
/* Region 0's vertical-sync setting itself (or a code). */
RDX_API int VXVP_GetVerticalSync(int nPlayer);
/* 0, 90, 180 or 270. */
RDX_API int VXVP_SetRotateAngle(int nPlayer, int nAngle);
/* 0..4. */
RDX_API int VXVP_ClearWindow(int nPlayer, int nMode);
RDX_API int VXVP_SetDrawCallBack(int nPlayer, PFVXDrawCallBack pfCallBack, void *pUser);
/* Type 0 back-buffer size 0..2, 1 smooth zoom 0/1, 2 forced linear 0/1. */
RDX_API int VXVP_ConfigRenderState(int nPlayer, int nType, int nValue);
RDX_API int VXVP_GetPlayedFrames(int nPlayer, int *pnFrames);
/* Milliseconds from the first frame after open to the last. */
RDX_API int VXVP_GetPlayedTime(int nPlayer, int *pnMs);
RDX_API int VXVP_GetCurrentFrameRate(int nPlayer, int *pnRate);

RDX_API int VXVP_FECOpen(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz);
RDX_API int VXVP_FECCallBack(int nPlayer, PFVXVPFecCallBack pfCallBack, void *pUser);
RDX_API int VXVP_FECSetParam(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz);
RDX_API int VXVP_FECGetParam(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz);
RDX_API int VXVP_FECSnap(int nPlayer, int nView, const char *szPath);
RDX_API int VXVP_FECClose(int nPlayer);

/* Prints the player's settings on the console; szPath takes the OSD bitmap. */
RDX_API int VXVP_GetRefState(int nPlayer, const char *szPath);

/* The separate OSD window is not supported: 34 once the arguments pass. */
RDX_API int VXVP_OsdCreate(int nPlayer, int nWidth, int nHeight);
RDX_API int VXVP_OsdShow(int nPlayer, const void *pBitmap, int nX, int nY, int nWidth, int nHeight, int nAlpha);
RDX_API int VXVP_OsdHide(int nPlayer, int nValue);

RDX_API int VXVP_GetVersion(void);
/* With pnLen the version text's length is written and, with szText, the
 * text (at most 1024 bytes, not terminated). */
RDX_API int VXVP_GetVersionEx(char *szText, int *pnLen);

/* Console commands. */
RDX_API int vphelp(void);
RDX_API int vpgetref(int nPlayer, const char *szPath);
RDX_API int vpsave(int nPlayer, int nValue);

#endif
