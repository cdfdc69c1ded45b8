// How compressed frames enter a decode stream and reach its codec: the
// input checks, the loop buffer's growth, the jitter estimate, the receiver
// state, the decode step and the statistics.
#include <string.h>

#include <algorithm>

#include "rdxlog.h"
#include "ulx/ulxos.h"
#include "video/decode/vdstream.h"

namespace {
const char kLogModule[] = "VideoDecode";
// Growth adds this 1 MiB on top of what is needed at once, so a run of slightly larger frames does
// not resize the buffer each time.
const uint32_t kGrowStep = 0x100000;
// 10 MiB. While the requested size is at or below this, InputAFrame grows the buffer on demand;
// above it, the requested size becomes a hard limit.
const uint32_t kGrowCap = 0xa00000;
// One byte under 3 MiB: a buffer of 3 MiB or more may be halved, so shrinking never leaves less
// than 1.5 MiB.
const uint32_t kShrinkFloor = 0x2fffff;
const uint64_t kBitrateKeepMs = 60000;
const uint64_t kFpsWindowMs = 2000;
// Counted in decoded frames, not in time: both bitrates are recomputed on each 50th frame that
// reaches UpdateStatis.
const int kBitrateEvery = 50;

bool IsSupportedMedia(int n)
{
    return n == RDX_MEDIA_MJPEG || n == RDX_MEDIA_MPEG2 || n == RDX_MEDIA_MPEG4 || n == RDX_MEDIA_H264 ||
           n == RDX_MEDIA_SVAC || n == RDX_MEDIA_H265;
}
}  // namespace

