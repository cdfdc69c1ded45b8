// The software encoder: frames converted into its ring on the caller's
// thread, encoded on the stream's worker through the codec library.
#include "video/encode/vxsoftenc.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "rdxd3d9.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "rdxtime.h"
#include "video/codec/vxbasecodec.h"
#include "video/encode/vxenclog.h"


// Encodes pictures in software, with the caller's thread and the stream's worker joined by a ring
// of slots. VideoFrameWrite converts a picture to I420 in the next free slot and then raises
// m_nCount; Run takes the oldest slot, draws the OSD, applies the slot's own settings through
// SoftInit, encodes it in SoftRun and releases it. The lock guards the indices and settings but is
// not held while converting or encoding. m_bEncoding covers that gap: the ring may not be freed
// while it is set. The lock must be one a thread can take again, since Run calls SoftInit while
// holding it.
CVxSoftEnc::CVxSoftEnc()
    : m_hCodec(nullptr), m_pYuvBuf(nullptr), m_uSlotSize(0), m_tEncParam(), m_tEncExt(), m_pOutBuf(nullptr),
      m_bEncoding(0)
{
}

// Takes no lock and does not wait for m_bEncoding, so the worker has to be finished with this
// object before it is destroyed.
CVxSoftEnc::~CVxSoftEnc()
{
    if (m_hCodec != nullptr) {
        VideoUnitEncoderClose(m_hCodec);
    }
    free(m_pYuvBuf);
    free(m_pOutBuf);
}

// Rounded up to 16 so that each slot in the ring starts aligned and the total suits aligned_alloc.
// The header part is already a multiple of 16; a 100x50 picture of 7500 bytes takes 7504 behind
// it.
size_t CVxSoftEnc::SlotSize(int nWidth, int nHeight)
{
    return (VX_ENC_SLOT_PICTURE + size_t(nWidth) * size_t(nHeight) * 3 / 2 + 15) / 16 * 16;
}

// The buffer is zero-filled and its last byte withheld from the library, so the text stays
// terminated. The cast to 32 bits keeps a negative code at eight hex digits.
void CVxSoftEnc::LogCodecError(const char *szCall, int nError)
{
    char ach[512] = {};
    VideoUnitEncoderAnalyzeErrorCode(m_hCodec, nError, 511, ach);
    RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "%s[%d] failed, retno=0x%lx err info is %s", szCall, Port(),
                static_cast<unsigned long>(static_cast<uint32_t>(nError)), ach);
}

int CVxSoftEnc::EncodeInit(TVEncParam *ptParam)
{
    return SoftInit(ptParam);
}

