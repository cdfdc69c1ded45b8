/* The audio-device layer (librdxsound.so): sound output, sound input and the
 * loopback of what this process renders, on ALSA, or on files for tests.
 *
 * Devices are ALSA PCM names ("default", "hw:0,0", a name of the user's
 * configuration); an empty or null name is "default". An output plays frames
 * of 10 ms in a buffer of six of them. The back-end comes from the setting
 * SCENARA_AUDIO (environment), read at every create and open:
 *   "alsa" (or unset)  ALSA;
 *   "file:<folder>"    outputs append raw PCM to <folder>/<name>.pcm, inputs
 *                      read <folder>/<name>.wav or <folder>/<name>.raw, then
 *                      silence; the devices are "default" and the names that
 *                      SCENARA_AUDIO_DEVICES lists (separated by commas);
 *   "null"             the same devices, output discarded, input silent.
 * The file and null outputs are paced by the clock set with AudDevSetClock,
 * or take every frame at once without one.
 * The file and null inputs deliver in time with that clock (from their open)
 * or as fast as they are read without one.
 * SCENARA_AUDIO_LOOPBACK may name an ALSA capture device (the capture side
 * of a loopback card) that the loopback reads instead of this process's own
 * rendering.
 * The shared-mode ("mix") format of a device is 16-bit at the rate of the
 * setting SCENARA_AUDIO_RATE (48000 when unset) with the device's channel
 * count: ALSA's own (2 where the device takes it), SCENARA_AUDIO_CHANNELS
 * (2 when unset) for the file and null devices. */
#ifndef SCENARA_PORT_AUDIODEV_H
#define SCENARA_PORT_AUDIODEV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AUDDEV_API __attribute__((visibility("default")))

#define AUDDEV_OK 0
#define AUDDEV_ERR_ARG 1         /* null argument, bad format or length */
#define AUDDEV_ERR_NO_DEVICE 2   /* no device of that name, or it went away */
#define AUDDEV_ERR_OPEN 3        /* the device would not open with that format */
#define AUDDEV_NO_ROOM 4         /* no free period yet: try again */
#define AUDDEV_NOT_STARTED 5     /* no format set, or the last one failed */
#define AUDDEV_TIMEOUT 6
#define AUDDEV_SHORT_READ 7      /* stopped with part of a buffer read */
#define AUDDEV_STOPPED 8         /* stopped with nothing read */
#define AUDDEV_SILENT 9          /* loopback: nothing was rendered */
#define AUDDEV_ERR_NO_MEMORY 10
#define AUDDEV_ERR_IO 11

/* Sample widths: 8 (unsigned), 16 and 32 (signed, little-endian). */
typedef struct TAudDevFormat {
    uint32_t dwRate;
    uint16_t wChannels;
    uint16_t wBits;
} TAudDevFormat;

typedef struct TAudDevOut TAudDevOut;
typedef struct TAudDevIn TAudDevIn;
typedef struct TAudDevLoop TAudDevLoop;

/* Levels as the player engine's log: 1 error, 2 warning, 4 information, 8 debug. */
typedef void (*PFAudDevLog)(int nLevel, const char *szText);
AUDDEV_API void AudDevSetLog(PFAudDevLog pfLog);

/* Milliseconds of the file and null back-ends' clock; null: free-running. */
typedef uint64_t (*PFAudDevClock)(void);
AUDDEV_API void AudDevSetClock(PFAudDevClock pfClock);

/* File and null back-ends: the next nCount creates (AUDDEV_ERR_NO_DEVICE),
 * format sets (AUDDEV_ERR_OPEN), writes (AUDDEV_NO_ROOM) or input reads that
 * deliver samples (AUDDEV_SILENT: silence, flagged so) of the device szName
 * give nAnswer; a count of 0 clears the device's script. AUDDEV_ERR_NO_DEVICE
 * also ends an open input paced by the clock: once it has delivered what was
 * due, it has gone away. */
AUDDEV_API int AudDevScript(const char *szName, int nAnswer, int nCount);

/* Each device's name and description, the default first; the callback
 * returns non-zero to go on. */
typedef int (*PFAudDevName)(const char *szName, const char *szDescription, void *pContext);
AUDDEV_API int AudDevListOutputs(PFAudDevName pfName, void *pContext);
AUDDEV_API int AudDevListInputs(PFAudDevName pfName, void *pContext);

/* The shared-mode format of the output (bOutput 1) or input of that name;
 * AUDDEV_ERR_NO_DEVICE when there is no such device. */
