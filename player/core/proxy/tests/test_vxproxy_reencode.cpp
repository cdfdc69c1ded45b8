// Video re-encoding of a port's decoded pictures: a transcoded local record
// that ffprobe reads at the configured size and rate, the re-encode callback
// with parameters that follow the pictures, the configuration's checks, and
// the statistics mode that drops pictures to the measured encode rate.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/ulxinit.h"
#include "proxystream.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"
#include "video/decode/vxvdapi.h"

namespace {
std::string Probe(const std::string &sArgs, const std::string &sFile)
{
    std::string s = RunTool("ffprobe -v error " + sArgs + " -of csv=p=0 '" + sFile + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == ',')) {
        s.pop_back();
    }
    return s;
}

void Put16(uint8_t *p, int n)
{
    p[0] = static_cast<uint8_t>(n);
    p[1] = static_cast<uint8_t>(n >> 8);
}
void Put32(uint8_t *p, int n)
{
    Put16(p, n);
    Put16(p + 2, n >> 16);
}

// The video part of a re-encode record.
std::vector<uint8_t> ReEncodeRecord(int nType, int nFps, int nWidth, int nHeight, int nKbps)
{
    std::vector<uint8_t> aby(64, 0);
    Put32(&aby[40], nType);
    Put16(&aby[44], nFps);
    Put16(&aby[46], nWidth);
    Put16(&aby[48], nHeight);
    Put16(&aby[50], 75);
    Put16(&aby[52], 77);
    Put16(&aby[54], 11);
    Put32(&aby[56], nKbps);
    return aby;
}

// What the re-encode callback receives.
struct TEncoded {
    std::mutex tLock;
    std::vector<uint8_t> aby;
    int nFrames = 0;
    int nKeys = 0;
    bool bFirstKey = false;
    // Audio frames come this way as well: only video counts here.
    static void On(int, __tVXFrameInfo *pt, void *pUser)
    {
        TEncoded *p = static_cast<TEncoded *>(pUser);
        if (pt->dwPicFormat != 106) {
            return;
        }
        std::lock_guard<std::mutex> g(p->tLock);
        if (p->nFrames == 0) {
            p->bFirstKey = pt->dwFrameType == 0;
        }
        p->nFrames++;
        p->nKeys += pt->dwFrameType == 0;
        p->aby.insert(p->aby.end(), pt->pData, pt->pData + pt->dwDataLen);
    }
    int Frames()
    {
        std::lock_guard<std::mutex> g(tLock);
        return nFrames;
    }
};

class ReEncode : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EXPECT_NE(nullptr, dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL)) << dlerror();
    }
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        PLAYVX_SetLogConfig(RDX_LOG_STDOUT, getenv("RE_LOG") ? 15 : RDX_LOG_ERROR, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
    }
    void TearDown() override
    {
        for (int n : m_anPort) {
            PLAYVX_StopLocalRecord(n);
            PLAYVX_Stop(n);
            PLAYVX_CloseStream(n);
            PLAYVX_FreePort(n);
        }
        PLAYVX_Cleanup();
    }
    // A playing port that decodes as fast as the stream comes.
    int OpenPort(CVXDevProxy **ppOwn)
    {
        int nPort = -1;
        EXPECT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        m_anPort.push_back(nPort);
        EXPECT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 8 << 20));
        IDevProxy *p = nullptr;
        EXPECT_EQ(1, CheckDecoder(&p, nPort));
        *ppOwn = dynamic_cast<CVXDevProxy *>(p);
        EXPECT_NE(nullptr, *ppOwn);
        EXPECT_EQ(0, VXVD_SetRenderMode((*ppOwn)->DecodePort(), 0));
        EXPECT_EQ(1, PLAYVX_Play(nPort, 0));
        return nPort;
    }
    // The program stream at about its own pace (two seconds), so that the
    // encoder keeps up with the pictures.
    static void Feed(int nPort, const std::vector<uint8_t> &aby) { FeedPortStream(nPort, aby, 2000000); }
    // Waits until the encoder has taken no new picture for a while.
    static void Settle(CVXDevProxy *p)
    {
        uint32_t dwLast = ~0u;
        for (int i = 0; i < 100 && p->VideoReEncoder().EncoderInputs() != dwLast; ++i) {
            dwLast = p->VideoReEncoder().EncoderInputs();
            usleep(300000);
        }
    }
    std::vector<int> m_anPort;
    std::vector<std::unique_ptr<TEncoded>> m_apGot;
};

