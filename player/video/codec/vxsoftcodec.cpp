/*
 * Decodes compressed frames in software through the VideoUnitDecoder library and keeps the results
 * until the stream asks for them. VideoDecodeProcess opens or reopens the decoder through
 * DecodeInit when format or thread settings change, feeds it one frame and stamps the picture that
 * comes out with the id and times of the input it belongs to, found in a ring by counter. With
 * frame-rate conversion on, a second picture may be added in the other record. GetOutputFrame
 * hands the records out and, on a flush, drains the decoder by calling VideoDecodeProcess itself.
 * Pictures lie in one reused buffer, so a waiting picture has to be taken before the next frame is
 * decoded.
 */
#include "video/codec/vxsoftcodec.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "rdxdllmanage.h"
#include "rdxfreq.h"
#include "rdxlog.h"
#include "video/codec/vxframeslots.h"
#include "video/frc/vpfrc.h"
#include "vxcodec.h"

namespace {
const char kLogModule[] = "VxSoftCodec";

// One run of error codes, both ends included, that applies to a single media type or, with -1, to
// all of them.
struct TCodeRange {
    int nMediaType; /* -1: any */
    uint32_t dwFirst;
    uint32_t dwLast;
};

// The decoder errors after which a frame cannot be decoded at all.
const TCodeRange kSevere[] = {
    {-1, 0xA0400016u, 0xA0400018u},
    {97, 0xA2C00007u, 0xA2C0000Eu},
    {97, 0xA2C00026u, 0xA2C00027u},
    {106, 0xA1C0000Cu, 0xA1C00014u},
    {106, 0xA1C0004Au, 0xA1C00056u},
    {106, 0xA1C0005Du, 0xA1C0005Eu},
    {107, 0xA542000Cu, 0xA5420014u},
    {107, 0xA542004Bu, 0xA542004Cu},
    {107, 0xA542004Fu, 0xA5420056u},
    {107, 0xA542005Du, 0xA542005Eu},
    {107, 0xA542007Bu, 0xA542007Bu},
    {111, 0xA4800004u, 0xA4800004u},
    {111, 0xA480002Bu, 0xA480002Du},
    {111, 0xA480002Fu, 0xA4800030u},
    {111, 0xA4800052u, 0xA4800052u},
    {111, 0xA480005Bu, 0xA480005Bu},
};

struct TDecType {
    int nMediaType;
    uint32_t dwDecType;
};

// Maps a media type to the library's decoder type. The two H263 media types share one decoder; a
// type without a row is refused by DecodeInit.
const TDecType kDecTypes[] = {
    {RDX_MEDIA_MJPEG, VX_DEC_MJPEG}, {RDX_MEDIA_H261, VX_DEC_H261},   {RDX_MEDIA_MPEG2_B, VX_DEC_MPEG2_B},
    {RDX_MEDIA_H263, VX_DEC_H263},   {RDX_MEDIA_H263_B, VX_DEC_H263}, {RDX_MEDIA_MPEG2, VX_DEC_MPEG2},
    {RDX_MEDIA_MPEG4, VX_DEC_MPEG4}, {RDX_MEDIA_H264, VX_DEC_H264},   {RDX_MEDIA_SVAC, VX_DEC_SVAC},
    {RDX_MEDIA_H265, VX_DEC_H265},
};

}  // namespace

// A code inside a matching range gives VX_CODEC_NO_MEMORY, the same result as a failed allocation;
// the rest give VX_CODEC_DECODE_ERROR. For example 0xA2C00007 gives 6 with media type 97 but 4
// with 106, while 0xA0400017 gives 6 for any type.
int ClassifyDecoderError(uint32_t dwCode, int nMediaType)
{
    for (const TCodeRange &t : kSevere) {
        if ((t.nMediaType == -1 || t.nMediaType == nMediaType) && dwCode >= t.dwFirst && dwCode <= t.dwLast) {
            return VX_CODEC_NO_MEMORY;
        }
    }
    return VX_CODEC_DECODE_ERROR;
}

