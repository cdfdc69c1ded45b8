/* A frame's say in when its render thread draws: a frame without a rate is
 * drawn at once, a new rate moves the thread's timer registration. */
#ifndef RENDIX_VIDEO_PLAYER_VPPACING_H
#define RENDIX_VIDEO_PLAYER_VPPACING_H

#include <stdint.h>

#include "vxvtimer.h"

#define VP_DEFAULT_FRAME_RATE 25

/* *pnRecordRate is the rate the thread is registered for and is updated.
 * 1 when done (or nothing to do); 0 when the wake-up could not be posted or
 * the timer refused the new interval. */
int VpPaceRenderThread(CvxvVideoTimer *pTimer, uint32_t dwThreadId, int32_t *pnRecordRate, int nFrameRate);

#endif