TEST_F(ReEncode, ATranscodedRecordHasTheConfiguredSizeAndRate)
{
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip, "1280x720");
    if (HasFatalFailure()) {
        return;
    }
    CVXDevProxy *pOwn = nullptr;
    const int nPort = OpenPort(&pOwn);
    std::vector<uint8_t> abyRec = ReEncodeRecord(106, 15, 640, 360, 800);
    ASSERT_EQ(1, PLAYVX_ConfigReEncode(nPort, abyRec.data(), 1)) << PLAYVX_GetLastError(nPort);
    const std::string sFile = tClip.sDir + "/trans.mp4";
    ASSERT_EQ(1, PLAYVX_StartLocalRecordExt(nPort, sFile.c_str(), 0, 0, -1, 0)) << PLAYVX_GetLastError(nPort);
    EXPECT_EQ(0, PLAYVX_ConfigReEncode(nPort, abyRec.data(), 1)) << "not while a record runs";
    EXPECT_EQ(2, PLAYVX_GetLastError(nPort));
    Feed(nPort, tClip.abyPs);
    Settle(pOwn);
    usleep(500000);
    ASSERT_EQ(1, PLAYVX_StopLocalRecord(nPort));

    EXPECT_EQ("h264,640,360", Probe("-select_streams v -show_entries stream=codec_name,width,height", sFile));
    const int nFrames = atoi(Probe("-select_streams v -count_packets -show_entries stream=nb_read_packets", sFile).c_str());
    const double dDuration = atof(Probe("-show_entries format=duration", sFile).c_str());
    ASSERT_GT(dDuration, 0.0);
    EXPECT_NEAR(15.0, nFrames / dDuration, 2.0) << nFrames << " frames in " << dDuration << " s";
    EXPECT_NEAR(2.0, dDuration, 0.15) << "within two frames of the output";
    // Against the source scaled by ffmpeg to the same size and rate.
    const std::string sPsnr = RunTool("ffmpeg -v error -i '" + sFile + "' -i '" + tClip.sEs +
                                      "' -lavfi '[1:v]scale=640:360,fps=15[r];[0:v][r]psnr=stats_file=-' -f null - "
                                      "2>&1 | awk '{for(i=1;i<=NF;i++) if ($i ~ /^psnr_avg:/) {split($i,a,\":\"); "
                                      "s+=a[2]; n++}} END {if (n) print s/n}'");
    EXPECT_GE(atof(sPsnr.c_str()), 28.0) << sPsnr;
}

TEST_F(ReEncode, WithOnlyACallbackTheParametersFollowThePictures)
{
    struct {
        const char *szSize;
        int nWidth;
        int nBitRate;
    } atCase[] = {{"1280x720", 1280, 2000}, {"1920x1080", 1920, 4000}, {"704x576", 704, 1000}};
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.szSize);
        TStreamClip tClip;
        MakeStreamClip(kH264Stream, &tClip, c.szSize);
        if (HasFatalFailure()) {
            return;
        }
        CVXDevProxy *pOwn = nullptr;
        const int nPort = OpenPort(&pOwn);
        // It outlives the port, whose encoder may still call it after a failure here.
        m_apGot.push_back(std::unique_ptr<TEncoded>(new TEncoded));
        TEncoded &tGot = *m_apGot.back();
        ASSERT_EQ(1, PLAYVX_SetReEncodeCallback(nPort, TEncoded::On, &tGot));
        const std::string sDump = tClip.sDir + "/dump";
        ASSERT_EQ(0, pOwn->VideoReEncoder().SetDump(sDump.c_str()));
        Feed(nPort, tClip.abyPs);
        Settle(pOwn);
        ASSERT_EQ(0, pOwn->VideoReEncoder().SetDump(nullptr));
        {
            std::ifstream tSizes(sDump + ".txt");
            int nLines = 0;
            long lTotal = 0;
            for (std::string sLine; std::getline(tSizes, sLine); ++nLines) {
                lTotal += atol(sLine.c_str());
            }
            std::ifstream tDat(sDump + ".dat", std::ios::binary | std::ios::ate);
            EXPECT_GT(nLines, 0);
            EXPECT_EQ(lTotal, static_cast<long>(tDat.tellg())) << "the dump's sizes add up to its payload";
        }
        ASSERT_TRUE([&] {
            for (int i = 0; i < 300 && tGot.Frames() < 10; ++i) {
                usleep(20000);
            }
            return tGot.Frames() >= 10;
        }()) << tGot.Frames();
        const TVEncParam t = pOwn->VideoReEncoder().Params();
        EXPECT_EQ(c.nBitRate, t.l32BitRate);
        EXPECT_EQ(c.nWidth, t.l32Width);
        EXPECT_EQ(106, t.l32Type);
        EXPECT_EQ(75, t.l32Key);
        EXPECT_EQ(77, t.l32Profile);
        // The port goes first: its encoder stops calling back, and the lock is
        // not held while it stops.
        PLAYVX_Stop(nPort);
        PLAYVX_CloseStream(nPort);
        PLAYVX_FreePort(nPort);
        m_anPort.clear();
        EXPECT_TRUE(tGot.bFirstKey);
        EXPECT_GE(tGot.nKeys, 1);
        const std::string sOut = tClip.sDir + "/cb.h264";
        std::ofstream(sOut, std::ios::binary).write(reinterpret_cast<const char *>(tGot.aby.data()),
                                                    static_cast<std::streamsize>(tGot.aby.size()));
        const int nDecoded =
            atoi(Probe("-count_frames -select_streams v -show_entries stream=nb_read_frames", sOut).c_str());
        EXPECT_EQ(tGot.nFrames, nDecoded);
    }
}