// Checks one frame, grows the loop buffer if it has to, then stores the frame there. Returns 0
// when stored; 36 for a null pointer, 47 for an unsupported codec, 41 when a key frame must come
// first, 2 outside the started and paused states, 11 when the buffer is full. The frame structure
// belongs to the caller but is modified: type and frame rate may be rewritten before it is stored.
int CVDStream::InputAFrame(tagRawData *pFrame)
{
    if (pFrame == nullptr) {
        return 36;
    }
    // Taken for the checks and the growth: the receiver-state report resizes
    // the same buffer, and the codec thread reads the fields written here.
    CAutoLock tGuard(&m_tLock);
    // Counted ahead of the checks, so refused frames are included. InputAFrame2Codec relies on
    // this when it derives losses from the growth of this counter.
    m_tStatis.dwVideoRecvFrame++;
    const bool bDrain = (pFrame->byFrameType & RDX_FRAME_DRAIN) != 0;
    // An end-of-stream marker carries no payload.
    if ((pFrame->dwDataSize == 0 && !bDrain) || pFrame->dwDataSize > VD_MAX_FRAME_SIZE) {
        m_tStatis.dwSizeLose++;
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]vp:%p,data size:%d error", m_nPort, static_cast<void *>(this),
                    static_cast<int>(pFrame->dwDataSize));
        return 1;
    }
    if (!IsSupportedMedia(pFrame->byMediaType)) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]vp:%p,codec type:%d error", m_nPort, static_cast<void *>(this),
                    pFrame->byMediaType);
        return 47;
    }
    const bool bKey = VDIsKeyType(pFrame->byFrameType);
    // Continuity is judged against the last stored frame. An end-of-stream marker is exempt, as it
    // need not carry a valid id, size or source.
    if (m_bCheckContinuity == 1 && !bDrain) {
        if (pFrame->byMediaType != m_nInMediaType || pFrame->dwSSRC != m_dwInSsrc || pFrame->wHeight != m_nInHeight ||
            pFrame->wWidth != m_nInWidth) {
            RdxPrintLog(RDX_LOG_INFO, kLogModule,
                        "[%d]<CVDStream::InputAFrame> width*height[%d*%d-%d*%d]/encode type[%d-%d]/ssrc[%d-%d] changged",
                        m_nPort, m_nInWidth, m_nInHeight, pFrame->wWidth, pFrame->wHeight, m_nInMediaType,
                        pFrame->byMediaType, static_cast<int>(m_dwInSsrc), static_cast<int>(pFrame->dwSSRC));
            // The new format is recorded even if this frame is then refused. The following frames
            // therefore match it, and it is m_bInputWaitKey that keeps non-key ones out until a
            // key frame arrives.
            m_nInMediaType = pFrame->byMediaType;
            m_dwInSsrc = pFrame->dwSSRC;
            m_nInHeight = pFrame->wHeight;
            m_nInWidth = pFrame->wWidth;
            if (!bKey) {
                m_bInputWaitKey = 1;
                return 41;
            }
        }
        // With 10 stored last, a non-key 12 is refused with 41, and 13 as well, because the flag
        // stays set. A key frame passes whatever its id. MJPEG is exempt since its pictures do not
        // refer to each other.
        if ((pFrame->dwFrameID != m_dwLastInputID + 1 || m_bInputWaitKey != 0) && !bKey &&
            pFrame->byMediaType != RDX_MEDIA_MJPEG) {
            m_bInputWaitKey = 1;
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<CVDStream::InputAFrame> frame id jumped,last fid:%d,now fid:%d!",
                        m_nPort, static_cast<int>(m_dwLastInputID), static_cast<int>(pFrame->dwFrameID));
            return 41;
        }
    }
    if (!bDrain && (pFrame->wWidth < 1 || pFrame->wWidth > 6000 || pFrame->wHeight < 1 || pFrame->wHeight > 6000)) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]vp:%p,video size[%d %d] error", m_nPort, static_cast<void *>(this),
                    pFrame->wWidth, pFrame->wHeight);
        return 1;
    }
    if (m_nStatus != VD_STATUS_STARTED && m_nStatus != VD_STATUS_PAUSED) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]vp:%p,inputvideo status:%d error", m_nPort,
                    static_cast<void *>(this), m_nStatus);
        return 2;
    }
    // Each MJPEG picture stands alone, so the stored type is forced to 0. bKey and bDrain were
    // taken from the type as it came in and keep those values.
    if (pFrame->byMediaType == RDX_MEDIA_MJPEG) {
        pFrame->byFrameType = 0;
    }
    // With frame rate conversion set to 1 or 2 and its module flag present, the stored rate is
    // doubled: 30 becomes 60, and an unknown rate of 0 counts as 25 and becomes 50. The jitter
    // window below uses the doubled rate.
    const int nFrc = m_anModuSettings[VD_MODU_FRC];
    if ((nFrc == 1 || nFrc == 2) && (m_nModuFlags & VX_MODU_FRC) != 0) {
        pFrame->byFrameRate = static_cast<uint8_t>(pFrame->byFrameRate == 0 ? 50 : pFrame->byFrameRate * 2);
    }
    // A marker has no picture size to offer, so the statistics keep that of the last real frame.
    if (!bDrain) {
        m_tStatis.dwDecdWidth = pFrame->wWidth;
        m_tStatis.dwDecdHeight = pFrame->wHeight;
    }
    // Each stored frame also takes VD_LOOP_PREFIX bytes, so the payload size alone would
    // understate the room needed.
    const uint32_t dwNeed = pFrame->dwDataSize + VD_LOOP_PREFIX;
    const uint32_t dwFree = m_tLoopBuf.GetAvailableWrite();
    // A requested size of 0 skips the growth; the loop buffer's own InputAFrame then decides
    // whether the frame fits.
    if (dwFree < dwNeed && m_dwReqBufSize != 0) {
        // Example with 12 MiB requested: 11.5 MiB unread plus a 1 MiB frame makes 12.5 MiB, so the
        // frame is refused with 11. With 4 MiB requested the first condition fails and the buffer
        // grows instead.
        if (m_dwReqBufSize > kGrowCap && m_dwReqBufSize < m_tLoopBuf.GetAvailableRead() + dwNeed) {
            m_tStatis.dwFullLose++;
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]Video buffer full , new buf size %d, MaxBufSize %d", m_nPort,
                        static_cast<int>(m_dwCurBufSize), static_cast<int>(m_dwReqBufSize));
            return 11;
        }
        // Occupied bytes (current size less free) plus the new frame plus the step. With 2048 KiB
        // in all, 100 KiB free and 300 KiB needed, this gives 300 + 2048 - 100 + 1024 = 3272 KiB.
        const uint32_t dwSize = dwNeed + m_dwCurBufSize - dwFree + kGrowStep;
        const int nRet = m_tLoopBuf.Resize(dwSize);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]Video buf ,InputAFrame:%d, buf increase failed\n", m_nPort,
                        nRet);
            return nRet;
        }
        m_dwCurBufSize = dwSize;
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]Video buf ,InputAFrame:%d, buf inc ok  %d bytes\n", m_nPort, nRet,
                    static_cast<int>(dwSize));
    }
    // The delay is estimated from arrival gaps until SetMrtcRecvState has reported one; from then
    // on the reported value must not be overwritten here.
    if (m_bRecvState == 0 && m_nStreamMode == 0 && m_nClockType == 0) {
        const uint64_t qwNow = VDNow();
        const uint32_t dwRate = pFrame->byFrameRate != 0 ? pFrame->byFrameRate : 25;
        // The window covers about one second of frames, limited by the size of the ring that holds
        // the gaps.
        const uint32_t dwWindow = std::min<uint32_t>(dwRate, VD_JITTER_RING);
        // The first frame has no predecessor and so yields no gap; it just sets the arrival time.
        // A clock that steps back counts as a gap of 0 instead of wrapping to a huge unsigned
        // value.
        if (m_qwLastArrival != 0) {
            const uint32_t dwGap = qwNow > m_qwLastArrival ? static_cast<uint32_t>(qwNow - m_qwLastArrival) : 0;
            const uint32_t dwOld = m_dwArrivalCount;
            m_adwJitter[dwOld % dwWindow] = dwGap;
            m_dwArrivalCount++;
            // The window is never longer than the rate, so this holds just when slot 0 was
            // written: once per window, for example at counts 0, 25 and 50 for a window of 25.
            if ((dwOld % dwWindow) % dwRate == 0) {
                // The largest gap raises the expected delay at once but lowers it by a third of
                // the difference: from 300 ms with a maximum of 120 ms it goes to 240, then to
                // 200. A difference below 3 ms divides to 0 and leaves the delay as it is.
                const uint32_t dwMax = *std::max_element(m_adwJitter, m_adwJitter + dwWindow);
                m_dwExpectedDelay =
                    dwMax < m_dwExpectedDelay ? m_dwExpectedDelay - (m_dwExpectedDelay - dwMax) / 3 : dwMax;
                RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]adjust dwExpectedDelay:%d,m_iMaxRecvFramesJitterNum:%d",
                            m_nPort, static_cast<int>(m_dwExpectedDelay), static_cast<int>(dwWindow));
            }
        }
        m_qwLastArrival = qwNow;
    }
    const int nRet = m_tLoopBuf.InputAFrame(pFrame);
    // A failure returns before m_dwLastInputID moves on. With the continuity check on, the next
    // non-key frame then shows up as a jump and is refused until a key frame comes.
    if (nRet != 0) {
        if (nRet == 11) {
            m_tStatis.dwFullLose++;
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]Video buffer is full, total lost frames num : %d", m_nPort,
                        static_cast<int>(m_tStatis.dwFullLose));
        }
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]Video buf ,InputAFrame:%d", m_nPort, nRet);
        return nRet;
    }
    if (!bDrain) {
        m_dwLastInputID = pFrame->dwFrameID;
    }
    m_bInputWaitKey = 0;
    return 0;
}

