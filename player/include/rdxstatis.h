/* The decode statistics of a play port (PLAYVX_GetDecoderStatisEx and the
 * older PLAYVX_GetDecoderStatis). Little-endian, no padding. The audio fields
 * come from the port's audio decode port, the rest from its decode stream and
 * its player. */
#ifndef RENDIX_RDXSTATIS_H
#define RENDIX_RDXSTATIS_H

#include <stdint.h>

#define PLAYVX_STATIS_EX_SIZE 96
#define PLAYVX_STATIS_SIZE 92

/* Set dwSize to PLAYVX_STATIS_EX_SIZE before the call. */
typedef struct PLAYVX_DEC_STATIS_EX {
    uint32_t dwSize;
    uint8_t byDecFrameRate;
    uint8_t byReserved5;
    uint16_t wDecBitRate;       /* kbit/s */
    uint16_t wAudBitRate;       /* kbit/s */
    uint16_t wReserved10;
    uint32_t dwVideoRecvFrame;
    uint32_t dwAudioRecvFrame;
    uint32_t dwVideoLoseFrame;
    uint32_t dwAudioLoseFrame;
    uint16_t wVideoLoseRatio;   /* percent */
    uint16_t wAudioLoseRatio;   /* percent */
    uint32_t dwBackJump;
    uint32_t dwIndexLose;
    uint32_t dwSizeLose;
    uint32_t dwFullLose;
    uint32_t dwAudioSizeLose;
    uint32_t dwAudioFullLose;
    uint32_t dwAvrVideoBitRate; /* kbit/s over the last minute */
    uint32_t dwAvrAudioBitRate;
    uint32_t dwWaitKeyFrame;
    uint32_t dwDecdWidth;
    uint32_t dwDecdHeight;
    uint32_t dwCodecKind;       /* 0 software, 1 hardware, 2 pictures to the caller */
    uint32_t dwDrawMode;        /* 0 Direct3D, 1 DirectDraw, 2 DrawDib */
    uint32_t dwVerticalSync;
    uint32_t dwAudioStreamNum;  /* audio streams of the open file */
    uint32_t dwAudioStreamId;
} PLAYVX_DEC_STATIS_EX;

/* The same fields without the size word; the stream fields stay as given. */
typedef struct PLAYVX_DEC_STATIS {
    uint8_t byDecFrameRate;
    uint8_t byReserved1;
    uint16_t wDecBitRate;
    uint16_t wAudBitRate;
    uint16_t wReserved6;
    uint32_t dwVideoRecvFrame;
    uint32_t dwAudioRecvFrame;
    uint32_t dwVideoLoseFrame;
    uint32_t dwAudioLoseFrame;
    uint16_t wVideoLoseRatio;
    uint16_t wAudioLoseRatio;
    uint32_t dwBackJump;
    uint32_t dwIndexLose;
    uint32_t dwSizeLose;
    uint32_t dwFullLose;
    uint32_t dwAudioSizeLose;
    uint32_t dwAudioFullLose;
    uint32_t dwAvrVideoBitRate;
    uint32_t dwAvrAudioBitRate;
    uint32_t dwWaitKeyFrame;
    uint32_t dwDecdWidth;
    uint32_t dwDecdHeight;
    uint32_t dwCodecKind;
    uint32_t dwDrawMode;
    uint32_t dwVerticalSync;
    uint32_t dwAudioStreamNum;
    uint32_t dwAudioStreamId;
} PLAYVX_DEC_STATIS;

#endif
