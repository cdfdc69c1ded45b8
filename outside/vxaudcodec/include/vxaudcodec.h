/* The audio codec library's records and entry points, shared by the library
 * and the audio modules that load it by name. Fields keep their order; on
 * x86_64 pointers take eight bytes and the records their natural layout, and
 * every size field carries sizeof of its record. */
#ifndef OUTSIDE_VXAUDCODEC_H
#define OUTSIDE_VXAUDCODEC_H

#include <stdint.h>

/* Codec library types */
#define VXAUD_ALAW 0
#define VXAUD_MULAW 1
#define VXAUD_G722 2
#define VXAUD_G7231 3 /* decode only */
#define VXAUD_G728 4  /* refused */
#define VXAUD_G729 5  /* decode only */
#define VXAUD_ADPCM 6 /* DVI4: 4-byte state header, 4-bit IMA samples, high nibble first */
#define VXAUD_G7221C 7 /* refused */
#define VXAUD_PASS 8   /* decode only: the payload is 16-bit PCM already */
#define VXAUD_AAC 10   /* raw access units (ADTS accepted when decoding) */
#define VXAUD_AMR 14   /* AMR-NB, one frame of the storage format (mode byte first) */
#define VXAUD_G726 16  /* 16/24/32/40 kbit/s by the bitrate, RTP bit packing */
#define VXAUD_OPUS 20
#define VXAUD_NONE 255

/* Results besides 0 */
#define VXAUD_ERR_ARGUMENT 0x0A100001    /* null handle or record, or a bad field */
#define VXAUD_ERR_UNSUPPORTED 0x0A100002 /* a type or format without a codec here */
#define VXAUD_ERR_NO_MEMORY 0x0A100003
#define VXAUD_ERR_OUTPUT_FULL 0x0A100004 /* the output does not fit its capacity: nothing written */
#define VXAUD_ERR_BITSTREAM 0x0A100005   /* the input could not be decoded */
#define VXAUD_ERR_ENCODE 0x0A100006
#define VXAUD_ERR_HELD_FULL 0x0A100007 /* the encoder holds too much PCM: the input was not taken */

/* Decoder open. The extra record is read for Opus only: the rate and the
 * channels the PCM comes out at. */
typedef struct TAudDecOpusExtra {
    int32_t l32SampleRate;
    int32_t l32Channels;
    int32_t l32Reserved;
} TAudDecOpusExtra;

typedef struct TAudDecParam {
    uint32_t u32Size;
    uint32_t u32CodecType;
    int32_t l32BitRate; /* G.722 and G.726 pick their mode from it */
    int32_t l32Reserved;
    TAudDecOpusExtra *ptExtra;
} TAudDecParam;

/* Filled at open when given. */
typedef struct TAudDecStatus {
    uint32_t u32Size;
    uint32_t u32CodecType;
    int32_t l32SampleRate; /* of the PCM; 0 when the stream decides (AAC) */
    int32_t l32Channels;
} TAudDecStatus;

typedef struct TAudDecInput {
    uint32_t u32Size;
    const uint8_t *pu8In;
    uint32_t u32InLen;
    uint8_t *pu8Out; /* 16-bit signed PCM, channels interleaved */
    uint32_t u32OutCap;
    uint32_t u32InLen2;
    int32_t l32AacFreqIndex; /* AAC: sampling-frequency index of raw access units */
    int32_t l32Channels;     /* AAC: channels of raw access units */
    int32_t l32Reserved;
} TAudDecInput;

typedef struct TAudDecOutput {
    uint32_t u32Size;
    uint32_t u32Samples; /* over all channels: 16 bits each */
    int32_t l32SampleRate;
    int32_t l32Channels;
} TAudDecOutput;

/* Encoder open. The extra record's first field says which codec it is for. */
typedef struct TAudEncParam {
    uint32_t u32Size;
    uint32_t u32CodecType;
    int32_t l32Channels;
    int32_t l32BitWidth; /* 8 (unsigned), 16 or 32 (signed) */
    int32_t l32SampleRate;
    int32_t l32BitRate;      /* bit/s; Opus: -1000 for automatic */
    int32_t l32FrameSamples; /* over all channels; advisory */
    int32_t l32Reserved;
    void *pExtra; /* TAudEncOpusExtra or TAudEncAmrExtra, or null */
} TAudEncParam;

#define VXAUD_OPUS_AUTO (-1000)
#define VXAUD_OPUS_APP_VOIP 2048
#define VXAUD_OPUS_APP_AUDIO 2049
#define VXAUD_OPUS_APP_LOWDELAY 2051
#define VXAUD_OPUS_BAND_NARROW 1101
#define VXAUD_OPUS_BAND_FULL 1105

typedef struct TAudEncOpusExtra {
    int32_t l32Application; /* VXAUD_OPUS_APP_* */
    int32_t l32BitRate;     /* bit/s or VXAUD_OPUS_AUTO */
    int32_t l32MaxBandwidth; /* VXAUD_OPUS_BAND_NARROW .. VXAUD_OPUS_BAND_FULL */
    int32_t l32Signal;       /* VXAUD_OPUS_AUTO */
    int32_t l32Vbr;
    int32_t l32VbrConstraint;
    int32_t l32InbandFec;
    int32_t l32Complexity; /* 0..10 */
    int32_t l32PacketLoss; /* expected loss in percent */
    int32_t l32Dtx;
} TAudEncOpusExtra;

typedef struct TAudEncAmrExtra {
    int32_t l32CodecType; /* VXAUD_AMR */
    int32_t l32Value;     /* at open: discontinuous transmission (1 on); per frame: not read */
    int32_t l32Reserved;
} TAudEncAmrExtra;

typedef struct TAudEncInput {
    uint32_t u32Size;
    const uint8_t *pu8In; /* PCM at the open format */
    uint32_t u32InLen;
    uint8_t *pu8Out;
    uint32_t u32OutCap;
    void *pExtra;
} TAudEncInput;

typedef struct TAudEncOutput {
    uint32_t u32Size;
    uint32_t u32OutLen; /* 0 while a frame-based codec still waits for a whole frame */
    int32_t l32HeldBytes; /* PCM bytes that wait for the next call */
    int32_t l32Reserved;
} TAudEncOutput;

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*PFAudDecOpen)(void **ppHandle, TAudDecParam *ptParam, TAudDecStatus *ptStatus);
typedef int (*PFAudDecProcess)(void *hHandle, TAudDecInput *ptIn, TAudDecOutput *ptOut);
typedef int (*PFAudDecClose)(void *hHandle);
typedef int (*PFAudEncOpen)(void **ppHandle, TAudEncParam *ptParam, void *pArg);
typedef int (*PFAudEncProcess)(void *hHandle, TAudEncInput *ptIn, TAudEncOutput *ptOut);
typedef int (*PFAudEncClose)(void *hHandle);

#ifdef __cplusplus
}
#endif

#endif
