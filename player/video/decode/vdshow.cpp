// When a decoded picture is due and how it is handed over: the normal-play
// step of the codec thread, the reference clocks, the play speeds and the
// frame-time adjustment to the buffer level.
#include <string.h>

#include "rdxlog.h"
#include "ulx/ulxos.h"
#include "video/codec/vxframeslots.h"
#include "video/decode/vdstream.h"

namespace {
const char kLogModule[] = "VideoDecode";
// Bounds the flush loop below, so a codec that keeps answering cannot hold the thread in it for
// ever.
const int kFlushFrames = 32;
// Caps the pause after a picture in render mode 3. The pause is 1000 / frame rate, so a rate of 1
// would ask for 1000 ms and gets 300, while 4 frames a second ask for 250 and keep it.
const int64_t kMaxFrameRateWaitMs = 300;
// Indexed by the code given to SetPlaySpeed; code 4 is normal speed. A negative entry is a
// slowdown, since CheckShowTime multiplies media time by its magnitude: code 2 gives -4, a quarter
// of normal speed. There is no 0, which CheckShowTime could not divide by.
const int kSpeedOfCode[] = {-16, -8, -4, -2, 1, 2, 4, 8, 16};

// A codec answer that carries a picture.
bool Delivered(int nRet, const __tVXFrameInfo &t) { return (nRet == 0 || nRet == 1103) && t.dwDataLen != 0; }
}  // namespace

