/*
 * Decodes H.264 through the H264GPU decoder and hands out surface records instead of pixels.
 * VideoDecodeProcess checks a frame, has DecodeInit open or reopen the decoder when the format
 * changes, feeds the frame and fills one of two slots. GetOutputFrame hands the slots out, or
 * passes a snapshot request to Snapshot, which reads a surface back from the decoder that is still
 * open. They share the slots, the surface index kept for each, the pending flag and the index of
 * the slot last looked at.
 */
#include "video/codec/dxva2codec.h"

#include <libyuv.h>
#include <stdlib.h>
#include <string.h>

#include "rdxlog.h"
#include "video/codec/h264gpudec.h"
#include "video/codec/vxframeslots.h"

namespace {
const char kDxvaLog[] = "Dxva2Codec";
const uint32_t kDxvaMinBuffer = 622080u;

// Rounds up to a multiple of 16: 1080 becomes 1088, while 1920 stays as it is.
uint32_t DxvaAlign16(int n) { return (static_cast<uint32_t>(n) + 15u) & ~15u; }

// The output buffer: the surface record, then the display description.
struct TDxvaOut {
    TVxSurfaceRecord tRecord;
    // Kept in the same allocation as the record, because tRecord.pDesc points at it and both must
    // live equally long.
    TVxDisplayDesc tDesc;
};
}  // namespace

Dxva2Codec::Dxva2Codec()
    : m_hDecoder(nullptr), m_lpOut(nullptr), m_dwOutSize(0), m_apFrameInfo{}, m_anSurface{-1, -1}, m_nLastLooked(-1),
      m_bOutputPending(0)
{
    // The kind is VX_CODEC_HW even when the factory was asked for VX_CODEC_HW_MAIN or
    // VX_CODEC_HW_INTEL.
    m_nKind = VX_CODEC_HW;
}

// free accepts null, so a codec that never decoded needs no test for its buffers; only the decoder
// handle is checked.
Dxva2Codec::~Dxva2Codec()
{
    if (m_hDecoder != nullptr) {
        H264GPUDecoderClose(m_hDecoder);
    }
    free(m_lpOut);
    free(m_apFrameInfo[0]);
    free(m_apFrameInfo[1]);
}

int Dxva2Codec::DecodeInit(const tagRawData *pFrame)
{
    // The handle test matters after a failed open: the new size is already stored by then, and
    // without the test the next frame would count as unchanged and never retry.
    if (pFrame->wWidth == m_nWidth && pFrame->wHeight == m_nHeight && pFrame->byMediaType == m_nMediaType &&
        m_hDecoder != nullptr) {
        return 0;
    }
    m_nWidth = pFrame->wWidth;
    m_nHeight = pFrame->wHeight;
    // The handle is cleared at once because several returns below can leave before a new decoder
    // is opened, and the destructor would otherwise close the old one twice.
    if (m_hDecoder != nullptr) {
        H264GPUDecoderClose(m_hDecoder);
        m_hDecoder = nullptr;
    }
    if (m_lpOut != nullptr && VxOutBufferStale(m_dwOutSize, m_nWidth, m_nHeight, kDxvaMinBuffer)) {
        free(m_lpOut);
        m_lpOut = nullptr;
        m_dwOutSize = 0;
    }
    if (VxMakeOutBuffer(&m_lpOut, &m_dwOutSize, m_nWidth, m_nHeight, kDxvaMinBuffer, m_nPort, kDxvaLog) != 0) {
        return VX_CODEC_NO_MEMORY;
    }
    if (pFrame->byMediaType != RDX_MEDIA_H264) {
        RdxPrintLog(RDX_LOG_ERROR, kDxvaLog, "[%d]<%s> error: nMediaType:%d 错误===================", m_nPort,
                    __func__, pFrame->byMediaType);
        return VX_CODEC_HW_FAILED;
    }
    m_nMediaType = pFrame->byMediaType;
    TH264GpuOpenExt tExt = {H264GPU_EXT_OPEN, reinterpret_cast<uintptr_t>(m_hWnd), 0, 1, 0};
    TH264GpuOpenParam tParam = {3, 0, m_nWidth, m_nHeight, &tExt};
    const int n = H264GPUDecoderOpen(&m_hDecoder, &tParam);
    if (n != 0) {
        m_hDecoder = nullptr;
        // Going through uint32_t stops sign extension where long has 64 bits, so a negative code
        // prints as 8 hex digits, not 16.
        RdxPrintLog(RDX_LOG_ERROR, kDxvaLog, "[%d]H264GPUDecoderOpen failed, retno=0x%lx \n", m_nPort,
                    static_cast<unsigned long>(static_cast<uint32_t>(n)));
        RdxPrintLog(RDX_LOG_ERROR, kDxvaLog,
                    "[%d]dxva2u32DecType =%lu, l32DecPacketMode=%ld, l32DecMaxWidth=%ld, l32DecMaxHeight=%ld\n",
                    m_nPort, static_cast<unsigned long>(tParam.dwDecType), static_cast<long>(tParam.nPacketMode),
                    static_cast<long>(tParam.nMaxWidth), static_cast<long>(tParam.nMaxHeight));
        return VX_CODEC_HW_FAILED;
    }
    // An ID of -1 marks a slot free. Pictures still held are dropped here, since their surface
    // indexes belonged to the decoder just closed. The slots must already exist, which
    // VideoDecodeProcess sees to before it calls this method.
    for (__tVXFrameInfo *p : m_apFrameInfo) {
        p->nFrameID = -1;
    }
    m_bOutputPending = 0;
    m_nLastLooked = -1;
    m_bDiscontinuity = 1;
    return 0;
}

