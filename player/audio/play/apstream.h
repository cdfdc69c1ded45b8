// The play stream of one audio player port: the PCM ring, the play thread
// that writes it to the output device in 10 ms frames, the audio clock and
// the end-of-stream report. The port's caller serialises these calls; the
// play thread shares the stream through its two locks and never holds both.
#ifndef RENDIX_AUDIO_PLAY_APSTREAM_H
#define RENDIX_AUDIO_PLAY_APSTREAM_H

#include <stdint.h>

#include "audio/play/apdefs.h"
#include "audio/play/apring.h"
#include "rdxlock.h"
#include "ulx/ulxos.h"

#define AP_DEFAULT_DELAY_MS 200
#define AP_MAX_START_DELAY_MS 1200
#define AP_LIMITED_BUFFER_MS 560
#define AP_UNSET_BUFFER_MS 0xFFFFFFFFu
#define AP_MAX_FRAME_LEN 49152

// The play thread's waits; tests put their own in its place.
typedef void (*PFAPSleep)(uint32_t dwMs, void *pContext);

typedef struct TAPStream {
    int nPort;
    int bQuit;
    ULX_TASK_HANDLE hThread;
    int64_t nThreadId; // -1 while there is no thread
    TAPRing tRing;
    int nBufferValue; // kept for the caller, not used for playing
    int bEnabled;
    uint32_t dwRate;
    uint32_t dwChannels;
    uint32_t dwBits;
    CRdxLock cStreamLock; // ring, format, enabled, quit, pause, delays
    int nDevKind;
    uint16_t wVolume;
    void *pDev;
    const TAPDevOps *ptOps;
    char achDevName[256]; // the output named at the last device choice; empty: the default
    CRdxLock cDevLock; // device, callbacks, clock, end of stream
    uint32_t dwStartDelay;
    uint32_t dwPreRoll;
    uint32_t dwMaxBufferMs;
    PFAPAecCB pfAec;
    void *pAecContext;
    uint32_t dwInputFrames;
    uint32_t dwWrittenFrames;
    int bPlaying;
    int bPause;
    PFAPClockCB pfClock;
    void *pClockContext;
    // The clock is qwClockBase plus the samples played since, at dwClockRate.
    uint64_t qwClockBase;
    uint64_t qwClockSamples;
    uint32_t dwClockRate;
    int32_t nLastFrameId;
    int bEos;
    PFAPEosCB pfEos;
    void *pEosContext;
    PFAPSleep pfSleep;
    void *pSleepContext;
} TAPStream;

// Null when memory runs out.
TAPStream *APStreamCreate(int nPort);
// Starts the play thread: AP_OK or AP_ERR_THREAD.
int APStreamInit(TAPStream *ptStream, int bUnlimited);
// Ends the play thread and frees the device; AP_OK.
int APStreamDelete(TAPStream *ptStream);
void APStreamFree(TAPStream *ptStream);

int APStreamInputFrame(TAPStream *ptStream, const __tVXFrameInfo *ptFrame);
// "[port]<what>.FrameId:...,channels:...": the frame's fields in the player's log form.
void APLogFrame(int nLevel, const char *szWhat, int nPort, const __tVXFrameInfo *ptFrame);

// 0 waveOut, 2 DirectSound (szName: the device, null or empty the default).
int APStreamSetDevKind(TAPStream *ptStream, int nKind, const char *szName = nullptr);
int APStreamGetDevKind(TAPStream *ptStream);
// Installs a device set of the caller's own under a kind (tests).
int APStreamSetDevOps(TAPStream *ptStream, const TAPDevOps *ptOps, int nKind);
int APStreamEnableOutput(TAPStream *ptStream, int bEnable);
int APStreamOutputEnabled(TAPStream *ptStream);
int APStreamSetVolume(TAPStream *ptStream, uint16_t wVolume);
int APStreamGetVolume(TAPStream *ptStream, uint16_t *pwVolume);
// Milliseconds held in the ring.
uint32_t APStreamBufferedMs(TAPStream *ptStream);
uint32_t APStreamHeldBytes(TAPStream *ptStream);
int APStreamSetDelay(TAPStream *ptStream, uint32_t dwStartDelay, uint32_t dwMaxBufferMs);
uint32_t APStreamGetDelay(TAPStream *ptStream);
void APStreamSetBufferValue(TAPStream *ptStream, int nValue);
// Also clears the clock.
void APStreamSetClockCB(TAPStream *ptStream, PFAPClockCB pfClock, void *pContext);
uint64_t APStreamGetClock(TAPStream *ptStream);
void APStreamSetEosCB(TAPStream *ptStream, PFAPEosCB pfEos, void *pContext);
int APStreamSetAecCB(TAPStream *ptStream, PFAPAecCB pfAec, void *pContext);
void APStreamSetEos(TAPStream *ptStream);
void APStreamSetPause(TAPStream *ptStream, int bPause);
void APStreamResetBuf(TAPStream *ptStream);
int APStreamSavePcm(TAPStream *ptStream, const char *szFile);
void APStreamSetSleep(TAPStream *ptStream, PFAPSleep pfSleep, void *pContext);

// The play thread and its steps (aptask.cpp).
void *AudPlayTask(void *pParam);
int APSetDevParam(TAPStream *ptStream, const TAPDevFormat *ptFormat);
void APStreamWritePcm2Driver(TAPStream *ptStream, const uint8_t *pbyFrame, const TAPDevFormat *ptFormat);
// Ring bytes of dwMs at the format (whole numbers, as the frame size).
uint32_t APStreamMsBytes(uint32_t dwMs, uint32_t dwRate, uint32_t dwChannels, uint32_t dwBits);

#endif
