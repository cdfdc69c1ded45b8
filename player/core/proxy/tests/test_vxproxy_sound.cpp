// A-law tones through play ports of the started engine into ALSA's file
// plug-ins: what each output's file holds against sox and ffmpeg's own
// decoding of the same frames, volume, two outputs of one port, exclusive
// audio between two ports and the end of play reaching the file-end callback.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "alsatestconf.h"
#include "aptesthelp.h"
#include "audio/play/vxapapi.h"
#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/ulxinit.h"
#include "inputstages.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"

namespace {
const uint32_t kAlawFrame = 160; // 20 ms at 8 kHz
const uint32_t kOutSecond = 16000; // the play module opens its output in the stream's format: 8 kHz mono 16-bit

long FileSize(const std::string &s)
{
    return static_cast<long>(ReadFileBytes(s).size());
}

double SoxFigure(const std::string &strArgs, const char *szWhat)
{
    const std::string strOut = RunTool("sox " + strArgs + " -n stat 2>&1");
    const size_t n = strOut.find(szWhat);
    return n == std::string::npos ? -1.0 : atof(strOut.c_str() + n + strlen(szWhat));
}

double OutFigure(const std::string &strRaw, const char *szWhat)
{
    return SoxFigure("-t raw -r 8000 -c 1 -b 16 -e signed-integer '" + strRaw + "'", szWhat);
}

struct TFileEnd {
    std::atomic<int> n{0};
    static void On(int, void *p) { static_cast<TFileEnd *>(p)->n++; }
};

class ProxySound : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The codec and processing libraries stay loaded to the end, so that the
        // leak checker still sees the memory the libraries under them keep in globals.
        for (const char *sz : {"player/libvxaudcodec.so", "player/libvxaudprocv2.so"}) {
            EXPECT_NE(nullptr, dlopen(BinaryPath(sz).c_str(), RTLD_NOW | RTLD_LOCAL)) << dlerror();
        }
        char ach[] = "/tmp/proxysound.XXXXXX";
        s_strDir = mkdtemp(ach) != nullptr ? ach : "";
        const std::string strConf = AlsaTestFilePcm(s_strDir, "!default", "the default sink") +
                                    AlsaTestFilePcm(s_strDir, "left", "the first speaker") +
                                    AlsaTestFilePcm(s_strDir, "right", "the second speaker");
        FILE *pf = fopen((s_strDir + "/asound.conf").c_str(), "w");
        if (pf != nullptr) {
            fputs(strConf.c_str(), pf);
            fclose(pf);
        }
        for (int nHz : {440, 500, 1500}) {
            const std::string s = s_strDir + "/" + std::to_string(nHz);
            RunTool("ffmpeg -v error -y -f lavfi -i sine=f=" + std::to_string(nHz) + ":d=3 -ar 8000 -f alaw '" + s +
                    ".alaw' 2>&1");
            RunTool("ffmpeg -v error -y -f alaw -ar 8000 -ac 1 -i '" + s + ".alaw' -f s16le '" + s + ".s16' 2>&1");
        }
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }

    void SetUp() override
    {
        ASSERT_FALSE(s_strDir.empty());
        g_dwUlxQuitPauseMs = 0;
        setenv("ALSA_CONFIG_PATH", (s_strDir + "/asound.conf").c_str(), 1);
        setenv("SCENARA_AUDIO", "alsa", 1);
        for (const char *sz : {"!default", "left", "right"}) {
            remove(Out(sz).c_str());
        }
        PLAYVX_SetLogConfig(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
    }
    void TearDown() override
    {
        for (int n : m_anPort) {
            PLAYVX_StopSound(n);
            PLAYVX_Stop(n);
            PLAYVX_CloseStream(n);
            PLAYVX_FreePort(n);
        }
        PLAYVX_Cleanup();
        unsetenv("ALSA_CONFIG_PATH");
        unsetenv("SCENARA_AUDIO");
    }

    // A port that decodes its stream and plays its sound after a 500 ms start.
    int OpenPort()
    {
        int nPort = -1;
        EXPECT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        m_anPort.push_back(nPort);
        EXPECT_EQ(1, PLAYVX_SetDecodeDelay(nPort, 300, 0, 500));
        EXPECT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 1 << 20));
        EXPECT_EQ(1, PLAYVX_Play(nPort, 0));
        return nPort;
    }

    // Frames [nFrom, nTo) of a tone's A-law; the first 25 at once, then about in real time.
    static int Feed(int nPort, const std::vector<uint8_t> &abyAlaw, int nFrom, int nTo)
    {
        int nFailed = 0;
        for (int i = nFrom; i < nTo && (i + 1) * kAlawFrame <= abyAlaw.size(); i++) {
            tagRawData r{};
            r.pData = const_cast<uint8_t *>(abyAlaw.data()) + i * kAlawFrame;
            r.dwDataSize = kAlawFrame;
            r.byMediaType = 8;
            r.dwFrameID = static_cast<uint32_t>(i + 1);
            r.dwTimeStamp = static_cast<uint32_t>(i) * 20;
            r.qwRawTimeStamp = static_cast<uint64_t>(i) * kAlawFrame;
            r.byFrameType = 1;
            r.wWidth = 8000;
            r.wHeight = 16;
            nFailed += PLAYVX_InputAudioData(nPort, &r) != 1;
            if (i >= 25) {
                usleep(15000);
            }
        }
        return nFailed;
    }
    static std::vector<uint8_t> Tone(int nHz) { return ReadFileBytes(s_strDir + "/" + std::to_string(nHz) + ".alaw"); }
    static std::string Out(const char *sz) { return s_strDir + "/" + sz + ".out"; }
    // The output's sound without the silence its device plays while starved
    // (runs of 8 or more zero samples), at most dwBytes of it, in a file of its own.
    static std::string Stretch(const char *sz, uint32_t dwBytes, size_t nFrom = 0)
    {
        const std::vector<uint8_t> aby = ReadFileBytes(Out(sz));
        std::vector<uint8_t> abyOut;
        size_t nZeros = 0;
        for (size_t i = nFrom & ~size_t{1}; i + 2 <= aby.size() && abyOut.size() < dwBytes; i += 2) {
            if (aby[i] == 0 && aby[i + 1] == 0) {
                nZeros++;
                continue;
            }
            if (nZeros > 0 && nZeros < 8) {
                abyOut.insert(abyOut.end(), 2 * nZeros, 0);
            }
            nZeros = 0;
            abyOut.push_back(aby[i]);
            abyOut.push_back(aby[i + 1]);
        }
        const std::string s = s_strDir + "/" + (sz[0] == '!' ? sz + 1 : sz) + ".cut";
        FILE *pf = fopen(s.c_str(), "wb");
        if (pf != nullptr) {
            fwrite(abyOut.data(), 1, std::min<size_t>(abyOut.size(), dwBytes), pf);
            fclose(pf);
        }
        return s;
    }
    // Bytes of sound (outside silence runs) in an output from byte nFrom on.
    static long Sound(const char *sz, size_t nFrom) { return FileSize(Stretch(sz, 1u << 30, nFrom)); }

    // Ends sound on the port's first play port once it has played what it holds.
    static void DrainAndStop(int nPort, TFileEnd &tEnd)
    {
        IDevProxy *p = nullptr;
        ASSERT_EQ(1, CheckDecoder(&p, nPort));
        CVXDevProxy *pOwn = dynamic_cast<CVXDevProxy *>(p);
        ASSERT_NE(nullptr, pOwn);
        ASSERT_EQ(0, VXAP_SetEosSignal(pOwn->AudioPlayPort(0)));
        EXPECT_TRUE(APTestWaitFor([&] { return tEnd.n.load() > 0; }, 20000));
        // What the output still held when play ended plays out (its device goes on with silence).
        usleep(1000000);
        ASSERT_EQ(1, PLAYVX_StopSound(nPort));
    }

    static std::string s_strDir;
    std::vector<int> m_anPort;
};
std::string ProxySound::s_strDir;