// Sets how much stream time must be buffered before decoding starts, from 0 to 1200 ms, and is
// accepted just before the stream is started. The two hold limits follow from it: 500 ms gives
// 1500 and 2000. A later SetMrtcRecvState replaces both limits.
int CVDStream::SetDecodeDelay(int nMs)
{
    if (nMs < 0 || nMs > 1200) {
        return 1;
    }
    CAutoLock tGuard(&m_tLock);
    if (!IsCreatedOrOpened()) {
        return 2;
    }
    m_nDecodeDelay = m_nStartDecodeMs = nMs;
    m_nHold1 = nMs + 1000;
    m_nHold2 = nMs + 1500;
    return 0;
}

// A gate that opens once: it answers VD_KEEP_BUFFERING until the loop buffer holds the wanted
// time, then clears m_nStartDecodeMs, so a buffer that runs low later does not close it again.
// Render modes 0 and 3 pass without waiting.
int CVDStream::CheckStartDecode()
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStartDecodeMs == 0 || m_nRenderMode == 0 || m_nRenderMode == 3) {
        return 0;
    }
    const uint32_t dwHeld = m_tLoopBuf.GetTimeLen();
    if (dwHeld < static_cast<uint32_t>(m_nStartDecodeMs)) {
        return VD_KEEP_BUFFERING;
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule,
                "[%d]VD,vdstream,start to dec,time len in loopbuf:%d,now start dec timelen:%d,start dec timelen:%d",
                m_nPort, static_cast<int>(dwHeld), m_nStartDecodeMs, m_nDecodeDelay);
    m_nStartDecodeMs = 0;
    return 0;
}

