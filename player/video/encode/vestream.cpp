// The encoder stream: callers change the status under the lock and poll for
// the worker to carry it out; the worker encodes without the stream lock so
// that frame input and settings are never held up by an encode.
#include "video/encode/vestream.h"

#include <string.h>

#include <string>

#include "core/util/rdxclock.h"
#include "rdxlog.h"
#include "rdxtime.h"
#include "video/encode/vxenclog.h"

namespace {
// Runs one encoder on one worker thread, steered by a status value. Public calls check the status
// under m_tLock, write a request such as STARTING and poll until the worker has carried it out.
// Frames enter through InputVideoData, which thins them to the encode rate and hands them to the
// encoder; coded frames come back through pEncodeCB to OnFrame for statistics, the user's callback
// and the dump files. The order of use is Create, settings, StartEncode, StopEncode, Close. Where
// locks nest, m_tLock is taken before the encoder's lock or m_tDumpLock.
const int kStartAttempts = 3;

// Worked out in double, so that multiplying a large counter by 1000 cannot overflow an integer. A
// count of 30,000,000 at 10,000,000 ticks a second gives 3000.
uint64_t PollMs() { return uint64_t(double(RdxPerfCounter()) * 1000.0 / RdxPerfFrequency()); }
}  // namespace

// Decides whether a source frame is kept, by comparing two running sums: nDecAcc grows by the
// encode rate on each frame, nEncAcc by the source rate on each kept frame. From 30 to 15 fps,
// frame 1 makes them 30 and 15 and passes; frame 2 finds 15 < 30, raises nDecAcc to 30 and is
// dropped; frame 3 finds 30 and 30 and passes. A source no faster than the encode rate loses
// nothing.
bool TVEDecimator::Pass()
{
    // The wrap point is computed only here, so nSource must hold the frame's rate before the call
    // that handles a reset.
    if (bReset) {
        nEncAcc = 0;
        nDecAcc = 0;
        nWrap = nEncode * nSource;
        bReset = 0;
    }
    if (nDecAcc < nEncAcc) {
        nDecAcc += nEncode;
        return false;
    }
    // At 30 to 15 fps the wrap point is 450, reached after 15 kept frames. Both sums then restart
    // from 0 with the pattern unbroken, so they do not grow without end.
    if (nEncAcc == nWrap) {
        nEncAcc = nDecAcc = 0;
    }
    nEncAcc += nSource;
    nDecAcc += nEncode;
    return true;
}

// Starts the worker at once; in status CLOSED it merely idles. Whatever the worker reads must be
// set before the thread starts. Failures here are only logged and show up later: without a thread
// Create returns 8, and without an MD5 context EnableMD5 returns 44.
CVEStream::CVEStream(int nPort)
    : m_tOwner(), m_bRun(1), m_achFontPath(), m_bHwAllowed(1), m_nStatus(VE_STATUS_CLOSED), m_nLastError(0),
      m_pEnc(nullptr), m_hThread(nullptr), m_dwThreadId(0), m_pfEncodeCB(nullptr), m_pEncodeUser(nullptr),
      m_pfObserver(nullptr), m_nFrameRate(0), m_nBitRate(0), m_dwFrames(0), m_dwBytes(0), m_qwBitStart(0),
      m_nReceived(0), m_qwRateStart(0), m_bStarted(0), m_tRequested(), m_tDecimator(), m_tMD5(), m_bMD5Ready(0),
      m_bYuvDump(0), m_pfYuv(nullptr), m_nYuvLeft(0), m_bBitDump(0), m_apfBit()
{
    m_tOwner.nPort = nPort;
    {
        CAutoLock tGuard(&m_tLock);
        Reset();
    }
    // Normal priority: nothing to apply. The codecs encode on this thread, so
    // it gets the megabyte a thread of the original platform gets by default.
    m_hThread = UlxOsThreadCreate(EncThreadProc, this, 1u << 20, &m_dwThreadId);
    if (m_hThread == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]Create thread fail", nPort);
    }
    const int n = H264MD5Create(&m_tMD5);
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]H264MD5Create fail %d", nPort, n);
        m_bMD5Ready = 0;
    } else {
        m_bMD5Ready = 1;
    }
}

CVEStream::~CVEStream()
{
    if (m_hThread != nullptr) {
        {
            CAutoLock tGuard(&m_tLock);
            // Overwrites whatever status there was, so the worker leaves from any point; during a
            // run it notices on the next turn of its loop.
            m_nStatus = VE_STATUS_EXIT;
        }
        WaitStatus(VE_STATUS_EXITED);
        // The object is freed only after its thread has left: waiting has no limit.
        UlxOsThreadWait(m_hThread, ULX_WAIT_FOREVER);
        UlxOsThreadClose(m_hThread);
        m_hThread = nullptr;
    }
    // Comes after the thread has gone, since the worker uses m_pEnc outside the lock during a run.
    delete m_pEnc;
    m_pEnc = nullptr;
    CloseYuvDump();
    CloseBitDump();
    if (m_bMD5Ready == 1) {
        H264MD5Delete(&m_tMD5);
    }
}

