/*
 * Paces registered threads from one periodic timer. Each tick adds the period to a shared elapsed
 * time and posts WM_USER_RENDER to the threads whose own interval boundary has been crossed.
 * Create and Stop are serialised by m_mtxCtl, while the table and the clock are guarded by m_mtx,
 * which the tick takes too. Starting a different timer or stopping clears the table, so threads
 * register after Create and register again after such a change.
 */
#include "vxvtimer.h"

#include <math.h>
#include <string.h>

#include "rdxlog.h"

namespace {
const char kLogModule[] = "VideoPlayer";
const TVideoTimerSource kMultimediaTimer = {timeSetEvent, timeKillEvent};
} // namespace

CvxvVideoTimer g_cVideoTimer;

CvxvVideoTimer::CvxvVideoTimer() : CvxvVideoTimer(kMultimediaTimer) {}

CvxvVideoTimer::CvxvVideoTimer(const TVideoTimerSource &tSource)
    : m_tSource(tSource), m_uTimerId(0), m_nPeriod(0), m_nResolution(0), m_dElapsed(0), m_byCount(0)
{
    memset(m_atEntry, 0, sizeof(m_atEntry));
}

CvxvVideoTimer::~CvxvVideoTimer()
{
    // TimerProc turns its user value back into this object, so the timer has to be gone before the
    // members are.
    Stop();
}

// The tick takes m_mtx, so the timer is killed (which waits for a running
// tick) without holding it.
void CvxvVideoTimer::KillRunning()
{
    uint32_t uId;
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        uId = m_uTimerId;
    }
    if (uId != 0) {
        m_tSource.pfStop(uId);
    }
    // With the timer gone no tick can add to these values, so a later Create starts from elapsed
    // time 0 and an empty table.
    std::lock_guard<std::mutex> lk(m_mtx);
    m_uTimerId = 0;
    m_nPeriod = 0;
    m_nResolution = 0;
    m_dElapsed = 0;
    m_byCount = 0;
    memset(m_atEntry, 0, sizeof(m_atEntry));
}

int CvxvVideoTimer::Create(int nPeriod, int nResolution)
{
    // The resolution is tested first, which also keeps the remainder from dividing by zero. The
    // period must be a whole multiple: 10 with resolution 3 leaves 1 and is refused. A refused
    // call leaves a running timer as it was.
    if (nResolution <= 0 || nPeriod < nResolution || nPeriod % nResolution != 0) {
        return 0;
    }
    std::lock_guard<std::mutex> lkCtl(m_mtxCtl);
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        // The same settings keep the timer, its elapsed time and the registered threads.
        if (m_uTimerId != 0 && m_nPeriod == nPeriod && m_nResolution == nResolution) {
            return 1;
        }
    }
    KillRunning();
    {
        // Set before the first tick can come.
        std::lock_guard<std::mutex> lk(m_mtx);
        m_nPeriod = nPeriod;
        m_nResolution = nResolution;
    }
    // m_mtx is free here because a tick may come before the id is stored; m_mtxCtl is still held,
    // so no Stop can slip in between and miss the new id.
    uint32_t uId = m_tSource.pfStart(static_cast<uint32_t>(nPeriod), static_cast<uint32_t>(nResolution),
                                     &CvxvVideoTimer::TimerProc, reinterpret_cast<uintptr_t>(this), TIME_PERIODIC);
    // The id is still 0, so this only takes back the period and resolution set above.
    if (uId == 0) {
        KillRunning();
        return 0;
    }
    std::lock_guard<std::mutex> lk(m_mtx);
    m_uTimerId = uId;
    return 1;
}

