// The software encoder over a scripted codec library: the blocks it fills,
// when it sets, reopens or refuses, how output kinds become frame kinds, the
// ring's bounds, and a larger picture arriving during an encode.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "logcapture.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "scriptenc.h"
#include "testpaths.h"
#include "video/encode/vxsoftenc.h"

namespace {
// Drives the encoder against a library whose every answer is set beforehand, so call counts and
// error paths can be checked exactly. The suite loads that library once and finds its control
// block by name; SetUp clears the block and ties a new encoder to an owner and to callbacks that
// collect frames and reports. Tests then call SoftInit directly, or queue pictures with Write and
// encode them with Run, and compare what the library saw with what the encoder returned. The last
// test also runs the two calls on separate threads to check how they wait for each other.
TScriptEnc *g_ptScript = nullptr;

class SoftEncScript : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_hLib = dlopen(BinaryPath("player/video/encode/tests/scripted/libvxcodec.so").c_str(), RTLD_NOW);
        ASSERT_NE(nullptr, s_hLib) << dlerror();
        // The address is that of the library's own object, so what a test stores here is what the
        // library's entry points read.
        g_ptScript = static_cast<TScriptEnc *>(dlsym(s_hLib, SCRIPT_ENC_SYMBOL));
        ASSERT_NE(nullptr, g_ptScript);
        Dll_StartUp(s_hLib);
    }
    static void TearDownTestSuite()
    {
        // Comes before dlclose, while the library is still mapped. g_ptScript points into the
        // library and is of no use after it.
        Dll_CleanUp();
        dlclose(s_hLib);
    }
    // The library stays loaded for the whole suite, so its block carries over from test to test
    // and has to be cleared. The kept blocks, the force-key flags and the picture sum are not
    // cleared: they hold old values until a call overwrites them.
    void SetUp() override
    {
        TScriptEnc &t = *g_ptScript;
        t.nOpens = t.nSetParams = t.nCloses = t.nProcesses = 0;
        t.nOpenResult = t.bOpenNullHandle = t.nSetParamResult = t.nCloseResult = t.nProcessResult = 0;
        // With no kinds listed, Process reports frame type 0 for every call, whatever is left in
        // anKinds.
        t.nKinds = 0;
        t.bHold = 0;
        m_tOwner = TVEncOwner();
        m_tOwner.nPort = 3;
        m_tOwner.pfRunTimeInfo = &SoftEncScript::OnInfo;
        m_tOwner.pRunTimeUser = this;
        m_tEnc.m_ptOwner = &m_tOwner;
        m_tEnc.SetCallBack(&SoftEncScript::OnFrame, this);
    }
    static TVEncParam Param(int nType = 106, int nW = 64, int nH = 32)
    {
        TVEncParam t = {};
        t.l32Fps = 25;
        t.l32Cap = 25;
        t.l32BitRate = 1000;
        t.l32Width = nW;
        t.l32Height = nH;
        t.l32Key = 50;
        t.l32Profile = 100;
        t.l32Type = nType;
        return t;
    }
    // An I420 frame of the given size, its bytes all nFill.
    int Write(uint32_t nId, const TVEncParam &tParam, int nW = 64, int nH = 32, uint8_t nFill = 7)
    {
        // One buffer is reused and overwritten by every Write. Tests that queue several pictures
        // therefore also depend on the ring keeping its own copy.
        m_vPic.assign(size_t(nW * nH * 3 / 2), nFill);
        TVEncFrame f = {};
        f.pbyData = m_vPic.data();
        f.u32Len = uint32_t(m_vPic.size());
        f.l32Width = nW;
        f.l32Height = nH;
        // The base needs more than 32 bits, so a stamp cut to its low half can be told from a full
        // one.
        f.u64NetStamp = 0x1234567890ull + nId;
        f.u64RawStamp = 5000 + nId;
        f.u32FrameId = nId;
        f.u32PixelType = VX_PIX_I420;
        // VideoFrameWrite takes a pointer to non-const settings; the copy keeps the caller's block
        // out of its reach.
        TVEncParam t = tParam;
        return m_tEnc.VideoFrameWrite(&f, &t);
    }
    static void OnFrame(TVEncOutFrame *pt, void *pContext)
    {
        // The record is copied, the payload is not. Tests look at the fields and leave pbyData
        // alone.
        static_cast<SoftEncScript *>(pContext)->m_vOut.push_back(*pt);
    }
    static void OnInfo(int nPort, TVEncRunTimeInfo *pt, void *pUser)
    {
        EXPECT_EQ(3, nPort);
        static_cast<SoftEncScript *>(pUser)->m_vInfo.push_back(*pt);
    }
    static void *s_hLib;
    // Declared before the encoder, so it is destroyed after it and the encoder's owner pointer
    // stays good through its destructor.
    TVEncOwner m_tOwner;
    CVxSoftEnc m_tEnc;
    std::vector<uint8_t> m_vPic;
    std::vector<TVEncOutFrame> m_vOut;
    std::vector<TVEncRunTimeInfo> m_vInfo;
};
void *SoftEncScript::s_hLib = nullptr;

