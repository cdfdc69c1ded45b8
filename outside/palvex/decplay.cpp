/*
 * Plays one stream into a window with two threads. Play, on the handle's own thread, opens the
 * window, source and decoder and starts ReadLoop on the second thread. ReadLoop passes packets to
 * the sound and the recording and queues the video ones; Show takes those from the queue, decodes,
 * paces and draws them. The setters only leave values and flags under m_mtx and wake Show through
 * m_cv. A second lock, m_mtxFiles, guards the recording, the shown frame and the stream
 * parameters. User callbacks are called with neither lock held.
 */
#include "decplay.h"

#include <pthread.h>
#include <ctype.h>
#include <string.h>

#include <new>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "dectrace.h"
#include "localfiles.h"
#include "localrecord.h"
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
// Only this mode makes WaitToShow hold pictures back until their time; in the others they are
// drawn once decoded.
const int kDecodeModeSmooth = 4;
// Packets waiting for the decoder: 20 s of a live stream's pictures.
const size_t kMaxQueued = 500;

struct TPacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct TFrameFree {
    void operator()(AVFrame *p) const { av_frame_free(&p); }
};

// The names the statistics give the codings.
std::string FormatText(AVCodecID eId)
{
    switch (eId) {
    case AV_CODEC_ID_H264:
        return "H264";
    case AV_CODEC_ID_HEVC:
        return "H265";
    case AV_CODEC_ID_PCM_ALAW:
        return "PCMA";
    case AV_CODEC_ID_PCM_MULAW:
        return "PCMU";
    default: {
        // Other codings get libavcodec's own name in capitals, so "aac" becomes "AAC". The cast to
        // unsigned char is needed because toupper is undefined for negative values.
        std::string str = avcodec_get_name(eId);
        for (char &c : str) {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
        return str;
    }
    }
}

}  // namespace

CDecPlay::CDecPlay(uint32_t dwHandle, const TPlaySpec &tSpec)
    : m_dwHandle(dwHandle),
      m_tSpec(tSpec),
      m_bStop(false),
      m_bReaderStop(false),
      m_pfPlay(tSpec.pfCallBack),
      m_pPlayUser(tSpec.pUser),
      m_pfRule(nullptr),
      m_pRuleUser(nullptr),
      m_bVerticalSync(false),
      m_anRegion{0, 0, 0, 0},
      m_bSettingsChanged(false),
      m_bPaused(false),
      m_bWantKey(false),
      m_bWantFlush(false),
      m_bWantRedraw(false),
      m_nReadEnd(0),
      m_bReadyPending(false),
      m_nTeardownPending(0),
      m_pShownFrame(av_frame_alloc()),
      m_pVideoPar(nullptr),
      m_tVideoTb{1, 90000},
      m_pAudioPar(nullptr),
      m_tAudioTb{1, 8000},
      m_dwShown(0),
      m_eRules(RULES_NONE),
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
            // Play joins its reader before it returns, so after this join neither thread is left
            // to use the members freed below.
            RequestStop();
            m_thread.join();
        }
    }
    std::lock_guard<std::mutex> lock(m_mtxFiles);
    m_pRecord.reset();
    av_frame_free(&m_pShownFrame);
    avcodec_parameters_free(&m_pVideoPar);
    avcodec_parameters_free(&m_pAudioPar);
}

int CDecPlay::Snapshot(const std::string &strPath)
{
    std::unique_ptr<AVFrame, TFrameFree> pFrame;
    {
        std::lock_guard<std::mutex> lock(m_mtxFiles);
        // The frame exists from the constructor on but is empty, with width 0, until Show has put
        // the first picture in it.
        if (m_pShownFrame == nullptr || m_pShownFrame->width <= 0) {
            return DEC_ERR_NOT_SUPPORTED;
        }
        // The clone is a second reference to the same picture, so the JPEG can be written after
        // the lock is released, without holding up ReadLoop and Show, which need it too.
        pFrame.reset(av_frame_clone(m_pShownFrame));
    }
    if (!pFrame) {
        return DEC_ERR_NO_RESOURCE;
    }
    return WriteJpeg(pFrame.get(), strPath);
}

