// Reverse play through the module's calls: the switch and its checks, the
// order pictures are shown backwards, the pacing, the point forward play
// resumes from, the run-time reports, the snapshot of the picture last
// shown, and a reset under the callback in either direction. A fake codec
// whose pictures carry their frame id shows the order; the clock is the
// test's own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "logcapture.h"
#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"
#include "vdfixture.h"

namespace {
const uint16_t kRevW = 64;
const uint16_t kRevH = 48;
const uint32_t kRevPicture = kRevW * kRevH * 3 / 2;

std::atomic<uint64_t> g_qwRevClock{1000000};
std::atomic<bool> g_bRevClockRuns{false};

// Frozen unless running; running, every look moves it on by 100 ms.
uint64_t RevClock() { return g_bRevClockRuns ? g_qwRevClock.fetch_add(100) : g_qwRevClock.load(); }

struct TRevFrame {
    std::vector<uint8_t> aby;
    tagRawData t{};
};

TRevFrame RevFrame(uint32_t dwID, bool bKey)
{
    TRevFrame f;
    f.aby.assign(100, static_cast<uint8_t>(dwID));
    f.t.pData = f.aby.data();
    f.t.dwDataSize = 100;
    f.t.dwFrameID = dwID;
    f.t.dwTimeStamp = dwID * 40;
    f.t.qwRawTimeStamp = dwID * 40;
    f.t.byFrameType = bKey ? 0 : 1;
    f.t.byFrameRate = 25;
    f.t.byMediaType = RDX_MEDIA_H264;
    f.t.wWidth = kRevW;
    f.t.wHeight = kRevH;
    return f;
}

// Decodes every frame into a picture filled with its id, in order, at once.
class CRevPictureCodec : public CVxBaseCodec {
public:
    CRevPictureCodec() { m_nKind = VX_CODEC_SOFT; }
    int VideoDecodeProcess(tagRawData *pFrame, int) override
    {
        if ((pFrame->byFrameType & RDX_FRAME_DRAIN) != 0) {
            return VX_CODEC_NO_PICTURE;
        }
        if (pFrame->dwFrameID == m_dwFailID) {
            return VX_CODEC_DECODE_ERROR;
        }
        TPic p;
        p.aby.assign(kRevPicture, static_cast<uint8_t>(pFrame->dwFrameID));
        p.t.dwDataLen = kRevPicture;
        p.t.nFrameID = static_cast<int32_t>(pFrame->dwFrameID);
        p.t.qwTimeStamp = pFrame->dwTimeStamp;
        p.t.qwRawTimeStamp = pFrame->qwRawTimeStamp;
        p.t.wWidth = pFrame->wWidth;
        p.t.wHeight = pFrame->wHeight;
        p.t.wFrameRate = pFrame->byFrameRate;
        p.t.wFrameFlags = pFrame->byFrameType;
        m_atOut.push_back(std::move(p));
        return 0;
    }
    int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame) override
    {
        memset(pFrame, 0, sizeof(*pFrame));
        if (nKind == VX_OUT_SNAPSHOT || m_atOut.empty()) {
            return VX_CODEC_NO_PICTURE;
        }
        if (nKind == VX_OUT_PEEK) {
            *pFrame = m_atOut.front().t;
            pFrame->pData = m_atOut.front().aby.data();
            return 0;
        }
        m_tTaken = std::move(m_atOut.front());
        m_atOut.pop_front();
        *pFrame = m_tTaken.t;
        pFrame->pData = m_tTaken.aby.data();
        return 0;
    }
    int TestMalloc(int, int nErrorCode) override { return m_bRefuse ? nErrorCode : 0; }

    struct TPic {
        std::vector<uint8_t> aby;
        __tVXFrameInfo t{};
    };
    std::deque<TPic> m_atOut;
    TPic m_tTaken;
    std::atomic<uint32_t> m_dwFailID{0};
    std::atomic<bool> m_bRefuse{false};
};

struct TRevSeen {
    std::mutex tLock;
    std::vector<int> anIDs;
    std::vector<uint8_t> abyFirstByte;
    std::vector<TVDRunTimeInfo> atRunTime;
    size_t Count()
    {
        std::lock_guard<std::mutex> g(tLock);
        return anIDs.size();
    }
    std::vector<int> From(size_t n)
    {
        std::lock_guard<std::mutex> g(tLock);
        return std::vector<int>(anIDs.begin() + static_cast<long>(std::min(n, anIDs.size())), anIDs.end());
    }
};

void OnRevPicture(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    if (nPort < 0) {
        return;
    }
    TRevSeen *p = static_cast<TRevSeen *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    p->anIDs.push_back(pFrame->nFrameID);
    p->abyFirstByte.push_back(pFrame->pData[0]);
}

void OnRevRunTime(int, void *pRecord, void *pContext)
{
    TRevSeen *p = static_cast<TRevSeen *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    p->atRunTime.push_back(*static_cast<TVDRunTimeInfo *>(pRecord));
}

bool RevWait(const std::function<bool()> &fn)
{
    for (int i = 0; i < 3000; ++i) {
        if (fn()) {
            return true;
        }
        usleep(10000);
    }
    return fn();
}

// Frames in id order; the first is a key frame unless bKeyFirst is false.
void FeedGop(int nPort, uint32_t dwFirst, int nCount, bool bKeyFirst = true)
{
    for (int i = 0; i < nCount; ++i) {
        TRevFrame f = RevFrame(dwFirst + static_cast<uint32_t>(i), i == 0 && bKeyFirst);
        ASSERT_EQ(0, VXVD_InputVideoData(nPort, &f.t)) << f.t.dwFrameID;
    }
}

struct TRevMd5 {
    std::mutex tLock;
    std::vector<std::string> as;
    size_t Count()
    {
        std::lock_guard<std::mutex> g(tLock);
        return as.size();
    }
};