CVxSoftCodec::CVxSoftCodec()
    : m_hDecoder(nullptr), m_lpOut(nullptr), m_dwOutSize(0), m_pFrcOut(nullptr), m_pMVector(nullptr),
      m_apFrameInfo(), m_nLastLooked(-1), m_bOutputPending(0), m_atRing(), m_nRingWrite(0), m_dwInCounter(0)
{
    m_nKind = VX_CODEC_SOFT;
}

// The decoder is closed before the buffers it was given to write into are freed. Frames handed out
// earlier may still point into m_lpOut, so they must not be read after this.
CVxSoftCodec::~CVxSoftCodec()
{
    if (m_hDecoder != nullptr) {
        VideoUnitDecoderClose(m_hDecoder);
        m_hDecoder = nullptr;
    }
    FreeBuffers();
    for (__tVXFrameInfo *&p : m_apFrameInfo) {
        free(p);
        p = nullptr;
    }
}

// The conversion buffer is allocated with m_dwOutSize bytes, so it has to go together with the
// output buffer that this size describes.
void CVxSoftCodec::FreeBuffers()
{
    free(m_lpOut);
    free(m_pFrcOut);
    free(m_pMVector);
    m_lpOut = nullptr;
    m_pFrcOut = nullptr;
    m_pMVector = nullptr;
    m_dwOutSize = 0;
}