int CDecPlay::StartRecord(const std::string &strPath, int64_t llPackBytes)
{
    std::lock_guard<std::mutex> lock(m_mtxFiles);
    // Play fills this in once the decoder is open; a recording cannot start earlier.
    if (m_pVideoPar == nullptr) {
        return DEC_ERR_NOT_SUPPORTED;
    }
    if (m_pRecord) {
        return DEC_ERR_BUSY;
    }
    std::unique_ptr<CLocalRecord> pRecord(new (std::nothrow) CLocalRecord(strPath, llPackBytes));
    if (!pRecord) {
        return DEC_ERR_NO_RESOURCE;
    }
    // a stream's description may leave the size to the pictures
    if (m_pVideoPar->width <= 0 && m_pShownFrame != nullptr && m_pShownFrame->width > 0) {
        m_pVideoPar->width = m_pShownFrame->width;
        m_pVideoPar->height = m_pShownFrame->height;
    }
    const int nRet = pRecord->Open(m_pVideoPar, m_tVideoTb, m_pAudioPar, m_tAudioTb);
    // ReadLoop writes to whatever m_pRecord holds, so a record gets there only after it has
    // opened; a failed one is freed on return.
    if (nRet == DEC_OK) {
        m_pRecord = std::move(pRecord);
    }
    return nRet;
}

int CDecPlay::StopRecord()
{
    std::lock_guard<std::mutex> lock(m_mtxFiles);
    // Does nothing when no recording runs, so stopping twice also gives DEC_OK.
    m_pRecord.reset();
    return DEC_OK;
}

bool CDecPlay::IsRecording()
{
    std::lock_guard<std::mutex> lock(m_mtxFiles);
    return m_pRecord != nullptr;
}

// Gives the handle whose play thread is calling, which includes calls made from inside its
// callbacks. Other threads, the reader's among them, get 0.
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
    // Two flags, because Play also has to stop the reader alone once Show has returned. CAvSource
    // polls m_bReaderStop to break off a blocked open or read.
    m_bStop = true;
    m_bReaderStop = true;
    // Without the lock, the notify could fall between a waiter's test of the flag and its sleep,
    // and be lost.
    std::lock_guard<std::mutex> lock(m_mtx);
    m_cv.notify_all();
}

// Only waits. Without a RequestStop before it, this lasts as long as the stream does, and longer
// while Finish waits for a callback.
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
    // Wakes Show or Finish, whichever is waiting, so that events held back for want of a callback
    // go out now.
    m_cv.notify_all();
}

void CDecPlay::SetRuleCallBack(PFDecIntellRuleInfoCallBack pfCallBack, void *pUser)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    // No wake-up is needed, as DeliverRules reads the pair afresh for each delivery.
    m_pfRule = pfCallBack;
    m_pRuleUser = pUser;
}

void CDecPlay::SetVerticalSync(bool bOn)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bVerticalSync = bOn;
    // The renderer is a local of Play, so the value is only left here, and Show applies it on the
    // play thread.
    m_bSettingsChanged = true;
    m_cv.notify_all();
}

void CDecPlay::SetRegion(int nLeft, int nRight, int nTop, int nBottom)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_anRegion[0] = nLeft;
    m_anRegion[1] = nRight;
    m_anRegion[2] = nTop;
    m_anRegion[3] = nBottom;
    m_bSettingsChanged = true;
    // a paused picture shows the new region too
    m_bWantRedraw = true;
    m_cv.notify_all();
}

// Prefers the size of the picture last shown and falls back on the stream's description. On false
// the outputs are left untouched.
bool CDecPlay::PictureSize(int *pnWidth, int *pnHeight)
{
    std::lock_guard<std::mutex> lock(m_mtxFiles);
    if (m_pShownFrame != nullptr && m_pShownFrame->width > 0 && m_pShownFrame->height > 0) {
        *pnWidth = m_pShownFrame->width;
        *pnHeight = m_pShownFrame->height;
        return true;
    }
    if (m_pVideoPar != nullptr && m_pVideoPar->width > 0 && m_pVideoPar->height > 0) {
        *pnWidth = m_pVideoPar->width;
        *pnHeight = m_pVideoPar->height;
        return true;
    }
    return false;
}

void CDecPlay::SetOverlay(std::shared_ptr<const CWindowRender::TOverlay> pOverlay)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_pOverlay = std::move(pOverlay);
    m_bSettingsChanged = true;
    m_bWantRedraw = true;
    m_cv.notify_all();
}

// The reader keeps running through a pause: it still counts and records packets but drops video
// and sound instead of passing them on.
void CDecPlay::Pause()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bPaused = true;
}

