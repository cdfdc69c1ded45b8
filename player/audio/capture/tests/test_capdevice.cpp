// The capture devices on the audio-device layer's file back-end, driven by
// its clock: what each call hands out, the result codes, the device choice
// and the fall-back from the shared-mode device to the plain one.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "audio/capture/capcore.h"
#include "audio/capture/capwinmm.h"
#include "capfixture.h"

using namespace captest;

namespace {

// Time in milliseconds as the audio-device layer sees it. It moves forward just where a test adds
// to it, which makes the amount of captured data exact: 10 more is one 1920-byte period of the mix
// format. It is atomic because one test advances it from a second thread while a capture call
// waits on it.
std::atomic<uint64_t> g_qwNow{1000};
uint64_t TestNow()
{
    return g_qwNow.load();
}

const TAudDevFormat kMix = {48000, 2, 16};
// 48000 frames a second, 2 channels and 2 bytes a sample make 192 bytes a millisecond, so 10 ms
// are 1920 bytes or 960 interleaved samples.
const uint32_t kTenMs = 1920; // of the mix format
// Each source's ramp starts at its own value, so the first sample of a frame tells which device it
// came from. The default microphone's ramp starts at 0.
const uint16_t kMicFirst = 20000;
const uint16_t kDefaultRenderFirst = 30000;
const uint16_t kSpeakerRenderFirst = 40000;

// Fixture that points the layer at a fresh folder of raw files and puts the test's clock under it.
// Devices opened in a test take their input from the ramps written here, and the results can be
// compared with the same ramps computed again.
class CapFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strDir = MakeTempDir();
        setenv("SCENARA_AUDIO", ("file:" + m_strDir).c_str(), 1);
        setenv("SCENARA_AUDIO_DEVICES", "mic,speaker", 1);
        // The environment outlives a single test, so the rate, channel and loopback overrides are
        // cleared before anything is opened; a test that needs one sets it around its own open.
        unsetenv("SCENARA_AUDIO_RATE");
        unsetenv("SCENARA_AUDIO_CHANNELS");
        unsetenv("SCENARA_AUDIO_LOOPBACK");
        g_qwNow = 1000;
        AudDevSetClock(TestNow);
        // Two seconds of each microphone, stereo.
        ASSERT_TRUE(WriteFileBytes(m_strDir + "/default.raw", Ramp(192000, 0)));
        ASSERT_TRUE(WriteFileBytes(m_strDir + "/mic.raw", Ramp(192000, kMicFirst)));
    }
    // Scripted results and the clock belong to the layer and not to the fixture, so both are put
    // back here; a scripted failure that a test did not use up would otherwise hit a later test in
    // the same process.
    void TearDown() override
    {
        for (const char *sz : {"default", "mic", "speaker"}) {
            AudDevScript(sz, AUDDEV_OK, 0);
        }
        for (TAudDevOut *p : m_apOut) {
            AudDevOutClose(p);
        }
        AudDevSetClock(nullptr);
        unsetenv("SCENARA_AUDIO_DEVICES");
        unsetenv("SCENARA_AUDIO_RATE");
        unsetenv("SCENARA_AUDIO_LOOPBACK");
        Shell("rm -rf " + m_strDir);
    }

    // Opens an output in the mix format and leaves it to the fixture to close. A test that closes
    // its outputs itself must also empty m_apOut, or TearDown would close them a second time.
    TAudDevOut *Output(const char *szName)
    {
        TAudDevOut *p = nullptr;
        EXPECT_EQ(AUDDEV_OK, AudDevOutOpen(szName, &kMix, &p));
        m_apOut.push_back(p);
        return p;
    }
    // 10 ms of a ramp on the output.
    static void Render(TAudDevOut *pOut, uint16_t wFirst)
    {
        TBytes aby = Ramp(kTenMs / 2, wFirst);
        ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, aby.data(), kTenMs));
    }
    // Puts the sample together low byte first. In a stereo frame this is the first channel's
    // sample.
    static uint16_t FirstSample(const TACapFrame &t)
    {
        return (uint16_t)(t.abyBuffer[0] | t.abyBuffer[1] << 8);
    }

    std::string m_strDir;
    std::vector<TAudDevOut *> m_apOut;
    CLogLines m_tLog;
};

