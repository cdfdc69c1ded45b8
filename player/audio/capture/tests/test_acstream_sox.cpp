// The whole chain into A-law at 8 kHz, checked by ffmpeg and sox: frame
// timestamps, the eight dump files, the encoder's input against ffmpeg's own
// A-law, and the echo of a rendered far end through a synthetic room.
#include <math.h>
#include <sys/stat.h>

#include "acstreamfixture.h"
#include "echopath.h"

using namespace actest;

namespace {

const uint32_t kAlawFrame = 240; // 480 PCM bytes at 8 kHz

long FileSize(const std::string &strPath)
{
    struct stat t;
    return stat(strPath.c_str(), &t) == 0 ? (long)t.st_size : -1;
}

class AcSox : public AcStreamTest {
protected:
    static void SetUpTestSuite()
    {
        AcStreamTest::SetUpTestSuite();
        char ach[] = "/tmp/acsox.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_strSpeechDir = ach;
        const std::vector<int16_t> asFar = EchoSpeech(
            s_strSpeechDir, "far", "en",
            "Camera four at the loading bay has lost its signal. Please check the cable and the power supply, then "
            "restart the recorder. The north gate camera shows a delivery van waiting.",
            -6);
        s_asFar = asFar;
        s_asFar.insert(s_asFar.end(), asFar.begin(), asFar.end());
        s_asNearTalker = EchoSpeech(s_strSpeechDir, "talker", "en+f3", "Hello, this is the guard at the north gate.", -9);
    }
    static void TearDownTestSuite()
    {
        RunTool("rm -rf '" + s_strSpeechDir + "'");
        AcStreamTest::TearDownTestSuite();
    }

    // The A-law frames of the run, written out and decoded by ffmpeg.
    std::vector<int16_t> DecodeAlaw(const std::string &strName)
    {
        const std::string strAlaw = Path((strName + ".alaw").c_str());
        const std::string strPcm = Path((strName + ".pcm").c_str());
        EXPECT_TRUE(WriteFileBytes(strAlaw, m_pGot->Joined()));
        RunTool("ffmpeg -nostdin -v error -y -f alaw -ar 8000 -ac 1 -i '" + strAlaw + "' -f s16le '" + strPcm +
                "' 2>&1");
        return ReadPcm(strPcm);
    }
    // Samples at 8 kHz, resampled by sox.
    std::vector<int16_t> To8k(const std::vector<int16_t> &as, const char *szName)
    {
        const std::string strIn = Path((std::string(szName) + "16.raw").c_str());
        const std::string strOut = Path((std::string(szName) + "8.raw").c_str());
        EXPECT_TRUE(WriteFileBytes(strIn, PcmBytes(as)));
        RunTool("sox -t raw -e signed -b 16 -c 1 -r 16000 '" + strIn + "' -t raw -r 8000 '" + strOut + "' 2>&1");
        return ReadPcm(strOut);
    }

    static std::string s_strSpeechDir;
    static std::vector<int16_t> s_asFar;
    static std::vector<int16_t> s_asNearTalker;
};
std::string AcSox::s_strSpeechDir;
std::vector<int16_t> AcSox::s_asFar;
std::vector<int16_t> AcSox::s_asNearTalker;

} // namespace