void CDecPlay::Resume()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    // A resume without a pause must not throw away queued pictures and wait for a key frame.
    if (m_bPaused) {
        m_bPaused = false;
        // what follows the dropped data only decodes cleanly from a key frame
        m_bWantKey = true;
    }
    m_cv.notify_all();
}

bool CDecPlay::ResetBuffer(int nType)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    // Type 3 empties the queue and skips to the next key frame; type 1 flushes the decoder and
    // keeps the queue. Show carries out both.
    if (nType == 3) {
        m_bWantKey = true;
    } else if (nType == 1) {
        m_bWantFlush = true;
    } else {
        return false;
    }
    m_cv.notify_all();
    return true;
}

void CDecPlay::Redraw()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bWantRedraw = true;
    m_cv.notify_all();
}

void CDecPlay::Run()
{
    t_dwCurrentHandle = m_dwHandle;
    pthread_setname_np(pthread_self(), "palvex-play");
    const int nReason = Play();
    // Play gives 0 when the owner stopped, and then no teardown is reported.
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
    // If Emit could deliver the teardown, nothing is pending and this passes at once. Otherwise
    // the thread stays until a callback is set or a stop comes.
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
    // Cleared before the lock goes, so each event is delivered once. The lock must go before the
    // call, since a callback may use a setter that takes m_mtx, and a std::mutex cannot be locked
    // twice by one thread.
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
    // Held-back events go first, so a caller hears READY before anything that followed it.
    DeliverPending();
    std::unique_lock<std::mutex> lock(m_mtx);
    const PFDecPlayCallBack pf = m_pfPlay;
    void *const pUser = m_pPlayUser;
    // With no callback set, READY and TEARDOWN are kept for later, while other events are dropped.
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

// Moves m_eRules to SHOWN when FrameRules finds rules, and from SHOWN to GONE at the first picture
// without them. DeliverRules then sends the empty record once and goes back to NONE. If the
// allocation fails, the picture is still shown, without rules.
void CDecPlay::TakeRules(const AVFrame *pFrame)
{
    if (!m_pRules) {
        // 36 KB: kept off the stack, allocated once per handle
        m_pRules.reset(new (std::nothrow) TDecIntellRuleInfo);
        if (!m_pRules) {
            return;
        }
        memset(m_pRules.get(), 0, sizeof(*m_pRules));
    }
    m_pRules->dwHandle = m_dwHandle;
    if (FrameRules(pFrame, m_pRules.get())) {
        m_eRules = RULES_SHOWN;
    } else if (m_eRules == RULES_SHOWN) {
        // the rules went: one empty record clears what the caller shows
        memset(m_pRules.get(), 0, sizeof(*m_pRules));
        m_pRules->dwHandle = m_dwHandle;
        m_eRules = RULES_GONE;
    }
}

void CDecPlay::DeliverRules()
{
    if (m_eRules == RULES_NONE || !m_pRules) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_mtx);
    const PFDecIntellRuleInfoCallBack pf = m_pfRule;
    void *const pUser = m_pRuleUser;
    lock.unlock();
    if (pf != nullptr) {
        pf(*m_pRules, pUser);
    }
    // This happens even with no callback set, so one set later is not sent a clearing record for
    // rules that are long gone.
    if (m_eRules == RULES_GONE) {
        m_eRules = RULES_NONE;
    }
}

bool CDecPlay::WaitToShow(const AVFrame *pFrame, int64_t llTimeBaseNum, int64_t llTimeBaseDen)
{
    // An RTP stream's first picture may come without a time stamp: it is
    // the start of the time line all the same.
    const bool bNoPts = pFrame->best_effort_timestamp == AV_NOPTS_VALUE;
    // These pictures are shown at once: those of other modes, and those without a time stamp once
    // a time line exists. A denominator of zero would break the division below.
    if (m_tSpec.nDecodeMode != kDecodeModeSmooth || (bNoPts && m_bPaceAnchored) || llTimeBaseDen <= 0) {
        return !m_bStop;
    }
    const auto tNow = std::chrono::steady_clock::now();
    const std::chrono::milliseconds tDelay(m_tSpec.nStartDelay);
    const int64_t llPts = bNoPts ? 0 : pFrame->best_effort_timestamp;
    // With a time base of 1/90000, a picture 3600 ticks after the first is due 3600 * 1 * 1000 /
    // 90000 = 40 ms after it, with the start delay added to both.
    auto tAt = m_tPaceStart + tDelay +
               std::chrono::milliseconds((llPts - m_llPaceFirstPts) * llTimeBaseNum * 1000 / llTimeBaseDen);
    // With a start delay of 200 ms, a picture due more than 1200 ms ahead or more than 1000 ms ago
    // starts a new time line, and is itself shown 200 ms from now. This covers a jump in the time
    // stamps and the gap after a long pause.
    if (!m_bPaceAnchored || tAt > tNow + tDelay + kPaceSlack || tNow > tAt + kPaceSlack) {
        m_bPaceAnchored = true;
        m_llPaceFirstPts = llPts;
        m_tPaceStart = tNow;
        tAt = tNow + tDelay;
    }
    std::unique_lock<std::mutex> lock(m_mtx);
    // Only a stop cuts the wait short; redraws and new settings stay flagged until Show comes
    // round again.
    m_cv.wait_until(lock, tAt, [this] { return m_bStop.load(); });
    return !m_bStop;
}