// Picks the cheapest way to the wanted settings: nothing when they already apply, a parameter
// change in the open codec when the type is the same, and otherwise a close and a new open.
int CVxSoftEnc::SoftInit(const TVEncParam *ptParam)
{
    CAutoLock tGuard(&m_tLock);
    const TVEncParam &t = *ptParam;
    TVEncParam &tOld = m_ptOwner->tApplied;
    // Checked before the codec is touched, so a wrong type leaves the running encoder as it was.
    if (t.l32Type != VX_ENC_TYPE_MJPEG && t.l32Type != VX_ENC_TYPE_H264 && t.l32Type != VX_ENC_TYPE_H265) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] media type invalid: %d", Port(), "SoftInit", __LINE__,
                    t.l32Type);
        return VX_ENC_UNSUPPORTED;
    }
    // The usual way out, as Run comes here with each picture it encodes.
    if (m_hCodec != nullptr && VxEncSameSettings(t, tOld)) {
        return VX_ENC_OK;
    }
    // A reconfigured stream should start with a picture that can be decoded alone; SoftRun picks
    // the request up.
    __atomic_store_n(&m_bForceKey, 1, __ATOMIC_RELEASE);
    RdxPrintLog(RDX_LOG_WARN, kVEncLog,
                "[%d]<%s>[L%d] init:%dx%d-%dx%d; type: %d-%d; rate:%d-%d; bit: %d-%d; qp: %d-%d; key: %d-%d, "
                "profile: %d-%d; level: %d-%d; B: %d-%d; %p\n",
                Port(), "SoftInit", __LINE__, tOld.l32Width, tOld.l32Height, t.l32Width, t.l32Height, tOld.l32Type,
                t.l32Type, tOld.l32Fps, t.l32Fps, tOld.l32BitRate, t.l32BitRate, tOld.l32Qp, t.l32Qp, tOld.l32Key,
                t.l32Key, tOld.l32Profile, t.l32Profile, tOld.l32Level, t.l32Level, tOld.l32BFrames, t.l32BFrames,
                m_hCodec);
    memset(&m_tEncParam, 0, sizeof(m_tEncParam));
    memset(&m_tEncExt, 0, sizeof(m_tEncExt));
    ClearTiming();
    TVxEncParam &p = m_tEncParam;
    p.u32EncType = t.l32Type == VX_ENC_TYPE_MJPEG ? VX_ENC_JPEG : t.l32Type == VX_ENC_TYPE_H264 ? VX_ENC_H264
                                                                                                : VX_ENC_H265;
    p.l32Width = t.l32Width;
    p.l32Height = t.l32Height;
    p.l32FrameRate = t.l32Fps;
    p.l32MaxFrameRate = t.l32Fps;
    // The setting counts units of 1024 bits: 2048 becomes 2097152 bits per second, as target and
    // as maximum.
    p.l32BitRate = t.l32BitRate * 1024;
    p.l32MaxBitRate = t.l32BitRate * 1024;
    p.l32MaxQP = 50;
    p.l32MinQP = 10;
    p.l32KeyInterval = t.l32Key;
    p.l32Profile = t.l32Profile == VX_ENC_MAIN ? VX_ENC_PROFILE_MAIN
                   : t.l32Profile == VX_ENC_HIGH ? VX_ENC_PROFILE_HIGH
                                                 : 0;
    p.l32FrameRate2 = t.l32Fps;
    m_tEncExt.u32Type = 303;
    m_tEncExt.al32Value[0] = 4;
    // Points at a member, so the address kept in m_tEncParam stays good after this method returns.
    p.ptExt = &m_tEncExt;
    p.l32InYUVType = p.l32OutYUVType = 420;
    p.l32InIsInterlace = p.l32OutIsInterlace = 1;
    p.l32InWidth = p.l32OutWidth = t.l32Width;
    p.l32InHeight = p.l32OutHeight = t.l32Height;
    // Packed rows with half-width chroma, the same layout VideoFrameWrite stores in a slot.
    p.l32InYStride = p.l32OutYStride = t.l32Width;
    p.l32InUVStride = p.l32OutUVStride = t.l32Width / 2;

    // A refusal here is logged and falls through to the close and reopen below.
    if (m_hCodec != nullptr && tOld.l32Type == t.l32Type) {
        const int n = VideoUnitEncoderSetParam(m_hCodec, &m_tEncParam);
        if (n == 0) {
            tOld = t;
            return VX_ENC_OK;
        }
        LogCodecError("VideoUnitEncoderSetParam", n);
    }
    if (m_hCodec != nullptr) {
        const int n = VideoUnitEncoderClose(m_hCodec);
        // The handle is kept when the close fails, and no second codec is opened beside it.
        if (n != 0) {
            LogCodecError("VideoUnitEncoderClose", n);
            return VX_ENC_CLOSE_FAILED;
        }
        m_hCodec = nullptr;
    }
    const uint64_t qwStart = VDMilliseconds();
    void *h = nullptr;
    const int n = VideoUnitEncoderOpen(&h, &m_tEncParam, nullptr);
    // Success without a handle also counts as a failure. m_hCodec is null by now, so the next call
    // opens again even with unchanged settings.
    if (n != 0 || h == nullptr) {
        LogCodecError("VideoUnitEncoderOpen", n);
        return VX_ENC_OPEN_FAILED;
    }
    m_hCodec = h;
    tOld = t;
    RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s> open codec sucess sec:%d", Port(), "SoftInit",
                int(VDMilliseconds() - qwStart));
    return VX_ENC_OK;
}

