/*
 * Sends a file's frames to a callback at the pace of their time stamps, or hands them out one at a
 * time to a caller who pulls them. StartBase reads the first frame time and posts a timer;
 * DeliverFrames then sends a frame, reads the time of the next one and either loops or posts a
 * timer for the wait that is left. GetNextFrame makes the same two reads without a timer.
 * Deliveries, pulls and rate changes take turns through m_hSem, while the atomic run flag and play
 * state can end a delivery loop from another thread.
 */
#include "reader/vxmbasereader.h"

#include <math.h>
#include <string.h>

#include "common/mfdebug.h"
#include "common/mfsemhold.h"
#include "mediafile/mfcodes.h"
#include "timer/vxmtimermgr.h"

namespace {

/* Frames due within this many ms go out in the same pass. */
const s32 DELIVER_AT_ONCE_MS = 5;

// The first character lands in the lowest byte: "VXH4" gives 0x34485856. Each char goes through u8
// first, since a negative char would otherwise set the higher bytes as well.
u32 FourCc(const char *sz)
{
    return (u32)(u8)sz[0] | ((u32)(u8)sz[1] << 8) | ((u32)(u8)sz[2] << 16) | ((u32)(u8)sz[3] << 24);
}

} // namespace

CVxmBaseFileReader::CVxmBaseFileReader(CVxmTimerMgr *pTimerMgr)
    : m_pfCallback(nullptr), m_pUser(nullptr), m_bRunning(0), m_wPlayState(VXM_PLAY_OPENED), m_bTimerPending(0),
      m_wRateMode(VXM_RATE_NORMAL), m_dwRateFactor(1), m_dwStartTick(0), m_dwNextFrameTime(0), m_dwFirstFrameTime(0),
      m_dwLastFrameTime(0), m_fPlayClock(0), m_hSem(nullptr), m_pTimerMgr(pTimerMgr ? pTimerMgr : &VxmTimerMgr())
{
    memset(&m_tFrameData, 0, sizeof(m_tFrameData));
    UlxSemBCreate(&m_hSem);
}

CVxmBaseFileReader::~CVxmBaseFileReader()
{
    // Cancelling comes before the delete because a delivery on the timer thread takes this
    // semaphore.
    ResetBase();
    UlxSemDelete(m_hSem);
}

u32 CVxmBaseFileReader::Tick() const
{
    return m_pTimerMgr->Now();
}

BOOL CVxmBaseFileReader::CancelTimers()
{
    /* Waits for a delivery of this reader that is running on the timer
     * thread, so it must never be called with the semaphore held. */
    BOOL bRunning = FALSE;
    m_pTimerMgr->CancelTimers(this, TIMER_CANCEL_WAIT_MS, &bRunning);
    return bRunning;
}

// The function and its user pointer change under the semaphore that DeliverFrames holds around the
// callback, so no delivery sees a new function with an old pointer.
u16 CVxmBaseFileReader::SetFrameCallback(void *pUser, TFrameCallback pfCallback)
{
    CSemHold tHold(m_hSem);
    m_pfCallback = pfCallback;
    m_pUser = pUser;
    return MF_OK;
}

// Makes the next frame's time the new zero point, with target and elapsed time both starting again
// from 0. Without this, time spent paused would count as lateness and the following frames would
// go out in a burst. Callers hold the semaphore.
void CVxmBaseFileReader::RestartPacing()
{
    m_dwStartTick = Tick();
    m_dwFirstFrameTime = m_dwNextFrameTime;
    m_dwLastFrameTime = m_dwNextFrameTime;
    m_fPlayClock = (float)m_dwNextFrameTime;
}

