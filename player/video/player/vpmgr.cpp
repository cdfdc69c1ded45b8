// The players' manager: opening with the window sweep, input with pacing,
// the render threads and the module's start and clean-up.
#include "video/player/vpmgr.h"

#include <errno.h>
#include <string.h>

#include "core/api/rdxengine.h"
#include "rdxlog.h"
#include "threadmsg.h"
#include "ulx/ulxbase.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxtelnet.h"
#include "video/player/vppacing.h"
#include "video/player/vxvtimer.h"

// Runs up to one render thread per player. An open checks the picture size and slot, takes the
// window away from its earlier users, opens the player, starts its thread if there is none and
// registers that thread with the shared timer. Input hands a frame to the player and adjusts the
// pacing; the thread draws when a WM_USER_RENDER message reaches it. Player state is guarded by
// the per-player locks, thread start by m_mtxCreate and the frame rates by m_mtxPace. Clean-up
// stops the threads before it deletes the players.
const char kVPLogModule[] = "VideoPlayer";

CVPMgr g_cVPMgr;

namespace {
const char kUlxModuleName[] = "VOVerAziza";
// Never registered: the engine registers itself; unregistering this name fails and is logged.
const char kPlayerModule[] = "libvezoduzurivez.so";
const unsigned kTelnetPort = 2520;
const unsigned kMaxNodes = 512;
const unsigned kMaxDispatch = 1024;
const uint32_t kRenderPriority = 15;
const int kMaxWidth = 6112;
const int kMaxHeight = 4096;

// Both sides must be even as well as in range: the 4:2:0 frames taken by input hold chroma at half
// size each way. 1920x1080 passes, 1921x1080 and 0x1080 do not.
bool PictureSizeOk(int nWidth, int nHeight)
{
    return nWidth >= 1 && nWidth <= kMaxWidth && nHeight >= 1 && nHeight <= kMaxHeight && nWidth % 2 == 0 &&
           nHeight % 2 == 0;
}

// Overwrites the handle without closing it, so a record must not own a running thread when this is
// called. StopThread is what closes the handle.
void ClearRecord(TVPThreadInfo *pt)
{
    pt->nEmptyRender = 0;
    pt->nReserved0 = 0;
    pt->nState = 1;
    pt->anReserved[0] = pt->anReserved[1] = 0;
    pt->nFrameRate = VP_DEFAULT_FRAME_RATE;
    pt->hThread = nullptr;
    pt->dwThreadId = 0;
    pt->bEnded = 0;
    pt->bOpen = 0;
    pt->nMsgCount = 0;
}
}  // namespace

CVPMgr::CVPMgr() : m_aThread(), m_bOwnsPlatform(false)
{
    for (TVPThreadInfo &t : m_aThread) {
        ClearRecord(&t);
    }
}

CVPMgr::~CVPMgr() {}

int CVPMgr::Init()
{
    // The platform may already be running for another module. Only a successful start here sets
    // m_bOwnsPlatform, and Uninit shuts the platform down only with that flag set.
    if (!IsUlxInitd()) {
        if (UlxInit(FALSE, kTelnetPort, kUlxModuleName, kMaxNodes, kMaxDispatch)) {
            UlxSetPrompt(kUlxModuleName);
            m_bOwnsPlatform = true;
        }
    }
    std::lock_guard<std::mutex> tGuard(m_mtxCreate);
    for (TVPThreadInfo &t : m_aThread) {
        ClearRecord(&t);
    }
    return 0;
}

// Posts WM_QUIT and waits, up to 50 times at 100 ms, so a stuck thread holds clean-up for about 5
// seconds. The player's lock is not held meanwhile: the render thread takes it to draw and could
// not reach its next message otherwise.
bool CVPMgr::StopThread(int nPlayer)
{
    TVPThreadInfo &t = m_aThread[nPlayer];
    bool bEnded = t.bEnded.load() != 0;
    for (int i = 0; i < VP_QUIT_TRIES && !bEnded; ++i) {
        PostThreadMessage(t.dwThreadId.load(), WM_QUIT, 0, 0);
        bEnded = UlxOsThreadWait(t.hThread, VP_QUIT_WAIT_MS) || t.bEnded.load() != 0;
    }
    if (!bEnded) {
        // A thread cannot be ended safely from outside: it is left to finish
        // on its own and forgotten here.
        RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "[%d]<%s> render thread %u did not quit, given up", nPlayer,
                    "CVPMgr::Uninit", t.dwThreadId.load());
    }
    // InputAFrame reads the handle under this lock. With the id at 0, a thread that was given up
    // fails the ownership test at the end of RenderLoop and leaves the record alone.
    CAutoLock tGuard(&m_aLock[nPlayer]);
    UlxOsThreadClose(t.hThread);
    t.hThread = nullptr;
    t.dwThreadId = 0;
    return bEnded;
}

