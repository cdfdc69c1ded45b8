// A GA/T 669 decoder library for the tests: every call is noted and answers
// its scripted result (1 unless set), the record time is settable, the
// frames handed to it are kept, and a thread of its own can call the decoded
// data callback. GAT669_LACKING leaves out some entry points, GAT669_NO_INIT
// the start-up call.
#include <stdio.h>
#include <string.h>

#include <thread>
#include <vector>

#include "core/adapters/gat669api.h"
#include "fixturetally.h"

// Exports the decoder's C entry points together with a set of GatTest functions that steer and
// question them. Most decoder calls go through Answer, which tallies the call and then picks its
// result from what GatTestSet and GatTestFailNext have stored. Accepted video frames and
// registered callbacks are kept for GatTestFrame and GatTestFire. The engine's threads and the
// test's thread meet here, so the script, frames and callbacks are guarded by g_tLock, while the
// tally has a lock of its own.
#define FIXTURE_API extern "C" __attribute__((visibility("default")))

namespace {
CFixtureTally g_tTally;
std::mutex g_tLock;
std::map<std::string, int> g_tScript;
// Calls still to be refused, by entry point name; Answer counts each down to 0.
std::map<std::string, int> g_tFailNext;
int g_nRecordTime = 0;
std::vector<std::vector<unsigned char>> g_tFrames;
// Indexed by the library's port number, with the user pointer at the same index in g_apUser; both
// places that use the index check it against 0 to 63 first.
PFGat669DecCallBack g_apfCallBack[64];
void *g_apUser[64];

// A pending failure goes before the scripted result, and an unscripted name answers 1. After
// GatTestFailNext(name, 2) the answers run 0, 0, 1. The call is noted first, so refused calls
// count as well.
int Answer(const char *szName, int nPort)
{
    g_tTally.Note(szName, nPort);
    std::lock_guard<std::mutex> tGuard(g_tLock);
    auto itFail = g_tFailNext.find(szName);
    if (itFail != g_tFailNext.end() && itFail->second > 0) {
        itFail->second--;
        return 0;
    }
    auto it = g_tScript.find(szName);
    return it == g_tScript.end() ? 1 : it->second;
}
}  // namespace

