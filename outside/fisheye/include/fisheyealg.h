/* The fisheye correction library the engine loads from its own folder
 * (libfisheye.so), and the engine's wrappers of the same names. Pictures are
 * I420 with the luma pitch equal to the width. An instance turns each picture
 * into the views of its install and display type and hands every view, with
 * its outline in the source picture, to the view's callback on a thread of
 * its own. Results: 0, else one of FEC_ALG_ERR_*. */
#ifndef SCENARA_OUTSIDE_FISHEYEALG_H
#define SCENARA_OUTSIDE_FISHEYEALG_H

#include <stdint.h>

#define FEC_ALG_VIEW_MAX 9
#define FEC_ALG_POINTS 4 /* outline corners per view */

#define FEC_ALG_ERR_HANDLE 1
#define FEC_ALG_ERR_PARAM 2
#define FEC_ALG_ERR_STATE 3
#define FEC_ALG_ERR_MEMORY 4
#define FEC_ALG_ERR_FILE 5

#ifdef __cplusplus
extern "C" {
#endif

/* An outline point in 1/10000 of the picture's width and height. */
typedef struct tagFECPoint {
    int32_t nX;
    int32_t nY;
} tagFECPoint;

/* Passed through from the caller's preset parameter. */
typedef struct tagFECPtzPresetInfo {
    int32_t anValue[10];
} tagFECPtzPresetInfo;

typedef struct tagFECCoordOffset {
    int32_t anOffset[4];
    int32_t nType;
    uint8_t byteSpeed;
} tagFECCoordOffset;

/* A corrected view: its I420 picture and its outline points. */
typedef void (*PFFecAlgView)(int nView, const uint8_t *pPicture, int nWidth, int nHeight, const tagFECPoint *pPoints,
                             int nPoints, void *pUser);

/* Preset commands: 0 none, 1 read the view's crop into the info (x, y, w, h
 * in 1/10000), 2 move the crop to the info's x and y. */
#define FEC_PRESET_NONE 0
#define FEC_PRESET_GET 1
#define FEC_PRESET_MOVE 2

/* Windows an install and display type need (the uncorrected picture counts
 * as one when it is shown), 0 for a pair that does not exist. */
static inline int FecAlgWindows(int nInstall, int nDisplay)
{
    static const int8_t s_aWnd[3][14] = {
        {1, 0, 1, 1, 2, 4, 4, 9, 0, 0, 2, 4, 7, 9},
        {1, 1, 0, 0, 0, 4, 4, 9, 4, 9, 0, 0, 0, 0},
        {1, 0, 1, 1, 0, 4, 4, 9, 0, 0, 2, 4, 7, 9},
    };
    if (nInstall < 0 || nInstall > 2 || nDisplay < 0 || nDisplay > 13) {
        return 0;
    }
    return s_aWnd[nInstall][nDisplay];
}

/* 1 when the display type shows the uncorrected picture beside the views. */
static inline int FecAlgHasMain(int nInstall, int nDisplay)
{
    return nInstall >= 0 && nInstall <= 2 && (nDisplay == 0 || nDisplay == 6 || nDisplay == 7);
}

#ifndef FEC_ALG_API
#define FEC_ALG_API __attribute__((visibility("default")))
#endif

FEC_ALG_API int fisheye_alg_create(void **ppHandle);
/* pfCallback is a PFFecAlgView. */
FEC_ALG_API int fisheye_alg_callback_init(void *hHandle, int nView, void *pfCallback, void *pUser);
FEC_ALG_API int fisheye_alg_init(void *hHandle, int nInstall, int nDisplay, int nWidth, int nHeight);
/* The view arguments are tagFECCoordOffset pointers, null beyond the views. */
FEC_ALG_API int fisheye_alg_process(void *hHandle, void *pPicture, int nWidth, int nHeight, void *pView0, void *pView1,
                                    void *pView2, void *pView3, void *pView4, void *pView5, void *pView6, void *pView7,
                                    void *pView8);
/* pInfo is a tagFECPtzPresetInfo. */
FEC_ALG_API int fisheye_alg_set_preset(void *hHandle, int nView, int nCommand, void *pInfo);
/* The view's latest picture as a 24-bit BMP. */
FEC_ALG_API int fisheye_alg_screenshot(void *hHandle, int nView, const char *szPath);
/* Stops the algorithm (a view being delivered may still arrive); init again to restart. */
FEC_ALG_API int fisheye_alg_close(void *hHandle, int nArg);
/* Waits for the delivery thread: never call it from a view callback or while
 * holding a lock that a view callback takes. */
FEC_ALG_API int fisheye_alg_destroy(void *hHandle);

/* Test seam of this library, not of the engine's wrappers: the next nCount
 * calls of one entry (FEC_ALG_SCRIPT_*), on any instance, answer nCode and do
 * nothing else. nCount 0 ends a script. */
#define FEC_ALG_SCRIPT_CALLBACK_INIT 0
#define FEC_ALG_SCRIPT_INIT 1
#define FEC_ALG_SCRIPT_PROCESS 2
FEC_ALG_API int fisheye_alg_script_fail(int nEntry, int nCount, int nCode);

#ifdef __cplusplus
}
#endif

#endif