TEST_F(SoftEncScript, FillsTheCodecAndPictureBlocks)
{
    struct TCase {
        int nType, nProfile;
        uint32_t u32Codec;
        int nFlags;
    };
    // Profiles 77 and 100 become flags 0x8000 and 0x10000, while 66 becomes 0. Profile 88 has no
    // flag of its own and also gives 0 rather than an error. Type 106 selects H.264, 111 H.265 and
    // 26 JPEG.
    const TCase at[] = {{106, 66, VX_ENC_H264, 0},           {106, 77, VX_ENC_H264, 0x8000},
                        {106, 100, VX_ENC_H264, 0x10000},    {111, 77, VX_ENC_H265, 0x8000},
                        {26, 0, VX_ENC_JPEG, 0},             {106, 88, VX_ENC_H264, 0}};
    for (const TCase &c : at) {
        // Type and profile read as one number in a failure: 106077 is type 106 with profile 77.
        SCOPED_TRACE(c.nType * 1000 + c.nProfile);
        // A new encoder and owner per case make SoftInit open a codec each time, instead of
        // comparing with the settings of the case before.
        CVxSoftEnc tEnc;
        TVEncOwner tOwner = {};
        tEnc.m_ptOwner = &tOwner;
        TVEncParam p = Param(c.nType, 352, 288);
        p.l32Profile = c.nProfile;
        p.l32Fps = 15;
        p.l32BitRate = 700;
        p.l32Key = 30;
        ASSERT_EQ(0, tEnc.SoftInit(&p));
        // The library's copy from Open, read after the call has returned.
        const TVxEncParam &b = g_ptScript->tLast;
        EXPECT_EQ(c.u32Codec, b.u32EncType);
        EXPECT_EQ(c.nFlags, b.l32Profile);
        const int32_t anCodec[] = {b.l32Reserved0, b.l32Width, b.l32Height, b.l32FrameRate, b.l32MaxFrameRate,
                                   b.l32BitRate, b.l32MaxBitRate, b.l32MaxQP, b.l32MinQP, b.l32KeyInterval,
                                   b.l32FrameRate2};
        // The bit rate is multiplied by 1024: 700 becomes 716800, for the target and the maximum
        // alike. The frame rates follow l32Fps, here 15, and not l32Cap, which Param leaves at 25.
        const int32_t anWant[] = {0, 352, 288, 15, 15, 700 * 1024, 700 * 1024, 50, 10, 30, 15};
        EXPECT_EQ(std::vector<int32_t>(anWant, anWant + 11), std::vector<int32_t>(anCodec, anCodec + 11));
        EXPECT_EQ(303u, g_ptScript->tLastExt.u32Type);
        EXPECT_EQ(4, g_ptScript->tLastExt.al32Value[0]);
        const int32_t anFormat[] = {b.l32InYUVType,  b.l32InIsInterlace,  b.l32InWidth,    b.l32InHeight,
                                    b.l32InYStride,  b.l32InUVStride,     b.l32OutYUVType, b.l32OutIsInterlace,
                                    b.l32OutWidth,   b.l32OutHeight,      b.l32OutYStride, b.l32OutUVStride,
                                    b.l32Quality,    b.l32Reserved3};
        // Input and output describe the same I420 picture: luma rows of 352 bytes, chroma rows of
        // half that, 176.
        const int32_t anFormatWant[] = {420, 1, 352, 288, 352, 176, 420, 1, 352, 288, 352, 176, 0, 0};
        EXPECT_EQ(std::vector<int32_t>(anFormatWant, anFormatWant + 14), std::vector<int32_t>(anFormat, anFormat + 14));
        // Settings that were accepted are recorded with the owner.
        EXPECT_EQ(c.nType, tOwner.tApplied.l32Type);
    }
}