// Wipes the decimator too, encode rate included. StartEncode sets that rate again before another
// frame is counted.
void CVEStream::ClearCounters()
{
    m_nFrameRate = m_nBitRate = 0;
    m_dwFrames = m_dwBytes = 0;
    m_qwBitStart = m_qwRateStart = 0;
    m_nReceived = 0;
    m_tMD5.pData = nullptr;
    memset(m_tMD5.achDigest, 0, sizeof(m_tMD5.achDigest));
    memset(&m_tDecimator, 0, sizeof(m_tDecimator));
}

// Runs at every Create, so the frame callbacks, the hardware choice and the MD5 flag must be set
// after Create, not before. The OSD record, the run-time callback and m_bHwAllowed survive it. The
// caller holds m_tLock.
void CVEStream::Reset()
{
    ClearCounters();
    m_pfEncodeCB = nullptr;
    m_pEncodeUser = nullptr;
    m_pfObserver = nullptr;
    m_tOwner.nEncKind = VX_ENC_SOFT;
    m_tOwner.bMD5 = 0;
    CloseYuvDump();
    CloseBitDump();
}

void CVEStream::CloseYuvDump()
{
    if (m_pfYuv != nullptr) {
        fclose(m_pfYuv);
        m_pfYuv = nullptr;
    }
    m_bYuvDump = 0;
    m_nYuvLeft = 0;
}

// Reset calls this with m_tLock held, so code that holds m_tDumpLock must not go on to take
// m_tLock, or the two could deadlock.
void CVEStream::CloseBitDump()
{
    CAutoLock tGuard(&m_tDumpLock);
    for (FILE *&pf : m_apfBit) {
        if (pf != nullptr) {
            fclose(pf);
            pf = nullptr;
        }
    }
    m_bBitDump = 0;
}

int CVEStream::GetStatus()
{
    CAutoLock tGuard(&m_tLock);
    return m_nStatus;
}

// Polls about once a millisecond until the status is exactly nStatus or VE_WAIT_MS has passed.
// Another outcome does not end the wait: when a start fails the status drops to CREATED, and the
// caller reads m_nLastError once the time is up. Call it without m_tLock and not from the worker
// thread, as either would stop the worker from making the change being waited for.
int CVEStream::WaitStatus(int nStatus)
{
    const uint64_t qwStart = PollMs();
    for (;;) {
        if (GetStatus() == nStatus) {
            return 0;
        }
        if (PollMs() - qwStart >= VE_WAIT_MS) {
            break;
        }
        UlxOsSleep(1);
    }
    // One last look, for a status reached between the last poll and the deadline.
    return GetStatus() == nStatus ? 0 : -1;
}

void *CVEStream::EncThreadProc(void *pParam)
{
    CVEStream *p = static_cast<CVEStream *>(pParam);
    if (p == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "<%s> input param NULL ", "EncThreadProc");
        return nullptr;
    }
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "VD:%p,in codec thread ", pParam);
    p->EncThreadLoop();
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "VD:%p,in codec thread quit", pParam);
    return nullptr;
}

// Makes m_pEnc match the wanted kind, keeping a fitting encoder and replacing another. Hardware
// counts as wanted only if it was chosen and m_bHwAllowed still stands, so clearing that flag is
// enough to make the next call here switch to software. The worker calls it with m_tLock held.
int CVEStream::EncodeInit()
{
    const bool bHw = m_tOwner.nEncKind == VX_ENC_HW && m_bHwAllowed;
    if (m_pEnc != nullptr && (m_pEnc->m_nEncKind == VX_ENC_HW) != bHw) {
        delete m_pEnc;
        m_pEnc = nullptr;
    }
    if (m_pEnc != nullptr) {
        return 0;
    }
    const int nPort = m_tOwner.nPort;
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> CreateInstance type:%d", nPort, "EncodeInit", m_tOwner.nEncKind);
    CVxBaseEnc *p = nullptr;
    int nRet = 0;
    if (bHw) {
        nRet = CreateVideoEncoder(&m_tOwner, 1, &p);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> create encode type %d, fail %d", nPort, "EncodeInit",
                        m_tOwner.nEncKind, nRet);
            // Only VX_ENC_NO_HW falls back to software; other hardware errors give up with 8.
            if (nRet != VX_ENC_NO_HW) {
                return 8;
            }
            // Remembered so that later calls do not try hardware again, and so that the software
            // encoder made below counts as a match in the test at the top. EnableHwAcceleration(1)
            // lifts it.
            m_bHwAllowed = 0;
            nRet = CreateVideoEncoder(&m_tOwner, 0, &p);
            RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s> recreate soft encode,ret:%d", nPort, "EncodeInit", nRet);
            if (nRet != 0) {
                return nRet;
            }
        }
    } else {
        nRet = CreateVideoEncoder(&m_tOwner, 0, &p);
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> create soft encode,ret:%d", nPort, "EncodeInit", nRet);
        if (nRet != 0) {
            return VX_ENC_NO_SOFT;
        }
    }
    // The encoder learns its callback and owner before m_pEnc points to it, so no other method
    // meets it half set up.
    p->SetCallBack(pEncodeCB, this);
    p->m_ptOwner = &m_tOwner;
    m_pEnc = p;
    return 0;
}