// Picks the slot under the lock, fills it without the lock, and publishes it under the lock again.
// The write index moves just at the end, so two writers at once would fill the same slot: there
// must be one at a time.
int CVxSoftEnc::VideoFrameWrite(TVEncFrame *ptFrame, TVEncParam *ptParam)
{
    CVxBaseEnc::VideoFrameWrite(ptFrame, ptParam);
    const uint64_t qwStart = VDMilliseconds();
    const TVEncFrame &f = *ptFrame;
    const int nW = ptParam->l32Width, nH = ptParam->l32Height;
    // Odd sizes have no whole chroma rows; a short buffer would be read past.
    if (!VxEncFrameUsable(f, *ptParam)) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> type: %d; width: %d; height: %d; len: %d", Port(),
                    "VideoFrameWrite", int(f.u32PixelType), f.l32Width, f.l32Height, int(f.u32Len));
        return VX_ENC_BAD_PIXEL;
    }
    uint8_t *pbySlot = nullptr;
    {
        m_tLock.Lock();
        AddTiming(VE_T_WRITE_WAITLOCK, VDMilliseconds() - qwStart);
        // Five waiting pictures fill the ring. The one being encoded still counts, because Run
        // releases it afterwards, so a writer cannot reach its slot.
        if (m_nCount > 4) {
            RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s> buf full", Port(), "VideoFrameWrite");
            m_tLock.Unlock();
            return VX_ENC_FULL;
        }
        const size_t uSlot = SlotSize(nW, nH);
        // Slots grow but do not shrink: a smaller picture uses part of a larger slot, and pictures
        // of different sizes can wait side by side.
        if (uSlot > m_uSlotSize) {
            // Never free the ring under a running encode.
            while (m_bEncoding) {
                // Run needs the lock to clear m_bEncoding, so waiting with it held would never
                // end.
                m_tLock.Unlock();
                usleep(1000);
                m_tLock.Lock();
            }
            free(m_pYuvBuf);
            m_pYuvBuf = nullptr;
            m_uSlotSize = 0;
            // The pictures waiting in the old ring go with it.
            m_nWriteIndex = m_nReserved = m_nReadIndex = m_nCount = 0;
        }
        if (m_pYuvBuf == nullptr) {
            m_pYuvBuf = static_cast<uint8_t *>(aligned_alloc(16, uSlot * VX_ENC_RING_SLOTS));
            if (m_pYuvBuf == nullptr) {
                RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> malloc m_pYuvBuf fail", Port(), "VideoFrameWrite");
                m_tLock.Unlock();
                return VX_ENC_NO_MEMORY;
            }
            m_uSlotSize = uSlot;
        }
        // Stays valid after the unlock, since outside the destructor this method alone frees the
        // ring.
        pbySlot = m_pYuvBuf + size_t(m_nWriteIndex) * m_uSlotSize;
        m_tLock.Unlock();
    }

    int nType = int(f.u32PixelType);
    int nStride = f.l32Width;
    TVEncPlanes tSrc = {{f.pbyData, nullptr, nullptr}};
    const size_t uLuma = size_t(f.l32Width) * size_t(f.l32Height);
    IRdxSurface9 *pSurface = nullptr;
    switch (nType) {
    case 101:
        nStride = f.l32Width * 3;
        break;
    case 102:
        nStride = f.l32Width * 4;
        break;
    case 108:
        nStride = f.l32Width * 2;
        break;
    case 111:
        tSrc.apby[1] = f.pbyData + uLuma;
        break;
    case 112:
        tSrc.apby[1] = f.pbyData + uLuma;
        tSrc.apby[2] = tSrc.apby[1] + uLuma / 4;
        break;
    default: {
        // Other types are surfaces: they are locked for reading, described as NV12 planes, and
        // must be unlocked after the conversion.
        const int n = LockSurfaceSource(f, "VideoFrameWrite", &pSurface, &nStride, &tSrc);
        if (n != 0) {
            return n;
        }
        nType = 111;
        break;
    }
    }

    TVEncSoftSlot *ptSlot = reinterpret_cast<TVEncSoftSlot *>(pbySlot);
    uint8_t *pbyPic = pbySlot + VX_ENC_SLOT_PICTURE;
    const size_t uPic = size_t(nW) * size_t(nH) * 3 / 2;
    ptSlot->tFrame = f;
    // The slot's frame points at the slot's own picture, since the worker reads it after this call
    // has returned and the caller may have reused its buffer.
    ptSlot->tFrame.pbyData = pbyPic;
    ptSlot->tFrame.u32Len = uint32_t(uPic);
    ptSlot->tParam = *ptParam;
    const size_t uDstLuma = size_t(nW) * size_t(nH);
    const TVEncPlanes tDst = {{pbyPic, pbyPic + uDstLuma, pbyPic + uDstLuma + uDstLuma / 4}};
    const uint64_t qwConvert = VDMilliseconds();
    // The target stride equals the width, so the planes are packed as SlotSize counted them.
    int nRet = VideoTypeConvert(nStride, f.l32Height, nType, tSrc, f.l32Width, VX_PIX_I420, tDst, nW, nW, nH);
    AddTiming(VE_T_WRITE_CONVERT, VDMilliseconds() - qwConvert);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> not support error:%d", Port(), "VideoFrameWrite", nRet);
    } else if (m_ptOwner->nDebugSave == VX_ENC_SAVE_INPUT) {
        char achName[64];
        snprintf(achName, sizeof(achName), "ve-soft-trans-%dx%d.i420", nW, nH);
        const int nErr = VxEncDebugSave(achName, pbyPic, uPic);
        if (nErr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> VideoTypeConvert open %s fail: %d", Port(),
                        "VideoFrameWrite", achName, nErr);
        }
        m_ptOwner->nDebugSave = 0;
    }
    // Comes before the result is looked at, so a failed conversion does not leave the surface
    // locked.
    if (pSurface != nullptr) {
        pSurface->UnlockRect();
    }
    // Neither index nor count has moved, so the next write reuses the slot.
    if (nRet != 0) {
        return nRet;
    }
    {
        // From here the worker can see the picture. The index wraps, going from 4 back to 0 in a
        // ring of five.
        CAutoLock tGuard(&m_tLock);
        m_nWriteIndex = (m_nWriteIndex + 1) % VX_ENC_RING_SLOTS;
        m_nCount++;
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> write buf:%d, %d", Port(), "VideoFrameWrite", m_nWriteIndex,
                    m_nCount);
    }
    AddTiming(VE_T_WRITE_EXIT, VDMilliseconds() - qwStart);
    return VX_ENC_OK;
}