// Feeds at most one frame, then peeks at the codec's next picture and decides whether it is due.
// The picture is taken out of the codec only after it was handed over or dropped, so one that is
// not due yet is found again by the next call. VD_KEEP_BUFFERING means that nothing was shown.
int CVDStream::DecAFrame()
{
    tagRawData tIn;
    int bSkip = 0;
    {
        CAutoLock tGuard(&m_tLock);
        bSkip = m_bWaitKeyFrame;
    }
    if (m_tLoopBuf.ReadAFrame(&tIn, VD_READ_PEEK, bSkip) == 0) {
        if ((tIn.byFrameType & RDX_FRAME_DRAIN) != 0) {
            // A frame with the drain flag is not fed to the codec. It makes the codec give up the
            // pictures it still holds, and only after that is the frame itself read again with
            // VD_READ_TAKE.
            const int nRet = GetOutputFrameFromCodecAndShowFrame();
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,changed to opened status,iRet:%d", m_nPort,
                        static_cast<void *>(this), nRet);
            tagRawData tTaken;
            m_tLoopBuf.ReadAFrame(&tTaken, VD_READ_TAKE, 0);
        } else {
            const int nRet = InputAFrame2Codec(&tIn);
            if (nRet != 0) {
                ReportError(1, &tIn, nRet);
                RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]InputAFrame2Codec error,result:%d", m_nPort, nRet);
                // An input error ends the step before the codec is asked for output, and the
                // caller gets the codec's own result.
                return nRet;
            }
        }
    }

    // Locked by hand and not with a guard, because the lock has to be open during the callbacks
    // and the sleeps. Each way out from here on must release it first.
    m_tLock.Lock();
    if (m_pCodec == nullptr) {
        m_tLock.Unlock();
        UlxOsSleep(20);
        return VD_KEEP_BUFFERING;
    }
    __tVXFrameInfo tOut;
    // Zeroed so that an answer which fills in nothing has a data length of 0 and does not pass as
    // a picture in Delivered.
    memset(&tOut, 0, sizeof(tOut));
    const int nLook = m_pCodec->GetOutputFrame(VX_OUT_PEEK, &tOut);
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "[%d]<DecAFrame>try to get out a frame,ret:%d,frame len:%d,id:%d,ts:%llu,media ts=%llu", m_nPort,
                nLook, static_cast<int>(tOut.dwDataLen), tOut.nFrameID,
                static_cast<unsigned long long>(tOut.qwRawTimeStamp), static_cast<unsigned long long>(tOut.qwTimeStamp));
    if (!Delivered(nLook, tOut)) {
        m_tLock.Unlock();
        // With frames still waiting in the loop buffer the step returns at once, so that the next
        // call can feed another one. The sleep only keeps the thread from spinning while there is
        // no input.
        if (m_tLoopBuf.GetFrameCount() == 0) {
            UlxOsSleep(10);
        }
        return nLook;
    }
    // SetClock merely stores the wanted type; the switch happens here, between two pictures.
    // Zeroing the start clock sends this same picture down the first-picture path, which takes new
    // reference times for the new clock.
    if (m_nClockTypeReq != m_nClockType) {
        m_nClockType = m_nClockTypeReq;
        m_qwStartClock = 0;
    }
    // Media time has to grow from picture to picture in modes 1 and 2. After a last picture at
    // 5000, one at 5000 or 200 starts the timing afresh; measured against the old reference times
    // it would get a wrong due time.
    if (m_qwStartClock != 0 && (m_nRenderMode == 1 || m_nRenderMode == 2) && tOut.qwTimeStamp <= m_qwLastRenderedMedia) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule,
                    "[%d]media ts jumped,ssrc changed.this frame info[dwMediaTimeStamp:%llu,frame id:%d,frame ts:%llu],"
                    "last Rendered MeidaTimeStamp:%llu,first rendered media timestamp:%llu",
                    m_nPort, static_cast<unsigned long long>(tOut.qwTimeStamp), tOut.nFrameID,
                    static_cast<unsigned long long>(tOut.qwRawTimeStamp),
                    static_cast<unsigned long long>(m_qwLastRenderedMedia),
                    static_cast<unsigned long long>(m_qwFirstMediaTime));
        m_qwStartClock = 0;
    }
    // Pictures decoded once more are thrown away until the one last rendered comes by. If that was
    // id 57, then 57 is still dropped here, but it clears the start clock, so 58 is shown at once
    // as a first picture.
    if (m_bDecodeCache != 0 && m_qwStartClock != 0) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule,
                    "[%d]VD:%p,dec cache frames,ts:%llu,id:%u,last rendered id:%u,last rendered media ts:%llu", m_nPort,
                    static_cast<void *>(this), static_cast<unsigned long long>(tOut.qwRawTimeStamp),
                    static_cast<unsigned>(tOut.nFrameID), m_dwLastRenderedID,
                    static_cast<unsigned long long>(m_qwLastRenderedMedia));
        if (static_cast<uint32_t>(tOut.nFrameID) == m_dwLastRenderedID && tOut.qwTimeStamp == m_qwLastRenderedMedia) {
            m_qwStartClock = 0;
            m_bDecodeCache = 0;
        }
        __tVXFrameInfo tDrop;
        m_pCodec->GetOutputFrame(VX_OUT_TAKE2, &tDrop);
        m_tLock.Unlock();
        return 0;
    }
    // A first picture has nothing to be measured against, so it is shown without a due check and
    // the reference times are taken from it afterwards.
    if (m_qwStartClock == 0) {
        // Marks the picture as in use before the lock opens. A FlushCodec from another thread then
        // only notes that a flush is due, and CodecPictureBack carries it out once the callback is
        // done with the picture.
        m_bCodecPictureOut = 1;
        m_tLock.Unlock();
        const int nShown = DecCallBack(&tOut);
        CAutoLock tGuard(&m_tLock);
        __tVXFrameInfo tDone;
        // The lock was open during the callback, so the codec may have been replaced or deleted
        // and has to be checked again.
        if (m_pCodec != nullptr) {
            m_pCodec->GetOutputFrame(nShown == VD_ERR_FRAME_DROPPED ? VX_OUT_TAKE2 : VX_OUT_TAKE, &tDone);
        }
        // Must follow the take above: a postponed flush runs in here and would otherwise drain the
        // codec with the shown picture still in it.
        CodecPictureBack();
        // Read after the callback, so the time spent in it does not count against the next
        // picture. With a start clock of 8000 and a first media time of 90000, a picture at 90040
        // is due at 8040 at normal speed.
        m_qwStartClock = VDNow();
        m_qwFirstMediaTime = tOut.qwTimeStamp;
        if (m_nSpeed == 1) {
            // With clock type 1 media time counts from 0 and the clock from its first reported
            // time: first 1000, now 1400, so a picture at media time 400 is due. While that first
            // time is still 0 the start clock stays 0 too, and the next picture is again treated
            // as a first one.
            if (m_nClockType == 1) {
                m_qwStartClock = m_qwFirstClockTime;
                m_qwFirstMediaTime = 0;
                RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,abc first Clock time %llu, audio cur time %llu\n",
                            m_nPort, static_cast<void *>(this), static_cast<unsigned long long>(m_qwFirstClockTime),
                            static_cast<unsigned long long>(m_qwClockTime));
            } else if (m_nClockType == 2) {
                // For type 2 at normal speed CheckShowTime compares two offset times and does not
                // use the start clock; here it mainly has to be non-zero, to tell that the first
                // picture is past.
                m_qwStartClock = tOut.qwTimeStamp + static_cast<uint64_t>(m_llRtpNtpDiffVideo);
            }
        }
        // A given start time replaces the 0 set above, once. With 2000, a picture at media time
        // 2400 becomes due when the clock has moved on by 400 at normal speed.
        if (m_bVideoStartFlag != 0 && m_nClockType == 1) {
            m_qwFirstMediaTime = m_qwVideoStartTime;
            m_bVideoStartFlag = 0;
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,video start time %llu, cur time %llu\n", m_nPort,
                        static_cast<void *>(this), static_cast<unsigned long long>(m_qwVideoStartTime),
                        static_cast<unsigned long long>(m_qwClockTime));
        }
        m_bDecodeCache = 0;
        // The sum of earlier adjustments belonged to the old reference times and would shift the
        // new ones.
        m_llPlayTimeAdjust = 0;
        RdxPrintLog(RDX_LOG_INFO, kLogModule,
                    "[%d]VD:%p,show the first frame,current system time:%llu,frame info[TimeStamp:%llu,dwFrameIndex:%d,"
                    "MediaTimeStamp:%llu]",
                    m_nPort, static_cast<void *>(this), static_cast<unsigned long long>(VDNow()),
                    static_cast<unsigned long long>(tOut.qwRawTimeStamp), tOut.nFrameID,
                    static_cast<unsigned long long>(tOut.qwTimeStamp));
        return 0;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "[%d]VD:%p,should render this frame? this frame [ts:%llu,media ts:%llu,frame id:%d],last media ts:%llu,"
                "last rendered id:%u",
                m_nPort, static_cast<void *>(this), static_cast<unsigned long long>(tOut.qwRawTimeStamp),
                static_cast<unsigned long long>(tOut.qwTimeStamp), tOut.nFrameID,
                static_cast<unsigned long long>(m_qwLastRenderedMedia), m_dwLastRenderedID);
    int64_t llWait = 0;
    // CheckShowTime takes m_tLock again while it is held here, so the lock has to let its owner in
    // a second time.
    const int nDue = CheckShowTime(&tOut, &llWait);
    const int nRenderMode = m_nRenderMode;
    const int nSetSpeed = m_nSetSpeed;
    const int nClockType = m_nClockType;
    // Set only when the picture is about to be handed over; one that stays in the codec must not
    // hold back a flush.
    m_bCodecPictureOut = nDue == 0 ? 1 : 0;
    m_tLock.Unlock();

    if (nDue == 0) {
        // Runs with the lock open. A dropped picture still has to leave the codec, or the next
        // call would peek at the same one again; it goes out with VX_OUT_TAKE2 and a shown one
        // with VX_OUT_TAKE.
        const int nShown = DecCallBack(&tOut);
        {
            CAutoLock tGuard(&m_tLock);
            __tVXFrameInfo tDone;
            if (nShown == VD_ERR_FRAME_DROPPED) {
                if (m_pCodec != nullptr) {
                    m_pCodec->GetOutputFrame(VX_OUT_TAKE2, &tDone);
                }
            } else {
                m_qwLatestRenderedNet = tOut.qwRawTimeStamp;
                RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p latest rendered frame ts %llu", m_nPort,
                            static_cast<void *>(this), static_cast<unsigned long long>(m_qwLatestRenderedNet));
                if (m_pCodec != nullptr) {
                    m_pCodec->GetOutputFrame(VX_OUT_TAKE, &tDone);
                }
            }
            CodecPictureBack();
        }
        // In modes 1 and 2 a dropped picture skips the short sleep, so that thinning really
        // shortens the backlog. In mode 3 llWait is the pause that follows a picture, not a delay
        // before it.
        if ((nRenderMode == 1 || nRenderMode == 2) && nShown != VD_ERR_FRAME_DROPPED) {
            UlxOsSleep(10);
        } else if (nRenderMode == 3 && llWait > 0) {
            UlxOsSleep(static_cast<u32>(llWait < kMaxFrameRateWaitMs ? llWait : kMaxFrameRateWaitMs));
        }
        return 0;
    }
    // At a set speed of 8 or 16 the loop polls without sleeping, as pictures follow each other too
    // closely for the sleeps below.
    if (llWait <= 0 || nSetSpeed >= 8) {
        return VD_KEEP_BUFFERING;
    }
    if (nClockType == 0) {
        // Slept in slices of at most 40 ms, so that a pause, a stop or a new speed is noticed
        // soon. A wait of 100 ms becomes about 40, 40 and 20, with the due time worked out anew in
        // between.
        UlxOsSleep(static_cast<u32>(llWait < 40 ? llWait : 40));
    } else {
        int bChanged = 0;
        {
            CAutoLock tGuard(&m_tLock);
            bChanged = m_bSpeedChanged;
        }
        // An outside clock moves only when SetClock is called, so the computed wait tells little
        // about real time and a short fixed poll is used. Only after a speed change is the wait
        // itself slept, once, if it is below a second.
        if (bChanged == 0) {
            UlxOsSleep(20);
        } else if (llWait < 1000) {
            UlxOsSleep(static_cast<u32>(llWait));
            CAutoLock tGuard(&m_tLock);
            m_bSpeedChanged = 0;
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "speed changed %d sleep %d\n", bChanged, static_cast<int>(llWait));
        } else {
            // A wait of a second or more may come from a clock value older than the speed change.
            // The flag is therefore cleared only if the clock has moved on during the sleep;
            // otherwise the next call tries again.
            uint64_t qwClock = 0;
            {
                CAutoLock tGuard(&m_tLock);
                qwClock = m_qwClockTime;
            }
            UlxOsSleep(100);
            CAutoLock tGuard(&m_tLock);
            if (m_qwClockTime > qwClock) {
                RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, audio new ts come %llu\n", m_nPort,
                            static_cast<void *>(this), static_cast<unsigned long long>(m_qwClockTime));
                m_bSpeedChanged = 0;
            }
        }
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p, frame show need delay %dms", m_nPort, static_cast<void *>(this),
                static_cast<int>(llWait));
    return VD_KEEP_BUFFERING;
}

