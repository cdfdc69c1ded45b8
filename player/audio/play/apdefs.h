// What the play stream and its output devices share: result codes, the
// device operations and their codes, the callbacks the player's caller hands in.
#ifndef RENDIX_AUDIO_PLAY_APDEFS_H
#define RENDIX_AUDIO_PLAY_APDEFS_H

#include <stdint.h>

#include "rdxframe.h"

// Results
#define AP_OK 0
#define AP_ERR_NO_MEMORY 6
#define AP_ERR_NO_DSOUND_DEVICE 12
#define AP_ERR_NULL 36
#define AP_ERR_NO_DEVICE_OPS 5001
#define AP_ERR_PARAM 5002
#define AP_ERR_DEVICE 5008
#define AP_ERR_SHORT 5013
#define AP_ERR_THREAD 5014
#define AP_ERR_DISABLED 5021
// Device write answers besides 0 and AP_ERR_NULL
#define AP_DEV_FULL 6010
#define AP_DEV_BUSY 6013
#define AP_DEV_NONE 6014

// Device kinds
#define AP_DEV_WAVEOUT 0
#define AP_DEV_DSOUND 2
#define AP_DEV_KIND_NONE 5

// Control codes
#define AP_CTRL_VOLUME 0
#define AP_CTRL_THREAD 3
#define AP_CTRL_FORMAT 7 // argument: TAPDevFormat*
#define AP_CTRL_DUMP 10  // argument: file name, or null to stop
// Query codes
#define AP_QUERY_VOLUME 0
#define AP_QUERY_CHANNELS 1
#define AP_QUERY_BITS 4
#define AP_QUERY_RATE 5
#define AP_QUERY_FRAMELEN 6
#define AP_QUERY_DRAIN 8 // 1 while the device still plays what it holds, 0 drained

// The format no frame has: the first frame and a failed open leave it.
#define AP_INVALID_RATE 192001
#define AP_INVALID_CHANNELS 3
#define AP_INVALID_BITS 34

#define AP_LOG_MODULE "AudioPlayer"

// The four values of the format control, in this order.
typedef struct TAPDevFormat {
    uint32_t dwRate;
    uint32_t dwChannels;
    uint32_t dwBits;
    uint32_t dwFrameLen; // bytes of one frame
} TAPDevFormat;

// One set per device kind; each takes the device record first. The control
// argument is the value for volume and thread id, the address otherwise.
typedef struct TAPDevOps {
    int (*pfCreate)(void **ppDev, uint32_t dwThreadId, const char *szName, uint16_t wVolume, int nPort);
    void (*pfFree)(void *pDev);
    // A null frame writes silence.
    int (*pfWrite)(void *pDev, const uint8_t *pbyPcm, uint32_t dwLen);
    int (*pfControl)(void *pDev, int nCode, intptr_t nArg);
    int (*pfQuery)(void *pDev, int nCode, int *pnValue);
} TAPDevOps;

// Called from the play thread with the device lock held.
typedef void (*PFAPClockCB)(uint32_t dwClockLow, uint32_t dwClockHigh, void *pContext);
typedef void (*PFAPEosCB)(void *pContext);
typedef void (*PFAPAecCB)(__tVXFrameInfo *ptFrame, void *pContext);

// Bytes of one sample of every channel; 33 is a 32-bit width.
inline uint32_t APSampleBytes(uint32_t dwBits, uint32_t dwChannels)
{
    return dwBits / 8 * dwChannels;
}

inline bool APSameFormat(const TAPDevFormat &tA, const TAPDevFormat &tB)
{
    return tA.dwRate == tB.dwRate && tA.dwChannels == tB.dwChannels && tA.dwBits == tB.dwBits &&
           tA.dwFrameLen == tB.dwFrameLen;
}

// The queries that a device answers from its format: false for other codes.
inline bool APQueryFormat(const TAPDevFormat &t, int nCode, int *pnValue)
{
    switch (nCode) {
    case AP_QUERY_CHANNELS: *pnValue = static_cast<int>(t.dwChannels); return true;
    case AP_QUERY_BITS: *pnValue = static_cast<int>(t.dwBits); return true;
    case AP_QUERY_RATE: *pnValue = static_cast<int>(t.dwRate); return true;
    case AP_QUERY_FRAMELEN: *pnValue = static_cast<int>(t.dwFrameLen); return true;
    default: return false;
    }
}

#endif
