/* The two frame records a decoder holds its pictures in until the stream
 * takes them, and the rules for handing them out and for sizing the output
 * buffer, which the software and the accelerated decoders share. A record
 * whose frame id is -1 is free. */
#ifndef RENDIX_VIDEO_CODEC_VXFRAMESLOTS_H
#define RENDIX_VIDEO_CODEC_VXFRAMESLOTS_H

#include <stdint.h>

#include "rdxframe.h"
#include "rdxrawdata.h"

/* Makes the missing records: 0, or VX_CODEC_NO_MEMORY (logged). */
int VxMakeFrameSlots(__tVXFrameInfo *ap[2], int nPort, const char *szModule);
bool VxAnyPending(__tVXFrameInfo *const ap[2]);
/* The held record with the smallest (or largest) frame id; -1 none. */
int VxFindPending(__tVXFrameInfo *const ap[2], bool bNewest);

enum EVxHandOut {
    VX_HAND_NOT_ANSWERED = 0, /* a flush with nothing handed out: the caller ends it */
    VX_HAND_ANSWERED,         /* nothing for the caller, or a kind with nothing held */
    VX_HAND_PEEKED,
    VX_HAND_TAKEN,
};
/* Kinds 1 to 4: the oldest held record while output is pending (kind 2
 * leaves it and marks it looked at, kind 3 empties both). *pnResult gets the
 * result of an answered kind. */
EVxHandOut VxHandOutHeld(__tVXFrameInfo *ap[2], int nKind, int *pbOutputPending, int *pnLastLooked,
                         __tVXFrameInfo *pFrame, int *pnResult);
/* A snapshot's record: a planar 4:2:0 picture of dwLen bytes, the rest
 * (id, times, rate, size) from the record it was taken of. */
void VxSnapshotRecord(const __tVXFrameInfo &tFrom, uint32_t dwLen, __tVXFrameInfo *pFrame);

/* The end of a flush: the newest held record, freed; 0 or VX_CODEC_NO_PICTURE. */
int VxHandOutNewest(__tVXFrameInfo *ap[2], int *pbOutputPending, __tVXFrameInfo *pFrame);

/* The checks in front of a decode: a frame without data that is no drain
 * request (VX_CODEC_NULL), a drain before any output buffer exists
 * (VX_CODEC_NO_PICTURE). *ptFormat gets the frame, with the open format for an
 * end-of-stream record that carries none. 0 to go on. */
int VxFrameEntry(const tagRawData *pFrame, const uint8_t *pbyOut, int nWidth, int nHeight, int nMediaType,
                 int nPort, const char *szModule, tagRawData *ptFormat);
/* The checks after the decoder's set-up (nInit its result): a failed set-up
 * (logged; a drain request then finds nothing), an output buffer off 16
 * bytes (VX_CODEC_NOT_ALIGNED), a picture still waiting
 * (VX_CODEC_PICTURE_WAITING; a drain request lets it go). 0 to go on.
 * szCodec names the codec in the log. */
int VxDecodeReady(int nInit, bool bDrain, const uint8_t *pbyOut, int *pbOutputPending, int nPort,
                  const char *szModule, const char *szCodec);

/* Output buffers: one that is too small, or larger than the picture and than
 * dwMin, is made again, at (sizes rounded up to 16) x 3 / 2, at least dwMin. */
bool VxOutBufferStale(uint32_t dwHave, int nWidth, int nHeight, uint32_t dwMin);
uint32_t VxOutBufferSize(int nWidth, int nHeight, uint32_t dwMin);
/* Makes the output buffer (16-byte aligned) when *ppbyOut is null: 0, or
 * VX_CODEC_NO_MEMORY (logged). */
int VxMakeOutBuffer(uint8_t **ppbyOut, uint32_t *pdwSize, int nWidth, int nHeight, uint32_t dwMin, int nPort,
                    const char *szModule);

#endif