// The base class refuses each call with the same code, so a device kind that leaves a slot out
// reports it as not supported.
TEST(CapBase, EverySlotIsNotSupported)
{
    CBaseAudioCapture tBase;
    auto pFrame = NewFrame();
    EXPECT_EQ(AC_ERR_NOT_SUPPORT, tBase.Open(1, 65535, 32000, 1, 16, 2048, 0, nullptr, nullptr));
    EXPECT_EQ(AC_ERR_NOT_SUPPORT, tBase.CaptureAFrame(pFrame.get(), pFrame.get()));
    EXPECT_EQ(AC_ERR_NOT_SUPPORT, tBase.Reserved1());
    EXPECT_EQ(AC_ERR_NOT_SUPPORT, tBase.Reserved2());
    EXPECT_EQ(AC_ERR_NOT_SUPPORT, tBase.Close());
}

// Half a period ahead throughout, so every packet straddles a frame, and six
// times round both rings: nothing lost, nothing repeated.
TEST_F(CapFile, CoreHandsOutTenMsPerCallInOrderAcrossTheRingsWrap)
{
    CAudioCoreCap tCore;
    ASSERT_EQ(0, tCore.Open(7, 65535, 32000, 1, 16, 2048, 0, nullptr, nullptr));
    TAudDevOut *pOut = Output("default");
    auto pCap = NewFrame();
    auto pRef = NewFrame();
    // 5 ms are 960 bytes, short of the 1920 that a call hands out. They are not lost: they stay
    // held and shift each later period by half, which gives the straddling that this test is
    // after.
    g_qwNow += 5;
    EXPECT_EQ(AC_ERR_NOT_ENOUGH, tCore.CaptureAFrame(pCap.get(), pRef.get()));
    EXPECT_EQ(0u, pCap->dwLength);
    EXPECT_TRUE(m_tLog.Has("CAudioCoreCap::CaptureAFrame read cap data failed:960"));

    // 120 calls take 1.2 s of capture, within the two seconds that SetUp wrote. Raising this much
    // further needs a longer input file as well.
    const int kCalls = 120;
    TBytes abyRendered = Ramp((size_t)kCalls * kTenMs / 2, kDefaultRenderFirst);
    TBytes abyCap;
    TBytes abyRef;
    for (int i = 0; i < kCalls; i++) {
        // After this step 15 ms of capture are held; the call takes 10 and leaves 5 for the next
        // one. The matching 10 ms are rendered before the call so that the reference is complete
        // too.
        g_qwNow += 10;
        ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, abyRendered.data() + (size_t)i * kTenMs, kTenMs));
        // Both lengths are cleared so that the checks after the call measure what this call alone
        // put into the frames.
        pCap->dwLength = 0;
        pRef->dwLength = 0;
        ASSERT_EQ(0, tCore.CaptureAFrame(pCap.get(), pRef.get())) << "call " << i;
        ASSERT_EQ(kTenMs, pCap->dwLength);
        ASSERT_EQ(kTenMs, pRef->dwLength);
        abyCap.insert(abyCap.end(), pCap->abyBuffer, pCap->abyBuffer + kTenMs);
        abyRef.insert(abyRef.end(), pRef->abyBuffer, pRef->abyBuffer + kTenMs);
    }
    EXPECT_TRUE(abyCap == Ramp((size_t)kCalls * kTenMs / 2, 0));
    EXPECT_TRUE(abyRef == abyRendered);
    for (TACapFrame *p : {pCap.get(), pRef.get()}) {
        EXPECT_EQ(48000u, p->dwSampleRate);
        EXPECT_EQ(2u, p->wChannels);
        EXPECT_EQ(16u, p->wBitWidth);
    }
    // Frames take the format of their source: the reference follows what plays.
    const TAudDevFormat tMono = {16000, 1, 16};
    ASSERT_EQ(AUDDEV_OK, AudDevOutSetFormat(pOut, &tMono));
    g_qwNow += 10;
    // 10 ms of the new format: 160 mono samples of 2 bytes are 320 bytes. The capture side keeps
    // its 1920 bytes, so the two frames of one call can differ in rate, channels and length.
    ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, nullptr, 320));
    pCap->dwLength = 0;
    pRef->dwLength = 0;
    ASSERT_EQ(0, tCore.CaptureAFrame(pCap.get(), pRef.get()));
    EXPECT_EQ(kTenMs, pCap->dwLength);
    EXPECT_EQ(320u, pRef->dwLength);
    EXPECT_EQ(16000u, pRef->dwSampleRate);
    EXPECT_EQ(1u, pRef->wChannels);
    EXPECT_EQ(48000u, pCap->dwSampleRate);
    EXPECT_EQ(0, tCore.Close());
    EXPECT_EQ(AC_ERR_NO_CLIENT, tCore.CaptureAFrame(pCap.get(), pRef.get()));
}

