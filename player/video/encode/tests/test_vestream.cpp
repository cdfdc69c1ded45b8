// The encoder module as its callers use it: ports, statuses and their
// failures, a real encode checked by ffprobe/ffmpeg/md5sum, the decimator,
// the statistics, the dumps and the snapshot.
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/util/rdxclock.h"
#include "threadcount.h"
#include "ulx/ulxcore.h"
#include "vencfixture.h"
#include "video/encode/vemodule.h"
#include "vxveapi.h"

namespace {
// Most tests go through the port-numbered calls in a client's order: create, set callbacks, start,
// feed, stop, close. Feed hands pictures in and retries while the ring is full, VsCollect gathers
// the encoded frames in a TVsOut under its lock, and WaitFrames polls that until enough have come.
// Where a call's result does not tell enough, a test looks into the CVEStream behind the port. The
// module is started once for the VEModule suite, so ports outlive a test and are closed after it
// for reuse. The decimator and the statistics are tested without ports, and the last test drives
// the engine through its telnet console.
const int kVsW = 1280;
const int kVsH = 720;

// Valid defaults with a key frame every 50 frames. The failure tests pass an unknown codec type to
// make the encoder refuse.
TVEncParam VsParam(int nW = kVsW, int nH = kVsH, int nType = VX_ENC_TYPE_H264)
{
    TVEncParam t = {};
    t.l32Fps = 25;
    t.l32BitRate = 2000;
    t.l32Width = nW;
    t.l32Height = nH;
    t.l32Key = 50;
    t.l32Profile = VX_ENC_HIGH;
    t.l32Type = nType;
    return t;
}

// Guarded by tLock while a port is encoding. vFrames, vPerFrame and vDigests grow together, so one
// index means the same frame in each; vFps is filled by the observer at its own rate.
struct TVsOut {
    std::mutex tLock;
    std::vector<uint8_t> vBytes;
    std::vector<TVEncOutFrame> vFrames;
    std::vector<std::vector<uint8_t>> vPerFrame;
    std::vector<std::string> vDigests;
    std::vector<int> vFps;
};

// The bytes are copied during the call. The stored TVEncOutFrame still carries the original
// pbyData pointer, so later checks take bytes from vPerFrame and use the record for its plain
// numbers only.
void VsCollect(TVEncOutFrame *pt, TVEncMD5Info *ptMD5, void *pUser)
{
    TVsOut *p = static_cast<TVsOut *>(pUser);
    std::lock_guard<std::mutex> g(p->tLock);
    p->vBytes.insert(p->vBytes.end(), pt->pbyData, pt->pbyData + pt->u32Size);
    p->vPerFrame.emplace_back(pt->pbyData, pt->pbyData + pt->u32Size);
    p->vFrames.push_back(*pt);
    // A frame without a digest adds an empty string, which keeps the vectors in step.
    p->vDigests.push_back(ptMD5 != nullptr && ptMD5->u32Len == 40 ? std::string(ptMD5->pchDigest) : "");
}

// The observer callback has no user pointer, so its target is a global. It has to be null again
// before the TVsOut it names goes out of scope.
TVsOut *g_ptObserved = nullptr;
void VsObserve(int, int nFps, int)
{
    if (g_ptObserved != nullptr) {
        std::lock_guard<std::mutex> g(g_ptObserved->tLock);
        g_ptObserved->vFps.push_back(nFps);
    }
}

bool FileExists(const std::string &s)
{
    struct stat st;
    return stat(s.c_str(), &st) == 0;
}

class VEModule : public VencLibs {
protected:
    static void SetUpTestSuite()
    {
        // The libraries come up before the module, and TearDownTestSuite takes them down in the
        // opposite order.
        VencLibs::SetUpTestSuite();
        ASSERT_EQ(0, VXVE_Startup());
    }
    static void TearDownTestSuite()
    {
        VXVE_Cleanup();
        VencLibs::TearDownTestSuite();
    }
    void TearDown() override
    {
        // A test that failed halfway may have left the fake clock installed.
        RdxSetPerfCounter(nullptr);
        // Every port back to closed for the next case.
        for (unsigned i = 0; i < VXVE_MAX_PORTS; i++) {
            if (VXVE_StreamAt(i) == nullptr) {
                continue;
            }
            VXVE_SetEncodeCallback(i, nullptr, nullptr);
            // Close is refused with 2 while a port encodes, so the stop has to come first. Results
            // are ignored because a test may leave a port in any status.
            VXVE_StopEncode(i);
            VXVE_Close(i);
        }
    }
    static unsigned NewPort()
    {
        unsigned n = 999;
        EXPECT_EQ(0, VXVE_Create(&n));
        return n;
    }
    // Frames of ffmpeg's picture fed in, each waiting while the ring is full.
    static void Feed(unsigned nPort, const std::vector<uint8_t> &v, int nW, int nH, int nFrames, int nPaceMs)
    {
        const size_t uFrame = size_t(nW) * size_t(nH) * 3 / 2;
        const auto tStart = std::chrono::steady_clock::now();
        for (int i = 0; i < nFrames; i++) {
            TVEncFrame f = {};
            f.pbyData = const_cast<uint8_t *>(v.data()) + size_t(i) * uFrame;
            f.u32Len = uint32_t(uFrame);
            f.l32Width = nW;
            f.l32Height = nH;
            // 40 ms per frame matches the 25 frames a second given below.
            f.u64NetStamp = uint64_t(i) * 40;
            f.u32FrameId = uint32_t(i);
            f.u32PixelType = VX_PIX_I420;
            f.u32FrameRate = 25;
            int n = 0;
            // Only a full ring is retried, so each picture is queued once and in order. Any other
            // non-zero status ends the loop and fails the check below.
            while ((n = VXVE_InputVideoData(nPort, &f)) == VX_ENC_FULL) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(0, n) << i;
            if (nPaceMs > 0) {
                // On a fixed schedule, so the time spent handing over does not slow the rate.
                std::this_thread::sleep_until(tStart + std::chrono::milliseconds(nPaceMs * (i + 1)));
            }
        }
    }
    // Gives up after 1000 polls of 10 ms, about ten seconds. The lock is released before the
    // sleep, otherwise the callback could not add frames.
    static bool WaitFrames(TVsOut &t, size_t n)
    {
        for (int i = 0; i < 1000; i++) {
            {
                std::lock_guard<std::mutex> g(t.tLock);
                if (t.vFrames.size() >= n) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// The whole path a caller takes, at the caller's real pace (the observer
// reads frames per wall-clock second).
TEST_F(VEModule, EncodesLikeAUserRealTime)
{
    // 100 frames cover two key intervals of 50 and last four seconds at 40 ms each, long enough
    // for a frame rate measured over two seconds.
    const int nFrames = 100;
    const std::vector<uint8_t> v = VeRead(Source(kVsW, kVsH, nFrames, "yuv420p"));
    ASSERT_EQ(size_t(kVsW) * kVsH * 3 / 2 * nFrames, v.size());
    TVsOut tOut;
    g_ptObserved = &tOut;
    const unsigned nPort = NewPort();
    // Both callbacks and the MD5 switch have to be set before the start; an encoding port refuses
    // them with 2.
    ASSERT_EQ(0, VXVE_SetEncodeCallback(nPort, VsCollect, &tOut));
    ASSERT_EQ(0, VXVE_SetEncodeObserver(nPort, VsObserve));
    ASSERT_EQ(0, VXVE_EnableMD5(nPort, 1));
    TVEncParam t = VsParam();
    ASSERT_EQ(0, VXVE_StartEncode(nPort, &t));
    Feed(nPort, v, kVsW, kVsH, nFrames, 40);
    ASSERT_TRUE(WaitFrames(tOut, nFrames));
    ASSERT_EQ(0, VXVE_StopEncode(nPort));
    ASSERT_EQ(0, VXVE_Close(nPort));
    // With the port closed no more callbacks arrive, and from here tOut is read without its lock.
    g_ptObserved = nullptr;

    const std::string s264 = s_sDir + "/user.h264";
    VeWrite(s264, tOut.vBytes);
    const std::string sProbe = RunTool("ffprobe -v error -select_streams v:0 -show_entries "
                                       "stream=codec_name,profile,width,height -of default=nw=1 " + s264);
    EXPECT_NE(std::string::npos, sProbe.find("codec_name=h264")) << sProbe;
    EXPECT_NE(std::string::npos, sProbe.find("profile=High")) << sProbe;
    EXPECT_NE(std::string::npos, sProbe.find("width=1280")) << sProbe;
    EXPECT_NE(std::string::npos, sProbe.find("height=720")) << sProbe;
    const std::string sKeys = RunTool("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame "
                                      "-of csv=p=0 " + s264);
    std::istringstream tKeys(sKeys);
    std::string sLine;
    std::vector<int> vKey;
    // ffprobe prints one line per frame that starts with 1 for a key frame. Blank lines are
    // skipped so that they do not count as frames.
    while (std::getline(tKeys, sLine)) {
        if (!sLine.empty()) {
            vKey.push_back(sLine[0] == '1' ? 1 : 0);
        }
    }
    ASSERT_EQ(size_t(nFrames), vKey.size()) << sKeys;
    for (int i = 0; i < nFrames; i++) {
        // Frames 0 and 50 are the key frames. The decoder's view and the kind reported to the
        // callback are checked separately, since either could be wrong alone.
        EXPECT_EQ(i % 50 == 0 ? 1 : 0, vKey[size_t(i)]) << i;
        EXPECT_EQ(i % 50 == 0 ? VX_ENC_KIND_KEY : VX_ENC_KIND_P, tOut.vFrames[size_t(i)].l32FrameKind) << i;
    }
    const std::string sYuv = s_sDir + "/user.yuv";
    RunTool("ffmpeg -v error -y -i " + s264 + " -f rawvideo -pix_fmt yuv420p " + sYuv);
    const std::vector<uint8_t> vDec = VeRead(sYuv);
    ASSERT_EQ(v.size(), vDec.size());
    // The comparison runs byte by byte over the sequence, so a dropped or reordered frame would
    // also pull the ratio down.
    EXPECT_GE(VePsnr(v.data(), vDec.data(), v.size()), 30.0);

    // Each digest against md5sum of that frame's bytes.
    const std::string sFrames = s_sDir + "/md5";
    RunTool("mkdir -p " + sFrames);
    for (size_t i = 0; i < tOut.vPerFrame.size(); i++) {
        char ach[32];
        // The frame number goes into the file name, from which the loop below recovers it.
        snprintf(ach, sizeof(ach), "/f%03zu", i);
        VeWrite(sFrames + ach, tOut.vPerFrame[i]);
    }
    std::istringstream tSums(RunTool("cd " + sFrames + " && md5sum f*"));
    size_t nChecked = 0;
    while (std::getline(tSums, sLine)) {
        // A line is 32 hex digits, two spaces and the name. Searching for a space followed by f
        // and moving on two characters lands on the digits, so f007 gives 7.
        const size_t i = size_t(atoi(sLine.c_str() + sLine.find(" f") + 2));
        ASSERT_LT(i, tOut.vDigests.size());
        EXPECT_EQ(sLine.substr(0, 32), tOut.vDigests[i]) << i;
        nChecked++;
    }
    // Without the count, missing md5sum output would skip the loop and pass.
    EXPECT_EQ(size_t(nFrames), nChecked);
    // 2 s of frames at 25 a second, with room for a loaded machine.
    ASSERT_FALSE(tOut.vFps.empty());
    EXPECT_NEAR(25, tOut.vFps.back(), 1);
}

// At 10 out of 25 two frames in every five pass: 1 and 4, then 6 and 9, making 20 of 50. An encode
// rate at or above the source rate passes everything and does not invent frames.
TEST(VEDecimator, PassesEncodeRateFramesOfEverySourceRate)
{
    struct {
        int nEncode, nSource;
        std::vector<int> vFirstPassed; /* 1-based */
        int nPassedOf50;
    } atCases[] = {
        {10, 25, {1, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 29}, 20},
        {30, 25, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 50},
        {25, 25, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 50},
    };
    for (const auto &c : atCases) {
        TVEDecimator t = {};
        t.nEncode = c.nEncode;
        t.nSource = c.nSource;
        // The reset makes the first frame the start of the pattern, which is why frame 1 passes in
        // each case.
        t.bReset = 1;
        std::vector<int> vPassed;
        for (int i = 1; i <= 50; i++) {
            if (t.Pass()) {
                vPassed.push_back(i);
            }
        }
        EXPECT_EQ(size_t(c.nPassedOf50), vPassed.size()) << c.nEncode;
        // The total has been compared already, so the list is cut to the length of the expected
        // beginning.
        vPassed.resize(c.vFirstPassed.size());
        EXPECT_EQ(c.vFirstPassed, vPassed) << c.nEncode;
    }
}

// Whole seconds for the bit rate, a rounded frame rate over 2 s.
TEST(VEStatistics, BitRateOverWholeSecondsAndRoundedFrameRate)
{
    CVEStream tStream(5);
    // A lambda without captures is needed for a plain function pointer, and it can still reach a
    // static. The clear empties it when the test is repeated in one process.
    static std::vector<std::pair<int, int>> s_v;
    s_v.clear();
    tStream.m_pfObserver = [](int, int nFps, int nBit) { s_v.emplace_back(nFps, nBit); };
    TVEncOutFrame f = {};
    f.l32Codec = VX_ENC_CODEC_H264;
    f.l32FrameKind = VX_ENC_KIND_P;
    f.u32Size = 4000;
    const uint64_t t0 = 1000000;
    for (int i = 0; i < 50; i++) {
        tStream.Statistics(f, t0 + uint64_t(i) * 40);
    }
    // 50 frames of 4000 bytes are 1600 kbit. They span 1960 ms, which counts as one whole second,
    // so the rate reads 1600 and not about 816.
    EXPECT_EQ(1600, tStream.m_nBitRate);
    ASSERT_EQ(1u, s_v.size());
    EXPECT_EQ(1600, s_v[0].second);
    // The 51st frame lands exactly on two seconds and completes the frame rate period.
    tStream.Statistics(f, t0 + 2000);
    EXPECT_EQ(25, tStream.m_nFrameRate);
    // 12.5 a second reads 12, 12.6 reads 13.
    struct {
        int nFrames; /* the last at nLastMs */
        uint64_t qwLastMs;
        int nWant;
    } atRate[] = {{25, 2000, 12}, {30, 2380, 13}, {51, 2000, 25}, {10, 1999, 0}};
    for (const auto &c : atRate) {
        CVEStream t(6);
        // The earlier frames lie 10 ms apart and end at 490 ms at the latest, so the last call
        // alone can complete the period.
        for (int i = 0; i < c.nFrames - 1; i++) {
            t.Statistics(f, t0 + uint64_t(i) * 10);
        }
        t.Statistics(f, t0 + c.qwLastMs);
        EXPECT_EQ(c.nWant, t.m_nFrameRate) << c.nFrames;
    }
    // A key frame's first 512 bytes of headers do not count.
    CVEStream tKey(7);
    f.l32FrameKind = VX_ENC_KIND_KEY;
    tKey.Statistics(f, t0);
    EXPECT_EQ(4000u - 512u, tKey.m_dwBytes);
}

TEST_F(VEModule, PortChecksAndStatusRules)
{
    const unsigned nPort = NewPort();
    // Reused after close.
    ASSERT_EQ(0, VXVE_Close(nPort));
    unsigned nAgain = 999;
    ASSERT_EQ(0, VXVE_Create(&nAgain));
    EXPECT_EQ(nPort, nAgain);

    // Port 72 and a port never created on every port entry.
    unsigned nNever = VXVE_MAX_PORTS - 1;
    ASSERT_EQ(nullptr, VXVE_StreamAt(nNever));
    TVEncParam t = VsParam(640, 360);
    TVEncFrame f = {};
    VX_OSD_MODECONFIG tOsd = {};
    char achPath[] = "/nonexistent/x";
    for (unsigned p : {unsigned(VXVE_MAX_PORTS), nNever}) {
        // 32 means the number is outside the table, 37 that it is inside but was never created.
        // The port is judged first, so the other arguments do not change the answer.
        const int nWant = p == VXVE_MAX_PORTS ? 32 : 37;
        const int anGot[] = {VXVE_InputVideoData(p, &f), VXVE_SetEncodeCallback(p, VsCollect, nullptr),
                             VXVE_SetEncodeObserver(p, VsObserve), VXVE_StartEncode(p, &t), VXVE_StopEncode(p),
                             VXVE_SetEncParam(p, 25, 25, 1000, 640, 360, 0, 50, 100, 0, 0, 106, 0),
                             VXVE_ForceKeyFrame(p), VXVE_ResetDevice(p), VXVE_Close(p),
                             VXVE_EnableHwAcceleration(p, 1), VXVE_EnableMD5(p, 1), VXVE_SetOsdParamEx(p, &tOsd),
                             VXVE_SetRunTimeInfoCallBack(p, nullptr, nullptr), VXVE_SaveYuv(int(p), achPath, 1),
                             VXVE_SaveBit(int(p), achPath), rdxvesave(p, 1)};
        for (size_t i = 0; i < sizeof(anGot) / sizeof(anGot[0]); i++) {
            EXPECT_EQ(nWant, anGot[i]) << p << " entry " << i;
        }
    }
    // The entries that take a signed port treat a negative one as out of range too.
    EXPECT_EQ(32, VXVE_SaveBit(-1, achPath));

    // Parameters, in the created status.
    struct {
        int nFps, nType, nProfile, nWant;
    } atParam[] = {{61, 106, 100, 1}, {0, 106, 100, 1}, {25, 106, 88, 47}, {25, 111, 88, 0}, {60, 106, 66, 0}};
    // Frame rates of 0 and 61 fail while 60 passes. The profile is judged together with the codec:
    // 88 is refused with type 106 and accepted with type 111.
    for (const auto &c : atParam) {
        EXPECT_EQ(c.nWant, VXVE_SetEncParam(nPort, c.nFps, 0, 1000, 640, 360, 0, 50, c.nProfile, 0, 0, c.nType, 0))
            << c.nFps << " " << c.nType << " " << c.nProfile;
    }
    EXPECT_EQ(36, VXVE_StartEncode(nPort, nullptr));

    // A frame while created but not started is ignored.
    std::vector<uint8_t> vPic(640 * 360 * 3 / 2, 128);
    f.pbyData = vPic.data();
    f.u32Len = uint32_t(vPic.size());
    f.l32Width = 640;
    f.l32Height = 360;
    f.u32PixelType = VX_PIX_I420;
    f.u32FrameRate = 25;
    // Success here means that the frame was dropped quietly. The same call on a closed port gives
    // 2 at the end of this test.
    EXPECT_EQ(0, VXVE_InputVideoData(nPort, &f));

    // A font path of 513 characters changes nothing.
    CVEStream *pStream = VXVE_StreamAt(nPort);
    ASSERT_NE(nullptr, pStream);
    std::string sLong(513, 'a');
    tOsd.nEnable = 1;
    tOsd.szFontPath = &sLong[0];
    // A copy of the whole configuration, to show that a refused call changes no field and does not
    // ask for a canvas rebuild.
    const VX_OSD_MODECONFIG tBefore = pStream->m_tOwner.tOsd;
    EXPECT_EQ(11, VXVE_SetOsdParamEx(nPort, &tOsd));
    EXPECT_EQ(0, memcmp(&tBefore, &pStream->m_tOwner.tOsd, sizeof(tBefore)));
    EXPECT_EQ(0, pStream->m_tOwner.bOsdChanged);
    sLong.resize(512);
    EXPECT_EQ(0, VXVE_SetOsdParamEx(nPort, &tOsd));
    // The stream copies the path into its own array and points its configuration there, so the
    // caller's string need not live on.
    EXPECT_EQ(pStream->m_achFontPath, pStream->m_tOwner.tOsd.szFontPath);
    EXPECT_EQ(sLong, pStream->m_achFontPath);
    EXPECT_EQ(1, pStream->m_tOwner.bOsdChanged);
    // Switched off again, since the port is started below and the font path is made up.
    tOsd.nEnable = 0;
    tOsd.szFontPath = nullptr;
    EXPECT_EQ(0, VXVE_SetOsdParamEx(nPort, &tOsd));

    // MD5: 44 without a context; 2 once started, as are callbacks and hardware.
    pStream->m_bMD5Ready = 0;
    EXPECT_EQ(44, VXVE_EnableMD5(nPort, 1));
    pStream->m_bMD5Ready = 1;
    ASSERT_EQ(0, VXVE_StartEncode(nPort, &t));
    EXPECT_EQ(2, VXVE_EnableMD5(nPort, 1));
    EXPECT_EQ(2, VXVE_SetEncodeCallback(nPort, VsCollect, nullptr));
    EXPECT_EQ(2, VXVE_SetEncodeObserver(nPort, VsObserve));
    EXPECT_EQ(2, VXVE_EnableHwAcceleration(nPort, 1));
    EXPECT_EQ(2, VXVE_Close(nPort));
    EXPECT_EQ(2, VXVE_StartEncode(nPort, &t));
    // Changing parameters, asking for a key frame and resetting the device are allowed while
    // encoding, in contrast to the refused calls above.
    EXPECT_EQ(0, VXVE_SetEncParam(nPort, 10, 0, 1000, 640, 360, 0, 50, 100, 0, 0, 106, 0));
    EXPECT_EQ(0, VXVE_ForceKeyFrame(nPort));
    EXPECT_EQ(0, VXVE_ResetDevice(nPort));
    EXPECT_EQ(0, rdxvesave(nPort, 0));
    ASSERT_EQ(0, VXVE_StopEncode(nPort));
    // A second stop and a reset after the stop are refused: both need a running encoder.
    EXPECT_EQ(2, VXVE_StopEncode(nPort));
    EXPECT_EQ(2, VXVE_ResetDevice(nPort));
    ASSERT_EQ(0, VXVE_Close(nPort));
    EXPECT_EQ(2, rdxvesave(nPort, 0));
    EXPECT_EQ(2, VXVE_InputVideoData(nPort, &f));
}

TEST_F(VEModule, SeventyThirdPortIsRefused)
{
    std::vector<unsigned> v;
    for (int i = 0; i < VXVE_MAX_PORTS; i++) {
        unsigned n = 999;
        // Needs all ports closed at the start, which the TearDown of the tests before provides.
        ASSERT_EQ(0, VXVE_Create(&n)) << i;
        v.push_back(n);
    }
    unsigned n = 999;
    EXPECT_EQ(32, VXVE_Create(&n));
    // A refused creation leaves the caller's number alone.
    EXPECT_EQ(999u, n);
    // With the table full, a null pointer still gives 36 and not 32, so the argument is checked
    // before the search for a free port.
    EXPECT_EQ(36, VXVE_Create(nullptr));
}

// No hardware encoder here: a request for it starts on software and
// leaves hardware switched off until it is asked for again.
TEST_F(VEModule, HardwareRequestFallsBackToSoftware)
{
    const unsigned nPort = NewPort();
    CVEStream *p = VXVE_StreamAt(nPort);
    ASSERT_EQ(0, VXVE_EnableHwAcceleration(nPort, 1));
    TVEncParam t = VsParam(640, 360);
    ASSERT_EQ(0, VXVE_StartEncode(nPort, &t));
    ASSERT_NE(nullptr, p->m_pEnc);
    EXPECT_EQ(VX_ENC_SOFT, p->m_pEnc->m_nEncKind);
    // The failed attempt withdraws the permission, so later starts go straight to software until
    // the caller asks again.
    EXPECT_EQ(0, p->m_bHwAllowed);
    ASSERT_EQ(0, VXVE_StopEncode(nPort));
    ASSERT_EQ(0, VXVE_EnableHwAcceleration(nPort, 1));
    EXPECT_EQ(1, p->m_bHwAllowed);
    ASSERT_EQ(0, VXVE_EnableHwAcceleration(nPort, 0));
    // Switching hardware off also sets the owner's encoder kind back to software.
    EXPECT_EQ(VX_ENC_SOFT, p->m_tOwner.nEncKind);
}

namespace {
// Nanoseconds, advanced atomically because the clock may be read from more than one thread.
int64_t g_llFakeNs = 0;
// Every probe moves the clock on by 50 ms.
int64_t FastClock() { return __atomic_add_fetch(&g_llFakeNs, 50000000, __ATOMIC_RELAXED); }
}  // namespace

// An encoder that cannot initialise: three attempts, then back to created
// with its error once the wait is over.
TEST_F(VEModule, FailedStartGivesTheEncoderError)
{
    const unsigned nPort = NewPort();
    TVEncParam t = VsParam(640, 360, 999);
    // Each reading adds 50 ms, so the three second wait is over after about 60 readings instead of
    // in real time.
    RdxSetPerfCounter(FastClock);
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(VX_ENC_UNSUPPORTED, VXVE_StartEncode(nPort, &t));
    RdxSetPerfCounter(nullptr);
    // Measured on the system's steady clock, which the fake does not touch. Staying under 2500 ms
    // shows that the wait follows the installed counter.
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(2500));
    EXPECT_EQ(VE_STATUS_CREATED, VXVE_StreamAt(nPort)->GetStatus());
    // After the failure the port is usable again without being closed first.
    t = VsParam(640, 360);
    EXPECT_EQ(0, VXVE_StartEncode(nPort, &t));
}

TEST_F(VEModule, FailedStartWaitsThreeSecondsRealTime)
{
    const unsigned nPort = NewPort();
    TVEncParam t = VsParam(640, 360, 999);
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(VX_ENC_UNSUPPORTED, VXVE_StartEncode(nPort, &t));
    const auto tMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart);
    // The lower bound leaves 100 ms for timer tolerance, the upper one allows for a loaded
    // machine.
    EXPECT_GE(tMs.count(), 2900);
    EXPECT_LT(tMs.count(), 10000);
    EXPECT_EQ(VE_STATUS_CREATED, VXVE_StreamAt(nPort)->GetStatus());
}

// The destructor ends the worker before the object goes.
TEST_F(VEModule, DeletingAnEncodingStreamEndsItsThread)
{
    const int nTasks = CountThreads();
    const std::vector<uint8_t> v = VeRead(Source(640, 360, 10, "yuv420p"));
    TVsOut tOut;
    {
        // Created directly and not through a port, so the TearDown does not know it and the test
        // has to delete it itself.
        CVEStream *p = new CVEStream(3);
        ASSERT_EQ(0, p->Create());
        ASSERT_EQ(0, p->SetEncodeCallback(VsCollect, &tOut));
        TVEncParam t = VsParam(640, 360);
        ASSERT_EQ(0, p->StartEncode(&t));
        // An encoding stream has one thread of its own, counted before any frame is fed.
        EXPECT_EQ(nTasks + 1, CountThreads());
        for (int i = 0; i < 10; i++) {
            TVEncFrame f = {};
            f.pbyData = const_cast<uint8_t *>(v.data()) + size_t(i) * 640 * 360 * 3 / 2;
            f.u32Len = 640 * 360 * 3 / 2;
            f.l32Width = 640;
            f.l32Height = 360;
            f.u32PixelType = VX_PIX_I420;
            f.u32FrameRate = 25;
            // The status is ignored: a full ring may refuse a frame, and the test is about the end
            // of the thread.
            p->InputVideoData(&f);
        }
        // Deleted while still encoding and perhaps with frames waiting. tOut is declared outside
        // the block and outlives any callback made until then.
        delete p;
    }
    EXPECT_EQ(nTasks, CountThreads());
}

TEST_F(VEModule, BitstreamAndInputDumps)
{
    const std::vector<uint8_t> v = VeRead(Source(640, 360, 20, "yuv420p"));
    const unsigned nPort = NewPort();
    // Switched on after Create, which resets them.
    std::string sBit = s_sDir + "/dump.h264", sYuv = s_sDir + "/dump.yuv";
    // A path that cannot be opened gives -1 and does not stop the next call from starting a dump.
    EXPECT_EQ(-1, VXVE_SaveBit(int(nPort), const_cast<char *>("/nonexistent/dir/x")));
    ASSERT_EQ(0, VXVE_SaveBit(int(nPort), &sBit[0]));
    ASSERT_EQ(0, VXVE_SaveYuv(int(nPort), &sYuv[0], 5));
    TVsOut tOut;
    ASSERT_EQ(0, VXVE_SetEncodeCallback(nPort, VsCollect, &tOut));
    TVEncParam t = VsParam(640, 360);
    ASSERT_EQ(0, VXVE_StartEncode(nPort, &t));
    Feed(nPort, v, 640, 360, 20, 0);
    ASSERT_TRUE(WaitFrames(tOut, 20));
    // A frame is written to the dump after its callback: the stop lets the last one land.
    ASSERT_EQ(0, VXVE_StopEncode(nPort));
    // A null path ends the dump and closes its files, so what is read back is complete.
    ASSERT_EQ(0, VXVE_SaveBit(int(nPort), nullptr));
    EXPECT_EQ(tOut.vBytes, VeRead(sBit));
    const std::string sProbe = RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                       "stream=codec_name,width,height,nb_read_frames -of default=nw=1 " + sBit);
    EXPECT_NE(std::string::npos, sProbe.find("codec_name=h264")) << sProbe;
    EXPECT_NE(std::string::npos, sProbe.find("width=640")) << sProbe;
    EXPECT_NE(std::string::npos, sProbe.find("nb_read_frames=20")) << sProbe;
    std::istringstream tTxt(std::string(reinterpret_cast<const char *>(VeRead(sBit + ".txt").data()),
                                        VeRead(sBit + ".txt").size()));
    std::string sLine;
    size_t i = 0;
    while (std::getline(tTxt, sLine)) {
        ASSERT_LT(i, tOut.vFrames.size());
        // The .txt file beside the dump has one line per frame with its size in bytes, in callback
        // order.
        EXPECT_EQ(std::to_string(tOut.vFrames[i].u32Size), sLine);
        i++;
    }
    EXPECT_EQ(20u, i);
    const std::vector<uint8_t> vInfo = VeRead(sBit + ".info");
    // The position must be 0: the .info file begins with two equal lines, not merely contains
    // them.
    EXPECT_EQ(0, std::string(vInfo.begin(), vInfo.end()).find("2 640 360\n2 640 360\n"));
    // The first five input frames, as given.
    const std::vector<uint8_t> vYuv = VeRead(sYuv);
    // 20 frames were fed, but the dump was limited to 5.
    ASSERT_EQ(size_t(640 * 360 * 3 / 2 * 5), vYuv.size());
    EXPECT_TRUE(std::equal(vYuv.begin(), vYuv.end(), v.begin()));
}

// Every layout in, scaled to the target; each kind read back by ffprobe.
TEST_F(VEModule, SnapshotsInEveryKind)
{
    const int nW = 640, nH = 360;
    struct {
        const char *szFmt;
        uint32_t nType;
        size_t uBytes;
    } atSrc[] = {{"yuv420p", VX_PIX_I420, size_t(nW) * nH * 3 / 2},
                 {"nv12", VX_PIX_NV12, size_t(nW) * nH * 3 / 2},
                 {"yuyv422", VX_PIX_YUY2, size_t(nW) * nH * 2},
                 {"bgr24", VX_PIX_RGB24, size_t(nW) * nH * 3},
                 {"bgra", VX_PIX_RGB32, size_t(nW) * nH * 4}};
    struct {
        int nKind;
        int nW, nH;
        const char *szExt, *szCodec;
    } atKind[] = {{0, 640, 360, "bmp", "codec_name=bmp"},
                  {6, 320, 180, "bmp", "codec_name=bmp"},
                  {1, 1280, 720, "jpg", "codec_name=mjpeg"},
                  {5, 640, 360, "jpg", "codec_name=mjpeg"}};
    for (const auto &s : atSrc) {
        std::vector<uint8_t> v = VeRead(Source(nW, nH, 1, s.szFmt));
        ASSERT_EQ(s.uBytes, v.size()) << s.szFmt;
        TVEncFrame f = {};
        f.pbyData = v.data();
        f.u32Len = uint32_t(v.size());
        f.l32Width = nW;
        f.l32Height = nH;
        f.u32PixelType = s.nType;
        for (const auto &k : atKind) {
            const std::string sOut = s_sDir + "/snap-" + s.szFmt + "-" + std::to_string(k.nKind) + "." + k.szExt;
            ASSERT_EQ(0, VXVE_EncodeJpeg(&f, k.nW, k.nH, k.nKind, sOut.c_str())) << sOut;
            const std::string sProbe = RunTool("ffprobe -v error -show_entries stream=codec_name,width,height "
                                               "-of default=nw=1 " + sOut);
            EXPECT_NE(std::string::npos, sProbe.find(k.szCodec)) << sOut << sProbe;
            EXPECT_NE(std::string::npos, sProbe.find("width=" + std::to_string(k.nW))) << sOut << sProbe;
            EXPECT_NE(std::string::npos, sProbe.find("height=" + std::to_string(k.nH))) << sOut << sProbe;
        }
        // The picture survives the trip: the JPEG at source size against the source.
        if (s.nType == VX_PIX_I420) {
            const std::string sJpg = s_sDir + "/snap-yuv420p-5.jpg";
            RunTool("ffmpeg -v error -y -i " + sJpg + " -f rawvideo -pix_fmt yuv420p " + sJpg + ".yuv");
            const std::vector<uint8_t> vBack = VeRead(sJpg + ".yuv");
            ASSERT_EQ(v.size(), vBack.size());
            // Only the luma plane is compared, being the first width times height bytes.
            EXPECT_GE(VePsnr(v.data(), vBack.data(), size_t(nW) * nH), 25.0);
        }
    }
    std::vector<uint8_t> v = VeRead(Source(nW, nH, 1, "yuv420p"));
    TVEncFrame f = {};
    f.pbyData = v.data();
    f.u32Len = uint32_t(v.size());
    f.l32Width = nW;
    f.l32Height = nH;
    f.u32PixelType = VX_PIX_I420;
    const std::string sSeven = s_sDir + "/kind7.jpg";
    // Kind 7 reports success and writes nothing, so callers cannot take a 0 as proof of a file.
    EXPECT_EQ(0, VXVE_EncodeJpeg(&f, nW, nH, 7, sSeven.c_str()));
    EXPECT_FALSE(FileExists(sSeven));
    struct {
        int nW, nH;
        uint32_t nType;
        const char *szPath;
    } atBad[] = {{0, 360, VX_PIX_I420, "x"}, {640, 0, VX_PIX_I420, "x"}, {640, 360, VX_PIX_I420, nullptr},
                 {640, 360, 113, "x"}, {640, 360, 999, "x"}};
    for (const auto &b : atBad) {
        // Each entry breaks one argument and leaves the others valid, so the refusal has a single
        // cause.
        f.u32PixelType = b.nType;
        EXPECT_EQ(1, VXVE_EncodeJpeg(&f, b.nW, b.nH, 0, b.szPath)) << b.nType;
    }
    f.u32PixelType = VX_PIX_I420;
    f.l32Width = 0;
    EXPECT_EQ(1, VXVE_EncodeJpeg(&f, nW, nH, 0, "x"));
    f.l32Width = nW;
    // A 640x360 I420 picture needs 345600 bytes. The length is checked against that before the
    // pixels are read.
    f.u32Len = 100;
    EXPECT_EQ(1, VXVE_EncodeJpeg(&f, nW, nH, 0, "x"));
}

TEST(VEModuleStart, StartsThePlatformOnlyWhenNobodyHas)
{
    // The test needs the platform to be down at the start, so an earlier suite that started it
    // must have stopped it again.
    ASSERT_FALSE(IsUlxInitd());
    ASSERT_EQ(0, VXVE_Startup());
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_TRUE(VXVE_OwnsPlatform());
    ASSERT_EQ(0, VXVE_Cleanup());
    EXPECT_FALSE(IsUlxInitd());

    // Another module is now the owner. Startup has to join the running platform, and Cleanup must
    // leave it up for that owner.
    ASSERT_TRUE(UlxInit(FALSE, 0, "OtherModule", 512, 1024));
    ASSERT_EQ(0, VXVE_Startup());
    EXPECT_FALSE(VXVE_OwnsPlatform());
    ASSERT_EQ(0, VXVE_Cleanup());
    EXPECT_TRUE(IsUlxInitd());
    // The test started the platform itself this time, so it also has to stop it.
    UlxQuit();
}
}  // namespace

// The commands through the engine's console, typed into the system's telnet
// client: the help text and a snapshot of a raw file in four forms.
#include "core/api/rdxsettings.h"
#include "rdxplay.h"
#include "tmuxsession.h"
#include "ulx/ulxtelnet.h"

namespace {
class VEConsole : public VencLibs {};

TEST_F(VEConsole, HelpAndSnapshotOverTelnet)
{
    if (system("command -v tmux >/dev/null 2>&1 && command -v telnet >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "tmux or telnet missing";
    }
    const std::string sDebug = s_sDir + "/debug";
    // The folder has to be new, because every file found in it later is counted.
    ASSERT_EQ(0, mkdir(sDebug.c_str(), 0700));
    RdxSetDebugDir(sDebug.c_str());
    // The password is empty, which is why a bare Enter answers the prompt below.
    RdxSetConsoleLogin("admin", "");
    const std::string sRaw = Source(640, 360, 1, "yuv420p");
    // This entry returns 1 for success, while the encoder module's calls return 0.
    ASSERT_EQ(1, PLAYVX_Startup());
    // Linked statically, the engine would look for its libraries beside the test.
    Dll_StartUp(s_hCodec);
    // A port of 0 would mean that no console is listening.
    ASSERT_NE(0, UlxTelPort());
    {
        // The block ends the terminal session before the engine is cleaned up.
        CTmux tTmux;
        ASSERT_TRUE(tTmux.Start("telnet 127.0.0.1 " + std::to_string(UlxTelPort())));
        std::string s = tTmux.WaitFor("Username:");
        ASSERT_NE(std::string::npos, s.find("Username:")) << s;
        tTmux.Keys("admin Enter");
        s = tTmux.WaitFor("Password:");
        tTmux.Keys("Enter");
        s = tTmux.WaitFor("->");
        ASSERT_NE(std::string::npos, s.find("->")) << s;
        tTmux.Keys("rdxvehelp Enter");
        // The wait is for the last of the expected entries, so the others have had time to arrive
        // before s is searched.
        s = tTmux.WaitFor("rdxvestop(u32 nID, BOOL bStop) -- ");
        for (const char *sz : {"rdxvesavebit(u32 nID, s8* path) -- ", "rdxvesaveyuv(u32 nID, char* path, int num) -- ",
                               "rdxvekey(u32 nID) -- key",
                               "rdxvesnap(const char *sFileName, int dwMediaType, int dwWidth, int dwHeight) -- ",
                               "rdxvestop(u32 nID, BOOL bStop) -- "}) {
            EXPECT_NE(std::string::npos, s.find(sz)) << sz << "\n" << s;
        }
        // The single quotes keep the command with its spaces together as typed text, while Enter
        // stays a key name.
        tTmux.Keys("'rdxvesnap \"" + sRaw + "\", 112, 640, 360' Enter");
        s = tTmux.WaitFor("<rdxvesnap> file: ");
        EXPECT_NE(std::string::npos, s.find("wid*hig:640*360")) << s;
        tTmux.Keys("bye Enter");
    }
    PLAYVX_Cleanup();
    std::vector<std::string> vFiles;
    DIR *d = opendir(sDebug.c_str());
    ASSERT_NE(nullptr, d);
    while (dirent *e = readdir(d)) {
        // Skips the entries for the folder itself and its parent.
        if (e->d_name[0] != '.') {
            vFiles.push_back(e->d_name);
        }
    }
    closedir(d);
    // readdir gives no fixed order, so the names are sorted to make a failure message readable.
    std::sort(vFiles.begin(), vFiles.end());
    ASSERT_EQ(4u, vFiles.size()) << testing::PrintToString(vFiles);
    // One command writes four pictures from the 640x360 source, scaled to 1920x1080 or 720x576.
    // The rest of each name varies, so a prefix identifies it. The two snap32- files differ by
    // size, and since snap matches all four, the JPEG is told apart by its codec.
    struct {
        const char *szPrefix, *szProbe;
    } atWant[] = {{"snap24-", "codec_name=bmp\nwidth=1920\nheight=1080"},
                  {"snap32-", "codec_name=bmp\nwidth=720\nheight=576"},
                  {"snap32-", "codec_name=bmp\nwidth=1920\nheight=1080"},
                  {"snap", "codec_name=mjpeg\nwidth=1920\nheight=1080"}};
    std::vector<std::string> vProbes;
    for (const std::string &sFile : vFiles) {
        vProbes.push_back(RunTool("ffprobe -v error -show_entries stream=codec_name,width,height -of default=nw=1 " +
                                  sDebug + "/" + sFile));
    }
    for (const auto &w : atWant) {
        bool bFound = false;
        for (size_t i = 0; i < vFiles.size() && !bFound; i++) {
            // rfind from position 0 can match only at the start, so it works as a prefix test.
            // Name and probe text must fit the same file.
            bFound = vFiles[i].rfind(w.szPrefix, 0) == 0 && vProbes[i].find(w.szProbe) != std::string::npos;
        }
        EXPECT_TRUE(bFound) << w.szPrefix << " " << w.szProbe;
    }
}
}  // namespace
