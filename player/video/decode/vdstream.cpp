// The decode stream's life: the operations that callers run under the stream
// lock, the waits for the codec thread, and the thread's loop.
#include "video/decode/vdstream.h"

#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>

#include "core/util/rdxclock.h"
#include "rdxlog.h"
#include "rdxtime.h"
#include "video/codec/vxsoftcodec.h"

namespace {
const char kLogModule[] = "VideoDecode";
// Limit for a status wait unless VDSetWaitLimitMs sets another; passing 0 there brings this one
// back.
const uint32_t kWaitLimitMs = 60000;
// Nap in the statuses that have no work. WakeCodecThread cuts it short, so it does not delay a
// status request.
const uint32_t kIdleSleepMs = 80;
// Nap while CheckStartDecode holds decoding back, short enough to notice soon that the buffer has
// filled.
const uint32_t kBufferingSleepMs = 10;
const int kMaxDecodeDelay = 1200;
// Bounds the drain in FlushCodec, which runs under the stream lock and so must come to an end.
const int kResetDrainFrames = 32;
// Decoders run on this thread: the usual 1 MB of a desktop thread, not the platform's small default.
const u32 kCodecStack = 1024 * 1024;

// Shared by all streams and read without a stream lock, hence atomic. A change reaches waits,
// threads and clock reads that begin after it.
std::atomic<uint32_t> g_dwWaitLimitMs{kWaitLimitMs};
std::atomic<PFVdThreadCreate> g_pfThreadCreate{UlxOsThreadCreate};
std::atomic<PFVdNow> g_pfNow{VDMilliseconds};

// Time for the status waits only. It is separate from VDNow, so a clock put in with VDSetNow
// cannot stretch or cut a wait.
int64_t NowMs() { return RdxPerfCounter() / 1000000; }

// Requested codec kind for the setting a caller passes.
int KindFor(int nSetting)
{
    // Settings other than 0, 1 and 3 all select VX_CODEC_HW_MAIN, so 2 and 7 mean the same.
    switch (nSetting) {
    case 0: return VX_CODEC_SOFT;
    case 1: return VX_CODEC_HW;
    case 3: return VX_CODEC_HW_INTEL;
    default: return VX_CODEC_HW_MAIN;
    }
}
}  // namespace

void VDSetWaitLimitMs(uint32_t dwMs) { g_dwWaitLimitMs = dwMs != 0 ? dwMs : kWaitLimitMs; }

void VDSetThreadCreate(PFVdThreadCreate pf) { g_pfThreadCreate = pf != nullptr ? pf : UlxOsThreadCreate; }

uint64_t VDNow(void) { return g_pfNow.load()(); }

// Replaces the clock behind the due times and pause lengths; a null pointer restores the real one.
void VDSetNow(PFVdNow pf) { g_pfNow = pf != nullptr ? pf : VDMilliseconds; }

// Creates no thread and no codec: the stream begins as CLOSED and StartCodecThread has to come
// first. It starts out waiting for a key frame, at speed 1 and with media type 255, the same
// values StartVideoDec sets again.
CVDStream::CVDStream(int nPort)
    : m_nPort(nPort), m_hThread(nullptr), m_bWakeThread(false), m_dwThreadId(0), m_nStatus(VD_STATUS_CLOSED),
      m_pCodec(nullptr),
      m_nRequestedKind(VX_CODEC_HW), m_bHwFailed(0), m_nCodecOutputMode(0), m_nRenderMode(1), m_nDecodeFrameType(0),
      m_nDecodeDelay(0), m_nStartDecodeMs(0), m_nHold1(1000), m_nHold2(1500), m_nOutputMode(0), m_hWnd(nullptr),
      m_dwTsRate(1000), m_anModuSettings(), m_nModuFlags(0), m_bFastDecodeSkip(1), m_bCheckContinuity(1),
      m_bEndofStream(0), m_nDecThreadSetting(0), m_nDecThreadNum(0), m_bThreadSet(0), m_bHighResDecimate(1),
      m_nStreamMode(0), m_nVSync(0), m_nBackBufferLimit(0), m_pfDecCallBack(nullptr), m_pDecContext(nullptr),
      m_pfYuvCallBack(nullptr), m_pfAllocCallBack(nullptr), m_pAllocUser(nullptr), m_pfRunTimeCallBack(nullptr),
      m_pRunTimeContext(nullptr), m_pfSourceCallBack(nullptr), m_pSourceUser(nullptr), m_nSourceFlag(0),
      m_bWaitKeyFrame(1), m_bInputWaitKey(1), m_nSetSpeed(1), m_nSpeed(1), m_bReversePlay(0), m_nRenderModeReverse(1),
      m_nInWidth(0), m_nInHeight(0), m_nInMediaType(255), m_dwInSsrc(0), m_nDecWidth(0), m_nDecHeight(0),
      m_nDecMediaType(255), m_dwDecSsrc(0), m_bDecodeCache(0), m_qwStartClock(0), m_qwPauseTime(0),
      m_qwReversePauseTime(0), m_llPlayTimeAdjust(0), m_dwCurBufSize(0), m_tStatis(), m_llRtpNtpDiffVideo(0),
      m_llRtpNtpDiffAudio(0), m_nClockType(0), m_qwClockTime(0), m_qwFirstClockTime(0), m_dwLastInputID(0),
      m_qwLastArrival(0), m_dwArrivalCount(0), m_adwJitter(), m_dwExpectedDelay(0), m_tRecvState(), m_u32StrmBitrate(0),
      m_bRecvState(0), m_dwReqBufSize(0), m_dwLastDecID(0), m_dwRecvAtLastDec(0), m_nFramesSinceKey(0),
      m_nKeyInterval(30), m_nFastDecCount(0), m_bKeyToggle(0), m_dwHold1Drops(0), m_dwHold2Drops(0),
      m_qwBrStart(0), m_dwBrFrames(0), m_qwBrBytes(0), m_qwFpsStart(0),
      m_dwFpsFrames(0), m_dwFpsLost(0), m_nClockTypeReq(0), m_qwFirstMediaTime(0), m_qwVideoStartTime(0),
      m_bVideoStartFlag(0), m_qwLastRenderedMedia(0), m_dwLastRenderedID(0), m_qwLastRenderedNet(0),
      m_qwLatestRenderedNet(0), m_bSpeedChanged(0), m_dwHandedOver(0), m_bWaitKeyFrameReverse(1),
      m_dwLastReverseID(0), m_tYuvList(nPort), m_bReverseStarted(0), m_qwStartTimeReverse(0), m_llPlayTimeReverse(0),
      m_dwLastFrameIDYuvReverse(0), m_qwFirstNetReverse(0),
      m_bCodecPictureOut(0), m_bCodecFlushDue(0),
      m_tReverseFrame(), m_qwLastShownNetReverse(0),
      m_bLastShownKey(0), m_bReverseEos(0), m_bReverseToNormal(0), m_bFoundKey(0), m_qwResumeNet(0)
{
}

