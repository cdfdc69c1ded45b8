// The capture stream on the file back-end, paced by one clock: what the
// chain makes of the capture, how a new level reopens its step, the status
// frames, mute, volume scale and levels, the PCM stream of both kinds, and
// what a 32-bit capture, a full resampler and a failing chain do.
#include <math.h>

#include "acstreamfixture.h"
#include "capfixture.h"
#include "echopath.h"

using namespace actest;

namespace {

std::unique_ptr<TACapFrame> Frame16k(const uint8_t *pby, uint32_t dwBytes)
{
    std::unique_ptr<TACapFrame> p(new TACapFrame());
    p->dwSampleRate = kRate;
    p->wChannels = 1;
    p->wBitWidth = 16;
    p->dwLength = dwBytes;
    memcpy(p->abyBuffer, pby, dwBytes);
    return p;
}

std::vector<int16_t> Sine(size_t nSamples, double dHz, double dPeak)
{
    std::vector<int16_t> as(nSamples);
    for (size_t i = 0; i < nSamples; i++) {
        as[i] = (int16_t)lround(dPeak * sin(2 * M_PI * dHz * (double)i / kRate));
    }
    return as;
}

// Runs fn until it holds or about five seconds have passed.
template <class F>
bool Eventually(F fn)
{
    for (int i = 0; i < 500 && !fn(); i++) {
        UlxOsSleep(10);
    }
    return fn();
}

class AcSpeech : public AcStreamTest {
protected:
    static void SetUpTestSuite()
    {
        AcStreamTest::SetUpTestSuite();
        char ach[] = "/tmp/acspeech.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_strSpeechDir = ach;
        s_asSpeech = EchoSpeech(s_strSpeechDir, "near", "en",
                                "The gate camera shows a van. Please open the barrier when the driver has signed in.",
                                -3);
    }
    static void TearDownTestSuite()
    {
        RunTool("rm -rf '" + s_strSpeechDir + "'");
        AcStreamTest::TearDownTestSuite();
    }
    static std::string s_strSpeechDir;
    static std::vector<int16_t> s_asSpeech;
};
std::string AcSpeech::s_strSpeechDir;
std::vector<int16_t> AcSpeech::s_asSpeech;

} // namespace

// Nothing is rendered, so no reference reaches the echo canceller: the
// stream's PCM is what the suppression and gain wrappers alone make of the
// same 16 kHz capture, byte for byte.
TEST_F(AcSpeech, EchoCancellationWithoutLoopbackIsSuppressionAndGainAlone)
{
    ASSERT_GT(s_asSpeech.size(), (size_t)kRate) << "espeak-ng or sox gave too little speech";
    Input(s_asSpeech);
    const std::vector<uint8_t> abyIn = PcmBytes(s_asSpeech);
    const int nBlocks = (int)(abyIn.size() / kTenMs);
    Run(Param(AC_MEDIA_PCM, kRate, kTenMs), nBlocks);

    std::unique_ptr<CSPE> pSpe(new CSPE());
    std::unique_ptr<CAGC> pAgc(new CAGC());
    std::vector<uint8_t> abyWant;
    for (int i = 0; i < nBlocks; i++) {
        auto pIn = Frame16k(abyIn.data() + (size_t)i * kTenMs, kTenMs);
        ASSERT_EQ(0, pSpe->Process(pIn.get(), 1, 1));
        ASSERT_EQ(0, pAgc->Process(&pSpe->m_tOut, 1, 3));
        abyWant.insert(abyWant.end(), pAgc->m_tOut.abyBuffer, pAgc->m_tOut.abyBuffer + kTenMs);
    }
    const std::vector<TGotFrame> at = m_pGot->Data();
    ASSERT_GE(at.size(), (size_t)nBlocks);
    std::vector<uint8_t> abyGot = m_pGot->Joined();
    abyGot.resize(abyWant.size());
    EXPECT_TRUE(abyGot == abyWant);
    for (size_t i = 0; i < at.size(); i++) {
        EXPECT_EQ((uint32_t)AC_MEDIA_PCM, at[i].t.dwPicFormat);
        EXPECT_EQ(kTenMs, at[i].t.dwDataLen);
        EXPECT_EQ((int32_t)i, at[i].t.nFrameID);
        EXPECT_EQ((i + 1) * kTenMs / 2, at[i].t.qwTimeStamp);
    }
}

