/*
 * Holds decoded pictures in two reusable records between a decode and the stream's request, and
 * decides when a decode may start and how large its buffer must be. A frame id of -1 marks a free
 * record, while the separate output-pending flag says whether held ones may be given out. A
 * decoder passes VxFrameEntry, does its own set-up and passes VxDecodeReady before it decodes;
 * requests are then answered by VxHandOutHeld, and VxHandOutNewest ends a flush. A record carries
 * only a pointer to its pixels, so handing one out copies no picture data.
 */
#include "video/codec/vxframeslots.h"

#include <stdlib.h>
#include <string.h>

#include "rdxlog.h"
#include "video/codec/vxbasecodec.h"

int VxMakeFrameSlots(__tVXFrameInfo *ap[2], int nPort, const char *szModule)
{
    for (int i = 0; i < 2; ++i) {
        if (ap[i] == nullptr) {
            ap[i] = static_cast<__tVXFrameInfo *>(calloc(1, sizeof(__tVXFrameInfo)));
            if (ap[i] == nullptr) {
                RdxPrintLog(RDX_LOG_ERROR, szModule, "[%d]<%s> error: malloc FrameInfo[%d] NULL！", nPort,
                            "VideoDecodeProcess", i);
                return VX_CODEC_NO_MEMORY;
            }
            // calloc leaves the id at 0, which would count as a held picture, so a new record is
            // marked free at once.
            ap[i]->nFrameID = -1;
        }
    }
    return 0;
}

bool VxAnyPending(__tVXFrameInfo *const ap[2])
{
    return (ap[0] != nullptr && ap[0]->nFrameID != -1) || (ap[1] != nullptr && ap[1]->nFrameID != -1);
}

// Null and free records are skipped. With ids 19 and 20 held, false picks 19 and true picks 20;
// equal ids leave the lower index.
int VxFindPending(__tVXFrameInfo *const ap[2], bool bNewest)
{
    int nFound = -1;
    for (int i = 0; i < 2; ++i) {
        const __tVXFrameInfo *p = ap[i];
        if (p == nullptr || p->nFrameID == -1) {
            continue;
        }
        if (nFound < 0 ||
            (bNewest ? p->nFrameID > ap[nFound]->nFrameID : p->nFrameID < ap[nFound]->nFrameID)) {
            nFound = i;
        }
    }
    return nFound;
}

EVxHandOut VxHandOutHeld(__tVXFrameInfo *ap[2], int nKind, int *pbOutputPending, int *pnLastLooked,
                         __tVXFrameInfo *pFrame, int *pnResult)
{
    int nIndex = -1;
    if (ap[0] == nullptr || ap[1] == nullptr) {
        *pnResult = VX_CODEC_NO_MEMORY;
    } else {
        nIndex = VxFindPending(ap, false);
        *pnResult = nIndex < 0 ? VX_CODEC_NO_PICTURE : 0;
    }
    // A flush with nothing held goes on to the last return instead, so the caller can still drain
    // the decoder.
    if (nIndex < 0 && nKind != VX_OUT_FLUSH) {
        memset(pFrame, 0, sizeof(*pFrame));
        return VX_HAND_ANSWERED;
    }
    if (*pbOutputPending && nIndex >= 0) {
        *pFrame = *ap[nIndex];
        if (nKind == VX_OUT_PEEK) {
            *pnLastLooked = nIndex;
            *pnResult = 0;
            return VX_HAND_PEEKED;
        }
        ap[nIndex]->nFrameID = -1;
        // A flush gives out the oldest picture and drops the other one with it.
        if (nKind == VX_OUT_FLUSH) {
            ap[0]->nFrameID = -1;
            ap[1]->nFrameID = -1;
        }
        if (!VxAnyPending(ap)) {
            *pbOutputPending = 0;
        }
        return VX_HAND_TAKEN;
    }
    if (nKind != VX_OUT_FLUSH) {
        *pnResult = VX_CODEC_NO_PICTURE;
        return VX_HAND_ANSWERED;
    }
    return VX_HAND_NOT_ANSWERED;
}

int VxHandOutNewest(__tVXFrameInfo *ap[2], int *pbOutputPending, __tVXFrameInfo *pFrame)
{
    const int nIndex = VxFindPending(ap, true);
    if (nIndex < 0) {
        *pbOutputPending = 0;
        return VX_CODEC_NO_PICTURE;
    }
    *pFrame = *ap[nIndex];
    ap[nIndex]->nFrameID = -1;
    if (!VxAnyPending(ap)) {
        *pbOutputPending = 0;
    }
    return 0;
}

// Measures against the exact picture: 1920x1080 needs 3,110,400 bytes. A larger buffer is stale
// only when it also exceeds dwMin, so small formats keep sharing one of the minimum size.
bool VxOutBufferStale(uint32_t dwHave, int nWidth, int nHeight, uint32_t dwMin)
{
    const uint32_t dwPicture = static_cast<uint32_t>(nWidth) * static_cast<uint32_t>(nHeight) * 3 / 2;
    return dwHave < dwPicture || (dwHave > dwPicture && dwHave > dwMin);
}