// Stop, close and delete each work from the status the one before leaves behind: OPENED, then
// CREATED, then CLOSED. A step refused because the stream never got that far does no harm.
CVDStream::~CVDStream()
{
    StopVideoDec();
    Close();
    Delete();
    // A thread that a timed-out wait left behind is still ours: no codec
    // thread outlives its stream.
    ULX_TASK_HANDLE h = nullptr;
    {
        CAutoLock tGuard(&m_tLock);
        // The handle is still here only if Delete did not run to its end. Taking it out under the
        // lock makes this the one place that waits for the thread and closes it.
        h = m_hThread;
        m_hThread = nullptr;
        if (h != nullptr) {
            m_nStatus = VD_STATUS_EXIT;
        }
    }
    WakeCodecThread();
    if (h != nullptr) {
        UlxOsThreadWait(h, ULX_WAIT_FOREVER);
        UlxOsThreadClose(h);
    }
    // By now no codec thread is running. This covers a codec that was made without one, for
    // instance through MakeCodecNow.
    DestroyCodec();
}

int CVDStream::GetStatus()
{
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VDStream Pointer:%p,GetStatus:%d", m_nPort, static_cast<void *>(this),
                m_nStatus);
    return m_nStatus;
}

// Polls about once a millisecond and opens the lock between looks, since the codec thread needs it
// to change the status. The caller must not hold the lock itself, or the wait can only time out.
int CVDStream::WaitStatus(int nStatus)
{
    const int64_t llStart = NowMs();
    const int64_t llLimit = g_dwWaitLimitMs.load();
    for (;;) {
        {
            CAutoLock tGuard(&m_tLock);
            if (m_nStatus == nStatus) {
                return 0;
            }
        }
        if (NowMs() - llStart >= llLimit) {
            return VD_ERR_WAIT;
        }
        UlxOsSleep(1);
    }
}

// Starts the thread and waits until it has made its codec and answered with CREATED. Returns 8 if
// no thread could be created and VD_ERR_WAIT if the answer does not come in time.
int CVDStream::StartCodecThread(int nKindSetting)
{
    {
        // Held across the creation: the new thread stops at its first Lock until handle, thread id
        // and modes are stored.
        CAutoLock tGuard(&m_tLock);
        m_nBackBufferLimit = 0;
        m_pfDecCallBack = nullptr;
        m_pfYuvCallBack = nullptr;
        m_nStatus = VD_STATUS_CREATE;
        // Must be set before the thread starts, because its first act is to create a codec of this
        // kind.
        m_nRequestedKind = KindFor(nKindSetting);
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,start create thread,status:%d", m_nPort,
                    static_cast<void *>(this), m_nStatus);
        u32 dwTid = 0;
        ULX_TASK_HANDLE h = g_pfThreadCreate.load()(CodecThreadProc, this, kCodecStack, &dwTid);
        if (h == nullptr) {
            // Back to closed, so the slot can be taken again.
            m_nStatus = VD_STATUS_CLOSED;
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD:%p,create codec thread fail", m_nPort,
                        static_cast<void *>(this));
            return 8;
        }
        UlxOsThreadSetPriority(h, ULX_THREAD_PRIORITY_TIME_CRITICAL);
        m_hThread = h;
        m_dwThreadId = dwTid;
        m_nRenderMode = 1;
        m_nDecodeFrameType = 0;
        m_nStreamMode = 0;
    }
    // Waits outside the block above, as the thread could not reach CREATED while the lock is held.
    const int nWait = WaitStatus(VD_STATUS_CREATED);
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,create thread success!status:%d", m_nPort,
                static_cast<void *>(this), GetStatus());
    return nWait;
}

// Sleeps up to dwMs or until woken. The flag closes the gap before the sleep: a wake that comes
// while the thread is still working leaves it set, and the next nap returns at once. It is cleared
// here, so one wake ends one nap.
void CVDStream::CodecThreadNap(uint32_t dwMs)
{
    std::unique_lock<std::mutex> tGuard(m_tWakeLock);
    m_tWakeCond.wait_for(tGuard, std::chrono::milliseconds(dwMs), [this] { return m_bWakeThread; });
    m_bWakeThread = false;
}

// May be called with m_tLock held, as StopVideoDec and ResumeVideoDec do, because the nap takes no
// stream lock while it holds m_tWakeLock.
void CVDStream::WakeCodecThread()
{
    {
        std::lock_guard<std::mutex> tGuard(m_tWakeLock);
        m_bWakeThread = true;
    }
    m_tWakeCond.notify_one();
}

void *CVDStream::CodecThreadProc(void *pParam)
{
    static_cast<CVDStream *>(pParam)->CodecThreadLoop();
    return nullptr;
}