void OnRevMd5(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    if (nPort < 0) {
        return;
    }
    uint8_t aby[16];
    av_md5_sum(aby, pFrame->pData, static_cast<int>(pFrame->dwDataLen));
    char ach[33];
    for (int i = 0; i < 16; i++) {
        snprintf(ach + 2 * i, 3, "%02x", aby[i]);
    }
    TRevMd5 *p = static_cast<TRevMd5 *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    p->as.push_back(ach);
}

// Lines of a tool's output without its comments.
std::vector<std::string> RevLines(const std::string &s)
{
    std::vector<std::string> t;
    std::istringstream ss(s);
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty() && sLine[0] != '#') {
            t.push_back(sLine);
        }
    }
    return t;
}

// The value of a key in ffprobe's compact "key=value|key=value" line.
std::string RevField(const std::string &sLine, const std::string &sKey)
{
    const size_t n = ("|" + sLine).find("|" + sKey + "=");
    if (n == std::string::npos) {
        return "";
    }
    const size_t nStart = n + sKey.size() + 1;
    return sLine.substr(nStart, sLine.find('|', nStart) - nStart);
}

void FeedRevEnd(int nPort)
{
    tagRawData t{};
    t.byMediaType = RDX_MEDIA_H264;
    t.byFrameType = RDX_FRAME_DRAIN;
    ASSERT_EQ(0, VXVD_InputVideoData(nPort, &t));
}
}  // namespace

class VDReverse : public VDModule {
protected:
    void SetUp() override
    {
        VDModule::SetUp();
        g_qwRevClock = 1000000;
        g_bRevClockRuns = false;
        VDSetNow(RevClock);
    }

    // A started port in render mode 0 that has played GOPs A (ids 1-4) and
    // B (ids 5-8) forwards through the fake codec: its play buffer holds both.
    int PlayedForwards(TRevSeen *pSeen, CRevPictureCodec **ppCodec)
    {
        const int nPort = PortIn(VD_STATUS_OPENED, 0, 256 * 1024, 0);
        EXPECT_EQ(0, VXVD_SetDecCallBack(nPort, OnRevPicture, pSeen));
        EXPECT_EQ(0, VXVD_SetRunTimeInfoCallBack(nPort, OnRevRunTime, pSeen));
        CRevPictureCodec *pCodec = new CRevPictureCodec();
        VXVD_StreamAt(nPort)->SetCodecForTests(pCodec);
        *ppCodec = pCodec;
        EXPECT_EQ(0, VXVD_StartVideoDec(nPort));
        FeedGop(nPort, 1, 4);
        FeedGop(nPort, 5, 4);
        EXPECT_TRUE(RevWait([&] { return pSeen->Count() == 8; }));
        return nPort;
    }

    // Outlives the module's clean-up, which stops a stream a failed test left running.
    TRevMd5 m_tMd5;
};

TEST_F(VDReverse, SwitchChecksStatusKeyIntervalAndPlayBuffer)
{
    uint32_t dwTs = 7;
    const int nOpened = PortIn(VD_STATUS_OPENED, 0);
    EXPECT_EQ(2, VXVD_SetReversePlay(nOpened, 1, &dwTs, 0));
    EXPECT_EQ(1025, VXVD_SetReversePlay(VD_MAX_PORTS, 1, &dwTs, 0));
    const int nFresh = PortIn(VD_STATUS_STARTED, 0);
    EXPECT_EQ(40, VXVD_SetReversePlay(nFresh, 1, &dwTs, 0));  // nothing decoded yet: retry later
    EXPECT_EQ(7u, dwTs);

    // The key-frame interval is measured on the decode path: 100 frames from one key frame to the next.
    TRevSeen tSeen;
    const int nPort = PortIn(VD_STATUS_OPENED, 0, 256 * 1024, 0);
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnRevPicture, &tSeen));
    VXVD_StreamAt(nPort)->SetCodecForTests(new CRevPictureCodec());
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    CVDStream *p = VXVD_StreamAt(nPort);
    FeedGop(nPort, 1, 100);
    FeedGop(nPort, 101, 1);
    ASSERT_TRUE(RevWait([&] { return p->GetKeyInterval() == 100; }));
    EXPECT_EQ(1106, VXVD_SetReversePlay(nPort, 1, &dwTs, 0));
    FeedGop(nPort, 102, 4, false);
    FeedGop(nPort, 106, 1);  // five frames from key to key
    ASSERT_TRUE(RevWait([&] { return p->GetKeyInterval() == 5 && tSeen.Count() == 106; }));
    EXPECT_EQ(0, VXVD_SetReversePlay(nPort, 1, &dwTs, 0));
    EXPECT_EQ(80, p->GetKeyInterval());  // a short interval is taken as 80
    EXPECT_EQ(101u * 40, dwTs);  // the older GOP of the play buffer starts there
    {
        COutputOrder tLog;
        EXPECT_EQ(0, VXVD_SetReversePlay(nPort, 1, &dwTs, 0));
        int nLines = 0;
        for (const std::string &s : tLog.m_tLines) {
            nLines += s.find("play status doesn't change,bReversePlay 1") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(1, nLines);
    }
    EXPECT_EQ(0, VXVD_SetReversePlay(nPort, 0, &dwTs, 0));
    EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
}

