// Reverse play of a decode stream: the switch, the reverse decoder (always
// software), the list of pictures decoded forwards and shown backwards, and
// the pacing of what is shown.
#include <string.h>

#include <algorithm>

#include "rdxlog.h"
#include "ulx/ulxos.h"
#include "video/codec/vxsoftcodec.h"
#include "video/decode/vdstream.h"

namespace {
const char kLogModule[] = "VideoDecode";
// A longer key interval refuses the switch to reverse. It is also the value SetReversePlay stores
// in place of an interval of kShortKeyInterval or less.
const int kMaxKeyInterval = 80;
const int kShortKeyInterval = 10;
// Used in two places: SetReversePlay returns it for a key interval above the limit, and
// InputAFrame2CodecReverse recognises it as a result of the codec.
const int kKeyIntervalTooLong = 1106;
// Bounds the flush loops, so a codec that keeps returning pictures cannot hold the lock forever.
const int kDrainPictures = 32;
const int kPauseRetries = 10;
const uint32_t kPauseRetryMs = 1000;
const uint32_t kNoCodecSleepMs = 20;
const uint32_t kShortSleepMs = 10;
// A picture due far ahead (a gap in a recording) is waited for in slices, so
// the codec thread still answers a pause or a stop.
const int64_t kMaxSleepMs = 100;

const char kTakeFormat[] = "[%d]ReversePlay try to get out a frame,ret:%d,frame len:%d,id:%d,ts:%llu,media ts=%llu";
const char kDrainFormat[] =
    "[%d]<ReversePlayAllRemainFrame>try to get out a frame,ret:%d,frame len:%d,id:%d,ts:%llu,media ts=%llu";

// A negative speed is slow motion and multiplies the time, a positive one divides it, and 0 counts
// as normal speed. 40 ms becomes 80 ms at speed -2 and 10 ms at speed 4. The cast comes before the
// minus sign so that negating the smallest int cannot overflow.
int64_t ScaleBySpeed(int64_t ll, int nSpeed)
{
    return nSpeed < 0 ? ll * -static_cast<int64_t>(nSpeed) : ll / (nSpeed != 0 ? nSpeed : 1);
}
}  // namespace

// Time in ms between two shown pictures when pacing by frame rate. A rate of 0 or less counts as
// 25: 1000 / 25 = 40 ms, tripled to 120 with bTriple, and 60 at speed 2. The division drops
// fractions, so 30 pictures per second give 33 ms.
int64_t VDReverseInterval(int nFrameRate, int bTriple, int nSpeed)
{
    int64_t ll = 1000 / (nFrameRate > 0 ? nFrameRate : 25);
    if (bTriple != 0) {
        ll *= 3;
    }
    return ScaleBySpeed(ll, nSpeed);
}

// Time in ms after the first shown picture at which the picture stamped qwNet is due. Stamps fall
// during reverse play, hence first minus current: with a 90000 clock, 900000 - 896400 = 3600
// ticks, and 3600 / 90 = 40 ms, or 20 ms at speed 2. A negative result marks a picture newer than
// the first.
int64_t VDReverseTsDue(uint64_t qwFirstNet, uint64_t qwNet, uint32_t dwRate, int bTriple, int nSpeed)
{
    // Below 1000 ticks per second the divisor would be 0: count such a clock in milliseconds.
    const int64_t llPerMs = static_cast<int64_t>(std::max<uint32_t>(dwRate, 1000) / 1000);
    // Signed: a picture newer than the first is due before the start, not in the far future.
    int64_t ll = static_cast<int64_t>(qwFirstNet - qwNet) / llPerMs;
    if (bTriple != 0) {
        ll *= 3;
    }
    return ScaleBySpeed(ll, nSpeed);
}

// Events are only stored here, because callers such as WriteListBuffer run with m_tLock held;
// SendRunTime delivers them later. Taking the lock again in the same thread means m_tLock has to
// be recursive.
void CVDStream::QueueRunTime(int nMode, int nCount, int32_t nFrameID, uint32_t dwTs, int nCode)
{
    CAutoLock tGuard(&m_tLock);
    m_atRunTime.push_back({nMode, nCount, nFrameID, dwTs, nCode});
}

// Call it without holding m_tLock. The events are swapped out under the lock and the callback runs
// after its release, so user code never runs inside this function's lock. Without a callback the
// events collected so far are dropped.
void CVDStream::SendRunTime()
{
    std::vector<TVDRunTimeInfo> at;
    PFVdRunTimeCallBack pf = nullptr;
    void *pContext = nullptr;
    {
        CAutoLock tGuard(&m_tLock);
        at.swap(m_atRunTime);
        pf = m_pfRunTimeCallBack;
        pContext = m_pRunTimeContext;
    }
    if (pf == nullptr) {
        return;
    }
    for (TVDRunTimeInfo &t : at) {
        pf(m_nPort, &t, pContext);
    }
}