// On failure the status returns to CLOSED, which leaves the stream free for another Create, and
// m_nLastError carries the reason to the waiting caller.
void CVEStream::StepCreating()
{
    const int nPort = m_tOwner.nPort;
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> creating, status:%d", nPort, "EncThreadLoop", m_nStatus);
    Reset();
    const int n = EncodeInit();
    m_nStatus = n == 0 ? VE_STATUS_CREATED : VE_STATUS_CLOSED;
    m_nLastError = n;
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> CREATED status:%d,ret:%d", nPort, "EncThreadLoop", m_nStatus, n);
}

// Makes one attempt per turn of the loop. After a failure the status stays STARTING, so the loop
// comes straight back; the third failure in a row sets CREATED and records the error. The count is
// refilled on success and on giving up, so the next start again has three attempts.
void CVEStream::StepStarting(int *pnAttempts)
{
    const int nPort = m_tOwner.nPort;
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> starting, status:%d", nPort, "EncThreadLoop", m_nStatus);
    int n = EncodeInit();
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>  encode init failed", nPort, "EncThreadLoop");
    } else {
        // Decoding can begin only at a key frame, so each start asks for one. The answer is just
        // logged and does not decide the attempt.
        const int nKey = m_pEnc->ForceKeyFrame();
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> start status need a key frame ret: %d", nPort,
                    "EncThreadLoop", nKey);
        n = m_pEnc->EncodeInit(&m_tRequested);
    }
    if (n == 0) {
        m_bStarted = 1;
        m_nStatus = VE_STATUS_STARTED;
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> START status.status:%d", nPort, "EncThreadLoop", m_nStatus);
        *pnAttempts = kStartAttempts;
        return;
    }
    // A hardware encoder that fails to start is dropped here and ruled out, so the next attempt
    // builds a software one. If that happens on the first attempt, two are left for software.
    if (m_pEnc != nullptr && m_pEnc->m_nEncKind == VX_ENC_HW && m_bHwAllowed) {
        m_bHwAllowed = 0;
        delete m_pEnc;
        m_pEnc = nullptr;
    }
    const TVEncParam &t = m_tRequested;
    RdxPrintLog(RDX_LOG_ERROR, kVEncLog,
                "[%d]<%s> encode SetParam fail %d; rate: %d; bitrate: %d; %d*%d;key:%d; level:%d-%d: B: %d; "
                "type:%d; md5:%d",
                nPort, "EncThreadLoop", n, t.l32Fps, t.l32BitRate, t.l32Width, t.l32Height, t.l32Key, t.l32Profile,
                t.l32Level, t.l32BFrames, t.l32Type, t.l32MD5);
    if (--*pnAttempts <= 0) {
        m_nStatus = VE_STATUS_CREATED;
        m_nLastError = n;
        *pnAttempts = kStartAttempts;
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> START status.status fail:%d", nPort, "EncThreadLoop", n);
    }
}

// Entered under the lock; leaves it.
void CVEStream::StepStarted()
{
    // Checked before each run, while the lock is still held: this is where a hardware encoder
    // ruled out by InputVideoData gets replaced.
    const int nInit = EncodeInit();
    CVxBaseEnc *p = m_pEnc;
    m_tLock.Unlock();
    // Only this thread deletes the encoder object, so it outlives the run.
    const int n = nInit == 0 && p != nullptr ? p->Run() : VX_ENC_NO_FRAME;
    // With no frame to encode the worker rests 10 ms instead of 1. A failed init is given the same
    // code, so it does not spin either.
    UlxOsSleep(n == VX_ENC_NO_FRAME ? 10 : 1);
}

