/*
 * Finds runs of free local ports and keeps processes that share the port tables from picking the
 * same ones. A search copies the shared tables, tests window after window against them and
 * IsLocalPortInUse, and marks the one it takes. With time tracking on, stamps keep recently used
 * ports out of the search; one thread drops this process's expired stamps and another rewrites the
 * remaining ones to the shared table. Locks nest in the order m_tLock, shared lock, m_tTimeLock.
 */
#include "portmanager.h"

#include <stdlib.h>
#include <string.h>

#include "clientlog.h"
#include "nettables.h"
#include "tickcount.h"

CPortManager::CPortManager(TTickSource fnTick)
    : m_fnTick(fnTick ? fnTick : TTickSource(GetTickCount)), m_vecPortUsed(PORT_COUNT, 0), m_vecPortTime(PORT_COUNT, 0)
{
}

CPortManager::~CPortManager()
{
    Stop();
    m_tShm.Detach();
}

void CPortManager::Init(int bEnableTime)
{
    m_wLastPort4 = 0;
    m_wLastPort = 0;
    if (!m_tShm.Attach()) {
        SCENARA_LOG(2, "shared port tables unavailable, working alone\n");
    }
    m_bTrackTime = bEnableTime == 1;
    // The joinable test keeps a repeated Init from assigning over a running thread, which would
    // terminate the process. The flags are set before the threads start, or a loop could end after
    // its first pass.
    if (m_bTrackTime && !m_tCleaner.joinable()) {
        m_bCleanerRun = true;
        m_bPublisherRun = true;
        m_tCleaner = std::thread(&CPortManager::CleanerLoop, this);
        m_tPublisher = std::thread(&CPortManager::PublisherLoop, this);
    }
}

void CPortManager::Stop()
{
    {
        // The flags change under the mutex that SleepWhile waits with; otherwise a loop that had
        // just tested its flag could miss the notification and sleep out its full time.
        std::lock_guard<std::mutex> tGuard(m_tWakeLock);
        m_bCleanerRun = false;
        m_bPublisherRun = false;
    }
    m_tWake.notify_all();
    if (m_tCleaner.joinable()) {
        m_tCleaner.join();
    }
    if (m_tPublisher.joinable()) {
        m_tPublisher.join();
    }
}

void CPortManager::Close()
{
    // The threads are joined before m_tLock is taken, because both loops need that lock to finish
    // a pass.
    Stop();
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_tShm.Detach();
}

bool CPortManager::IsWindowFree(uint32_t dwBegin, uint32_t dwCount, uint32_t dwNow)
{
    // Port p sits at index p - 1. This pass only reads memory, so a window with a marked port is
    // refused before IsLocalPortInUse is called at all.
    for (uint32_t p = dwBegin; p < dwBegin + dwCount; p++) {
        if (m_vecPortUsed[p - 1] != 0) {
            return false;
        }
    }
    for (uint32_t p = dwBegin; p < dwBegin + dwCount; p++) {
        if (IsLocalPortInUse(static_cast<uint16_t>(p))) {
            return false;
        }
        if (m_bTrackTime) {
            std::lock_guard<std::mutex> tGuard(m_tTimeLock);
            // The 64-bit difference also works for a stamp later than dwNow: now 1000 and stamp
            // 1500 give 500, where a 32-bit unsigned subtraction would give a huge number.
            if (llabs(static_cast<long long>(dwNow) - static_cast<long long>(m_vecPortTime[p - 1])) <= REUSE_MS) {
                return false;
            }
        }
    }
    return true;
}

bool CPortManager::FindFreePorts(uint16_t *pwStart, uint16_t wStart, uint16_t wCount, bool bStep2)
{
    if (pwStart == nullptr || wStart == 0 || wCount == 0) {
        return false;
    }
    // The shared lock spans search and marking, so two processes never take
    // the same window.
    m_tShm.Lock();
    if (m_tShm.IsAttached()) {
        memcpy(m_vecPortUsed.data(), m_tShm.UsedTable(), PORT_COUNT);
        std::lock_guard<std::mutex> tGuard(m_tTimeLock);
        memcpy(m_vecPortTime.data(), m_tShm.TimeTable(), PORT_COUNT * sizeof(uint32_t));
    } else {
        // Without the shared table, marks from earlier searches are dropped here, which leaves
        // IsLocalPortInUse and the stamps to decide.
        memset(m_vecPortUsed.data(), 0, PORT_COUNT);
    }
    const uint32_t dwNow = Tick();
    uint32_t dwBegin = wStart;
    bool bFound = false;
    while (dwBegin + wCount <= PORT_COUNT) {
        if (IsWindowFree(dwBegin, wCount, dwNow)) {
            bFound = true;
            break;
        }
        // The step grows with the window: 4 ports move from 5000 to 5100, while 250 ports move by
        // 300, past the whole refused window.
        dwBegin += bStep2 ? 2 : 100 + (wCount / 100) * 100;
    }
    if (bFound) {
        *pwStart = static_cast<uint16_t>(dwBegin);
        memset(&m_vecPortUsed[dwBegin - 1], 1, wCount);
        if (m_tShm.IsAttached()) {
            memset(m_tShm.UsedTable() + dwBegin - 1, 1, wCount);
        }
    }
    m_tShm.Unlock();
    return bFound;
}