// Switches direction in four steps: check under the lock, pause the codec thread with the lock
// released, reset state and buffers under the lock, then resume. When entering reverse, *pdwTs
// receives the stamp where it starts; when leaving, the stamp where normal play can go on. A
// refusal by the checks leaves the play direction unchanged.
int CVDStream::SetReversePlay(int bReverse, uint32_t *pdwTs, int nStreamMode)
{
    bReverse = bReverse != 0 ? 1 : 0;
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VD_STATUS_STARTED) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> status fail :%d", m_nPort, __func__, m_nStatus);
            return 2;
        }
        if (m_nKeyInterval > kMaxKeyInterval) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> key fram interval: %d ", m_nPort, __func__,
                        m_nKeyInterval);
            return kKeyIntervalTooLong;
        }
        // An interval of 10 or less is replaced by 80, while 11 to 80 stay as they are. This
        // happens even if the call then returns because the direction is unchanged.
        if (m_nKeyInterval <= kShortKeyInterval) {
            m_nKeyInterval = kMaxKeyInterval;
        }
        if (bReverse == m_bReversePlay) {
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, play status doesn't change,bReversePlay %d\n", m_nPort,
                        static_cast<void *>(this), bReverse);
            return 0;
        }
        // A stamp of 0 is taken as nothing buffered to play backwards from. The caller is told to
        // retry before any play state has been touched.
        if (bReverse != 0 && m_tLoopBuf.GetReversePlayTs() == 0) {
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]VD:%p, SetReversePlay ,Buffer is empty, please retry!\n",
                        m_nPort, static_cast<void *>(this));
            return VD_ERR_RETRY;
        }
    }
    // The lock is free here because the codec thread needs it to finish its current step. The
    // status is polled once a second, for about 10 seconds at most.
    if (PauseVideoDec() != 0) {
        for (int i = 0; i < kPauseRetries && GetStatus() != VD_STATUS_PAUSED; ++i) {
            UlxOsSleep(kPauseRetryMs);
        }
        // The lists belong to the codec thread until it has paused.
        if (GetStatus() != VD_STATUS_PAUSED) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD:%p, SetReversePlay pause failed, status %d", m_nPort,
                        static_cast<void *>(this), GetStatus());
            return VD_ERR_WAIT;
        }
    }
    {
        CAutoLock tGuard(&m_tLock);
        // Read on the way out below, so it is cleared only after that.
        const int bLastShownKey = m_bLastShownKey;
        m_bReversePlay = bReverse;
        m_bReverseStarted = 0;
        m_qwStartTimeReverse = 0;
        m_llPlayTimeReverse = 0;
        m_qwReversePauseTime = 0;
        m_bReverseToNormal = 0;
        m_bLastShownKey = 0;
        // Cleared before FreeReversePlayResource runs below, which looks for a key frame only
        // while this is 0.
        m_bFoundKey = 0;
        m_bReverseEos = 0;
        m_bEndofStream = 0;
        m_dwLastReverseID = 0;
        m_qwStartClock = 0;
        m_llPlayTimeAdjust = 0;
        m_qwPauseTime = 0;
        // Neither direction may continue from the references of the other, so both wait for a key
        // frame.
        m_bWaitKeyFrameReverse = 1;
        m_bWaitKeyFrame = 1;
        // Mode 2 paces by time stamps; any other request becomes mode 1, pacing by frame rate.
        // Mode 0 of DecAFrameReverse, showing without waiting, cannot be chosen here.
        m_nRenderModeReverse = nStreamMode == 2 ? 2 : 1;
        memset(&m_tReverseFrame, 0, sizeof(m_tReverseFrame));
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, reverse changed %d, iStreamMode %d\n", m_nPort,
                    static_cast<void *>(this), bReverse, nStreamMode);
        if (bReverse != 0 && pdwTs != nullptr) {
            *pdwTs = m_tLoopBuf.GetReversePlayTs();
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, reverse get ts %u\n", m_nPort,
                        static_cast<void *>(this), *pdwTs);
        }
        // Pictures left in the codec belong to the old direction. They are taken out and dropped,
        // otherwise they could turn up among the first pictures of the new one.
        for (int i = 0; m_pCodec != nullptr && i < kDrainPictures; ++i) {
            __tVXFrameInfo t;
            memset(&t, 0, sizeof(t));
            const int nRet = m_pCodec->GetOutputFrame(VX_OUT_FLUSH, &t);
            RdxPrintLog(RDX_LOG_INFO, kLogModule,
                        "[%d]SetReverse reset yuv buf,iRet:%d,i:%d,frame id:%d,net ts:%llu,media ts:%llu", m_nPort,
                        nRet, i, t.nFrameID, static_cast<unsigned long long>(t.qwRawTimeStamp),
                        static_cast<unsigned long long>(t.qwTimeStamp));
            if (nRet != 0 && nRet != VX_CODEC_PICTURE_WAITING && nRet != 1104) {
                break;
            }
        }
        // The order differs on purpose between the branches: Reset runs while the buffer is in
        // reverse mode both when entering and when leaving.
        if (bReverse != 0) {
            m_tLoopBuf.SetReverse(1);
            m_tLoopBuf.Reset();
            m_bReverseToNormal = 0;
        } else {
            m_tLoopBuf.Reset();
            m_tLoopBuf.SetReverse(0);
            m_tLoopBuf.FreePlayBuf();
            // Put back before FreeReversePlayResource, which skips its key frame search when the
            // last shown picture was a key frame.
            m_bLastShownKey = bLastShownKey;
            FreeReversePlayResource(1);
            uint32_t dwTs = 0;
            bool bResume = true;
            // Normal play needs a stamp to restart from. The one kept by FreeReversePlayResource
            // comes first, then that of the last shown picture if it was a key frame. With
            // neither, *pdwTs keeps the caller's value, so the caller must have initialised it.
            if (m_bFoundKey != 0) {
                dwTs = static_cast<uint32_t>(m_qwResumeNet);
            } else if (m_bLastShownKey != 0) {
                dwTs = static_cast<uint32_t>(m_qwLastShownNetReverse);
            } else {
                bResume = false;
            }
            if (bResume && pdwTs != nullptr) {
                *pdwTs = dwTs;
            }
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p change to normal play ts %u %d, %d", m_nPort,
                        static_cast<void *>(this), dwTs, m_bFoundKey, m_bLastShownKey);
            m_bLastShownKey = 0;
            m_nFramesSinceKey = 0;
            m_qwLatestRenderedNet = 0;
            m_bReverseToNormal = 1;
        }
        // Cleared only now, because FreeReversePlayResource above copies it as the fallback resume
        // stamp.
        m_qwLastRenderedNet = 0;
    }
    ResumeVideoDec();
    CAutoLock tGuard(&m_tLock);
    m_bReversePlay = bReverse;
    return 0;
}