// Each turn takes m_tLock, carries out the step for the current status and releases the lock.
// Every step except the encode run keeps the lock throughout, so a caller polling the status
// blocks until the step is done and may wait longer than VE_WAIT_MS.
void CVEStream::EncThreadLoop()
{
    const int nPort = m_tOwner.nPort;
    int nAttempts = kStartAttempts;
    for (;;) {
        m_tLock.Lock();
        if (m_bRun != 1) {
            m_tLock.Unlock();
            break;
        }
        switch (m_nStatus) {
        case VE_STATUS_CREATING:
            StepCreating();
            break;
        case VE_STATUS_STARTING:
            StepStarting(&nAttempts);
            break;
        case VE_STATUS_STARTED:
            StepStarted();
            // StepStarted has already released the lock, so the shared unlock after the switch
            // must be skipped.
            continue;
        case VE_STATUS_STOPPING:
            RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> stoping, status:%d", nPort, "EncThreadLoop", m_nStatus);
            m_nStatus = VE_STATUS_CREATED;
            ClearCounters();
            m_bStarted = 0;
            if (m_pEnc != nullptr) {
                // The encoder object is kept across a stop and only its ring is reset; the next
                // start can use it again if the kind still fits.
                m_pEnc->RingReset();
            }
            RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> STOP status.status:%d", nPort, "EncThreadLoop", m_nStatus);
            break;
        case VE_STATUS_CLOSING:
            RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> closing, status:%d", nPort, "EncThreadLoop", m_nStatus);
            delete m_pEnc;
            m_pEnc = nullptr;
            m_nStatus = VE_STATUS_CLOSED;
            RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> CLOSED status.status:%d", nPort, "EncThreadLoop",
                        m_nStatus);
            break;
        case VE_STATUS_EXIT:
            RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s>exit thread, status:%d", nPort, "EncThreadLoop", m_nStatus);
            m_nStatus = VE_STATUS_EXITED;
            m_nLastError = 0;
            m_bRun = 0;
            m_tLock.Unlock();
            return;
        case VE_STATUS_RESETTING:
            RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> resetting, status:%d", nPort, "EncThreadLoop", m_nStatus);
            if (m_pEnc != nullptr) {
                m_pEnc->RingReset();
                m_nLastError = m_pEnc->ResetDevice();
            }
            m_nStatus = VE_STATUS_STARTED;
            RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> RESET status.status:%d", nPort, "EncThreadLoop", m_nStatus);
            break;
        // Statuses without work, such as CLOSED and CREATED, end here. The sleep comes after the
        // unlock so that callers can get in to place a request.
        default:
            m_tLock.Unlock();
            UlxOsSleep(1);
            continue;
        }
        m_tLock.Unlock();
    }
}

// Returns 2 unless the stream is closed. m_nLastError is cleared together with the request, so a
// value found after the wait belongs to this call; if it is still 0 the worker was just too slow,
// and VE_ERR_WAIT is returned.
int CVEStream::Create()
{
    const int nPort = m_tOwner.nPort;
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VE_STATUS_CLOSED) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> status:%d not valid", nPort, "Create", m_nStatus);
            return 2;
        }
        if (m_hThread == nullptr) {
            return 8;
        }
        m_nLastError = 0;
        m_nStatus = VE_STATUS_CREATING;
    }
    if (WaitStatus(VE_STATUS_CREATED) == 0) {
        return 0;
    }
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> wait status:%d fail: %d", nPort, "Create", m_nStatus,
                m_nLastError);
    return m_nLastError != 0 ? m_nLastError : VE_ERR_WAIT;
}

// Returns 36 for a null pointer, 1 for a rate or size out of range, 47 for H264 with a profile
// outside the three listed, else 0. The limits are inclusive: 60 fps at 4096x2160 passes, 61 fps
// does not. It reads no status, so it can be called with or without m_tLock.
int CVEStream::EncParamCmp(const TVEncParam *ptParam, const char *szCaller)
{
    const int nPort = m_tOwner.nPort;
    if (ptParam == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> param null", nPort, szCaller);
        return 36;
    }
    const TVEncParam &t = *ptParam;
    if (t.l32BitRate < 1 || t.l32BitRate > 100000 || t.l32Fps < 1 || t.l32Fps > 60 || t.l32Width < 1 ||
        t.l32Width > 4096 || t.l32Height < 1 || t.l32Height > 2160) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> param error: bit: %d; rate: %d; %d*%d", nPort, szCaller,
                    t.l32BitRate, t.l32Fps, t.l32Width, t.l32Height);
        return 1;
    }
    if (t.l32Type == VX_ENC_TYPE_H264 && t.l32Profile != VX_ENC_BASELINE && t.l32Profile != VX_ENC_MAIN &&
        t.l32Profile != VX_ENC_HIGH) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> param error: type: %d; profile: %d; level:%d", nPort,
                    szCaller, t.l32Type, t.l32Profile, t.l32Level);
        return 47;
    }
    return 0;
}