// Returns 0 both when a picture was stored and when the decoder took the frame but gave none, so 0
// alone does not promise output.
int Dxva2Codec::VideoDecodeProcess(tagRawData *pFrame, int)
{
    if (VxMakeFrameSlots(m_apFrameInfo, m_nPort, kDxvaLog) != 0) {
        return VX_CODEC_NO_MEMORY;
    }
    if (pFrame == nullptr) {
        return VX_CODEC_NULL;
    }
    const bool bDrain = (pFrame->byFrameType & (RDX_FRAME_NO_OUTPUT | RDX_FRAME_DRAIN)) != 0;
    tagRawData tFormat;
    const int nEntry = VxFrameEntry(pFrame, m_lpOut, m_nWidth, m_nHeight, m_nMediaType, m_nPort, kDxvaLog, &tFormat);
    if (nEntry != 0) {
        return nEntry;
    }
    const int nInit = DecodeInit(&tFormat);
    const int nReady = VxDecodeReady(nInit, bDrain, m_lpOut, &m_bOutputPending, m_nPort, kDxvaLog, "dxva2codec");
    if (nReady != 0) {
        return nReady;
    }
    if (bDrain) {
        return VX_CODEC_NO_PICTURE;  // the accelerated decoder has no drain
    }
    TH264GpuInput tIn = {pFrame->pData, pFrame->dwDataSize, {}};
    TH264GpuOutputExt tOutExt = {H264GPU_EXT_OUTPUT, -1};
    TH264GpuOutput tOut = {0, 0, 0, &tOutExt, nullptr};
    const int n = H264GPUDecoderProcess(m_hDecoder, &tIn, &tOut);
    if (n == 1) {
        RdxPrintLog(RDX_LOG_INFO, kDxvaLog, "[%d]H264GPUDecoderProcess VIDEO_NO_OUT", m_nPort);
        return 0;
    }
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kDxvaLog, "[%d]H264GPUDecoderProcess failed, errno=0x%lx\n", m_nPort,
                    static_cast<unsigned long>(static_cast<uint32_t>(n)));
        return VX_CODEC_HW_FAILED;
    }
    // Takes the first free slot: IDs of 5 and -1 give slot 1, while 5 and 6 give -1 and end in
    // VX_CODEC_PICTURE_WAITING.
    const int nFree = m_apFrameInfo[0]->nFrameID == -1 ? 0 : m_apFrameInfo[1]->nFrameID == -1 ? 1 : -1;
    if (nFree < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kDxvaLog, "{%d}<%s> no frame info index", m_nPort, __func__);
        return VX_CODEC_PICTURE_WAITING;
    }
    TDxvaOut *pOut = reinterpret_cast<TDxvaOut *>(m_lpOut);
    memset(pOut, 0, sizeof *pOut);
    void *pSurface = H264GPUDecoderSurface(m_hDecoder, tOutExt.nSurface);
    pOut->tDesc.pSurface = pSurface;
    pOut->tDesc.nRight = static_cast<int32_t>(tOut.dwWidth);
    pOut->tDesc.nBottom = static_cast<int32_t>(tOut.dwHeight);
    // The surface size is the aligned stream size, while the right and bottom edges above are the
    // decoder's picture size. A 1920x1080 stream has a 1920x1088 surface.
    pOut->tDesc.nSurfaceWidth = static_cast<int32_t>(DxvaAlign16(m_nWidth));
    pOut->tDesc.nSurfaceHeight = static_cast<int32_t>(DxvaAlign16(m_nHeight));
    pOut->tRecord.pSurface = pSurface;
    pOut->tRecord.pDevice = H264GPUDecoderDevice(m_hDecoder);
    pOut->tRecord.hWnd = m_hWnd;
    pOut->tRecord.pDesc = &pOut->tDesc;

    __tVXFrameInfo *p = m_apFrameInfo[nFree];
    memset(p, 0, sizeof(*p));
    // Kept beside the slot because Snapshot looks the surface up by index, not through the record
    // in m_lpOut.
    m_anSurface[nFree] = tOutExt.nSurface;
    p->pData = m_lpOut;
    // This is the size the picture would have as 4:2:0 pixels, 3110400 for 1920x1080, although
    // pData points at a surface record. Readers must go by dwDataKind.
    p->dwDataLen = tOut.dwWidth * tOut.dwHeight * 3 / 2;
    p->dwDataKind = RDX_DATA_SURFACE;
    // One frame late: the picture carries the frame just fed.
    p->nFrameID = static_cast<int32_t>(pFrame->dwFrameID);
    p->qwTimeStamp = pFrame->dwTimeStamp;
    p->qwRawTimeStamp = pFrame->qwRawTimeStamp;
    p->wFrameRate = pFrame->byFrameRate;
    p->dwPicFormat = RDX_PIC_NV12;
    p->wWidth = static_cast<uint16_t>(tOut.dwWidth);
    p->wHeight = static_cast<uint16_t>(tOut.dwHeight);
    p->wFrameFlags = pFrame->byFrameType;
    m_nLastFrameID = p->nFrameID;
    if ((pFrame->byFrameType & RDX_FRAME_NO_OUTPUT) == 0) {
        m_bOutputPending = 1;
    }
    return 0;
}