// Other threads ask by setting CREATE, START, STOP, PAUSE or EXIT, and this loop answers with
// CREATED, STARTED, OPENED or PAUSED, or ends. The lock is taken once per turn, and each case has
// to release it on its own.
void CVDStream::CodecThreadLoop()
{
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "VD:%p,in codec thread ", static_cast<void *>(this));
    for (;;) {
        m_tLock.Lock();
        switch (m_nStatus) {
        case VD_STATUS_CREATE: {
            CVxBaseCodec *p = nullptr;
            // A failed factory leaves no codec; CreateCodec makes one before the first frame.
            CreateVideoCodec(m_nPort, m_nRequestedKind, &p);
            m_pCodec = p;
            if (p != nullptr) {
                // Records which output mode the codec was made for; CreateCodec compares it with
                // the wanted one later.
                m_nCodecOutputMode = m_nOutputMode;
            }
            m_nStatus = VD_STATUS_CREATED;
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vd,vd stream change to CREATED status.status:%d", m_nPort,
                        m_nStatus);
            m_tLock.Unlock();
            break;
        }
        case VD_STATUS_START:
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,changed to started status", m_nPort,
                        static_cast<void *>(this));
            m_nStatus = VD_STATUS_STARTED;
            m_bDecodeCache = 0;
            m_nStartDecodeMs = m_nDecodeDelay;
            m_tLock.Unlock();
            break;
        case VD_STATUS_STARTED: {
            // Read while the lock is held, since decoding runs without it. A change of direction
            // takes effect on the next turn.
            const int bReverse = m_bReversePlay;
            m_tLock.Unlock();
            if (CheckStartDecode() != 0) {
                CodecThreadNap(kBufferingSleepMs);
            } else if (bReverse == 0) {
                DecAFrame();
            } else {
                DecAFrameReverse();
            }
            break;
        }
        case VD_STATUS_STOP: {
            const int bReverse = m_bReversePlay;
            const PFVxDecCallBack pfDec = m_pfDecCallBack;
            const PFVdYuvCallBack pfYuv = m_pfYuvCallBack;
            void *pContext = m_pDecContext;
            // Direction, callbacks and context were copied above, because the remaining pictures
            // are handed over with the lock open.
            m_tLock.Unlock();
            if (bReverse != 0) {
                ReversePlayAllRemainFrame();
            } else {
                const int nRet = GetOutputFrameFromCodecAndShowFrame();
                RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,changed to opened status,iRet:%d", m_nPort,
                            static_cast<void *>(this), nRet);
                // Tells the proxy that everything decoded has been handed over.
                if (pfDec != nullptr) {
                    pfDec(-1, nullptr, pContext);
                }
                if (pfYuv != nullptr) {
                    pfYuv(-1, nullptr, 0, pContext, 0);
                }
            }
            m_tLock.Lock();
            // Set only after the last callback has returned. StopVideoDec waits for this status,
            // so once it reports success the codec thread makes no more calls for that run.
            m_nStatus = VD_STATUS_OPENED;
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,changed to opened status", m_nPort,
                        static_cast<void *>(this));
            m_tLock.Unlock();
            break;
        }
        case VD_STATUS_EXIT:
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vd,in codec thread loop1,status:%d", m_nPort, m_nStatus);
            // The codec goes on the thread that used it, before the loop ends, so whoever waits
            // for the thread finds it gone.
            DestroyCodec();
            m_tLock.Unlock();
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vd,exit codec thread loop,status:%d", m_nPort,
                        VD_STATUS_EXIT);
            return;
        case VD_STATUS_PAUSE: {
            const uint64_t qwNow = VDNow();
            // Each direction has its own pause time. For normal play ResumeVideoDec works out the
            // length of the pause from it.
            if (m_bReversePlay != 0) {
                m_qwReversePauseTime = qwNow;
            } else {
                m_qwPauseTime = qwNow;
            }
            m_nStatus = VD_STATUS_PAUSED;
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]changed to PAUSD status,time %ld", m_nPort,
                        static_cast<long>(qwNow));
            m_tLock.Unlock();
            break;
        }
        // Statuses that ask for nothing, such as OPENED or PAUSED, end up here and wait for the
        // next request.
        default:
            m_tLock.Unlock();
            CodecThreadNap(kIdleSleepMs);
            break;
        }
    }
}

// Gives the stream its input buffer and moves it from CREATED to OPENED. The render mode decides
// the last argument of Init, so it has to be set before this call to count.
int CVDStream::Open(uint32_t dwBufSize)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VD_STATUS_CREATED) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]vdstream,open status:%d fail", m_nPort, m_nStatus);
        return 2;
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream,open cpuid:%d, bufsize:%d", m_nPort, -1,
                static_cast<int>(dwBufSize));
    const int nRet = m_tLoopBuf.Init(m_nPort, dwBufSize, m_nRenderMode == 1 ? 1 : 0);
    if (nRet == 0) {
        m_dwCurBufSize = dwBufSize;
        m_nStatus = VD_STATUS_OPENED;
    } else {
        // A half-made buffer is not kept: the stream stays CREATED with nothing allocated.
        m_tLoopBuf.Uninit();
    }
    return nRet;
}

// Puts the state of an earlier run back to its starting values, then asks the codec thread to
// start and waits for it. Callbacks, render mode and module settings are left as the caller set
// them.
int CVDStream::StartVideoDec()
{
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VD_STATUS_OPENED) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD:%p,StartVideoDec status:%d fail", m_nPort,
                        static_cast<void *>(this), m_nStatus);
            return 2;
        }
        m_tLoopBuf.Reset();
        // Decoding has to begin at a key frame, as later frames refer back to one.
        m_bWaitKeyFrame = 1;
        m_bInputWaitKey = 1;
        m_nSetSpeed = 1;
        m_nSpeed = 1;
        m_bFastDecodeSkip = 1;
        m_bReversePlay = 0;
        m_nRenderModeReverse = 1;
        m_bReverseStarted = 0;
        m_qwStartTimeReverse = 0;
        m_llPlayTimeReverse = 0;
        m_bReverseToNormal = 0;
        m_dwHold1Drops = m_dwHold2Drops = 0;
        m_nInWidth = m_nInHeight = 0;
        m_nInMediaType = 255;
        m_dwInSsrc = 0;
        ForgetDecodeFormat();
        // Lets CreateCodec try hardware again in this run, even if it had to fall back to software
        // in the last.
        m_bHwFailed = 0;
        m_bRecvState = 0;
        m_u32StrmBitrate = 0;
        // Zero makes DecAFrame treat the next picture as a first one and take new reference times.
        m_qwStartClock = 0;
        m_qwFirstMediaTime = 0;
        m_llPlayTimeAdjust = 0;
        m_qwVideoStartTime = 0;
        m_bVideoStartFlag = 0;
        m_bSpeedChanged = 0;
        memset(m_adwJitter, 0, sizeof(m_adwJitter));
        m_dwArrivalCount = 0;
        m_qwLastArrival = 0;
        m_qwBrStart = m_qwFpsStart = 0;
        m_dwBrFrames = m_dwFpsFrames = m_dwFpsLost = 0;
        m_qwBrBytes = 0;
        m_tFrameInfo.clear();
        // The status changes under the same lock as the resets, so the codec thread cannot see
        // START with old values.
        m_nStatus = VD_STATUS_START;
    }
    WakeCodecThread();
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,start to wait for started status", m_nPort,
                static_cast<void *>(this));
    // The result is not needed: the status read next decides, which also covers a change just
    // after the wait.
    WaitStatus(VD_STATUS_STARTED);
    const int nStatus = GetStatus();
    if (nStatus == VD_STATUS_STARTED) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,wait for started status finished", m_nPort,
                    static_cast<void *>(this));
        return 0;
    }
    RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD: start status :%d", m_nPort, nStatus);
    return VD_ERR_WAIT;
}