TEST_F(CapFile, CoreResultCodes)
{
    // A result other than 0 does not mean empty frames. With nothing rendered, or with no loopback
    // at all, the capture frame still holds its 1920 bytes, while a silent capture packet leaves
    // both frames empty. The plain kind fills the reference frame and leaves the capture frame
    // alone. In the first case 9 ms are 1728 bytes, below one period.
    struct {
        const char *szName;
        int nPlain;
        const char *szLoopback; // a loopback that cannot start
        bool bSilentPacket;
        bool bRender;
        uint64_t qwAdvance;
        int nWant;
        uint32_t dwCapLen;
        uint32_t dwRefLen;
    } atCases[] = {
        {"less than 10 ms held", 0, nullptr, false, true, 9, AC_ERR_NOT_ENOUGH, 0, 0},
        {"nothing rendered", 0, nullptr, false, false, 10, AC_ERR_REF_SILENT, kTenMs, 0},
        {"silent capture packet", 0, nullptr, true, true, 10, AC_ERR_NOT_SUPPORT, 0, 0},
        {"both frames filled", 0, nullptr, false, true, 10, 0, kTenMs, kTenMs},
        {"without reference", 0, "nosuch", false, true, 10, AC_ERR_NOT_ENOUGH, kTenMs, 0},
        {"plain kind", 1, nullptr, false, true, 10, 0, 0, kTenMs},
        {"plain kind without loopback", 1, "nosuch", false, true, 10, AC_ERR_NO_CLIENT, 0, 0},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        if (c.szLoopback != nullptr) {
            // The override has to be in place when Open looks for its loopback, and is removed
            // straight after so that the output and the next case do not see it.
            setenv("SCENARA_AUDIO_LOOPBACK", c.szLoopback, 1);
        }
        CAudioCoreCap tCore;
        ASSERT_EQ(0, tCore.Open(7, 65535, 32000, 1, 16, 2048, c.nPlain, nullptr, nullptr));
        unsetenv("SCENARA_AUDIO_LOOPBACK");
        TAudDevOut *pOut = Output("default");
        g_qwNow += c.qwAdvance;
        if (c.bRender) {
            Render(pOut, kDefaultRenderFirst);
        }
        // Scripted after Open, so that the single silent result meets the capture packet and is
        // not used up while the device opens.
        if (c.bSilentPacket) {
            ASSERT_EQ(AUDDEV_OK, AudDevScript("default", AUDDEV_SILENT, 1));
        }
        auto pCap = NewFrame();
        auto pRef = NewFrame();
        EXPECT_EQ(c.nWant, tCore.CaptureAFrame(pCap.get(), pRef.get()));
        EXPECT_EQ(c.dwCapLen, pCap->dwLength);
        EXPECT_EQ(c.dwRefLen, pRef->dwLength);
        // Both frames are required for either kind, even though the plain kind writes nothing to
        // the capture frame.
        EXPECT_EQ(AC_ERR_NULL_ARG, tCore.CaptureAFrame(nullptr, pRef.get()));
        EXPECT_EQ(AC_ERR_NULL_ARG, tCore.CaptureAFrame(pCap.get(), nullptr));
        if (c.bSilentPacket) {
            // The silent packet's time is dropped, not handed out later.
            g_qwNow += 10;
            pCap->dwLength = 0;
            // Nothing more is rendered for this call. The 10 ms rendered earlier were not handed
            // out with the silent packet, so they serve as the reference now and the result is 0.
            EXPECT_EQ(0, tCore.CaptureAFrame(pCap.get(), pRef.get()));
            ASSERT_EQ(kTenMs, pCap->dwLength);
            // With an advance of 10 this is 960 x 1: the frame starts at sample 960, the second
            // period of the ramp. A value of 0 would mean that the silent period had been kept and
            // handed out late.
            EXPECT_EQ(kTenMs / 2 * (c.qwAdvance / 10), FirstSample(*pCap));
            EXPECT_TRUE(m_tLog.Has("m_CapCaptureClient->GetBuffer  flags:2 2 framesAvailable:480"));
        }
        AudDevOutClose(pOut);
        m_apOut.clear();
    }
    // The log is not cleared between the cases, so these two lines are looked for over the whole
    // table.
    EXPECT_TRUE(m_tLog.Has("m_RenCaptureClient->GetBuffer  flags:2"));
    EXPECT_TRUE(m_tLog.Has("NULL == m_RenCaptureClient"));
}