// #name makes the tally and script key from the function's own name, so the two cannot drift
// apart.
#define ANSWER_PORT(name) \
    FIXTURE_API int name(int nPort) { return Answer(#name, nPort); }

#ifndef GAT669_NO_INIT
FIXTURE_API int GAT669_Init(void)
{
    return Answer("GAT669_Init", 0);
}
#endif
FIXTURE_API int GAT669_Clear(void)
{
    return Answer("GAT669_Clear", 0);
}
FIXTURE_API int GAT669_OpenStream(int nPort, void *, int, int)
{
    return Answer("GAT669_OpenStream", nPort);
}
FIXTURE_API int GAT669_Play(int nPort, RDX_HWND)
{
    return Answer("GAT669_Play", nPort);
}
FIXTURE_API int GAT669_InputVideoData(int nPort, const unsigned char *pData, int nLen)
{
    const int nRet = Answer("GAT669_InputVideoData", nPort);
    // A refused frame is counted but not kept, so a frame put again after a refusal appears once.
    // Answer has released g_tLock by now; the mutex is not recursive.
    if (nRet == 1) {
        std::lock_guard<std::mutex> tGuard(g_tLock);
        // The bytes are copied, since the caller may reuse its buffer for the next frame; a length
        // of 0 keeps an empty frame.
        g_tFrames.emplace_back(pData, pData + nLen);
    }
    return nRet;
}
FIXTURE_API int GAT669_InputAudioData(int nPort, const unsigned char *, int)
{
    return Answer("GAT669_InputAudioData", nPort);
}
ANSWER_PORT(GAT669_CloseStream)
FIXTURE_API int GAT669_GetSdkVersion(void)
{
    // Noted directly instead of through Answer, so a script cannot change this result.
    g_tTally.Note("GAT669_GetSdkVersion");
    return 0x669;
}
FIXTURE_API int GAT669_StartDataRecord(int nPort, const char *)
{
    return Answer("GAT669_StartDataRecord", nPort);
}
ANSWER_PORT(GAT669_StopDataRecord)
FIXTURE_API int GAT669_OpenFile(int nPort, const char *)
{
    return Answer("GAT669_OpenFile", nPort);
}
ANSWER_PORT(GAT669_CloseFile)
FIXTURE_API int GAT669_ReplaySpeed(int nPort, int nSpeed)
{
    // The tally keeps one last value per name, so the speed goes under a name of its own beside
    // the port.
    g_tTally.Note("GAT669_ReplaySpeed.speed", nSpeed);
    return Answer("GAT669_ReplaySpeed", nPort);
}
ANSWER_PORT(GAT669_OneByOne)
ANSWER_PORT(GAT669_OneByOneBegin)
ANSWER_PORT(GAT669_OneByOneEnd)
FIXTURE_API int GAT669_SetReplayPos(int nPort, int nSeconds)
{
    g_tTally.Note("GAT669_SetReplayPos.seconds", nSeconds);
    return Answer("GAT669_SetReplayPos", nPort);
}
FIXTURE_API int GAT669_GetReplayPos(int nPort)
{
    // The scripted number serves as the position itself: set to 50, it reads as 50 seconds.
    return Answer("GAT669_GetReplayPos", nPort);
}
ANSWER_PORT(GAT669_Stop)
FIXTURE_API int GAT669_SnapShot(int nPort, const char *, int)
{
    return Answer("GAT669_SnapShot", nPort);
}
FIXTURE_API int GAT669_SetAudioVolume(int nPort, int)
{
    return Answer("GAT669_SetAudioVolume", nPort);
}
ANSWER_PORT(GAT669_ReSetBuffer)

#ifndef GAT669_LACKING
FIXTURE_API int GAT669_ChangePlayWnd(int nPort, RDX_HWND)
{
    return Answer("GAT669_ChangePlayWnd", nPort);
}
FIXTURE_API int GAT669_SetDecCallBack(int nPort, PFGat669DecCallBack pfCallBack, void *pUser)
{
    const int nRet = Answer("GAT669_SetDecCallBack", nPort);
    // Only an accepted registration replaces the stored pair; a null callback clears the slot, and
    // GatTestFire then returns 0.
    if (nRet == 1 && nPort >= 0 && nPort < 64) {
        std::lock_guard<std::mutex> tGuard(g_tLock);
        g_apfCallBack[nPort] = pfCallBack;
        g_apUser[nPort] = pUser;
    }
    return nRet;
}
FIXTURE_API int GAT669_GetLastError(char *szText, int nCapacity)
{
    g_tTally.Note("GAT669_GetLastError");
    // A fixed text and code that the tests look for in the engine's log; snprintf cuts the text to
    // the caller's capacity.
    snprintf(szText, static_cast<size_t>(nCapacity), "%s", "no record time");
    return 17;
}
FIXTURE_API int GAT669_Pause(int nPort, int nPause)
{
    g_tTally.Note("GAT669_Pause.pause", nPause);
    return Answer("GAT669_Pause", nPort);
}
FIXTURE_API int GAT669_GetRecordTime(int nPort)
{
    g_tTally.Note("GAT669_GetRecordTime", nPort);
    std::lock_guard<std::mutex> tGuard(g_tLock);
    // The result is a time, not a success flag, so it comes from GatTestSetRecordTime and is 0
    // until that is called.
    return g_nRecordTime;
}
FIXTURE_API int GAT669_SetAudioMute(int nPort, int)
{
    return Answer("GAT669_SetAudioMute", nPort);
}
FIXTURE_API int GAT669_SetStreamOpenMode(int nPort, int nMode)
{
    g_tTally.Note("GAT669_SetStreamOpenMode.mode", nMode);
    return Answer("GAT669_SetStreamOpenMode", nPort);
}
FIXTURE_API int GAT669_SetZoomWnd(int nPort, RDX_HWND, RDX_RECT *, int, int)
{
    return Answer("GAT669_SetZoomWnd", nPort);
}
ANSWER_PORT(GAT669_GetBuffValue)
#endif

// ---- The tests' side ----

FIXTURE_API void GatTestSet(const char *szName, int nResult)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_tScript[szName] = nResult;
}

/* The next nTimes calls of szName answer 0, the ones after it as before. */
FIXTURE_API void GatTestFailNext(const char *szName, int nTimes)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    // Replaces what is left of an earlier count; the two do not add up.
    g_tFailNext[szName] = nTimes;
}