uint16_t CPortManager::GetFreePort4(uint16_t wStart)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    uint16_t wPort = 0;
    if (!FindFreePorts(&wPort, wStart, 4, false)) {
        // Callers have no error path: they get the start port, as ever.
        SCENARA_LOG(2, "no 4 free ports from %u, handing out %u\n", wStart, wStart);
        wPort = wStart;
    }
    m_wLastPort4 = wPort;
    if (m_bTrackTime) {
        UpdatePortTimeLocked(wPort, Tick());
    }
    return wPort;
}

uint16_t CPortManager::GetFreePort(uint16_t wStart)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    uint16_t wPort = 0;
    if (!FindFreePorts(&wPort, wStart, 1, false)) {
        SCENARA_LOG(2, "no free port from %u, handing out %u\n", wStart, wStart);
        wPort = wStart;
    }
    m_wLastPort = wPort;
    return wPort;
}

void CPortManager::UpdatePortTime(uint16_t wPort, uint32_t dwTick)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    UpdatePortTimeLocked(wPort, dwTick);
}

void CPortManager::UpdatePortTimeLocked(uint16_t wPort, uint32_t dwTick)
{
    if (wPort == 0) {
        return;
    }
    // Refreshing comes first, since doing it after the writes below would put the shared table's
    // older value back over the new stamp.
    RefreshTimeTable();
    m_mapPortTime[wPort] = dwTick;
    {
        std::lock_guard<std::mutex> tGuard(m_tTimeLock);
        m_vecPortTime[wPort - 1] = dwTick;
    }
    PublishTimes({{wPort, dwTick}});
}

void CPortManager::RefreshTimeTable()
{
    if (!m_tShm.IsAttached()) {
        return;
    }
    m_tShm.Lock();
    {
        std::lock_guard<std::mutex> tGuard(m_tTimeLock);
        memcpy(m_vecPortTime.data(), m_tShm.TimeTable(), PORT_COUNT * sizeof(uint32_t));
    }
    m_tShm.Unlock();
}

// Each process writes the stamps of the ports it handed out.
void CPortManager::PublishTimes(const std::map<uint16_t, uint32_t> &mapTimes)
{
    if (!m_tShm.IsAttached()) {
        return;
    }
    m_tShm.Lock();
    for (const auto &t : mapTimes) {
        m_tShm.TimeTable()[t.first - 1] = t.second;
    }
    m_tShm.Unlock();
}

// Clears only the used marks. The stamps stay, so with tracking on a stamped port is still refused
// until REUSE_MS has passed.
void CPortManager::ReleasePorts(uint16_t wPort, uint16_t wCount)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (wPort == 0 || !m_tShm.IsAttached()) {
        return;
    }
    // The end is exclusive and kept in 32 bits: 65530 plus 10 is 65540, which 16 bits can't hold.
    // The limit of PORT_COUNT + 1 still lets the last table entry be cleared.
    uint32_t dwEnd = static_cast<uint32_t>(wPort) + wCount;
    if (dwEnd > PORT_COUNT + 1u) {
        dwEnd = PORT_COUNT + 1u;
    }
    m_tShm.Lock();
    for (uint32_t p = wPort; p < dwEnd; p++) {
        m_tShm.UsedTable()[p - 1] = 0;
        m_vecPortUsed[p - 1] = 0;
    }
    m_tShm.Unlock();
}

bool CPortManager::SleepWhile(const std::atomic<bool> &bRun, int nTenths)
{
    std::unique_lock<std::mutex> tGuard(m_tWakeLock);
    // Waits in units of 100 ms, so 300 means 30 seconds and 50 means 5. The predicate ends the
    // wait early once Stop clears the flag and ignores spurious wake-ups.
    m_tWake.wait_for(tGuard, std::chrono::milliseconds(100) * nTenths, [&bRun] { return !bRun.load(); });
    return bRun.load();
}

void CPortManager::CleanerLoop()
{
    do {
        // The guard's scope ends with the loop body, before the while condition runs, so m_tLock
        // is free during the sleep.
        std::lock_guard<std::mutex> tGuard(m_tLock);
        const uint32_t dwNow = Tick();
        for (auto it = m_mapPortTime.begin(); it != m_mapPortTime.end();) {
            if (llabs(static_cast<long long>(dwNow) - static_cast<long long>(it->second)) > REUSE_MS) {
                it = m_mapPortTime.erase(it);
            } else {
                ++it;
            }
        }
    } while (SleepWhile(m_bCleanerRun, 300));
}

void CPortManager::PublisherLoop()
{
    do {
        std::map<uint16_t, uint32_t> mapTimes;
        {
            std::lock_guard<std::mutex> tGuard(m_tLock);
            // Works on a copy, so that callers asking for ports aren't held up by m_tLock while
            // this thread waits for the shared lock.
            mapTimes = m_mapPortTime;
        }
        if (!mapTimes.empty()) {
            RefreshTimeTable();
            {
                // The refresh has just replaced the whole local table, so this process's own
                // stamps are laid over it again before they are published.
                std::lock_guard<std::mutex> tGuard(m_tTimeLock);
                for (const auto &t : mapTimes) {
                    m_vecPortTime[t.first - 1] = t.second;
                }
            }
            PublishTimes(mapTimes);
        }
    } while (SleepWhile(m_bPublisherRun, 50));
}
