// A 1 kHz tone from sox played through a whole stream on each back-end into
// ALSA's file plug-in: the file leads with the tone, sox finds its frequency
// and level, and the dump holds what went to the device (cmp).
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <vector>

#include "alsatestconf.h"
#include "aptesthelp.h"
#include "audio/play/apstream.h"
#include "toolrun.h"

namespace {

void AlsaEosCB(void *pContext)
{
    // Runs on the play thread while the test polls the count, hence the atomic.
    static_cast<std::atomic<int> *>(pContext)->fetch_add(1);
}

class APAlsaFilePlugin : public ::testing::Test {
protected:
    // Runs once for the suite: the directory, the ALSA configuration with its two file sinks and
    // the tone are shared by the tests.
    static void SetUpTestSuite()
    {
        char ach[] = "/tmp/apalsa.XXXXXX";
        // mkdtemp fills in the name in place. On failure the directory stays empty, and SetUp
        // stops each test there.
        s_strDir = mkdtemp(ach) != nullptr ? ach : "";
        const std::string strConf = AlsaTestFilePcm(s_strDir, "!default", "the default sink") +
                                    AlsaTestFilePcm(s_strDir, "speaker", "a speaker");
        FILE *pf = fopen((s_strDir + "/asound.conf").c_str(), "w");
        if (pf != nullptr) {
            fputs(strConf.c_str(), pf);
            fclose(pf);
        }
        // One second of 48000 Hz, 16-bit stereo is 48000 * 4 = 192000 bytes, the size the test
        // checks before it trusts the tone.
        RunTool("sox -n -r 48000 -c 2 -b 16 -e signed-integer -t raw '" + s_strDir +
                "/tone.raw' synth 1 sine 1000 vol 0.5 2>&1");
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }
    void SetUp() override
    {
        ASSERT_FALSE(s_strDir.empty());
        // Set before a stream opens its device, so that ALSA reads the test's sinks and not the
        // machine's own.
        setenv("ALSA_CONFIG_PATH", (s_strDir + "/asound.conf").c_str(), 1);
        setenv("SCENARA_AUDIO", "alsa", 1);
    }
    void TearDown() override
    {
        unsetenv("ALSA_CONFIG_PATH");
        unsetenv("SCENARA_AUDIO");
    }