// Hands out the oldest slot with the OSD already drawn into it, but does not advance: the slot
// stays counted until VideoFrameReadAdd. The entry is set before blending, so it is there even
// when the OSD fails.
int CVxSoftEnc::VideoFrameRead(void **ppEntry)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nCount <= 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> no buf ", Port(), "VideoFrameRead");
        return VX_ENC_NO_FRAME;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> read buf:%d", Port(), "VideoFrameRead", m_nReadIndex);
    uint8_t *pbySlot = m_pYuvBuf + size_t(m_nReadIndex) * m_uSlotSize;
    TVEncSoftSlot *ptSlot = reinterpret_cast<TVEncSoftSlot *>(pbySlot);
    *ppEntry = ptSlot;
    const int nW = ptSlot->tParam.l32Width, nH = ptSlot->tParam.l32Height;
    uint8_t *pbyY = pbySlot + VX_ENC_SLOT_PICTURE;
    const size_t uLuma = size_t(nW) * size_t(nH);
    const uint64_t qwOsd = VDMilliseconds();
    const int n = OsdBlend(pbyY + uLuma, pbyY + uLuma + uLuma / 4, pbyY, nW, nH, 420);
    AddTiming(VE_T_RUN_OSD, VDMilliseconds() - qwOsd);
    if (n != 0) {
        RunTimeInfo(VX_ENC_RTI_OSD, ptSlot->tFrame.u32FrameId, n);
    }
    return n;
}

// RunRead has to come back with the lock held, as both ways on from it unlock. The hold lasts
// through SoftInit and ends before the slow encode.
int CVxSoftEnc::Run()
{
    void *pEntry = nullptr;
    int n = RunRead(&pEntry);
    if (n != 0) {
        m_tLock.Unlock();
        // The picture was there but its read failed, for instance in the OSD. It is released
        // unencoded, or the worker would meet it again on the next run.
        if (n != VX_ENC_NO_FRAME) {
            VideoFrameReadAdd(VX_ENC_RING_SLOTS);
        }
        return n;
    }
    TVEncSoftSlot *ptSlot = static_cast<TVEncSoftSlot *>(pEntry);
    // Set before the lock is let go, so a writer that needs larger slots waits instead of freeing
    // this one.
    m_bEncoding = 1;
    // The settings travel with the picture, so a change takes effect exactly at the picture that
    // brought it.
    n = SoftInit(&ptSlot->tParam);
    m_tLock.Unlock();
    if (n == 0) {
        const uint64_t qwRun = VDMilliseconds();
        n = SoftRun(ptSlot);
        AddTiming(VE_T_RUN_PRORUN, VDMilliseconds() - qwRun);
    }
    if (n != 0) {
        RunTimeInfo(VX_ENC_RTI_ENCODE, ptSlot->tFrame.u32FrameId, n);
    }
    {
        CAutoLock tGuard(&m_tLock);
        // Flag and release share one hold of the lock. Otherwise a waiting writer could replace
        // the ring in between, and the release would then advance the fresh indices.
        m_bEncoding = 0;
        VideoFrameReadAdd(VX_ENC_RING_SLOTS);
    }
    return n;
}