// Returns at once while the decoder is open and size, media type and thread settings are
// unchanged; otherwise closes it and builds everything anew. The new size is stored early, but
// after a failure m_hDecoder is null, so the next call tries again instead of taking the early
// return.
int CVxSoftCodec::DecodeInit(const tagRawData *pFrame)
{
    // Thread settings count only once they have been set; they are then compared with those the
    // decoder was last opened with, so a change takes effect at the next frame.
    const bool bThreadsSame =
        !m_bThreadSet || (m_nMultiThread == m_nAppliedMultiThread && m_nThreadNum == m_nAppliedThreadNum);
    if (pFrame->wWidth == m_nWidth && pFrame->wHeight == m_nHeight && pFrame->byMediaType == m_nMediaType &&
        m_hDecoder != nullptr && bThreadsSame) {
        return 0;
    }
    // Entries of the old stream must not lend their times to new pictures. 0xFFFFFFFF marks an
    // unused entry, a value the input counter does not reach.
    for (TInFrame &t : m_atRing) {
        t = {-1, -1, 0, 0, 0xFFFFFFFFu, 0};
    }
    m_nRingWrite = 0;
    m_dwInCounter = 0;
    m_nWidth = pFrame->wWidth;
    m_nHeight = pFrame->wHeight;
    if (m_hDecoder != nullptr) {
        VideoUnitDecoderClose(m_hDecoder);
        m_hDecoder = nullptr;
    }
    // The memory test comes after the old decoder is closed and before anything new is allocated.
    int nResult = TestMalloc(m_nWidth * m_nHeight, VX_CODEC_NO_MEMORY);
    if (nResult != 0) {
        return nResult;
    }
    // VxMakeOutBuffer keeps any buffer that exists, so one of the wrong size has to be freed
    // first.
    if (m_lpOut != nullptr && VxOutBufferStale(m_dwOutSize, m_nWidth, m_nHeight, VX_SOFT_MIN_BUFFER)) {
        FreeBuffers();
    }
    if (VxMakeOutBuffer(&m_lpOut, &m_dwOutSize, m_nWidth, m_nHeight, VX_SOFT_MIN_BUFFER, m_nPort, kLogModule) != 0) {
        return VX_CODEC_NO_MEMORY;
    }
    // The buffer may have been replaced, so no snapshot is possible until a picture is looked at
    // again.
    m_nLastLooked = -1;
    uint32_t dwDecType = 0xFFFFFFFFu;
    for (const TDecType &t : kDecTypes) {
        if (t.nMediaType == pFrame->byMediaType) {
            dwDecType = t.dwDecType;
        }
    }
    if (dwDecType == 0xFFFFFFFFu) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d](CVxVideoCodec::SetParam) error: nMediaType:%d 错误===================",
                    m_nPort, pFrame->byMediaType);
        return VX_CODEC_MEDIA_UNSUPPORTED;
    }
    m_nMediaType = pFrame->byMediaType;

    // Without explicit settings, threading is on when more than one processor is online, with 2
    // threads asked for, or 4 for SVAC.
    TVxDecThreadExt tExt{105, sysconf(_SC_NPROCESSORS_ONLN) > 1 ? 1 : 0, m_nMediaType == RDX_MEDIA_SVAC ? 4 : 2};
    if (m_bThreadSet) {
        tExt.l32MultiThread = m_nMultiThread;
        tExt.l32ThreadNum = m_nThreadNum;
        m_nAppliedMultiThread = m_nMultiThread;
        m_nAppliedThreadNum = m_nThreadNum;
    }
    // The other media types get no thread record, and the log line below then reports 0 threads.
    const bool bExt =
        m_nMediaType == RDX_MEDIA_H264 || m_nMediaType == RDX_MEDIA_SVAC || m_nMediaType == RDX_MEDIA_H265;
    // This array and tExt live on the stack, so the open record that points at them is good only
    // within this call.
    int32_t al32Extra[2] = {1, 0};
    TVxDecOpenParam *pt = static_cast<TVxDecOpenParam *>(calloc(1, sizeof(TVxDecOpenParam)));
    if (pt == nullptr) {
        return VX_CODEC_NO_MEMORY;
    }
    pt->u32DecType = dwDecType;
    pt->l32DecPacketMode = 0;
    pt->l32DecMaxWidth = m_nWidth;
    pt->l32DecMaxHeight = m_nHeight;
    pt->ptThreadExt = bExt ? &tExt : nullptr;
    pt->l32OutYUVType = 420;
    pt->l32OutIsInterlace = 1;
    pt->l32OutWidth = m_nWidth;
    pt->l32OutHeight = m_nHeight;
    // Rows are packed without padding: a width of 1920 gives strides of 1920 and 960. The size
    // check on the caller's target buffer relies on these strides.
    pt->l32OutYStride = m_nWidth;
    pt->l32OutUVStride = m_nWidth / 2;
    pt->l32ImageQuality = 1;
    pt->pl32Extra = al32Extra;
    RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]soft decode %d,using %d threads.", m_nPort, m_nMediaType,
                bExt ? tExt.l32ThreadNum : 0);
    nResult = VideoUnitDecoderOpen(&m_hDecoder, pt, nullptr);
    // A zero result without a handle also counts as a failure; ClassifyDecoderError then turns the
    // 0 into VX_CODEC_DECODE_ERROR, so the caller does not see success.
    if (nResult == 0 && m_hDecoder != nullptr) {
        free(pt);
        m_bOutputPending = 0;
        // Held records belong to the previous decoder and may point into a freed buffer, so they
        // are marked free.
        for (__tVXFrameInfo *p : m_apFrameInfo) {
            if (p != nullptr) {
                p->nFrameID = -1;
            }
        }
        // The first picture has no predecessor in this stream, so no in-between picture may be
        // made for it.
        m_bDiscontinuity = 1;
        return 0;
    }
    // Null makes the next DecodeInit open again, and keeps the destructor from closing a decoder
    // that did not open.
    m_hDecoder = nullptr;
    char achText[256] = {};
    VideoUnitDecoderAnalyzeErrorCode(nullptr, nResult, 255, achText);
    RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VideoUnitDecoderOpen failed, retno=0x%lx err info is %s", m_nPort,
                static_cast<unsigned long>(static_cast<uint32_t>(nResult)), achText);
    RdxPrintLog(RDX_LOG_ERROR, kLogModule,
                "[%d]u32DecType =%lu, l32DecPacketMode=%ld, l32DecMaxWidth=%ld, l32DecMaxHeight=%ld", m_nPort,
                static_cast<unsigned long>(pt->u32DecType), static_cast<long>(pt->l32DecPacketMode),
                static_cast<long>(pt->l32DecMaxWidth), static_cast<long>(pt->l32DecMaxHeight));
    RdxPrintLog(RDX_LOG_ERROR, kLogModule,
                "[%d]l32OutYUVType=%ld, l32OutIsInterlace=%ld, l32OutWidth=%ld ,l32OutHeight=%ld, "
                "l32OutYStride=%ld,l32OutUVStride=%ld,l32ImageQuality=%ld",
                m_nPort, static_cast<long>(pt->l32OutYUVType), static_cast<long>(pt->l32OutIsInterlace),
                static_cast<long>(pt->l32OutWidth), static_cast<long>(pt->l32OutHeight),
                static_cast<long>(pt->l32OutYStride), static_cast<long>(pt->l32OutUVStride),
                static_cast<long>(pt->l32ImageQuality));
    free(pt);
    return ClassifyDecoderError(static_cast<uint32_t>(nResult), m_nMediaType);
}