void CVEStream::LogParam(const TVEncParam &t, const char *szCaller)
{
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> enc: fps%d,cap%d,bit%d,%d*%d,qp%d,key%d,profile%d,%d,b%d,type%d,md%d",
                m_tOwner.nPort, szCaller, t.l32Fps, t.l32Cap, t.l32BitRate, t.l32Width, t.l32Height, t.l32Qp,
                t.l32Key, t.l32Profile, t.l32Level, t.l32BFrames, t.l32Type, t.l32MD5);
}

// Parameters are checked before the status, so bad ones give their own code even on a closed
// stream. Like Create, it clears m_nLastError first and reads it after a failed wait.
int CVEStream::StartEncode(const TVEncParam *ptParam)
{
    const int nPort = m_tOwner.nPort;
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]StartEncode enter", nPort);
    const int nCheck = EncParamCmp(ptParam, "StartEncode");
    if (nCheck != 0) {
        return nCheck;
    }
    LogParam(*ptParam, "StartEncode");
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VE_STATUS_CREATED) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> status:%d fail", nPort, "StartEncode", m_nStatus);
            return 2;
        }
        m_nLastError = 0;
        m_nStatus = VE_STATUS_STARTING;
        // May follow the status change, because the worker cannot see STARTING until this lock is
        // released.
        m_tRequested = *ptParam;
        m_tDecimator.nEncode = ptParam->l32Fps;
        m_tDecimator.bReset = 1;
    }
    if (WaitStatus(VE_STATUS_STARTED) == 0) {
        return 0;
    }
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> wait status:%d fail:%d", nPort, "StartEncode", m_nStatus,
                m_nLastError);
    return m_nLastError != 0 ? m_nLastError : VE_ERR_WAIT;
}

// Only stores the settings; InputVideoData passes them to the encoder with each frame, so during a
// run they reach it with the next kept frame. In CREATED they last only until StartEncode, which
// replaces the whole record.
int CVEStream::SetEncParam(const TVEncParam &tParam)
{
    LogParam(tParam, "SetEncParam");
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VE_STATUS_CREATED && m_nStatus != VE_STATUS_STARTED) {
        return 2;
    }
    const int n = EncParamCmp(&tParam, "SetEncParam");
    if (n != 0) {
        return n;
    }
    // The sums were built up with the old rate, so a new one needs a fresh start. With the rate
    // unchanged the pattern of kept frames goes on undisturbed.
    if (tParam.l32Fps != m_tRequested.l32Fps) {
        m_tDecimator.nEncode = tParam.l32Fps;
        m_tDecimator.bReset = 1;
    }
    m_tRequested = tParam;
    return 0;
}

// Returns 2 unless the stream is started. The worker sees the request only after its current run
// has returned, so a long encode uses up part of the wait.
int CVEStream::StopEncode()
{
    const int nPort = m_tOwner.nPort;
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VE_STATUS_STARTED) {
            return 2;
        }
        m_nStatus = VE_STATUS_STOPPING;
    }
    if (WaitStatus(VE_STATUS_CREATED) == 0) {
        return 0;
    }
    RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> wait status:%d fail", nPort, "StopEncode", GetStatus());
    return VE_ERR_WAIT;
}

int CVEStream::ResetDevice()
{
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VE_STATUS_STARTED) {
            return 2;
        }
        m_nLastError = 0;
        m_nStatus = VE_STATUS_RESETTING;
    }
    if (WaitStatus(VE_STATUS_STARTED) == 0) {
        return 0;
    }
    CAutoLock tGuard(&m_tLock);
    return m_nLastError != 0 ? m_nLastError : VE_ERR_WAIT;
}

// Accepts only CREATED, so a started stream must be stopped first. The worker deletes the encoder,
// while the stream object and its thread stay for the next Create.
int CVEStream::Close()
{
    {
        CAutoLock tGuard(&m_tLock);
        if (m_nStatus != VE_STATUS_CREATED) {
            return 2;
        }
        m_nStatus = VE_STATUS_CLOSING;
    }
    return WaitStatus(VE_STATUS_CLOSED) == 0 ? 0 : VE_ERR_WAIT;
}