int CvxvVideoTimer::RegisterEx(int32_t nThreadId, double dInterval)
{
    std::lock_guard<std::mutex> lk(m_mtx);
    int nFound = -1;
    for (int i = 0; i < m_byCount; ++i) {
        if (m_atEntry[i].nThreadId == nThreadId) {
            nFound = i;
            break;
        }
    }
    // A full table still lets a registered thread change its interval; a
    // non-positive interval has no tick to wake on.
    if ((nFound < 0 && m_byCount >= VXV_TIMER_MAX_THREADS) || !(dInterval > 0) || dInterval < m_nPeriod) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> threadnum: %d; delay: %lf->%lf", nThreadId, __func__,
                    m_byCount, dInterval, static_cast<double>(m_nPeriod));
        return 0;
    }
    RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]<%s> delay: %lf", nThreadId, __func__, dInterval);
    if (nFound < 0) {
        nFound = m_byCount++;
        m_atEntry[nFound].nThreadId = nThreadId;
    }
    m_atEntry[nFound].dInterval = dInterval;
    // Boundaries are counted from elapsed time 0, not from the registration. At 100 ms with an
    // interval of 40, trunc(2.5) + 1 gives 3, so the first wake comes at 120 ms, after 20 ms
    // instead of 40.
    m_atEntry[nFound].llNextTick = static_cast<int64_t>(trunc(m_dElapsed / dInterval)) + 1;
    return 1;
}

int CvxvVideoTimer::UnRegister(int32_t nThreadId)
{
    std::lock_guard<std::mutex> lk(m_mtx);
    for (int i = 0; i < m_byCount; ++i) {
        if (m_atEntry[i].nThreadId == nThreadId) {
            // Closes the gap so that the entries in use stay at 0 to m_byCount - 1, which every
            // loop here relies on.
            memmove(&m_atEntry[i], &m_atEntry[i + 1], sizeof(m_atEntry[0]) * static_cast<size_t>(m_byCount - i - 1));
            --m_byCount;
            memset(&m_atEntry[m_byCount], 0, sizeof(m_atEntry[0]));
            return 1;
        }
    }
    return 0;
}

void CvxvVideoTimer::Stop()
{
    std::lock_guard<std::mutex> lkCtl(m_mtxCtl);
    KillRunning();
}

void CvxvVideoTimer::TimerProc(uint32_t uTimerId, uint32_t uMsg, uintptr_t dwUser, uintptr_t dw1, uintptr_t dw2)
{
    (void)uTimerId;
    (void)uMsg;
    (void)dw1;
    (void)dw2;
    reinterpret_cast<CvxvVideoTimer *>(dwUser)->OnTick();
}

void CvxvVideoTimer::OnTick()
{
    std::lock_guard<std::mutex> lk(m_mtx);
    m_dElapsed += m_nPeriod;
    for (int i = 0; i < m_byCount; ++i) {
        TVideoTimerEntry &e = m_atEntry[i];
        // Dividing the total elapsed time keeps rounding from adding up. With a period of 10 and
        // an interval of 33.3, the wakes fall at 40, 70 and 100 ms.
        int64_t llTick = static_cast<int64_t>(trunc(m_dElapsed / e.dInterval));
        if (llTick >= e.llNextTick) {
            e.llNextTick = llTick + 1;
            // Posted under m_mtx, so once UnRegister has returned no tick posts to that thread;
            // messages already queued can still arrive.
            PostThreadMessage(static_cast<uint32_t>(e.nThreadId), WM_USER_RENDER, 0, 0);
        }
    }
}

int CvxvVideoTimer::GetCount()
{
    std::lock_guard<std::mutex> lk(m_mtx);
    return m_byCount;
}

int CvxvVideoTimer::GetEntry(int32_t nThreadId, TVideoTimerEntry *pEntry)
{
    std::lock_guard<std::mutex> lk(m_mtx);
    for (int i = 0; i < m_byCount; ++i) {
        if (m_atEntry[i].nThreadId == nThreadId) {
            // A null pEntry turns the call into a plain test of whether the thread is registered.
            if (pEntry != nullptr) {
                *pEntry = m_atEntry[i];
            }
            return 1;
        }
    }
    return 0;
}

double CvxvVideoTimer::GetElapsed()
{
    std::lock_guard<std::mutex> lk(m_mtx);
    return m_dElapsed;
}

int CvxvVideoTimer::GetPeriod()
{
    std::lock_guard<std::mutex> lk(m_mtx);
    return m_nPeriod;
}