TEST_F(ReEncode, ConfigurationChecks)
{
    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
    m_anPort.push_back(nPort);
    struct {
        const char *szWhat;
        std::vector<uint8_t> aby;
        int nError;
    } atCase[] = {
        {"fps 61", ReEncodeRecord(106, 61, 640, 360, 800), 1},
        {"width 4097", ReEncodeRecord(106, 25, 4097, 360, 800), 1},
        {"height 2161", ReEncodeRecord(106, 25, 640, 2161, 800), 1},
        {"bit rate 0", ReEncodeRecord(106, 25, 640, 360, 0), 1},
        {"type 98", ReEncodeRecord(98, 25, 640, 360, 800), 47},
    };
    for (auto &c : atCase) {
        EXPECT_EQ(0, PLAYVX_ConfigReEncode(nPort, c.aby.data(), 1)) << c.szWhat;
        EXPECT_EQ(c.nError, PLAYVX_GetLastError(nPort)) << c.szWhat;
    }
    std::vector<uint8_t> aby = ReEncodeRecord(111, 25, 640, 360, 800);
    EXPECT_EQ(1, PLAYVX_ConfigReEncode(nPort, aby.data(), 1));
    EXPECT_EQ(1, PLAYVX_ConfigReEncode(nPort, nullptr, 1)) << "back to automatic";
    std::vector<uint8_t> abyAudio(64, 0);
    abyAudio[0] = 26;
    EXPECT_EQ(0, PLAYVX_ConfigReEncode(nPort, abyAudio.data(), 0)) << "audio target 26";
    EXPECT_EQ(1, PLAYVX_GetLastError(nPort));
    abyAudio[0] = 102;
    EXPECT_EQ(1, PLAYVX_ConfigReEncode(nPort, abyAudio.data(), 2)) << PLAYVX_GetLastError(nPort);
    EXPECT_EQ(1, PLAYVX_ConfigReEncode(nPort, nullptr, 2)) << "back to pass-through";
}

// An OSD for encoding asks for a transcoded record; other records are refused.
TEST(ReEncodeOsd, AnEncodingOsdMakesRecordsTranscoded)
{
    CVideoReEncode t;
    EXPECT_FALSE(t.NeedTransRecord());
    VX_OSD_MODECONFIG tOsd = {};
    tOsd.dwSize = VX_OSD_MODECONFIG_SIZE;
    tOsd.dwMode = VX_OSD_MODE_SCREEN;
    tOsd.nEnable = 1;
    EXPECT_EQ(1, t.SetOsd(&tOsd));
    std::string sLong(600, 'f');
    tOsd.dwMode = VX_OSD_MODE_ENCODE;
    tOsd.szFontPath = &sLong[0];
    EXPECT_EQ(11, t.SetOsd(&tOsd));
    EXPECT_FALSE(t.NeedTransRecord());
    tOsd.szFontPath = nullptr;
    EXPECT_EQ(0, t.SetOsd(&tOsd));
    EXPECT_TRUE(t.NeedTransRecord());
}

uint64_t g_qwNow = 0;
uint64_t TestClock()
{
    return g_qwNow;
}