void CDecPlay::ReadLoop(CAvSource *pSource)
{
    for (;;) {
        AVPacket *pPacket = av_packet_alloc();
        // A packet that cannot be allocated ends the stream as if the connection were lost.
        const int nRet = pPacket == nullptr ? DEC_TEARDOWN_LOST : pSource->Read(pPacket);
        if (nRet != 0) {
            av_packet_free(&pPacket);
            {
                // the stream's end finishes the recording
                std::lock_guard<std::mutex> lockFiles(m_mtxFiles);
                m_pRecord.reset();
            }
            std::lock_guard<std::mutex> lock(m_mtx);
            // Negative for a stop, positive for a teardown reason. Show acts on it only after the
            // queue is used up or while paused.
            m_nReadEnd = nRet;
            m_cv.notify_all();
            return;
        }
        const int nAudio = pSource->AudioSource(pPacket->stream_index);
        if (nAudio >= 0) {
            m_stats.AudioFrame(nAudio, static_cast<size_t>(pPacket->size));
            // Copied out so that Feed, which decodes and writes to the device, runs without
            // holding m_mtx.
            bool bPaused;
            {
                std::lock_guard<std::mutex> lock(m_mtx);
                bPaused = m_bPaused;
            }
            if (!bPaused) {
                m_audio.Feed(nAudio, pPacket);
            }
            // Only the first source goes into a recording, paused or not; a failed write ends the
            // recording but not the playing.
            if (nAudio == 0) {
                std::lock_guard<std::mutex> lockFiles(m_mtxFiles);
                if (m_pRecord && !m_pRecord->WriteAudio(pPacket)) {
                    m_pRecord.reset();
                }
            }
            av_packet_free(&pPacket);
            continue;
        }
        m_stats.VideoFrame(static_cast<size_t>(pPacket->size));
        {
            std::lock_guard<std::mutex> lockFiles(m_mtxFiles);
            if (m_pRecord && !m_pRecord->WriteVideo(pPacket)) {
                // a full disk or a removed folder: the recording ends whole
                m_pRecord.reset();
            }
        }
        std::lock_guard<std::mutex> lock(m_mtx);
        // Tested after the recording has had the packet, so a pause leaves no gap in the file.
        if (m_bPaused) {
            av_packet_free(&pPacket);
            continue;
        }
        if (m_dqPackets.size() >= kMaxQueued) {
            // the decoder fell far behind: start again from a key frame
            ClearQueue();
            m_bWantKey = true;
        }
        // The queue owns the packet from here on, until Show takes it or ClearQueue frees it.
        m_dqPackets.push_back(pPacket);
        m_cv.notify_all();
    }
}

// The caller holds m_mtx.
void CDecPlay::ClearQueue()
{
    for (AVPacket *p : m_dqPackets) {
        av_packet_free(&p);
    }
    m_dqPackets.clear();
}

// Called with m_mtx held. Each condition must be one that Show clears or returns on, or its wait
// would end at once every time and the loop would spin. That is why queued packets do not count
// while paused, nor held-back events while no callback is set.
bool CDecPlay::WorkWaiting() const
{
    return m_bStop || (!m_dqPackets.empty() && !m_bPaused) || m_nReadEnd != 0 || m_bWantRedraw || m_bWantFlush || m_bWantKey ||
           m_bSettingsChanged || (m_pfPlay != nullptr && (m_bReadyPending || m_nTeardownPending != 0));
}

