/* The decoded-frame record that decoders fill and the player, the audio
 * modules and the user callbacks receive, with the codes that both frame
 * records carry. The compressed-frame record is in rdxrawdata.h. */
#ifndef RENDIX_RDXFRAME_H
#define RENDIX_RDXFRAME_H

#include <stdint.h>

#include "rdxrawdata.h"

/* tagRawData.byMediaType: video */
#define RDX_MEDIA_MJPEG 26
#define RDX_MEDIA_H261 31
#define RDX_MEDIA_MPEG2_B 33
#define RDX_MEDIA_H263 34
#define RDX_MEDIA_MPEG2 95
#define RDX_MEDIA_MPEG4 97
#define RDX_MEDIA_H263_B 101
#define RDX_MEDIA_H264 106
#define RDX_MEDIA_SVAC 107
#define RDX_MEDIA_H265 111
/* a block of multiplexed program-stream bytes */
#define RDX_MEDIA_PS 96

/* tagRawData.byFrameType: the low seven bits are the frame type (0 key), and three flag bits */
#define RDX_FRAME_KEY 0
#define RDX_FRAME_TYPE_MASK 0x7F
#define RDX_FRAME_SHOW_AT_ONCE 0x20
#define RDX_FRAME_NO_OUTPUT 0x40
#define RDX_FRAME_DRAIN 0x80

/* Picture format codes (tagRawData.wRawPicType, __tVXFrameInfo.dwPicFormat) */
#define RDX_PIC_GAT669_YUV 100
#define RDX_PIC_RGB24 101
#define RDX_PIC_RGB32 102
#define RDX_PIC_YUY2 108
#define RDX_PIC_NV12 111
#define RDX_PIC_I420 112
#define RDX_PIC_NV12_SURFACE 113

/* __tVXFrameInfo.dwDataKind */
#define RDX_DATA_PICTURE 0
#define RDX_DATA_PCM 1
#define RDX_DATA_SURFACE 2

/* Fields in their fixed order with natural alignment: on x86_64 the pointer
 * takes eight bytes and the timestamps their 8-byte places, so the record is
 * larger than the 64 bytes of its file form (rdxrecform.h). A producer zeroes
 * it before filling it. */
typedef struct __tVXFrameInfo {
    uint8_t *pData;          /* picture planes back to back, PCM samples, or a surface record */
    uint32_t dwDataLen;      /* bytes; width x height x 3 / 2 for a 4:2:0 picture */
    uint32_t dwDataKind;     /* RDX_DATA_* */
    uint32_t dwFrameType;    /* 0 for decoded pictures */
    int32_t nFrameID;        /* from the compressed frame; -1 marks a free decoder slot */
    uint32_t dwReserved;
    uint64_t qwTimeStamp;    /* milliseconds */
    uint64_t qwRawTimeStamp; /* as received */
    uint32_t dwPicFormat;    /* RDX_PIC_*; 0 for audio */
    uint16_t wFrameRate;     /* video: frames per second; PCM: channels */
    uint16_t wWidth;         /* video: pixels; PCM: bits per sample */
    uint16_t wHeight;        /* video: pixels; PCM: sample rate */
    uint16_t wFrameFlags;    /* frame-type byte of the compressed frame */
    uint16_t awReserved[2];
    /* audio frames only: encoder bitrate, capture level, capture status, reference level */
    uint16_t wAudBitrate;
    uint16_t wAudCapLevel;
    uint16_t wAudCapStatus;
    uint16_t wAudRefLevel;
} __tVXFrameInfo;

#endif
