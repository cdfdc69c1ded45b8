// The capture devices through ALSA's file plug-in: the microphone frames are
// what arecord reads from the same configuration, and a tone rendered
// through the layer comes back as the echo reference.
#include <math.h>
#include <time.h>

#include <string>

#include <gtest/gtest.h>

#include "audio/capture/capcore.h"
#include "audio/capture/capwinmm.h"
#include "alsatestconf.h"
#include "capfixture.h"

using namespace captest;

namespace {

// The default device plays into default.out and records default.in; the
// slave is ALSA's null device.
std::string DefaultFilePcm(const std::string &strDir)
{
    // The exclamation mark makes ALSA replace its stock default device instead of merging into it,
    // so neither direction needs sound hardware.
    return "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" + strDir +
           "/default.out\"\n  format \"raw\"\n  infile \"" + strDir + "/default.in\"\n}\n";
}

// nMs must stay below 1000: the whole wait goes into the nanosecond field, and nanosleep refuses
// 1000000000 or more without sleeping.
void SleepMs(long nMs)
{
    struct timespec t = {0, nMs * 1000000L};
    nanosleep(&t, nullptr);
}

class CapAlsa : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_strDir = MakeTempDir();
        std::string strConf = DefaultFilePcm(s_strDir);
        FILE *pf = fopen((s_strDir + "/asound.conf").c_str(), "w");
        ASSERT_NE(nullptr, pf);
        fputs(strConf.c_str(), pf);
        fclose(pf);
        // Two seconds of a sweep; each open reads it from the start.
        ASSERT_EQ(0, Shell("sox -n -r 48000 -c 2 -b 16 -e signed -t raw " + s_strDir +
                           "/default.in synth 2 sine 300:3000 vol 0.5"));
    }
    static void TearDownTestSuite() { Shell("rm -rf " + s_strDir); }
    void SetUp() override { AlsaTestSelect(s_strDir); }
    void TearDown() override { unsetenv("ALSA_CONFIG_PATH"); }

    static TBytes Arecord(const char *szFormat, int nSamples)
    {
        const std::string strOut = s_strDir + "/arecorded.raw";
        // The -s count is per channel, so 4800 at two 16-bit channels gives 4800 * 2 * 2 = 19200
        // bytes. ASSERT cannot be used in a function that returns a value, so a failure is
        // recorded here and the callers' size checks end the test.
        EXPECT_EQ(0, Shell("arecord -q -D default -t raw -f S16_LE " + std::string(szFormat) + " -s " +
                           std::to_string(nSamples) + " " + strOut));
        return ReadFileBytes(strOut);
    }

    static std::string s_strDir;
    CLogLines m_tLog;
};
std::string CapAlsa::s_strDir;

TEST_F(CapAlsa, MicrophoneFramesAreWhatArecordReads)
{
    // The shared-mode device at the mix format: 48000 Hz, the device's two channels.
    TBytes abyArecord = Arecord("-r 48000 -c 2", 4800);
    ASSERT_EQ(19200u, abyArecord.size());
    {
        CAudioCoreCap tCore;
        ASSERT_EQ(0, tCore.Open(7, 65535, 32000, 1, 16, 2048, 0, nullptr, nullptr));
        auto pCap = NewFrame();
        auto pRef = NewFrame();
        TBytes abyOurs;
        // The bound turns a stalled device into a failed size check after 5000 passes, each empty
        // one waiting a millisecond, instead of a hang.
        for (int i = 0; i < 5000 && abyOurs.size() < abyArecord.size(); i++) {
            // Cleared before each call, so a pass that delivers nothing does not append the
            // previous frame again.
            pCap->dwLength = 0;
            pRef->dwLength = 0;
            int nRet = tCore.CaptureAFrame(pCap.get(), pRef.get());
            // Nothing plays, so the reference is silent.
            ASSERT_TRUE(nRet == AC_ERR_REF_SILENT || nRet == AC_ERR_NOT_ENOUGH) << nRet;
            EXPECT_EQ(0u, pRef->dwLength);
            abyOurs.insert(abyOurs.end(), pCap->abyBuffer, pCap->abyBuffer + pCap->dwLength);
            if (pCap->dwLength == 0) {
                SleepMs(1);
            }
        }
        EXPECT_EQ(48000u, pCap->dwSampleRate);
        EXPECT_EQ(2u, pCap->wChannels);
        ASSERT_GE(abyOurs.size(), abyArecord.size());
        // The last frame may run past 19200 bytes, so only the prefix is compared; the size check
        // above keeps the end iterator inside the vector.
        EXPECT_TRUE(TBytes(abyOurs.begin(), abyOurs.begin() + abyArecord.size()) == abyArecord);
    }
    // The plain device at the stream's format, in its 2048-byte buffers.
    abyArecord = Arecord("-r 32000 -c 1", 4096);
    ASSERT_EQ(8192u, abyArecord.size());
    CAudioCapWinmm tWin;
    ASSERT_EQ(0, tWin.Open(7, 65535, 32000, 1, 16, 2048, 0, nullptr, nullptr));
    auto pCap = NewFrame();
    // The length is not cleared between calls: the comparison expects the frame to gather all four
    // buffers, 4 * 2048 = 8192 bytes.
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(0, tWin.CaptureAFrame(pCap.get(), nullptr));
    }
    EXPECT_TRUE(Bytes(*pCap) == abyArecord);
    EXPECT_EQ(0, tWin.Close());
}

