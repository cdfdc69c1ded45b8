/* The echo canceller's flat interface: 16-bit mono at 16 kHz, capture and
 * reference frames of 1 to 64 ms, buffered into 160-sample blocks for the
 * core (five 32-sample sub-blocks each) and the stages behind it (noise
 * suppressor, digital gain, equaliser). All memory of an instance comes from
 * its own 160000-byte arena; nothing is allocated after AecmOpen. One
 * instance per thread; every function returns 0 or an AECM_ERR_ code. */
#ifndef RENDIX_AUDIO_PROCESSING_AECM_H
#define RENDIX_AUDIO_PROCESSING_AECM_H

#include <stdint.h>

#define AECM_ERR_OPEN_ARG 0x08100001
#define AECM_ERR_RATE 0x08100002
#define AECM_ERR_FRAME 0x08100003
#define AECM_ERR_ARENA 0x08100004
#define AECM_ERR_ALLOC_INSTANCE 0x08100005
#define AECM_ERR_ALLOC_FAR 0x08100006
#define AECM_ERR_ALLOC_NEAR 0x08100007
#define AECM_ERR_ALLOC_OUT 0x08100008
#define AECM_ERR_ALLOC_CORE 0x08100009
#define AECM_ERR_UNWIND_OUT 0x0810000c
#define AECM_ERR_UNWIND_NEAR 0x0810000d
#define AECM_ERR_UNWIND_FAR 0x0810000e
#define AECM_ERR_UNWIND_ARENA 0x0810000f
#define AECM_ERR_PLAY_ARG 0x08100014
#define AECM_ERR_PRE_DELAY 0x08100015
#define AECM_ERR_PROCESS_ARG 0x08100016
#define AECM_ERR_GAIN 0x08100017
#define AECM_ERR_GET_STATUS_ARG 0x08100018
#define AECM_ERR_VERSION_RATE 0x08100019
#define AECM_ERR_VERSION_BUFFER 0x0810001a
#define AECM_ERR_CLOSE_ARG 0x0810001b
#define AECM_ERR_CLOSE_CORE 0x0810001c
#define AECM_ERR_CLOSE_OUT 0x0810001d
#define AECM_ERR_CLOSE_NEAR 0x0810001e
#define AECM_ERR_CLOSE_FAR 0x0810001f
#define AECM_ERR_CLOSE_ARENA 0x08100020
#define AECM_ERR_SET_STATUS_ARG 0x08100021
#define AECM_ERR_SWITCH 0x08100022 /* + 0 to 4: the first to fifth switch */
#define AECM_ERR_NS_MODE 0x08100027
#define AECM_ERR_LEVEL 0x08100028

#define AECM_ARENA_SIZE 160000
#define AECM_BUF_SAMPLES 10000
#define AECM_MAX_FRAME_MS 64
#define AECM_RATE_KHZ 16
#define AECM_VERSION_MIN 128
#define AECM_DELAY_HISTORY 10
#define AECM_OVERFLOW 100

typedef struct TAecmStatus {
    int16_t sEcho;      /* echo cancellation, 0 or 1 */
    int16_t sNs;        /* noise suppression, 0 or 1 */
    int16_t sGain;      /* digital gain, 0 or 1 */
    int16_t sEq;        /* equaliser, 0 or 1 */
    int16_t sDelayComp; /* delay compensation, 0 or 1 */
    int16_t sReserved;  /* not read */
    int16_t sNsMode;    /* 0 to 3 */
    int16_t sLevel;     /* 0 to 3, kept and reported only */
} TAecmStatus;
static_assert(sizeof(TAecmStatus) == 16, "eight 16-bit fields");

typedef struct TAecmParam {
    int16_t sCaptureMs;   /* 1 to 64 */
    int16_t sReferenceMs; /* 1 to 64 */
    int32_t nRateKhz;     /* 16 */
    TAecmStatus *ptStatus; /* read by AecmGetStatus and AecmSetStatus only */
} TAecmParam;

typedef struct TAecmFrame {
    const int16_t *psIn; /* one capture frame */
    int32_t nLen;        /* not read */
    int16_t *psOut;      /* one capture frame is written */
} TAecmFrame;

typedef struct TAecmPlaySig {
    const int16_t *psFar; /* one reference frame */
    int32_t nLen;         /* not read */
    int32_t nPreDelay;    /* samples; the two are added and applied on the first call only */
    int32_t nPreDelayExtra;
    int32_t nOverflow;    /* set to AECM_OVERFLOW when the oldest frame was dropped; never cleared */
} TAecmPlaySig;

typedef struct TAecm TAecm;

/* pMem must be given and is not read. Defaults: echo cancellation and noise
 * suppression on, the rest off, mode 0, level 1. */
int AecmOpen(TAecm **pptAecm, const TAecmParam *ptParam, void *pMem);
int AecmGetStatus(const TAecm *pt, TAecmParam *ptParam);
/* The version text and its length in characters; the buffer must hold
 * AECM_VERSION_MIN bytes. */
int AecmGetVersion(char *pchBuf, uint32_t dwBufLen, uint32_t *pdwTextLen, int32_t nRateKhz);
/* Stores the fields in order and stops at the first bad one, so those
 * before it stay stored. Applies from the next block. */
int AecmSetStatus(TAecm *pt, const TAecmParam *ptParam);
/* Appends one reference frame; call it before AecmProcess with the
 * matching capture frame. */
int AecmPlaySigSet(TAecm *pt, TAecmPlaySig *ptSig);
/* Appends one capture frame, processes every whole block for which the
 * reference is buffered, and writes one capture frame of output. */
int AecmProcess(TAecm *pt, const TAecmFrame *ptFrame);
int AecmClose(TAecm *pt);

/* Tests only. The next opens make an arena of this size (0: the usual; a
 * negative size makes creation fail). */
void AecmTestSetArenaSize(int32_t nSize);
/* Arena bytes that the first nAllocs allocations of an open consume. */
int32_t AecmTestArenaNeed(int nAllocs);
/* Overrides the current delay estimate, as the block loop sets it. */
void AecmTestSetDelayEstimate(TAecm *pt, int16_t sEstimate);

typedef struct TAecmTestView {
    int32_t nFarUnread;
    int32_t nNearUnread;
    int32_t nOutUnread;
    int32_t nNoiseResets;
    int16_t sEstimate;
    int16_t sApplied;
    int16_t sConfirm;
    int16_t sRestart;
    int16_t asHistory[AECM_DELAY_HISTORY];
    int16_t sAdaptCount; /* the core's convergence counter */
} TAecmTestView;
void AecmTestInspect(const TAecm *pt, TAecmTestView *ptView);
/* The instance's core, for its own test seams. */
struct TAecCore *AecmTestCore(TAecm *pt);

#endif