// Ends a reverse session: resets its clock and flags, frees the picture list and leaves in
// m_qwResumeNet the stamp where normal play can resume. m_bFoundKey tells SetReversePlay that this
// stamp is usable. With bSearch 0 a filled list is freed without looking for a key frame.
void CVDStream::FreeReversePlayResource(int bSearch)
{
    CAutoLock tGuard(&m_tLock);
    m_bReverseStarted = 0;
    m_qwStartTimeReverse = 0;
    m_llPlayTimeReverse = 0;
    m_qwReversePauseTime = 0;
    m_bReverseEos = 0;
    m_bEndofStream = 0;
    m_bWaitKeyFrameReverse = 1;
    // It described a buffer of the list freed below.
    memset(&m_tReverseFrame, 0, sizeof(m_tReverseFrame));
    // The fallback, replaced below if a key frame is found in the list. When the list holds
    // nothing, m_bFoundKey is set and this stamp becomes the resume point.
    m_qwResumeNet = m_qwLastRenderedNet;
    if (m_tYuvList.Held() == 0) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s> no listused", m_nPort, __func__);
        m_bFoundKey = 1;
        m_tYuvList.FreeAll();
        return;
    }
    uint64_t qwKeyTs = 0;
    uint32_t dwKeyID = 0;
    // A search is pointless once a key frame is known or the last shown picture was one, since
    // decoding can start there.
    const int bLook = bSearch != 0 && m_bFoundKey == 0 && m_bLastShownKey == 0 ? 1 : 0;
    if (m_tYuvList.FreeAll(bLook, &qwKeyTs, &dwKeyID) != 0 && bLook != 0) {
        m_bFoundKey = 1;
        m_qwResumeNet = qwKeyTs;
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p found key frame ID %d, ts %llu", m_nPort,
                    static_cast<void *>(this), static_cast<int>(dwKeyID), static_cast<unsigned long long>(qwKeyTs));
    }
}

