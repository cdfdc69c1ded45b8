/* The back buffer a device needs to show pictures anywhere on the window's
 * monitor, so that a window made larger or moved keeps its device. */
#ifndef RENDIX_VIDEO_PORT_BACKBUFSIZE_H
#define RENDIX_VIDEO_PORT_BACKBUFSIZE_H

#include "x11window.h"

/* Limit 1 turns a size beyond 1920 x 1080 (either side) into 1920 x 1080,
 * 2 one beyond 1280 x 720 into 1280 x 720; any other value keeps it. */
void VxLimitBackBuf(int nLimit, int *pnWidth, int *pnHeight);

/* The size of the monitor that shows most of the window, or of the whole
 * screen when the window is larger than that monitor; false when no monitor
 * shows it. */
bool VxMonitorOrScreen(CPortDisplay &tDisplay, TPortWnd hWnd, int *pnWidth, int *pnHeight);

/* VxMonitorOrScreen; on no monitor the screen's height, and its width beyond
 * the primary monitor when that part is the wider, else the primary's width.
 * Then the limit. false when the window cannot be read. */
bool VxWindowBackBufSize(CPortDisplay &tDisplay, TPortWnd hWnd, int nLimit, int *pnWidth, int *pnHeight);

#endif