// Returns 0 when the picture is to be shown now, else VD_KEEP_BUFFERING with the milliseconds left
// in *pllWait. Both times are brought to the same origin first: elapsed clock time on one side,
// scaled and adjusted media time on the other.
int CVDStream::CheckShowTime(const __tVXFrameInfo *pFrame, int64_t *pllWait)
{
    CAutoLock tGuard(&m_tLock);
    *pllWait = 0;
    if (m_nRenderMode == 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD,show a frame,file mode,id:%d,ts:%llu", m_nPort,
                    pFrame->nFrameID, static_cast<unsigned long long>(pFrame->qwRawTimeStamp));
        return 0;
    }
    // Mode 3 does not look at timestamps: the picture is due at once and *pllWait is the pause to
    // make after it. At 25 frames a second that is 40 ms, or 20 with more than two frames in the
    // loop buffer, so a backlog is played off at double pace. A rate of 0 counts as 25.
    if (m_nRenderMode == 3) {
        const int nRate = pFrame->wFrameRate != 0 ? pFrame->wFrameRate : 25;
        const int nHeld = m_tLoopBuf.GetFrameCount();
        int nWait = 1000 / nRate;
        if (nHeld > 2) {
            nWait /= 2;
        }
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                    "[%d]VD,show a frame,ipc real mode,id:%d,ts:%llu,framerate:%d,frame num in loop buf:%d,sleep time:%d",
                    m_nPort, pFrame->nFrameID, static_cast<unsigned long long>(pFrame->qwRawTimeStamp), nRate, nHeld,
                    nWait);
        *pllWait = nWait;
        return 0;
    }
    uint64_t qwNow = 0;
    // Outside clocks count only at normal speed, since they run at the pace of normal play. At any
    // other speed the system clock measures the time since the first picture.
    if (m_nClockType == 1 && m_nSpeed == 1) {
        qwNow = m_qwClockTime - m_qwStartClock;
    } else if (m_nClockType == 2 && m_nSpeed == 1) {
        qwNow = m_qwClockTime + static_cast<uint64_t>(m_llRtpNtpDiffAudio);
    } else {
        qwNow = VDNow() - m_qwStartClock;
    }
    const uint64_t qwMedia = pFrame->qwTimeStamp - m_qwFirstMediaTime;
    // A picture 400 ms after the first is due after 100 ms at speed 4 and after 1600 ms at speed
    // -4. m_nSpeed must not be 0 here.
    uint64_t qwRender = m_nSpeed < 0 ? qwMedia * static_cast<uint64_t>(-m_nSpeed)
                                     : qwMedia / static_cast<uint64_t>(m_nSpeed);
    int64_t llAdjust = 0;
    // The buffer level steers the timing only in stream mode 0 and on the system clock; shifting
    // pictures against an outside clock would break the match with it. m_bRecvState picks the
    // method.
    if (m_nStreamMode == 0 && m_nClockType == 0) {
        llAdjust = m_bRecvState != 0 ? CalcMRtcFrameDelay(pFrame) : CalcFrameDelay(pFrame);
    }
    qwRender += static_cast<uint64_t>(llAdjust + m_llPlayTimeAdjust);
    // Replaces the value computed above, adjustments included: for type 2 the offset timestamp
    // alone decides.
    if (m_nClockType == 2 && m_nSpeed == 1) {
        qwRender = pFrame->qwTimeStamp + static_cast<uint64_t>(m_llRtpNtpDiffVideo);
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "[%d]VD:%p,[now clock time:%llu,the render time of cur frame:%llu,fid:%d,start clock time:%llu],"
                "MediaTime of the first frame:%llu,MediaTime of cur Frame %llu,playtime adjust:%lld,frame time adjust:%lld",
                m_nPort, static_cast<void *>(this), static_cast<unsigned long long>(qwNow),
                static_cast<unsigned long long>(qwRender), pFrame->nFrameID,
                static_cast<unsigned long long>(m_qwStartClock), static_cast<unsigned long long>(m_qwFirstMediaTime),
                static_cast<unsigned long long>(pFrame->qwTimeStamp), static_cast<long long>(m_llPlayTimeAdjust),
                static_cast<long long>(llAdjust));
    if (qwRender > qwNow) {
        *pllWait = static_cast<int64_t>(qwRender - qwNow);
        return VD_KEEP_BUFFERING;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "[%d]VD:%p,show a frame,[now clock time:%llu,the render time of cur frame:%llu,fid:%d,start clock "
                "time:%llu],MediaTime of the first frame:%llu,MediaTime of cur Frame %llu,playtime adjust:%lld,frame "
                "time adjust:%lld,vidbuf len %dms,start dec timelen:%d,dwExpectedDelay %dms,last render frame id:%d,"
                "stream mode:%d,render mode:%d,mrtc:%d",
                m_nPort, static_cast<void *>(this), static_cast<unsigned long long>(qwNow),
                static_cast<unsigned long long>(qwRender), pFrame->nFrameID,
                static_cast<unsigned long long>(m_qwStartClock), static_cast<unsigned long long>(m_qwFirstMediaTime),
                static_cast<unsigned long long>(pFrame->qwTimeStamp), static_cast<long long>(m_llPlayTimeAdjust),
                static_cast<long long>(llAdjust), static_cast<int>(m_tLoopBuf.GetTimeLen()), m_nStartDecodeMs,
                static_cast<int>(m_dwExpectedDelay), static_cast<int>(m_dwLastRenderedID), m_nStreamMode,
                m_nRenderMode, m_bRecvState);
    // Added only once the picture is due. A waiting picture passes through here on each poll, and
    // adding its adjustment each time would push it further and further away. After two pictures
    // with 13 each the sum is 26 and holds for all that follow.
    m_llPlayTimeAdjust += llAdjust;
    return 0;
}