// A result of 0 does not mean that the frame was taken: frames before a start and frames dropped
// by the decimator return it too. The null check comes after the started check, so a null frame
// gives 36 only once encoding has started.
int CVEStream::InputVideoData(TVEncFrame *ptFrame)
{
    const int nPort = m_tOwner.nPort;
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VE_STATUS_CREATED && m_nStatus != VE_STATUS_STARTED) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> create status:%d fail", nPort, "InputVideoData", m_nStatus);
        return 2;
    }
    if (!m_bStarted || m_pEnc == nullptr) {
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s> not started or not encode", nPort, "InputVideoData");
        return 0;
    }
    if (ptFrame == nullptr) {
        return 36;
    }
    m_tDecimator.nSource = int(ptFrame->u32FrameRate);
    if (!m_tDecimator.Pass()) {
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> drop frame enc %dx%d, cap %dx%d,index %d\n", nPort,
                    "InputVideoData", m_tDecimator.nEncode, m_tDecimator.nEncAcc, m_tDecimator.nSource,
                    m_tDecimator.nDecAcc, int(ptFrame->u32FrameId));
        return 0;
    }
    const int n = m_pEnc->VideoFrameWrite(ptFrame, &m_tRequested);
    if (n == 50 && m_pEnc->m_nEncKind == VX_ENC_HW && m_bHwAllowed) {
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> Don't support hw encode,change to software encode ", nPort,
                    "InputVideoData");
        // The worker may be inside this encoder's run: its next step replaces it.
        m_bHwAllowed = 0;
    }
    if (m_bYuvDump && m_pfYuv != nullptr && ptFrame->pbyData != nullptr) {
        fwrite(ptFrame->pbyData, 1, ptFrame->u32Len, m_pfYuv);
        // Counted after the write: 3 stores three frames, and a count of 0 still stores one before
        // the file is closed. Frames dropped by the decimator never reach the dump.
        if (--m_nYuvLeft <= 0) {
            CloseYuvDump();
        }
    }
    return n;
}

int CVEStream::ForceKeyFrame()
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VE_STATUS_CREATED && m_nStatus != VE_STATUS_STARTED) {
        return 2;
    }
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s>VXVE_ForceKeyFrame %p\n", m_tOwner.nPort, "ForceKeyFrame",
                static_cast<void *>(m_pEnc));
    // Can be null even in CREATED: a failed start may have deleted the hardware encoder without
    // getting a software one in its place.
    if (m_pEnc != nullptr) {
        m_pEnc->ForceKeyFrame();
    }
    return 0;
}

// Allowed only in CREATED, because OnFrame reads the flag without m_tLock. OnFrame hashes only for
// a value of exactly 1.
int CVEStream::EnableMD5(int bEnable)
{
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]Enable MD5 start,enable:%d,old value:%d", m_tOwner.nPort, bEnable,
                m_tOwner.bMD5);
    if (m_nStatus != VE_STATUS_CREATED) {
        return 2;
    }
    if (m_bMD5Ready != 1) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> md5 state false", m_tOwner.nPort, "EnableMD5");
        return 44;
    }
    m_tOwner.bMD5 = bEnable;
    return 0;
}

// Records the choice without touching the encoder; the next start replaces one of the wrong kind.
// Asking for hardware also clears an earlier fallback, and a value other than 1 selects software.
int CVEStream::EnableHwAcceleration(int bHw)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VE_STATUS_CREATED) {
        return 2;
    }
    if (bHw == 1) {
        m_tOwner.nEncKind = VX_ENC_HW;
        m_bHwAllowed = 1;
    } else {
        m_tOwner.nEncKind = VX_ENC_SOFT;
    }
    return 0;
}

// Allowed only in CREATED, since OnFrame reads function and context without m_tLock and could
// otherwise pair a new function with an old context.
int CVEStream::SetEncodeCallback(PFVEncEncodeCB pfCallBack, void *pUser)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VE_STATUS_CREATED) {
        return 2;
    }
    RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s> set callback:%p,context:%p", m_tOwner.nPort, "SetEncodeCallback",
                reinterpret_cast<void *>(pfCallBack), pUser);
    m_pfEncodeCB = pfCallBack;
    m_pEncodeUser = pUser;
    return 0;
}

int CVEStream::SetEncodeObserver(PFVEncObserver pfObserver)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VE_STATUS_CREATED) {
        return 2;
    }
    m_pfObserver = pfObserver;
    return 0;
}