// Feeds one frame, or drains, and leaves at most one decoded picture, plus an in-between one, in
// the records. A result of 0 does not promise a picture, since the library may hold the frame
// back; m_bOutputPending tells whether one is ready.
int CVxSoftCodec::VideoDecodeProcess(tagRawData *pFrame, int nMode)
{
    CMfxDecFrequency tTimer("CVxSoftCodec::VideoDecodeProcess", m_nPort, 204, 0, 20, 0);
    if (VxMakeFrameSlots(m_apFrameInfo, m_nPort, kLogModule) != 0) {
        return VX_CODEC_NO_MEMORY;
    }
    if (pFrame == nullptr) {
        return VX_CODEC_NULL;
    }
    const bool bFrc = (m_nModuFlags & VX_MODU_FRC) != 0;
    // Either flag makes the call a drain, and the frame's data is then not fed to the decoder.
    const bool bDrain = (pFrame->byFrameType & (RDX_FRAME_NO_OUTPUT | RDX_FRAME_DRAIN)) != 0;
    // An end-of-stream record need not carry the format: it drains the open one.
    tagRawData tFormat;
    // tFormat serves only DecodeInit; data, id and times are still read from pFrame.
    const int nEntry = VxFrameEntry(pFrame, m_lpOut, m_nWidth, m_nHeight, m_nMediaType, m_nPort, kLogModule, &tFormat);
    if (nEntry != 0) {
        return nEntry;
    }
    int nResult = DecodeInit(&tFormat);
    // Must follow DecodeInit, which may have replaced m_lpOut and cleared the pending flag.
    const int nReady = VxDecodeReady(nResult, bDrain, m_lpOut, &m_bOutputPending, m_nPort, kLogModule, "softcodec");
    if (nReady != 0) {
        return nReady;
    }
    tDecInput tIn{};
    tDecOutput tOut{};
    if (bDrain) {
        tIn.u8Drain = 1;
    } else {
        tIn.pu8Stream = pFrame->pData;
        tIn.u32StreamLen = pFrame->dwDataSize;
    }
    tIn.l32DecMode = nMode;
    // The counter runs from 1 to 0xFFFFFFFE and then back to 1. It skips 0, which on output means
    // that no counter came back, and 0xFFFFFFFF, which marks an unused ring entry.
    m_dwInCounter = m_dwInCounter >= 0xFFFFFFFEu ? 1 : m_dwInCounter + 1;
    tIn.vInResParam = m_dwInCounter;
    // What the library writes at the open strides: a Y plane and two chroma planes of (height + 1) / 2 rows.
    const uint64_t qwWrites = static_cast<uint64_t>(m_nWidth) * static_cast<uint64_t>(m_nHeight) +
                              2ull * static_cast<uint64_t>(m_nWidth / 2) * static_cast<uint64_t>((m_nHeight + 1) / 2);
    uint8_t *pOutBuf = m_lpOut;
    // The caller's target is used only when it is 16-byte aligned and holds everything the library
    // writes; otherwise the picture goes to m_lpOut. Rounding the chroma rows up matters for odd
    // heights: 1920x1081 writes 3,114,240 bytes, 960 more than width x height x 3 / 2.
    if (m_pTarget != nullptr && (reinterpret_cast<uintptr_t>(m_pTarget) & 15u) == 0 && qwWrites <= m_dwTargetBytes) {
        pOutBuf = m_pTarget;
    }
    tOut.pu8OutBuf = pOutBuf;
    if (bFrc) {
        // Six bytes for each 16x16 block, partial blocks included: 1920x1080 has 120 x 68 blocks
        // and needs 48,960 bytes.
        const uint32_t dwMV = static_cast<uint32_t>((m_nWidth + 15) / 16) * static_cast<uint32_t>((m_nHeight + 15) / 16) * 6;
        if (m_pFrcOut == nullptr) {
            m_pFrcOut = static_cast<uint8_t *>(malloc(m_dwOutSize));
            if (m_pFrcOut != nullptr) {
                memset(m_pFrcOut, 1, m_dwOutSize);
            }
        }
        if (m_pMVector == nullptr) {
            m_pMVector = static_cast<uint8_t *>(malloc(dwMV));
            if (m_pMVector != nullptr) {
                memset(m_pMVector, 1, dwMV);
            }
        }
        if (m_pFrcOut == nullptr || m_pMVector == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> fail  m_pMVector: %d; m_pFrcOut: %d", m_nPort, __func__,
                        m_pMVector != nullptr, m_pFrcOut != nullptr);
            return VX_CODEC_NO_MEMORY;
        }
        tIn.u8WantMV = 1;
        tOut.pu8MVector = m_pMVector;
    }
    // Stored before decoding, because the picture may come out in this very call or only after
    // later frames. Each entry lasts for VX_SOFT_RING inputs, drains included, before it is
    // overwritten.
    m_atRing[m_nRingWrite] = {static_cast<int32_t>(pFrame->dwFrameID), static_cast<int32_t>(pFrame->dwTimeStamp),
                              pFrame->qwRawTimeStamp, pFrame->byFrameRate, m_dwInCounter, pFrame->byFrameType};
    const int nIndex = m_nRingWrite;
    m_nRingWrite = (m_nRingWrite + 1) % VX_SOFT_RING;

    nResult = VideoUnitDecoderProcess(m_hDecoder, &tIn, &tOut);
    RdxPrintLog(RDX_LOG_INFO, kLogModule,
                "[%d]softcodec:%p,proc a frame,tDecInput.vInResParam:%u,frame info index:%u,ret:%d,frame id:%d,ts:%u,"
                "raw ts:%llu",
                m_nPort, static_cast<void *>(this), tIn.vInResParam, nIndex, nResult, pFrame->dwFrameID,
                pFrame->dwTimeStamp, static_cast<unsigned long long>(pFrame->qwRawTimeStamp));
    if (nResult == VX_DEC_NO_OUT) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VideoUnitDecoderProcess VIDEO_NO_OUT", m_nPort);
        // No picture yet is normal for a decoder that holds frames back, so this is a success
        // unless the call was a drain.
        if ((pFrame->byFrameType & RDX_FRAME_SHOW_AT_ONCE) == 0) {
            return bDrain ? VX_CODEC_NO_PICTURE : 0;
        }
        // A frame to be shown at once cannot wait for later input, so a second call with the drain
        // flag asks for the held picture.
        tIn.u8Drain = 1;
        nResult = VideoUnitDecoderProcess(m_hDecoder, &tIn, &tOut);
        if (nResult == VX_DEC_NO_OUT) {
            return bDrain ? VX_CODEC_NO_PICTURE : 0;
        }
        if (nResult != VX_DEC_PICTURE) {
            char achText[256] = {};
            VideoUnitDecoderAnalyzeErrorCode(m_hDecoder, nResult, 255, achText);
            RdxPrintLog(RDX_LOG_ERROR, kLogModule,
                        "[%d]VideoUnitDecoderProcess flush failed, errno=0x%lx, error is %s,  strm=%p, len=%lu, "
                        "outbuf=%p",
                        m_nPort, static_cast<unsigned long>(static_cast<uint32_t>(nResult)), achText,
                        static_cast<const void *>(tIn.pu8Stream), static_cast<unsigned long>(tIn.u32StreamLen),
                        static_cast<void *>(pOutBuf));
            return ClassifyDecoderError(static_cast<uint32_t>(nResult), m_nMediaType);
        }
    } else if (nResult != VX_DEC_PICTURE) {
        char achText[256] = {};
        VideoUnitDecoderAnalyzeErrorCode(m_hDecoder, nResult, 255, achText);
        RdxPrintLog(RDX_LOG_ERROR, kLogModule,
                    "[%d]VideoUnitDecoderProcess failed, errno=0x%lx, error is %s,  strm=%p, len=%lu, outbuf=%p",
                    m_nPort, static_cast<unsigned long>(static_cast<uint32_t>(nResult)), achText,
                    static_cast<const void *>(tIn.pu8Stream), static_cast<unsigned long>(tIn.u32StreamLen),
                    static_cast<void *>(pOutBuf));
        // During a drain an error counts as nothing left, so a flush can end normally.
        return bDrain ? VX_CODEC_NO_PICTURE : ClassifyDecoderError(static_cast<uint32_t>(nResult), m_nMediaType);
    }

    // The first free record is taken; nFree also identifies the other one, 1 - nFree, which may
    // receive the in-between picture.
    int nFree = m_apFrameInfo[0]->nFrameID == -1 ? 0 : m_apFrameInfo[1]->nFrameID == -1 ? 1 : -1;
    if (nFree < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "{%d}<%s> no frame info index", m_nPort, __func__);
        return VX_CODEC_PICTURE_WAITING;
    }
    __tVXFrameInfo *p = m_apFrameInfo[nFree];
    memset(p, 0, sizeof(*p));
    // The record shares the decode buffer rather than owning a copy, so the next decode into that
    // buffer overwrites the picture.
    p->pData = pOutBuf;
    if (pOutBuf != m_lpOut && m_nLastLooked == nFree) {
        m_nLastLooked = -1;  // a snapshot must not read a buffer the caller may free
    }
    p->dwDataLen = static_cast<uint32_t>(tOut.l32Width) * static_cast<uint32_t>(tOut.l32Height) * 3 / 2;
    p->dwDataKind = RDX_DATA_PICTURE;
    p->dwPicFormat = RDX_PIC_I420;
    p->wWidth = static_cast<uint16_t>(tOut.l32Width);
    p->wHeight = static_cast<uint16_t>(tOut.l32Height);
    const TInFrame *pt = nullptr;
    TInFrame tFed{};
    // Without a counter the picture is stamped with the frame just fed. Otherwise the ring is
    // searched, so a picture that comes out late gets its own times: if input 6 releases the
    // picture of input 5, the entry with counter 5 is used.
    if (tOut.vOutResParam == 0) {
        tFed = m_atRing[nIndex];
        pt = &tFed;
    } else {
        for (const TInFrame &t : m_atRing) {
            if (t.dwCounter == tOut.vOutResParam) {
                pt = &t;
            }
        }
    }
    if (pt == nullptr) {
        p->nFrameID = -1;  // its frame left the ring long ago: nothing to stamp it with
        return 0;
    }
    p->nFrameID = pt->nFrameID;
    // Going through uint32_t keeps a time above 0x7FFFFFFF, negative in the signed ring field,
    // from being sign-extended into a huge 64-bit value.
    p->qwTimeStamp = static_cast<uint32_t>(pt->nTimeStamp);
    p->qwRawTimeStamp = pt->qwRawTimeStamp;
    p->wFrameRate = static_cast<uint16_t>(pt->nFrameRate);
    p->wFrameFlags = pt->wFlags;
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "found frame info index:%d,ts:%lu,raw ts:%llu,tDecOutput.vOutResParam:%u,frame id:%d,",
                static_cast<int>(pt - m_atRing), static_cast<unsigned long>(p->qwTimeStamp),
                static_cast<unsigned long long>(p->qwRawTimeStamp), tOut.vOutResParam, p->nFrameID);

    if (bFrc) {
        // m_nLastFrameID holds the id before any doubling, so it can be compared with the id from
        // the ring. A gap such as 10 followed by 12 counts as a break in the stream.
        if (m_nLastFrameID + 1 != p->nFrameID) {
            m_bDiscontinuity = 1;
        }
        const int nW = p->wWidth;
        const int nArea = nW * p->wHeight;
        // The conversion buffer is split into three planes. For 1920x1080 the second starts at
        // byte 2,073,600 and the third at 2,592,000.
        const int nFrc = VP_Frc_Process(m_nPort, p, m_pFrcOut, nW, m_pFrcOut + nArea, nW / 2,
                                        m_pFrcOut + nArea * 5 / 4, nW / 2, m_pMVector, m_bDiscontinuity);
        // After a break the conversion still runs, but its result is not used and the picture
        // keeps its plain id.
        if (nFrc == 0 && !m_bDiscontinuity) {
            const int nSecond = 1 - nFree;
            if (m_apFrameInfo[nSecond]->nFrameID != -1) {
                p->nFrameID = -1;
                RdxPrintLog(RDX_LOG_WARN, kLogModule, "{%d}<%s> no frc frame info index", m_nPort, __func__);
                return VX_CODEC_PICTURE_WAITING;
            }
            const int nLastID = p->nFrameID;
            // Doubling makes room for the in-between picture: id 10 becomes 20 and the added
            // picture gets 19. VxHandOutHeld gives out the smallest id first, so the added one
            // precedes the decoded one.
            p->nFrameID = nLastID * 2;
            __tVXFrameInfo *q = m_apFrameInfo[nSecond];
            *q = *p;
            q->pData = m_pFrcOut;
            q->nFrameID = p->nFrameID - 1;
            // Subtracted from both times of the in-between picture: a rate of 25 gives 40, and a
            // rate of 0 falls back to 20 instead of dividing by zero.
            const uint64_t qwStep = p->wFrameRate != 0 ? 1000u / p->wFrameRate : 20u;
            q->qwTimeStamp = p->qwTimeStamp - qwStep;
            q->qwRawTimeStamp = p->qwRawTimeStamp - qwStep;
            m_nLastFrameID = nLastID;
        } else {
            m_nLastFrameID = p->nFrameID;
        }
        // The break has been dealt with, so the next picture in sequence may get an in-between
        // one.
        m_bDiscontinuity = 0;
    } else {
        // Tracked with conversion off as well, so the sequence check is right if it is switched on
        // in mid-stream.
        m_nLastFrameID = p->nFrameID;
    }
    if ((pFrame->byFrameType & RDX_FRAME_NO_OUTPUT) == 0) {
        m_bOutputPending = 1;
    } else {
        // A request without output frees the picture it has just stored, and the in-between one
        // with it, recognised by its buffer. Another held picture is left alone.
        p->nFrameID = -1;
        if (m_apFrameInfo[1 - nFree]->nFrameID != -1 && m_apFrameInfo[1 - nFree]->pData == m_pFrcOut) {
            m_apFrameInfo[1 - nFree]->nFrameID = -1;
        }
    }
    // A drain can report VX_CODEC_NO_PICTURE here although it has stored its last picture, which
    // is why GetOutputFrame tests m_bOutputPending before it uses the result.
    return bDrain && tOut.u8NoMore == 1 ? VX_CODEC_NO_PICTURE : 0;
}