// Returns by how many milliseconds the picture should come later (positive) or earlier (negative)
// to bring the loop buffer towards its target length. It also sets the two hold limits that
// DecCallBack uses for thinning.
int64_t CVDStream::CalcFrameDelay(const __tVXFrameInfo *pFrame)
{
    CAutoLock tGuard(&m_tLock);
    // Without an expected delay there is no target to steer to, and the hold limits keep their
    // last values.
    if (m_dwExpectedDelay == 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p, CalcFrameDelay,expected delay:%dms,last frame id:%d,frame id:%d",
                    m_nPort, static_cast<void *>(this), 0, static_cast<int>(m_dwLastRenderedID), pFrame->nFrameID);
        return 0;
    }
    // After a gap the distance to the last picture is no single frame interval, so no adjustment
    // is drawn from it. A picture thinned out by DecCallBack leaves such a gap too, because it
    // does not update m_dwLastRenderedID. The sum wraps in 32 bits, so id 0 follows the highest
    // one.
    if (static_cast<uint32_t>(pFrame->nFrameID) != m_dwLastRenderedID + 1) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                    "[%d]VD:%p, CalcFrameDelay,frame id jumped,expected delay:%dms,last frame id:%d,frame id:%d",
                    m_nPort, static_cast<void *>(this), static_cast<int>(m_dwExpectedDelay),
                    static_cast<int>(m_dwLastRenderedID), pFrame->nFrameID);
        memset(m_adwJitter, 0, sizeof(m_adwJitter));
        m_llPlayTimeAdjust = 0;
        // In mode 1 the next picture that DecAFrame looks at will set new reference times.
        // CheckShowTime has read its clock before this call and finishes with the old ones.
        if (m_nRenderMode == 1) {
            m_qwStartClock = 0;
        }
        return 0;
    }
    // The target is kept within 200 to 2000 ms and the hold limits lie 1000 and 1500 above it. An
    // expected delay of 150 with a decode delay of 100 gives a target of 250 and limits of 1250
    // and 1750.
    int64_t llDelay = static_cast<int64_t>(m_dwExpectedDelay) + m_nDecodeDelay;
    llDelay = llDelay < 200 ? 200 : llDelay > 2000 ? 2000 : llDelay;
    m_nHold1 = static_cast<int>(llDelay) + 1000;
    m_nHold2 = static_cast<int>(llDelay) + 1500;
    const int64_t llD = static_cast<int64_t>(pFrame->qwTimeStamp - m_qwLastRenderedMedia);
    const int64_t llB = m_tLoopBuf.GetTimeLen();
    // With a target of 600 and pictures 40 ms apart: below 300 ms buffered each picture comes 13
    // ms later, below 600 it comes 6 ms later, above 800 it comes 6 ms earlier. From 600 to 800
    // nothing changes, which keeps the timing from swinging to and fro.
    if (llB < llDelay / 2) {
        return llD / 3;
    }
    if (llB < llDelay) {
        return llD / 6;
    }
    return llB > llDelay + 200 ? -(llD / 6) : 0;
}

