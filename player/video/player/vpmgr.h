/* The video player module's manager: the 64 players with one lock each, and
 * one render thread per opened player, paced by the shared video timer. */
#ifndef RENDIX_VIDEO_PLAYER_VPMGR_H
#define RENDIX_VIDEO_PLAYER_VPMGR_H

#include <stdint.h>

#include <atomic>
#include <mutex>

#include "rdxframe.h"
#include "rdxlock.h"
#include "ulx/ulxos.h"
#include "video/player/vidplyer.h"
#include "x11window.h"

#define VP_TIMER_PERIOD 2
#define VP_TIMER_RESOLUTION 1
/* How often clean-up asks a render thread to quit, 100 ms apart. */
#define VP_QUIT_TRIES 50
#define VP_QUIT_WAIT_MS 100

/* One render thread's record. Fields the thread and the callers share are
 * atomic: the thread reads them between its own lock-taking. */
struct TVPThreadInfo {
    std::atomic<int32_t> nEmptyRender; /* renders that found no prepared surface */
    int32_t nReserved0;
    std::atomic<int32_t> nState; /* 1 idle or waiting, 0 after a draw */
    int32_t anReserved[2];
    int32_t nFrameRate; /* the rate the timer registration was made for */
    ULX_TASK_HANDLE hThread;
    std::atomic<uint32_t> dwThreadId;
    std::atomic<int32_t> bEnded; /* 1 while no render thread runs */
    std::atomic<int32_t> bOpen;
    std::atomic<int32_t> nMsgCount;
};

class CVPMgr {
public:
    CVPMgr();
    ~CVPMgr();
    CVPMgr(const CVPMgr &) = delete;
    CVPMgr &operator=(const CVPMgr &) = delete;

    int Init();
    int Uninit();

    int OpenVidPlyer(int nPlayer, TPortWnd hWnd, int nWidth, int nHeight);
    int InputAFrame(int nPlayer, __tVXFrameInfo *pFrame, int nFlag);
    int CreateShowRect(int nPlayer, int nRegion, const TPortRect *prcSrc, TPortWnd hWnd, int nShow);
    /* Releases the render devices of regions 0..5 and marks the thread
     * record closed; the thread and its registration stay. */
    int ReleaseDevices(int nPlayer);

    CRdxLock *Lock(int nPlayer) { return &m_aLock[nPlayer]; }
    CVidPlyer *Player(int nPlayer) { return &m_aPlayer[nPlayer]; }
    TVPThreadInfo *ThreadInfo(int nPlayer) { return &m_aThread[nPlayer]; }
    bool OwnsPlatform() const { return m_bOwnsPlatform.load(); }

    static void *Thread_Render(void *pParam);

private:
    void RenderLoop(int nPlayer);
    void OnRenderMessage(int nPlayer, int *pbFirstFrame, bool bLogging);
    /* Asks the thread to quit; false when it did not end in time. */
    bool StopThread(int nPlayer);

    CRdxLock m_aLock[VP_PLAYER_MAX];
    CVidPlyer m_aPlayer[VP_PLAYER_MAX];
    TVPThreadInfo m_aThread[VP_PLAYER_MAX];
    /* Held while a render thread is made and its id stored, so that the new
     * thread finds its record. */
    std::mutex m_mtxCreate;
    /* The records' frame rates, which input and open read and move. */
    std::mutex m_mtxPace;
    std::atomic<bool> m_bOwnsPlatform;
};

extern CVPMgr g_cVPMgr;

/* For the module's tests: the render thread of a player (0 when none), and
 * the module's log name. */
uint32_t VPRenderThreadId(int nPlayer);
bool VpModuleStarted(void);
/* For the engine's module table: the version text, at most nCapacity characters. */
int VpVersionText(char *pBuf, int nCapacity);
extern const char kVPLogModule[];

#endif