TEST_F(SoftEncScript, SetsOrReopensOnlyWhenTheSettingsChange)
{
    TVEncParam p = Param();
    ASSERT_EQ(0, m_tEnc.SoftInit(&p));
    ASSERT_EQ(1, g_ptScript->nOpens.load());
    // The changes pile up on one block, and the counts are running totals since the first
    // SoftInit, not the calls of a single step.
    struct TStep {
        const char *szWhat;
        void (*pfChange)(TVEncParam &);
        int nOpens, nSetParams, nCloses;
    };
    // Cap and md5 reach no codec call at all. Bit rate and qp go through SetParam on the open
    // codec, and a new type closes it and opens another, so the SetParam total stays at 2 for the
    // last two steps.
    const TStep at[] = {
        {"same", [](TVEncParam &) {}, 1, 0, 0},
        {"cap and md5", [](TVEncParam &t) { t.l32Cap = 12, t.l32MD5 = 1; }, 1, 0, 0},
        {"bit rate", [](TVEncParam &t) { t.l32BitRate = 2000; }, 1, 1, 0},
        {"qp", [](TVEncParam &t) { t.l32Qp = 30; }, 1, 2, 0},
        {"type", [](TVEncParam &t) { t.l32Type = 111; }, 2, 2, 1},
        {"type 26", [](TVEncParam &t) { t.l32Type = 26; }, 3, 2, 2},
    };
    for (const TStep &s : at) {
        SCOPED_TRACE(s.szWhat);
        s.pfChange(p);
        ASSERT_EQ(0, m_tEnc.SoftInit(&p));
        EXPECT_EQ(s.nOpens, g_ptScript->nOpens.load());
        EXPECT_EQ(s.nSetParams, g_ptScript->nSetParams.load());
        EXPECT_EQ(s.nCloses, g_ptScript->nCloses.load());
    }
    EXPECT_EQ(VX_ENC_JPEG, g_ptScript->tLast.u32EncType);
    // A refused SetParam: closed and opened again with the new settings.
    g_ptScript->nSetParamResult = int(0xA0000002u);
    // Type 26 is still set, so the frame rate is the one change and SetParam is tried first. Its
    // refusal takes opens from 3 to 4 and closes from 2 to 3, and the caller still gets 0.
    p.l32Fps = 10;
    ASSERT_EQ(0, m_tEnc.SoftInit(&p));
    EXPECT_EQ(4, g_ptScript->nOpens.load());
    EXPECT_EQ(3, g_ptScript->nCloses.load());
    EXPECT_EQ(10, m_tOwner.tApplied.l32Fps);
}

TEST_F(SoftEncScript, RefusesTypesAndReportsOpenAndCloseFailures)
{
    // An unknown type is turned down before the library is called, as the open count of 0 shows.
    TVEncParam p = Param(98);
    EXPECT_EQ(VX_ENC_UNSUPPORTED, m_tEnc.SoftInit(&p));
    EXPECT_EQ(0, g_ptScript->nOpens.load());
    p = Param();
    g_ptScript->nOpenResult = int(0xA0400018u);
    EXPECT_EQ(VX_ENC_OPEN_FAILED, m_tEnc.SoftInit(&p));
    g_ptScript->nOpenResult = 0;
    g_ptScript->bOpenNullHandle = 1;
    // Success without a handle counts as a failed open, and the encoder must not be left thinking
    // it has a codec.
    EXPECT_EQ(VX_ENC_OPEN_FAILED, m_tEnc.SoftInit(&p));
    EXPECT_EQ(nullptr, m_tEnc.m_hCodec);
    g_ptScript->bOpenNullHandle = 0;
    ASSERT_EQ(0, m_tEnc.SoftInit(&p));
    g_ptScript->nCloseResult = 5;
    p.l32Type = 111;
    EXPECT_EQ(VX_ENC_CLOSE_FAILED, m_tEnc.SoftInit(&p));
    // The old codec could not be closed, so the new type was not applied and the record still
    // names the old one.
    EXPECT_EQ(106, m_tOwner.tApplied.l32Type);
    g_ptScript->nCloseResult = 0;  // the destructor closes it
}