TEST_F(CapFile, CoreChoosesItsDevicesByIdOrTheDefaults)
{
    // The ids count as a pair: with one of them alone, capture and reference both come from the
    // defaults. The plain kind takes the default output whatever ids it is given. An unknown id in
    // a pair fails Open instead of falling back to a default.
    struct {
        const char *szName;
        int nPlain;
        const char *szCap;
        const char *szRen;
        int nOpen;
        const char *szLog;
        int nCapFirst; // -1: the capture frame stays empty
        int nRefFirst;
    } atCases[] = {
        {"both ids", 0, "mic", "speaker", 0, nullptr, kMicFirst, kSpeakerRenderFirst},
        {"capture id alone", 0, "mic", nullptr, 0, nullptr, 0, kDefaultRenderFirst},
        {"render id alone", 0, "", "speaker", 0, nullptr, 0, kDefaultRenderFirst},
        {"no ids", 0, nullptr, nullptr, 0, nullptr, 0, kDefaultRenderFirst},
        {"plain kind", 1, "mic", "speaker", 0, nullptr, -1, kDefaultRenderFirst},
        {"no such render device", 0, "mic", "nosuch", AUDDEV_ERR_NO_DEVICE, "m_RenDevice->Activate failed, hr=2", 0,
         0},
        {"no such capture device", 0, "nosuch", "speaker", AUDDEV_ERR_NO_DEVICE, "get CapDevice failed, hr=2", 0, 0},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        // Cleared for each case so that a message from an earlier row cannot satisfy this one.
        m_tLog.Clear();
        CAudioCoreCap tCore;
        ASSERT_EQ(c.nOpen, tCore.Open(7, 65535, 32000, 1, 16, 2048, c.nPlain, c.szCap, c.szRen));
        auto pCap = NewFrame();
        auto pRef = NewFrame();
        if (c.nOpen != 0) {
            EXPECT_TRUE(m_tLog.Has(c.szLog));
            // A failed Open must leave no half-open device behind: a capture call afterwards finds
            // no client.
            EXPECT_EQ(AC_ERR_NO_CLIENT, tCore.CaptureAFrame(pCap.get(), pRef.get()));
            continue;
        }
        TAudDevOut *pDefault = Output("default");
        TAudDevOut *pSpeaker = Output("speaker");
        g_qwNow += 10;
        // Both outputs play at the same time with different ramps, so the first reference sample,
        // 30000 or 40000, shows which of them the loopback follows.
        Render(pDefault, kDefaultRenderFirst);
        Render(pSpeaker, kSpeakerRenderFirst);
        ASSERT_EQ(0, tCore.CaptureAFrame(pCap.get(), pRef.get()));
        if (c.nCapFirst < 0) {
            EXPECT_EQ(0u, pCap->dwLength);
        } else {
            ASSERT_EQ(kTenMs, pCap->dwLength);
            EXPECT_EQ(c.nCapFirst, FirstSample(*pCap));
        }
        ASSERT_EQ(kTenMs, pRef->dwLength);
        EXPECT_EQ(c.nRefFirst, FirstSample(*pRef));
        for (TAudDevOut *p : m_apOut) {
            AudDevOutClose(p);
        }
        m_apOut.clear();
    }
}