// A level set between two frames reaches the next frame through a new
// instance: the stream's PCM matches instances opened afresh at that frame
// (and not one instance told the new level).
TEST_F(AcSpeech, NewLevelReopensItsStepOnTheNextFrame)
{
    ASSERT_GT(s_asSpeech.size(), (size_t)kRate);
    const std::vector<uint8_t> abyIn = PcmBytes(s_asSpeech);
    const int nBlocks = 120;
    const int nChange = 60;
    struct TCase {
        const char *szName;
        bool bSpe;
    };
    for (const TCase &tCase : {TCase{"suppression level", true}, TCase{"gain level", false}}) {
        SCOPED_TRACE(tCase.szName);
        Input(s_asSpeech);
        Fresh();
        TACStream *pt = m_pStream.get();
        m_pPacer->m_pfStep = [pt, &tCase](int nStep) {
            if (nStep == nChange) {
                (tCase.bSpe ? pt->nSpeLevel : pt->nAgcLevel) = tCase.bSpe ? 3 : 1;
            }
        };
        Run(Param(AC_MEDIA_PCM, kRate, kTenMs), nBlocks);

        // The suppressor and the gain control called directly, once with a
        // new instance at the change and once with the old one going on.
        std::vector<uint8_t> abyFresh, abyKept;
        for (bool bReopen : {true, false}) {
            TSpe *pSpe = nullptr;
            TAgc *pAgc = nullptr;
            int nMem = 0;
            const TSpeParam tSpeParam = {sizeof(TSpeParam), (int32_t)(kTenMs / 2), (int32_t)kRate, 16, 1, 0};
            TAgcParam tAgcParam = {sizeof(TAgcParam), (int32_t)(kTenMs / 2), (int32_t)kRate, 16, 1, 3, 0};
            ASSERT_EQ(0, SpeOpen(&pSpe, &tSpeParam, &nMem));
            ASSERT_EQ(0, AgcOpen(&pAgc, &tAgcParam, &nMem));
            std::vector<uint8_t> &aby = bReopen ? abyFresh : abyKept;
            int nSpeMode = 1;
            for (int i = 0; i < nBlocks; i++) {
                if (i == nChange) {
                    if (tCase.bSpe) {
                        nSpeMode = 3;
                        if (bReopen) {
                            SpeClose(pSpe);
                            ASSERT_EQ(0, SpeOpen(&pSpe, &tSpeParam, &nMem));
                        }
                    } else if (bReopen) {
                        AgcClose(pAgc);
                        tAgcParam.nPreset = 1;
                        ASSERT_EQ(0, AgcOpen(&pAgc, &tAgcParam, &nMem));
                    }
                }
                int16_t asSpe[kTenMs / 2];
                int16_t asOut[kTenMs / 2];
                const TSpeFrame tSpe = {sizeof(TSpeFrame), &s_asSpeech[(size_t)i * kTenMs / 2], (int32_t)kTenMs,
                                        asSpe, (int32_t)kTenMs, nSpeMode, 0};
                TSpeResult tSpeResult = {sizeof(TSpeResult), 0};
                ASSERT_EQ(0, SpeProcess(pSpe, &tSpe, &tSpeResult));
                const TAgcFrame tAgc = {sizeof(TAgcFrame), asSpe, (int32_t)kTenMs, asOut, (int32_t)kTenMs, 0};
                TAgcResult tAgcResult = {sizeof(TAgcResult), 0, {0, 0}};
                ASSERT_EQ(0, AgcProcess(pAgc, &tAgc, &tAgcResult));
                const uint8_t *pby = reinterpret_cast<const uint8_t *>(asOut);
                aby.insert(aby.end(), pby, pby + kTenMs);
            }
            SpeClose(pSpe);
            AgcClose(pAgc);
        }
        ASSERT_FALSE(abyFresh == abyKept) << "the case cannot tell a reopen from none";
        std::vector<uint8_t> abyGot = m_pGot->Joined();
        ASSERT_GE(abyGot.size(), abyFresh.size());
        abyGot.resize(abyFresh.size());
        EXPECT_TRUE(abyGot == abyFresh);
        ACStreamClose(pt);
    }
}

