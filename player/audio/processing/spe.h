/* The noise suppressor's flat interface: 16-bit mono PCM at 8000, 16000 or
 * 32000 Hz in frames of any length up to 64 ms, buffered into 10 ms blocks
 * for the block processor (nsxcore.h). All memory of an instance comes from
 * its own arena; nothing is allocated after SpeOpen. One instance per thread. */
#ifndef RENDIX_AUDIO_PROCESSING_SPE_H
#define RENDIX_AUDIO_PROCESSING_SPE_H

#include <stdint.h>

#define SPE_ERR_OPEN_ARG 0x08800001
#define SPE_ERR_ALLOC 0x08800004
#define SPE_ERR_ARENA 0x08800006
#define SPE_ERR_PROCESS_ARG 0x08800009
#define SPE_ERR_CLOSE_FREE 0x0880000e
#define SPE_ERR_CLOSE_ARENA 0x0880000f
#define SPE_ERR_FORMAT 0x08800012
#define SPE_ERR_BLOCK 0x08800013
#define SPE_ERR_CLOSE_ARG 0x08800014
#define SPE_ERR_FRAME 0x08800016
#define SPE_ERR_RATE 0x08800018
#define SPE_ERR_MODE 0x08800019

#define SPE_RING_SAMPLES 2560
#define SPE_ARENA_SIZE 104400
#define SPE_MAX_FRAME_MS 64

typedef struct TSpeParam {
    int32_t nSize;        /* sizeof(TSpeParam) */
    int32_t nFrameLen;    /* samples, 1 up to 64 ms */
    int32_t nSampleRate;  /* 8000, 16000 or 32000 */
    int32_t nBits;        /* 16 */
    int32_t nChannels;    /* 1 */
    int32_t nReserved;
} TSpeParam;
static_assert(sizeof(TSpeParam) == 24, "six 32-bit fields");

typedef struct TSpeFrame {
    int32_t nSize;          /* sizeof(TSpeFrame) */
    const int16_t *psIn;    /* one frame */
    int32_t nInBytes;       /* not read */
    int16_t *psOut;         /* one frame */
    int32_t nOutBytes;      /* not read */
    int32_t nMode;          /* 0 (none) to 4 (strongest) */
    int32_t nReserved;
} TSpeFrame;

typedef struct TSpeResult {
    int32_t nSize;     /* sizeof(TSpeResult) */
    int32_t nOutBytes; /* 2 x frame length */
} TSpeResult;

typedef struct TSpe TSpe;

/* 0 and the instance in *pptSpe, or an SPE_ERR_ code with nothing kept.
 * pReserved must be given and is not read. */
int SpeOpen(TSpe **pptSpe, const TSpeParam *ptParam, void *pReserved);
/* Consumes one frame and writes one frame, which lags the input by whole
 * blocks (plus one block when the frame is not a whole number of 10 ms).
 * After SPE_ERR_BLOCK the instance is to be closed and opened again. */
int SpeProcess(TSpe *ptSpe, const TSpeFrame *ptFrame, TSpeResult *ptResult);
int SpeClose(TSpe *ptSpe);

/* Tests only: the next opens make an arena of this size (0: the usual), to
 * show what running out of arena does. */
void SpeTestSetArenaSize(int32_t nSize);

#endif