// G.711 A-law at 8 kHz with dumping on and the far end rendered: 240
// samples per frame in the timestamps, the eight dump files in step, and
// ffmpeg's A-law of the encoder's dumped input equal to the frames.
TEST_F(AcSox, AlawFramesTimestampsAndDumps)
{
    ASSERT_GT(s_asFar.size(), (size_t)(4 * kRate)) << "espeak-ng or sox gave too little speech";
    const int nBlocks = 300;
    Input(EchoRoom(s_asFar, 160));
    Render(s_asFar);
    TACStream *pt = m_pStream.get();
    m_pPacer->m_pfStep = [pt](int nStep) {
        if (nStep == 0) {
            ACStreamSetProcess(pt, 1, 1, 3, 1, 1, 1);
        }
    };
    Run(Param(8, 8000, 480), nBlocks);

    const std::vector<TGotFrame> at = m_pGot->Data();
    ASSERT_GE(at.size(), (size_t)nBlocks * kTenMs / 2 / 480 - 1);
    for (size_t i = 0; i < at.size(); i++) {
        EXPECT_EQ(8u, at[i].t.dwPicFormat);
        EXPECT_EQ(kAlawFrame, at[i].t.dwDataLen);
        EXPECT_EQ((i + 1) * 240, at[i].t.qwTimeStamp) << "frame " << i;
        EXPECT_EQ((int32_t)i, at[i].t.nFrameID);
        EXPECT_EQ(8000, at[i].t.wHeight);
    }
    uint16_t wCapMax = 0, wRefMax = 0;
    for (const TGotFrame &t : at) {
        wCapMax = std::max(wCapMax, t.t.wAudCapLevel);
        wRefMax = std::max(wRefMax, t.t.wAudRefLevel);
    }
    EXPECT_GT(wCapMax, 60);
    EXPECT_GT(wRefMax, 60);

    // Every 16 kHz step saw every frame, the echo canceller included.
    const long nSteps = FileSize(Path("capproc.pcm"));
    EXPECT_EQ((long)nBlocks * kTenMs, nSteps);
    for (const char *sz : {"renresample.pcm", "aeccap.pcm", "aecref.pcm", "aecout.pcm", "spe.pcm", "agc.pcm"}) {
        EXPECT_EQ(nSteps, FileSize(Path(sz))) << sz;
    }
    EXPECT_EQ((long)at.size() * 480, FileSize(Path("encproc.dat")));
    EXPECT_TRUE(ReadFileBytes(Path("aeccap.pcm")) == ReadFileBytes(Path("capproc.pcm")));

    // ffmpeg's A-law of the dumped encoder input rounds to the nearest
    // level where G.711 truncates, so the two agree to within one level:
    // each received code, decoded by ffmpeg, lies within a step of the PCM
    // that it encodes, and within a step of ffmpeg's own code.
    RunTool("ffmpeg -nostdin -v error -y -f s16le -ar 8000 -ac 1 -i '" + Path("encproc.dat") + "' -f alaw '" +
            Path("ffmpeg.alaw") + "' 2>&1");
    ASSERT_TRUE(WriteFileBytes(Path("ffmpeg8.raw"), ReadFileBytes(Path("encproc.dat"))));
    const std::vector<int16_t> asPcm = ReadPcm(Path("ffmpeg8.raw"));
    const std::vector<uint8_t> abyFfmpeg = ReadFileBytes(Path("ffmpeg.alaw"));
    ASSERT_EQ(m_pGot->Joined().size(), abyFfmpeg.size()) << "ffmpeg made another length";
    const std::vector<int16_t> asOurs = DecodeAlaw("ours");
    ASSERT_TRUE(WriteFileBytes(Path("theirs.alaw"), abyFfmpeg));
    RunTool("ffmpeg -nostdin -v error -y -f alaw -ar 8000 -ac 1 -i '" + Path("theirs.alaw") + "' -f s16le '" +
            Path("theirs.pcm") + "' 2>&1");
    const std::vector<int16_t> asTheirs = ReadPcm(Path("theirs.pcm"));
    ASSERT_EQ(asPcm.size(), asOurs.size());
    ASSERT_EQ(asPcm.size(), asTheirs.size());
    size_t nSame = 0;
    for (size_t i = 0; i < asPcm.size(); i++) {
        const int nStep = 16 + abs(asPcm[i]) / 16;
        ASSERT_LE(abs(asOurs[i] - asPcm[i]), nStep) << "sample " << i;
        ASSERT_LE(abs(asOurs[i] - asTheirs[i]), nStep) << "sample " << i;
        nSame += asOurs[i] == asTheirs[i] ? 1 : 0;
    }
    EXPECT_GT(nSame, asPcm.size() * 3 / 4);
}

// Far speech rendered through the layer comes back through a room with a
// near talker; the A-law output shows at least 10 dB more echo reduction
// with echo cancellation on than off.
TEST_F(AcSox, EchoOfTheRenderedFarEndIsCancelled)
{
    ASSERT_GT(s_asFar.size(), (size_t)(10 * kRate)) << "espeak-ng or sox gave too little speech";
    const size_t nBulk = 160;
    const std::vector<int16_t> asEcho = EchoRoom(s_asFar, nBulk);
    // The near talker comes in late, over a part left out of the measure.
    std::vector<int16_t> asNear = asEcho;
    const size_t nTalkFrom = asNear.size() - s_asNearTalker.size() - kRate;
    for (size_t i = 0; i < s_asNearTalker.size(); i++) {
        asNear[nTalkFrom + i] = (int16_t)std::max(-32768, std::min(32767, asNear[nTalkFrom + i] + s_asNearTalker[i]));
    }
    Input(asNear);
    Render(s_asFar);
    const int nBlocks = (int)(asNear.size() / (kTenMs / 2));

    double adErle[2] = {0, 0};
    for (int bAec : {1, 0}) {
        SCOPED_TRACE(bAec ? "echo cancellation on" : "echo cancellation off");
        Fresh();
        Input(asNear);
        TACStream *pt = m_pStream.get();
        m_pPacer->m_pfStep = [pt, bAec](int nStep) {
            if (nStep == 0) {
                pt->bAecOn = bAec;
            }
        };
        Run(Param(8, 8000, 480), nBlocks);
        const std::vector<int16_t> asOut = DecodeAlaw(bAec ? "on" : "off");
        ASSERT_GT(asOut.size(), asNear.size() / 2 - 8000u);
        const std::vector<int16_t> asFar8 = To8k(s_asFar, "far");
        const std::vector<int16_t> asEcho8 = To8k(asEcho, "echo");
        adErle[bAec] = EchoErle(asFar8, asEcho8, asOut, nBulk / 2, 5 * 8000, nTalkFrom / 2 - 8000,
                                (nTalkFrom + s_asNearTalker.size()) / 2 + 8000);
        // The near talker is kept.
        const double dTalk = EchoEnergy(asOut, nTalkFrom / 2, s_asNearTalker.size() / 2);
        EXPECT_GT(dTalk, 0.05 * EchoEnergy(To8k(s_asNearTalker, "talker"), 0, s_asNearTalker.size() / 2));
    }
    RecordProperty("erle_on_db", std::to_string(adErle[1]));
    RecordProperty("erle_off_db", std::to_string(adErle[0]));
    printf("ERLE of the chain: echo cancellation on %.1f dB, off %.1f dB\n", adErle[1], adErle[0]);
    EXPECT_GE(adErle[1] - adErle[0], 10.0);
}