// Returns 36 for a null record, 2 in a wrong status and 11 for a font path that is too long; the
// old record stays in force in all three cases.
int CVEStream::SetOsdParamEx(const VX_OSD_MODECONFIG *ptConfig)
{
    if (ptConfig == nullptr) {
        return 36;
    }
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VE_STATUS_CREATED && m_nStatus != VE_STATUS_STARTED) {
        return 2;
    }
    size_t uFont = 0;
    if (ptConfig->szFontPath != nullptr) {
        // Looks one byte past the limit, so a path of exactly VE_FONT_PATH_MAX characters passes
        // and a longer one is caught without reading on to its end.
        uFont = strnlen(ptConfig->szFontPath, VE_FONT_PATH_MAX + 1);
        if (uFont > VE_FONT_PATH_MAX) {
            return 11;
        }
    }
    // The encoder reads the record under its own lock while it blends.
    CVxBaseEnc *p = m_pEnc;
    // The m_tLock held here keeps the worker from deleting the encoder between this lock and its
    // unlock.
    if (p != nullptr) {
        p->m_tLock.Lock();
    }
    // The plain copy brings the caller's font pointer along, so the lines below turn it to the
    // stream's own copy of the text. A null path stays null.
    m_tOwner.tOsd = *ptConfig;
    if (ptConfig->szFontPath != nullptr) {
        memcpy(m_achFontPath, ptConfig->szFontPath, uFont);
        m_achFontPath[uFont] = 0;
        m_tOwner.tOsd.szFontPath = m_achFontPath;
    }
    m_tOwner.bOsdChanged = 1;
    if (p != nullptr) {
        p->m_tLock.Unlock();
    }
    return 0;
}

// Accepted in every status, and kept across Close and Create because Reset leaves it alone.
int CVEStream::SetRunTimeInfoCallBack(PFVEncRunTimeInfoCB pfCallBack, void *pUser)
{
    CAutoLock tGuard(&m_tLock);
    m_tOwner.pfRunTimeInfo = pfCallBack;
    m_tOwner.pRunTimeUser = pUser;
    return 0;
}

int CVEStream::SetDebugSave(int nValue)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nStatus != VE_STATUS_CREATED && m_nStatus != VE_STATUS_STARTED) {
        return 2;
    }
    CVxBaseEnc *p = m_pEnc;
    if (p != nullptr) {
        p->m_tLock.Lock();
    }
    m_tOwner.nDebugSave = nValue;
    if (p != nullptr) {
        p->m_tLock.Unlock();
    }
    RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s>VeSave %p\n", m_tOwner.nPort, "SetDebugSave",
                static_cast<void *>(p));
    return 0;
}

// A null path ends the dump. While a file is open a new path is not looked at, and the call only
// sets the number of frames still to write. Returns -1 if the file cannot be opened.
int CVEStream::SaveYuv(const char *szPath, int nCount)
{
    CAutoLock tGuard(&m_tLock);
    if (szPath == nullptr) {
        CloseYuvDump();
        return 0;
    }
    if (m_pfYuv == nullptr) {
        m_pfYuv = fopen(szPath, "wb");
        if (m_pfYuv == nullptr) {
            m_bYuvDump = 0;
            return -1;
        }
    }
    m_nYuvLeft = nCount;
    m_bYuvDump = 1;
    return 0;
}

// Opens three files from one path: for out.bin the bitstream goes to out.bin, frame sizes to
// out.bin.txt, and codec, width and height to out.bin.info. Files already open are kept, so a new
// path takes effect only after a call with null. The status is not checked, as only m_tDumpLock is
// involved.
int CVEStream::SaveBit(const char *szPath)
{
    CAutoLock tGuard(&m_tDumpLock);
    if (szPath == nullptr) {
        for (FILE *&pf : m_apfBit) {
            if (pf != nullptr) {
                fclose(pf);
                pf = nullptr;
            }
        }
        m_bBitDump = 0;
        return 0;
    }
    const std::string asPath[3] = {szPath, std::string(szPath) + ".txt", std::string(szPath) + ".info"};
    for (int i = 0; i < 3; i++) {
        if (m_apfBit[i] == nullptr) {
            m_apfBit[i] = fopen(asPath[i].c_str(), "wb");
            if (m_apfBit[i] == nullptr) {
                return -1;
            }
        }
    }
    m_bBitDump = 1;
    return 0;
}