// Asks the thread to hand over what is left and waits for OPENED. Stopping an already stopped
// stream succeeds, and a second call during a stop just waits as well. A start or pause still in
// progress gives 2.
int CVDStream::StopVideoDec()
{
    {
        CAutoLock tGuard(&m_tLock);
        switch (m_nStatus) {
        case VD_STATUS_CLOSED:
        case VD_STATUS_CREATED:
        case VD_STATUS_OPENED:
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d] already StopVideoDec status: %d", m_nPort, m_nStatus);
            return 0;
        case VD_STATUS_STARTED:
        case VD_STATUS_STOP:
        case VD_STATUS_PAUSED:
            m_nStatus = VD_STATUS_STOP;
            WakeCodecThread();
            break;
        default:
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d] StopVideoDec status: %d fail", m_nPort, m_nStatus);
            return 2;
        }
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,start to wait opened status", m_nPort,
                static_cast<void *>(this));
    WaitStatus(VD_STATUS_OPENED);
    CAutoLock tGuard(&m_tLock);
    // The lock was open between the wait and here, so the status is checked once more before
    // anything is cleared.
    if (m_nStatus != VD_STATUS_OPENED) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD: stop status :%d", m_nPort, m_nStatus);
        return VD_ERR_WAIT;
    }
    // Outside clock and offsets belong to the run that ended; the next one begins on the system
    // clock.
    m_llRtpNtpDiffVideo = 0;
    m_llRtpNtpDiffAudio = 0;
    m_nClockType = 0;
    m_nClockTypeReq = 0;
    m_qwClockTime = 0;
    m_qwFirstClockTime = 0;
    m_dwTsRate = 1000;
    // Allowed only because the status is no longer STARTED, which ResetBuffer refuses. The second
    // call relies on m_bReversePlay still having its value from the run, to know whether reverse
    // pictures have to be freed.
    ResetBuffer(1);
    ResetBuffer(3);
    m_tLoopBuf.SetReverse(0);
    m_bHighResDecimate = 1;
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,wait for opened status finished", m_nPort,
                static_cast<void *>(this));
    return 0;
}

// Only asks for the pause; the codec thread notes the time itself when it gets there. A picture
// already being handed over is therefore finished first.
int CVDStream::PauseVideoDec()
{
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VD_STATUS_STARTED && m_nStatus != VD_STATUS_PAUSED) {
            return 2;
        }
        m_nStatus = VD_STATUS_PAUSE;
    }
    WakeCodecThread();
    WaitStatus(VD_STATUS_PAUSED);
    const int nStatus = GetStatus();
    if (nStatus == VD_STATUS_PAUSED) {
        return 0;
    }
    RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]VD wait for paused status :%d", m_nPort, nStatus);
    return VD_ERR_WAIT;
}

// Sets STARTED directly, as the codec thread has nothing to prepare. Holding the lock to the end
// means that no picture is timed before the pause has been accounted for.
int CVDStream::ResumeVideoDec()
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VD_STATUS_PAUSED) {
        return 2;
    }
    m_nStatus = VD_STATUS_STARTED;
    WakeCodecThread();
    // With an outside clock the pause is in the clock already.
    if (m_nClockType == 0 && m_bReversePlay == 0 && m_qwPauseTime != 0) {
        // Paused at 10000 and resumed at 13000 adds 3000, so each following picture is due 3000 ms
        // later. Without this the pictures would all seem late and rush past.
        m_llPlayTimeAdjust += static_cast<int64_t>(VDNow() - m_qwPauseTime);
    } else if (m_nClockType == 0 && m_bReversePlay != 0) {
        // Reverse play does not shift its times but starts its own clock anew.
        m_bReverseStarted = 0;
        m_qwStartTimeReverse = 0;
    }
    return 0;
}

// Releases the input buffer and goes back to CREATED; thread and codec stay, so Open can follow
// straight away. A stream in play has to be stopped first and gets 2.
int CVDStream::Close()
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus == VD_STATUS_OPENED) {
        m_tLoopBuf.Uninit();
        m_nStatus = VD_STATUS_CREATED;
        memset(m_anModuSettings, 0, sizeof(m_anModuSettings));
        m_nModuFlags = 0;
        // Only the first VD_STATIS_CLEARED bytes are zeroed, so the order of the members in that
        // structure matters.
        memset(&m_tStatis, 0, VD_STATIS_CLEARED);
        m_tFrameInfo.clear();
        m_bCheckContinuity = 1;
        return 0;
    }
    if (m_nStatus == VD_STATUS_CLOSED || m_nStatus == VD_STATUS_CREATED) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream already closed status:%d", m_nPort, m_nStatus);
        return 0;
    }
    RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]vdstream,close status:%d fail", m_nPort, m_nStatus);
    return 2;
}

// Ends the codec thread and leaves the stream CLOSED. Only a CREATED stream qualifies; any other
// status gives 2, also where the log says it was deleted already.
int CVDStream::Delete()
{
    ULX_TASK_HANDLE h = nullptr;
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VD_STATUS_CREATED) {
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream already deleted status:%d", m_nPort, m_nStatus);
            return 2;
        }
        m_nStatus = VD_STATUS_EXIT;
        h = m_hThread;
        // Taken out under the lock, so that no second caller can wait for or close the same
        // handle.
        m_hThread = nullptr;
        m_dwThreadId = 0;
    }
    WakeCodecThread();
    // The lock must be open here: the thread needs it to see EXIT and to delete its codec.
    UlxOsThreadWait(h, ULX_WAIT_FOREVER);
    UlxOsThreadClose(h);
    CAutoLock tGuard(&m_tLock);
    m_nStatus = VD_STATUS_CLOSED;
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream,delete finish", m_nPort);
    return 0;
}