TEST_F(CapFile, CoreGoesOnWithoutAReferenceThatCannotStart)
{
    // A missing reference does not fail Open, but a capture rate above 48000 does. The same 96000
    // is therefore accepted for the plain kind, which opens without a usable loopback, and refused
    // for the normal kind.
    struct {
        const char *szName;
        int nPlain;
        const char *szRate;
        const char *szLoopback;
        int nOpen;
        const char *szLog;
    } atCases[] = {
        {"loopback does not start", 0, nullptr, "nosuch", 0, "m_RenWaveFormat->Initialize failed, hr=2"},
        {"render rate above 48000", 1, "96000", nullptr, 0, "m_RenWaveFormat->nSamplesPerSec > 48000"},
        {"capture rate above 48000", 0, "96000", nullptr, AC_ERR_SAMPLERATE, "CAP samplerate:96000"},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        m_tLog.Clear();
        if (c.szRate != nullptr) {
            setenv("SCENARA_AUDIO_RATE", c.szRate, 1);
        }
        if (c.szLoopback != nullptr) {
            setenv("SCENARA_AUDIO_LOOPBACK", c.szLoopback, 1);
        }
        CAudioCoreCap tCore;
        EXPECT_EQ(c.nOpen, tCore.Open(7, 65535, 32000, 1, 16, 2048, c.nPlain, nullptr, nullptr));
        unsetenv("SCENARA_AUDIO_RATE");
        unsetenv("SCENARA_AUDIO_LOOPBACK");
        EXPECT_TRUE(m_tLog.Has(c.szLog));
        // A refused capture rate leaves no device to go on with, so the checks below are for the
        // cases that opened.
        if (c.nOpen != 0) {
            continue;
        }
        EXPECT_TRUE(m_tLog.Has("m_RenAudioClient bRenAudioClentOK is FALSE.\n"));
        auto pCap = NewFrame();
        auto pRef = NewFrame();
        g_qwNow += 10;
        // The plain kind has nothing left to capture; the normal kind captures on.
        EXPECT_EQ(c.nPlain == 1 ? AC_ERR_NO_CLIENT : AC_ERR_NOT_ENOUGH, tCore.CaptureAFrame(pCap.get(), pRef.get()));
        EXPECT_EQ(c.nPlain == 1 ? 0u : kTenMs, pCap->dwLength);
        EXPECT_EQ(0u, pRef->dwLength);
    }
}