FIXTURE_API void GatTestSetRecordTime(int nSeconds)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_nRecordTime = nSeconds;
}

FIXTURE_API int GatTestCount(const char *szName)
{
    return g_tTally.Count(szName);
}

FIXTURE_API long GatTestLast(const char *szName)
{
    return g_tTally.Last(szName);
}

FIXTURE_API void GatTestReset(void)
{
    // The tally takes its own lock, so it is cleared before g_tLock is taken.
    g_tTally.Clear();
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_tScript.clear();
    g_tFailNext.clear();
    g_nRecordTime = 0;
    g_tFrames.clear();
}

/* The frames received so far; *pData set to a copy of frame nIndex that stays
 * valid until the next reset, its length returned (-1: no such frame). */
FIXTURE_API int GatTestFrameCount(void)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    return static_cast<int>(g_tFrames.size());
}

FIXTURE_API int GatTestFrame(int nIndex, const unsigned char **ppData)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    // -1 tells a missing frame from an empty one, whose length is 0.
    if (nIndex < 0 || nIndex >= static_cast<int>(g_tFrames.size())) {
        return -1;
    }
    *ppData = g_tFrames[static_cast<size_t>(nIndex)].data();
    return static_cast<int>(g_tFrames[static_cast<size_t>(nIndex)].size());
}

/* Calls the callback registered for nPort from a thread of the library's,
 * naming the port nSaid; returns 0 when none is registered. */
FIXTURE_API int GatTestFire(int nPort, int nSaid, int nKind, const unsigned char *pBuf, int nSize)
{
    PFGat669DecCallBack pf = nullptr;
    void *pUser = nullptr;
    {
        // The pair is copied under the lock and called without it, so a callback may enter this
        // library again without waiting on itself.
        std::lock_guard<std::mutex> tGuard(g_tLock);
        if (nPort < 0 || nPort >= 64 || g_apfCallBack[nPort] == nullptr) {
            return 0;
        }
        pf = g_apfCallBack[nPort];
        pUser = g_apUser[nPort];
    }
    TGat669FrameInfo tInfo{};
    tInfo.nKind = nKind;
    // Kind 0 is sound, and its three values arrive at the user as height 8000, width 16 and frame
    // rate 1. The other kinds are pictures of 352 by 288 at rate 25 with time stamp 40000.
    if (nKind == 0) {
        tInfo.anValue[0] = 8000;
        tInfo.anValue[1] = 16;
        tInfo.anValue[2] = 1;
    } else {
        tInfo.anValue[0] = 1;
        tInfo.anValue[1] = 25;
        tInfo.anValue[2] = 352;
        tInfo.anValue[3] = 288;
        tInfo.anValue[4] = 40000;
    }
    // The lambda holds its own copy of tInfo, which lives as long as the thread. The join makes
    // the call complete before the return, so a test can check the outcome at once.
    std::thread t([=]() { pf(nSaid, pBuf, nSize, &tInfo, pUser); });
    t.join();
    return 1;
}