int CDecPlay::Play()
{
    CWindowRender render(m_tSpec.dwWnd);
    if (!render.WindowExists()) {
        return m_bStop ? 0 : DEC_TEARDOWN_NO_WINDOW;
    }
    if (m_tSpec.pRelay && !m_tSpec.pRelay->Start(&m_stats)) {
        return DEC_TEARDOWN_LOST;
    }
    CAvSource source(m_tSpec.tSource, &m_bReaderStop);
    int nRet = source.Open();
    if (nRet != 0 || m_bStop) {
        // A negative result means the owner stopped, and becomes 0 so that Run reports nothing.
        return nRet <= 0 ? 0 : nRet;
    }
    {
        // known before the caller hears of the stream, so that its first sound call is checked
        const AVCodecParameters *apAudio[CAudioOut::kSources] = {};
        for (int i = 0; i < CAudioOut::kSources; ++i) {
            apAudio[i] = source.Audio(i) != nullptr ? source.Audio(i)->codecpar : nullptr;
        }
        m_audio.SetSources(apAudio);
    }
    if (!m_tSpec.pRelay) {
        Emit(DEC_EVENT_READY, 0);
    }
    AVStream *pVideo = source.Video();
    CVideoDecoder decoder;
    if (pVideo == nullptr || !decoder.Open(pVideo->codecpar, m_tSpec.nDecodeThreads)) {
        return DEC_TEARDOWN_NO_CODEC;
    }
    m_stats.SetVideoFormat(FormatText(pVideo->codecpar->codec_id), pVideo->codecpar->width,
                           pVideo->codecpar->height);
    for (int i = 0; i < CDecStats::kAudioSources; ++i) {
        if (source.Audio(i) != nullptr) {
            m_stats.SetAudioFormat(i, FormatText(source.Audio(i)->codecpar->codec_id));
        }
    }
    const AVRational tTimeBase = pVideo->time_base;
    {
        std::lock_guard<std::mutex> lock(m_mtxFiles);
        avcodec_parameters_free(&m_pVideoPar);
        m_pVideoPar = avcodec_parameters_alloc();
        // A failed copy leaves null, which StartRecord answers with DEC_ERR_NOT_SUPPORTED; the
        // playing goes on.
        if (m_pVideoPar != nullptr && avcodec_parameters_copy(m_pVideoPar, pVideo->codecpar) < 0) {
            avcodec_parameters_free(&m_pVideoPar);
        }
        m_tVideoTb = tTimeBase;
        // the first audio source is the one a recording keeps
        avcodec_parameters_free(&m_pAudioPar);
        if (source.Audio(0) != nullptr) {
            m_pAudioPar = avcodec_parameters_alloc();
            if (m_pAudioPar != nullptr && avcodec_parameters_copy(m_pAudioPar, source.Audio(0)->codecpar) < 0) {
                avcodec_parameters_free(&m_pAudioPar);
            }
            m_tAudioTb = source.Audio(0)->time_base;
        }
    }
    // A reader of its own keeps every socket of the stream drained while
    // pictures wait for their time here (the RTP reader serves the video
    // socket first, and a held-back video would starve the audio).
    std::thread reader;
    try {
        reader = std::thread(&CDecPlay::ReadLoop, this, &source);
    } catch (const std::system_error &) {
        return DEC_TEARDOWN_LOST;
    }
    nRet = Show(&render, &decoder, tTimeBase.num, tTimeBase.den);
    // The flag comes first, because the reader may be blocked inside libavformat and only the flag
    // ends that early. The join must come before the return, as the reader uses source, a local of
    // this method.
    m_bReaderStop = true;
    reader.join();
    std::lock_guard<std::mutex> lock(m_mtx);
    ClearQueue();
    return nRet;
}

