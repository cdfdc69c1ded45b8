// Two ports of the play module, each on an output named in VXAP_PlaySoundEx,
// into two of ALSA's file plug-ins: sox tones of 500 Hz and 1500 Hz. With the
// mutex flag 1 each file carries its port's tone; with 0, starting the second
// port ends the first one's file, and each file still holds only its tone.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <vector>

#include "alsatestconf.h"
#include "aptesthelp.h"
#include "audio/play/vxapapi.h"
#include "core/ulxinit.h"

namespace {
const uint32_t kToneBytes = 192000; // 1 s of 48 kHz stereo 16-bit
const uint32_t kFrameBytes = 1920;

struct TAlsaPort {
    int nPort = -1;
    std::atomic<int> nEos{0};
    std::atomic<int> nClocks{0};
    static void OnEos(void *p) { static_cast<TAlsaPort *>(p)->nEos++; }
    static void OnClock(uint32_t, uint32_t, void *p) { static_cast<TAlsaPort *>(p)->nClocks++; }
};

class APMgrAlsa : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char ach[] = "/tmp/apmgralsa.XXXXXX";
        s_strDir = mkdtemp(ach) != nullptr ? ach : "";
        const std::string strConf = AlsaTestFilePcm(s_strDir, "!default", "the default sink") +
                                    AlsaTestFilePcm(s_strDir, "tone500", "the first speaker") +
                                    AlsaTestFilePcm(s_strDir, "tone1500", "the second speaker");
        FILE *pf = fopen((s_strDir + "/asound.conf").c_str(), "w");
        if (pf != nullptr) {
            fputs(strConf.c_str(), pf);
            fclose(pf);
        }
        for (const char *sz : {"500", "1500"}) {
            RunTool("sox -n -r 48000 -c 2 -b 16 -e signed-integer -t raw '" + s_strDir + "/sine" + sz +
                    ".raw' synth 1 sine " + sz + " vol 0.5 2>&1");
        }
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }
    void SetUp() override
    {
        ASSERT_FALSE(s_strDir.empty());
        g_dwUlxQuitPauseMs = 0;
        setenv("ALSA_CONFIG_PATH", (s_strDir + "/asound.conf").c_str(), 1);
        setenv("SCENARA_AUDIO", "alsa", 1);
        for (const char *sz : {"tone500", "tone1500"}) {
            remove((s_strDir + "/" + sz + ".out").c_str());
        }
        m_abyLow = ReadFileBytes(s_strDir + "/sine500.raw");
        m_abyHigh = ReadFileBytes(s_strDir + "/sine1500.raw");
        ASSERT_EQ(kToneBytes, m_abyLow.size()) << "sox is needed (scripts/install-deps)";
        ASSERT_EQ(kToneBytes, m_abyHigh.size());
        ASSERT_EQ(0, VXAP_Startup());
    }
    void TearDown() override
    {
        VXAP_Cleanup();
        unsetenv("ALSA_CONFIG_PATH");
        unsetenv("SCENARA_AUDIO");
    }
    // A port that will play on the named output once its sound starts.
    void MakePort(TAlsaPort &t, uint32_t dwDelay)
    {
        ASSERT_EQ(0, VXAP_Create(&t.nPort));
        ASSERT_EQ(0, VXAP_SetPlayDelay(t.nPort, dwDelay, AP_UNSET_BUFFER_MS));
        ASSERT_EQ(0, VXAP_SetEosCB(t.nPort, TAlsaPort::OnEos, &t));
        ASSERT_EQ(0, VXAP_SetAudioClockCB(t.nPort, TAlsaPort::OnClock, &t));
    }
    // The first nFrames 10 ms frames of the tone; the results not 0.
    int Feed(const TAlsaPort &t, const std::vector<uint8_t> &abyTone, int nFrames)
    {
        int nFailed = 0;
        for (int i = 0; i < nFrames; i++) {
            std::vector<uint8_t> aby(abyTone.begin() + i * kFrameBytes, abyTone.begin() + (i + 1) * kFrameBytes);
            __tVXFrameInfo tFrame = APTestFrame(aby, 48000, 2, 16, i, 10u * static_cast<uint64_t>(i));
            nFailed += VXAP_InputAudioData(t.nPort, &tFrame) != 0;
        }
        return nFailed;
    }
    static std::string Out(const char *szName) { return s_strDir + "/" + szName + ".out"; }
    static long Size(const char *szName)
    {
        return static_cast<long>(ReadFileBytes(Out(szName)).size());
    }

    static std::string s_strDir;
    std::vector<uint8_t> m_abyLow;
    std::vector<uint8_t> m_abyHigh;
    CAPTestLog m_tLog;
};
std::string APMgrAlsa::s_strDir;