// 32000 Hz mono 16-bit: 64 bytes a millisecond, a buffer each 32 ms.
TEST_F(CapFile, StreamDeviceFallsBackToThePlainCaptureWithoutReference)
{
    struct {
        const char *szName;
        // Makes the shared-mode open fail while the plain one can still succeed. The scripted
        // failure counts for one open, so the second attempt on the same default device goes
        // through; the rate of 96000 stops the shared-mode device, while the plain one opens at
        // its own 32000.
        std::function<void()> fnBreakCore;
        const char *szLog;
    } atCases[] = {
        {"scripted open failure", [] { AudDevScript("default", AUDDEV_ERR_OPEN, 1); },
         "create coreaudio capture failed,result：3"},
        {"mix rate above 48000", [] { setenv("SCENARA_AUDIO_RATE", "96000", 1); },
         "create coreaudio capture failed,result：4002"},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        c.fnBreakCore();
        const uint64_t qwOpen = g_qwNow;
        CBaseAudioCapture *pDevice = nullptr;
        ASSERT_EQ(0, ACStreamCreateDevice(7, 1, 16, 0, nullptr, nullptr, &pDevice));
        unsetenv("SCENARA_AUDIO_RATE");
        // The caller owns the device that ACStreamCreateDevice hands back.
        std::unique_ptr<CBaseAudioCapture> pOwn(pDevice);
        EXPECT_NE(nullptr, dynamic_cast<CAudioCapWinmm *>(pDevice));
        EXPECT_TRUE(m_tLog.Has(c.szLog));
        TAudDevOut *pOut = Output("default");
        g_qwNow = qwOpen + 32;
        // Something is played on purpose: the reference must stay empty because this device has
        // none, not because the output was quiet.
        Render(pOut, kDefaultRenderFirst);
        auto pCap = NewFrame();
        auto pRef = NewFrame();
        ASSERT_EQ(0, pDevice->CaptureAFrame(pCap.get(), pRef.get()));
        // 32 ms at 64 bytes each are 2048 bytes, or 1024 samples. The raw file carries no format,
        // so the ramp written as 48000 Hz stereo reads as the same unbroken ramp in 32000 Hz mono,
        // and each open starts it again at 0.
        EXPECT_TRUE(Bytes(*pCap) == Ramp(1024, 0));
        EXPECT_EQ(32000u, pCap->dwSampleRate);
        EXPECT_EQ(1u, pCap->wChannels);
        EXPECT_EQ(0u, pRef->dwLength);
        EXPECT_EQ(0, pDevice->Close());
        AudDevOutClose(pOut);
        m_apOut.clear();
    }
    // When it opens, the shared-mode device is the stream's.
    CBaseAudioCapture *pDevice = nullptr;
    ASSERT_EQ(0, ACStreamCreateDevice(7, 1, 16, 0, "mic", "speaker", &pDevice));
    std::unique_ptr<CBaseAudioCapture> pOwn(pDevice);
    EXPECT_NE(nullptr, dynamic_cast<CAudioCoreCap *>(pDevice));
    EXPECT_EQ(AC_ERR_NULL_ARG, ACStreamCreateDevice(7, 1, 16, 0, nullptr, nullptr, nullptr));
}

TEST_F(CapFile, PlainCaptureResultCodes)
{
    CAudioCapWinmm tWin;
    auto pCap = NewFrame();
    EXPECT_EQ(AC_ERR_NOT_OPEN, tWin.Close());
    // A null reference frame is accepted by this device, unlike the shared-mode one, so the code
    // here is about the missing open.
    EXPECT_EQ(AC_ERR_NOT_OPEN, tWin.CaptureAFrame(pCap.get(), nullptr));
    ASSERT_EQ(AUDDEV_OK, AudDevScript("default", AUDDEV_ERR_OPEN, 1));
    EXPECT_EQ(AC_ERR_WAVEIN_OPEN, tWin.Open(7, 65535, 32000, 1, 16, 2048, 0, nullptr, nullptr));
    EXPECT_TRUE(m_tLog.Has("waveOutOpen failed, retno=3"));
    // The one scripted failure is used up by now, so this refusal comes from the buffer length of
    // 32770 bytes. Neither failed Open counts as open, as the Close after it shows.
    EXPECT_EQ(AC_ERR_WAVEIN_OPEN, tWin.Open(7, 65535, 32000, 1, 16, 32770, 0, nullptr, nullptr));
    EXPECT_EQ(AC_ERR_NOT_OPEN, tWin.Close());

    // Each sequence: a first buffer handed out (or not), milliseconds more
    // after which the input goes away, and the codes of the calls that follow.
    struct {
        const char *szName;
        bool bFirstOut;
        uint64_t qwThenGone;
        std::vector<int> anCodes;
        size_t nKeptSamples; // of the ramp, in the frame at the end
    } atCases[] = {
        // Half of the second buffer; the third and the first, queued again, stay empty;
        // then nothing is in flight.
        {"part of a buffer", true, 16, {AC_ERR_PART_BUFFER, AC_ERR_NO_DATA, AC_ERR_NO_DATA, AC_ERR_NO_DATA}, 1024},
        // Two full buffers come back but cannot be queued again.
        {"full buffers, then gone", false, 80, {AC_ERR_NO_DATA, AC_ERR_NO_DATA, AC_ERR_PART_BUFFER, AC_ERR_NO_DATA},
         2048},
        {"gone at a buffer's end", false, 32, {AC_ERR_NO_DATA, AC_ERR_NO_DATA, AC_ERR_NO_DATA, AC_ERR_NO_DATA}, 1024},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        ASSERT_EQ(0, tWin.Open(7, 65535, 32000, 1, 16, 2048, 0, nullptr, nullptr));
        // Cleared once per sequence and not per call: the device appends to the frame, so at the
        // end it holds everything that the sequence kept.
        pCap->dwLength = 0;
        if (c.bFirstOut) {
            g_qwNow += 32;
            EXPECT_EQ(0, tWin.CaptureAFrame(pCap.get(), nullptr));
        }
        g_qwNow += c.qwThenGone;
        // The input goes away after the clock has moved, so what was recorded up to this moment is
        // still there to come back.
        ASSERT_EQ(AUDDEV_OK, AudDevScript("default", AUDDEV_ERR_NO_DEVICE, 1));
        for (size_t i = 0; i < c.anCodes.size(); i++) {
            EXPECT_EQ(c.anCodes[i], tWin.CaptureAFrame(pCap.get(), nullptr)) << "call " << i;
        }
        EXPECT_TRUE(Bytes(*pCap) == Ramp(c.nKeptSamples, 0));
        EXPECT_EQ(0, tWin.Close());
        // The device is brought back before the next sequence opens it again.
        AudDevScript("default", AUDDEV_OK, 0);
    }
    EXPECT_TRUE(m_tLog.Has("waveInAddBuffer failed, retno=2"));
}