int CDecPlay::Show(CWindowRender *pRender, CVideoDecoder *pDecoder, int64_t llTimeBaseNum, int64_t llTimeBaseDen)
{
    std::unique_ptr<AVFrame, TFrameFree> pFrame(av_frame_alloc());
    // Keeps the last picture for redraws on this thread. m_pShownFrame is a separate reference to
    // it, for callers on other threads.
    std::unique_ptr<AVFrame, TFrameFree> pLast(av_frame_alloc());
    if (!pFrame || !pLast) {
        return DEC_TEARDOWN_NO_CODEC;
    }
    // Outlives a single pass: once set, video packets are dropped until one marked as a key frame
    // arrives.
    bool bWaitKey = false;
    for (;;) {
        std::unique_ptr<AVPacket, TPacketFree> pPacket;
        bool bRedraw;
        bool bFlush;
        {
            std::unique_lock<std::mutex> lock(m_mtx);
            m_cv.wait(lock, [this] { return WorkWaiting(); });
            if (m_bStop) {
                return 0;
            }
            if (m_bSettingsChanged) {
                m_bSettingsChanged = false;
                pRender->SetVerticalSync(m_bVerticalSync);
                pRender->SetRegion(m_anRegion[0], m_anRegion[1], m_anRegion[2], m_anRegion[3]);
                pRender->SetOverlay(m_pOverlay);
            }
            if (m_bWantKey) {
                m_bWantKey = false;
                ClearQueue();
                bWaitKey = true;
            }
            bFlush = m_bWantFlush;
            m_bWantFlush = false;
            bRedraw = m_bWantRedraw;
            m_bWantRedraw = false;
            // paused, what was queued stays for a resume to drop
            if (!m_dqPackets.empty() && !m_bPaused) {
                pPacket.reset(m_dqPackets.front());
                m_dqPackets.pop_front();
            } else if (m_nReadEnd != 0 && !bRedraw && !bFlush) {
                // Reached only with the queue empty or paused, so pictures read before the end are
                // still shown. A redraw or flush is done first, and the next pass comes back here.
                return m_nReadEnd < 0 ? 0 : m_nReadEnd;
            }
        }
        DeliverPending();
        if (bFlush) {
            pDecoder->Flush();
        }
        // The width is 0 until a first picture has been drawn, and then there is nothing to
        // redraw.
        if (bRedraw && pLast->width > 0 && pRender->Draw(pLast.get()) == CWindowRender::GONE) {
            return m_bStop ? 0 : DEC_TEARDOWN_NO_WINDOW;
        }
        // The pass may have been only for flags or events; a packet skipped here is freed by
        // pPacket.
        if (!pPacket || (bWaitKey && (pPacket->flags & AV_PKT_FLAG_KEY) == 0)) {
            continue;
        }
        bWaitKey = false;
        const CVideoDecoder::ESend eSent = pDecoder->Send(pPacket.get());
        if (eSent == CVideoDecoder::BROKEN) {
            return DEC_TEARDOWN_NO_CODEC;
        }
        // A damaged packet is counted as one lost picture, and decoding goes on.
        if (eSent == CVideoDecoder::DAMAGED) {
            m_stats.VideoLost(1);
        }
        // One packet may yield no picture or several, so the decoder is emptied before the next
        // packet is taken.
        while (pDecoder->Receive(pFrame.get())) {
            m_stats.Decoded(pFrame->width, pFrame->height);
            // Taken before the wait but delivered after the draw, so the caller gets the rules
            // together with their picture.
            TakeRules(pFrame.get());
            if (!WaitToShow(pFrame.get(), llTimeBaseNum, llTimeBaseDen)) {
                return 0;
            }
            const CWindowRender::EDraw eDraw = pRender->Draw(pFrame.get());
            if (eDraw == CWindowRender::GONE) {
                return m_bStop ? 0 : DEC_TEARDOWN_NO_WINDOW;
            }
            if (eDraw == CWindowRender::SKIPPED) {
                m_stats.Skipped();
            } else {
                m_stats.Drawn();
            }
            // the rules of the picture now shown, with every picture
            DeliverRules();
            av_frame_unref(pLast.get());
            // Moving the reference leaves pFrame empty and ready for the next Receive.
            av_frame_move_ref(pLast.get(), pFrame.get());
            {
                std::lock_guard<std::mutex> lock(m_mtxFiles);
                if (m_pShownFrame != nullptr) {
                    // av_frame_ref expects an empty target; without this the old picture's buffers
                    // would leak.
                    av_frame_unref(m_pShownFrame);
                    av_frame_ref(m_pShownFrame, pLast.get());
                }
            }
            ++m_dwShown;
            const auto tNow = std::chrono::steady_clock::now();
            // At 25 pictures a second, 40 ms apart, the event comes with pictures 1, 8, 15 and so
            // on, since seven steps are the first to reach 250 ms. The count passed along includes
            // skipped pictures.
            if (m_dwShown == 1 || tNow - m_tLastShownEvent >= kShownEvery) {
                m_tLastShownEvent = tNow;
                Emit(DEC_EVENT_SHOWN, m_dwShown);
            }
        }
    }
}

}  // namespace palvex