// The first frame's own time stamp becomes the origin, so a file positioned at 60000 ms starts at
// once instead of waiting a minute. With bCallback the first frame goes out through a timer at 0
// ms; without it no timer is posted and the caller pulls through GetNextFrame.
u16 CVxmBaseFileReader::StartBase(u32 dwStartMs, BOOL bCallback)
{
    (void)dwStartMs;
    m_bRunning = 1;
    m_dwStartTick = Tick();
    u16 wRet = GetNextFrameTime(&m_dwNextFrameTime);
    if (wRet != MF_OK) {
        m_wPlayState = VXM_PLAY_END;
        return wRet;
    }
    m_dwFirstFrameTime = m_dwNextFrameTime;
    m_dwLastFrameTime = m_dwNextFrameTime;
    m_fPlayClock = (float)m_dwNextFrameTime;
    if (!bCallback) {
        m_wPlayState = VXM_PLAY_PULLING;
        return MF_OK;
    }
    m_wPlayState = VXM_PLAY_RUNNING;
    m_bTimerPending = m_pTimerMgr->PostTimer(0, this, OnDeliveryTimer);
    return MF_OK;
}

// The lateness can be ignored because DeliverFrames measures each wait from m_dwStartTick, so a
// late timer shortens the next wait by itself.
void CVxmBaseFileReader::OnDeliveryTimer(void *pOwner, u32 dwLateMs)
{
    (void)dwLateMs;
    if (!pOwner) {
        MfPrint("[mediastow]argument class pointer to check() is Null\n");
        return;
    }
    static_cast<CVxmBaseFileReader *>(pOwner)->DeliverFrames();
}

// Sends one frame per pass and goes round again while the next one is due at once. The semaphore
// is released at the end of each pass, which lets a pull or a rate change in between two frames.
void CVxmBaseFileReader::DeliverFrames()
{
    for (;;) {
        m_bTimerPending = 0;
        // Looked at before each frame, so a run of due frames ends soon after Pause or Stop clears
        // m_bRunning, rather than using up the time their cancel is ready to wait.
        if (!m_bRunning || m_wPlayState != VXM_PLAY_RUNNING) {
            return;
        }
        CSemHold tHold(m_hSem);
        u16 wRet = GetNextFrameData();
        if (wRet != MF_OK) {
            MfPrint("[mediastow] callback GetNextFrameData error %d\n", wRet);
            return;
        }
        if (g_bVxmFileDebug) {
            MfPrint("[mediastow]stream number:[%u], keyFrame:[%u], frame size:[%u], frame timestamp:[%u]\n",
                    m_tFrameData.byStreamNumber, m_tFrameData.bKeyFrame, m_tFrameData.dwFrameSize,
                    m_tFrameData.dwTimeStamp);
        }
        // The callback runs with the semaphore held and gets the reader's own m_tFrameData, which
        // the next read fills again.
        if (m_pfCallback) {
            m_pfCallback(m_pUser, m_wPlayState, m_dwNextFrameTime, &m_tFrameData);
        } else {
            MfPrint("[mediastow]call back function is null, why?\n");
        }

        wRet = GetNextFrameTime(&m_dwNextFrameTime);
        if (wRet != MF_OK) {
            if (wRet == MF_ERR_END_OF_FILE) {
                m_wPlayState = VXM_PLAY_END;
                if (g_bVxmFileDebug) {
                    MfPrint("[mediastow] read end of the file\n");
                }
            } else {
                m_wPlayState = VXM_PLAY_STOPPED;
                MfPrint("[mediastow]call fucntion: GetNextFrameTime() failed, in asftimerproc\n");
            }
            // This call carries the frame that was already sent and only reports the new state, so
            // a callback must check the state before it takes the frame for a new one.
            if (m_pfCallback) {
                m_pfCallback(m_pUser, m_wPlayState, m_dwNextFrameTime, &m_tFrameData);
            } else {
                MfPrint("[mediastow]call back function is null, why?\n");
            }
            m_bTimerPending = 0;
            return;
        }

        s32 nSleep = 0;
        // A time stamp that goes back is sent at once and leaves m_dwLastFrameTime alone. After
        // 1040 and then 1000, a frame at 1080 adds 40 ms to the play clock, not 80.
        if (m_dwNextFrameTime < m_dwLastFrameTime) {
            if (g_bVxmFileTimerTrace) {
                MfPrint("[mediastow]nextframetime %d < lasttime:%d\n", m_dwNextFrameTime, m_dwLastFrameTime);
            }
        } else {
            float fDiff = (float)(m_dwNextFrameTime - m_dwLastFrameTime);
            m_dwLastFrameTime = m_dwNextFrameTime;
            if (m_wRateMode != VXM_RATE_UNPACED) {
                if (m_wRateMode == VXM_RATE_FASTER) {
                    fDiff /= (float)m_dwRateFactor;
                } else if (m_wRateMode == VXM_RATE_SLOWER) {
                    fDiff *= (float)m_dwRateFactor;
                }
                // The clock runs in scaled time and keeps fractions of a ms. With frames at 1000
                // and 1040 and a factor of 2, faster mode moves it by 20, so the target is 20 and
                // the wait is 15 if 5 ms have passed since the start; slower mode moves it by 80
                // and waits 75.
                m_fPlayClock += fDiff;
                float fTarget = m_fPlayClock - (float)m_dwFirstFrameTime;
                u32 dwNow = Tick();
                u32 dwElapsed = dwNow >= m_dwStartTick ? dwNow - m_dwStartTick : dwNow - m_dwStartTick - 1;
                float fSleep = truncf(fTarget - (float)dwElapsed);
                // A late frame gives 0. The upper limit is tested before the cast because
                // (float)INT32_MAX rounds up to 2147483648, which an s32 cannot hold.
                nSleep = fSleep <= 0 ? 0 : (fSleep >= (float)INT32_MAX ? INT32_MAX : (s32)fSleep);
            }
        }
        if (g_bVxmFileTimerTrace) {
            MfPrint("[mediastow]next frame nSleepTime:[%d]\n", nSleep);
        }
        // A wait of 6 ms gets a timer, one of 5 ms loops. The state is read again because Stop
        // changes it without taking the semaphore.
        if (nSleep > DELIVER_AT_ONCE_MS && m_wPlayState == VXM_PLAY_RUNNING) {
            BOOL bPosted = m_pTimerMgr->PostTimer((u32)nSleep, this, OnDeliveryTimer);
            if (!bPosted) {
                MfPrint("[mediastow]timercallback: add timer fail!!!\n");
            }
            m_bTimerPending = bPosted;
            return;
        }
        if (m_wPlayState != VXM_PLAY_RUNNING) {
            return;
        }
    }
}