// Runs without the lock; m_bEncoding keeps the slot alive meanwhile.
int CVxSoftEnc::SoftRun(TVEncSoftSlot *ptSlot)
{
    // Reads and clears in one atomic step, so a request made during the encode stays set for the
    // next picture.
    const int bForceKey = __atomic_exchange_n(&m_bForceKey, 0, __ATOMIC_ACQ_REL);
    if (m_hCodec == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> no encode", Port(), "SoftRun");
        return VX_ENC_OK;
    }
    // Made with the first picture and then reused, 2097152 bytes for one encoded picture.
    if (m_pOutBuf == nullptr) {
        m_pOutBuf = static_cast<uint8_t *>(malloc(VX_ENC_OUT_SIZE));
        if (m_pOutBuf == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> malloc out buf fail", Port(), "SoftRun");
            return VX_ENC_NO_MEMORY;
        }
    }
    const TVEncFrame &f = ptSlot->tFrame;
    RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> VideoUnitEncoderProcess:%d", Port(), "SoftRun",
                int(f.u32FrameId));
    TVxEncInput tIn = {f.pbyData, bForceKey, 0};
    TVxEncOutput tOut = {m_pOutBuf, VX_ENC_OUT_SIZE, 0};
    const int n = VideoUnitEncoderProcess(m_hCodec, &tIn, &tOut);
    if (n != 0) {
        LogCodecError("VideoUnitEncoderProcess", n);
        return VX_ENC_PROCESS_FAILED;
    }
    if (m_pfEncodeCB == nullptr) {
        return VX_ENC_OK;
    }
    // Kept for frame types the switch does not name.
    int nKind = VX_ENC_KIND_B;
    switch (tOut.l32FrameType) {
    case VX_ENC_FRAME_KEY:
        nKind = VX_ENC_KIND_KEY;
        break;
    case VX_ENC_FRAME_P:
        nKind = VX_ENC_KIND_P;
        break;
    // A skipped or dropped picture has no output: the callback is left out, yet the run counts as
    // successful.
    case VX_ENC_FRAME_SKIP:
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s>Enc skip", Port(), "SoftRun");
        return VX_ENC_OK;
    case 4:
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s>Enc drop , len %d", Port(), "SoftRun", int(tOut.u32Len));
        return VX_ENC_OK;
    default:
        break;
    }
    // SoftInit has just brought these into line with the slot's settings, so they describe the
    // picture encoded here.
    const TVEncParam &tApplied = m_ptOwner->tApplied;
    TVEncOutFrame tFrame = {};
    tFrame.l32Port = Port();
    tFrame.l32FrameKind = nKind;
    tFrame.l32Codec = tApplied.l32Type == VX_ENC_TYPE_H264   ? VX_ENC_CODEC_H264
                      : tApplied.l32Type == VX_ENC_TYPE_H265 ? VX_ENC_CODEC_H265
                                                             : VX_ENC_CODEC_MJPEG;
    tFrame.u16Width = uint16_t(tApplied.l32Width);
    tFrame.u16Height = uint16_t(tApplied.l32Height);
    // The net stamp is cut to its low 32 bits, so 0x100000005 goes out as 5; the raw stamp stays
    // whole.
    tFrame.u64NetStamp = f.u64NetStamp & 0xFFFFFFFFu;
    tFrame.u64RawStamp = f.u64RawStamp;
    tFrame.pbyData = m_pOutBuf;
    tFrame.u32Capacity = VX_ENC_OUT_SIZE;
    tFrame.u32Size = tOut.u32Len;
    RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s>Enc chl:%d, key:%d,type:%d, %d*%d,time:%llu,%llu,len:%d,size:%d",
                Port(), "SoftRun", tFrame.l32Port, nKind, tFrame.l32Codec, tApplied.l32Width, tApplied.l32Height,
                static_cast<unsigned long long>(tFrame.u64NetStamp),
                static_cast<unsigned long long>(tFrame.u64RawStamp), int(tFrame.u32Size), int(tFrame.u32Capacity));
    // Called on the worker's thread. The data lies in m_pOutBuf, which the next picture
    // overwrites, so a receiver has to copy what it wants to keep.
    m_pfEncodeCB(&tFrame, m_pEncodeContext);
    return VX_ENC_OK;
}
