#include "decplay.h"

#include <pthread.h>
#include <string.h>

#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "dectrace.h"
#include "rulesei.h"
#include "videodecoder.h"
#include "windowrender.h"

namespace palvex {

namespace {

thread_local uint32_t t_dwCurrentHandle = 0;

// How often event 3 comes while pictures flow (the first one comes at once).
const std::chrono::milliseconds kShownEvery(250);
// A paced picture further off its time than this starts a new time line.
const std::chrono::milliseconds kPaceSlack(1000);
const int kDecodeModeSmooth = 4;

struct TPacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct TFrameFree {
    void operator()(AVFrame *p) const { av_frame_free(&p); }
};

}  // namespace

CDecPlay::CDecPlay(uint32_t dwHandle, const TPlaySpec &tSpec)
    : m_dwHandle(dwHandle),
      m_tSpec(tSpec),
      m_bStop(false),
      m_pfPlay(tSpec.pfCallBack),
      m_pPlayUser(tSpec.pUser),
      m_pfRule(nullptr),
      m_pRuleUser(nullptr),
      m_bVerticalSync(false),
      m_bSettingsChanged(false),
      m_bReadyPending(false),
      m_nTeardownPending(0),
      m_dwShown(0),
      m_bHadRules(false),
      m_bPaceAnchored(false),
      m_llPaceFirstPts(0)
{
}

CDecPlay::~CDecPlay()
{
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) {
            m_thread.detach();
        } else {
            RequestStop();
            m_thread.join();
        }
    }
}

uint32_t CDecPlay::CurrentHandle()
{
    return t_dwCurrentHandle;
}

bool CDecPlay::Start()
{
    try {
        m_thread = std::thread(&CDecPlay::Run, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void CDecPlay::RequestStop()
{
    m_bStop = true;
    std::lock_guard<std::mutex> lock(m_mtx);
    m_cv.notify_all();
}

void CDecPlay::Join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CDecPlay::SetPlayCallBack(PFDecPlayCallBack pfCallBack, void *pUser)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_pfPlay = pfCallBack;
    m_pPlayUser = pUser;
    m_cv.notify_all();
}

void CDecPlay::SetRuleCallBack(PFDecIntellRuleInfoCallBack pfCallBack, void *pUser)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_pfRule = pfCallBack;
    m_pRuleUser = pUser;
}

void CDecPlay::SetVerticalSync(bool bOn)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bVerticalSync = bOn;
    m_bSettingsChanged = true;
}

void CDecPlay::Run()
{
    t_dwCurrentHandle = m_dwHandle;
    pthread_setname_np(pthread_self(), "palvex-play");
    const int nReason = Play();
    if (nReason > 0) {
        Finish(nReason);
    }
    t_dwCurrentHandle = 0;
}

void CDecPlay::Finish(int nReason)
{
    Emit(DEC_EVENT_TEARDOWN, static_cast<uint32_t>(nReason));
    // A caller that starts without a callback and sets one right after must
    // still hear how the stream went; the thread waits for it (or a stop).
    std::unique_lock<std::mutex> lock(m_mtx);
    m_cv.wait(lock, [this] { return m_bStop.load() || m_pfPlay != nullptr || m_nTeardownPending == 0; });
    lock.unlock();
    if (!m_bStop) {
        DeliverPending();
    }
}

void CDecPlay::DeliverPending()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    if (m_pfPlay == nullptr || (!m_bReadyPending && m_nTeardownPending == 0)) {
        return;
    }
    const PFDecPlayCallBack pf = m_pfPlay;
    void *const pUser = m_pPlayUser;
    const bool bReady = m_bReadyPending;
    const int nTeardown = m_nTeardownPending;
    m_bReadyPending = false;
    m_nTeardownPending = 0;
    lock.unlock();
    if (bReady) {
        TraceLine(TraceFormat("event(dwHandle=%u, nEvent=1, dwParam=0)", m_dwHandle));
        pf(TDecCallBackInfo{m_dwHandle, DEC_EVENT_READY, pUser, 0});
    }
    if (nTeardown != 0) {
        TraceLine(TraceFormat("event(dwHandle=%u, nEvent=2, dwParam=%d)", m_dwHandle, nTeardown));
        pf(TDecCallBackInfo{m_dwHandle, DEC_EVENT_TEARDOWN, pUser, static_cast<uint32_t>(nTeardown)});
    }
}

void CDecPlay::Emit(int nEvent, uint32_t dwParam)
{
    DeliverPending();
    std::unique_lock<std::mutex> lock(m_mtx);
    const PFDecPlayCallBack pf = m_pfPlay;
    void *const pUser = m_pPlayUser;
    if (pf == nullptr) {
        if (nEvent == DEC_EVENT_READY) {
            m_bReadyPending = true;
        } else if (nEvent == DEC_EVENT_TEARDOWN) {
            m_nTeardownPending = static_cast<int>(dwParam);
        }
        return;
    }
    lock.unlock();
    if (TraceOn() && nEvent != DEC_EVENT_SHOWN) {
        TraceLine(TraceFormat("event(dwHandle=%u, nEvent=%d, dwParam=%u)", m_dwHandle, nEvent, dwParam));
    }
    pf(TDecCallBackInfo{m_dwHandle, nEvent, pUser, dwParam});
}