// Feeds one frame to the software decoder, creating it when needed. bTake is 1 for a frame that
// was only peeked at in the loop buffer and must be removed once used, 0 for one from the play
// buffer. A skipped frame also returns 0. pnCodec receives the raw decoder result, which shows
// VX_CODEC_PICTURE_WAITING where the return value is 0. Call it without m_tLock, as it may run the
// event callback.
int CVDStream::InputAFrame2CodecReverse(tagRawData *pFrame, int bTake, int *pnCodec)
{
    const bool bKey = VDIsKeyType(pFrame->byFrameType);
    if (pnCodec != nullptr) {
        *pnCodec = 0;
    }
    tagRawData tTaken;
    m_tLock.Lock();
    // A decoder set up for another stream or picture size cannot go on. A key frame continues
    // below with a new decoder. Any other frame stays in the buffer, and the flag set here is what
    // DecAFrameReverse passes as the skip argument of its next peek.
    if (pFrame->byMediaType != m_nDecMediaType || pFrame->dwSSRC != m_dwDecSsrc || pFrame->wHeight != m_nDecHeight ||
        pFrame->wWidth != m_nDecWidth) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule,
                    "[%d]<AFrame2CodecReverse>vdstream,width*height[%d*%d-%d*%d]/encode type[%d-%d]/ssrc[%d-%d] changged",
                    m_nPort, m_nDecWidth, m_nDecHeight, pFrame->wWidth, pFrame->wHeight, m_nDecMediaType,
                    pFrame->byMediaType, static_cast<int>(m_dwDecSsrc), static_cast<int>(pFrame->dwSSRC));
        DestroyCodec();
        m_nDecMediaType = pFrame->byMediaType;
        m_dwDecSsrc = pFrame->dwSSRC;
        m_nDecHeight = pFrame->wHeight;
        m_nDecWidth = pFrame->wWidth;
        if (!bKey) {
            m_bWaitKeyFrameReverse = 1;
            m_tLock.Unlock();
            return 0;
        }
    }
    // A picture without its reference would be shown broken: wait for the next key frame.
    if (!bKey && (m_bWaitKeyFrameReverse != 0 || pFrame->dwFrameID != m_dwLastReverseID + 1)) {
        if (m_bWaitKeyFrameReverse == 0) {
            m_bWaitKeyFrameReverse = 1;
            RdxPrintLog(RDX_LOG_INFO, kLogModule,
                        "[%d]VD:%p,(InputAFrame2CodecR),frame id jumped,last fid:%d,now fid:%d "
                        "m_bWaitKeyFrameReverse %d!",
                        m_nPort, static_cast<void *>(this), static_cast<int>(m_dwLastReverseID),
                        static_cast<int>(pFrame->dwFrameID), m_bWaitKeyFrameReverse);
        }
        m_tLock.Unlock();
        return 0;
    }
    // Normal play may have left a decoder of another kind, which AimCodecAtList could not direct
    // into the list.
    if (m_pCodec != nullptr && m_pCodec->m_nKind != VX_CODEC_SOFT) {
        DestroyCodec();
    }
    if (m_pCodec == nullptr) {
        CVxBaseCodec *p = nullptr;
        int nRet = CreateVideoCodec(m_nPort, VX_CODEC_SOFT, &p);
        // Success without an object is turned into an error, so the test of nRet below catches
        // both cases.
        if (nRet != 0 || p == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d] vdstream, create soft codec failed\n", m_nPort);
            nRet = nRet != 0 ? nRet : VX_CODEC_FACTORY_FAILED;
        } else {
            TVxCodecOpenParam tParam;
            tParam.nOutputMode = 1;
            tParam.hWnd = m_hWnd;
            tParam.nPort = m_nPort;
            tParam.pnModuSettings = m_anModuSettings;
            tParam.nModuFlags = m_nModuFlags;
            nRet = p->SetParam(0, &tParam);
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream,ReverseDecode create soft codec,ret:%d,pCodec:%p",
                        m_nPort, nRet, static_cast<void *>(p));
            // Until SetParam succeeds the new decoder belongs to this function alone and is
            // deleted here on failure. m_pCodec therefore never points to a half opened one.
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d] vdstream, soft codec SetParam failed, ret %d\n", m_nPort,
                            nRet);
                delete p;
            } else {
                m_pCodec = p;
            }
        }
        if (nRet != 0) {
            // Without a decoder the frame cannot be used: it leaves the buffer, and the next GOP starts clean.
            m_bWaitKeyFrameReverse = 1;
            m_tLock.Unlock();
            if (bTake != 0) {
                m_tLoopBuf.ReadAFrame(&tTaken, VD_READ_TAKE, 0);
            }
            return nRet;
        }
    }
    // The target is valid for this one call. It is withdrawn at once, because the buffer may hold
    // a stored picture by the time of the next decode.
    AimCodecAtList(true);
    const int nRet = m_pCodec->VideoDecodeProcess(pFrame, 0);
    AimCodecAtList(false);
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "[%d]VD:%p,InputAFrame2CodecR iRet:%d,frameid:%d,Key:%d,dwTimeStamp:%lu,dwRawTimeStamp:%llu,framelen:%d "
                "%d %d %d!",
                m_nPort, static_cast<void *>(this), nRet, static_cast<int>(pFrame->dwFrameID), bKey ? 1 : 0,
                static_cast<unsigned long>(pFrame->dwTimeStamp),
                static_cast<unsigned long long>(pFrame->qwRawTimeStamp), static_cast<int>(pFrame->dwDataSize),
                m_tLoopBuf.GetFrameCount(), m_nSpeed, m_bReversePlay);
    m_tLock.Unlock();
    if (pnCodec != nullptr) {
        *pnCodec = nRet;
    }
    // The decoder has not accepted the frame. It stays in the buffer, and the last frame number
    // and wait flag stay unchanged, so the same frame passes the sequence test when offered again.
    if (nRet == VX_CODEC_PICTURE_WAITING) {
        return 0;
    }
    if (bTake != 0) {
        m_tLoopBuf.ReadAFrame(&tTaken, VD_READ_TAKE, 0);
    }
    // Reported here and returned as 0, because callers queue an event of their own for a nonzero
    // result and the user would be told twice.
    if (nRet == kKeyIntervalTooLong) {
        QueueRunTime(VD_RUNTIME_REVERSE, 0, static_cast<int32_t>(pFrame->dwFrameID), 0, nRet);
        {
            CAutoLock tGuard(&m_tLock);
            m_bWaitKeyFrameReverse = 1;
        }
        SendRunTime();
        return 0;
    }
    CAutoLock tGuard(&m_tLock);
    // After a decoder error the following pictures would refer to a broken one.
    m_bWaitKeyFrameReverse = nRet == 0 ? 0 : 1;
    m_dwLastReverseID = pFrame->dwFrameID;
    return nRet;
}