// Takes over the receiver's bitrate and delay and fits the loop buffer to them. Growing is done
// when the need rises clearly; shrinking goes by halves and needs a wide margin, so small changes
// in the reports do not cause resizing. If a resize fails, the values are already stored but the
// hold limits and m_bRecvState are left alone.
int CVDStream::SetMrtcRecvState(const TVDMrtcRecvState *pt)
{
    if (pt == nullptr) {
        return 36;
    }
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus <= VD_STATUS_CREATED) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD:%p, SetMrtcRecvState buffer not created \n", m_nPort,
                    static_cast<void *>(this));
        return 2;
    }
    m_tRecvState = *pt;
    // Keeps the highest bitrate reported, so a quiet moment does not lower the need.
    // InputAFrame2Codec sets it back to 0 when the format changes.
    m_u32StrmBitrate = std::max(m_u32StrmBitrate, pt->dwStrmBitrate);
    m_dwExpectedDelay = pt->dwExpectedDelay;
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "SetMrtcRecvState m_u32StrmBitrate %d dwExpectedDelay %d",
                static_cast<int>(m_u32StrmBitrate), static_cast<int>(m_dwExpectedDelay));
    // Dividing by 8192 stands in for 8 bits times 1000 ms, turning bits per second and
    // milliseconds into bytes. At 10,000,000 bit/s and 500 ms the product is 5,000,000,000, too
    // large for 32 bits, hence the wider type; the result is 610,351 bytes.
    const uint32_t dwNeed =
        static_cast<uint32_t>((static_cast<uint64_t>(m_u32StrmBitrate) * m_dwExpectedDelay) >> 13);
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, SetMrtcRecvState  %d %d %d\n", m_nPort,
                static_cast<void *>(this), static_cast<int>(dwNeed), static_cast<int>(m_dwCurBufSize),
                static_cast<int>(m_dwReqBufSize));
    if (m_dwReqBufSize < dwNeed) {
        // Resizes when the need exceeds the request by more than a third. From 3,000,000, a need
        // of 3,900,000 merely raises the request, while 4,200,000 also resizes if the buffer is
        // smaller than that. The subtraction cannot wrap, as the branch requires the need to be
        // larger.
        if (m_dwReqBufSize / 3 < dwNeed - m_dwReqBufSize && m_dwCurBufSize < dwNeed) {
            const uint32_t dwSize = dwNeed + m_tLoopBuf.GetCacheSize();
            const int nRet = m_tLoopBuf.Resize(dwSize);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD:%p, SetMrtcRecvState Resize LoopBuf(inc) failed, ret %d\n",
                            m_nPort, static_cast<void *>(this), nRet);
                return nRet;
            }
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, SetMrtcRecvState Resize LoopBuf(inc) ok bytes %d\n",
                        m_nPort, static_cast<void *>(this), static_cast<int>(dwSize));
            m_dwCurBufSize = dwNeed;
        }
        m_dwReqBufSize = dwNeed;
    } else {
        const uint32_t dwFree = m_tLoopBuf.GetAvailableWrite();
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, SetMrtcRecvState Resize LoopBuf(dec) %d %d %d\n", m_nPort,
                    static_cast<void *>(this), static_cast<int>(m_dwCurBufSize), static_cast<int>(dwNeed),
                    static_cast<int>(dwFree));
        // Current size less free space is what is occupied; that plus the need must be under a
        // third of the buffer. With 6 MiB, 5.5 MiB free and a need of 1 MiB, 1.5 times 3 is 4.5,
        // so it is halved to 3 MiB. The occupied bytes are under a third and so fit into the half.
        if (m_dwCurBufSize > kShrinkFloor &&
            (static_cast<int64_t>(m_dwCurBufSize) + dwNeed - dwFree) * 3 < static_cast<int64_t>(m_dwCurBufSize)) {
            const int nRet = m_tLoopBuf.Resize(m_dwCurBufSize / 2);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD:%p, SetMrtcRecvState Resize LoopBuf(dec) failed, ret %d\n",
                            m_nPort, static_cast<void *>(this), nRet);
                return nRet;
            }
            m_dwCurBufSize /= 2;
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, SetMrtcRecvState Resize LoopBuf(dec) ok bytes %d\n",
                        m_nPort, static_cast<void *>(this), static_cast<int>(m_dwCurBufSize));
        }
    }
    m_nHold1 = static_cast<int>(m_dwExpectedDelay) + 1000;
    m_nHold2 = static_cast<int>(m_dwExpectedDelay) + 1500;
    // From here on InputAFrame stops estimating the delay from arrival gaps.
    m_bRecvState = 1;
    return 0;
}

// Reads one value of the loop buffer without taking m_tLock: type 0 is the number of frames, 1 the
// readable bytes, 2 the buffered time. Another type returns 1 and leaves the output untouched.
int CVDStream::GetBufferState(int nType, uint32_t *pdwValue)
{
    if (pdwValue == nullptr) {
        return 36;
    }
    switch (nType) {
    case 0: *pdwValue = static_cast<uint32_t>(m_tLoopBuf.GetFrameCount()); return 0;
    case 1: *pdwValue = m_tLoopBuf.GetAvailableRead(); return 0;
    case 2: *pdwValue = m_tLoopBuf.GetTimeLen(); return 0;
    default: return 1;
    }
}

int CVDStream::QueryStatis(TVDDecStatis *pt)
{
    if (pt == nullptr) {
        return 36;
    }
    CAutoLock tGuard(&m_tLock);
    // The waiting flag lives outside the record, so it is copied in at the time of the query; the
    // lock keeps the record consistent while it is copied.
    m_tStatis.dwWaitKeyFrame = static_cast<uint32_t>(m_bWaitKeyFrame);
    memcpy(pt, &m_tStatis, sizeof(*pt));
    return 0;
}

