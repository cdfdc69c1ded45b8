/* What the raw-file replay makes of its type names and durations. */
#ifndef RENDIX_CORE_DEBUG_RDXDBGREPLAY_H
#define RENDIX_CORE_DEBUG_RDXDBGREPLAY_H

/* Decode slots of the replays. */
#define RDX_REPLAY_SLOTS 72
/* Largest compressed frame the raw-file replay hands on: the decode input's limit. */
#define RDX_REPLAY_FRAME_MAX 2097076

typedef struct TRdxReplayCodec {
    int nType;     /* payload type, or the picture type of a raw file */
    int nChannels; /* audio only */
    int nRate;     /* audio only */
    int bRaw;      /* pictures of a fixed size, no index */
    int bAudio;
} TRdxReplayCodec;

/* Exact (case-sensitive) names; false for an unknown or null one. */
bool RdxReplayCodecOf(const char *szName, TRdxReplayCodec *pt);
/* Milliseconds a frame: 0 and anything above 1000 become 40. */
int RdxReplayDuration(int nMs);

#include <stdint.h>

/* The dump replays' millisecond clock; null for the engine's. */
typedef uint64_t (*PFRdxReplayClock)(void);
void RdxReplaySetClock(PFRdxReplayClock pf);
/* Ends every dump replay thread and closes its files. */
void RdxDbgStopReplays();

#endif