// Call with m_tLock held. Passing false withdraws the target by setting a null buffer. A missing
// decoder or one that is not a CVxSoftCodec makes the cast null, and nothing happens.
void CVDStream::AimCodecAtList(bool bOn)
{
    // Decoded straight into the list's next free buffer: stored there without a copy.
    CVxSoftCodec *p = dynamic_cast<CVxSoftCodec *>(m_pCodec);
    if (p == nullptr) {
        return;
    }
    uint32_t dwBytes = 0;
    uint8_t *pBuf = bOn ? m_tYuvList.NextFree(&dwBytes) : nullptr;
    p->SetOutTarget(pBuf, dwBytes);
}

// Running out of memory is queued as an event and not sent, because the lock is held here.
int CVDStream::WriteListBuffer(const __tVXFrameInfo *pPicture)
{
    const int nRet = m_tYuvList.Write(pPicture, m_pCodec, m_bHighResDecimate);
    if (nRet == VX_CODEC_NO_MEMORY) {
        QueueRunTime(VD_RUNTIME_REVERSE, 0, pPicture->nFrameID, 0, VX_CODEC_NO_MEMORY);
    }
    return nRet;
}

int CVDStream::ReadListBuffer(__tVXFrameInfo *pOut, int bForce)
{
    // Handed over from the list's own buffer: a picture copied once, when decoded.
    return m_tYuvList.Read(pOut, nullptr, bForce, m_bWaitKeyFrameReverse);
}

// Moves up to nMax pictures from the codec into the list; the caller holds m_tLock. The last codec
// result is returned, or VD_KEEP_BUFFERING if there was no codec to ask. A failed write does not
// stop the loop.
int CVDStream::TakeIntoList(int nKind, int nMax, const char *szFormat)
{
    int nRet = VD_KEEP_BUFFERING;
    for (int i = 0; m_pCodec != nullptr && i < nMax; ++i) {
        __tVXFrameInfo t;
        memset(&t, 0, sizeof(t));
        AimCodecAtList(true);  // a drain decodes
        nRet = m_pCodec->GetOutputFrame(nKind, &t);
        AimCodecAtList(false);
        if (szFormat != nullptr) {
            RdxPrintLog(RDX_LOG_DEBUG, kLogModule, szFormat, m_nPort, nRet, static_cast<int>(t.dwDataLen), t.nFrameID,
                        static_cast<unsigned long long>(t.qwRawTimeStamp),
                        static_cast<unsigned long long>(t.qwTimeStamp));
        }
        // The data length decides: a picture that arrives together with VX_CODEC_NO_PICTURE is
        // still stored, and a result of 0 without data ends the loop.
        if (!((nRet == 0 || nRet == VX_CODEC_NO_PICTURE) && t.dwDataLen != 0)) {
            break;
        }
        WriteListBuffer(&t);
    }
    return nRet;
}