int CVPMgr::Uninit()
{
    for (int i = 0; i < VP_PLAYER_MAX; ++i) {
        if (m_aThread[i].hThread == nullptr) {
            continue;
        }
        // The timer knows the thread by its id, which StopThread sets to 0, so the registration
        // has to go first.
        if (!g_cVideoTimer.UnRegister(static_cast<int32_t>(m_aThread[i].dwThreadId.load()))) {
            RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "g_cVideoTimer.UnRegister error!....\n");
        }
        StopThread(i);
    }
    // A second pass, begun after the quit requests for all players are through, so that a thread
    // that has ended cannot meet a deleted player.
    for (int i = 0; i < VP_PLAYER_MAX; ++i) {
        CAutoLock tGuard(&m_aLock[i]);
        if (m_aPlayer[i].IsCreated()) {
            m_aPlayer[i].Delete();
        }
    }
    if (!UlxUnregistModule(kPlayerModule)) {
        RdxPrintLog(RDX_LOG_WARN, kVPLogModule, "<%s>[L%d] UlxUnRegistModule %s fail \n", "CVPMgr::Uninit", __LINE__,
                    kPlayerModule);
    }
    // The exchange clears the flag in the same step, so a second Uninit does not quit the platform
    // again.
    if (m_bOwnsPlatform.exchange(false) && IsUlxInitd()) {
        UlxQuit();
    }
    return 0;
}

int CVPMgr::OpenVidPlyer(int nPlayer, TPortWnd hWnd, int nWidth, int nHeight)
{
    if (!PictureSizeOk(nWidth, nHeight)) {
        RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "[%d]<%s> wid*hig:%d*%d fail", nPlayer, "CVPMgr::OpenVidPlyer",
                    nWidth, nHeight);
        return VP_BAD_VALUE;
    }
    if (nPlayer < 0 || nPlayer >= VP_PLAYER_MAX) {
        return VP_SLOT_FREE;
    }
    {
        // Only the success of the call counts, as proof that the window exists; the rectangle is
        // not used. The inner scope ends the display object before any player lock is taken.
        CPortDisplay tDisplay;
        TPortRect rc;
        if (!tDisplay.GetClientRect(hWnd, &rc)) {
            return VX_SR_NO_CLIENT_RECT;
        }
    }
    {
        // An open that will fail must not take the window from its owner.
        CAutoLock tGuard(&m_aLock[nPlayer]);
        if (!m_aPlayer[nPlayer].IsCreated()) {
            return VP_SLOT_FREE;
        }
    }
    // One window, one owner: whoever drew into it before lets go first.
    for (int i = 0; i < VP_PLAYER_MAX; ++i) {
        // Locks are taken one at a time, so two opens sweeping together cannot wait on each other.
        // The sweep includes the player being opened.
        CAutoLock tGuard(&m_aLock[i]);
        if (m_aPlayer[i].IsCreated()) {
            m_aPlayer[i].ReleaseByWnd(hWnd);
        }
    }

    TVPThreadInfo &t = m_aThread[nPlayer];
    int nRet = 0;
    {
        CAutoLock tGuard(&m_aLock[nPlayer]);
        // Checked again because the lock was free during the sweep and the player may have been
        // deleted since the first test.
        if (!m_aPlayer[nPlayer].IsCreated()) {
            return VP_SLOT_FREE;  // no render thread for a slot nobody holds
        }
        nRet = m_aPlayer[nPlayer].Open(hWnd, nWidth, nHeight);
        // ReleaseDevices keeps the thread, so a later open of the same player finds the handle set
        // and reuses it.
        if (t.hThread == nullptr) {
            // Held from before the thread exists until its id is stored. Thread_Render waits on
            // the same mutex before it searches for its id; without this it could search too
            // early, find nothing and exit.
            std::lock_guard<std::mutex> tCreate(m_mtxCreate);
            t.bEnded = 1;
            uint32_t dwTid = 0;
            ULX_TASK_HANDLE h = UlxTaskCreate(Thread_Render, 0, kRenderPriority, this, &dwTid);
            if (h != nullptr) {
                t.hThread = h;
                t.dwThreadId = dwTid;
                t.bEnded = 0;
            }
        }
        // From here on OnRenderMessage may draw; while this is 0 it only resets its state.
        t.bOpen = 1;
        if (t.hThread == nullptr) {
            return nRet;
        }
    }

    const int32_t nThreadId = static_cast<int32_t>(t.dwThreadId.load());
    if (!g_cVideoTimer.Create(VP_TIMER_PERIOD, VP_TIMER_RESOLUTION)) {
        RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "[%d]<%s> Timer.Create error: %d\n", nPlayer,
                    "CVPMgr::OpenVidPlyer", errno);
        return 0;
    }
    int nRate = VP_DEFAULT_FRAME_RATE;
    {
        std::lock_guard<std::mutex> tPace(m_mtxPace);
        nRate = t.nFrameRate > 0 ? t.nFrameRate : VP_DEFAULT_FRAME_RATE;
    }
    // The period is in whole milliseconds because the division is done on integers: a rate of 25
    // gives 40.0, a rate of 30 gives 33.0.
    if (!g_cVideoTimer.RegisterEx(nThreadId, static_cast<double>(1000 / nRate))) {
        RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "[%d]<%s> Timer.RegisterEx error\n", nPlayer,
                    "CVPMgr::OpenVidPlyer");
        return 0;
    }
    return nRet;
}