// Reads the frame and then the time of the one after it, so the last frame comes back with MF_OK
// and VXM_PLAY_END, and the call after that fails with a null frame. The pointer leads to
// m_tFrameData, so the content holds only until the next read.
u16 CVxmBaseFileReader::GetNextFrame(u16 *pwPlayState, TFrameData **pptFrame)
{
    CancelTimers();
    CSemHold tHold(m_hSem);
    m_bTimerPending = 0;
    if (m_wPlayState == VXM_PLAY_END) {
        if (g_bVxmFileDebug) {
            MfPrint("[mediastow]read to file end!\n");
        }
        /* The last frame went out with the end state; handing it out again
         * as a success would keep a read-until-error loop going for ever. */
        *pwPlayState = VXM_PLAY_END;
        *pptFrame = nullptr;
        return MF_ERR_END_OF_FILE;
    }
    // From here on a delivery that starts finds a state other than running and sends nothing.
    m_wPlayState = VXM_PLAY_PULLING;
    u16 wRet = GetNextFrameData();
    if (wRet != MF_OK) {
        *pwPlayState = wRet;
        return wRet;
    }
    if (g_bVxmFileDebug) {
        MfPrint("[mediastow]stream number:[%u], is keyFrame:[%u] frame size:[%u], frame timestamp:[%u]\n",
                m_tFrameData.byStreamNumber, m_tFrameData.bKeyFrame, m_tFrameData.dwFrameSize,
                m_tFrameData.dwTimeStamp);
    }
    wRet = GetNextFrameTime(&m_dwNextFrameTime);
    *pptFrame = &m_tFrameData;
    if (wRet == MF_OK) {
        *pwPlayState = VXM_PLAY_PULLING;
        return MF_OK;
    }
    if (wRet == MF_ERR_END_OF_FILE) {
        m_wPlayState = VXM_PLAY_END;
        *pwPlayState = VXM_PLAY_END;
        return MF_OK;
    }
    *pwPlayState = VXM_PLAY_PULLING;
    MfPrint("[mediastow]call fucntion: GetNextFrameTime() failed error %d\n", wRet);
    return wRet;
}