// Play buffer first, newer GOP first; older GOPs fed afterwards continue the
// sequence, and the end of the stream shows the last GOP held.
TEST_F(VDReverse, ShowsTheNewestGopBackwardsThenOlderOnes)
{
    g_bRevClockRuns = true;
    TRevSeen tSeen;
    CRevPictureCodec *pCodec = nullptr;
    const int nPort = PlayedForwards(&tSeen, &pCodec);
    uint32_t dwTs = 0;
    ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, &dwTs, 0));
    EXPECT_EQ(40u, dwTs);  // A's key frame
    ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 12; }));
    usleep(100000);
    EXPECT_EQ(12u, tSeen.Count());  // A, the last GOP held, waits for an older one
    FeedGop(nPort, 21, 3);  // an older GOP, forwards
    FeedRevEnd(nPort);
    ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 19; }));
    usleep(50000);
    EXPECT_EQ((std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21}), tSeen.From(8));
    {
        std::lock_guard<std::mutex> g(tSeen.tLock);
        for (size_t i = 0; i < tSeen.anIDs.size(); ++i) {
            EXPECT_EQ(static_cast<uint8_t>(tSeen.anIDs[i]), tSeen.abyFirstByte[i]) << i;  // its own picture
        }
    }
    EXPECT_EQ(0u, VXVD_StreamAt(nPort)->ReverseHeldForTests());
    EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
}

// A proxy feeding a long GOP ahead in reverse fills the loop buffer far past
// hold2; that buffer is the reverse feed, not a backlog of forward play, so no
// picture may be thinned out in any render mode.
TEST_F(VDReverse, AFeedFarAheadInReverseKeepsEveryPicture)
{
    for (int nRenderMode : {1, 2}) {
        SCOPED_TRACE(nRenderMode);
        g_bRevClockRuns = true;
        TRevSeen tSeen;
        CRevPictureCodec *pCodec = nullptr;
        const int nPort = PlayedForwards(&tSeen, &pCodec);
        ASSERT_EQ(0, VXVD_SetRenderMode(nPort, nRenderMode));
        ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, nullptr, 2));
        ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 12; }));
        // 60 frames of 40 ms: 2.4 s queued at once, above hold2 (1.5 s)
        FeedGop(nPort, 101, 60);
        FeedRevEnd(nPort);
        ASSERT_TRUE(RevWait([&] { return tSeen.Count() >= 16 + 60 || VXVD_StreamAt(nPort)->ReverseHeldForTests() == 0; }));
        usleep(50000);
        std::vector<int> anExpected = {4, 3, 2, 1};
        for (int nID = 160; nID >= 101; --nID) {
            anExpected.push_back(nID);
        }
        EXPECT_EQ(anExpected, tSeen.From(12));
        uint32_t dwHold1 = 0, dwHold2 = 0;
        VXVD_StreamAt(nPort)->GetHoldDrops(&dwHold1, &dwHold2);
        EXPECT_EQ(0u, dwHold1 + dwHold2);
        EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
        EXPECT_EQ(0, VXVD_Close(nPort));
        EXPECT_EQ(0, VXVD_Delete(nPort));
    }
}

// Where forward play resumes after some pictures were shown backwards, and
// which pictures forward play then leaves out; the snapshot in between.
TEST_F(VDReverse, ReturnToForwardPlayResumesWithoutShowingPicturesAgain)
{
    struct TCase {
        const char *szName;
        int nShown;    /* pictures shown backwards: 8, 7, ... */
        bool bEnd;     /* the end of the stream lets the last GOP be shown too */
        uint32_t dwResumeTs;
        std::vector<int> anForward; /* shown when 1..8 are played forwards again */
    };
    const std::vector<TCase> atCases = {
        {"last shown is a key picture", 4, false, 5 * 40, {5, 6, 7, 8}},
        {"a key picture is still held", 2, false, 5 * 40, {7, 8}},
        {"nothing left", 8, true, 1 * 40, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        g_qwRevClock = 1000000;
        TRevSeen tSeen;
        CRevPictureCodec *pCodec = nullptr;
        const int nPort = PlayedForwards(&tSeen, &pCodec);
        CVDStream *p = VXVD_StreamAt(nPort);
        uint32_t dwTs = 0;
        ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, &dwTs, 0));
        ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 9; }));  // the first at once, the clock frozen
        if (c.bEnd) {
            FeedRevEnd(nPort);
        }
        g_qwRevClock += 40u * static_cast<uint64_t>(c.nShown - 1) + 1;  // one picture every 40 ms
        ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 8u + static_cast<size_t>(c.nShown); }));
        usleep(100000);
        ASSERT_EQ(8u + static_cast<size_t>(c.nShown), tSeen.Count());
        const int nLast = 9 - c.nShown;
        EXPECT_EQ(static_cast<uint64_t>(nLast) * 40, p->LastShownReverseForTests());

        // The snapshot is the picture last shown; a short area gets only the length.
        std::vector<uint8_t> aby(kRevPicture, 0xEE);
        __tVXFrameInfo tSnap{};
        tSnap.pData = aby.data();
        tSnap.dwDataLen = kRevPicture - 1;
        ASSERT_EQ(0, VXVD_GetYUV(nPort, &tSnap));
        EXPECT_EQ(kRevPicture, tSnap.dwDataLen);
        EXPECT_EQ(0xEE, aby[0]);
        ASSERT_EQ(0, VXVD_GetYUV(nPort, &tSnap));
        EXPECT_EQ(nLast, tSnap.nFrameID);
        EXPECT_EQ(static_cast<uint8_t>(nLast), aby[kRevPicture - 1]);
        EXPECT_EQ(static_cast<uint32_t>(RDX_PIC_I420), tSnap.dwPicFormat);
        EXPECT_EQ(kRevW, tSnap.wWidth);

        uint32_t dwResume = 0xFFFFFFFF;
        ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 0, &dwResume, 0));
        EXPECT_EQ(c.dwResumeTs, dwResume);
        const size_t nBefore = tSeen.Count();
        FeedGop(nPort, 1, 4);
        FeedGop(nPort, 5, 4);
        ASSERT_TRUE(RevWait([&] { return tSeen.Count() == nBefore + c.anForward.size(); }));
        ASSERT_TRUE(RevWait([&] { return p->LoopBufForTests()->GetFrameCount() == 0; }));
        usleep(50000);
        EXPECT_EQ(c.anForward, tSeen.From(nBefore));
        // Later frames are shown again as usual.
        FeedGop(nPort, 9, 1);
        ASSERT_TRUE(RevWait([&] { return tSeen.Count() == nBefore + c.anForward.size() + 1; }));
        EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
        EXPECT_EQ(0, VXVD_Close(nPort));
        EXPECT_EQ(0, VXVD_Delete(nPort));
    }
}