// Every device result but "not enough yet" (and, while processing, "the
// reference was silent") reaches the user as a status frame holding only
// the code.
TEST_F(AcStreamTest, DeviceResultsBecomeStatusFrames)
{
    struct TCase {
        int nResult;
        bool bPlain;
        bool bReported;
    };
    const TCase atCase[] = {
        {AC_ERR_NULL_ARG, false, true},     {AC_ERR_NOT_SUPPORT, false, true}, {AC_ERR_PART_BUFFER, false, true},
        {AC_ERR_NO_DATA, false, true},      {AC_ERR_NO_CLIENT, false, true},   {AC_ERR_REF_SILENT, false, false},
        {AC_ERR_NOT_ENOUGH, false, false},  {AC_ERR_NOT_SUPPORT, true, true},  {AC_ERR_REF_SILENT, true, true},
        {AC_ERR_NOT_ENOUGH, true, false},   {AC_ERR_NO_DATA, true, true},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(std::to_string(t.nResult) + (t.bPlain ? " plain" : " processing"));
        Fresh();
        CScriptDevice *pDevice = new CScriptDevice({t.nResult}, TAudDevFormat{kRate, 1, 16});
        OpenWith(Param(AC_MEDIA_PCM, kRate, kTenMs, t.bPlain ? AC_KIND_PLAIN : 0), pDevice);
        ASSERT_TRUE(Eventually([pDevice] { return pDevice->m_nCalls >= 3; }));
        ACStreamClose(m_pStream.get());
        const std::vector<int> anWant = t.bReported ? std::vector<int>{t.nResult} : std::vector<int>{};
        EXPECT_EQ(anWant, m_pGot->Statuses());
        for (const TGotFrame &tGot : m_pGot->Frames()) {
            __tVXFrameInfo tZero;
            memset(&tZero, 0, sizeof(tZero));
            tZero.wAudCapStatus = tGot.t.wAudCapStatus;
            EXPECT_EQ(0, memcmp(&tZero, &tGot.t, sizeof(tZero))) << "a status frame carries the code only";
        }
    }
}

// The same through the audio-device layer: a silent capture packet is 4001.
TEST_F(AcStreamTest, SilentCapturePacketOfTheLayerIsReported)
{
    Input(Sine(kRate, 440, 8000));
    m_pPacer->m_pfStep = [](int nStep) {
        if (nStep == 3) {
            AudDevScript("default", AUDDEV_SILENT, 1);
        }
    };
    Run(Param(AC_MEDIA_PCM, kRate, kTenMs), 10);
    EXPECT_EQ(std::vector<int>{AC_ERR_NOT_SUPPORT}, m_pGot->Statuses());
    EXPECT_GE(m_pGot->Data().size(), 8u);
}

// With the processing steps off, the stream's PCM is the capture as mute
// and volume scale leave it, and the capture level follows the peak.
TEST_F(AcStreamTest, MuteScaleAndLevel)
{
    struct TCase {
        const char *szName;
        double dPeak;
        int bMute;
        int nScale;
        int nLevelLow;
        int nLevelHigh;
    };
    // 20 log10(0.8892 x 8000 / 32768) + 100.5 = 87.2
    const TCase atCase[] = {
        {"as captured", 8000, 0, 255, 86, 88}, {"silent", 0, 0, 255, 0, 0}, {"muted", 8000, 1, 255, 0, 0},
        {"scale 128", 8000, 0, 128, 80, 82},
    };
    const int nBlocks = 40;
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        const std::vector<int16_t> asIn = Sine((size_t)nBlocks * kTenMs / 2, 440, t.dPeak);
        Input(asIn);
        Fresh();
        TACStream *pt = m_pStream.get();
        m_pPacer->m_pfStep = [pt, &t](int nStep) {
            if (nStep == 0) {
                ACStreamSetProcess(pt, 0, 0, 3, 0, 1, 0);
                pt->bMute = t.bMute;
                pt->nVolume = t.nScale;
            }
        };
        Run(Param(AC_MEDIA_PCM, kRate, kTenMs), nBlocks);
        const std::vector<TGotFrame> at = m_pGot->Data();
        ASSERT_GE(at.size(), (size_t)nBlocks);
        std::vector<int16_t> asGot = PcmSamples(m_pGot->Joined());
        asGot.resize(asIn.size());
        for (size_t i = 0; i < asIn.size(); i++) {
            const int nWant = t.bMute ? 0 : asIn[i] * t.nScale / 255;
            ASSERT_EQ(nWant, asGot[i]) << "sample " << i;
        }
        // The level resampler's start-up passes first.
        for (size_t i = 2; i < (size_t)nBlocks; i++) {
            EXPECT_GE(at[i].t.wAudCapLevel, t.nLevelLow) << "frame " << i;
            EXPECT_LE(at[i].t.wAudCapLevel, t.nLevelHigh) << "frame " << i;
            EXPECT_EQ(0, at[i].t.wAudRefLevel);
        }
        ACStreamClose(pt);
    }
}