TEST_F(ProxySound, ADecodedToneReachesTheDefaultOutputAsFfmpegDecodesIt)
{
    const std::vector<uint8_t> abyTone = Tone(440);
    ASSERT_EQ(24000u, abyTone.size()) << "ffmpeg is needed";
    const int nPort = OpenPort();
    TFileEnd tEnd;
    ASSERT_EQ(1, PLAYVX_SetFileEndCB(nPort, TFileEnd::On, &tEnd));
    ASSERT_EQ(1, PLAYVX_PlaySound(nPort));
    EXPECT_EQ(0, Feed(nPort, abyTone, 0, 150));
    DrainAndStop(nPort, tEnd);
    usleep(100000);
    EXPECT_EQ(1, tEnd.n.load()) << "the end of play reaches the file-end callback once";
    EXPECT_EQ(1, PLAYVX_StopSound(nPort)) << "a second stop succeeds too";

    const std::string strCut = Stretch("!default", 2 * kOutSecond);
    ASSERT_GE(FileSize(strCut), static_cast<long>(2 * kOutSecond));
    EXPECT_NEAR(440.0, OutFigure(strCut, "Rough   frequency:"), 15.0);
    const double dOut = OutFigure(strCut, "RMS     amplitude:");
    const double dRef = SoxFigure("-t raw -r 8000 -c 1 -b 16 -e signed-integer '" + s_strDir + "/440.s16'",
                                  "RMS     amplitude:");
    ASSERT_GT(dRef, 0.0);
    ASSERT_GT(dOut, 0.0);
    EXPECT_NEAR(0.0, 20.0 * std::log10(dOut / dRef), 2.0) << dOut << " against " << dRef;
}