// A call waits, in steps of 10 ms, until a buffer is full; buffers go out
// again and the input comes in order.
TEST_F(CapFile, PlainCaptureWaitsForFullBuffersInOrder)
{
    CAudioCapWinmm tWin;
    ASSERT_EQ(0, tWin.Open(7, 65535, 32000, 1, 16, 2048, 0, nullptr, nullptr));
    auto pCap = NewFrame();
    const uint64_t qwOpen = g_qwNow;
    // The test clock stands still by itself, so a second thread has to move it while the call
    // below is waiting. It stops at exactly 32 ms, one full buffer.
    std::thread tClock([qwOpen] {
        for (int i = 1; i <= 32; i++) {
            usleep(1000);
            g_qwNow = qwOpen + i;
        }
    });
    EXPECT_EQ(0, tWin.CaptureAFrame(pCap.get(), nullptr));
    // Joined before the clock is touched again, since a late store from the thread would set it
    // back.
    tClock.join();
    EXPECT_EQ(2048u, pCap->dwLength);
    // Ten buffers more, the clock running ahead by several at a time.
    for (int i = 0; i < 10; i++) {
        // Moves on by four buffers at calls 0, 4 and 8, twelve in all for ten calls. Two full
        // buffers are left over for the checks after the loop.
        if (i % 4 == 0) {
            g_qwNow += 4 * 32;
        }
        ASSERT_EQ(0, tWin.CaptureAFrame(pCap.get(), nullptr)) << i;
    }
    // The length was not reset, so the frame has gathered the first buffer and the ten after it:
    // 11 x 2048 = 22528 bytes.
    EXPECT_TRUE(Bytes(*pCap) == Ramp(11 * 1024, 0));
    // A frame without room for a buffer is refused; the buffer waits.
    pCap->dwLength = AC_FRAME_BYTES - 2047;
    EXPECT_EQ(AC_ERR_NULL_ARG, tWin.CaptureAFrame(pCap.get(), nullptr));
    pCap->dwLength = 0;
    EXPECT_EQ(0, tWin.CaptureAFrame(pCap.get(), nullptr));
    // The twelfth buffer starts at sample 11 x 1024 = 11264, directly after the last one handed
    // out, so the refused call consumed nothing.
    EXPECT_TRUE(Bytes(*pCap) == Ramp(1024, 11 * 1024));
    EXPECT_EQ(0, tWin.Close());
}

} // namespace