// Reads a picture from the list under the lock, shows it with the lock released, then records what
// was shown. bFirst also restarts the play time used by mode 1. If the list has nothing to give,
// its error is returned and nothing is shown.
int CVDStream::ShowReversePicture(int bFirst)
{
    __tVXFrameInfo tOut;
    memset(&tOut, 0, sizeof(tOut));
    {
        CAutoLock tGuard(&m_tLock);
        tOut.dwPicFormat = RDX_PIC_I420;
        if (bFirst == 0) {
            RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] VD:%p, ReversePlay start to get a frame", m_nPort,
                        static_cast<void *>(this));
        }
        // After the end of the stream nothing more will fill the list, so the read is forced.
        const int nRet = ReadListBuffer(&tOut, m_bReverseEos != 0 || m_bEndofStream != 0 ? 1 : 0);
        if (nRet != 0) {
            if (bFirst == 0) {
                RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d] VD, ReversePlay  ReadListBuffer fail,ERR %d\n", m_nPort,
                            nRet);
            }
            return nRet;
        }
        tOut.dwDataKind = RDX_DATA_PICTURE;
        tOut.dwPicFormat = RDX_PIC_I420;
        m_tReverseFrame = tOut;
        // tOut refers to the list's own buffer, and DecCallBack runs without the lock. The hold
        // covers that time and ends once the lock is taken again.
        m_tYuvList.HoldShown(true);
        if (bFirst != 0) {
            m_llPlayTimeReverse = 0;
            m_dwLastFrameIDYuvReverse = static_cast<uint32_t>(tOut.nFrameID);
        } else {
            RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] VD:%p, ReversePlay start to show a frame, cur ts %llu,  ts %llu",
                        m_nPort, static_cast<void *>(this), static_cast<unsigned long long>(VDNow()),
                        static_cast<unsigned long long>(tOut.qwRawTimeStamp));
        }
    }
    DecCallBack(&tOut);
    CAutoLock tGuard(&m_tLock);
    m_tYuvList.HoldShown(false);
    m_qwLastShownNetReverse = tOut.qwRawTimeStamp;
    // Frame flags of 0 stand for a key frame. SetReversePlay uses this and the stamp above to
    // choose where normal play resumes.
    m_bLastShownKey = tOut.wFrameFlags == 0 ? 1 : 0;
    if (bFirst != 0) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD,reverse display first frame ID %d ts %llu ,width %d height %d",
                    m_nPort, tOut.nFrameID, static_cast<unsigned long long>(tOut.qwRawTimeStamp), tOut.wWidth,
                    tOut.wHeight);
    } else {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                    "[%d] VD,reverse display frame ID %d ts %llu , width %d height %d,render mode %d ,IsKeyFrame %s",
                    m_nPort, tOut.nFrameID, static_cast<unsigned long long>(tOut.qwRawTimeStamp), tOut.wWidth,
                    tOut.wHeight, m_nRenderModeReverse, m_bLastShownKey != 0 ? "TRUE" : "FALSE");
    }
    return 0;
}

