/* The stream library's reader: a port feeds it the bytes of an MPEG program
 * stream and gets back each whole elementary-stream frame through its
 * callback, during the input call. */
#ifndef RENDIX_CORE_VAVA_VAVAREAD_H
#define RENDIX_CORE_VAVA_VAVAREAD_H

#include <stdint.h>

#include "vavacodes.h"

/* One assembled frame; pbyData is valid during the callback only. */
struct TVavaFrame {
    uint8_t byMediaType;
    const uint8_t *pbyData;
    uint32_t dwReserved;   // left 0
    uint32_t dwSize;
    uint32_t dwFrameRate;  // left 0
    uint32_t dwFrameId;
    uint32_t dwTimeStamp;  // low 32 bits of the 90 kHz PES timestamp
    uint32_t dwSsrc;       // left 0
    uint32_t dwKeyFrame;   // 1 key frame; audio: its mode, 0
    uint16_t wWidth;
    uint16_t wHeight;
    uint8_t bySecondAudio;  // 1 for stream id 0xC1
};

typedef void (*PFVavaFrameCB)(const TVavaFrame *ptFrame, void *pContext);

typedef struct TVavaReader *HVavaRead;

/* A reader with both of its 2 MB buffers, or null. */
HVavaRead VavaReadOpen(PFVavaFrameCB pfCallback, void *pContext);
int VavaReadInputStream(const uint8_t *pbyData, uint32_t dwLen, HVavaRead hRead);
int VavaReadResetStream(HVavaRead hRead);
int VavaReadClose(HVavaRead hRead);

#endif