TEST_F(ProxySound, VolumeZeroGivesSilence)
{
    const int nPort = OpenPort();
    TFileEnd tEnd;
    ASSERT_EQ(1, PLAYVX_SetFileEndCB(nPort, TFileEnd::On, &tEnd));
    ASSERT_EQ(1, PLAYVX_PlaySound(nPort));
    EXPECT_EQ(0, PLAYVX_SetAudioVolume(nPort, 65536));
    EXPECT_EQ(1, PLAYVX_GetLastError(nPort));
    ASSERT_EQ(1, PLAYVX_SetAudioVolume(nPort, 0));
    EXPECT_EQ(0, PLAYVX_GetAudioVolume(nPort));
    EXPECT_EQ(0, Feed(nPort, Tone(440), 0, 75));
    DrainAndStop(nPort, tEnd);
    const std::vector<uint8_t> aby = ReadFileBytes(Out("!default"));
    ASSERT_GE(aby.size(), static_cast<size_t>(kOutSecond));
    size_t nLoud = 0;
    for (uint8_t by : aby) {
        nLoud += by != 0;
    }
    EXPECT_EQ(0u, nLoud);
}

TEST_F(ProxySound, TwoNamedOutputsBothCarryThePortsTone)
{
    const int nPort = OpenPort();
    TFileEnd tEnd;
    ASSERT_EQ(1, PLAYVX_SetFileEndCB(nPort, TFileEnd::On, &tEnd));
    const char *apsz[] = {"left", "right"};
    ASSERT_EQ(1, PLAYVX_PlaySoundEx(nPort, apsz, 2));
    EXPECT_EQ(0, Feed(nPort, Tone(500), 0, 75));
    DrainAndStop(nPort, tEnd);
    for (const char *sz : apsz) {
        SCOPED_TRACE(sz);
        const std::string strCut = Stretch(sz, kOutSecond / 2);
        ASSERT_GE(FileSize(strCut), static_cast<long>(kOutSecond / 2));
        EXPECT_NEAR(500.0, OutFigure(strCut, "Rough   frequency:"), 15.0);
    }
}

TEST_F(ProxySound, BadDeviceListsStartNothing)
{
    const int nPort = OpenPort();
    const char *apszNull[] = {"left", nullptr};
    EXPECT_EQ(0, PLAYVX_PlaySoundEx(nPort, apszNull, 2));
    EXPECT_EQ(36, PLAYVX_GetLastError(nPort));
    const char *apszSeven[] = {"left", "right", "", "", "", "", ""};
    EXPECT_EQ(0, PLAYVX_PlaySoundEx(nPort, apszSeven, 7));
    EXPECT_EQ(1, PLAYVX_GetLastError(nPort));
    EXPECT_EQ(0, Feed(nPort, Tone(500), 0, 25));
    usleep(800000);
    for (const char *sz : {"!default", "left", "right"}) {
        EXPECT_EQ(0, FileSize(Out(sz))) << sz;
    }
}