// Does the same job as CalcFrameDelay with a finer scale: the ratio of buffered time to target
// selects a factor by which the frame interval is stretched or shortened. It leaves the hold
// limits alone.
int64_t CVDStream::CalcMRtcFrameDelay(const __tVXFrameInfo *pFrame)
{
    // Rows must stay in falling order of threshold, because the first one not above the ratio
    // wins. The last row, with threshold 0, catches an empty buffer.
    static const struct {
        float fThreshold;
        float fFactor;
    } kRows[] = {{1.6666666f, 0.6f}, {1.3333334f, 0.8f}, {1.1666666f, 0.9f}, {0.8888889f, 1.0f},
                 {0.7777778f, 1.25f}, {0.6666667f, 1.5f}, {0.5555556f, 2.0f}, {0.0f, 3.0f}};
    CAutoLock tGuard(&m_tLock);
    if (m_dwExpectedDelay == 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                    "[%d]VD:%p, CalcMRtcFrameDelay,expected delay:%dms,last frame id:%d,frame id:%d", m_nPort,
                    static_cast<void *>(this), 0, static_cast<int>(m_dwLastRenderedID), pFrame->nFrameID);
        return 0;
    }
    // A gap only clears the running adjustment here; jitter values and start clock are kept,
    // unlike in CalcFrameDelay.
    if (static_cast<uint32_t>(pFrame->nFrameID) != m_dwLastRenderedID + 1) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                    "[%d]VD:%p, CalcMRtcFrameDelay,frame id jumped,expected delay:%dms,last frame id:%d,frame id:%d",
                    m_nPort, static_cast<void *>(this), static_cast<int>(m_dwExpectedDelay),
                    static_cast<int>(m_dwLastRenderedID), pFrame->nFrameID);
        m_llPlayTimeAdjust = 0;
        return 0;
    }
    const uint64_t qwD = pFrame->qwTimeStamp - m_qwLastRenderedMedia;
    const float fRatio = static_cast<float>(m_tLoopBuf.GetTimeLen()) /
                         static_cast<float>(static_cast<uint32_t>(m_nDecodeDelay) + m_dwExpectedDelay);
    // With 900 ms buffered and a target of 600 the ratio is 1.5 and the factor 0.8, so an interval
    // of 40 becomes 32 and the result is -8. An empty buffer gives factor 3, hence +80. From about
    // 0.89 up to 1.17 the interval stays as it is.
    for (const auto &t : kRows) {
        if (t.fThreshold <= fRatio) {
            if (t.fFactor == 1.0f) {
                return 0;
            }
            return static_cast<int64_t>(static_cast<float>(qwD) * t.fFactor) - static_cast<int64_t>(qwD);
        }
    }
    return 0;
}