// Queues the error and sends it at once. A count of 0 reports a timestamp of 0 instead of the
// frame's. InputAFrame2Codec calls this after releasing its own hold on m_tLock.
void CVDStream::ReportError(int nCount, const tagRawData *pFrame, int nResult)
{
    QueueRunTime(2, nCount, static_cast<int32_t>(pFrame->dwFrameID), nCount != 0 ? pFrame->dwTimeStamp : 0u, nResult);
    SendRunTime();
}

// Decodes one frame that was peeked from the loop buffer and is still in it. It is taken out once
// it is decoded, skipped on purpose or given up. After a key frame wait (41), a resend request, a
// waiting picture or a switch of codec it stays in the buffer and can be offered again, so a
// caller must not take it out on the strength of a 0 alone.
int CVDStream::InputAFrame2Codec(tagRawData *pFrame)
{
    const bool bKey = VDIsKeyType(pFrame->byFrameType);
    bool bFormatChanged = false;
    {
        CAutoLock tGuard(&m_tLock);
        bFormatChanged = pFrame->byMediaType != m_nDecMediaType || pFrame->dwSSRC != m_dwDecSsrc ||
                         pFrame->wHeight != m_nDecHeight || pFrame->wWidth != m_nDecWidth;
    }
    if (bFormatChanged) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule,
                    "[%d]<AFrame2Codec>vdstream,width*height[%d*%d-%d*%d]/encode type[%d-%d]/ssrc[%d-%d] changged",
                    m_nPort, m_nDecWidth, m_nDecHeight, pFrame->wWidth, pFrame->wHeight, m_nDecMediaType,
                    pFrame->byMediaType, static_cast<int>(m_dwDecSsrc), static_cast<int>(pFrame->dwSSRC));
        // Pictures still inside the old codec are shown before the format fields change and before
        // that codec may be destroyed. The call is made without m_tLock held here.
        const int nRet = GetOutputFrameFromCodecAndShowFrame();
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,remove all frame in old codec,iRet:%d", m_nPort,
                    static_cast<void *>(this), nRet);
        PFVxDecCallBack pfDec = nullptr;
        void *pContext = nullptr;
        {
            CAutoLock tGuard(&m_tLock);
            m_u32StrmBitrate = 0;
            m_dwReqBufSize = 0;
            // The software codec was in use although hardware was requested. A new format gives
            // hardware another chance: the codec goes, the failure flag is cleared, and
            // CreateCodec further down builds anew.
            if (m_pCodec != nullptr && m_pCodec->m_nKind == VX_CODEC_SOFT && VDIsHwKind(m_nRequestedKind)) {
                pfDec = m_pfDecCallBack;
                pContext = m_pDecContext;
                DestroyCodec();
                m_bHwFailed = 0;
                RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD,android,set create hw failed flag to false", m_nPort);
            }
            m_nDecMediaType = pFrame->byMediaType;
            m_dwDecSsrc = pFrame->dwSSRC;
            m_nDecHeight = pFrame->wHeight;
            m_nDecWidth = pFrame->wWidth;
            // The new format is stored already, so the next frame will not count as another
            // change; the flag is what remembers that decoding has to resume at a key frame.
            if (!bKey) {
                m_bWaitKeyFrame = 1;
            }
        }
        if (pfDec != nullptr) {
            pfDec(-2, nullptr, pContext);
        }
        if (!bKey) {
            return 41;
        }
    }
    // Locked by hand, as the lock must be released before the sleeps and loop buffer reads below.
    // Each early return from here to the end of the decode call has to unlock first.
    m_tLock.Lock();
    // This applies to key frames as well: after 100, frame 103 gets 41 the first time, and passes
    // when offered again because the flag is now set. A gap counts once however many ids are
    // missing; an equal or lower id counts as a jump back.
    if (m_bWaitKeyFrame == 0 && pFrame->dwFrameID != m_dwLastDecID + 1) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,(InputAFrame2Codec),frame id jumped,last fid:%d,now fid:%d!",
                    m_nPort, static_cast<void *>(this), static_cast<int>(m_dwLastDecID),
                    static_cast<int>(pFrame->dwFrameID));
        m_bWaitKeyFrame = 1;
        if (pFrame->dwFrameID > m_dwLastDecID) {
            m_tStatis.dwIndexLose++;
        } else {
            m_tStatis.dwBackJump++;
        }
        m_tLock.Unlock();
        return 41;
    }
    // A new speed is adopted between two frames, under the lock. Resetting the start clock makes
    // timing begin again for the new speed. m_nSpeed is overwritten last because the test for
    // leaving normal speed still needs the old value.
    if ((m_nRenderMode == 1 || m_nRenderMode == 2) && m_nSetSpeed != m_nSpeed) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,(InputAFrame2Codec),play speed changed,last:%d,now:%d!",
                    m_nPort, static_cast<void *>(this), m_nSpeed, m_nSetSpeed);
        m_qwStartClock = 0;
        if (m_nSpeed == 1 && m_nClockType == 1) {
            m_qwVideoStartTime = m_qwFirstMediaTime;
        }
        if (m_nSetSpeed == 1 && (m_nClockType == 1 || m_nClockType == 2)) {
            m_bVideoStartFlag = 1;
            m_bSpeedChanged = 1;
        }
        m_nSpeed = m_nSetSpeed;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p,decode process", m_nPort, static_cast<void *>(this));
    // This runs for each frame that gets this far, so a codec that already exists has to be
    // answered with 0.
    int nRet = CreateCodec();
    if (nRet != 0) {
        m_tLock.Unlock();
        // After a hardware failure the frame stays in the buffer for another attempt; other
        // failures drop it, or the same frame would block the stream. The sleep keeps repeated
        // failures from spinning.
        if (nRet != VX_CODEC_HW_FAILED) {
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]VD:%p,remove a frame in loopbuf", m_nPort,
                        static_cast<void *>(this));
            tagRawData tDrop;
            m_tLoopBuf.ReadAFrame(&tDrop, VD_READ_TAKE, 0);
        }
        UlxOsSleep(20);
        return nRet;
    }
    m_nFramesSinceKey++;
    // Has to come before SelectForDecode, which may set 0x20 in the type and make this test fail.
    // The interval includes the key frame itself: 24 other frames between two key frames give 25.
    if ((pFrame->byFrameType & 0x7F) == 0) {
        m_nKeyInterval = m_nFramesSinceKey;
        m_nFramesSinceKey = 0;
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p KeyFrameInterval %d", m_nPort, static_cast<void *>(this),
                    m_nKeyInterval);
    }
    int nDecMode = 0;
    if (!SelectForDecode(pFrame, bKey, &nDecMode)) {
        // Skipped on purpose: the next decoded frame is no id jump.
        m_dwLastDecID = pFrame->dwFrameID;
        m_nFastDecCount++;
        m_tLock.Unlock();
        tagRawData tSkipped;
        m_tLoopBuf.ReadAFrame(&tSkipped, VD_READ_TAKE, 0);
        return 0;
    }
    // Called with m_tLock held, so the codec cannot be replaced by another thread that takes the
    // same lock.
    nRet = m_pCodec->VideoDecodeProcess(pFrame, nDecMode);
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "[%d]VD:%p,InputAFrame2Codec iRet:%d,frameid:%d,Key:%d,dwTimeStamp:%lu,dwRawTimeStamp:%llu,framelen:%d "
                "FrameCount:%d PlaySpeed:%d DecReserse:%d out:%d",
                m_nPort, static_cast<void *>(this), nRet, static_cast<int>(pFrame->dwFrameID), bKey ? 1 : 0,
                static_cast<unsigned long>(pFrame->dwTimeStamp),
                static_cast<unsigned long long>(pFrame->qwRawTimeStamp), static_cast<int>(pFrame->dwDataSize),
                m_tLoopBuf.GetFrameCount(), m_nSpeed, m_bReversePlay, 1);
    m_tLock.Unlock();

    switch (nRet) {
    case VD_ERR_RESEND_KEY: {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]VD:%p,request last keyframe,frameid:%d,framelen:%d!", m_nPort,
                    static_cast<void *>(this), static_cast<int>(pFrame->dwFrameID),
                    static_cast<int>(pFrame->dwDataSize));
        m_tLoopBuf.ResendKeyFrame();
        CAutoLock tGuard(&m_tLock);
        m_bDecodeCache = 1;
        return nRet;
    }
    case 41: {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]<%s> bs full", m_nPort, __func__);
        CAutoLock tGuard(&m_tLock);
        m_qwStartClock = 0;
        m_bWaitKeyFrame = 1;
        return nRet;
    }
    // The codec could not go on yet. The frame is not taken out, so the 0 returned here means that
    // it should be offered again, not that it was decoded.
    case VX_CODEC_PICTURE_WAITING:
        UlxOsSleep(5);
        return 0;
    case VX_CODEC_HW_FAILED:
    case 1111: {
        int nKind = 0;
        {
            CAutoLock tGuard(&m_tLock);
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]VD:%p,hw codec proc failed,iRet:%d, change dec mode,dectype:%d",
                        m_nPort, static_cast<void *>(this), nRet, m_nRequestedKind);
            // Just this result marks hardware as failed; 1111 rebuilds the codec without setting
            // the flag.
            if (nRet == VX_CODEC_HW_FAILED) {
                m_bHwFailed = 1;
            }
            nKind = m_nRequestedKind;
        }
        // When hardware was not requested there is nothing to fall back from: the frame is
        // dropped, decoding waits for a key frame and the error is reported.
        if (!VDIsHwKind(nKind)) {
            tagRawData tDrop;
            m_tLoopBuf.ReadAFrame(&tDrop, VD_READ_TAKE, 0);
            {
                CAutoLock tGuard(&m_tLock);
                m_bWaitKeyFrame = 1;
            }
            ReportError(0, pFrame, nRet);
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d] HW_FORCE ", m_nPort);
            return nRet;
        }
        PFVxDecCallBack pfDec = nullptr;
        void *pContext = nullptr;
        {
            CAutoLock tGuard(&m_tLock);
            pfDec = m_pfDecCallBack;
            pContext = m_pDecContext;
        }
        // The proxy lets go of pictures that refer to the old codec's surfaces first.
        if (pfDec != nullptr) {
            pfDec(-2, nullptr, pContext);
        }
        // The old codec is destroyed and the new one made under one lock, so no other holder of
        // m_tLock finds the stream without a codec in between. The frame is still in the buffer
        // and m_dwLastDecID is unchanged, so its id is still the expected one when it comes again.
        CAutoLock tGuard(&m_tLock);
        DestroyCodec();
        const int nMade = CreateCodec();
        if (nMade != 0) {
            ForgetDecodeFormat();
        }
        return nMade;
    }
    // Other errors arrive here too: the frame is taken out and counted like a decoded one, and its
    // error is reported at the end.
    default:
        break;
    }
    // The peeked frame is done with: take it out and count it.
    tagRawData tTaken;
    m_tLoopBuf.ReadAFrame(&tTaken, VD_READ_TAKE, 0);
    {
        CAutoLock tGuard(&m_tLock);
        // On resuming after a wait, what was received since the last decoded frame counts as lost:
        // a counter of 200 then and 230 now adds 30. m_qwBrStart is 0 until the first decoded
        // frame, which leaves out the wait at the start.
        if (m_bWaitKeyFrame != 0 && m_qwBrStart != 0) {
            const uint32_t dwLost = m_tStatis.dwVideoRecvFrame - m_dwRecvAtLastDec;
            m_tStatis.dwVideoLoseFrame += dwLost;
            m_dwFpsLost += dwLost;
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]calc lose frames######### id1 %d id2 %d", m_nPort,
                        static_cast<int>(m_dwLastDecID), static_cast<int>(pFrame->dwFrameID));
        }
        m_bWaitKeyFrame = 0;
        m_dwLastDecID = pFrame->dwFrameID;
        m_dwRecvAtLastDec = m_tStatis.dwVideoRecvFrame;
        UpdateStatis(pFrame);
        // A full decode closes a run of fast ones; the next run starts counting afresh.
        m_nFastDecCount = (nDecMode == 0 && m_bFastDecodeSkip != 0 && m_nSetSpeed >= 2) ? 0 : m_nFastDecCount + 1;
    }
    if (nRet != 0) {
        ReportError(0, pFrame, nRet);
    }
    return nRet;
}