TEST_F(ProxySound, ExclusiveAudioSilencesTheOtherPortUntilItsOwnerGivesItUp)
{
    const int nA = OpenPort();
    const int nB = OpenPort();
    const char *apszA[] = {"left"};
    const char *apszB[] = {"right"};
    ASSERT_EQ(1, PLAYVX_PlaySoundEx(nA, apszA, 1));
    ASSERT_EQ(1, PLAYVX_PlaySoundEx(nB, apszB, 1));
    const std::vector<uint8_t> abyA = Tone(500);
    const std::vector<uint8_t> abyB = Tone(1500);
    EXPECT_EQ(0, Feed(nA, abyA, 0, 25));
    EXPECT_EQ(0, Feed(nB, abyB, 0, 25));
    ASSERT_TRUE(APTestWaitFor([&] { return FileSize(Out("right")) > 0; }, 10000));

    ASSERT_EQ(1, PLAYVX_SetAudioMutex(nA, 1));
    EXPECT_EQ(0, PLAYVX_SetAudioMutex(nB, 1)) << "only the audible port changes exclusive audio";
    EXPECT_EQ(2, PLAYVX_GetLastError(nB));
    // What B held before plays out; then its file stops growing while its frames keep coming.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(0, Feed(nA, abyA, 25 + i * 5, 30 + i * 5));
        EXPECT_EQ(0, Feed(nB, abyB, 25 + i * 5, 30 + i * 5));
        usleep(300000);
    }
    const long nMuted = FileSize(Out("right"));
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(0, Feed(nA, abyA, 45 + i * 5, 50 + i * 5));
        EXPECT_EQ(0, Feed(nB, abyB, 45 + i * 5, 50 + i * 5));
    }
    EXPECT_GT(FileSize(Out("right")), nMuted + 8000) << "B's output goes on";
    EXPECT_EQ(0, Sound("right", static_cast<size_t>(nMuted))) << "B is silent while A holds exclusive audio";
    EXPECT_GT(Sound("left", static_cast<size_t>(nMuted)), 8000) << "A is heard";

    ASSERT_EQ(1, PLAYVX_SetAudioMutex(nA, 0));
    const long nBack = FileSize(Out("right"));
    EXPECT_EQ(0, Feed(nB, abyB, 85, 150));
    EXPECT_TRUE(APTestWaitFor([&] { return Sound("right", static_cast<size_t>(nBack)) > 8000; }, 10000))
        << "B is heard again";
    const std::string strCut = Stretch("right", 8000, static_cast<size_t>(nBack));
    // Its own tone, not A's 500 Hz; the cut silence runs blur sox's rough figure a little.
    EXPECT_NEAR(1500.0, OutFigure(strCut, "Rough   frequency:"), 150.0);
}
struct TPcmOut {
    int nFrames = 0;
    const uint8_t *pData = nullptr;
    uint32_t dwLen = 0;
};
void OnPcmOut(int, __tVXFrameInfo *p, void *pUser)
{
    TPcmOut *t = static_cast<TPcmOut *>(pUser);
    t->nFrames++;
    t->pData = p->pData;
    t->dwLen = p->dwDataLen;
}

// The wave adjustment on the real processing library (the started engine finds
// it), on recording stages: neutral hands the decoded samples on untouched;
// otherwise a frame larger than the processing buffer is processed in a grown one.
TEST_F(ProxySound, WaveNeutralPassesTheSamplesOnAndLargeFramesAreProcessedInBounds)
{
    CInputStages tStages;
    CVXDevProxy tProxy(0, &tStages);
    tProxy.SetInputStages(&tStages);
    tProxy.SetPort(3);
    ASSERT_EQ(1, tProxy.OpenStream(nullptr, 0, 1 << 20));
    ASSERT_EQ(1, tProxy.PlayWndStart(0x4400021));
    static uint8_t s_abyAlaw[160] = {0x55};
    tagRawData tRaw{};
    tRaw.pData = s_abyAlaw;
    tRaw.dwDataSize = sizeof(s_abyAlaw);
    tRaw.byMediaType = 8;
    tRaw.dwFrameID = 1;
    tRaw.byFrameType = 1;
    tRaw.wWidth = 8000;
    tRaw.wHeight = 16;
    ASSERT_EQ(1, tProxy.InputAudioData(&tRaw));
    ASSERT_NE(nullptr, tStages.m_pfAudio);
    TPcmOut tOut;
    ASSERT_EQ(1, tProxy.SetPCMDataCallback(reinterpret_cast<RDX_CALLBACK>(OnPcmOut), &tOut, 1));

    struct TCase {
        int nAdjust;
        uint32_t dwLen;
        bool bProcessed;
    } const atCase[] = {{0, 320, false}, {60, 320, true}, {60, 40000, true}, {-100, 40000, true}, {0, 40000, false}};
    for (const TCase &c : atCase) {
        SCOPED_TRACE(std::to_string(c.nAdjust) + " " + std::to_string(c.dwLen));
        ASSERT_EQ(1, tProxy.AdjustWaveAudio(c.nAdjust));
        std::vector<uint8_t> aby(c.dwLen, 0x40);
        __tVXFrameInfo t{};
        t.pData = aby.data();
        t.dwDataLen = c.dwLen;
        t.dwDataKind = RDX_DATA_PCM;
        t.wFrameRate = 1;
        t.wWidth = 16;
        t.wHeight = 8000;
        tStages.m_pfAudio(0, &t, tStages.m_pAudioContext);
        EXPECT_EQ(c.dwLen, tOut.dwLen);
        EXPECT_EQ(c.bProcessed, tOut.pData != aby.data());
    }
    tProxy.PlayWndStop();
    tProxy.StopStream();
}
}  // namespace
