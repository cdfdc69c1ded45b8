/*
 * Gives each timer a thread running TimerLoop, and keeps a table from ids to timers. timeSetEvent
 * starts the thread and enters the timer; timeKillEvent takes it out, sets bStop and waits for the
 * thread. The table's mutex guards ids and entries, while bStop is atomic because the loop reads
 * it without that mutex.
 */
#include "mmtimer.h"

#include <errno.h>
#include <time.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// Ticks more than this far behind are dropped.
const int64_t kMaxLagTicks = 50;

struct CMmTimer {
    uint32_t uId = 0;
    uint32_t uDelay = 0;
    PORT_TIMER_PROC pfProc = nullptr;
    uintptr_t dwUser = 0;
    bool bPeriodic = false;
    std::atomic<bool> bStop{false};
    std::thread thr;
};

struct CMmTimerTable {
    std::mutex mtx;
    uint32_t uLastId = 0;
    std::map<uint32_t, std::shared_ptr<CMmTimer>> mapTimers;
};

// Never freed: a timer may be killed from a static object's destructor.
CMmTimerTable &Table()
{
    static CMmTimerTable *s_pTable = new CMmTimerTable;
    return *s_pTable;
}

int64_t ToNs(const timespec &t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec FromNs(int64_t n)
{
    timespec t;
    t.tv_sec = static_cast<time_t>(n / 1000000000);
    t.tv_nsec = static_cast<long>(n % 1000000000);
    return t;
}

int64_t NowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return ToNs(t);
}

void TimerLoop(CMmTimer *p)
{
    const int64_t nPeriod = static_cast<int64_t>(p->uDelay) * 1000000;
    int64_t nNext = NowNs() + nPeriod;
    while (!p->bStop.load()) {
        timespec tDue = FromNs(nNext);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tDue, nullptr) == EINTR) {
        }
        if (p->bStop.load()) {
            break;
        }
        p->pfProc(p->uId, 0, p->dwUser, 0, 0);
        if (!p->bPeriodic) {
            break;
        }
        nNext += nPeriod;
        int64_t nNow = NowNs();
        // With a 10 ms period the limit is 500 ms: a tick 500 ms late still fires at once, one 501
        // ms late is moved to 10 ms from now.
        if (nNow - nNext > kMaxLagTicks * nPeriod) {
            nNext = nNow + nPeriod;
        }
    }
}
} // namespace

uint32_t timeSetEvent(uint32_t uDelay, uint32_t uResolution, PORT_TIMER_PROC pfProc, uintptr_t dwUser,
                      uint32_t fuEvent)
{
    (void)uResolution;
    if (uDelay == 0 || pfProc == nullptr) {
        return 0;
    }
    auto p = std::make_shared<CMmTimer>();
    p->uDelay = uDelay;
    p->pfProc = pfProc;
    p->dwUser = dwUser;
    p->bPeriodic = (fuEvent & TIME_PERIODIC) != 0;
    CMmTimerTable &t = Table();
    // Held until the entry is in the table, so a callback that kills its own id at once waits and
    // then finds it.
    std::lock_guard<std::mutex> lk(t.mtx);
    do {
        // After 4294967295 the counter wraps to 0, the failure value, so 0 and ids still in the
        // table are passed over.
        p->uId = ++t.uLastId;
    } while (p->uId == 0 || t.mapTimers.count(p->uId) != 0);
    try {
        // The thread holds its own reference: a one-shot timer may end before anyone kills it.
        p->thr = std::thread([p] { TimerLoop(p.get()); });
    } catch (...) {
        return 0;
    }
    t.mapTimers[p->uId] = p;
    return p->uId;
}

int timeKillEvent(uint32_t uTimerId)
{
    std::shared_ptr<CMmTimer> p;
    {
        CMmTimerTable &t = Table();
        std::lock_guard<std::mutex> lk(t.mtx);
        auto it = t.mapTimers.find(uTimerId);
        if (it == t.mapTimers.end()) {
            return MMSYSERR_INVALPARAM;
        }
        p = it->second;
        // Erasing under the lock leaves one caller to join; a second kill gets
        // MMSYSERR_INVALPARAM.
        t.mapTimers.erase(it);
    }
    // The mutex is released by now, since the callback being waited for may itself set or kill
    // timers. The thread's sleep is not cut short, so the join can last for the rest of the delay.
    p->bStop.store(true);
    if (p->thr.get_id() == std::this_thread::get_id()) {
        // A thread cannot join itself; its captured reference keeps the timer alive until
        // TimerLoop returns.
        p->thr.detach();
    } else {
        p->thr.join();
    }
    return TIMERR_NOERROR;
}