TEST_F(APMgrAlsa, WithTheMutexFlagOneBothOutputsCarryTheirTone)
{
    TAlsaPort tLow;
    TAlsaPort tHigh;
    // The whole tone is buffered before the first frame plays, so it plays without a gap.
    MakePort(tLow, 1000);
    MakePort(tHigh, 1000);
    ASSERT_EQ(0, VXAP_PlaySoundEx(tLow.nPort, "tone500", 1));
    ASSERT_EQ(0, VXAP_PlaySoundEx(tHigh.nPort, "tone1500", 1));
    EXPECT_EQ(0, Feed(tLow, m_abyLow, 100));
    EXPECT_EQ(0, Feed(tHigh, m_abyHigh, 100));
    ASSERT_EQ(0, VXAP_SetEosSignal(tLow.nPort));
    ASSERT_EQ(0, VXAP_SetEosSignal(tHigh.nPort));
    EXPECT_TRUE(APTestWaitFor([&] { return tLow.nEos.load() > 0 && tHigh.nEos.load() > 0; }, 20000));
    // Deleting the ports closes their outputs, which writes out what they hold.
    ASSERT_EQ(0, VXAP_Delete(tLow.nPort));
    ASSERT_EQ(0, VXAP_Delete(tHigh.nPort));

    for (const auto &c : {std::make_pair("tone500", 500.0), std::make_pair("tone1500", 1500.0)}) {
        SCOPED_TRACE(c.first);
        const std::vector<uint8_t> abyOut = ReadFileBytes(Out(c.first));
        ASSERT_GE(abyOut.size(), kToneBytes);
        const std::string strLead = s_strDir + "/lead.raw";
        APTestWriteFile(strLead, std::vector<uint8_t>(abyOut.begin(), abyOut.begin() + kToneBytes));
        EXPECT_NEAR(c.second, APTestSoxStat(strLead, "Rough   frequency:"), 15.0);
        EXPECT_GT(APTestSoxStat(strLead, "RMS     amplitude:"), 0.3);
    }
    EXPECT_EQ(0u, m_tLog.Count("CreateSoundBuffer() ERR"));
}

TEST_F(APMgrAlsa, WithTheMutexFlagZeroStartingTheSecondPortEndsTheFirstOutput)
{
    ASSERT_EQ(0, VXAP_SetMutexSound(0));
    TAlsaPort tLow;
    TAlsaPort tHigh;
    MakePort(tLow, 200);
    MakePort(tHigh, 1000);
    ASSERT_EQ(0, VXAP_PlaySoundEx(tLow.nPort, "tone500", 1));
    EXPECT_EQ(0, Feed(tLow, m_abyLow, 100));
    // Some of the low tone reaches its output before the second port starts.
    ASSERT_TRUE(APTestWaitFor([&] { return tLow.nClocks.load() >= 20; }, 20000));
    ASSERT_EQ(0, VXAP_PlaySoundEx(tHigh.nPort, "tone1500", 1));
    const long nLowAtSwitch = Size("tone500");
    EXPECT_GT(nLowAtSwitch, 0);
    EXPECT_EQ(1, Feed(tLow, m_abyLow, 1)) << "the silenced port refuses frames";

    EXPECT_EQ(0, Feed(tHigh, m_abyHigh, 100));
    ASSERT_EQ(0, VXAP_SetEosSignal(tHigh.nPort));
    EXPECT_TRUE(APTestWaitFor([&] { return tHigh.nEos.load() > 0; }, 20000));
    ASSERT_EQ(0, VXAP_Delete(tHigh.nPort));
    EXPECT_EQ(nLowAtSwitch, Size("tone500")) << "the first output's file no longer grows";
    ASSERT_EQ(0, VXAP_Delete(tLow.nPort));
    EXPECT_EQ(nLowAtSwitch, Size("tone500"));

    const std::vector<uint8_t> abyHigh = ReadFileBytes(Out("tone1500"));
    ASSERT_GE(abyHigh.size(), kToneBytes);
    const std::string strLead = s_strDir + "/lead.raw";
    APTestWriteFile(strLead, std::vector<uint8_t>(abyHigh.begin(), abyHigh.begin() + kToneBytes));
    EXPECT_NEAR(1500.0, APTestSoxStat(strLead, "Rough   frequency:"), 15.0);
    // What the low output wrote before the switch is its tone alone.
    EXPECT_NEAR(500.0, APTestSoxStat(Out("tone500"), "Rough   frequency:"), 15.0);
}
}  // namespace