TEST(AcLevel, BlockLevelByThePeak)
{
    std::vector<int16_t> as(320, 0);
    EXPECT_TRUE(std::isinf(AudLevelDb(as.data())) && AudLevelDb(as.data()) < 0);
    as[100] = -32768;
    EXPECT_NEAR(20 * log10(0.8892), AudLevelDb(as.data()), 1e-9);
    as[100] = 0;
    as[319] = 16384;
    EXPECT_NEAR(20 * log10(0.8892 / 2), AudLevelDb(as.data()), 1e-9);
}

TEST(AcEncFrame, BytesPerEncodedFrame)
{
    struct TCase {
        uint32_t dwMedia, dwBits, dwChannels, dwRate, dwWant;
    };
    const TCase atCase[] = {
        {8, 16, 1, 8000, 480},     {0, 16, 1, 8000, 480},     {114, 16, 1, 8000, 480}, {5, 16, 1, 8000, 512},
        {9, 16, 1, 16000, 1152},   {15, 16, 1, 8000, 160},    {98, 16, 1, 32000, 1280}, {102, 16, 1, 16000, 2048},
        {102, 16, 2, 32000, 4096}, {105, 16, 1, 8000, 320},   {117, 16, 1, 16000, 640}, {117, 16, 2, 48000, 3840},
        {255, 16, 1, 16000, 0},    {18, 16, 1, 8000, 0},
    };
    for (const TCase &t : atCase) {
        EXPECT_EQ(t.dwWant, ACEncFrameBytes(t.dwMedia, t.dwBits, t.dwChannels, t.dwRate)) << "media " << t.dwMedia;
    }
}

// The plain kind hands out what was rendered, as it was rendered.
TEST_F(AcStreamTest, PlainKindHandsOutTheRenderedPcm)
{
    const int nBlocks = 30;
    std::vector<int16_t> asFar((size_t)nBlocks * kTenMs / 2);
    for (size_t i = 0; i < asFar.size(); i++) {
        asFar[i] = (int16_t)(i * 7 - 9000);
    }
    Render(asFar);
    Run(Param(AC_MEDIA_PCM, kRate, kTenMs, AC_KIND_PLAIN), nBlocks);
    const std::vector<TGotFrame> at = m_pGot->Data();
    ASSERT_GE(at.size(), (size_t)nBlocks - 1);
    std::vector<uint8_t> abyGot = m_pGot->Joined();
    const std::vector<uint8_t> abyFar = PcmBytes(asFar);
    ASSERT_LE(abyGot.size(), abyFar.size());
    EXPECT_TRUE(std::equal(abyGot.begin(), abyGot.end(), abyFar.begin()));
    EXPECT_EQ(0, at[0].t.wAudCapLevel);
    // Between two rendered blocks the loopback has nothing, which this kind reports.
    for (int n : m_pGot->Statuses()) {
        EXPECT_EQ(AC_ERR_REF_SILENT, n);
    }
}