// Decodes the frames of the play buffer in reading order, collects the pictures in the list and
// frees the buffer. A decode error returns early, before the flush and the release.
int CVDStream::DecodePlayBuffer()
{
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, ReversePlay Playbuf len %d", m_nPort, static_cast<void *>(this),
                static_cast<int>(m_tLoopBuf.GetPlayBufLen()));
    tagRawData t;
    int nRead = 0;
    while ((nRead = m_tLoopBuf.ReadPlayBuf(&t)) == 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p, play buf id %d, len %d", m_nPort,
                    static_cast<void *>(this), static_cast<int>(t.dwFrameID), static_cast<int>(t.dwDataSize));
        // A decoder still holding a picture takes the frame once that picture is out.
        for (int nTry = 0; nTry < 2; ++nTry) {
            int nCodec = 0;
            const int nRet = InputAFrame2CodecReverse(&t, 0, &nCodec);
            if (nRet != 0) {
                QueueRunTime(VD_RUNTIME_REVERSE, 1, static_cast<int32_t>(t.dwFrameID), t.dwTimeStamp, nRet);
                RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]InputAFrame2CodecReverse Dec PlayBuf error,result:%d",
                            m_nPort, nRet);
                return nRet;
            }
            {
                CAutoLock tGuard(&m_tLock);
                TakeIntoList(VX_OUT_TAKE, 1, nullptr);
            }
            // On the first try a waiting decoder gives up one picture to TakeIntoList, and the
            // second try offers the same frame again. Any other result needs no repeat.
            if (nCodec != VX_CODEC_PICTURE_WAITING) {
                break;
            }
        }
    }
    // An empty list is the normal end of reading. Any other code is logged, and what was decoded
    // so far is still flushed and kept.
    if (nRead != VD_ERR_LIST_EMPTY) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]VD:%p, ReversePlay Playbuf unreadable %d", m_nPort,
                    static_cast<void *>(this), nRead);
    }
    {
        CAutoLock tGuard(&m_tLock);
        // The decoder may still hold back the last pictures. They must reach the list before
        // decoding goes on with other frames.
        TakeIntoList(VX_OUT_FLUSH, kDrainPictures, nullptr);
    }
    m_tLoopBuf.FreePlayBuf();
    return 0;
}

// Flushes the decoder into the list at the end of the stream and sends the queued events after
// unlocking. Without a decoder it sleeps briefly, so a calling loop does not spin.
int CVDStream::ReversePlayAllRemainFrame()
{
    m_tLock.Lock();
    if (m_pCodec == nullptr) {
        m_tLock.Unlock();
        UlxOsSleep(kNoCodecSleepMs);
        return VD_KEEP_BUFFERING;
    }
    const int nRet = TakeIntoList(VX_OUT_FLUSH, kDrainPictures, kDrainFormat);
    m_tLock.Unlock();
    SendRunTime();
    return nRet;
}