TEST_F(SoftEncScript, MapsOutputKindsAndHandsOutTheFrames)
{
    // Type 0 comes out as a B frame; the skip type and the unlisted 4 produce no output. Both
    // stand at the end, so the three frames handed out keep the indexes 0 to 2 and the ids 10 to
    // 12.
    const int anKinds[] = {VX_ENC_FRAME_KEY, VX_ENC_FRAME_P, 0, VX_ENC_FRAME_SKIP, 4};
    memcpy(g_ptScript->anKinds, anKinds, sizeof(anKinds));
    g_ptScript->nKinds = 5;
    const TVEncParam p = Param();
    for (uint32_t i = 0; i < 5; i++) {
        ASSERT_EQ(0, Write(10 + i, p));
    }
    for (int i = 0; i < 5; i++) {
        // A skipped or dropped frame is no error: Run returns 0 for it as well and takes it off
        // the ring.
        ASSERT_EQ(0, m_tEnc.Run());
    }
    EXPECT_EQ(VX_ENC_NO_FRAME, m_tEnc.Run());
    ASSERT_EQ(3u, m_vOut.size());  // skipped and dropped frames are not handed out
    const int anWant[] = {VX_ENC_KIND_KEY, VX_ENC_KIND_P, VX_ENC_KIND_B};
    for (size_t i = 0; i < 3; i++) {
        const TVEncOutFrame &o = m_vOut[i];
        EXPECT_EQ(anWant[i], o.l32FrameKind);
        EXPECT_EQ(3, o.l32Port);
        EXPECT_EQ(VX_ENC_CODEC_H264, o.l32Codec);
        EXPECT_EQ(64, o.u16Width);
        EXPECT_EQ(32, o.u16Height);
        // 0x123456789A, the stamp of the first frame, arrives as 0x3456789A.
        EXPECT_EQ(0x34567890ull + 10 + i, o.u64NetStamp);  // the low 32 bits only
        EXPECT_EQ(5010 + i, o.u64RawStamp);
        EXPECT_EQ(VX_ENC_OUT_SIZE, o.u32Capacity);
        // The scripted lengths 100, 101 and 102 show that each record belongs to its own encode.
        EXPECT_EQ(100 + i, o.u32Size);
    }
    EXPECT_EQ(1, g_ptScript->anForceKey[0]);  // a new codec starts with a key frame
    EXPECT_EQ(0, g_ptScript->anForceKey[1]);
    // 3072 bytes of value 7 add up to 21504, so the whole picture reached the codec unchanged.
    EXPECT_EQ(7ull * 64 * 32 * 3 / 2, g_ptScript->qwPictureSum);
}

TEST_F(SoftEncScript, RingHoldsFiveFramesAndForceKeyReachesTheNextEncode)
{
    const TVEncParam p = Param();
    for (uint32_t i = 0; i < 5; i++) {
        // Each picture is filled with its own index, so the sum tells which frame an encode has
        // read.
        ASSERT_EQ(0, Write(i, p, 64, 32, uint8_t(i)));
    }
    EXPECT_EQ(VX_ENC_FULL, Write(5, p, 64, 32, 200));
    EXPECT_EQ(5, m_tEnc.m_nCount);
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(0, m_tEnc.Run());
        if (i == 1) {
            // Called after the second encode, so the third one carries the flag. It holds for one
            // encode: the fourth is back to 0.
            m_tEnc.ForceKeyFrame();
        }
    }
    EXPECT_EQ(VX_ENC_NO_FRAME, m_tEnc.Run());
    // The sixth frame was not stored: the last encode saw frame 4's bytes.
    EXPECT_EQ(4ull * 64 * 32 * 3 / 2, g_ptScript->qwPictureSum);
    // The first 1 comes from opening the codec, the second from ForceKeyFrame.
    const int anWant[] = {1, 0, 1, 0, 0};
    EXPECT_EQ(std::vector<int>(anWant, anWant + 5), std::vector<int>(g_ptScript->anForceKey, g_ptScript->anForceKey + 5));
}

