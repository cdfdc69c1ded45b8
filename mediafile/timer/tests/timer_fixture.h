#ifndef MEDIAFILE_TIMER_FIXTURE_H
#define MEDIAFILE_TIMER_FIXTURE_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ulx/ulxtypes.h"

/* A millisecond tick that the test moves. */
struct TFakeClock {
    std::atomic<u32> dwNow{1000};
    static u32 Tick(void *pCtx) { return static_cast<TFakeClock *>(pCtx)->dwNow.load(); }
};

/* Records the handler calls: owner and lateness, in call order. */
struct TCallLog {
    std::mutex tLock;
    std::vector<std::pair<void *, u32>> atCalls;
    void Add(void *pOwner, u32 dwLate)
    {
        std::lock_guard<std::mutex> t(tLock);
        atCalls.push_back({pOwner, dwLate});
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> t(tLock);
        return atCalls.size();
    }
    std::vector<std::pair<void *, u32>> Calls()
    {
        std::lock_guard<std::mutex> t(tLock);
        return atCalls;
    }
};

/* First of n consecutive loopback UDP ports this process now holds (closed
 * by ReleasePorts). */
u16 HoldPorts(u32 dwCount, std::vector<int> *panSocks);
void ReleasePorts(std::vector<int> *panSocks);
/* Sends bytes to 127.0.0.1:wPort from a socket of another program (python3). */
bool SendForeign(u16 wPort, const std::string &strPythonBytes);
/* The local addresses `ss` lists for UDP sockets on wPort. */
std::vector<std::string> LocalAddressesOf(u16 wPort);

#endif