// One step of reverse play: decode the play buffer if there is one, feed one frame, move one
// picture into the list, then show a picture or sleep. No wait is longer than a slice, and the
// timing is worked out again on the next call.
int CVDStream::DecAFrameReverse()
{
    if (m_tLoopBuf.GetGopCount() > 0) {
        const int nRet = DecodePlayBuffer();
        if (nRet != 0) {
            SendRunTime();
            return nRet;
        }
    }

    int bSkip = 0;
    {
        CAutoLock tGuard(&m_tLock);
        bSkip = m_bWaitKeyFrameReverse;
    }
    tagRawData tIn;
    // Only a peek, since a decoder that is still holding a picture refuses the frame.
    // InputAFrame2CodecReverse removes it once it has been used.
    if (m_tLoopBuf.ReadAFrame(&tIn, VD_READ_PEEK, bSkip) == 0) {
        // A drain frame marks the end of the stream and is not decoded. Setting the end flag lets
        // the remaining pictures be shown even if the list has not reached its start level.
        if ((tIn.byFrameType & RDX_FRAME_DRAIN) != 0) {
            tagRawData tTaken;
            m_tLoopBuf.ReadAFrame(&tTaken, VD_READ_TAKE, 0);
            {
                CAutoLock tGuard(&m_tLock);
                m_bReverseEos = 1;
            }
            ReversePlayAllRemainFrame();
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD: %p Reverse Play eos ", m_nPort, static_cast<void *>(this));
        } else {
            const int nRet = InputAFrame2CodecReverse(&tIn, 1);
            if (nRet != 0) {
                QueueRunTime(VD_RUNTIME_REVERSE, 1, static_cast<int32_t>(tIn.dwFrameID), tIn.dwTimeStamp, nRet);
                RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]InputAFrame2CodecReverse 222 error,result:%d", m_nPort,
                            nRet);
                SendRunTime();
                return nRet;
            }
        }
    }

    m_tLock.Lock();
    if (m_pCodec == nullptr) {
        m_tLock.Unlock();
        SendRunTime();
        UlxOsSleep(kNoCodecSleepMs);
        return VD_KEEP_BUFFERING;
    }
    TakeIntoList(VX_OUT_TAKE, 1, kTakeFormat);
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] VD:%p StartDraw %d, ReverseEOS %d,m_bEndofStream %d LastRenderTS %llu",
                m_nPort, static_cast<void *>(this), m_tYuvList.StartDraw(), m_bReverseEos, m_bEndofStream,
                static_cast<unsigned long long>(m_qwLastRenderedNet));
    // Until the list is ready to start there is nothing to show in backward order, so this step
    // only buffers. The end of the stream lifts that condition.
    if (m_tYuvList.StartDraw() == 0 && m_bReverseEos == 0 && m_bEndofStream == 0) {
        m_tLock.Unlock();
        SendRunTime();
        UlxOsSleep(kShortSleepMs);
        return 0;
    }
    // The head belongs to the list, so it is used only until the unlock below.
    const TVDYuvHead *pHead = m_tYuvList.Front();
    if (pHead == nullptr) {
        m_tLock.Unlock();
        SendRunTime();
        return 0;
    }
    // A new speed restarts the clock at the next picture. Otherwise time elapsed at the old speed
    // would be measured against intervals of the new one.
    if (m_nSetSpeed != m_nSpeed) {
        m_nSpeed = m_nSetSpeed;
        m_bReverseStarted = 0;
    }
    const uint64_t qwNow = VDNow();
    // The first picture is shown at once and sets time zero; in mode 2 its stamp becomes the
    // reference for later ones. If showing fails, the start flag is cleared and the next call
    // starts over.
    if (m_bReverseStarted == 0) {
        m_bReverseStarted = 1;
        m_qwStartTimeReverse = qwNow;
        if (m_nRenderModeReverse == 2) {
            m_qwFirstNetReverse = pHead->qwNetTs;
        }
        m_tLock.Unlock();
        SendRunTime();
        if (ShowReversePicture(1) != 0) {
            CAutoLock tGuard(&m_tLock);
            m_bReverseStarted = 0;
        }
        return 0;
    }
    const int bTriple = m_tYuvList.HighRes() != 0 && m_bHighResDecimate != 0 ? 1 : 0;
    // Guards the unsigned subtraction: a clock that moved back gives 0 rather than a huge elapsed
    // time.
    const int64_t llElapsed = qwNow > m_qwStartTimeReverse ? static_cast<int64_t>(qwNow - m_qwStartTimeReverse) : 0;
    bool bShow = false;
    bool bLate = false;
    int64_t llSleep = 0;
    if (m_nRenderModeReverse == 0) {
        bShow = true;
    } else if (m_nRenderModeReverse == 1) {
        const int64_t llInterval = VDReverseInterval(static_cast<int>(pHead->dwFrameRate), bTriple, m_nSpeed);
        // The same head is seen again after each sleep slice, so its interval is added only when
        // the frame number changes.
        if (pHead->dwFrameID != m_dwLastFrameIDYuvReverse) {
            m_llPlayTimeReverse += llInterval;
            m_dwLastFrameIDYuvReverse = pHead->dwFrameID;
        }
        // At 25 pictures per second the second picture is due at 40 ms: after 15 ms the sleep is
        // 25, at exactly 40 it is 0, and from 41 on the picture is shown.
        if (llElapsed <= m_llPlayTimeReverse) {
            llSleep = m_llPlayTimeReverse - llElapsed;
        } else {
            bShow = true;
        }
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                    "[%d] VD reverse play u64DiffSysTime %llu , m_u64PlayTimeStampReverse %lld,bShow %d iSleep %d",
                    m_nPort, static_cast<unsigned long long>(llElapsed), static_cast<long long>(m_llPlayTimeReverse),
                    bShow ? 1 : 0, static_cast<int>(llSleep));
    } else {
        const int64_t llDue = VDReverseTsDue(m_qwFirstNetReverse, pHead->qwNetTs, m_dwTsRate, bTriple, m_nSpeed);
        // A picture stamped newer than the first has no usable due time. It is shown after a short
        // sleep, so a run of such pictures does not rush past.
        if (llDue < 0) {
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d] ReversePlay ts invalid %llu\n", m_nPort,
                        static_cast<unsigned long long>(pHead->qwNetTs));
            bLate = true;
            bShow = true;
        } else if (llDue < llElapsed) {
            bShow = true;
        } else {
            llSleep = llDue - llElapsed;
        }
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] VD reverse play u64DiffSysTime %llu , i64DiffTS %lld, sleep %d",
                    m_nPort, static_cast<unsigned long long>(llElapsed), static_cast<long long>(llDue),
                    static_cast<int>(llSleep));
    }
    m_tLock.Unlock();
    SendRunTime();
    if (!bShow) {
        // A wait of 0 becomes 10 ms to avoid spinning, 25 stays 25, and 5000 is cut to 100, after
        // which the next call checks again.
        UlxOsSleep(static_cast<u32>(llSleep < 1 ? kShortSleepMs : std::min(llSleep, kMaxSleepMs)));
        return 0;
    }
    if (bLate) {
        UlxOsSleep(kShortSleepMs);
    }
    ShowReversePicture(0);
    return 0;
}