TEST_F(SoftEncScript, RefusesBadFramesAndReportsFailedEncodes)
{
    const TVEncParam p = Param();
    TVEncParam t = p;
    // 8192 bytes cover the largest layout used here, so even a picture that was wrongly accepted
    // would be read from within the buffer.
    std::vector<uint8_t> v(64 * 32 * 4, 1);
    struct TCase {
        uint32_t nType;
        int nW, nH;
        uint32_t u32Len;
    };
    // In turn: two pixel types that are not taken, an RGB32 picture one byte short of 8192, an odd
    // width, and a width of 0. All give the same error and none may take up a slot.
    const TCase at[] = {{109, 64, 32, 64 * 32 * 4}, {100, 64, 32, 64 * 32 * 4}, {VX_PIX_RGB32, 64, 32, 64 * 32 * 4 - 1},
                        {VX_PIX_I420, 63, 32, 64 * 32 * 4}, {VX_PIX_I420, 0, 32, 64 * 32 * 4}};
    for (const TCase &c : at) {
        TVEncFrame f = {};
        f.pbyData = v.data();
        f.u32Len = c.u32Len;
        f.l32Width = c.nW;
        f.l32Height = c.nH;
        f.u32PixelType = c.nType;
        EXPECT_EQ(VX_ENC_BAD_PIXEL, m_tEnc.VideoFrameWrite(&f, &t)) << c.nType << " " << c.nW;
    }
    EXPECT_EQ(0, m_tEnc.m_nCount);
    // A failing encode: reported as kind 5 with the frame and the result, and its slot freed.
    g_ptScript->nProcessResult = int(0xA0000001u);
    // Write only queues the picture, so it succeeds; the codec's failure shows in Run. The
    // library's own code is replaced by VX_ENC_PROCESS_FAILED in the return value and in the
    // report.
    ASSERT_EQ(0, Write(77, p));
    EXPECT_EQ(VX_ENC_PROCESS_FAILED, m_tEnc.Run());
    ASSERT_EQ(1u, m_vInfo.size());
    EXPECT_EQ(VX_ENC_RTI_ENCODE, m_vInfo[0].l32Kind);
    EXPECT_EQ(77u, m_vInfo[0].u32FrameId);
    EXPECT_EQ(VX_ENC_PROCESS_FAILED, m_vInfo[0].l32Result);
    EXPECT_EQ(0, m_tEnc.m_nCount);
    // A frame whose parameters name no codec: kind 5 with 1051.
    g_ptScript->nProcessResult = 0;
    // The codec type is not looked at on writing. Run finds it unusable when it sets up the codec,
    // reports the frame and frees its slot, so a bad frame cannot block those behind it.
    ASSERT_EQ(0, Write(78, Param(98)));
    EXPECT_EQ(VX_ENC_UNSUPPORTED, m_tEnc.Run());
    ASSERT_EQ(2u, m_vInfo.size());
    EXPECT_EQ(78u, m_vInfo[1].u32FrameId);
    EXPECT_EQ(0, m_tEnc.m_nCount);
}

TEST_F(SoftEncScript, OsdFailureIsReportedAndTheFrameDropped)
{
    // An OSD whose text renders to nothing: no blend, so no encode.
    m_tOwner.tOsd.nEnable = 1;
    m_tOwner.tOsd.nFontSize = 1;
    snprintf(m_tOwner.tOsd.szText, sizeof(m_tOwner.tOsd.szText), "%s", "OSD");
    ASSERT_EQ(0, Write(41, Param()));
    EXPECT_EQ(VX_ENC_OSD_EMPTY, m_tEnc.Run());
    ASSERT_EQ(1u, m_vInfo.size());
    EXPECT_EQ(VX_ENC_RTI_OSD, m_vInfo[0].l32Kind);
    EXPECT_EQ(41u, m_vInfo[0].u32FrameId);
    EXPECT_EQ(VX_ENC_OSD_EMPTY, m_vInfo[0].l32Result);
    // The overlay comes before the codec, so a failure there means Process was never called.
    EXPECT_EQ(0, g_ptScript->nProcesses.load());
    EXPECT_EQ(0, m_tEnc.m_nCount);
    // The failed frame is gone, so a further Run finds nothing and adds no second report.
    EXPECT_EQ(VX_ENC_NO_FRAME, m_tEnc.Run());
    EXPECT_EQ(1u, m_vInfo.size());
}