// 32-bit capture is converted to 16 bits: the length to take from the
// capture resampler is multiplied out before it is divided.
TEST_F(AcStreamTest, ThirtyTwoBitCaptureIsConverted)
{
    const int nBlocks = 20;
    std::vector<int32_t> anIn((size_t)nBlocks * kTenMs / 2);
    for (size_t i = 0; i < anIn.size(); i++) {
        anIn[i] = (int32_t)lround(8000 * 65536.0 * sin(2 * M_PI * 500 * (double)i / kRate));
    }
    std::vector<uint8_t> abySource(anIn.size() * 4);
    memcpy(abySource.data(), anIn.data(), abySource.size());
    CScriptDevice *pDevice = new CScriptDevice(std::vector<int>((size_t)nBlocks, 0), TAudDevFormat{kRate, 1, 32},
                                               abySource);
    pDevice->m_bGo = false;
    OpenWith(Param(AC_MEDIA_PCM, kRate, kTenMs), pDevice);
    ACStreamSetProcess(m_pStream.get(), 0, 0, 3, 0, 1, 0);
    pDevice->m_bGo = true;
    ASSERT_TRUE(Eventually([this] { return m_pGot->Data().size() >= (size_t)nBlocks - 1; }));
    ACStreamClose(m_pStream.get());
    const std::vector<int16_t> asGot = PcmSamples(m_pGot->Joined());
    double dErr = 0;
    for (size_t i = 0; i < asGot.size(); i++) {
        dErr = fmax(dErr, fabs(asGot[i] - anIn[i] / 65536.0));
    }
    EXPECT_LE(dErr, 1.0);
}

// A full resampler loses its oldest bytes, says so, and writes nothing past
// its buffer; a frame beyond the buffer is refused.
TEST(AcResample, FullOutputDropsTheOldestBytes)
{
    captest::CLogLines tLog;
    std::unique_ptr<CResample> p(new CResample());
    const std::vector<uint8_t> abyAll = captest::Ramp(12 * 1500, 0);
    for (int i = 0; i < 12; i++) {
        auto pIn = Frame16k(abyAll.data() + i * 3000, 3000);
        ASSERT_EQ(0, p->ProceAFrame(pIn.get(), kRate, 16, 1));
        EXPECT_LE(p->HeldBytes(), (uint32_t)AC_FRAME_BYTES);
    }
    EXPECT_EQ((uint32_t)AC_FRAME_BYTES, p->HeldBytes());
    EXPECT_EQ(1024u, p->HeldMs());
    std::unique_ptr<TACapFrame> pOut(new TACapFrame());
    EXPECT_EQ(AC_ERR_PART_BUFFER, p->ReadAFrame(pOut.get(), AC_FRAME_BYTES + 2));
    ASSERT_EQ(0, p->ReadAFrame(pOut.get(), AC_FRAME_BYTES));
    EXPECT_EQ(0, memcmp(pOut->abyBuffer, abyAll.data() + abyAll.size() - AC_FRAME_BYTES, AC_FRAME_BYTES));
    EXPECT_TRUE(tLog.Has("resample output full, dropped"));
    EXPECT_EQ(0u, p->HeldBytes());

    std::unique_ptr<TACapFrame> pBig(new TACapFrame());
    pBig->dwSampleRate = kRate;
    pBig->wChannels = 1;
    pBig->wBitWidth = 16;
    pBig->dwLength = AC_FRAME_BYTES + 1;
    EXPECT_EQ(-1, p->ProceAFrame(pBig.get(), kRate, 16, 1));
}

// A chain failure (here a capture rate the processing library refuses)
// reaches the user as one status frame, and the thread ends.
TEST_F(AcStreamTest, ChainFailureIsReportedOnceAndEndsTheThread)
{
    const TAudDevFormat tOdd = {11025, 1, 16};
    CScriptDevice *pDevice = new CScriptDevice({0}, tOdd, std::vector<uint8_t>(20000, 1));
    pDevice->RepeatLast();
    OpenWith(Param(AC_MEDIA_PCM, kRate, kTenMs), pDevice);
    ASSERT_TRUE(Eventually([this] { return !m_pGot->Statuses().empty(); }));
    const int nCalls = pDevice->m_nCalls;
    UlxOsSleep(100);
    EXPECT_EQ(nCalls, pDevice->m_nCalls.load()) << "the capture thread went on";
    EXPECT_EQ(std::vector<int>{0xFFFF}, m_pGot->Statuses());
    EXPECT_TRUE(m_pGot->Data().empty());
    EXPECT_EQ(0, ACStreamClose(m_pStream.get()));
}