// The stream owns its codec. With none present this does nothing, and the cleared pointer tells
// CreateCodec to make a new one.
void CVDStream::DestroyCodec()
{
    delete m_pCodec;
    m_pCodec = nullptr;
}

// Returns the decode format to the values of a new stream, so that the next frame does not match
// it.
void CVDStream::ForgetDecodeFormat()
{
    m_nDecWidth = m_nDecHeight = 0;
    m_nDecMediaType = 255;
    m_dwDecSsrc = 0;
}

int CVDStream::SetOutputMode(int nMode, void *hWnd)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus == VD_STATUS_CLOSED) {
        return 2;
    }
    // Any non-zero mode counts as 1, so going from 1 to 5 with the same window is no change.
    const int nNew = nMode != 0 ? 1 : 0;
    if (nNew != m_nOutputMode || hWnd != m_hWnd) {
        m_hWnd = hWnd;
        // Only stored here. CreateCodec sees that the codec was made for another mode and replaces
        // it.
        m_nOutputMode = nNew;
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD,set output mode,hwnd:%p,mode:%d", m_nPort, hWnd, nNew);
        if (m_pCodec != nullptr && m_pCodec->m_nKind == VX_CODEC_HW) {
            ForgetDecodeFormat();
        }
    }
    return 0;
}

// Checks and stores the settings picked by nFlags one after another. A bad value returns 1, but
// those stored before it stay: denoise 100 with frame-rate value 3 keeps the 100. CreateCodec
// passes the settings to the codec.
int CVDStream::SetModuConfig(const TVDModuConfig *pt, int nFlags, int nEnable)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus == VD_STATUS_CLOSED) {
        return 2;
    }
    if (nEnable != 1) {
        m_nModuFlags &= ~(nFlags & (VX_MODU_DENOISE | VX_MODU_FRC | VX_MODU_STABILISE | VX_MODU_SHARPEN));
        return 0;
    }
    if (pt == nullptr) {
        return 36;
    }
    // With a software codec in place, a call that does not include VX_MODU_FRC is turned away with
    // 34.
    if (m_pCodec != nullptr && m_pCodec->m_nKind == VX_CODEC_SOFT && (nFlags & VX_MODU_FRC) == 0) {
        return 34;
    }
    const int32_t *pn = pt->anValue;
    auto Bad = [&](bool bLong) {
        if (bLong) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> param error denoise: %d; frc: %d; stab: %d; sharp: %d; %d-%d-%d-%d",
                        m_nPort, __func__, pn[VD_MODU_DENOISE], pn[VD_MODU_FRC], pn[VD_MODU_STABILISE],
                        pn[VD_MODU_SHARPEN], pn[VD_MODU_ADJUST], pn[VD_MODU_ADJUST + 1], pn[VD_MODU_ADJUST + 2],
                        pn[VD_MODU_ADJUST + 3]);
        } else {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> param error denoise: %d; frc: %d; stab: %d; sharp: %d",
                        m_nPort, __func__, pn[VD_MODU_DENOISE], pn[VD_MODU_FRC], pn[VD_MODU_STABILISE],
                        pn[VD_MODU_SHARPEN]);
        }
        return 1;
    };
    if ((nFlags & VX_MODU_DENOISE) != 0) {
        if (pn[VD_MODU_DENOISE] < 0 || pn[VD_MODU_DENOISE] > 255) {
            return Bad(false);
        }
        m_anModuSettings[VD_MODU_DENOISE] = pn[VD_MODU_DENOISE];
        m_nModuFlags |= VX_MODU_DENOISE;
    }
    if ((nFlags & VX_MODU_FRC) != 0) {
        if (pn[VD_MODU_FRC] != 1 && pn[VD_MODU_FRC] != 2) {
            return Bad(false);
        }
        // The flag is tied to render mode 1, so that mode has to be set first.
        if (m_nRenderMode != 1) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> render mode fail :%d, need fps mode", m_nPort, __func__,
                        m_nRenderMode);
            return 2;
        }
        m_anModuSettings[VD_MODU_FRC] = pn[VD_MODU_FRC];
        m_nModuFlags |= VX_MODU_FRC;
    }
    if ((nFlags & VX_MODU_STABILISE) != 0) {
        if (pn[VD_MODU_STABILISE] != 1 && pn[VD_MODU_STABILISE] != 2) {
            return Bad(true);
        }
        m_anModuSettings[VD_MODU_STABILISE] = pn[VD_MODU_STABILISE];
        m_nModuFlags |= VX_MODU_STABILISE;
    }
    if ((nFlags & VX_MODU_ADJUST) != 0) {
        // All four values are checked before the copy, so this group is taken as a whole or not at
        // all.
        for (int i = VD_MODU_ADJUST; i < VD_MODU_ADJUST + 4; ++i) {
            if (pn[i] < -256 || pn[i] > 255) {
                return Bad(true);
            }
        }
        memcpy(&m_anModuSettings[VD_MODU_ADJUST], &pn[VD_MODU_ADJUST], 4 * sizeof(int32_t));
        m_nModuFlags |= VX_MODU_ADJUST;
    }
    if ((nFlags & VX_MODU_SHARPEN) != 0) {
        if (pn[VD_MODU_SHARPEN] < 0 || pn[VD_MODU_SHARPEN] > 255) {
            return Bad(false);
        }
        m_anModuSettings[VD_MODU_SHARPEN] = pn[VD_MODU_SHARPEN];
        m_nModuFlags |= VX_MODU_SHARPEN;
    }
    return 0;
}

int CVDStream::GetModuConfig(TVDModuConfig *pt, int *pnFlags)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus == VD_STATUS_CLOSED) {
        return 2;
    }
    if (pt == nullptr || pnFlags == nullptr) {
        return 36;
    }
    memcpy(pt->anValue, m_anModuSettings, sizeof(m_anModuSettings));
    *pnFlags = m_nModuFlags;
    return 0;
}

