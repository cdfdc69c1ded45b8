// The play control and settings commands: each calls its play call with the
// typed values and prints the result.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "rdxplay.h"

namespace {
// Drives playback from the debug console: a command passes its typed values to the matching play
// call and prints what came back, and nearly all return 0 whatever the result. The exception in
// structure is the round play, where CRoundPlay keeps one thread per port that opens, plays and
// closes a file over and over until told to stop. Its map has one lock, and each loop has another
// for its stop flag, so that stopping a loop never holds up the map.
const int kCreateBuffer = 5242880;
const int kCacheUnit = 524288;
const int kRoundPlayMs = 20000;
const int kRoundGapMs = 100;

// One replay loop of rdxplayround per port, on a thread of its own.
class CRoundPlay {
public:
    // The map is emptied under the lock and the loops are joined outside it. Joining is required,
    // since destroying a std::thread that is still joinable ends the process.
    ~CRoundPlay()
    {
        std::map<int, std::unique_ptr<TLoop>> tAll;
        {
            std::lock_guard<std::mutex> g(m_tLock);
            tAll.swap(m_tLoops);
        }
        for (auto &t : tAll) {
            Stop(*t.second);
        }
    }
    // A file starts (or restarts) the port's loop; none stops it.
    void Set(int nPort, const char *szFile, RDX_HWND hWnd)
    {
        // The old loop leaves the map first and is stopped after the lock is released, because the
        // join lasts until its current play calls are done. Only then may a new loop open a file
        // on the same port.
        std::unique_ptr<TLoop> pOld;
        {
            std::lock_guard<std::mutex> g(m_tLock);
            auto it = m_tLoops.find(nPort);
            if (it != m_tLoops.end()) {
                pOld = std::move(it->second);
                m_tLoops.erase(it);
            }
        }
        if (pOld != nullptr) {
            Stop(*pOld);
        }
        if (szFile == nullptr || *szFile == '\0') {
            return;
        }
        auto p = std::make_unique<TLoop>();
        // The loop lives on the heap, so this pointer stays good when the owning pointer moves
        // into the map.
        TLoop *pLoop = p.get();
        // The file name is copied into the thread, so the caller's text may go away after Set
        // returns.
        pLoop->tThread = std::thread([pLoop, nPort, sFile = std::string(szFile), hWnd] { Run(*pLoop, nPort, sFile, hWnd); });
        std::lock_guard<std::mutex> g(m_tLock);
        m_tLoops[nPort] = std::move(p);
    }
    bool Running(int nPort)
    {
        std::lock_guard<std::mutex> g(m_tLock);
        // An entry means a loop not yet told to stop: Run does not end by itself, and Set takes
        // the entry out before stopping it.
        return m_tLoops.count(nPort) != 0;
    }

private:
    struct TLoop {
        std::mutex tLock;
        std::condition_variable tWake;
        bool bStop = false;
        std::thread tThread;
    };
    static void Stop(TLoop &t)
    {
        {
            // Setting the flag under the lock keeps a stop from slipping in between the waiter's
            // check and its sleep, where the wake-up would be lost.
            std::lock_guard<std::mutex> g(t.tLock);
            t.bStop = true;
        }
        t.tWake.notify_all();
        if (t.tThread.joinable()) {
            t.tThread.join();
        }
    }
    // False when told to stop during the wait.
    static bool Wait(TLoop &t, int nMs)
    {
        std::unique_lock<std::mutex> g(t.tLock);
        // wait_for gives the flag's value at the end, so the negation is true after a full wait. A
        // stop set before the wait begins returns false at once.
        return !t.tWake.wait_for(g, std::chrono::milliseconds(nMs), [&t] { return t.bStop; });
    }
    static void Run(TLoop &t, int nPort, const std::string &sFile, RDX_HWND hWnd)
    {
        for (;;) {
            const int nOpen = PLAYVX_OpenFile(nPort, sFile.c_str());
            // Play follows even a failed open, so a missing file is simply tried again in the next
            // round, about 20.1 seconds later.
            PLAYVX_Play(nPort, hWnd);
            RdxConPrint("[%d]<%s> return:%d file: %s; \n", nPort, "rdxplayfile", nOpen, sFile.c_str());
            const bool bGoOn = Wait(t, kRoundPlayMs);
            // The close comes before the stop check, so a stopped loop also closes what it opened.
            RdxConPrint("[%d]<%s> return:%d \n", nPort, "rdxstopfile", PLAYVX_CloseFile(nPort));
            // After a stop in the long wait the gap is skipped; a stop during the gap ends the
            // loop too.
            if (!bGoOn || !Wait(t, kRoundGapMs)) {
                return;
            }
        }
    }

