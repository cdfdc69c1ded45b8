/* Gain control for captured speech: a fixed digital compressor with a noise
 * gate and a limiter. Quiet speech is raised by the preset's compression
 * gain, loud speech is pulled toward the preset's target level, and no
 * sample clips. 16-bit mono or interleaved stereo at 8000, 16000 or
 * 32000 Hz, frames of up to 64 ms; the work runs in 10 ms blocks, so a frame
 * that is not a whole block comes out one block late. One instance per
 * thread; nothing is allocated after AgcOpen. */
#ifndef RENDIX_AUDIO_PROCESSING_AGC_H
#define RENDIX_AUDIO_PROCESSING_AGC_H

#include <stdint.h>

#define AGC_ERR_OPEN_ARG 0x08a00001
#define AGC_ERR_ALLOC 0x08a00004
#define AGC_ERR_ARENA 0x08a00006
#define AGC_ERR_PROCESS_ARG 0x08a00009
#define AGC_ERR_FREE 0x08a0000e
#define AGC_ERR_DESTROY 0x08a0000f
#define AGC_ERR_FORMAT 0x08a00012
#define AGC_ERR_BLOCK 0x08a00013
#define AGC_ERR_CLOSE_ARG 0x08a00014
#define AGC_ERR_FRAME 0x08a00016
#define AGC_ERR_PRESET 0x08a0001a

#define AGC_PRESETS 5
#define AGC_MAX_FRAME_MS 64

typedef struct TAgcParam {
    int32_t nSize;        /* sizeof(TAgcParam) */
    int32_t nFrameLen;    /* samples per channel */
    int32_t nSampleRate;  /* 8000, 16000 or 32000 */
    int32_t nBits;        /* 16 */
    int32_t nChannels;    /* 1, or 2 interleaved */
    int32_t nPreset;      /* 0 to 4 */
    int32_t nReserved;
} TAgcParam;
static_assert(sizeof(TAgcParam) == 28, "seven 32-bit fields");

typedef struct TAgcFrame {
    int32_t nSize;           /* sizeof(TAgcFrame) */
    const int16_t *psInput;  /* nFrameLen x channels samples */
    int32_t nInputLen;       /* bytes; not read */
    int16_t *psOutput;       /* room for nFrameLen x channels samples */
    int32_t nOutputLen;      /* bytes; not read */
    int32_t nReserved;
} TAgcFrame;

typedef struct TAgcResult {
    int32_t nSize;      /* sizeof(TAgcResult) */
    int32_t nOutBytes;  /* 2 x frame x channels */
    int32_t anReserved[2];
} TAgcResult;
static_assert(sizeof(TAgcResult) == 16, "four 32-bit fields");

typedef struct TAgc TAgc;

/* 0 and the instance in *pptAgc, or an AGC_ERR_ code with nothing kept.
 * pMem must not be null and is read for nothing else. */
int AgcOpen(TAgc **pptAgc, const TAgcParam *ptParam, void *pMem);
/* One frame in, one frame out: 0 or an AGC_ERR_ code. At a rate other than
 * 8000, 16000 or 32000 every block fails with AGC_ERR_BLOCK; after a failure
 * the caller closes the instance. */
int AgcProcess(TAgc *ptAgc, const TAgcFrame *ptFrame, TAgcResult *ptResult);
int AgcClose(TAgc *ptAgc);

#endif
