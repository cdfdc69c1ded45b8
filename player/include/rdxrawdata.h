/* The compressed-frame record that carries every frame through the engine and
 * is stored in front of each payload in the frame loop buffers.
 * On x86_64 the data pointer fills the first eight bytes (the four reserved
 * bytes that follow it on 32-bit systems included), so every other field keeps
 * its offset and the record its 56 bytes. */
#ifndef RENDIX_RDXRAWDATA_H
#define RENDIX_RDXRAWDATA_H

#include <stdint.h>

typedef struct tagRawData {
    uint8_t *pData;          /* payload; stored copies point nowhere */
    uint8_t byMediaType;     /* payload type code */
    uint8_t abyReserved1[3];
    uint32_t dwDataSize;     /* payload bytes */
    uint32_t dwFrameID;      /* sequence number */
    uint32_t dwTimeStamp;
    uint32_t dwSSRC;         /* source identifier */
    uint32_t dwReserved2;    /* audio: bytes in front of the payload, counted in dwDataSize */
    uint64_t qwRawTimeStamp; /* as received */
    uint8_t byFrameType;     /* video: frame type and flags; audio: channels, low byte */
    uint8_t byFrameRate;     /* video: frames per second; audio: channels, high byte */
    uint16_t wWidth;         /* video: pixels; audio: sample rate */
    uint16_t wHeight;        /* video: pixels; audio: bits per sample */
    uint16_t wReserved0;     /* audio: 240 marks a source with two audio streams */
    uint16_t wReserved1;     /* audio: that source's stream number, 1 or 2 */
    uint16_t wRawPicType;    /* 0 compressed, else the raw picture's format code */
    uint32_t dwReserved3;
} tagRawData;

#endif
