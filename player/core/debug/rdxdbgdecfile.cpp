// The raw-file replay: compressed frames described by a ".txt" size index, or
// raw pictures of a fixed size, fed to a port one file after the other.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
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
#include "rdxframe.h"
#include "rdxplay.h"

namespace {
// Feeds a port from files on a background thread, again and again, until its slot is stopped.
// rdxplaydecfile sets up to two inputs in a slot and starts Replay, which plays them in turn:
// ReplayRaw hands finished pictures to the port's own proxy, while ReplayCompressed takes frame
// sizes from the index, bytes from the data file, and sends them through the PLAYVX_ input calls.
// The slot table's lock covers starting and stopping; the thread itself watches only the atomic
// bRunning. An old thread is joined before a new one starts for the same port, so each slot's
// files, buffer and counter have one reader at a time.
const int kDefaultDuration = 40;
const int kTimeStep = 40;
// Starting size when no input has a picture size, as with audio; ReplayCompressed enlarges the
// buffer when a frame needs more.
const size_t kEmptyBuffer = 20000;
const auto kPoll = std::chrono::milliseconds(2);
const auto kIdle = std::chrono::milliseconds(10);
const auto kStartWait = std::chrono::milliseconds(100);

struct TCodecName {
    const char *szName;
    TRdxReplayCodec t;
};
// After the name come type, channels, sample rate, raw flag and audio flag: "opus-24-2" is type
// 117 with 2 channels at 24000. The raw flag picks ReplayRaw and a single data file, the audio
// flag picks the audio input call. Names are compared exactly and the first match wins, so each
// must be unique.
const TCodecName kCodecs[] = {
    {"aac", {102, 1, 16000, 0, 1}},      {"aac-32", {102, 1, 32000, 0, 1}},   {"aac-48", {102, 1, 48000, 0, 1}},
    {"aac-16-2", {102, 2, 16000, 0, 1}}, {"aac-32-2", {102, 2, 32000, 0, 1}}, {"aac-48-2", {102, 2, 48000, 0, 1}},
    {"opus-8-1", {117, 1, 8000, 0, 1}},  {"opus-8-2", {117, 2, 8000, 0, 1}},  {"opus-12-1", {117, 1, 12000, 0, 1}},
    {"opus-12-2", {117, 2, 12000, 0, 1}}, {"opus-16-1", {117, 1, 16000, 0, 1}}, {"opus-16-2", {117, 2, 16000, 0, 1}},
    {"opus-24-1", {117, 1, 24000, 0, 1}}, {"opus-24-2", {117, 2, 24000, 0, 1}}, {"opus-48-1", {117, 1, 48000, 0, 1}},
    {"opus-48-2", {117, 2, 48000, 0, 1}}, {"adpcm", {5, 1, 8000, 0, 1}},        {"pcma", {8, 1, 8000, 0, 1}},
    {"pcmu", {0, 1, 8000, 0, 1}},         {"g721", {2, 1, 8000, 0, 1}},         {"g722", {9, 1, 16000, 0, 1}},
    {"g7221c", {98, 1, 32000, 0, 1}},     {"g726-16", {112, 1, 8000, 0, 1}},    {"g726-24", {113, 1, 8000, 0, 1}},
    {"g726-32", {114, 1, 8000, 0, 1}},    {"g726-40", {115, 1, 8000, 0, 1}},    {"h264", {106, 0, 0, 0, 0}},
    {"mpg2", {95, 0, 0, 0, 0}},           {"mp4", {97, 0, 0, 0, 0}},            {"mjpg", {26, 0, 0, 0, 0}},
    {"h265", {111, 0, 0, 0, 0}},          {"svac", {107, 0, 0, 0, 0}},          {"i420", {RDX_PIC_I420, 0, 0, 1, 0}},
    {"nv12", {RDX_PIC_NV12, 0, 0, 1, 0}},
};

// Owns both streams and closes them when destroyed. Pass it by reference or pointer only, since a
// copy would close the same streams twice.
struct TFile {
    TRdxReplayCodec tCodec = {};
    // A separate flag is needed because a type number of 0 is valid: it is the one for "pcmu".
    bool bTyped = false;
    int nWidth = 0;
    int nHeight = 0;
    int nDuration = kDefaultDuration;
    FILE *pIndex = nullptr;
    FILE *pData = nullptr;
    ~TFile()
    {
        if (pIndex != nullptr) {
            fclose(pIndex);
        }
        if (pData != nullptr) {
            fclose(pData);
        }
    }
    // Raw input needs only the data file, compressed input both. A found index with a missing
    // ".dat" therefore counts as not open.
    bool Open() const { return pData != nullptr && (tCodec.bRaw != 0 || pIndex != nullptr); }
    // One byte of brightness per pixel plus half as much for colour: 1920x1080 gives 3110400
    // bytes. It is 0 when either side is unknown.
    size_t PictureSize() const { return static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 3 / 2; }
};

struct TSlot {
    int nPort = 0;
    TFile atFile[2];
    std::atomic<int> bRunning{0};
    // Has to be joined before the slot is destroyed, because destroying a joinable std::thread
    // ends the program; CSlots::Stop sees to it.
    std::thread tThread;
    // Shared by both inputs and never reset while the slot lives, so the stamps of compressed
    // frames keep rising when a file repeats or the other one follows. ReplayRaw counts for itself
    // and starts again at 1 on each pass.
    uint32_t dwFrameID = 0;
    std::vector<uint8_t> vBuf;
};

bool Running(const TSlot &t)
{
    return t.bRunning.load() != 0;
}

// Sleeps in short steps so that a cleared slot stops at once.
void Wait(const TSlot &t, std::chrono::steady_clock::time_point tUntil)
{
    while (Running(t) && std::chrono::steady_clock::now() < tUntil) {
        std::this_thread::sleep_for(kPoll);
    }
}

void ReplayRaw(TSlot &t, TFile &f)
{
    const size_t nSize = f.PictureSize();
    // The buffer was sized for the larger of the two pictures and is not enlarged here. Unknown
    // dimensions give size 0 and skip the file.
    if (nSize == 0 || nSize > t.vBuf.size()) {
        return;
    }
    rewind(f.pData);
    uint32_t dwID = 0;
    // An incomplete picture at the end is dropped: a file holding two and a half pictures plays
    // two.
    while (Running(t) && fread(t.vBuf.data(), 1, nSize, f.pData) == nSize) {
        dwID++;
        __tVXFrameInfo tInfo = {};
        tInfo.pData = t.vBuf.data();
        tInfo.dwDataLen = static_cast<uint32_t>(nSize);
        tInfo.dwDataKind = RDX_DATA_PICTURE;
        tInfo.nFrameID = static_cast<int32_t>(dwID);
        tInfo.qwTimeStamp = static_cast<uint64_t>(dwID) * kTimeStep;
        tInfo.qwRawTimeStamp = tInfo.qwTimeStamp;
        tInfo.dwPicFormat = static_cast<uint32_t>(f.tCodec.nType);
        tInfo.wFrameRate = static_cast<uint16_t>(1000 / f.nDuration);
        tInfo.wWidth = static_cast<uint16_t>(f.nWidth);
        tInfo.wHeight = static_cast<uint16_t>(f.nHeight);
        {
            // The port is looked up anew under its lock for each picture, since it may be closed
            // or replaced in between. The inner block frees the lock before the wait, so other
            // calls on the port are not held up for a whole frame.
            CFuncLock tLock(t.nPort);
            IDevProxy *p = nullptr;
            CVXDevProxy *pOwn = CheckDecoder(&p, t.nPort) ? RdxOwnKind(p) : nullptr;
            if (pOwn == nullptr) {
                return;
            }
            pOwn->ReplayDecoded(&tInfo);
        }
        Wait(t, std::chrono::steady_clock::now() + std::chrono::milliseconds(f.nDuration));
    }
}

void ReplayCompressed(TSlot &t, TFile &f)
{
    rewind(f.pIndex);
    rewind(f.pData);
    const auto tStart = std::chrono::steady_clock::now();
    for (int64_t n = 0; Running(t); n++) {
        // Due times count from the start of the pass, so time spent reading and decoding does not
        // add up. At 40 ms, frame 3 is due 120 ms after the start; a late frame goes out at once.
        Wait(t, tStart + std::chrono::milliseconds(static_cast<int64_t>(f.nDuration) * n));
        int nSize = 0;
        // The pass ends at the end of the index, at text that is not a number and at a negative
        // size. Replay then moves on to the next file.
        if (fscanf(f.pIndex, "%d", &nSize) != 1 || nSize < 0) {
            return;
        }
        // Larger than the decode input takes: passed over whole.
        if (nSize > RDX_REPLAY_FRAME_MAX) {
            // The bytes must be skipped in the data file too, or each later frame would start at
            // the wrong place. The frame still uses up its time slot but gets no frame number.
            if (fseek(f.pData, nSize, SEEK_CUR) != 0) {
                return;
            }
            continue;
        }
        if (static_cast<size_t>(nSize) > t.vBuf.size()) {
            // May move the buffer, so r.pData is set only after this.
            t.vBuf.resize(static_cast<size_t>(nSize));
        }
        if (fread(t.vBuf.data(), 1, static_cast<size_t>(nSize), f.pData) != static_cast<size_t>(nSize)) {
            return;
        }
        t.dwFrameID++;
        tagRawData r = {};
        r.pData = t.vBuf.data();
        r.dwDataSize = static_cast<uint32_t>(nSize);
        r.byMediaType = static_cast<uint8_t>(f.tCodec.nType);
        r.dwFrameID = t.dwFrameID;
        // Stamps grow by 40 per frame whatever duration the file has: frame 25 is stamped 1000.
        r.dwTimeStamp = t.dwFrameID * kTimeStep;
        r.qwRawTimeStamp = r.dwTimeStamp;
        if (f.tCodec.bAudio != 0) {
            // The channel count is split over two byte fields, low byte here and high byte in
            // byFrameRate: 2 channels give 2 and 0. The sample rate goes into 16 bits, which holds
            // the table's highest, 48000.
            r.byFrameType = static_cast<uint8_t>(f.tCodec.nChannels);
            r.byFrameRate = static_cast<uint8_t>(f.tCodec.nChannels >> 8);
            r.wWidth = static_cast<uint16_t>(f.tCodec.nRate);
            r.wHeight = 16;
            PLAYVX_InputAudioData(t.nPort, &r);
        } else {
            r.byFrameType = 0;
            r.byFrameRate = static_cast<uint8_t>(1000 / f.nDuration);
            r.wWidth = static_cast<uint16_t>(f.nWidth);
            r.wHeight = static_cast<uint16_t>(f.nHeight);
            PLAYVX_InputVideoData(t.nPort, &r);
        }
    }
}

void Replay(TSlot *pt)
{
    RdxDbgRaisePriority();
    TSlot &t = *pt;
    while (Running(t)) {
        bool bAny = false;
        for (TFile &f : t.atFile) {
            // Checked again for each file, so a stop during the first one does not start the
            // second.
            if (!Running(t) || !f.Open()) {
                continue;
            }
            bAny = true;
            if (f.tCodec.bRaw != 0) {
                ReplayRaw(t, f);
            } else {
                ReplayCompressed(t, f);
            }
        }
        // Without this pause a slot with no open file would spin at full load.
        if (!bAny) {
            std::this_thread::sleep_for(kIdle);
        }
    }
}

// The table of slots; stopping a slot joins its thread.
class CSlots {
public:
    // Needed at program end: the slots' own destructors would otherwise meet threads that still
    // run.
    ~CSlots()
    {
        for (auto &p : m_apSlot) {
            Stop(p);
        }
    }
    static void Stop(std::unique_ptr<TSlot> &p)
    {
        if (p != nullptr) {
            // The order matters: clear the flag so the loops end, join, and only then free the
            // slot the thread was using.
            p->bRunning = 0;
            if (p->tThread.joinable()) {
                p->tThread.join();
            }
            p.reset();
        }
    }
    std::mutex m_tLock;
    std::unique_ptr<TSlot> m_apSlot[RDX_REPLAY_SLOTS];
};

CSlots &Slots()
{
    static CSlots s_t;
    return s_t;
}

// False means a null type and makes the caller stop looking at further files. An unknown name
// returns true with bTyped unset, so that file is left out but the next still gets its turn.
bool InitParam(TFile *pf, const char *szType)
{
    static const char *const kName = "InitParam";
    if (szType == nullptr) {
        RdxDecPrint(1, "<%s>[L%d]-null codec\n", kName, __LINE__);
        return false;
    }
    if (!RdxReplayCodecOf(szType, &pf->tCodec)) {
        RdxDecPrint(1, "<%s>[L%d]-Unknown codec %s\n", kName, __LINE__, szType);
        return true;
    }
    pf->bTyped = true;
    return true;
}

void OpenInputFile(TFile *pf, const char *szPath)
{
    static const char *const kName = "OpenInputFile";
    if (szPath == nullptr) {
        return;
    }
    if (pf->tCodec.bRaw != 0) {
        pf->pData = fopen(szPath, "rb");
        if (pf->pData == nullptr) {
            RdxDecPrint(1, "<%s>[L%d]file do not exit!", kName, __LINE__);
        }
        return;
    }
    std::string sBase(szPath);
    // The base ends at the first dot of the whole path: "clip.h264" leads to "clip.txt" and
    // "clip.dat". The named file itself is not opened for compressed types.
    sBase = sBase.substr(0, sBase.find('.'));
    pf->pIndex = fopen((sBase + ".txt").c_str(), "r");
    if (pf->pIndex == nullptr) {
        RdxDecPrint(1, "<%s>[L%d] file do not exit!", kName, __LINE__);
        return;
    }
    pf->pData = fopen((sBase + ".dat").c_str(), "rb");
    if (pf->pData == nullptr) {
        RdxDecPrint(1, "<%s>[L%d]file do not exit!", kName, __LINE__);
    }
}
}  // namespace

