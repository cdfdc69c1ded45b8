// The dump replays: what the port's dumps wrote, fed back into a port as if
// it came from the network (compressed dumps) or from the decoder (pictures,
// PCM). Two files a slot take turns in 5-second windows of a shared epoch.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/api/rdxportcall.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "core/debug/rdxdbgreplay.h"
#include "core/proxy/vxdevproxy.h"
#include "core/util/rdxrecform.h"
#include "rdxplay.h"
#include "rdxtime.h"

namespace infoplay {
const char *const kName = "rdxplayinfo";
const size_t kNameMax = 508;
const uint64_t kWindowMs = 5000;
// Starting size of the video thread's buffer: 3110400 bytes, one 1920x1080 picture at 12 bits a
// pixel. Deliver enlarges it when a record is bigger.
const size_t kVideoBuffer = 1920 * 1080 * 3 / 2;
const size_t kAudioBuffer = 50000;
const uint32_t kVideoInterval = 40;
const uint32_t kAudioInterval = 20;
const auto kPoll = std::chrono::milliseconds(2);
const auto kRound = std::chrono::milliseconds(10);
const auto kClearWait = std::chrono::milliseconds(50);
const auto kAllWait = std::chrono::milliseconds(30);

// Null means the system's millisecond clock. It is atomic because the replay threads read it while
// RdxReplaySetClock may be changing it.
std::atomic<PFRdxReplayClock> g_pfClock{nullptr};

uint64_t Now()
{
    PFRdxReplayClock pf = g_pfClock.load();
    return pf != nullptr ? pf() : VDMilliseconds();
}

// An index file of fixed-size records and a data file with the payloads they describe, read in
// step. The pair counts as open only when both handles are set.
struct TInfoFile {
    int nKind = 0;
    int nMode = 0;
    FILE *pIndex = nullptr;
    FILE *pData = nullptr;
    void Close()
    {
        if (pIndex != nullptr) {
            fclose(pIndex);
        }
        if (pData != nullptr) {
            fclose(pData);
        }
        // Nulling the handles lets Close be called again and makes Open() tell a running thread to
        // skip this file.
        pIndex = pData = nullptr;
    }
    bool Open() const { return pIndex != nullptr && pData != nullptr; }
};

// One side (video or audio) of a slot: two files, a thread and its running word.
struct TSide {
    bool bVideo = true;
    TInfoFile atFile[2];
    // Holds the word of the thread that may run, or 0 for stopped. A thread goes on only while
    // this equals the word it was started with.
    std::atomic<int> nRunning{0};
    std::thread tThread;
};

struct TSlot {
    std::mutex tLock;  // the files; the threads read them under it
    int nPort = 0;
    TSide tVideo;
    TSide tAudio;
};

// Start of the 5-second windows, shared by the same side of all slots, so that ports replaying
// together change files together. The first thread of a side sets it and later ones join the
// windows already under way.
struct TEpoch {
    std::once_flag tOnce;
    std::atomic<uint64_t> qwStart{0};
};
TEpoch g_atEpoch[2];  // video, audio

// Made before and so ended after the exit guard below, which still reaches them.
TSlot g_atSlot[RDX_REPLAY_SLOTS];

TSlot *Slot(int n)
{
    return &g_atSlot[n];
}

bool IsVideoType(int n)
{
    static const int an[] = {26, 31, 33, 34, 95, 97, 101, 106, 107, 111};
    for (int x : an) {
        if (x == n) {
            return true;
        }
    }
    return false;
}

bool IsAudioType(int n)
{
    static const int an[] = {0, 1, 4, 5, 8, 9, 15, 18, 98, 99, 102, 105, 112, 113, 114, 115, 117};
    for (int x : an) {
        if (x == n) {
            return true;
        }
    }
    return false;
}

// In neither list above. Deliver sends records of this type to the stream input instead of the
// video input.
const int kStreamType = 96;

// Reads compressed records, telling the current layout from the older one by the first record.
class CHeaderReader {
public:
    explicit CHeaderReader(bool bVideo) : m_bVideo(bVideo) {}
    // Called whenever a file is rewound, since the next file may have the other layout.
    void Restart() { m_nLayout = 0; }
    bool Next(FILE *p, tagRawData *pt)
    {
        uint8_t aby[RDX_RAWDATA_FILE_SIZE];
        if (fread(aby, 1, sizeof(aby), p) != sizeof(aby)) {
            return false;
        }
        // Decided once per pass. The current layout needs a type of this side in byte 8 and a
        // 32-bit value below 255 there. On a little-endian machine a video record with bytes 26 0
        // 0 0 reads as 26 and is current; 26 1 0 0 reads as 282 and is taken as older.
        if (m_nLayout == 0) {
            uint32_t dwType;
            memcpy(&dwType, aby + 8, 4);
            const bool bExpected = m_bVideo ? (IsVideoType(aby[8]) || aby[8] == kStreamType) : IsAudioType(aby[8]);
            m_nLayout = bExpected && dwType < 255 ? 1 : 2;
        }
        if (m_nLayout == 2) {
            uint8_t abyNew[RDX_RAWDATA_FILE_SIZE] = {};
            // Moves the older fields to their current places: bytes 8-31 go to 4-27, 32-39 stay,
            // and 44-49 go to 40-45. The rest stays zero.
            for (int i = 0; i < 6; i++) {
                memcpy(abyNew + 4 + 4 * i, aby + 8 + 4 * i, 4);
            }
            memcpy(abyNew + 32, aby + 32, 8);
            memcpy(abyNew + 40, aby + 44, 6);
            RdxRawDataFromFile(abyNew, pt);
        } else {
            RdxRawDataFromFile(aby, pt);
        }
        return true;
    }

private:
    bool m_bVideo;
    int m_nLayout = 0;  // 0 not known yet, 1 current, 2 older
};

// Call it with the port's CFuncLock held, and use the result only under that lock, as Deliver
// does.
CVXDevProxy *OwnProxy(int nPort)
{
    IDevProxy *p = nullptr;
    return CheckDecoder(&p, nPort) ? RdxOwnKind(p) : nullptr;
}

// Runs before each pass over a file. Mode 1 empties the port's buffers while it is paused, so the
// pass does not queue behind what was played before; other modes leave the port alone.
void ApplyMode(int nPort, int nMode)
{
    if (nMode == 1) {
        PLAYVX_Pause(nPort, 1);
        PLAYVX_ResetBuffer(nPort, 1);
        PLAYVX_ResetBuffer(nPort, 3);
        PLAYVX_Pause(nPort, 0);
    }
}

// One frame of file i to the port; false at the end of a file.
bool Deliver(TSlot &t, TSide &s, TInfoFile &f, CHeaderReader &tHeader, std::vector<uint8_t> *pv, uint32_t *pdwInterval)
{
    // Kinds 1 and 3 are compressed records that go through the play API; kinds 2 and 4 fall
    // through to the decoded path below, which hands frames straight to the proxy.
    if (f.nKind == 1 || f.nKind == 3) {
        tagRawData r;
        if (!tHeader.Next(f.pIndex, &r)) {
            return false;
        }
        // The record's own rate replaces the default interval: 25 gives 40 ms, 30 gives 33 ms. A
        // rate of 0 would divide by zero and keeps the last interval.
        if (r.byFrameRate != 0 && (f.nKind == 1 || IsAudioType(r.byMediaType))) {
            *pdwInterval = 1000u / r.byFrameRate;
        }
        if (r.dwDataSize > pv->size()) {
            pv->resize(r.dwDataSize);
        }
        // A short payload ends the pass just as a missing index record does, so a truncated dump
        // plays up to its last whole frame.
        if (fread(pv->data(), 1, r.dwDataSize, f.pData) != r.dwDataSize) {
            return false;
        }
        // Set only after the resize above, which may move the buffer.
        r.pData = pv->data();
        if (!s.bVideo) {
            if (IsAudioType(r.byMediaType)) {
                PLAYVX_InputAudioData(t.nPort, &r);
            } else {
                RdxDecPrint(0, "[%d]<%s> auddat wrong type : %d\n", t.nPort, "PlayAudInfoFile", r.byMediaType);
            }
        } else if (r.byMediaType == kStreamType) {
            PLAYVX_InputStreamData(t.nPort, &r);
        } else if (IsVideoType(r.byMediaType)) {
            PLAYVX_InputVideoData(t.nPort, &r);
        }
        return true;
    }
    uint8_t aby[RDX_FRAMEINFO_FILE_SIZE];
    if (fread(aby, 1, sizeof(aby), f.pIndex) != sizeof(aby)) {
        return false;
    }
    __tVXFrameInfo tInfo;
    RdxFrameInfoFromFile(aby, &tInfo);
    if (tInfo.dwDataLen > pv->size()) {
        pv->resize(tInfo.dwDataLen);
    }
    if (fread(pv->data(), 1, tInfo.dwDataLen, f.pData) != tInfo.dwDataLen) {
        return false;
    }
    tInfo.pData = pv->data();
    // Taken while the caller holds the slot's lock. The order is slot first, then port; taking
    // them the other way round elsewhere could deadlock.
    CFuncLock tLock(t.nPort);
    CVXDevProxy *p = OwnProxy(t.nPort);
    if (p == nullptr) {
        // The frame has been read and is dropped, but the pass goes on, so the file keeps its pace
        // while the port has no proxy.
        return true;
    }
    if (s.bVideo) {
        if (tInfo.dwPicFormat == RDX_PIC_I420 || tInfo.dwPicFormat == RDX_PIC_NV12) {
            p->ReplayDecoded(&tInfo);
        }
    } else if (tInfo.dwDataKind == RDX_DATA_PCM) {
        p->ReplayPcm(&tInfo);
    } else {
        RdxDecPrint(0, "[%d]<%s> pcm wrong type : %d\n", t.nPort, "PlayAudInfoFile", static_cast<int>(tInfo.dwDataKind));
    }
    return true;
}

// PlayVidInfoFile and PlayAudInfoFile.
void Replay(TSlot *pt, TSide *ps, int nWord)
{
    RdxDbgRaisePriority();
    TSlot &t = *pt;
    TSide &s = *ps;
    const char *szThread = s.bVideo ? "PlayVidInfoFile" : "PlayAudInfoFile";
    TEpoch &e = g_atEpoch[s.bVideo ? 0 : 1];
    std::call_once(e.tOnce, [&e] { e.qwStart = Now(); });
    {
        CFuncLock tLock(t.nPort);
        IDevProxy *p = nullptr;
        if (!CheckDecoder(&p, t.nPort)) {
            // Clears the running word only if it is still this thread's own. The finished thread
            // stays joinable until Start or StopSide joins it.
            int n = nWord;
            s.nRunning.compare_exchange_strong(n, 0);
            return;
        }
    }
    std::vector<uint8_t> v(s.bVideo ? kVideoBuffer : kAudioBuffer);
    CHeaderReader tHeader(s.bVideo);
    auto Running = [&s, nWord] { return s.nRunning.load() == nWord; };
    while (Running()) {
        for (int i = 0; i < 2 && Running(); i++) {
            std::unique_lock<std::mutex> g(t.tLock);
            TInfoFile &f = s.atFile[i];
            if (!f.Open()) {
                continue;
            }
            const int nMode = f.nMode;
            // The slot's lock is released around the play calls in ApplyMode. A command may close
            // the file meanwhile, hence the second Open() check once the lock is back.
            g.unlock();
            ApplyMode(t.nPort, nMode);
            g.lock();
            if (!f.Open()) {
                continue;
            }
            rewind(f.pIndex);
            rewind(f.pData);
            tHeader.Restart();
            g.unlock();
            uint32_t dwInterval = s.bVideo ? kVideoInterval : kAudioInterval;
            const uint64_t qwStart = Now();
            uint64_t qwCount = 0;
            for (;;) {
                if (!Running()) {
                    return;
                }
                const uint64_t qwSince = Now() - e.qwStart.load();
                // The window's parity picks the file: 7200 ms is window 1, so file 1; 12000 ms is
                // window 2, so file 0.
                const int nWindow = static_cast<int>((qwSince / kWindowMs) & 1);
                // Mode 0 ignores the windows and plays each file to its end. Other modes leave the
                // file as soon as the window belongs to the other one.
                if (nWindow != i && nMode != 0) {
                    g.lock();
                    const bool bOther = s.atFile[nWindow].Open();
                    g.unlock();
                    if (!bOther) {
                        // With no other file to take the turn, the epoch moves on by one window.
                        // At 7200 ms file 0 would have to yield; after the shift the time reads
                        // 2200 ms and file 0 may start again.
                        e.qwStart += kWindowMs;
                    }
                    RdxConPrint("[%d:%d:%d]<%s> time:%d; num: %d\n", t.nPort, i, nWindow, szThread,
                                static_cast<int>(qwSince), static_cast<int>(qwSince >> 32));
                    break;
                }
                // Frame n, counted from 0, is due n intervals after the start of the pass: at 40
                // ms the third frame goes out at 80 ms. The short sleeps let a stop be noticed
                // while waiting.
                while (Running() && Now() - qwStart < static_cast<uint64_t>(dwInterval) * qwCount) {
                    std::this_thread::sleep_for(kPoll);
                }
                qwCount++;
                g.lock();
                // Reading and delivering happen under the slot's lock, so a command cannot close
                // the file in the middle of a frame.
                const bool bMore = f.Open() && Deliver(t, s, f, tHeader, &v, &dwInterval);
                g.unlock();
                if (!bMore) {
                    break;
                }
            }
        }
        // Also keeps the thread from spinning when neither file is open.
        std::this_thread::sleep_for(kRound);
    }
}

std::atomic<int> g_nWord{0};

void Start(TSlot &t, TSide &s)
{
    // A running side is not restarted; its thread picks up newly set files on its next round.
    if (s.nRunning.load() != 0) {
        return;
    }
    // A thread that ended by itself is still joinable, and assigning over a joinable std::thread
    // terminates the program.
    if (s.tThread.joinable()) {
        s.tThread.join();
    }
    const int nWord = ++g_nWord;
    // Stored before the thread is created, because the thread compares it on entering its loop.
    s.nRunning = nWord;
    s.tThread = std::thread(Replay, &t, &s, nWord);
}

void StopSide(TSide &s)
{
    s.nRunning = 0;
    if (s.tThread.joinable()) {
        s.tThread.join();
    }
}

void StopAll();
// Joins the threads at exit; destroying a std::thread that is still joinable would terminate the
// process.
struct TStopAtExit {
    ~TStopAtExit() { StopAll(); }
} g_tStopAtExit;

// nLine is the caller's line, so the message tells which of the two opens failed.
FILE *OpenOrSay(const std::string &sPath, int nLine, const char *szSpaces)
{
    FILE *p = fopen(sPath.c_str(), "rb");
    if (p == nullptr) {
        RdxDecPrint(1, "<%s>[L%d] file: %s%sdo not exit!\n", kName, nLine, sPath.c_str(), szSpaces);
    }
    return p;
}
}  // namespace infoplay

