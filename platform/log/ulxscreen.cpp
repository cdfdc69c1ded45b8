// The screen of the log: the console hook and the test tap.
#include "log/ulxscreen.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<PFUlxScreenWrite> g_pfWrite{nullptr};
std::atomic<PFUlxScreenConnected> g_pfConnected{nullptr};

// The tap is called under its lock, so removing it waits for a call in progress.
std::mutex g_tTapLock;
PFUlxScreenTap g_pfTap = nullptr;
void *g_pTapCtx = nullptr;
std::atomic<bool> g_bTapAsClient{false};
// Whether a tap may be set: without one the task does not take the tap's lock for every line.
std::atomic<bool> g_bTapSet{false};
}  // namespace

void UlxLogSetScreenOut(PFUlxScreenWrite pfWrite, PFUlxScreenConnected pfConnected)
{
    g_pfWrite = pfWrite;
    g_pfConnected = pfConnected;
}

void UlxLogSetScreenTap(PFUlxScreenTap pfTap, void *pCtx, BOOL bAsClient)
{
    std::lock_guard<std::mutex> g(g_tTapLock);
    g_pfTap = pfTap;
    g_pTapCtx = pCtx;
    g_bTapSet = pfTap != nullptr;
    g_bTapAsClient = pfTap != nullptr && bAsClient;
}

void UlxScreenWrite(const char *szText, u32 dwLen)
{
    if (szText == nullptr) {
        return;
    }
    PFUlxScreenWrite pfWrite = g_pfWrite.load();
    if (pfWrite != nullptr) {
        pfWrite(szText, dwLen);
    }
    if (!g_bTapSet.load()) {
        return;
    }
    std::lock_guard<std::mutex> g(g_tTapLock);
    if (g_pfTap != nullptr) {
        g_pfTap(szText, dwLen, g_pTapCtx);
    }
}

BOOL UlxScreenClientConnected(void)
{
    if (g_bTapAsClient) {
        return TRUE;
    }
    PFUlxScreenConnected pf = g_pfConnected.load();
    return pf != nullptr && pf() ? TRUE : FALSE;
}