// In mode 1 pictures faster than the encoder's measured rate are dropped,
// except after a gap of more than a second.
TEST_F(ReEncode, StatisticsModeOneDropsToTheMeasuredRate)
{
    CVideoReEncode tRe;
    TEncoded tGot;
    tRe.SetCallback(TEncoded::On, &tGot);
    tRe.SetClock(TestClock);
    tRe.SetStatisticsMode(1);
    std::vector<uint8_t> abyPic(320 * 240 * 3 / 2, 0x80);
    __tVXFrameInfo t{};
    t.pData = abyPic.data();
    t.dwDataLen = static_cast<uint32_t>(abyPic.size());
    t.wWidth = 320;
    t.wHeight = 240;
    t.wFrameRate = 25;
    t.dwPicFormat = 112;
    t.dwFrameType = 106;
    g_qwNow = 1000;
    // Five seconds at 40 ms: every picture is encoded and the rate is measured.
    int nId = 0;
    for (; g_qwNow <= 6000; g_qwNow += 40) {
        t.nFrameID = ++nId;
        ASSERT_EQ(0, tRe.InputVideoData(&t));
        // The encoder takes every picture only when it has room.
        usleep(20000);
    }
    const uint32_t dwBefore = tRe.EncodeDecisions();
    EXPECT_EQ(static_cast<uint32_t>(nId), dwBefore);
    // Twice as fast: every other picture.
    for (int i = 0; i < 20; ++i, g_qwNow += 20) {
        t.nFrameID = ++nId;
        tRe.InputVideoData(&t);
    }
    EXPECT_EQ(dwBefore + 10, tRe.EncodeDecisions());
    // After a gap of more than a second the next picture is encoded.
    g_qwNow += 1500;
    const uint32_t dwGap = tRe.EncodeDecisions();
    t.nFrameID = ++nId;
    tRe.InputVideoData(&t);
    EXPECT_EQ(dwGap + 1, tRe.EncodeDecisions());
    tRe.Release();
    tRe.SetCallback(nullptr, nullptr);
}
}  // namespace

namespace {
const uint32_t kAlawFrame = 160;  // 20 ms at 8 kHz

tagRawData AlawFrame(const std::vector<uint8_t> &aby, uint32_t i)
{
    tagRawData r{};
    r.pData = const_cast<uint8_t *>(aby.data()) + i * kAlawFrame;
    r.dwDataSize = kAlawFrame;
    r.byMediaType = 8;
    r.dwFrameID = i + 1;
    r.dwTimeStamp = i * 20;
    r.qwRawTimeStamp = i * 20;
    r.byFrameType = 1;
    r.wWidth = 8000;
    r.wHeight = 16;
    return r;
}

class AudioReEnc : public ReEncode {
protected:
    void SetUp() override
    {
        ReEncode::SetUp();
        char ach[] = "/tmp/rdxareenc.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        m_sDir = ach;
        RunTool("ffmpeg -v error -y -f lavfi -i sine=f=440:d=2 -ar 8000 -f alaw '" + m_sDir + "/t.alaw' 2>&1");
        std::ifstream tIn(m_sDir + "/t.alaw", std::ios::binary);
        m_abyAlaw.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
        ASSERT_EQ(16000u, m_abyAlaw.size()) << "ffmpeg is needed";
    }
    void TearDown() override
    {
        RunTool("rm -rf '" + m_sDir + "'");
        ReEncode::TearDown();
    }
    // Every frame of the tone through the re-encoder; what it hands out, back
    // to back, AAC frames each behind an ADTS header (16 kHz mono) so that
    // ffmpeg can read them.
    std::vector<uint8_t> Run(AudioReEncode &t, int *pnFrames, bool bAdts = false)
    {
        std::vector<uint8_t> abyOut;
        *pnFrames = 0;
        for (uint32_t i = 0; (i + 1) * kAlawFrame <= m_abyAlaw.size(); ++i) {
            tagRawData r = AlawFrame(m_abyAlaw, i);
            EXPECT_EQ(0, t.Input(&r)) << i;
            tagRawData tOut;
            while (t.Take(&tOut) == 0) {
                if (bAdts) {
                    const uint32_t n = tOut.dwDataSize + 7;
                    const uint8_t abyHead[7] = {0xFF, 0xF1, static_cast<uint8_t>(0x40 | 8 << 2), 0x40,
                                                static_cast<uint8_t>(n >> 3), static_cast<uint8_t>((n & 7) << 5 | 0x1F),
                                                0xFC};
                    abyOut.insert(abyOut.end(), abyHead, abyHead + 7);
                }
                abyOut.insert(abyOut.end(), tOut.pData, tOut.pData + tOut.dwDataSize);
                ++*pnFrames;
            }
        }
        return abyOut;
    }
    std::string m_sDir;
    std::vector<uint8_t> m_abyAlaw;
};

double SoxFigure(const std::string &sStat, const char *szWhat)
{
    const size_t n = sStat.find(szWhat);
    return n == std::string::npos ? -1.0 : atof(sStat.c_str() + n + strlen(szWhat));
}

TEST_F(AudioReEnc, WithoutATargetEveryFrameComesBackOnce)
{
    AudioReEncode t;
    int nFrames = 0;
    const std::vector<uint8_t> aby = Run(t, &nFrames);
    EXPECT_EQ(100, nFrames);
    EXPECT_EQ(m_abyAlaw, aby);
    tagRawData tOut;
    EXPECT_EQ(1, t.Take(&tOut)) << "taken once";
    EXPECT_EQ(1, t.Input(nullptr));
}

TEST_F(AudioReEnc, ALawBecomesAacAndG726)
{
    struct {
        int nTarget;
        uint32_t dwFrameBytes;
        bool bResampled;
        const char *szRead;
    } atCase[] = {
        {102, 2048, true, "-f aac"},
        {114, 480, false, "-f g726le -code_size 4 -ar 8000"},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.nTarget);
        AudioReEncode t;
        ASSERT_EQ(0, t.Configure(c.nTarget));
        EXPECT_EQ(c.dwFrameBytes, t.FrameBytes());
        int nFrames = 0;
        const std::vector<uint8_t> aby = Run(t, &nFrames, c.nTarget == 102);
        EXPECT_EQ(c.bResampled, t.ResamplerOpen());
        ASSERT_GT(nFrames, 0);
        const std::string sOut = m_sDir + "/out" + std::to_string(c.nTarget);
        std::ofstream(sOut, std::ios::binary).write(reinterpret_cast<const char *>(aby.data()),
                                                    static_cast<std::streamsize>(aby.size()));
        const std::string sWav = sOut + ".wav";
        RunTool(std::string("ffmpeg -v error -y ") + c.szRead + " -i '" + sOut + "' -ac 1 '" + sWav + "' 2>&1");
        const std::string sStat = RunTool("sox '" + sWav + "' -n stat 2>&1");
        EXPECT_NEAR(440.0, SoxFigure(sStat, "Rough   frequency:"), 20.0) << sStat;
        // The frames held back at the end are at most one encoded frame's worth.
        const double dFrame = c.dwFrameBytes / (2.0 * (c.nTarget == 102 ? 16000 : 8000));
        EXPECT_NEAR(2.0, SoxFigure(sStat, "Length (seconds):"), dFrame + 0.07) << sStat;
        t.Destroy();
    }
}