// With the clock frozen after the first picture, how many of B's pictures
// (ids 8 down to 5, 40 ms of timestamp apart) the clock's steps let through.
TEST_F(VDReverse, PacingFollowsTheModeTheClockRateAndTheSpeed)
{
    struct TCase {
        const char *szName;
        int nStreamMode;
        uint32_t dwTsRate;
        int nSpeedCode; /* -1 leaves speed 1 */
        std::vector<std::pair<uint64_t, size_t>> atSteps; /* clock moved on by, pictures shown by then */
    };
    const std::vector<TCase> atCases = {
        {"by frame rate", 0, 1000, -1, {{39, 1}, {2, 2}, {40, 3}}},
        {"by timestamps", 2, 1000, -1, {{39, 1}, {2, 2}, {40, 3}}},
        {"by timestamps on a 90 kHz clock", 2, 90000, -1, {{1, 3}, {1, 4}}},
        {"by timestamps on a clock below 1000 Hz", 2, 500, -1, {{39, 1}, {2, 2}}},
        {"by frame rate at four times", 0, 1000, 6, {{9, 2}, {2, 3}}},
        {"by frame rate at half speed", 0, 1000, 3, {{79, 2}, {2, 3}}},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        g_qwRevClock = 1000000;
        TRevSeen tSeen;
        CRevPictureCodec *pCodec = nullptr;
        const int nPort = PlayedForwards(&tSeen, &pCodec);
        ASSERT_EQ(0, VXVD_SetTSSampleRate(nPort, c.dwTsRate));
        ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, nullptr, c.nStreamMode));
        ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 9; }));
        if (c.nSpeedCode >= 0) {
            // A new speed restarts the pacing: the next picture comes at once.
            ASSERT_EQ(0, VXVD_SetPlaySpeed(nPort, c.nSpeedCode));
            ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 10; }));
        }
        for (const auto &tStep : c.atSteps) {
            g_qwRevClock += tStep.first;
            ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 8 + tStep.second; })) << tStep.first;
            usleep(60000);
            EXPECT_EQ(8 + tStep.second, tSeen.Count()) << tStep.first;
        }
        EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
        EXPECT_EQ(0, VXVD_Close(nPort));
        EXPECT_EQ(0, VXVD_Delete(nPort));
    }
}

TEST_F(VDReverse, ErrorsAreReportedAsMode11AndTheDecoderWaitsForAKeyFrame)
{
    g_bRevClockRuns = true;
    {
        // Memory refused for the list: each picture is dropped with error 6 and nothing is shown.
        TRevSeen tSeen;
        CRevPictureCodec *pCodec = nullptr;
        const int nPort = PlayedForwards(&tSeen, &pCodec);
        pCodec->m_bRefuse = true;
        ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, nullptr, 0));
        ASSERT_TRUE(RevWait([&] {
            std::lock_guard<std::mutex> g(tSeen.tLock);
            return tSeen.atRunTime.size() >= 8;
        }));
        EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
        std::lock_guard<std::mutex> g(tSeen.tLock);
        const TVDRunTimeInfo &t = tSeen.atRunTime[0];
        EXPECT_EQ(11, t.nMode);
        EXPECT_EQ(0, t.nCount);
        EXPECT_EQ(5, t.nFrameID);  // B's key picture is decoded first
        EXPECT_EQ(0u, t.dwTimeStamp);
        EXPECT_EQ(6, t.nErrorCode);
        EXPECT_EQ(8u, tSeen.anIDs.size());
    }
    {
        // A GOP whose key frame fails to decode is left out whole.
        TRevSeen tSeen;
        CRevPictureCodec *pCodec = nullptr;
        const int nPort = PlayedForwards(&tSeen, &pCodec);
        pCodec->m_dwFailID = 21;
        ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, nullptr, 0));
        FeedGop(nPort, 21, 3);
        FeedGop(nPort, 31, 2);
        FeedRevEnd(nPort);
        ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 18; }));
        usleep(50000);
        EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
        EXPECT_EQ((std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 32, 31}), tSeen.From(8));
        std::lock_guard<std::mutex> g(tSeen.tLock);
        ASSERT_EQ(1u, tSeen.atRunTime.size());
        const TVDRunTimeInfo &t = tSeen.atRunTime[0];
        EXPECT_EQ(11, t.nMode);
        EXPECT_EQ(1, t.nCount);
        EXPECT_EQ(21, t.nFrameID);
        EXPECT_EQ(21u * 40, t.dwTimeStamp);
        EXPECT_EQ(VX_CODEC_DECODE_ERROR, t.nErrorCode);
    }
}

// A type-3 reset of a paused reversing stream frees what reverse play held.
TEST_F(VDReverse, ResetFreesThePicturesHeld)
{
    TRevSeen tSeen;
    CRevPictureCodec *pCodec = nullptr;
    const int nPort = PlayedForwards(&tSeen, &pCodec);
    CVDStream *p = VXVD_StreamAt(nPort);
    ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, nullptr, 0));
    ASSERT_TRUE(RevWait([&] { return tSeen.Count() == 9; }));  // clock frozen: one shown, seven held
    ASSERT_EQ(0, VXVD_PauseVideoDec(nPort));
    EXPECT_EQ(7u, p->ReverseHeldForTests());
    std::vector<uint8_t> aby(kRevPicture);
    __tVXFrameInfo tSnap{};
    tSnap.pData = aby.data();
    tSnap.dwDataLen = kRevPicture;
    EXPECT_EQ(0, VXVD_GetYUV(nPort, &tSnap));
    EXPECT_EQ(0, VXVD_ResetBuffer(nPort, 3));
    EXPECT_EQ(0u, p->ReverseHeldForTests());
    tSnap.dwDataLen = kRevPicture;
    EXPECT_EQ(VX_CODEC_NO_PICTURE, VXVD_GetYUV(nPort, &tSnap));
    EXPECT_EQ(0, VXVD_ResumeVideoDec(nPort));
    EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
}