AUDDEV_API int AudDevMixFormat(const char *szName, int bOutput, TAudDevFormat *ptFormat);

/* An output of that name, without format yet; AUDDEV_ERR_NO_DEVICE when
 * there is no such device. */
AUDDEV_API int AudDevOutCreate(const char *szName, TAudDevOut **ppOut);
/* Opens, or opens again when it differs, with six periods of 10 ms. */
AUDDEV_API int AudDevOutSetFormat(TAudDevOut *pOut, const TAudDevFormat *ptFormat);
AUDDEV_API int AudDevOutOpen(const char *szName, const TAudDevFormat *ptFormat, TAudDevOut **ppOut);
/* Bytes of one 10 ms frame of the format set; 0 without one. */
AUDDEV_API uint32_t AudDevOutFrameBytes(const TAudDevOut *pOut);
/* One frame (or a whole number of samples up to one), null for silence,
 * without waiting: AUDDEV_OK, AUDDEV_NO_ROOM, AUDDEV_NOT_STARTED or
 * AUDDEV_ERR_NO_DEVICE. */
AUDDEV_API int AudDevOutWrite(TAudDevOut *pOut, const void *pPcm, uint32_t dwBytes);
/* AUDDEV_OK once a frame fits, AUDDEV_TIMEOUT after dwMs. */
AUDDEV_API int AudDevOutWaitRoom(TAudDevOut *pOut, uint32_t dwMs);
/* 1 while the device still plays what it was given, 0 once drained. */
AUDDEV_API int AudDevOutDrainState(TAudDevOut *pOut, int *pnState);
/* Bytes given to the device that it has not played yet. */
AUDDEV_API int AudDevOutQueued(TAudDevOut *pOut, uint32_t *pdwBytes);
/* Software volume: a level 0-65535, or an attenuation in 1/100 dB (-10000
 * to 0); the later call holds. */
AUDDEV_API int AudDevOutSetLevel(TAudDevOut *pOut, uint32_t dwLevel);
AUDDEV_API int AudDevOutSetAttenuation(TAudDevOut *pOut, int32_t nCentiDb);
AUDDEV_API void AudDevOutClose(TAudDevOut *pOut);

/* Input in buffers of dwBufferBytes (a whole number of samples). */
AUDDEV_API int AudDevInOpen(const char *szName, const TAudDevFormat *ptFormat, uint32_t dwBufferBytes, TAudDevIn **ppIn);
/* Fills one buffer: AUDDEV_OK; AUDDEV_TIMEOUT after dwTimeoutMs (the bytes
 * read so far in *pdwBytes; 0 gives what has come without waiting);
 * AUDDEV_SHORT_READ or AUDDEV_STOPPED after AudDevInStop; AUDDEV_SILENT
 * with a scripted silent packet. */
AUDDEV_API int AudDevInRead(TAudDevIn *pIn, void *pBuffer, uint32_t *pdwBytes, uint32_t dwTimeoutMs);
/* From another thread: the read under way ends. */
AUDDEV_API void AudDevInStop(TAudDevIn *pIn);
AUDDEV_API void AudDevInClose(TAudDevIn *pIn);

/* What this process renders to the output szName, in blocks of 10 ms in the
 * rendered format; the tap empties when the format changes. */
AUDDEV_API int AudDevLoopOpen(const char *szOutputName, TAudDevLoop **ppLoop);
/* One block: AUDDEV_OK with its format, AUDDEV_SILENT when less than 10 ms
 * was rendered since the last block, AUDDEV_ERR_ARG when it does not fit. */
AUDDEV_API int AudDevLoopRead(TAudDevLoop *pLoop, void *pBuffer, uint32_t dwCapacity, uint32_t *pdwBytes,
                   TAudDevFormat *ptFormat);
AUDDEV_API void AudDevLoopClose(TAudDevLoop *pLoop);

/* The player engine's binding (its dsound slot) in a Linux shape. The
 * callback gets each output's name as its "GUID text" (the default first,
 * with the empty text), its description and the context; it returns
 * non-zero to go on. DirectSoundCreate opens the named output (null or
 * empty: the default) without format and hands out its TAudDevOut. */
typedef int (*PFAudDevDsEnum)(const char *szGuidText, const char *szDescription, void *pContext);
AUDDEV_API int DirectSoundEnumerateW(PFAudDevDsEnum pfCallback, void *pContext);
AUDDEV_API int DirectSoundCreate(const char *szGuidText, TAudDevOut **ppOut, void *pUnused);

#ifdef __cplusplus
}
#endif

#endif
