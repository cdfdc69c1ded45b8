/* The audio processing library's records and entry points: conversion of
 * interleaved PCM between rates, channel counts and sample widths, shared by
 * the library and the audio modules that load it by name. Records follow the
 * x86_64 layout; every size field carries sizeof of its record. */
#ifndef OUTSIDE_VXAUDPROCV2_H
#define OUTSIDE_VXAUDPROCV2_H

#include <stdint.h>

#define VXPROC_ERR_ARGUMENT 0x0A200001    /* null handle or record, or a format outside the ones below */
#define VXPROC_ERR_NO_MEMORY 0x0A200002
#define VXPROC_ERR_CONVERT 0x0A200003

/* Formats: rates 8000, 12000, 16000, 24000, 32000, 44100, 48000; 1 or 2
 * channels; 8-bit unsigned, 16- or 32-bit signed samples. */
typedef struct TAudProcParam {
    uint32_t u32Size;
    int32_t l32Reserved0;
    uint32_t u32InLen; /* the caller's usual input length; not binding */
    int32_t l32InRate;
    int32_t l32InBits;
    int32_t l32InChannels;
    int32_t l32OutRate;
    int32_t l32OutBits;
    int32_t l32OutChannels;
    int32_t l32Reserved1;
} TAudProcParam;

/* One call: u32OutLen bytes are written, exactly; the caller takes it from
 * the length formula (input length scaled by the channel, width and rate
 * ratios, cut to a whole number). What the conversion gives beyond it is
 * held for the next call; what it lacks is made up with silence. */
typedef struct TAudProcFrame {
    uint32_t u32Size;
    const uint8_t *pu8In;
    uint8_t *pu8Out;
    uint32_t u32InLen;
    uint32_t u32OutLen;
    int32_t al32Reserved[3];
} TAudProcFrame;

typedef struct TAudProcResult {
    uint32_t u32Size;
    uint32_t u32OutLen;   /* bytes written */
    int32_t l32HeldBytes; /* converted bytes waiting for the next call */
    int32_t l32Padded;    /* bytes of silence this call made up */
} TAudProcResult;

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*PFAudProcOpen)(void **ppHandle, TAudProcParam *ptParam, void *pArg);
typedef int (*PFAudProcess)(void *hHandle, TAudProcFrame *ptIn, TAudProcResult *ptOut);
typedef int (*PFAudProcClose)(void *hHandle);

#ifdef __cplusplus
}
#endif

#endif