// Decides under the lock whether the picture is shown, records it as the last rendered one, then
// calls out with the lock open. On VD_ERR_FRAME_DROPPED no callback was made and the last-rendered
// values are unchanged.
int CVDStream::DecCallBack(__tVXFrameInfo *pFrame)
{
    PFVdYuvCallBack pfYuv = nullptr;
    PFVxDecCallBack pfDec = nullptr;
    void *pContext = nullptr;
    {
        CAutoLock tGuard(&m_tLock);
        if (m_bReverseToNormal != 0) {
            // Back from reverse play: what lies before the picture last shown backwards was seen already.
            if (pFrame->qwRawTimeStamp < m_qwLastShownNetReverse) {
                RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s>Reverse2NormalPlay ,now: %llu, end: %llu", m_nPort,
                            __func__, static_cast<unsigned long long>(pFrame->qwRawTimeStamp),
                            static_cast<unsigned long long>(m_qwLastShownNetReverse));
                return VD_ERR_FRAME_DROPPED;
            }
            // The first picture at or past that point ends the check, so later pictures are no
            // longer compared with the reverse position.
            m_bReverseToNormal = 0;
        }
        // In reverse the loop buffer holds the older GOPs fed ahead, not a backlog: nothing is thinned.
        if (m_nRenderMode != 0 && m_nSpeed <= 2 && m_bReversePlay == 0) {
            // Too much buffered: thin the frames shown until the loop buffer drains.
            const uint32_t dwHeld = m_tLoopBuf.GetTimeLen();
            const uint32_t dwID = static_cast<uint32_t>(pFrame->nFrameID);
            // From the upper limit on, every second picture is left out; between the two limits,
            // every fourth. With limits of 1000 and 1500 and 1600 ms held, ids 10 and 12 are both
            // dropped; with 1200 ms held, 12 is dropped and 10 is shown. The pictures are decoded
            // all the same, so those that refer to them stay intact.
            if (dwHeld >= static_cast<uint32_t>(m_nHold2) && dwID % 2 == 0) {
                m_dwHold2Drops++;
                RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                            "[%d]Fast playing2,frame %d is not displayed,timelen in loopbuf:%u,hold2:%u", m_nPort,
                            pFrame->nFrameID, dwHeld, static_cast<uint32_t>(m_nHold2));
                return VD_ERR_FRAME_DROPPED;
            }
            if (dwHeld >= static_cast<uint32_t>(m_nHold1) && dwHeld < static_cast<uint32_t>(m_nHold2) &&
                dwID % 4 == 0) {
                m_dwHold1Drops++;
                RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                            "[%d]Fast playing1,frame %d is not displayed,timelen in loopbuf:%u,hold2:%u", m_nPort,
                            pFrame->nFrameID, dwHeld, static_cast<uint32_t>(m_nHold2));
                return VD_ERR_FRAME_DROPPED;
            }
        }
        // Reached only by pictures that are shown. The next due check takes its frame interval
        // from these values, and DecAFrame uses them to spot a jump in media time.
        m_qwLastRenderedMedia = pFrame->qwTimeStamp;
        m_dwLastRenderedID = static_cast<uint32_t>(pFrame->nFrameID);
        m_qwLastRenderedNet = pFrame->qwRawTimeStamp;
        // Copied so that the calls below run without the lock: a slow callback then does not block
        // other threads, and it may itself use the stream.
        pfYuv = m_pfYuvCallBack;
        pfDec = m_pfDecCallBack;
        pContext = m_pDecContext;
    }
    uint32_t dwCalls = 0;
    if (pfYuv != nullptr) {
        pfYuv(m_nPort, pFrame, 0, pContext, 0);
        dwCalls++;
    }
    if (pfDec != nullptr) {
        pfDec(m_nPort, pFrame, pContext);
        dwCalls++;
    }
    CAutoLock tGuard(&m_tLock);
    // Counts calls and not pictures: with both callbacks set, one picture adds 2.
    m_dwHandedOver += dwCalls;
    return 0;
}