// Decides whether a frame goes to the codec and in which mode. Type 0 decodes all frames, 1 just
// key frames, 2 every second key frame, and other values none. Frames answered with false are
// still taken out of the loop buffer by the caller.
bool CVDStream::SelectForDecode(tagRawData *pFrame, bool bKey, int *pnMode)
{
    *pnMode = 0;
    switch (m_nDecodeFrameType) {
    // At speed 4 the counts 0 to 3 decode fast; at 4 the frame is decoded whole and the caller
    // resets the count. At normal speed the count keeps rising, so after a switch to high speed
    // the first frame is usually a whole one.
    case 0:
        // At high speed most frames only feed the reference chain; one in factor + 1 is decoded whole.
        if (m_bFastDecodeSkip != 0 && m_nSetSpeed >= 2 && m_nFastDecCount < m_nSetSpeed) {
            *pnMode = VD_DECODE_FAST;
        }
        return true;
    case 1:
    case 2:
        // Without the frames in between, the decoder must not hold a picture back for reordering.
        pFrame->byFrameType |= 0x20;
        if (!bKey) {
            return false;
        }
        // The toggle flips on key frames alone, so of two successive key frames one is decoded and
        // the other skipped.
        if (m_nDecodeFrameType == 2) {
            m_bKeyToggle = !m_bKeyToggle;
            return m_bKeyToggle != 0;
        }
        return true;
    default:
        return false;
    }
}

