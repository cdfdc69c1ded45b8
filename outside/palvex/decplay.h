/* One play handle: a thread of its own that sets the stream up, reads,
 * decodes and draws it into the caller's window, and calls the handle's
 * callbacks, on that thread only. Everything a caller changes while it
 * plays (callbacks, and later pause, region, overlay) is handed over under
 * the handle's lock and picked up by the thread between two packets. */
#ifndef PALVEX_DECPLAY_H
#define PALVEX_DECPLAY_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/rational.h>
}

#include "audioout.h"
#include "avsource.h"
#include "decstats.h"
#include "rtprelay.h"
#include "windowrender.h"
#include "palvex.h"

struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

namespace palvex {

class CLocalRecord;
class CVideoDecoder;

/* What a start call asks for. */
struct TPlaySpec {
    TAvSourceSpec tSource;
    uint32_t dwWnd = 0;
    int nDecodeMode = 0;
    int nStartDelay = 0;
    int nDecodeThreads = 0;
    PFDecPlayCallBack pfCallBack = nullptr;
    void *pUser = nullptr;
    // RTP without RTSP: received through the relay, and no event 1 (there is no set-up to report).
    std::shared_ptr<CRtpRelay> pRelay;
};

class CDecPlay {
public:
    CDecPlay(uint32_t dwHandle, const TPlaySpec &tSpec);
    ~CDecPlay();
    CDecPlay(const CDecPlay &) = delete;
    CDecPlay &operator=(const CDecPlay &) = delete;

    uint32_t Handle() const { return m_dwHandle; }
    uint32_t Window() const { return m_tSpec.dwWnd; }
    bool Start();
    /* Asks the thread to end; returns at once. */
    void RequestStop();
    /* Waits for the thread; never from the thread itself. */
    void Join();

    void SetPlayCallBack(PFDecPlayCallBack pfCallBack, void *pUser);
    void SetRuleCallBack(PFDecIntellRuleInfoCallBack pfCallBack, void *pUser);
    void SetVerticalSync(bool bOn);
    /* The part of the picture shown (all 0: the whole); drawn again at once. */
    void SetRegion(int nLeft, int nRight, int nTop, int nBottom);
    /* The size of the stream's pictures; false while it is not known. */
    bool PictureSize(int *pnWidth, int *pnHeight);
    /* The picture laid over the video (null: none); drawn again at once. */
    void SetOverlay(std::shared_ptr<const CWindowRender::TOverlay> pOverlay);

    /* Paused, the stream is still read (and dropped) and the last picture
     * stays; after a resume pictures come again from the next key frame. */
    void Pause();
    void Resume();
    /* 3: drop what was received up to the next key frame; 1: forget the
     * decoder's pictures. False for any other type. */
    bool ResetBuffer(int nType);
    /* Draws the last picture again at the window's size of the moment. */
    void Redraw();
    void Statistics(int nAudioType, TDecStatistics *pt) { m_stats.Fill(nAudioType, pt); }

    /* Local files, from any thread: 0 or a DEC_ERR_ code. A snapshot needs a
     * picture shown, a recording a stream set up; a second start while one
     * records is refused. */
    int Snapshot(const std::string &strPath);
    int StartRecord(const std::string &strPath, int64_t llPackBytes);
    int StopRecord();
    bool IsRecording();

    /* The sound (DEC_PlayAudio's types, volume 0 to 65535). */
    int PlayAudio(int eAudioType) { return m_audio.Play(eAudioType); }
    int SetVolume(uint32_t dwVolume) { return m_audio.SetVolume(dwVolume); }

    /* The handle whose thread the caller runs on (0 outside play threads):
     * callbacks run there, so this tells whether a caller is inside one. */
    static uint32_t CurrentHandle();

private:
    void Run();
    // 0 when the caller stopped it, else the teardown reason.
    int Play();
    // The reader's thread: packets of the stream into the queue.
    void ReadLoop(CAvSource *pSource);
    // Decodes and draws the queued packets until the stream or the handle ends.
    int Show(CWindowRender *pRender, CVideoDecoder *pDecoder, int64_t llTimeBaseNum, int64_t llTimeBaseDen);
    // Under m_mtx.
    void ClearQueue();
    bool WorkWaiting() const;
    void Emit(int nEvent, uint32_t dwParam);
    // The latest rules of the stream: taken from each decoded picture,
    // handed to the rule callback with each picture shown.
    void TakeRules(const AVFrame *pFrame);
    void DeliverRules();
    // Events that came while no play callback was set, once one is.
    void DeliverPending();
    // Holds a picture back until its time when the stream is paced; false on stop.
    bool WaitToShow(const AVFrame *pFrame, int64_t llTimeBaseNum, int64_t llTimeBaseDen);
    void Finish(int nReason);

    const uint32_t m_dwHandle;
    const TPlaySpec m_tSpec;
    std::thread m_thread;
    std::atomic<bool> m_bStop;
    // Ends the reader: on a stop, or when the handle's thread is done.
    std::atomic<bool> m_bReaderStop;

    std::mutex m_mtx;
    std::condition_variable m_cv;
    PFDecPlayCallBack m_pfPlay;
    void *m_pPlayUser;
    PFDecIntellRuleInfoCallBack m_pfRule;
    void *m_pRuleUser;
    bool m_bVerticalSync;
    int m_anRegion[4];
    std::shared_ptr<const CWindowRender::TOverlay> m_pOverlay;
    bool m_bSettingsChanged;
    bool m_bPaused;
    // Requests the thread picks up between two packets.
    bool m_bWantKey;
    bool m_bWantFlush;
    bool m_bWantRedraw;
    std::deque<AVPacket *> m_dqPackets;
    // Why the reader ended (a DEC_TEARDOWN_ reason, -1 stopped), 0 while it reads.
    int m_nReadEnd;
    // Events that found no play callback.
    bool m_bReadyPending;
    int m_nTeardownPending;

    CDecStats m_stats;

    // The local files' state, shared by the caller's thread and the reader.
    std::mutex m_mtxFiles;
    AVFrame *m_pShownFrame;
    AVCodecParameters *m_pVideoPar;
    AVRational m_tVideoTb;
    AVCodecParameters *m_pAudioPar;
    AVRational m_tAudioTb;
    std::unique_ptr<CLocalRecord> m_pRecord;
    CAudioOut m_audio;

    // Play thread only.
    uint32_t m_dwShown;
    std::unique_ptr<TDecIntellRuleInfo> m_pRules;
    // None seen (nothing to deliver), shown with each picture, or gone (one empty record still to deliver).
    enum ERules { RULES_NONE, RULES_SHOWN, RULES_GONE } m_eRules;
    std::chrono::steady_clock::time_point m_tLastShownEvent;
    bool m_bPaceAnchored;
    int64_t m_llPaceFirstPts;
    std::chrono::steady_clock::time_point m_tPaceStart;
};

}  // namespace palvex

#endif