// 1920x1080 is rounded up to 1920x1088, which gives 3,133,440 bytes.
uint32_t VxOutBufferSize(int nWidth, int nHeight, uint32_t dwMin)
{
    const uint32_t dwSize = ((static_cast<uint32_t>(nWidth) + 15u) & ~15u) *
                            ((static_cast<uint32_t>(nHeight) + 15u) & ~15u) * 3 / 2;
    return dwSize < dwMin ? dwMin : dwSize;
}

int VxFrameEntry(const tagRawData *pFrame, const uint8_t *pbyOut, int nWidth, int nHeight, int nMediaType,
                 int nPort, const char *szModule, tagRawData *ptFormat)
{
    const bool bDrain = (pFrame->byFrameType & (RDX_FRAME_NO_OUTPUT | RDX_FRAME_DRAIN)) != 0;
    if (!bDrain && (pFrame->pData == nullptr || pFrame->dwDataSize == 0)) {
        RdxPrintLog(RDX_LOG_ERROR, szModule, "{%d}<%s> Error: 参数pFrame->pData为NULL！", nPort, "VideoDecodeProcess");
        return VX_CODEC_NULL;
    }
    if (bDrain && pbyOut == nullptr) {
        RdxPrintLog(RDX_LOG_INFO, szModule, "{%d}<%s> L%d: m_lpOut NULL！", nPort, "VideoDecodeProcess", __LINE__);
        return VX_CODEC_NO_PICTURE;
    }
    *ptFormat = *pFrame;
    // Taking all three values from the open format keeps the set-up from seeing a format change
    // and reopening the decoder, which would lose the pictures still to be drained.
    if (bDrain && (ptFormat->wWidth == 0 || ptFormat->wHeight == 0)) {
        ptFormat->wWidth = static_cast<uint16_t>(nWidth);
        ptFormat->wHeight = static_cast<uint16_t>(nHeight);
        ptFormat->byMediaType = static_cast<uint8_t>(nMediaType);
    }
    return 0;
}

int VxDecodeReady(int nInit, bool bDrain, const uint8_t *pbyOut, int *pbOutputPending, int nPort,
                  const char *szModule, const char *szCodec)
{
    if (nInit != 0) {
        RdxPrintLog(RDX_LOG_ERROR, szModule, "[%d]VD,%s,dec init failed:%d outempty: %d", nPort, szCodec, nInit,
                    *pbOutputPending ? 0 : 1);
        return bDrain ? VX_CODEC_NO_PICTURE : nInit;
    }
    if ((reinterpret_cast<uintptr_t>(pbyOut) & 15u) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, szModule, "[%d]<%s> YUV buffer is not 16 bytes aligned！0x%x", nPort,
                    "VideoDecodeProcess", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pbyOut)));
        return VX_CODEC_NOT_ALIGNED;
    }
    // A new frame is refused before its data reaches the decoder, so the caller can take the
    // waiting picture and send the same frame again. A drain clears only the flag; the records
    // keep their ids.
    if (*pbOutputPending) {
        if (!bDrain) {
            return VX_CODEC_PICTURE_WAITING;
        }
        *pbOutputPending = 0;
    }
    return 0;
}

int VxMakeOutBuffer(uint8_t **ppbyOut, uint32_t *pdwSize, int nWidth, int nHeight, uint32_t dwMin, int nPort,
                    const char *szModule)
{
    if (*ppbyOut != nullptr) {
        return 0;
    }
    const uint32_t dwSize = VxOutBufferSize(nWidth, nHeight, dwMin);
    void *p = nullptr;
    // The owner releases this memory with free; both outputs change only on success.
    if (posix_memalign(&p, 16, dwSize) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, szModule, "[%d]<%s> fail m_lpOut: %d", nPort, "DecodeInit", dwSize);
        return VX_CODEC_NO_MEMORY;
    }
    *ppbyOut = static_cast<uint8_t *>(p);
    *pdwSize = dwSize;
    return 0;
}

// pData is left alone, as it is the caller's own buffer.
void VxSnapshotRecord(const __tVXFrameInfo &tFrom, uint32_t dwLen, __tVXFrameInfo *pFrame)
{
    pFrame->dwDataKind = RDX_DATA_PICTURE;
    pFrame->dwDataLen = dwLen;
    pFrame->nFrameID = tFrom.nFrameID;
    pFrame->qwTimeStamp = tFrom.qwTimeStamp;
    pFrame->qwRawTimeStamp = tFrom.qwRawTimeStamp;
    pFrame->dwPicFormat = RDX_PIC_I420;
    pFrame->wFrameRate = tFrom.wFrameRate;
    pFrame->wWidth = tFrom.wWidth;
    pFrame->wHeight = tFrom.wHeight;
}