// The picture last looked at, read back as planar 4:2:0 into the caller's
// buffer, whatever the output mode.
int Dxva2Codec::Snapshot(__tVXFrameInfo *pFrame)
{
    // The sign test comes first, as -1 would index before the array.
    if (m_nLastLooked < 0 || m_apFrameInfo[m_nLastLooked] == nullptr || m_hDecoder == nullptr) {
        return VX_CODEC_NO_PICTURE;
    }
    const __tVXFrameInfo *p = m_apFrameInfo[m_nLastLooked];
    const int nSurface = m_anSurface[m_nLastLooked];
    if (pFrame->pData == nullptr || H264GPUDecoderSurface(m_hDecoder, nSurface) == nullptr) {
        return VX_CODEC_NULL;
    }
    // The caller's buffer must hold this many bytes, 1382400 for 1280x720. The read call is given
    // no buffer size and cannot check it.
    const uint32_t dwLen = static_cast<uint32_t>(p->wWidth) * p->wHeight * 3 / 2;
    const int n = H264GPUDecoderReadI420(m_hDecoder, nSurface, p->wWidth, p->wHeight, pFrame->pData);
    if (n != 0) {
        return n == H264GPU_READ_NO_DESC ? 7008 : n;
    }
    VxSnapshotRecord(*p, dwLen, pFrame);
    return 0;
}

int Dxva2Codec::GetOutputFrame(int nKind, __tVXFrameInfo *pFrame)
{
    if (pFrame == nullptr) {
        return VX_CODEC_NULL;
    }
    // Tested ahead of the range check, so VX_OUT_SNAPSHOT need not lie between the two take kinds.
    if (nKind == VX_OUT_SNAPSHOT) {
        return Snapshot(pFrame);
    }
    if (nKind < VX_OUT_TAKE || nKind > VX_OUT_TAKE2) {
        return VX_CODEC_BAD_KIND;
    }
    int nResult = 0;
    // The pending flag and the last-looked index go in by address so that the helper can update
    // them. Only VX_HAND_NOT_ANSWERED continues below.
    const EVxHandOut e = VxHandOutHeld(m_apFrameInfo, nKind, &m_bOutputPending, &m_nLastLooked, pFrame, &nResult);
    if (e == VX_HAND_PEEKED) {
        RdxPrintLog(RDX_LOG_DEBUG, kDxvaLog, "[%d]dxva2codec,not remove a frame", m_nPort);
    } else if (e == VX_HAND_TAKEN) {
        RdxPrintLog(RDX_LOG_INFO, kDxvaLog, "[%d]dxva2codec:%p,remove a decoded frame", m_nPort,
                    static_cast<void *>(this));
    }
    if (e != VX_HAND_NOT_ANSWERED) {
        return nResult;
    }
    // Nothing to drain here: the newest record held goes out, if any.
    m_nLastLooked = -1;
    // With the index just reset, Snapshot answers VX_CODEC_NO_PICTURE until a later call sets it
    // again.
    if (!m_bOutputPending) {
        return nResult;
    }
    RdxPrintLog(RDX_LOG_INFO, kDxvaLog, "dxva2codec:%p,remove a decoded frame\n", static_cast<void *>(this));
    return VxHandOutNewest(m_apFrameInfo, &m_bOutputPending, pFrame);
}