// Keeps two figures with clocks of their own: the bit rate, updated every 50 frames, and the frame
// rate, updated once at least 2000 ms have passed. The observer is called at either point and gets
// both, so one of the two may be from an earlier update.
void CVEStream::Statistics(const TVEncOutFrame &tFrame, uint64_t qwNowMs)
{
    // ClearCounters leaves both clocks at 0, so the first frame after a stop or a Create starts
    // them.
    if (m_qwBitStart == 0 && m_qwRateStart == 0) {
        m_qwBitStart = m_qwRateStart = qwNowMs;
        m_dwBytes = 0;
    }
    m_dwFrames++;
    uint32_t dwSize = tFrame.u32Size;
    // An H264 key frame above 512 bytes is counted 512 bytes short: 20,000 bytes enter the sum as
    // 19,488.
    if (tFrame.l32Codec == VX_ENC_CODEC_H264 && tFrame.l32FrameKind == VX_ENC_KIND_KEY && dwSize > 512) {
        dwSize -= 512;
    }
    m_dwBytes += dwSize;
    if (m_dwFrames % 50 == 0) {
        const uint64_t qwSec = (qwNowMs - m_qwBitStart) / 1000;
        // Whole seconds are used: 1,250,000 bytes over 5 seconds give 2000 kbit/s. Within the
        // first second qwSec is 0, and the division must be left out.
        if (qwSec > 0) {
            m_nBitRate = int(uint16_t(uint64_t(m_dwBytes) * 8 / qwSec / 1000));
        }
        // After more than 60 seconds the average starts afresh, so old traffic stops weighing on
        // it.
        if (qwSec > 60) {
            m_dwFrames = m_dwBytes = 0;
            m_qwBitStart = qwNowMs;
        }
        if (m_pfObserver != nullptr) {
            m_pfObserver(m_tOwner.nPort, m_nFrameRate, m_nBitRate);
        }
    }
    m_nReceived++;
    const uint64_t qwElapsed = qwNowMs - m_qwRateStart;
    if (qwElapsed >= 2000) {
        // Computed in tenths of a frame to allow rounding: 61 frames in 2040 ms give 299, reported
        // as 30. An exact half rounds down, so 255 becomes 25.
        const uint64_t e = uint64_t(m_nReceived) * 10000 / qwElapsed;
        m_nFrameRate = int(e / 10 + (e % 10 > 5 ? 1 : 0));
        m_qwRateStart = qwNowMs;
        m_nReceived = 0;
        RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]encode fps:%d,enc bitrate: %d,codec type:%d.", m_tOwner.nPort,
                    m_nFrameRate, m_nBitRate, m_pEnc != nullptr ? m_pEnc->m_nEncKind : 0);
        if (m_pfObserver != nullptr) {
            m_pfObserver(m_tOwner.nPort, m_nFrameRate, m_nBitRate);
        }
    }
}

// Does not take m_tLock, so an encode does not hold up callers. The dump lock is taken only after
// the user's callback has returned, which leaves the callback free to call SaveBit. The result is
// that of the hashing, 0 if none was done.
int CVEStream::OnFrame(TVEncOutFrame *ptFrame)
{
    const int nPort = m_tOwner.nPort;
    Statistics(*ptFrame, VDMilliseconds());
    int nMD5 = 0;
    if (m_pfEncodeCB != nullptr) {
        TVEncMD5Info tInfo = {};
        TVEncMD5Info *ptInfo = nullptr;
        // Hashing is done only when there is a callback to receive it. The info record lives on
        // this stack and the digest in m_tMD5, so a callback must copy what it wants to keep.
        if (m_tOwner.bMD5 == 1) {
            m_tMD5.pData = ptFrame->pbyData;
            nMD5 = H264EncoderMD5(&m_tMD5, int(ptFrame->u32Size));
            if (nMD5 != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>H264EncoderMD5 fail: %d\n", nPort, "pEncodeCB", nMD5);
            }
            RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s>MD5..done...\n", nPort, "pEncodeCB");
            tInfo.pchDigest = m_tMD5.achDigest;
            tInfo.u32Len = 40;
            ptInfo = &tInfo;
        }
        m_pfEncodeCB(ptFrame, ptInfo, m_pEncodeUser);
    }
    CAutoLock tGuard(&m_tDumpLock);
    // All three files must be open, which keeps the lines of the two text files in step with the
    // frames in the bitstream.
    if (m_bBitDump && m_apfBit[0] != nullptr && m_apfBit[1] != nullptr && m_apfBit[2] != nullptr) {
        fwrite(ptFrame->pbyData, 1, ptFrame->u32Size, m_apfBit[0]);
        // Flushed after each frame so that the files can be read while the dump is still running.
        fflush(m_apfBit[0]);
        fprintf(m_apfBit[1], "%d\n", int(ptFrame->u32Size));
        fflush(m_apfBit[1]);
        fprintf(m_apfBit[2], "%d ", ptFrame->l32Codec);
        fprintf(m_apfBit[2], "%d ", int(ptFrame->u16Width));
        fprintf(m_apfBit[2], "%d\n", int(ptFrame->u16Height));
        fflush(m_apfBit[2]);
    }
    return nMD5;
}

// Static so that it can be handed over as a plain function pointer; pContext is the stream that
// EncodeInit registered with it.
void CVEStream::pEncodeCB(TVEncOutFrame *ptFrame, void *pContext)
{
    CVEStream *p = static_cast<CVEStream *>(pContext);
    if (p == nullptr || ptFrame == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%x]<%s> input param null", 0u, "pEncodeCB");
        return;
    }
    p->OnFrame(ptFrame);
}