int CVPMgr::InputAFrame(int nPlayer, __tVXFrameInfo *pFrame, int nFlag)
{
    const int nWidth = pFrame->wWidth;
    const int nHeight = pFrame->wHeight;
    if (!PictureSizeOk(nWidth, nHeight)) {
        RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "[%d]<%s> wid*hig:%d*%d fail", nPlayer, "CVPMgr::InputAFrame",
                    nWidth, nHeight);
        return VP_BAD_VALUE;
    }
    // One luma byte per pixel plus half as much chroma: 1920x1080 needs 3110400 bytes. Even
    // 6112x4096 times 3 stays within 32 bits. A longer buffer is accepted, a shorter one is
    // refused.
    const uint32_t dwNeed = static_cast<uint32_t>(nWidth) * static_cast<uint32_t>(nHeight) * 3u / 2u;
    if (pFrame->dwDataLen < dwNeed) {
        RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "[%d]<%s> len:%d != %d*%d*1.5 fail", nPlayer,
                    "CVPMgr::InputAFrame", static_cast<int>(pFrame->dwDataLen), nWidth, nHeight);
        return VP_BAD_VALUE;
    }
    TVPThreadInfo &t = m_aThread[nPlayer];
    int nRet = 0;
    bool bThread = false;
    {
        CAutoLock tGuard(&m_aLock[nPlayer]);
        nRet = m_aPlayer[nPlayer].InputFrame(pFrame, nFlag);
        bThread = t.hThread != nullptr;
    }
    if (bThread) {
        // nFrameRate is a plain integer that an open may read at the same time, hence the mutex.
        // The player's lock is already released, so pacing does not hold up drawing.
        std::lock_guard<std::mutex> tPace(m_mtxPace);
        VpPaceRenderThread(&g_cVideoTimer, t.dwThreadId.load(), &t.nFrameRate, pFrame->wFrameRate);
    }
    return nRet;
}

int CVPMgr::CreateShowRect(int nPlayer, int nRegion, const TPortRect *prcSrc, TPortWnd hWnd, int nShow)
{
    // A null rectangle skips the checks and is passed on as null. A given one must not be empty or
    // inverted: left 100 with right 100 is refused.
    if (prcSrc != nullptr) {
        const TPortRect &rc = *prcSrc;
        if (rc.nLeft < 0 || rc.nLeft > kMaxWidth || rc.nTop < 0 || rc.nTop > kMaxHeight || rc.nRight <= 0 ||
            rc.nBottom <= 0 || rc.nLeft >= rc.nRight || rc.nTop >= rc.nBottom) {
            RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "[%d]<%s> %d-%d-%d-%d fail", nPlayer, "CVPMgr::CreateShowRect",
                        rc.nLeft, rc.nTop, rc.nRight, rc.nBottom);
            return VP_BAD_VALUE;
        }
    }
    CAutoLock tGuard(&m_aLock[nPlayer]);
    return m_aPlayer[nPlayer].SetShowRect(nRegion, hWnd, prcSrc, nShow == 1 ? 1 : 0);
}

int CVPMgr::ReleaseDevices(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= VP_PLAYER_MAX) {
        return VP_SLOT_FREE;
    }
    CAutoLock tGuard(&m_aLock[nPlayer]);
    m_aPlayer[nPlayer].UninitRenderers();
    TVPThreadInfo &t = m_aThread[nPlayer];
    // The thread sees this at its next render message, goes idle and sets its first-frame flag, so
    // the next open waits for the pre-buffer again.
    t.bOpen = 0;
    t.nEmptyRender = 0;
    t.nReserved0 = 0;
    t.nMsgCount = 0;
    t.nState = 1;
    return 0;
}