// A decoded frame that the buffer cannot take whole after conversion is
// dropped: the room is judged by what up-sampling makes of it, not by the
// size it came with.
TEST_F(AudioReEnc, AFrameThatWouldOverflowIsDropped)
{
    AudioReEncode t;
    ASSERT_EQ(0, t.Configure(102));
    std::vector<uint8_t> abyPcm(4500, 0);
    __tVXFrameInfo tPcm{};
    tPcm.pData = abyPcm.data();
    tPcm.dwDataLen = 1000;  // 8 kHz mono: 2000 bytes at the target's 16 kHz
    tPcm.dwDataKind = RDX_DATA_PCM;
    tPcm.wFrameRate = 1;
    tPcm.wWidth = 16;
    tPcm.wHeight = 8000;
    t.OnPcm(&tPcm);
    const uint32_t dwFill = t.PcmFill();
    ASSERT_EQ(2000u, dwFill) << "less than one 2048-byte frame waits";
    // 4500 bytes fit as they came, 9000 after conversion do not.
    tPcm.dwDataLen = 4500;
    ASSERT_LT(dwFill + 4500, static_cast<uint32_t>(VXAREENC_PCM_BYTES));
    ASSERT_GT(dwFill + 9000, static_cast<uint32_t>(VXAREENC_PCM_BYTES));
    t.OnPcm(&tPcm);
    EXPECT_EQ(1u, t.Overflows());
    EXPECT_EQ(dwFill, t.PcmFill()) << "nothing of the dropped frame";
    // A frame that fits after conversion is taken.
    tPcm.dwDataLen = 1000;
    t.OnPcm(&tPcm);
    EXPECT_EQ(1u, t.Overflows());
}

// PCM already in the target's format goes in without the resampler.
TEST_F(AudioReEnc, PcmInTheTargetFormatIsNotResampled)
{
    AudioReEncode t;
    ASSERT_EQ(0, t.Configure(8));
    int nFrames = 0;
    Run(t, &nFrames);
    EXPECT_FALSE(t.ResamplerOpen());
    EXPECT_GT(nFrames, 0);
    EXPECT_EQ(1, t.Configure(26));
}
}  // namespace