// Stores one decoder option chosen by nType. Type 4 reads two values, so pnValue must point to at
// least two there; the other types read one or none.
int CVDStream::SetDecodeState(const int32_t *pnValue, int nType)
{
    CAutoLock tGuard(&m_tLock);
    if (nType < 1 || nType > 6 || pnValue == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]SetDecodeState type %d; value null?", m_nPort, nType);
        return 1;
    }
    switch (nType) {
    case 1: m_bFastDecodeSkip = pnValue[0]; break;
    case 2: m_bCheckContinuity = pnValue[0]; break;
    case 3:
        m_bEndofStream = pnValue[0];
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]SetDecodeState type 3 value %d!", m_nPort, pnValue[0]);
        break;
    case 4: {
        const long nCpus = sysconf(_SC_NPROCESSORS_ONLN);
        // More threads than processors online are refused. If sysconf fails it returns -1, and
        // then any count from 0 up is refused too.
        if (nCpus < pnValue[1]) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]SetDecodeState type 4 pc cpu %d < %d!", m_nPort,
                        static_cast<int>(nCpus), pnValue[1]);
            return VD_ERR_CPUS;
        }
        m_nDecThreadSetting = pnValue[0];
        m_nDecThreadNum = pnValue[1];
        // CreateCodec hands both values to the codec only when this is set, so without a type 4
        // call the codec keeps its own choice.
        m_bThreadSet = 1;
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]SetDecodeState type 4 value %d, cpu: %d", m_nPort, pnValue[0],
                    pnValue[1]);
        break;
    }
    // Accepted without effect, so callers that send it get 0.
    case 5: break;
    case 6: m_bHighResDecimate = pnValue[0]; break;
    default: break;
    }
    return 0;
}

// Throws away the pictures in the codec and tells it that what follows does not continue them. The
// caller holds the lock. Unlike the flush at the end of play, nothing reaches a callback.
int CVDStream::FlushCodec()
{
    if (m_pCodec == nullptr) {
        return 0;
    }
    // A callback is still using a picture of this codec. The flush is only noted, and the 0
    // returned means accepted, not done.
    if (m_bCodecPictureOut != 0) {
        m_bCodecFlushDue = 1;
        return 0;
    }
    for (int i = 0; i < kResetDrainFrames; ++i) {
        __tVXFrameInfo t;
        memset(&t, 0, sizeof(t));
        const int nRet = m_pCodec->GetOutputFrame(VX_OUT_FLUSH, &t);
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]reset yuv buf,iRet:%d,i:%d,frame id:%d,net ts:%llu,media ts:%llu",
                    m_nPort, nRet, i, t.nFrameID, static_cast<unsigned long long>(t.qwRawTimeStamp),
                    static_cast<unsigned long long>(t.qwTimeStamp));
        if (nRet != 0 && nRet != VX_CODEC_PICTURE_WAITING && nRet != 1104) {
            break;
        }
    }
    // Sent even when the loop ran through all its turns, and its result is what the caller gets.
    return m_pCodec->SetDiscontinuity();
}

// Called under the lock once a handed-over picture is no longer in use. The mark has to be cleared
// before FlushCodec runs, or that would postpone itself again.
void CVDStream::CodecPictureBack()
{
    m_bCodecPictureOut = 0;
    if (m_bCodecFlushDue != 0) {
        m_bCodecFlushDue = 0;
        FlushCodec();
    }
}

// Type 1 empties the input side and type 3 the codec, plus the reverse pictures in reverse play.
// While STARTED it is refused, since the codec thread is working with both.
int CVDStream::ResetBuffer(int nType)
{
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d] ResetBuffer type:%d", m_nPort, nType);
    if (m_nStatus == VD_STATUS_STARTED) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> status: %d", m_nPort, __func__, m_nStatus);
        return 2;
    }
    if (nType == 1) {
        m_tLoopBuf.Reset();
        m_tLoopBuf.FreePlayBuf();
        // What comes after the reset has no tie to the old times or to frames before it, so timing
        // and decoding both start afresh, the latter at a key frame.
        m_qwStartClock = 0;
        m_bWaitKeyFrame = 1;
        return 0;
    }
    if (nType == 3) {
        const int nRet = FlushCodec();
        if (m_bReversePlay != 0) {
            FreeReversePlayResource(0);
        }
        return nRet;
    }
    RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> case not allow: %d", m_nPort, __func__, nType);
    return 34;
}

