/* The back-buffer size a video device needs for a window: that of the
 * monitor showing it, the whole screen when the window is larger than its
 * monitor or on none, then the back-buffer limit (1: 1920 x 1080, 2: 1280 x 720). */
#ifndef RENDIX_VIDEO_CODEC_VXBACKBUF_H
#define RENDIX_VIDEO_CODEC_VXBACKBUF_H

#include "x11window.h"

void VxLimitBackBuffer(int nLimit, int *pnWidth, int *pnHeight);

/* The monitor's own size (before the limit) in *pnMonW, *pnMonH when given;
 * false when the window cannot be read. */
bool VxBackBufferSize(CPortDisplay *pDisplay, TPortWnd hWnd, int nLimit, int *pnWidth, int *pnHeight,
                      int *pnMonW = nullptr, int *pnMonH = nullptr);

/* The accelerated decoder's rule: as above, but a window on no monitor gets
 * the screen's height and, of the screen's width beyond the primary monitor
 * and the primary's own width, the larger when the first one is. */
bool VxDecoderBackBufferSize(CPortDisplay *pDisplay, TPortWnd hWnd, int nLimit, int *pnWidth, int *pnHeight);

#endif
