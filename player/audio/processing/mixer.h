/* The audio mixer: up to 32 PCM inputs, picked by a bit mask, added into one
 * output, with optional mix-minus outputs (the mix without each input).
 * Modes: 2 weighted 16-bit mix; 0 the same with mix-minus outputs; 1 plain
 * 32-bit mix with mix-minus outputs. One instance per caller thread. */
#ifndef RENDIX_AUDIO_PROCESSING_MIXER_H
#define RENDIX_AUDIO_PROCESSING_MIXER_H

#include <stdint.h>

#define AUDMIX_ERR_MODE 0x08400001
#define AUDMIX_ERR_ARENA 0x08400002
#define AUDMIX_ERR_OPEN_ARG 0x08400003
#define AUDMIX_ERR_ALLOC 0x08400004
#define AUDMIX_ERR_PROCESS_ARG 0x08400007
#define AUDMIX_ERR_COUNT16 0x08400008
#define AUDMIX_ERR_COUNT32 0x08400009
#define AUDMIX_ERR_CLOSE 0x0840000A

#define AUDMIX_MODE_MINUS 0
#define AUDMIX_MODE_32BIT 1
#define AUDMIX_MODE_WEIGHTED 2

#define AUDMIX_MAX_INPUTS 32
#define AUDMIX_MAX_SAMPLES 2304

typedef struct TAudMixBuf {
    void *pSamples;  /* int16_t in modes 0 and 2, int32_t in mode 1 */
    int32_t nWeight; /* low 16 bits: signed Q8 (256 = unity); modes 0 and 2 */
} TAudMixBuf;

typedef struct TAudMixParam {
    int32_t nMode;
    TAudMixBuf **pptInputs;   /* 32 entries, by input number */
    uint32_t dwMask;          /* bit i selects input i */
    TAudMixBuf **pptMinus;    /* 32 entries; sample pointers only; modes 0 and 1 */
    TAudMixBuf *ptOutput;
    uint32_t dwCount;         /* samples, at most 2304 */
} TAudMixParam;

typedef struct TAudMix TAudMix;

/* 0 and the instance; pOpen is checked for null only. */
int AudMixOpen(TAudMix **pptMix, const void *pOpen, void *pReserved);
/* 0 or an AUDMIX_ERR_ code; on an error nothing is written. */
int AudMixProcess(TAudMix *ptMix, const TAudMixParam *ptParam, void *pReserved);
int AudMixClose(TAudMix *ptMix);

#endif