void RdxReplaySetClock(PFRdxReplayClock pf)
{
    infoplay::g_pfClock = pf;
}

void RdxDbgStopReplays()
{
    infoplay::StopAll();
}

void infoplay::StopAll()
{
    for (int n = 0; n < RDX_REPLAY_SLOTS; n++) {
        infoplay::TSlot *p = infoplay::Slot(n);
        // Both sides are joined before the slot's lock is taken: a replay thread may need that
        // lock to reach its next running check.
        infoplay::StopSide(p->tVideo);
        infoplay::StopSide(p->tAudio);
        std::lock_guard<std::mutex> g(p->tLock);
        for (int i = 0; i < 2; i++) {
            p->tVideo.atFile[i].Close();
            p->tAudio.atFile[i].Close();
        }
    }
}

int rdxplayinfo(int nPort, int nFile, int nKind, const char *szPath, int nMode)
{
    if (nPort < 0 || nPort >= RDX_REPLAY_SLOTS || nFile < 0 || nFile > 1) {
        RdxDecPrint(0, "[%d]<%s> max decode is :%d; set nid:%d, filenum:%d\n", nPort, infoplay::kName, RDX_REPLAY_SLOTS, nPort,
                    nFile);
        return 0;
    }
    if (nKind < 1 || nKind > 4) {
        return 0;
    }
    infoplay::TSlot &t = *infoplay::Slot(nPort);
    const bool bVideo = nKind <= 2;
    infoplay::TSide &s = bVideo ? t.tVideo : t.tAudio;
    if (szPath == nullptr) {
        // Both sides are told to stop, whatever the kind, and get a short wait before the file is
        // closed. They are joined further down, outside the lock.
        t.tVideo.nRunning = 0;
        t.tAudio.nRunning = 0;
        std::this_thread::sleep_for(infoplay::kClearWait);
        std::lock_guard<std::mutex> g(t.tLock);
        s.atFile[nFile].Close();
    } else {
        std::string sBase(szPath);
        // Cuts at the first dot anywhere in the path, or at 508 characters. "dump.dat" becomes
        // "dump", and kind 1 then opens "dump.info" and "dump.dat".
        sBase = sBase.substr(0, std::min(sBase.find('.'), infoplay::kNameMax));
        static const char *const kData[] = {".dat", ".yuv", ".dat", ".pcm"};
        {
            std::lock_guard<std::mutex> g(t.tLock);
            // The old pair is closed before the new one is opened, so a failed open leaves this
            // file empty.
            s.atFile[nFile].Close();
        }
        FILE *pIndex = infoplay::OpenOrSay(sBase + ".info", __LINE__, " ");
        if (pIndex == nullptr) {
            return 0;
        }
        FILE *pData = infoplay::OpenOrSay(sBase + kData[nKind - 1], __LINE__, nKind == 1 ? "  " : " ");
        if (pData == nullptr) {
            fclose(pIndex);
            return 0;
        }
        std::lock_guard<std::mutex> g(t.tLock);
        s.atFile[nFile].pIndex = pIndex;
        s.atFile[nFile].pData = pData;
    }
    {
        std::lock_guard<std::mutex> g(t.tLock);
        t.nPort = nPort;
        s.atFile[nFile].nKind = nKind;
        s.atFile[nFile].nMode = nMode;
    }
    // The side that was cleared starts again and idles until files are set up.
    if (szPath == nullptr) {
        infoplay::StopSide(t.tVideo);
        infoplay::StopSide(t.tAudio);
    }
    infoplay::Start(t, s);
    return 0;
}

int rdxplayall(int nFile, int nKind, const char *szPath, int nMode)
{
    for (int n = 0; n < RDX_REPLAY_SLOTS; n++) {
        IDevProxy *p = nullptr;
        bool bRegistered;
        {
            // The port's lock covers only the check. rdxplayinfo may join a replay thread that is
            // waiting for this same lock, so holding it across that call could deadlock.
            CFuncLock tLock(n);
            bRegistered = CheckDecoder(&p, n) != 0;
        }
        if (bRegistered) {
            RdxConPrint("\n解码器%.02d\n", n);
            rdxplayinfo(n, nFile, nKind, szPath, nMode);
            std::this_thread::sleep_for(infoplay::kAllWait);
        }
    }
    return 0;
}
