/* What the player's files share: the log module name and the clock value the
 * player's log lines carry. */
#ifndef RENDIX_VIDEO_PLAYER_VPPLAYERLOG_H
#define RENDIX_VIDEO_PLAYER_VPPLAYERLOG_H

static const char *const kVpMod = "VideoPlayer";

/* Seconds of the local time mod 100, times 1000, plus the milliseconds. */
int VPMicroSec();

#endif