    static std::string s_strDir;
    CAPTestLog m_tLog;
};
std::string APAlsaFilePlugin::s_strDir;

TEST_F(APAlsaFilePlugin, AToneReachesThePluginsFileAtItsVolume)
{
    const std::vector<uint8_t> abyTone = ReadFileBytes(s_strDir + "/tone.raw");
    ASSERT_EQ(192000u, abyTone.size()) << "sox is needed (scripts/install-deps)";
    const double dToneRms = APTestSoxStat(s_strDir + "/tone.raw", "RMS     amplitude:");
    // A sine at half amplitude has an RMS of 0.5 / 1.414, about 0.354. The check also catches the
    // -1 that stands for a missing figure, before it is used as a divisor.
    ASSERT_GT(dToneRms, 0.3);
    // 32768 of 65535 is half the amplitude, and 20 * log10(0.5) is -6.02 dB.
    struct {
        int nKind;
        const char *szName;
        const char *szFile;
        uint16_t wVolume;
        double dDb;
        bool bDump;
    } atCases[] = {
        {AP_DEV_WAVEOUT, nullptr, "!default.out", 65535, 0.0, false},
        {AP_DEV_WAVEOUT, nullptr, "!default.out", 32768, -6.02, false},
        {AP_DEV_DSOUND, "speaker", "speaker.out", 65535, 0.0, true},
        {AP_DEV_DSOUND, "speaker", "speaker.out", 32768, -6.02, false},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(std::string("kind ") + std::to_string(c.nKind) + ", volume " + std::to_string(c.wVolume));
        const std::string strOut = s_strDir + "/" + c.szFile;
        const std::string strDump = s_strDir + "/dump.pcm";
        // The cases share their file names, so output left by the case before must not be taken
        // for this one's.
        remove(strOut.c_str());
        remove(strDump.c_str());

        TAPStream *pt = APStreamCreate(9);
        ASSERT_NE(nullptr, pt);
        // The whole tone is buffered before the first frame plays, so it plays without a gap.
        ASSERT_EQ(AP_OK, APStreamSetDelay(pt, 1000, AP_UNSET_BUFFER_MS));
        ASSERT_EQ(AP_OK, APStreamSetDevKind(pt, c.nKind, c.szName));
        ASSERT_EQ(AP_OK, APStreamSetVolume(pt, c.wVolume));
        if (c.bDump) {
            ASSERT_EQ(AP_OK, APStreamSavePcm(pt, strDump.c_str()));
        }
        std::atomic<int> nEos{0};
        APStreamSetEosCB(pt, AlsaEosCB, &nEos);
        ASSERT_EQ(AP_OK, APStreamInit(pt, 1));
        // 100 frames of 1920 bytes, 10 ms each, are the tone's 192000 bytes exactly.
        for (int i = 0; i < 100; i++) {
            std::vector<uint8_t> aby(abyTone.begin() + i * 1920, abyTone.begin() + (i + 1) * 1920);
            __tVXFrameInfo t = APTestFrame(aby, 48000, 2, 16, i, 10 * i);
            ASSERT_EQ(AP_OK, APStreamInputFrame(pt, &t));
        }
        // Comes after the last frame, so the callback counted below marks the end of the whole
        // tone.
        APStreamSetEos(pt);
        EXPECT_TRUE(APTestWaitFor([&] { return nEos.load() > 0; }, 20000));
        if (c.bDump) {
            // A null path ends the dump before its file is read below.
            ASSERT_EQ(AP_OK, APStreamSavePcm(pt, nullptr));
        }
        APStreamFree(pt); // closing the device writes out what it holds

        const std::vector<uint8_t> abyOut = ReadFileBytes(strOut);
        // The play thread writes null frames once the ring is empty, so the file may be longer
        // than the tone. Only its first 192000 bytes are compared and measured.
        ASSERT_GE(abyOut.size(), abyTone.size());
        const std::vector<uint8_t> abyLead(abyOut.begin(), abyOut.begin() + abyTone.size());
        // Only full volume leaves the samples as they were. The halved cases are judged by
        // frequency and level instead.
        if (c.wVolume == 65535) {
            EXPECT_TRUE(abyLead == abyTone);
        }
        const std::string strLead = s_strDir + "/lead.raw";
        APTestWriteFile(strLead, abyLead);
        EXPECT_NEAR(1000.0, APTestSoxStat(strLead, "Rough   frequency:"), 10.0);
        // The level is taken relative to the source tone, so its own RMS cancels out. A missing
        // sox figure gives -1, whose logarithm is not a number, and the check fails.
        EXPECT_NEAR(c.dDb, 20.0 * log10(APTestSoxStat(strLead, "RMS     amplitude:") / dToneRms), 0.1);
        if (c.bDump) {
            const std::vector<uint8_t> abyDump = ReadFileBytes(strDump);
            ASSERT_GE(abyDump.size(), abyTone.size());
            // The comparison stops at the dump's length, as the sink may receive more after the
            // dump has ended. cmp -s prints nothing and exits with 0 when the bytes match.
            EXPECT_EQ(0, system(("cmp -s -n " + std::to_string(abyDump.size()) + " '" + strDump + "' '" + strOut + "'")
                                    .c_str()));
        }
    }
    // The log covers all four cases, so one failed open in any of them shows here.
    EXPECT_EQ(0u, m_tLog.Count("waveOutOpen failed"));
    EXPECT_EQ(0u, m_tLog.Count("CreateSoundBuffer() ERR"));
}

} // namespace