// Returns the mode now in force, not a status code. Modes above VXM_RATE_UNPACED fall back to
// normal, and a factor of 1 turns every mode into normal, so another mode holds only with a factor
// of 2 or more.
u16 CVxmBaseFileReader::SetPlayRate(u32 dwMode, u32 dwFactor)
{
    CSemHold tHold(m_hSem);
    u16 wMode = (u16)(dwMode & 0xFFFF);
    if (wMode > VXM_RATE_UNPACED) {
        wMode = VXM_RATE_NORMAL;
    }
    /* A factor of 0 would divide by zero in the faster mode: it counts as 1. */
    if (dwFactor == 0) {
        dwFactor = 1;
    }
    if (wMode == VXM_RATE_NORMAL) {
        dwFactor = 1;
    }
    if (dwFactor == 1) {
        wMode = VXM_RATE_NORMAL;
    }
    m_wRateMode = wMode;
    m_dwRateFactor = dwFactor;
    RestartPacing();
    return m_wRateMode;
}

// m_dwNextFrameTime is kept, so Resume can go on from the frame that was next.
u16 CVxmBaseFileReader::Pause()
{
    m_bRunning = 0;
    CancelTimers();
    CSemHold tHold(m_hSem);
    m_bRunning = 0;
    m_bTimerPending = 0;
    m_wPlayState = VXM_PLAY_STOPPED;
    return MF_OK;
}

u16 CVxmBaseFileReader::Resume()
{
    CSemHold tHold(m_hSem);
    m_wPlayState = VXM_PLAY_RUNNING;
    m_bRunning = 1;
    RestartPacing();
    // Two pending timers would start two chains of deliveries, so one is posted only when none is
    // waiting.
    if (!m_bTimerPending) {
        m_bTimerPending = m_pTimerMgr->PostTimer(0, this, OnDeliveryTimer);
    }
    return MF_OK;
}

u16 CVxmBaseFileReader::Stop()
{
    MfPrint("[mediastow]stop\n");
    m_bRunning = 0;
    /* The cancel returns once no timer of this reader is left and no
     * delivery of it is running (or the wait ran out), so one call is enough. */
    BOOL bRunning = CancelTimers();
    MfPrint("[mediastow]stop end, count:%u\n", bRunning ? 1u : 0u);
    m_bTimerPending = 0;
    m_wPlayState = VXM_PLAY_STOPPED;
    return MF_OK;
}

// The fields are cleared after the cancel because a running delivery still uses the callback, the
// times and m_tFrameData. m_hSem is left for the destructor, so the object can still lock after
// Close.
void CVxmBaseFileReader::ResetBase()
{
    m_bRunning = 0;
    CancelTimers();
    m_bTimerPending = 0;
    m_fPlayClock = 0;
    m_pfCallback = nullptr;
    m_pUser = nullptr;
    m_dwStartTick = 0;
    m_dwNextFrameTime = 0;
    m_dwFirstFrameTime = 0;
    m_dwLastFrameTime = 0;
    m_dwRateFactor = 1;
    m_wPlayState = VXM_PLAY_OPENED;
    m_wRateMode = VXM_RATE_NORMAL;
    memset(&m_tFrameData, 0, sizeof(m_tFrameData));
}

u16 CVxmBaseFileReader::Close()
{
    ResetBase();
    return MF_OK;
}