namespace {
// Holds the first picture shown backwards in the callback until the test
// lets it go, then reads all of it; the reset is asked meanwhile, from the
// test's thread or from the callback itself.
struct TRevHold {
    std::mutex tLock;
    std::condition_variable tCond;
    int nPort = -1;
    size_t nForwards = 0;
    bool bArmed = false;
    bool bEntered = false;
    bool bGo = false;
    bool bDone = false;
    bool bResetInside = false;
    int nResetRet = -1;
    bool bPictureIntact = false;
};

void OnRevHold(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    if (nPort < 0) {
        return;
    }
    TRevHold *p = static_cast<TRevHold *>(pContext);
    std::unique_lock<std::mutex> g(p->tLock);
    if (!p->bArmed) {
        p->nForwards++;
        return;
    }
    p->bArmed = false;
    p->bEntered = true;
    p->tCond.notify_all();
    p->tCond.wait_for(g, std::chrono::seconds(20), [p] { return p->bGo; });
    if (p->bResetInside) {
        p->nResetRet = VXVD_ResetBuffer(p->nPort, 3);
    }
    // memcmp, so that the sanitizer build checks the read (test code is not instrumented).
    const std::vector<uint8_t> abyWant(kRevPicture, static_cast<uint8_t>(pFrame->nFrameID));
    p->bPictureIntact = pFrame->dwDataLen == kRevPicture && memcmp(pFrame->pData, abyWant.data(), kRevPicture) == 0;
    p->bDone = true;
    p->tCond.notify_all();
}

void WaitEntered(TRevHold *p)
{
    std::unique_lock<std::mutex> g(p->tLock);
    ASSERT_TRUE(p->tCond.wait_for(g, std::chrono::seconds(20), [p] { return p->bEntered; }));
}

// The codec thread is inside the callback, so the pause is asked but cannot
// take effect yet; the reset comes from here unless the callback makes it.
void PauseAndResetWhileHeld(TRevHold *p, int nPort)
{
    VDSetWaitLimitMs(20);
    EXPECT_EQ(VD_ERR_WAIT, VXVD_PauseVideoDec(nPort));
    VDSetWaitLimitMs(0);
    EXPECT_EQ(VD_STATUS_PAUSE, VXVD_StreamAt(nPort)->GetStatus());
    if (!p->bResetInside) {
        EXPECT_EQ(0, VXVD_ResetBuffer(nPort, 3));
    }
}

// Lets the callback read its picture and checks what it saw.
void ReleaseHold(TRevHold *p)
{
    std::unique_lock<std::mutex> g(p->tLock);
    p->bGo = true;
    p->tCond.notify_all();
    ASSERT_TRUE(p->tCond.wait_for(g, std::chrono::seconds(20), [p] { return p->bDone; }));
    EXPECT_TRUE(p->bPictureIntact);
    if (p->bResetInside) {
        EXPECT_EQ(0, p->nResetRet);
    }
}

// Starts the hold's port decoding through the given codec into the holding callback.
void StartHeldPort(TRevHold *p, CRevPictureCodec *pCodec)
{
    ASSERT_EQ(0, VXVD_SetDecCallBack(p->nPort, OnRevHold, p));
    VXVD_StreamAt(p->nPort)->SetCodecForTests(pCodec);
    ASSERT_EQ(0, VXVD_StartVideoDec(p->nPort));
}
}  // namespace

// A reset allowed between a pause request and the pause taking effect frees
// the reverse buffers while the callback may still be reading the picture
// shown: the picture stays readable until the callback returns.
TEST_F(VDReverse, ResetWhileTheCallbackReadsLeavesThePictureReadable)
{
    for (bool bInside : {false, true}) {
        SCOPED_TRACE(bInside ? "reset from inside the callback" : "reset from another thread");
        TRevHold tHold;
        tHold.bResetInside = bInside;
        tHold.nPort = PortIn(VD_STATUS_OPENED, 0, 256 * 1024, 0);
        StartHeldPort(&tHold, new CRevPictureCodec());
        ASSERT_FALSE(HasFatalFailure());
        const int nPort = tHold.nPort;
        FeedGop(nPort, 1, 4);
        FeedGop(nPort, 5, 4);
        ASSERT_TRUE(RevWait([&] {
            std::lock_guard<std::mutex> g(tHold.tLock);
            return tHold.nForwards == 8;
        }));
        {
            std::lock_guard<std::mutex> g(tHold.tLock);
            tHold.bArmed = true;
        }
        ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, nullptr, 0));
        WaitEntered(&tHold);
        ASSERT_FALSE(HasFatalFailure());
        CVDStream *p = VXVD_StreamAt(nPort);
        PauseAndResetWhileHeld(&tHold, nPort);
        ReleaseHold(&tHold);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RevWait([&] { return p->GetStatus() == VD_STATUS_PAUSED; }));
        EXPECT_EQ(0u, p->ReverseHeldForTests());
        std::vector<uint8_t> aby(kRevPicture);
        __tVXFrameInfo tSnap{};
        tSnap.pData = aby.data();
        tSnap.dwDataLen = kRevPicture;
        EXPECT_EQ(VX_CODEC_NO_PICTURE, VXVD_GetYUV(nPort, &tSnap));  // the render buffer went with the reset
        EXPECT_EQ(0, VXVD_ResumeVideoDec(nPort));
        EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
        EXPECT_EQ(0, VXVD_Close(nPort));
        EXPECT_EQ(0, VXVD_Delete(nPort));
    }
}