// Brings the codec in line with the requested kind and output mode, then passes it the current
// settings. A codec that still fits is kept and only gets the settings again. The caller holds the
// lock.
int CVDStream::CreateCodec()
{
    if (m_pCodec != nullptr && m_pCodec->m_nKind != m_nRequestedKind) {
        const int nHave = m_pCodec->m_nKind;
        // A codec of another kind is replaced in two cases only: software while hardware is wanted
        // and has not failed, or VX_CODEC_HW while software is wanted. A VX_CODEC_HW codec stays
        // when VX_CODEC_HW_INTEL is asked for.
        const bool bRetryHw = VDIsHwKind(m_nRequestedKind) && nHave == VX_CODEC_SOFT && m_bHwFailed == 0;
        const bool bToSoft = m_nRequestedKind == VX_CODEC_SOFT && nHave == VX_CODEC_HW;
        if (bRetryHw || bToSoft) {
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s> gettype: %d; settype: %d, hwfail: %d", m_nPort, __func__,
                        nHave, m_nRequestedKind, m_bHwFailed);
            DestroyCodec();
        }
    }
    // The output mode is fixed when a codec is made, so a change of mode needs a new one.
    if (m_pCodec != nullptr && m_nCodecOutputMode != m_nOutputMode) {
        DestroyCodec();
    }
    m_nCodecOutputMode = m_nOutputMode;
    if (m_pCodec == nullptr) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream,create codec", m_nPort);
        int nRet = 0;
        // After a hardware failure the other hardware kinds go straight to software, whereas
        // VX_CODEC_HW_MAIN is tried every time.
        if (m_nRequestedKind == VX_CODEC_HW_MAIN || (VDIsHwKind(m_nRequestedKind) && m_bHwFailed == 0)) {
            nRet = CreateVideoCodec(m_nPort, m_nRequestedKind, &m_pCodec);
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream,create hw codec,ret:%d,pCodec:%p", m_nPort, nRet,
                        static_cast<void *>(m_pCodec));
            // Only this result leads to the software codec, and only for kinds that VDIsHwKind
            // accepts. The failure is remembered, so later calls do not try in vain.
            if (nRet == VX_CODEC_HW_FAILED) {
                m_bHwFailed = 1;
                if (!VDIsHwKind(m_nRequestedKind)) {
                    return nRet;
                }
                nRet = CreateVideoCodec(m_nPort, VX_CODEC_SOFT, &m_pCodec);
                RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream,create soft codec,ret:%d", m_nPort, nRet);
            }
        } else {
            nRet = CreateVideoCodec(m_nPort, VX_CODEC_SOFT, &m_pCodec);
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]vdstream,create soft codec,ret:%d,pCodec:%p", m_nPort, nRet,
                        static_cast<void *>(m_pCodec));
        }
        if (nRet != 0) {
            // Whatever the factory left in the pointer is not kept, so the null checks elsewhere
            // hold.
            m_pCodec = nullptr;
            return nRet;
        }
    }
    TVxCodecOpenParam tParam;
    tParam.nOutputMode = m_nOutputMode;
    tParam.hWnd = m_hWnd;
    tParam.nPort = m_nPort;
    tParam.pnModuSettings = m_anModuSettings;
    tParam.nModuFlags = m_nModuFlags;
    // A codec that rejects its opening settings is deleted. If the cause was hardware, the flag
    // makes the next call choose software, unless the kind is VX_CODEC_HW_MAIN.
    int nRet = m_pCodec->SetParam(0, &tParam);
    if (nRet != 0) {
        DestroyCodec();
        if (nRet == VX_CODEC_HW_FAILED) {
            m_bHwFailed = 1;
        }
        return nRet;
    }
    nRet = m_pCodec->SetDecCallBack(m_pfDecCallBack, m_pDecContext);
    if (m_bThreadSet != 0) {
        int32_t an[2] = {m_nDecThreadSetting, m_nDecThreadNum};
        m_pCodec->SetParam(5, an);
    }
    // The stream keeps the limit and the sync setting, because a new codec does not know what was
    // set on the one before it.
    int32_t nLimit = m_nBackBufferLimit;
    m_pCodec->SetParam(4, &nLimit);
    m_pCodec->SetVSync(m_nVSync);
    // This is the result of SetDecCallBack; those of the calls after it are not looked at.
    return nRet;
}

// Only changes the wish. An existing codec stays until CreateCodec compares the two kinds.
int CVDStream::EnableHwAcceleration(int nSetting)
{
    CAutoLock tGuard(&m_tLock);
    if (!IsCreatedOrOpened()) {
        return 2;
    }
    m_nRequestedKind = KindFor(nSetting);
    return 0;
}

int CVDStream::SetStreamMode(int nMode)
{
    CAutoLock tGuard(&m_tLock);
    m_nStreamMode = nMode;
    return 0;
}

// The mode is stored unchecked and may change during play, where the next due check uses it.
int CVDStream::SetRenderMode(int nMode)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VD_STATUS_CREATED && m_nStatus != VD_STATUS_OPENED && m_nStatus != VD_STATUS_STARTED) {
        return 2;
    }
    m_nRenderMode = nMode;
    return 0;
}

int CVDStream::GetDecodeFrameType(int *pnType)
{
    if (pnType == nullptr) {
        return 36;
    }
    CAutoLock tGuard(&m_tLock);
    *pnType = m_nDecodeFrameType;
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d] get decode frame type :%d", m_nPort, m_nDecodeFrameType);
    return 0;
}

// Selects which frames are decoded, in render mode 0 only. An unchanged type returns early, so
// that it costs neither a flush nor the wait for a key frame.
int CVDStream::SetDecodeFrameType(int nType)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VD_STATUS_CREATED && m_nStatus != VD_STATUS_OPENED && m_nStatus != VD_STATUS_STARTED &&
        m_nStatus != VD_STATUS_PAUSED) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> status fail :%d", m_nPort, __func__, m_nStatus);
        return 2;
    }
    if (m_nRenderMode != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> render mode fail :%d", m_nPort, __func__, m_nRenderMode);
        return 2;
    }
    if (nType < 0 || nType > 3) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> type not allowed :%d", m_nPort, __func__, nType);
        return 34;
    }
    if (nType == m_nDecodeFrameType) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s> DecFrameType:%d not change", m_nPort, __func__, nType);
        return 0;
    }
    // Pictures already in the codec belong to the old selection.
    m_bWaitKeyFrame = 1;
    // If a picture is with a callback at this moment the flush is postponed, so it may run only
    // after the new type is in force.
    FlushCodec();
    m_nDecodeFrameType = nType;
    if (nType == 2) {
        m_bKeyToggle = 0;
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]set decode frame type :%d", m_nPort, nType);
    return 0;
}

int CVDStream::GetDecodeDelay(int *pnMs)
{
    if (pnMs == nullptr) {
        return 36;
    }
    CAutoLock tGuard(&m_tLock);
    *pnMs = m_nDecodeDelay;
    return 0;
}

// A rate of 0 is replaced by 1000, the value a new or stopped stream has.
int CVDStream::SetTSSampleRate(uint32_t dwRate)
{
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,SetTSSampleRate %u \n", m_nPort, static_cast<void *>(this),
                dwRate);
    m_dwTsRate = dwRate != 0 ? dwRate : 1000;
    return 0;
}

// Stores nothing: the answer is 34 for a stream that exists and 2 for a closed one.
int CVDStream::SetModuRegion()
{
    CAutoLock tGuard(&m_tLock);
    return m_nStatus != VD_STATUS_CLOSED ? 34 : 2;
}