void *CVPMgr::Thread_Render(void *pParam)
{
    // Done before waiting for the mutex, so the queue is there by the time the opener registers
    // this thread with the timer.
    PortMsgQueueCreate();
    CVPMgr *pMgr = static_cast<CVPMgr *>(pParam);
    const uint32_t dwSelf = PortCurrentThreadId();
    int nPlayer = -1;
    {
        std::lock_guard<std::mutex> tCreate(pMgr->m_mtxCreate);
        for (int i = 0; i < VP_PLAYER_MAX && nPlayer < 0; ++i) {
            if (pMgr->m_aThread[i].dwThreadId.load() == dwSelf) {
                nPlayer = i;
            }
        }
    }
    if (nPlayer < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "<%s> not couple a thread", "Thread_Render");
        return nullptr;
    }
    pMgr->RenderLoop(nPlayer);
    return nullptr;
}

void CVPMgr::RenderLoop(int nPlayer)
{
    TVPThreadInfo &t = m_aThread[nPlayer];
    int bFirstFrame = 1;
    TThreadMsg tMsg;
    // WM_QUIT ends the loop, which is how StopThread gets the thread to return.
    while (GetMessage(&tMsg) > 0) {
        const int nCount = ++t.nMsgCount;
        // Logs on every 100th message only, since render messages arrive at the frame rate.
        const bool bLogging = nCount % 100 == 0;
        if (bLogging) {
            RdxPrintLog(RDX_LOG_DEBUG, kVPLogModule, "[%d]<%s> msg:%x, state:%d, num:%d", nPlayer, "Thread_Render",
                        tMsg.message, t.nState.load(), nCount);
        }
        if (tMsg.message == WM_USER_RENDER) {
            OnRenderMessage(nPlayer, &bFirstFrame, bLogging);
        }
    }
    RdxPrintLog(RDX_LOG_WARN, kVPLogModule, "[%d]<%s> draw quit", nPlayer, "Thread_Render");
    // A thread given up at clean-up no longer owns the record, which a
    // later start may have handed to a new thread.
    if (t.dwThreadId.load() == PortCurrentThreadId()) {
        t.nMsgCount = 0;
        t.bEnded = 1;
    }
}

void CVPMgr::OnRenderMessage(int nPlayer, int *pbFirstFrame, bool bLogging)
{
    TVPThreadInfo &t = m_aThread[nPlayer];
    CVidPlyer &tPlayer = m_aPlayer[nPlayer];
    if (t.bOpen.load() == 0) {
        *pbFirstFrame = 1;
        t.nState = 1;
        return;
    }
    if (*pbFirstFrame) {
        // Drawing starts only once enough surfaces are queued: with a pre-buffer of 3, a count of
        // 2 returns and leaves the flag set, a count of 3 clears it. After that the count is not
        // tested again until the player has been closed.
        int nSurfaces = 0;
        int nPreBuf = 0;
        {
            CAutoLock tGuard(&m_aLock[nPlayer]);
            nSurfaces = tPlayer.GetSurSumNum(0);
            nPreBuf = tPlayer.PreBufCount();
        }
        if (nSurfaces < nPreBuf) {
            return;
        }
        *pbFirstFrame = 0;
    }
    int nMulti = 0;
    {
        CAutoLock tGuard(&m_aLock[nPlayer]);
        nMulti = tPlayer.MultiRender();
    }
    if (nMulti == 0) {
        return;
    }
    if (bLogging) {
        RdxPrintLog(RDX_LOG_WARN, kVPLogModule, "[%d]<%s> draw:able,empty:%d", nPlayer, "Thread_Render",
                    t.nEmptyRender.load());
    }
    t.nState = 0;
    CAutoLock tGuard(&m_aLock[nPlayer]);
    // The lock is taken afresh for the draw, so input can get in between the checks and the
    // drawing. A draw that finds no surface is only counted.
    if (tPlayer.Render(1, 1) == VP_NO_SURFACE) {
        ++t.nEmptyRender;
    }
}

// Gives 0 both for a number out of range and for a player without a thread.
uint32_t VPRenderThreadId(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= VP_PLAYER_MAX) {
        return 0;
    }
    return g_cVPMgr.ThreadInfo(nPlayer)->dwThreadId.load();
}