namespace {
// Frees every picture it holds when flushed, as a decoder releasing its
// picture pool does.
class CFlushFreesCodec : public CRevPictureCodec {
public:
    int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame) override
    {
        if (nKind != VX_OUT_FLUSH) {
            return CRevPictureCodec::GetOutputFrame(nKind, pFrame);
        }
        memset(pFrame, 0, sizeof(*pFrame));
        m_atOut.clear();
        m_tTaken = TPic();
        m_nFlushes++;
        return VX_CODEC_NO_PICTURE;
    }
    std::atomic<int> m_nFlushes{0};
};
}  // namespace

// Forwards the callback reads the codec's own picture, which the reset's
// flush would free: the flush waits for the callback, and the take after it
// does not remove a picture the flush left.
TEST_F(VDReverse, ForwardResetWhileTheCallbackReadsLeavesThePictureReadable)
{
    for (bool bInside : {false, true}) {
        SCOPED_TRACE(bInside ? "reset from inside the callback" : "reset from another thread");
        TRevHold tHold;
        tHold.bResetInside = bInside;
        tHold.bArmed = true;
        CFlushFreesCodec *pCodec = new CFlushFreesCodec();
        tHold.nPort = PortIn(VD_STATUS_OPENED, 0, 256 * 1024, 0);
        StartHeldPort(&tHold, pCodec);
        ASSERT_FALSE(HasFatalFailure());
        const int nPort = tHold.nPort;
        FeedGop(nPort, 1, 4);
        WaitEntered(&tHold);
        ASSERT_FALSE(HasFatalFailure());
        const int nFlushes = pCodec->m_nFlushes.load();  // the start flushes once
        CVDStream *p = VXVD_StreamAt(nPort);
        PauseAndResetWhileHeld(&tHold, nPort);
        EXPECT_EQ(nFlushes, pCodec->m_nFlushes.load());  // not while the callback holds the picture
        ReleaseHold(&tHold);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RevWait([&] { return p->GetStatus() == VD_STATUS_PAUSED; }));
        EXPECT_EQ(nFlushes + 1, pCodec->m_nFlushes.load());
        // Resumed, the frames still buffered play on from the next one.
        {
            std::lock_guard<std::mutex> g(tHold.tLock);
            tHold.nForwards = 0;
        }
        EXPECT_EQ(0, VXVD_ResumeVideoDec(nPort));
        EXPECT_TRUE(RevWait([&] {
            std::lock_guard<std::mutex> g(tHold.tLock);
            return tHold.nForwards == 3;
        }));
        EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
        EXPECT_EQ(0, VXVD_Close(nPort));
        EXPECT_EQ(0, VXVD_Delete(nPort));
    }
}

// The real decoder on a closed-GOP stream of four GOPs: played forwards,
// switched to reverse and fed its two earlier GOPs backwards (each GOP
// forwards), the pictures handed over equal ffmpeg's reversed ones.
TEST_F(VDReverse, ReversedPicturesEqualFfmpegsReverseFilter)
{
    char achDir[] = "/tmp/rdxvdrev.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sClip = std::string(achDir) + "/clip.h264";
    const std::string sMake = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -t 4 -pix_fmt yuv420p "
                              "-c:v libx264 -preset ultrafast -g 25 -bf 0 -sc_threshold 0 -f h264 '" + sClip + "' 2>&1";
    ASSERT_EQ("", RunTool(sMake)) << sMake;
    std::vector<std::string> asRef;
    for (const std::string &s :
         RevLines(RunTool("ffmpeg -v error -i '" + sClip + "' -vf reverse -f framemd5 -pix_fmt yuv420p -"))) {
        asRef.push_back(s.substr(s.rfind(' ') + 1));
    }
    ASSERT_EQ(100u, asRef.size());
    std::ifstream tIn(sClip, std::ios::binary);
    const std::vector<uint8_t> abyClip((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    std::vector<tagRawData> atFrames;
    for (const std::string &s : RevLines(RunTool("ffprobe -v error -show_packets -show_entries "
                                                 "packet=pos,size,flags -of compact=p=0 '" + sClip + "'"))) {
        const size_t nPos = static_cast<size_t>(atoll(RevField(s, "pos").c_str()));
        const size_t nSize = static_cast<size_t>(atoll(RevField(s, "size").c_str()));
        ASSERT_LE(nPos + nSize, abyClip.size()) << s;
        tagRawData t{};
        t.pData = const_cast<uint8_t *>(abyClip.data() + nPos);
        t.dwDataSize = static_cast<uint32_t>(nSize);
        t.byMediaType = RDX_MEDIA_H264;
        t.byFrameType = RevField(s, "flags").find('K') != std::string::npos ? 0 : 1;
        t.dwFrameID = static_cast<uint32_t>(atFrames.size() + 1);
        t.dwTimeStamp = t.dwFrameID * 40;
        t.qwRawTimeStamp = t.dwTimeStamp;
        t.byFrameRate = 25;
        t.wWidth = 1280;
        t.wHeight = 720;
        atFrames.push_back(t);
    }
    ASSERT_EQ(100u, atFrames.size());
    for (size_t i = 0; i < atFrames.size(); ++i) {
        ASSERT_EQ(i % 25 == 0 ? 0 : 1, atFrames[i].byFrameType) << i;  // closed GOPs of 25
    }

    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    g_bRevClockRuns = true;
    TRevMd5 &tGot = m_tMd5;
    const int nPort = PortIn(VD_STATUS_OPENED, 0, 16 * 1024 * 1024, 0);
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnRevMd5, &tGot));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    for (tagRawData &t : atFrames) {
        ASSERT_EQ(0, VXVD_InputVideoData(nPort, &t)) << t.dwFrameID;
    }
    // The decoder keeps the last picture until more data or the end comes; the switch drops it.
    ASSERT_TRUE(RevWait([&] { return tGot.Count() == 99; })) << tGot.Count();
    uint32_t dwTs = 0;
    ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, &dwTs, 0));
    EXPECT_EQ(51u * 40, dwTs);  // the play buffer holds the last two GOPs
    for (size_t nFirst : {25u, 0u}) {
        for (size_t i = nFirst; i < nFirst + 25; ++i) {
            ASSERT_EQ(0, VXVD_InputVideoData(nPort, &atFrames[i])) << i;
        }
    }
    FeedRevEnd(nPort);
    ASSERT_TRUE(RevWait([&] { return tGot.Count() == 199; })) << tGot.Count();
    usleep(50000);
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    ASSERT_EQ(0, VXVD_Close(nPort));
    ASSERT_EQ(0, VXVD_Delete(nPort));  // its decoder goes while the library is bound
    Dll_CleanUp();
    (void)h;  // stays open: the decoder library's globals stay reachable for the leak check
    ASSERT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));
    std::lock_guard<std::mutex> g(tGot.tLock);
    ASSERT_EQ(199u, tGot.as.size());
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(asRef[i], tGot.as[99 + i]) << "reverse picture " << i;
    }
}