// Kind 0 copies the pixels of the last peeked picture into the caller's buffer; kinds 1 to 4 copy
// only a record that points at them. A flush that finds nothing to give out drains the decoder
// once and returns the newest picture that yields.
int CVxSoftCodec::GetOutputFrame(int nKind, __tVXFrameInfo *pFrame)
{
    if (pFrame == nullptr) {
        return VX_CODEC_NULL;
    }
    if (nKind == VX_OUT_SNAPSHOT) {
        // Only a peek sets m_nLastLooked. The frame id is not tested, so a peeked picture can
        // still be copied after it has been taken, until its record is reused.
        if (m_nLastLooked < 0 || m_apFrameInfo[m_nLastLooked] == nullptr) {
            return VX_CODEC_NO_PICTURE;
        }
        const __tVXFrameInfo *p = m_apFrameInfo[m_nLastLooked];
        if (p->pData != nullptr && p->dwDataLen != 0) {
            if (pFrame->pData == nullptr) {
                return VX_CODEC_NULL;
            }
            // A capacity given on entry that the picture outgrows gets only
            // the length, so the caller can grow its buffer and ask again.
            if (pFrame->dwDataLen != 0 && pFrame->dwDataLen < p->dwDataLen) {
                pFrame->dwDataLen = p->dwDataLen;
                pFrame->wWidth = p->wWidth;
                pFrame->wHeight = p->wHeight;
                return 0;
            }
            // An entry length of 0 skips the capacity check above, so the buffer must then be
            // known to hold p->dwDataLen bytes.
            memcpy(pFrame->pData, p->pData, p->dwDataLen);
            VxSnapshotRecord(*p, p->dwDataLen, pFrame);
        }
        return 0;
    }
    if (nKind < VX_OUT_TAKE || nKind > VX_OUT_TAKE2) {
        return VX_CODEC_BAD_KIND;
    }
    int nResult = 0;
    const EVxHandOut e = VxHandOutHeld(m_apFrameInfo, nKind, &m_bOutputPending, &m_nLastLooked, pFrame, &nResult);
    if (e == VX_HAND_PEEKED) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]softcodec,not remove a frame", m_nPort);
    } else if (e == VX_HAND_TAKEN) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]softcodec ,remove a decoded frame: %d", m_nPort, pFrame->nFrameID);
    }
    // Only a flush that handed nothing out gets past this point.
    if (e != VX_HAND_NOT_ANSWERED) {
        return nResult;
    }
    // The drain request carries the open format, so DecodeInit sees no format change and keeps the
    // decoder whose pictures are wanted.
    tagRawData tDrain{};
    tDrain.byFrameType = RDX_FRAME_DRAIN;
    tDrain.wWidth = static_cast<uint16_t>(m_nWidth);
    tDrain.wHeight = static_cast<uint16_t>(m_nHeight);
    tDrain.byMediaType = static_cast<uint8_t>(m_nMediaType);
    const int nDrain = VideoDecodeProcess(&tDrain, 0);
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]clean up the codec for new stream,%d*%d,Key:%d,MediaType:%d", m_nPort,
                m_nWidth, m_nHeight, tDrain.byFrameType & RDX_FRAME_TYPE_MASK, m_nMediaType);
    // With nothing stored, the result of the drain is the answer and pFrame is left as it was.
    if (!m_bOutputPending) {
        return nDrain;
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]softcodec ,removeall decoded frame", m_nPort);
    return VxHandOutNewest(m_apFrameInfo, &m_bOutputPending, pFrame);
}