// Updates the rates after a decoded frame; the caller holds m_tLock. It keeps three spans: the
// bitrate since the last 50-frame mark, an average over about a minute, and frame rate and loss
// over at least two seconds.
void CVDStream::UpdateStatis(const tagRawData *pFrame)
{
    const uint64_t qwNow = VDNow();
    if (m_qwBrStart == 0 && m_qwFpsStart == 0) {
        m_qwBrStart = m_qwFpsStart = qwNow;
        m_qwBrBytes = 0;
    }
    m_dwBrFrames++;
    uint32_t dwSize = pFrame->dwDataSize;
    // The reduction affects just the short-term bitrate; the list behind the average stores the
    // full size.
    if (pFrame->byMediaType == RDX_MEDIA_H264 && (pFrame->byFrameType & 0x7F) == 0 && dwSize > 512) {
        dwSize -= 512;
    }
    m_qwBrBytes += dwSize;
    m_tFrameInfo.push_back({pFrame->dwDataSize, qwNow});
    if (m_dwBrFrames % kBitrateEvery == 0) {
        const uint64_t qwSeconds = (qwNow - m_qwBrStart) / 1000;
        // Whole seconds are used: 500,000 bytes in 2000 ms give 4,000,000 / 2 / 1000 = 2000
        // kbit/s. Below one second the previous rate stands, which also avoids a division by zero.
        if (qwSeconds != 0) {
            m_tStatis.wDecBitRate = static_cast<uint16_t>(m_qwBrBytes * 8 / qwSeconds / 1000);
        }
        while (!m_tFrameInfo.empty() && qwNow - m_tFrameInfo.front().qwTime > kBitrateKeepMs) {
            m_tFrameInfo.pop_front();
        }
        // Entries with equal times span nothing, so no average can be formed from them.
        if (!m_tFrameInfo.empty() && m_tFrameInfo.back().qwTime > m_tFrameInfo.front().qwTime) {
            uint64_t qwSum = 0;
            for (const TFrameInfo &t : m_tFrameInfo) {
                qwSum += t.dwSize;
            }
            const uint64_t qwDiv = (m_tFrameInfo.back().qwTime - m_tFrameInfo.front().qwTime) / 1000;
            if (qwDiv != 0) {
                // The record keeps 16 bits of it.
                m_tStatis.dwAvrVideoBitRate = static_cast<uint16_t>(qwSum * 8 / qwDiv / 1000);
            }
        }
        m_qwBrStart = qwNow;
        m_dwBrFrames = 0;
        m_qwBrBytes = 0;
    }
    m_dwFpsFrames++;
    if (qwNow - m_qwFpsStart >= kFpsWindowMs) {
        // Computes ten times the frame rate to keep one decimal for rounding: 50 frames in 2010 ms
        // give 248, shown as 25, while 245 gives 24 because a 5 is rounded down. The window check
        // ensures a divisor of at least 2000.
        const uint64_t qwT = static_cast<uint64_t>(m_dwFpsFrames) * 10000 / (qwNow - m_qwFpsStart);
        m_tStatis.byDecFrameRate = static_cast<uint8_t>(qwT / 10 + (qwT % 10 > 5 ? 1 : 0));
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]frame id %d, lost  %d recv %d", m_nPort,
                    static_cast<int>(pFrame->dwFrameID), static_cast<int>(m_dwFpsLost),
                    static_cast<int>(m_tStatis.dwVideoRecvFrame));
        if (m_dwFpsLost + m_dwFpsFrames != 0) {
            // Percentage of lost frames among lost and decoded ones: 10 lost and 40 decoded give
            // 20.
            m_tStatis.wVideoLoseRatio = static_cast<uint16_t>(m_dwFpsLost * 100 / (m_dwFpsLost + m_dwFpsFrames));
        }
        m_qwFpsStart = qwNow;
        m_dwFpsFrames = 0;
        m_dwFpsLost = 0;
        RdxPrintLog(RDX_LOG_INFO, kLogModule,
                    "[%d]VD:%p,decode fps:%d,dec bitrate: %d,codec type:%d,stream ctrl type:%d, wait key: %d.fast2: %d, "
                    "fast4: %d,speed %d,clocktype: %d",
                    m_nPort, static_cast<void *>(this), m_tStatis.byDecFrameRate, m_tStatis.wDecBitRate,
                    m_pCodec != nullptr ? m_pCodec->m_nKind : -1, m_bRecvState, m_bWaitKeyFrame, 0, 0, m_nSpeed,
                    m_nClockType);
    }
    m_tStatis.dwCodecKind = m_pCodec != nullptr ? static_cast<uint32_t>(m_pCodec->m_nKind) : 0;
}