void CDecPlay::DeliverRules(const AVFrame *pFrame)
{
    std::unique_lock<std::mutex> lock(m_mtx);
    const PFDecIntellRuleInfoCallBack pf = m_pfRule;
    void *const pUser = m_pRuleUser;
    lock.unlock();
    if (pf == nullptr) {
        return;
    }
    // 36 KB: kept off the stack's way, allocated once per handle.
    static thread_local std::unique_ptr<TDecIntellRuleInfo> t_pInfo;
    if (!t_pInfo) {
        t_pInfo.reset(new TDecIntellRuleInfo);
    }
    TDecIntellRuleInfo &tInfo = *t_pInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwHandle = m_dwHandle;
    if (FrameRules(pFrame, &tInfo)) {
        m_bHadRules = true;
        pf(tInfo, pUser);
    } else if (m_bHadRules) {
        // The rules went: one empty record clears what the caller shows.
        m_bHadRules = false;
        memset(&tInfo, 0, sizeof(tInfo));
        tInfo.dwHandle = m_dwHandle;
        pf(tInfo, pUser);
    }
}

bool CDecPlay::WaitToShow(const AVFrame *pFrame, int64_t llTimeBaseNum, int64_t llTimeBaseDen)
{
    if (m_tSpec.nDecodeMode != kDecodeModeSmooth || pFrame->best_effort_timestamp == AV_NOPTS_VALUE ||
        llTimeBaseDen <= 0) {
        return !m_bStop;
    }
    const auto tNow = std::chrono::steady_clock::now();
    const std::chrono::milliseconds tDelay(m_tSpec.nStartDelay);
    const int64_t llPts = pFrame->best_effort_timestamp;
    auto tAt = m_tPaceStart + tDelay +
               std::chrono::milliseconds((llPts - m_llPaceFirstPts) * llTimeBaseNum * 1000 / llTimeBaseDen);
    if (!m_bPaceAnchored || tAt > tNow + tDelay + kPaceSlack || tNow > tAt + kPaceSlack) {
        m_bPaceAnchored = true;
        m_llPaceFirstPts = llPts;
        m_tPaceStart = tNow;
        tAt = tNow + tDelay;
    }
    std::unique_lock<std::mutex> lock(m_mtx);
    m_cv.wait_until(lock, tAt, [this] { return m_bStop.load(); });
    return !m_bStop;
}

int CDecPlay::Play()
{
    CWindowRender render(m_tSpec.dwWnd);
    if (!render.WindowExists()) {
        return m_bStop ? 0 : DEC_TEARDOWN_NO_WINDOW;
    }
    CAvSource source(m_tSpec.tSource, &m_bStop);
    int nRet = source.Open();
    if (nRet != 0 || m_bStop) {
        return nRet <= 0 ? 0 : nRet;
    }
    Emit(DEC_EVENT_READY, 0);
    AVStream *pVideo = source.Video();
    CVideoDecoder decoder;
    if (pVideo == nullptr || !decoder.Open(pVideo->codecpar, m_tSpec.nDecodeThreads)) {
        return DEC_TEARDOWN_NO_CODEC;
    }
    std::unique_ptr<AVPacket, TPacketFree> pPacket(av_packet_alloc());
    std::unique_ptr<AVFrame, TFrameFree> pFrame(av_frame_alloc());
    if (!pPacket || !pFrame) {
        return DEC_TEARDOWN_NO_CODEC;
    }
    while (!m_bStop) {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            if (m_bSettingsChanged) {
                m_bSettingsChanged = false;
                render.SetVerticalSync(m_bVerticalSync);
            }
        }
        DeliverPending();
        nRet = source.Read(pPacket.get());
        if (nRet != 0) {
            return nRet < 0 ? 0 : nRet;
        }
        const bool bSent = decoder.Send(pPacket.get());
        av_packet_unref(pPacket.get());
        if (!bSent) {
            return DEC_TEARDOWN_NO_CODEC;
        }
        while (decoder.Receive(pFrame.get())) {
            DeliverRules(pFrame.get());
            if (!WaitToShow(pFrame.get(), pVideo->time_base.num, pVideo->time_base.den)) {
                return 0;
            }
            if (render.Draw(pFrame.get()) == CWindowRender::GONE) {
                return m_bStop ? 0 : DEC_TEARDOWN_NO_WINDOW;
            }
            ++m_dwShown;
            const auto tNow = std::chrono::steady_clock::now();
            if (m_dwShown == 1 || tNow - m_tLastShownEvent >= kShownEvery) {
                m_tLastShownEvent = tNow;
                Emit(DEC_EVENT_SHOWN, m_dwShown);
            }
        }
    }
    return 0;
}

}  // namespace palvex