TEST_F(CapAlsa, ToneRenderedThroughTheLayerComesBackAsReference)
{
    const std::string strTone = s_strDir + "/tone.raw";
    ASSERT_EQ(0, Shell("sox -n -r 48000 -c 2 -b 16 -e signed -t raw " + strTone + " synth 0.5 sine 200:4000 vol 0.5"));
    TBytes abyTone = ReadFileBytes(strTone);
    ASSERT_EQ(96000u, abyTone.size());

    CAudioCoreCap tCore;
    ASSERT_EQ(0, tCore.Open(7, 65535, 32000, 1, 16, 2048, 0, nullptr, nullptr));
    const TAudDevFormat tFormat = {48000, 2, 16};
    TAudDevOut *pOut = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("default", &tFormat, &pOut));
    // Each write takes a full dwFrame bytes from offset i, so the tone's 96000 bytes must be a
    // whole number of these frames.
    const uint32_t dwFrame = AudDevOutFrameBytes(pOut);
    auto pCap = NewFrame();
    auto pRef = NewFrame();
    TBytes abyRef;
    // Appends whatever reference one call yields and returns its code; the microphone part is
    // dropped.
    auto Take = [&]() {
        pCap->dwLength = 0;
        pRef->dwLength = 0;
        int nRet = tCore.CaptureAFrame(pCap.get(), pRef.get());
        abyRef.insert(abyRef.end(), pRef->abyBuffer, pRef->abyBuffer + pRef->dwLength);
        return nRet;
    };
    for (size_t i = 0; i < abyTone.size(); i += dwFrame) {
        int nRet;
        // The same frame is offered again until there is room; a lost device ends the test instead
        // of looping forever.
        while ((nRet = AudDevOutWrite(pOut, abyTone.data() + i, dwFrame)) == AUDDEV_NO_ROOM) {
            ASSERT_NE(AUDDEV_ERR_NO_DEVICE, AudDevOutWaitRoom(pOut, 100));
        }
        ASSERT_EQ(AUDDEV_OK, nRet);
        Take();
    }
    // What is left, until nothing more was rendered.
    for (int i = 0; i < 5000 && abyRef.size() < abyTone.size(); i++) {
        if (Take() == AC_ERR_NOT_ENOUGH) {
            SleepMs(1);
        }
    }
    AudDevOutClose(pOut);
    EXPECT_EQ(48000u, pRef->dwSampleRate);
    // Equal sizes also keep the lag search inside abyRef.
    ASSERT_EQ(abyTone.size(), abyRef.size());

    // Left channel against left channel: the peak lies at lag 0.
    auto Left = [](const TBytes &aby, size_t n) { return (double)(int16_t)(aby[4 * n] | aby[4 * n + 1] << 8); };
    const size_t nSamples = abyTone.size() / 4;
    int nBestLag = 1000;
    double dBest = -1e300;
    for (int nLag = -200; nLag <= 200; nLag++) {
        double d = 0;
        // With 24000 stereo samples, n runs from 200 to 23799, so n + nLag stays within 0 to 23999
        // at both extreme lags.
        for (size_t n = 200; n + 200 < nSamples; n++) {
            d += Left(abyTone, n) * Left(abyRef, (size_t)((long)n + nLag));
        }
        // The strict comparison keeps the first of equal peaks: an all-zero reference would leave
        // the lag at -200 and fail the test.
        if (d > dBest) {
            dBest = d;
            nBestLag = nLag;
        }
    }
    EXPECT_EQ(0, nBestLag);
}

} // namespace
