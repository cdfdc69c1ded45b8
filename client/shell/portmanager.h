/*
 * Hands out blocks of free local ports for the streams the decoding SDK
 * receives. Every client process of the user shares two tables with the
 * others (which ports are taken, and when each was last handed out), so that
 * no two processes hand out the same block and no port is handed out again
 * within 30 seconds.
 */
#ifndef SCENARA_PORTMANAGER_H
#define SCENARA_PORTMANAGER_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "portshm.h"

class CPortManager {
public:
    // The tick source (milliseconds, 32 bits); tests inject their own.
    typedef std::function<uint32_t()> TTickSource;

    explicit CPortManager(TTickSource fnTick = TTickSource());
    virtual ~CPortManager();

    // Attaches the shared tables; bEnableTime 1 keeps the 30-second rule and
    // starts the cleaner and publisher threads.
    void Init(int bEnableTime);
    // Start of four free ports at or above wStart; wStart when none is left.
    uint16_t GetFreePort4(uint16_t wStart);
    // One free port at or above wStart; wStart when none is left.
    uint16_t GetFreePort(uint16_t wStart);
    void UpdatePortTime(uint16_t wPort, uint32_t dwTick);
    // Marks wCount ports from wPort free for every process.
    void ReleasePorts(uint16_t wPort, uint16_t wCount);
    // Ends the two threads; they stop at once.
    void Stop();
    // Stop, then leaves the shared tables (the last process removes them);
    // later calls work on this process's own tables.
    void Close();
    // The search behind the getters: a window of wCount ports from wStart,
    // moving on by 2 or by 100 (more for windows of 100 and over).
    bool FindFreePorts(uint16_t *pwStart, uint16_t wStart, uint16_t wCount, bool bStep2);

private:
    enum { PORT_COUNT = CPortShm::PORT_COUNT, REUSE_MS = 30000 };

    uint32_t Tick() const { return m_fnTick(); }
    bool IsWindowFree(uint32_t dwBegin, uint32_t dwCount, uint32_t dwNow);
    void UpdatePortTimeLocked(uint16_t wPort, uint32_t dwTick);
    void RefreshTimeTable();
    void PublishTimes(const std::map<uint16_t, uint32_t> &mapTimes);
    // Sleeps nTenths x 100 ms; false once the flag is cleared.
    bool SleepWhile(const std::atomic<bool> &bRun, int nTenths);
    void CleanerLoop();
    void PublisherLoop();

    TTickSource m_fnTick;
    std::vector<uint8_t> m_vecPortUsed;
    std::vector<uint32_t> m_vecPortTime;
    CPortShm m_tShm;
    uint16_t m_wLastPort4 = 0;
    uint16_t m_wLastPort = 0;
    bool m_bTrackTime = false;
    std::map<uint16_t, uint32_t> m_mapPortTime;  // ports this process handed out
    std::mutex m_tLock;                          // the manager's lock
    std::mutex m_tTimeLock;                      // guards m_vecPortTime
    std::thread m_tCleaner;
    std::thread m_tPublisher;
    std::atomic<bool> m_bCleanerRun{false};
    std::atomic<bool> m_bPublisherRun{false};
    std::mutex m_tWakeLock;
    std::condition_variable m_tWake;
};

#endif