namespace {
// Every byte of a picture depends on its frame id and its place, so a picture
// shown from the wrong buffer, or only partly copied, does not pass.
uint8_t RevPattern(uint32_t dwID, size_t i) { return static_cast<uint8_t>(dwID * 131u + i * 7u + (i >> 9)); }

class CRevPatternCodec : public CRevPictureCodec {
public:
    int VideoDecodeProcess(tagRawData *pFrame, int nMode) override
    {
        const size_t nBefore = m_atOut.size();
        const int nRet = CRevPictureCodec::VideoDecodeProcess(pFrame, nMode);
        if (m_atOut.size() > nBefore) {
            std::vector<uint8_t> &aby = m_atOut.back().aby;
            for (size_t i = 0; i < aby.size(); ++i) {
                aby[i] = RevPattern(pFrame->dwFrameID, i);
            }
        }
        return nRet;
    }
};

struct TRevShown {
    int32_t nID;
    uint64_t qwNet;
    uint64_t qwMedia;
    uint16_t wFlags;
    uint32_t dwLen;
    bool bIntact;
    bool operator==(const TRevShown &o) const
    {
        return nID == o.nID && qwNet == o.qwNet && qwMedia == o.qwMedia && wFlags == o.wFlags && dwLen == o.dwLen &&
               bIntact == o.bIntact;
    }
};

std::ostream &operator<<(std::ostream &os, const TRevShown &t)
{
    return os << "{id " << t.nID << " net " << t.qwNet << " media " << t.qwMedia << " flags " << t.wFlags << " len "
              << t.dwLen << (t.bIntact ? "" : " damaged") << "}";
}

bool RevIntact(const uint8_t *p, uint32_t dwLen, uint32_t dwID)
{
    for (uint32_t i = 0; i < dwLen; ++i) {
        if (p[i] != RevPattern(dwID, i)) {
            return false;
        }
    }
    return true;
}

struct TRevShownLog {
    std::mutex tLock;
    std::vector<TRevShown> at;
    size_t Count()
    {
        std::lock_guard<std::mutex> g(tLock);
        return at.size();
    }
};

void OnRevShown(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    if (nPort < 0) {
        return;
    }
    const TRevShown t{pFrame->nFrameID, pFrame->qwRawTimeStamp, pFrame->qwTimeStamp, pFrame->wFrameFlags,
                      pFrame->dwDataLen,
                      RevIntact(pFrame->pData, pFrame->dwDataLen, static_cast<uint32_t>(pFrame->nFrameID))};
    TRevShownLog *p = static_cast<TRevShownLog *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    p->at.push_back(t);
}

// What a frame of the timeline below is shown as; its network clock runs apart from the media one.
TRevShown RevShownOf(uint32_t dwID, bool bKey)
{
    return {static_cast<int32_t>(dwID), 900000u + dwID * 3600u, dwID * 40u, static_cast<uint16_t>(bKey ? 0 : 1),
            kRevPicture, true};
}

// Frames dwFirst..dwLast, the first a key frame when bKey; a refused frame is fine when bMayRefuse.
void FeedTimeline(int nPort, uint32_t dwFirst, uint32_t dwLast, bool bKey, bool bMayRefuse = false)
{
    for (uint32_t dw = dwFirst; dw <= dwLast; ++dw) {
        TRevFrame f = RevFrame(dw, bKey && dw == dwFirst);
        f.t.qwRawTimeStamp = 900000u + dw * 3600u;
        const int nRet = VXVD_InputVideoData(nPort, &f.t);
        if (bMayRefuse) {
            EXPECT_TRUE(nRet == 0 || nRet == 41) << dw << " " << nRet;
        } else {
            ASSERT_EQ(0, nRet) << dw;
        }
    }
}
}  // namespace