// Empties the codec when input ends, on a stop or a drain frame, and hands the pictures over one
// after another without a due check. Returns the codec's last answer, which is usually the one
// that ended the loop.
int CVDStream::GetOutputFrameFromCodecAndShowFrame()
{
    m_tLock.Lock();
    if (m_pCodec == nullptr) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]GetOutputFrameFromCodecAndShowFrame ,m_pCodec == NULL", m_nPort);
        m_tLock.Unlock();
        return VX_CODEC_HW_FAILED;
    }
    int nRet = 0;
    for (int i = 0; i < kFlushFrames; ++i) {
        __tVXFrameInfo t;
        memset(&t, 0, sizeof(t));
        nRet = m_pCodec->GetOutputFrame(VX_OUT_FLUSH, &t);
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                    "[%d]<GetOutputFrameFromCodecAndShowFrame>,iRet:%d,i:%d,frame id:%d,ts:%llu,media ts:%llu", m_nPort,
                    nRet, i, t.nFrameID, static_cast<unsigned long long>(t.qwRawTimeStamp),
                    static_cast<unsigned long long>(t.qwTimeStamp));
        // 0, VX_CODEC_PICTURE_WAITING and 1104 keep the loop going, even without data; any other
        // answer ends it.
        if (nRet != 0 && nRet != VX_CODEC_PICTURE_WAITING && nRet != 1104) {
            break;
        }
        if (t.dwDataLen != 0 && (m_pfDecCallBack != nullptr || m_pfYuvCallBack != nullptr)) {
            // The mark has to be set before the lock opens, or a flush from another thread could
            // run while the callback still reads the picture.
            m_bCodecPictureOut = 1;
            m_tLock.Unlock();
            DecCallBack(&t);
            m_tLock.Lock();
            CodecPictureBack();
            // The codec may have been deleted while the lock was open, so the loop must not go on
            // with the old pointer.
            if (m_pCodec == nullptr) {
                break;
            }
        }
    }
    m_tLock.Unlock();
    return nRet;
}

// Stores the clock type and time for the codec thread. A new type becomes active with the next
// picture in DecAFrame, whereas a new time of the type in use counts from the next due check.
// Types other than 0 need render mode 2.
int CVDStream::SetClock(int nType, uint64_t qwTime)
{
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p,SetClock type %d time %llu", m_nPort, static_cast<void *>(this),
                nType, static_cast<unsigned long long>(qwTime));
    if (nType != 0 && m_nRenderMode != 2) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD:%p,SetClock RenderMode not TIMESTAMP Mode\n", m_nPort,
                    static_cast<void *>(this));
        return VX_CODEC_HW_FAILED;
    }
    // Missing offsets are only logged. The type is accepted all the same, and SetRtpNtpDiff may
    // still supply them.
    if (nType == 2 && (m_llRtpNtpDiffVideo == 0 || m_llRtpNtpDiffAudio == 0)) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]VD:%p,SetClock NTP type %d time %llu, RTPNTP Diff 0", m_nPort,
                    static_cast<void *>(this), nType, static_cast<unsigned long long>(qwTime));
    }
    m_nClockTypeReq = nType;
    m_qwClockTime = qwTime;
    // Keeps the first non-zero time as the origin for type 1: after calls with 0, 500 and 540 it
    // is 500. Type 0 forgets it, so a later outside clock gets a new origin.
    if (nType == 0) {
        m_qwFirstClockTime = 0;
    } else if (m_qwFirstClockTime == 0 && qwTime != 0) {
        m_qwFirstClockTime = qwTime;
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,first Clock time %llu", m_nPort, static_cast<void *>(this),
                    static_cast<unsigned long long>(qwTime));
    }
    return 0;
}

// The two offsets put picture and audio times on one scale. With 1000 for video and 1200 for
// audio, an audio time of 300 gives 1500, and so does a picture at 500, which is then due.
int CVDStream::SetRtpNtpDiff(int64_t llDiff, int bVideo)
{
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,SetRtpNtpDiff bVideo %d %llu\n", m_nPort,
                static_cast<void *>(this), bVideo, static_cast<unsigned long long>(llDiff));
    if (bVideo != 0) {
        m_llRtpNtpDiffVideo = llDiff;
    } else {
        m_llRtpNtpDiffAudio = llDiff;
    }
    return 0;
}

// Stores only the wanted speed; the due times are computed from m_nSpeed, which is not touched
// here. Returns 1 for a code outside the table and 2 when status or render mode does not allow a
// change.
int CVDStream::SetPlaySpeed(int nCode)
{
    if (nCode < 0 || nCode > 8) {
        return 1;
    }
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VD_STATUS_STARTED || !(m_nRenderMode == 0 || m_nRenderMode == 2 || m_bReversePlay != 0)) {
        return 2;
    }
    m_nSetSpeed = kSpeedOfCode[nCode];
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]set play speed:%d", m_nPort, m_nSetSpeed);
    return 0;
}