    std::mutex m_tLock;
    std::map<int, std::unique_ptr<TLoop>> m_tLoops;
};

CRoundPlay &RoundPlay()
{
    // Built on first use and destroyed at normal program exit, where its destructor joins the
    // loops still running.
    static CRoundPlay s_tRound;
    return s_tRound;
}

void DeleteDecode(int nPort)
{
    // The port may hold a file or a stream, so both closes are issued and their results ignored.
    // FreePort comes last because the earlier calls still address the port by its number.
    PLAYVX_Stop(nPort);
    PLAYVX_CloseFile(nPort);
    PLAYVX_CloseStream(nPort);
    PLAYVX_FreePort(nPort);
}

// The caller's step has already run when its result arrives here, so the time printed is the one
// after the step.
int PrintOneStep(int nPort, const char *szName, int nRet)
{
    RdxConPrint("[%d]<%s> %d \n", nPort, szName, nRet);
    RdxConPrint("[%d]<%s> now time:%d\n", nPort, szName, PLAYVX_GetPlayTime(nPort));
    return 0;
}
}  // namespace

bool RdxDbgRoundPlaying(int nPort)
{
    return RoundPlay().Running(nPort);
}

int rdxplay(int nPort, RDX_HWND hWnd)
{
    RdxConPrint("[%d]<%s> return:%d wnd:%d\n", nPort, "rdxplay", PLAYVX_Play(nPort, hWnd), static_cast<int>(hWnd));
    return 0;
}

int rdxstop(int nPort)
{
    RdxConPrint("[%d]<%s> return:%d \n", nPort, "rdxstop", PLAYVX_Stop(nPort));
    return 0;
}

// The line shows the result of the open alone; Play is called regardless. The last argument is
// ignored.
int rdxplayfile(int nPort, const char *szFile, RDX_HWND hWnd, int)
{
    const int nRet = PLAYVX_OpenFile(nPort, szFile);
    PLAYVX_Play(nPort, hWnd);
    RdxConPrint("[%d]<%s> return:%d file: %s; \n", nPort, "rdxplayfile", nRet, szFile != nullptr ? szFile : "");
    return 0;
}

int rdxstopfile(int nPort)
{
    RdxConPrint("[%d]<%s> return:%d \n", nPort, "rdxstopfile", PLAYVX_CloseFile(nPort));
    return 0;
}

int rdxplayround(int nPort, const char *szFile, RDX_HWND hWnd)
{
    // A port out of range is dropped without a message; a null or empty file name stops the port's
    // loop.
    if (RdxDbgPortOk(nPort)) {
        RoundPlay().Set(nPort, szFile, hWnd);
    }
    return 0;
}

// The first argument is ignored, as PLAYVX_GetPort picks the port. The return value is the stream
// open's result, not the port number, and 0 when no port was had.
int rdxcreatedecode(int, const char *szCompany)
{
    int nPort = -1;
    if (PLAYVX_GetPort(szCompany, 1, &nPort) != 1) {
        return 0;
    }
    return PLAYVX_OpenStream(nPort, nullptr, 0, kCreateBuffer);
}

int rdxdeldecode(int nPort)
{
    DeleteDecode(nPort);
    return 0;
}

int rdxdeleteall(void)
{
    for (int i = 0; i < RDX_MAX_PORTS; i++) {
        DeleteDecode(i);
    }
    // Runs only after every port has been taken down.
    PLAYVX_Cleanup();
    return 0;
}

int rdxpause(int nPort, int bPause)
{
    RdxConPrint("[%d]<%s> %d pause:%d\n", nPort, "rdxpause", PLAYVX_Pause(nPort, bPause), bPause);
    return 0;
}

int rdxfast(int nPort, int bFast)
{
    const int nRet = bFast != 0 ? PLAYVX_Fast(nPort) : PLAYVX_Slow(nPort);
    RdxConPrint("[%d]<%s> fast or slow %d \n", nPort, "rdxfast", nRet);
    return 0;
}

int rdxspeed(int nPort, int nSpeed)
{
    PLAYVX_SetPlaySpeed(nPort, nSpeed);
    RdxConPrint("[%d]<%s> speed:%d\n\t 1=1/8,2=1/4,3=1/2,4=正常速率,5=2,6=4倍,7=8倍,8=16倍", nPort, "rdxspeed", nSpeed);
    return 0;
}

int rdxonebyone(int nPort)
{
    return PrintOneStep(nPort, "rdxonebyone", PLAYVX_OneByOne(nPort));
}

int rdxoneback(int nPort)
{
    return PrintOneStep(nPort, "rdxoneback", PLAYVX_PlayOneBack(nPort));
}

int rdxsetfiletime(int nPort, int nMs)
{
    static const char *const kName = "rdxsetfiletime";
    // Read before the jump; the second line reads the time again, so it shows where playback
    // landed and not just the time asked for.
    const int nFrom = PLAYVX_GetPlayTime(nPort);
    const int nRet = PLAYVX_SetPlayTime(nPort, nMs);
    RdxConPrint("[%d]<%s> return:%d time:%d\n", nPort, kName, nRet, nMs);
    RdxConPrint("[%d]<%s> jump from: %d to %d\n", nPort, kName, nFrom, PLAYVX_GetPlayTime(nPort));
    return 0;
}