// Every picture shown backwards is the one decoded for its frame, in the
// order of its GOPs backwards, with its own id, timestamps and key flag,
// across a stream that starts and ends inside a GOP and holds a GOP longer
// than the list keeps of one (the pictures after the 90th are left out);
// the picture on show stays whole while others are decoded. The timeline,
// oldest first: ids 1-5 the cut head of a GOP, 6-105 a GOP of 100, 106-117,
// 118-157, 158-187, and 188-194 a GOP the stream ends in.
TEST_F(VDReverse, PicturesShownBackwardsAcrossGopEdgesAreTheDecodedOnes)
{
    g_bRevClockRuns = true;
    TRevShownLog tShown;
    const int nPort = PortIn(VD_STATUS_OPENED, 0, 256 * 1024, 0);
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnRevShown, &tShown));
    VXVD_StreamAt(nPort)->SetCodecForTests(new CRevPatternCodec());
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));

    // Forwards from inside a GOP: nothing is decoded before the first key frame.
    FeedTimeline(nPort, 110, 117, false, true);
    FeedTimeline(nPort, 118, 157, true);
    FeedTimeline(nPort, 158, 187, true);
    FeedTimeline(nPort, 188, 194, true);
    std::vector<TRevShown> atWant;
    for (uint32_t dw = 118; dw <= 194; ++dw) {
        atWant.push_back(RevShownOf(dw, dw == 118 || dw == 158 || dw == 188));
    }
    ASSERT_TRUE(RevWait([&] { return tShown.Count() == atWant.size(); })) << tShown.Count();

    // With the clock held, the first picture is shown and the next waits its turn.
    g_bRevClockRuns = false;
    uint32_t dwTs = 0;
    ASSERT_EQ(0, VXVD_SetReversePlay(nPort, 1, &dwTs, 0));
    EXPECT_EQ(158u * 40, dwTs);  // the older of the two GOPs the play buffer holds
    ASSERT_TRUE(RevWait([&] { return tShown.Count() == atWant.size() + 1; })) << tShown.Count();
    // The feed from there back, each GOP forwards; the oldest frames have no key frame.
    FeedTimeline(nPort, 118, 157, true);
    // Pictures decoded while one is on show leave it whole.
    CVDStream *p = VXVD_StreamAt(nPort);
    ASSERT_TRUE(RevWait([&] { return p->ReverseHeldForTests() >= 36 + 20; })) << p->ReverseHeldForTests();
    std::vector<uint8_t> aby(kRevPicture);
    __tVXFrameInfo tSnap{};
    tSnap.pData = aby.data();
    tSnap.dwDataLen = kRevPicture;
    ASSERT_EQ(0, VXVD_GetYUV(nPort, &tSnap));
    EXPECT_EQ(194, tSnap.nFrameID);
    EXPECT_TRUE(RevIntact(aby.data(), kRevPicture, 194));
    g_bRevClockRuns = true;
    FeedTimeline(nPort, 106, 117, true);
    FeedTimeline(nPort, 6, 105, true);
    FeedTimeline(nPort, 1, 5, false, true);
    FeedRevEnd(nPort);
    struct TGop {
        uint32_t dwKey, dwLast;
    };
    for (const TGop &g : std::vector<TGop>{{188, 194}, {158, 187}, {118, 157}, {106, 117}, {6, 95}}) {
        for (uint32_t dw = g.dwLast; dw >= g.dwKey; --dw) {
            atWant.push_back(RevShownOf(dw, dw == g.dwKey));
        }
    }
    ASSERT_TRUE(RevWait([&] { return tShown.Count() >= atWant.size(); })) << tShown.Count();
    usleep(50000);
    {
        std::lock_guard<std::mutex> g(tShown.tLock);
        ASSERT_EQ(atWant.size(), tShown.at.size());
        for (size_t i = 0; i < atWant.size(); ++i) {
            EXPECT_EQ(atWant[i], tShown.at[i]) << "picture " << i;
        }
    }

    // The snapshot is the picture shown last, whole.
    ASSERT_EQ(0, VXVD_PauseVideoDec(nPort));
    tSnap.dwDataLen = kRevPicture;
    ASSERT_EQ(0, VXVD_GetYUV(nPort, &tSnap));
    EXPECT_EQ(6, tSnap.nFrameID);
    EXPECT_EQ(kRevPicture, tSnap.dwDataLen);
    EXPECT_TRUE(RevIntact(aby.data(), kRevPicture, 6));
    EXPECT_EQ(0, VXVD_ResumeVideoDec(nPort));
    EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
    EXPECT_EQ(0, VXVD_Close(nPort));
    EXPECT_EQ(0, VXVD_Delete(nPort));
}

TEST(VDReversePacing, IntervalsAndTimestampDueTimes)
{
    struct TInterval {
        int nRate, bTriple, nSpeed;
        int64_t llWant;
    };
    for (const TInterval &c : std::vector<TInterval>{
             {25, 0, 1, 40}, {0, 0, 1, 40}, {25, 1, 1, 120}, {25, 0, -2, 80}, {25, 0, 4, 10}, {30, 1, -16, 1584}}) {
        EXPECT_EQ(c.llWant, VDReverseInterval(c.nRate, c.bTriple, c.nSpeed)) << c.nRate << " " << c.nSpeed;
    }
    struct TDue {
        uint64_t qwFirst, qwNet;
        uint32_t dwRate;
        int bTriple, nSpeed;
        int64_t llWant;
    };
    for (const TDue &c : std::vector<TDue>{
             {90000 * 10, 90000 * 9, 90000, 0, 1, 1000},  // one second back on a 90 kHz clock
             {5000, 4000, 1000, 0, 1, 1000},
             {5000, 4000, 1000, 1, 2, 1500},
             {5000, 4000, 1000, 0, -4, 4000},
             {5000, 4000, 500, 0, 1, 1000},  // below 1000 ticks a second counts as milliseconds
             {5000, 4000, 90, 0, 1, 1000},
             {4000, 5000, 1000, 0, 1, -1000},  // newer than the first: invalid, not far in the future
             {4000, 5000, 90000, 0, 1, -11}}) {
        EXPECT_EQ(c.llWant, VDReverseTsDue(c.qwFirst, c.qwNet, c.dwRate, c.bTriple, c.nSpeed)) << c.dwRate;
    }
}
