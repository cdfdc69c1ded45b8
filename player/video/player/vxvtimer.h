/* The render threads' pacer: one periodic timer for every player, waking each
 * registered thread (WM_USER + 1) once its own frame interval has passed. */
#ifndef RENDIX_VIDEO_PLAYER_VXVTIMER_H
#define RENDIX_VIDEO_PLAYER_VXVTIMER_H

#include <stdint.h>

#include <mutex>

#include "mmtimer.h"
#include "threadmsg.h"

#define VXV_TIMER_MAX_THREADS 64
/* Wakes a render thread: to draw (wParam 0 from the timer, 1 for a frame
 * that asks to be drawn at once). */
#define WM_USER_RENDER (WM_USER + 1u)

struct TVideoTimerEntry {
    int32_t nThreadId;
    double dInterval;  /* milliseconds between frames */
    int64_t llNextTick; /* the tick count (elapsed / interval) that wakes next */
};

/* Where the ticks come from: the multimedia timer, or a test's own clock. */
struct TVideoTimerSource {
    uint32_t (*pfStart)(uint32_t uPeriod, uint32_t uResolution, PORT_TIMER_PROC pfProc, uintptr_t dwUser,
                        uint32_t fuEvent);
    int (*pfStop)(uint32_t uTimerId);
};

class CvxvVideoTimer {
public:
    CvxvVideoTimer();
    explicit CvxvVideoTimer(const TVideoTimerSource &tSource);
    ~CvxvVideoTimer();
    CvxvVideoTimer(const CvxvVideoTimer &) = delete;
    CvxvVideoTimer &operator=(const CvxvVideoTimer &) = delete;

    /* 1 when a timer of this period and resolution runs. */
    int Create(int nPeriod, int nResolution);
    /* 1 when the thread is woken every dInterval ms from now on. */
    int RegisterEx(int32_t nThreadId, double dInterval);
    /* 1 when the thread was registered. */
    int UnRegister(int32_t nThreadId);
    void Stop();

    static void TimerProc(uint32_t uTimerId, uint32_t uMsg, uintptr_t dwUser, uintptr_t dw1, uintptr_t dw2);

    int GetCount();
    /* 1 with the registered thread's entry, else 0. */
    int GetEntry(int32_t nThreadId, TVideoTimerEntry *pEntry);
    double GetElapsed();
    int GetPeriod();

private:
    void OnTick();
    void KillRunning();

    TVideoTimerSource m_tSource;
    std::mutex m_mtxCtl; /* orders Create and Stop; never held by the tick */
    std::mutex m_mtx;    /* the table, taken by the tick */
    uint32_t m_uTimerId;
    int m_nPeriod;
    int m_nResolution;
    double m_dElapsed;
    uint8_t m_byCount;
    TVideoTimerEntry m_atEntry[VXV_TIMER_MAX_THREADS];
};

extern CvxvVideoTimer g_cVideoTimer;

#endif
