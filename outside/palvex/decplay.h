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
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "avsource.h"
#include "palvex.h"

struct AVFrame;

namespace palvex {

/* What a start call asks for. */
struct TPlaySpec {
    TAvSourceSpec tSource;
    uint32_t dwWnd = 0;
    int nDecodeMode = 0;
    int nStartDelay = 0;
    int nDecodeThreads = 0;
    PFDecPlayCallBack pfCallBack = nullptr;
    void *pUser = nullptr;
};

class CDecPlay {
public:
    CDecPlay(uint32_t dwHandle, const TPlaySpec &tSpec);
    ~CDecPlay();
    CDecPlay(const CDecPlay &) = delete;
    CDecPlay &operator=(const CDecPlay &) = delete;

    uint32_t Handle() const { return m_dwHandle; }
    bool Start();
    /* Asks the thread to end; returns at once. */
    void RequestStop();
    /* Waits for the thread; never from the thread itself. */
    void Join();

    void SetPlayCallBack(PFDecPlayCallBack pfCallBack, void *pUser);
    void SetRuleCallBack(PFDecIntellRuleInfoCallBack pfCallBack, void *pUser);
    void SetVerticalSync(bool bOn);

    /* The handle whose thread the caller runs on (0 outside play threads):
     * callbacks run there, so this tells whether a caller is inside one. */
    static uint32_t CurrentHandle();

private:
    void Run();
    // 0 when the caller stopped it, else the teardown reason.
    int Play();
    void Emit(int nEvent, uint32_t dwParam);
    void DeliverRules(const AVFrame *pFrame);
    // Events that came while no play callback was set, once one is.
    void DeliverPending();
    // Holds a picture back until its time when the stream is paced; false on stop.
    bool WaitToShow(const AVFrame *pFrame, int64_t llTimeBaseNum, int64_t llTimeBaseDen);
    void Finish(int nReason);

    const uint32_t m_dwHandle;
    const TPlaySpec m_tSpec;
    std::thread m_thread;
    std::atomic<bool> m_bStop;

    std::mutex m_mtx;
    std::condition_variable m_cv;
    PFDecPlayCallBack m_pfPlay;
    void *m_pPlayUser;
    PFDecIntellRuleInfoCallBack m_pfRule;
    void *m_pRuleUser;
    bool m_bVerticalSync;
    bool m_bSettingsChanged;
    // Events that found no play callback.
    bool m_bReadyPending;
    int m_nTeardownPending;

    // Play thread only.
    uint32_t m_dwShown;
    bool m_bHadRules;
    std::chrono::steady_clock::time_point m_tLastShownEvent;
    bool m_bPaceAnchored;
    int64_t m_llPaceFirstPts;
    std::chrono::steady_clock::time_point m_tPaceStart;
};

}  // namespace palvex

#endif