// Allowed only before a start, so the callback cannot change during play. It shares m_pDecContext
// with SetYUVDataCallback, and the later of the two calls sets the context for both.
// StartCodecThread clears the callbacks, so they have to be set after it.
int CVDStream::SetDecCallBack(PFVxDecCallBack pf, void *pContext)
{
    CAutoLock tGuard(&m_tLock);
    if (!IsCreatedOrOpened()) {
        return 2;
    }
    m_pfDecCallBack = pf;
    m_pDecContext = pContext;
    return 0;
}

int CVDStream::SetYUVDataCallback(PFVdYuvCallBack pf, void *pContext)
{
    CAutoLock tGuard(&m_tLock);
    if (!IsCreatedOrOpened()) {
        return 2;
    }
    m_pfYuvCallBack = pf;
    m_pDecContext = pContext;
    return 0;
}

int CVDStream::SetAllocateMMCallback(PFVdOpaqueCallBack pf, void *pUser)
{
    CAutoLock tGuard(&m_tLock);
    if (!IsCreatedOrOpened()) {
        return 2;
    }
    m_pfAllocCallBack = pf;
    m_pAllocUser = pUser;
    return 0;
}

int CVDStream::SetRunTimeInfoCallBack(PFVdRunTimeCallBack pf, void *pContext)
{
    CAutoLock tGuard(&m_tLock);
    if (!IsCreatedOrOpened()) {
        return 2;
    }
    m_pfRunTimeCallBack = pf;
    m_pRunTimeContext = pContext;
    return 0;
}

int CVDStream::SetSourceCallback(PFVdOpaqueCallBack pf, void *pUser, int nFlag)
{
    CAutoLock tGuard(&m_tLock);
    if (!IsCreatedOrOpened()) {
        return 2;
    }
    m_pfSourceCallBack = pf;
    m_pSourceUser = pUser;
    m_nSourceFlag = nFlag;
    return 0;
}

// Stored as well as passed on, so a codec made later gets the value 2 too.
void CVDStream::SetVSyncAfterClose()
{
    CAutoLock tGuard(&m_tLock);
    if (m_pCodec != nullptr) {
        m_pCodec->SetVSync(2);
    }
    m_nVSync = 2;
}

// With no codec yet the value waits in m_nVSync until CreateCodec passes it on, and the call
// returns 0.
int CVDStream::VerticalSyncEnable(int nValue)
{
    CAutoLock tGuard(&m_tLock);
    m_nVSync = nValue;
    return m_pCodec != nullptr ? m_pCodec->SetVSync(nValue) : 0;
}

// An existing codec is asked for its own value, which need not be the one stored here.
int CVDStream::GetVerticalSync(int *pnValue)
{
    if (pnValue == nullptr) {
        return 36;
    }
    CAutoLock tGuard(&m_tLock);
    *pnValue = m_pCodec != nullptr ? m_pCodec->GetVSync() : m_nVSync;
    return 0;
}

// Takes 0 to 2 and works both on the present codec and on later ones. StartCodecThread sets it
// back to 0, so it has to be given again after that.
int CVDStream::SetBackBufferLimit(int nValue)
{
    if (nValue < 0 || nValue > 2) {
        return 1;
    }
    CAutoLock tGuard(&m_tLock);
    m_nBackBufferLimit = nValue;
    if (m_pCodec != nullptr) {
        int32_t nLimit = nValue;
        m_pCodec->SetParam(4, &nLimit);
    }
    return 0;
}

// Outside reverse play the answer is 0, whatever the list still holds.
int CVDStream::GetReverseBuffered(uint32_t *pdwValue)
{
    if (pdwValue == nullptr) {
        return 36;
    }
    CAutoLock tGuard(&m_tLock);
    *pdwValue = m_bReversePlay != 0 ? static_cast<uint32_t>(m_tYuvList.Held()) : 0u;
    return 0;
}

int CVDStream::ShowSurfaceStatis()
{
    CAutoLock tGuard(&m_tLock);
    return m_pCodec != nullptr ? m_pCodec->ShowSurfaceStatis() : 0;
}

int CVDStream::GetRequestedKind()
{
    CAutoLock tGuard(&m_tLock);
    return m_nRequestedKind;
}

int CVDStream::GetRenderMode()
{
    CAutoLock tGuard(&m_tLock);
    return m_nRenderMode;
}

int CVDStream::GetStreamMode()
{
    CAutoLock tGuard(&m_tLock);
    return m_nStreamMode;
}

int CVDStream::GetModuFlags()
{
    CAutoLock tGuard(&m_tLock);
    return m_nModuFlags;
}

// The kind in use, or -1 without a codec. It can differ from GetRequestedKind after a fall back to
// software.
int CVDStream::GetCodecKind()
{
    CAutoLock tGuard(&m_tLock);
    return m_pCodec != nullptr ? m_pCodec->m_nKind : -1;
}

// False as soon as Delete has taken the handle, even if the thread is still finishing.
bool CVDStream::HasCodecThread()
{
    CAutoLock tGuard(&m_tLock);
    return m_hThread != nullptr;
}

int CVDStream::GetDecThreadNum()
{
    CAutoLock tGuard(&m_tLock);
    return m_nDecThreadNum;
}

uint32_t CVDStream::GetCodecThreadId()
{
    CAutoLock tGuard(&m_tLock);
    return m_dwThreadId;
}

// The stream keeps ownership and the lock is released on return, so the pointer holds only until
// the codec is replaced or deleted.
CVxBaseCodec *CVDStream::CodecForTests()
{
    CAutoLock tGuard(&m_tLock);
    return m_pCodec;
}

// Runs CreateCodec on the caller's thread, without waiting for a first frame to bring it about.
int CVDStream::MakeCodecNow()
{
    CAutoLock tGuard(&m_tLock);
    return CreateCodec();
}

int CVDStream::GetKeyInterval()
{
    CAutoLock tGuard(&m_tLock);
    return m_nKeyInterval;
}

// Gives the real content of the list in either direction, where GetReverseBuffered reports 0
// outside reverse play.
size_t CVDStream::ReverseHeldForTests()
{
    CAutoLock tGuard(&m_tLock);
    return m_tYuvList.Held();
}

// The raw time that DecCallBack compares with after a return to normal play; earlier pictures are
// dropped there.
uint64_t CVDStream::LastShownReverseForTests()
{
    CAutoLock tGuard(&m_tLock);
    return m_qwLastShownNetReverse;
}