int rdxsetfilepos(int nPort, int nTenths)
{
    // Tenths of the file become a fraction: 5 gives 0.5 and 10 gives 1.0.
    const float fPos = static_cast<float>(nTenths) / 10.0f;
    RdxConPrint("[%d]<%s> return:%d pos:%f\n", nPort, "rdxsetfilepos", PLAYVX_SetPlayPos(nPort, fPos),
                static_cast<double>(fPos));
    return 0;
}

int rdxsettimer(int nPort, int nMode)
{
    RdxConPrint("[%d]<%s> return:%d mode:%d\n", nPort, "rdxsettimer", PLAYVX_SetDecoderMode(nPort, nMode), nMode);
    return 0;
}

int rdxsetstreammode(int nPort, int nMode)
{
    RdxConPrint("[%d]<%s> return:%d streammode:%d\n", nPort, "rdxsetstreammode", PLAYVX_SetStreamMode(nPort, nMode),
                nMode);
    RdxConPrint("0：实时，1，文件流\n");
    return 0;
}

int rdxresetbuf(int nPort)
{
    static const char *const kName = "rdxresetbuf";
    // Each step runs whatever the one before gave.
    if (PLAYVX_Pause(nPort, 1) != 1) {
        RdxDecPrint(0, "[%d]<%s>line:%d pause fail %d\n", nPort, kName, __LINE__, PLAYVX_GetLastError(nPort));
    }
    if (PLAYVX_ResetBuffer(nPort, 1) != 1) {
        RdxDecPrint(0, "[%d]<%s>line:%d reset1 fail %d\n", nPort, kName, __LINE__, PLAYVX_GetLastError(nPort));
    }
    if (PLAYVX_ResetBuffer(nPort, 3) != 1) {
        RdxDecPrint(0, "[%d]<%s>line:%d reset3 fail %d\n", nPort, kName, __LINE__, PLAYVX_GetLastError(nPort));
    }
    // Resuming is tried even when a reset failed, so that the port is not left paused.
    if (PLAYVX_Pause(nPort, 0) != 1) {
        RdxDecPrint(0, "[%d]<%s>line:%d resume fail %d\n", nPort, kName, __LINE__, PLAYVX_GetLastError(nPort));
    }
    return 0;
}

int rdxdelay(int nPort, int nVideoStart, int nVideoFast, int nAudioStart)
{
    static const char *const kName = "rdxdelay";
    const int nRet = PLAYVX_SetDecodeDelay(nPort, static_cast<unsigned>(nVideoStart), nVideoFast,
                                           static_cast<unsigned>(nAudioStart));
    // A failure prints two lines: this one with the error code, then the common one with the
    // result.
    if (nRet != 1) {
        RdxDecPrint(0, "[%d]<%s> vid:[%d, %d]; aud[%d], error: %d\n", nPort, kName, nVideoStart, nVideoFast,
                    nAudioStart, PLAYVX_GetLastError(nPort));
    }
    RdxDecPrint(0, "[%d]<%s> vid:[%d, %d]; aud[%d], Ret: %d\n", nPort, kName, nVideoStart, nVideoFast, nAudioStart,
                nRet);
    return 0;
}

int rdxdectype(int nPort, int nType)
{
    PLAYVX_SetDecodeFrameType(nPort, nType);
    RdxDecPrint(0, "[%d]<%s>  dec type: %d\n", nPort, "rdxdectype", nType);
    return 0;
}

int rdxvdstate(int nPort, int nType, int n0, int n1, int n2, int n3, int n4, int n5, int n6, int n7)
{
    // The console's eight separate numbers are packed in order into the array the call takes.
    const int32_t an[8] = {n0, n1, n2, n3, n4, n5, n6, n7};
    return PLAYVX_SetDecodeState(nPort, nType, an);
}

int rdxsethw(int nPort, int bHw)
{
    RdxDecPrint(0, "[%d]<%s> set hw: %d, Ret: %d\n", nPort, "rdxsethw", bHw, PLAYVX_EnableHwAcceleration(nPort, bHw));
    return 0;
}

int rdxcatdata(int nPort, int nTime, int nUnits)
{
    // The size is typed in units of 512 KB: 3 becomes 1572864 bytes. 4095 is the largest count
    // whose product fits a 32-bit int. The line below prints units, not bytes.
    PLAYVX_CachedDataTime(nPort, nTime, nUnits * kCacheUnit);
    RdxDecPrint(0, "[%d]<%s> aud time: %d, video buf: %d\n", nPort, "rdxcatdata", nTime, nUnits);
    return 0;
}