// Gives a copy of the current picture without taking it from play. In reverse it comes from the
// frame last shown backwards, otherwise from the codec. On entry dwDataLen is the room in the
// caller's buffer.
int CVDStream::GetYUV(__tVXFrameInfo *pFrame)
{
    if (pFrame == nullptr) {
        return 36;
    }
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VD_STATUS_STARTED && m_nStatus != VD_STATUS_PAUSE && m_nStatus != VD_STATUS_PAUSED) {
        return 2;
    }
    if (m_bReversePlay != 0) {
        // The picture last shown backwards, still on show in the list.
        const uint32_t dwLen = m_tReverseFrame.dwDataLen;
        if (dwLen == 0 || m_tReverseFrame.pData == nullptr) {
            return VX_CODEC_NO_PICTURE;
        }
        // With too little room nothing is copied, yet the call still returns 0 and
        // VxSnapshotRecord is given the full length.
        if (pFrame->dwDataLen >= dwLen) {
            if (pFrame->pData == nullptr) {
                return 36;
            }
            memcpy(pFrame->pData, m_tReverseFrame.pData, dwLen);
        }
        VxSnapshotRecord(m_tReverseFrame, dwLen, pFrame);
        pFrame->dwFrameType = 0;
        return 0;
    }
    if (m_pCodec == nullptr) {
        return VX_CODEC_HW_FAILED;
    }
    const int nRet = m_pCodec->GetOutputFrame(VX_OUT_SNAPSHOT, pFrame);
    if (nRet != 0) {
        return nRet;
    }
    // An answer of 0 without data means that there is no picture yet, which the caller must be
    // able to tell from success.
    return pFrame->dwDataLen != 0 ? 0 : VX_CODEC_NO_PICTURE;
}

// Sets the reference times directly, as if a first picture had been shown. With a start clock of 0
// DecAFrame would still take the first-picture path.
void CVDStream::SetTimingForTests(uint64_t qwStartClock, uint64_t qwFirstMedia, int nSpeed, uint32_t dwLastRenderedID,
                                  uint64_t qwLastRenderedMedia)
{
    CAutoLock tGuard(&m_tLock);
    m_qwStartClock = qwStartClock;
    m_qwFirstMediaTime = qwFirstMedia;
    m_nSpeed = m_nSetSpeed = nSpeed;
    m_dwLastRenderedID = dwLastRenderedID;
    m_qwLastRenderedMedia = qwLastRenderedMedia;
    m_llPlayTimeAdjust = 0;
}

void CVDStream::SetExpectedDelayForTests(uint32_t dwMs, int bRecvState)
{
    CAutoLock tGuard(&m_tLock);
    m_dwExpectedDelay = dwMs;
    m_bRecvState = bRecvState;
}

int64_t CVDStream::GetPlayTimeAdjust()
{
    CAutoLock tGuard(&m_tLock);
    return m_llPlayTimeAdjust;
}

// Counts of pictures thinned out since the last StartVideoDec, which clears them.
void CVDStream::GetHoldDrops(uint32_t *pdwHold1, uint32_t *pdwHold2)
{
    CAutoLock tGuard(&m_tLock);
    *pdwHold1 = m_dwHold1Drops;
    *pdwHold2 = m_dwHold2Drops;
}

// The limits are 1000 and 1500 until CalcFrameDelay computes its own.
void CVDStream::GetHolds(int *pnHold1, int *pnHold2)
{
    CAutoLock tGuard(&m_tLock);
    *pnHold1 = m_nHold1;
    *pnHold2 = m_nHold2;
}

uint32_t CVDStream::GetBufSizes(uint32_t *pdwRequired)
{
    CAutoLock tGuard(&m_tLock);
    *pdwRequired = m_dwReqBufSize;
    return m_dwCurBufSize;
}

// Returns the requested type, which may differ from the active one until the next picture arrives.
int CVDStream::GetClockType()
{
    CAutoLock tGuard(&m_tLock);
    return m_nClockTypeReq;
}

// The stream deletes its old codec and owns the given one from now on. The output mode is noted as
// matching, or CreateCodec would throw the new codec away at its next call.
void CVDStream::SetCodecForTests(CVxBaseCodec *pCodec)
{
    CAutoLock tGuard(&m_tLock);
    DestroyCodec();
    m_pCodec = pCodec;
    m_nCodecOutputMode = m_nOutputMode;
}

void CVDStream::UpdateStatisForTests(const tagRawData *pFrame)
{
    CAutoLock tGuard(&m_tLock);
    UpdateStatis(pFrame);
}

// Makes the requested clock active without clearing the start clock, so reference times set by a
// test survive.
void CVDStream::ApplyClockForTests()
{
    CAutoLock tGuard(&m_tLock);
    m_nClockType = m_nClockTypeReq;
}