bool RdxReplayCodecOf(const char *szName, TRdxReplayCodec *pt)
{
    if (szName == nullptr) {
        return false;
    }
    for (const TCodecName &c : kCodecs) {
        if (strcmp(c.szName, szName) == 0) {
            *pt = c.t;
            return true;
        }
    }
    return false;
}

// Keeps the duration within 1 to 1000 ms, so that 1000 / nDuration never divides by zero or falls
// to 0. 1000 stays, while 0 and 1001 become 40.
int RdxReplayDuration(int nMs)
{
    return nMs <= 0 || nMs > 1000 ? kDefaultDuration : nMs;
}

int rdxplaydecfile(int nPort, const char *szFile1, const char *szType1, int nWidth1, int nHeight1, int nDuration1,
                   const char *szFile2, const char *szType2, int nWidth2, int nHeight2, int nDuration2, int)
{
    static const char *const kName = "rdxplaydecfile";
    if (nPort < 0 || nPort >= RDX_REPLAY_SLOTS) {
        RdxDecPrint(0, "[%d]<%s> max decode is :%d\n", nPort, kName, RDX_REPLAY_SLOTS);
        return 0;
    }
    CSlots &tSlots = Slots();
    std::lock_guard<std::mutex> g(tSlots.m_tLock);
    // The old replay ends before the new arguments are looked at, so a call with null types simply
    // stops the port.
    CSlots::Stop(tSlots.m_apSlot[nPort]);
    auto p = std::make_unique<TSlot>();
    p->nPort = nPort;
    const char *aszFile[2] = {szFile1, szFile2};
    const char *aszType[2] = {szType1, szType2};
    const int anWidth[2] = {nWidth1, nWidth2};
    const int anHeight[2] = {nHeight1, nHeight2};
    const int anDuration[2] = {nDuration1, nDuration2};
    for (int i = 0; i < 2; i++) {
        TFile &f = p->atFile[i];
        f.nWidth = anWidth[i] > 0 && anWidth[i] <= 16384 ? anWidth[i] : 0;
        f.nHeight = anHeight[i] > 0 && anHeight[i] <= 16384 ? anHeight[i] : 0;
        f.nDuration = RdxReplayDuration(anDuration[i]);
        if (!InitParam(&f, aszType[i])) {
            break;
        }
        // A file without a known type would go out under a wrong one.
        if (f.bTyped) {
            OpenInputFile(&f, aszFile[i]);
        }
    }
    // Nothing to read: the slot stays cleared and no thread idles on it.
    if (!p->atFile[0].Open() && !p->atFile[1].Open()) {
        return 0;
    }
    size_t nBuf = std::max(p->atFile[0].PictureSize(), p->atFile[1].PictureSize());
    p->vBuf.resize(nBuf != 0 ? nBuf : kEmptyBuffer);
    // Must be set before the thread starts, or Replay could find it cleared and return at once.
    p->bRunning = 1;
    TSlot *pSlot = p.get();
    p->tThread = std::thread(Replay, pSlot);
    // Moves only the owning pointer; the slot stays where it is, so the address given to the
    // thread remains valid.
    tSlots.m_apSlot[nPort] = std::move(p);
    std::this_thread::sleep_for(kStartWait);
    return 0;
}

int RdxDbgPlayDecFileCmd(int nPort, const char *szFile1, const char *szType1, int nWidth1, int nHeight1,
                         int nDuration1, const char *szFile2, const char *szType2, int nWidth2, int nHeight2)
{
    return rdxplaydecfile(nPort, szFile1, szType1, nWidth1, nHeight1, nDuration1, szFile2, szType2, nWidth2,
                          nHeight2, 0, 0);
}
