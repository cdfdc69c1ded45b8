/* A port's timestamp converter: turns the timestamps a source sends (in any
 * clock) into milliseconds since the source's first frame. */
#ifndef RENDIX_CORE_PROXY_VXTSCONV_H
#define RENDIX_CORE_PROXY_VXTSCONV_H

#include <stdint.h>

#include "rdxrawdata.h"

/* Clock rates: 0 detects ms or 90 kHz from the first two video frames, 1 uses
 * the arrival time, 1000 milliseconds, any other value ticks per second. */
#define VX_TS_RATE_DETECT 0
#define VX_TS_RATE_ARRIVAL 1
#define VX_TS_RATE_MS 1000
#define VX_TS_RATE_90K 90000

#define VX_TS_UNSET (-1LL)

/* A port's three converters, by index. */
#define VXPROXY_TS_AUDIO1 0
#define VXPROXY_TS_AUDIO2 1
#define VXPROXY_TS_VIDEO 2

/* Starts at rate 1000, unset. */
struct TVXTsConv {
    uint32_t dwBase = 0;  /* timestamp of the first frame of the current run */
    int32_t nRate = VX_TS_RATE_MS;
    int64_t llAccum = VX_TS_UNSET;  /* ticks (or ms) since the run began; VX_TS_UNSET before the first frame */
    int64_t llLastOut = 0;          /* last converted value, ms */
    uint32_t dwLastIn = 0;
    uint32_t dwLastSsrc = 0;
};
static_assert(sizeof(TVXTsConv) == 32, "the converter keeps its 32-byte form");

/* Back to the initial state. */
void TsConvInit(TVXTsConv *pt);
/* Back to unset; the rate stays. */
void TsConvReset(TVXTsConv *pt);
bool TsConvIsUnset(const TVXTsConv *pt);

/* Copies ptIn to ptOut with the converted milliseconds in qwRawTimeStamp
 * and dwTimeStamp.
 * bVideo picks the video rules; llDetectValue is what an audio frame takes
 * while the rate is still being detected (the video converter's last output).
 * Returns 0, or 36 for a null argument. */
int TsConvConvert(TVXTsConv *pt, const tagRawData *ptIn, bool bVideo, int64_t llDetectValue, tagRawData *ptOut);

/* An RTP timestamp of the same source in this converter's milliseconds, for
 * mapping it to NTP time; 0 while the rate is not known. */
uint32_t TsConvRtpToMs(const TVXTsConv *pt, uint32_t dwRtp);

/* NTP time (seconds and 32-bit fraction) in milliseconds, the fraction rounded. */
uint64_t VxNtpToMs(uint32_t dwSeconds, uint32_t dwFraction);

#endif