u16 CVxmBaseFileReader::GetMediaTypeByCodecID(u8 byStreamType, u32 dwCodecId, u8 *pbyOut)
{
    return MapCodecIdToMediaType(byStreamType, dwCodecId, pbyOut, FALSE);
}

// Video ids are compared as whole four character codes, audio ids by format tag. An id without a
// match sets pbyOut[0] to 255 and returns an error.
u16 MapCodecIdToMediaType(u8 byStreamType, u32 dwCodecId, u8 *pbyOut, BOOL bAsf)
{
    static const struct {
        const char *szFourCc;
        u8 byType;
    } s_atVideo[] = {{"VXH1", 31}, {"VXM2", 33}, {"VXH3", 34}, {"VXH4", 106},
                     {"VXM4", 97}, {"VXH5", 111}, {"SVAC", 107}};
    static const struct {
        u16 wTag;
        u8 byType;
        u8 byAsf;
    } s_atAudio[] = {{6, 8, 5},    {7, 0, 6},     {65, 15, 9},   {68, 18, 11},     {85, 99, 4},
                     {101, 9, 10}, {112, 98, 12}, {0x1014, 4, 7}, {0xA110, 5, 13}};

    if (byStreamType == VXM_STREAM_VIDEO) {
        for (const auto &t : s_atVideo) {
            if (FourCc(t.szFourCc) == dwCodecId) {
                pbyOut[0] = t.byType;
                return MF_OK;
            }
        }
        pbyOut[0] = 255;
    } else if (byStreamType == VXM_STREAM_AUDIO) {
        for (const auto &t : s_atAudio) {
            // Only the low 16 bits count: 0x00010055 is tag 85 and gives 99, with 4 as the second
            // byte for ASF.
            if (t.wTag == (u16)(dwCodecId & 0xFFFF)) {
                pbyOut[0] = t.byType;
                if (bAsf) {
                    pbyOut[1] = t.byAsf;
                }
                return MF_OK;
            }
        }
        pbyOut[0] = 255;
        if (bAsf) {
            pbyOut[1] = 4;
        }
    } else {
        pbyOut[0] = 255;
        pbyOut[1] = 255;
    }
    MfPrint("the codec format ID [%d] cannot find peer media type!, in fileReader\n", dwCodecId);
    return MF_ERR_NO_MEDIA_TYPE;
}

void DumpStreamProperty(const TStreamProperty *ptProperty)
{
    if (!g_bVxmFileDebug || !ptProperty) {
        return;
    }
    MfPrint("\t\t wStreamType : %d \n", ptProperty->wStreamType);
    MfPrint("\t\t byStreamNumber : %d \n", ptProperty->byStreamNumber);
    if (ptProperty->wStreamType == VXM_STREAM_VIDEO) {
        const TVxmVideoMediaInfo &t = ptProperty->tVideoMediaInfo;
        // Printed from the lowest byte up, the order FourCc packs them in, so 0x34485856 shows as
        // VXH4.
        MfPrint("\t\t dwCompressionID : %c%c%c%c \n", (char)(t.dwCompressionID & 0xFF),
                (char)((t.dwCompressionID >> 8) & 0xFF), (char)((t.dwCompressionID >> 16) & 0xFF),
                (char)((t.dwCompressionID >> 24) & 0xFF));
        MfPrint("\t\t dwImageWidth : %d \n", t.dwImageWidth);
        MfPrint("\t\t dwImageHeight: %d \n", t.dwImageHeight);
    } else if (ptProperty->wStreamType == VXM_STREAM_AUDIO) {
        const TVxmAudioMediaInfo &t = ptProperty->tAudioMediaInfo;
        MfPrint("\t\t wCodecID_FormatTag: %d \n", t.wCodecID_FormatTag);
        MfPrint("\t\t dwSamplesPerSecond: %d \n", t.dwSamplesPerSecond);
        MfPrint("\t\t wNumberOfChannels: %d \n", t.wNumberOfChannels);
        MfPrint("\t\t wCodecSpecificDataSize : %d \n", t.wCodecSpecificDataSize);
    }
}