TEST_F(SoftEncScript, TimingIsLoggedOncePerHundredFrames)
{
    const TVEncParam p = Param();
    // Created before the log is set up, so that the console lines it collects are complete from
    // the first one.
    COutputOrder tLog;
    RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
    // The first encode's set-up clears the groups, after the first write.
    for (uint32_t i = 0; i < 202; i++) {
        ASSERT_EQ(0, Write(i, p));
        // Clearing the groups drops the sample of the first write, so the write group reaches 200
        // one round later than the loop count. 202 rounds cover both groups and stay well short of
        // a third line.
        ASSERT_EQ(0, m_tEnc.Run());
    }
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(VX_ENC_NO_FRAME, m_tEnc.Run());  // idle turns log nothing more
    }
    // The log is closed before its lines are examined.
    RdxUnConfigLog();
    std::vector<std::string> vRun, vWrite;
    for (const std::string &s : tLog.m_tLines) {
        if (s.find("[3] process sec: WaitLock") != std::string::npos) {
            vRun.push_back(s);
        }
        if (s.find("[3] write sec: WaitLock") != std::string::npos) {
            vWrite.push_back(s);
        }
    }
    ASSERT_EQ(2u, vRun.size());
    ASSERT_EQ(2u, vWrite.size());
    // Minimum, average, maximum and count of each group, at the 100th and 200th.
    for (int i = 0; i < 2; i++) {
        // The counts run on from one line to the next instead of starting over. The leading space
        // makes the match cover the whole number: 1100 would not pass for 100.
        const std::string sCount = i == 0 ? " 100" : " 200";
        // Finding the text at size minus its own length means that the line ends with it.
        EXPECT_EQ(vRun[size_t(i)].size() - sCount.size(), vRun[size_t(i)].rfind(sCount)) << vRun[size_t(i)];
        EXPECT_EQ(vWrite[size_t(i)].size() - sCount.size(), vWrite[size_t(i)].rfind(sCount)) << vWrite[size_t(i)];
        EXPECT_NE(std::string::npos, vWrite[size_t(i)].find("SurfLock0-0-0 0, Convert")) << vWrite[size_t(i)];
    }
}

TEST_F(SoftEncScript, LargerPictureWaitsForTheRunningEncode)
{
    const TVEncParam p = Param();
    // Two frames wait in the ring: the first will be held inside the codec, the second will still
    // be queued when the ring is replaced.
    ASSERT_EQ(0, Write(1, p, 64, 32, 9));
    ASSERT_EQ(0, Write(2, p, 64, 32, 9));
    // Set before the thread starts, so Process cannot slip through without stopping.
    g_ptScript->bHold = 1;
    std::atomic<int> nRun{-1};
    std::thread tRun([&] { nRun = m_tEnc.Run(); });
    // Until the codec is really inside Process, the larger write could go first and the test would
    // prove nothing.
    while (!g_ptScript->bInProcess) {
        usleep(1000);
    }
    // The larger size must replace the ring, but frame 1 is being encoded from it.
    std::atomic<int> nWrite{-1};
    // Run's result starts at -1, so reading 0 once Write is back means the encode had finished by
    // then.
    std::atomic<int> bEncodeDoneFirst{0};
    std::thread tWrite([&] {
        const int n = Write(3, Param(106, 128, 64), 128, 64, 3);
        bEncodeDoneFirst = nRun.load() == 0;
        nWrite = n;
    });
    // Gives the writer time to reach the ring and wait there. The held encode cannot finish in the
    // meantime, however long this takes.
    usleep(50 * 1000);
    g_ptScript->bHold = 0;
    tRun.join();
    tWrite.join();
    EXPECT_EQ(0, nRun.load());
    EXPECT_EQ(0, nWrite.load());
    EXPECT_EQ(1, bEncodeDoneFirst.load());
    // 3072 bytes of 9 give 27648. Process adds them up after the hold, so a ring replaced too
    // early would spoil the sum.
    EXPECT_EQ(9ull * 64 * 32 * 3 / 2, g_ptScript->qwPictureSum);
    // Frame 2 went with the old ring; the new one holds frame 3 alone.
    EXPECT_EQ(1, m_tEnc.m_nCount);
    ASSERT_EQ(0, m_tEnc.Run());
    // At 128x64 the picture has 12288 bytes, and with value 3 they give 36864: the codec now works
    // at the new size and on the new frame.
    EXPECT_EQ(3ull * 128 * 64 * 3 / 2, g_ptScript->qwPictureSum);
    EXPECT_EQ(VX_ENC_NO_FRAME, m_tEnc.Run());
}
}  // namespace
