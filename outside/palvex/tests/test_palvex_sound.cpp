// The sound of a play handle, written through ALSA's file plug-in (no sound
// card): the demo recorder's channel with two sources (500 Hz and 1000 Hz)
// played one by one and mixed, with the volume, and without a device. What
// each setting gives is read from the written file by numpy's FFT.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "palvex.h"
#include "palvextestkit.h"
#include "palvexsuite.h"

using namespace palvextest;

namespace {

const int kRate = 8000;

class PalvexSound : public CPalvexSuite {
protected:
    static void SetUpTestSuite()
    {
        s_strAlsa = ArtefactDir() + "/palvex-sound-alsa";
        ASSERT_TRUE(UseTestSoundDevices(s_strAlsa, 700));
        StartSuite("palvex-sound", R"({
          "live": {"sizes": ["352x288", "176x144", "176x144"]},
          "channels": [{"id": 1, "name": "One", "online": true, "dev": {"audenc": 2}}]})");
    }
    void TearDown() override { unsetenv("PALVEX_AUDIO_OUT"); }

    // the plug-in names the file after the PCM
    static std::string Out() { return s_strAlsa + "/!default.out"; }
    static size_t OutSize()
    {
        struct stat st;
        return stat(Out().c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }
    // What the handle writes over a second, once a change has settled (the
    // device's buffer and what was decoded before it); kept as an artefact.
    static TSoundFacts Heard(const std::string &strName)
    {
        usleep(600 * 1000);
        const size_t nFrom = OutSize() & ~static_cast<size_t>(1);
        usleep(1000 * 1000);
        const std::string strPart = s_strAlsa + "/" + strName + ".raw";
        std::ofstream(strPart, std::ios::binary) << FileBytes(Out(), nFrom);
        return SoundFacts(strPart, kRate, {500, 1000});
    }

    static std::string s_strAlsa;
};
std::string PalvexSound::s_strAlsa;

TEST_F(PalvexSound, EachSourceAloneBothMixedAndOff)
{
    TPlaying play(Url(1) + "/audio1_2", 2, 176, 144);
    ASSERT_TRUE(play.Showing());
    const struct {
        int eType;
        const char *pszName;
        double dShare500;  // the least share of each tone; a negative: at most its absolute value
        double dShare1000;
    } at[] = {
        {2, "source1", 0.9, -0.02},
        {3, "source2", -0.02, 0.9},
        {4, "both", 0.35, 0.35},
    };
    for (const auto &t : at) {
        ASSERT_EQ(DEC_OK, DEC_PlayAudio(play.dw, t.eType)) << t.pszName;
        const TSoundFacts f = Heard(t.pszName);
        // a second of 8 kHz, give or take what the stream delivers in bursts
        EXPECT_GT(f.nSamples, 4000u) << t.pszName;
        EXPECT_GT(f.dRms, 1000) << t.pszName;
        for (const auto &c : {std::make_pair(t.dShare500, f.vShare[0]), std::make_pair(t.dShare1000, f.vShare[1])}) {
            if (c.first >= 0) {
                EXPECT_GE(c.second, c.first) << t.pszName << ": " << f.dHz << " Hz dominant";
            } else {
                EXPECT_LE(c.second, -c.first) << t.pszName << ": " << f.dHz << " Hz dominant";
            }
        }
        if (t.eType != 4) {
            EXPECT_NEAR(t.eType == 2 ? 500 : 1000, f.dHz, 5) << t.pszName;
        }
    }
    ASSERT_EQ(DEC_OK, DEC_PlayAudio(play.dw, 1));
    const TSoundFacts f = Heard("off");
    EXPECT_EQ(0, f.dRms) << f.nSamples << " samples written while off";
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_PlayAudio(play.dw, 5));
}

TEST_F(PalvexSound, VolumeScalesTheSignal)
{
    TPlaying play(Url(1) + "/audio1", 1, 176, 144);
    ASSERT_TRUE(play.Showing());
    ASSERT_EQ(DEC_OK, DEC_PlayAudio(play.dw, 2));
    ASSERT_EQ(DEC_OK, DEC_SetAudioVolume(play.dw, 65535));
    const TSoundFacts fFull = Heard("volume-full");
    ASSERT_GT(fFull.dRms, 1000);
    ASSERT_EQ(DEC_OK, DEC_SetAudioVolume(play.dw, 32767));
    const TSoundFacts fHalf = Heard("volume-half");
    EXPECT_NEAR(0.5, fHalf.dRms / fFull.dRms, 0.02) << fHalf.dRms << " against " << fFull.dRms;
    EXPECT_NEAR(500, fHalf.dHz, 5);
    ASSERT_EQ(DEC_OK, DEC_SetAudioVolume(play.dw, 0));
    const TSoundFacts fNone = Heard("volume-none");
    EXPECT_GT(fNone.nSamples, 4000u) << "silence is still written";
    EXPECT_EQ(0, fNone.dRms);
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_SetAudioVolume(play.dw, 65536));
}

TEST_F(PalvexSound, MissingSourceOrDeviceGivesACodeAndPlayOnGoes)
{
    TPlaying play(Url(1) + "/audio1", 1, 176, 144);
    ASSERT_TRUE(play.Showing());
    ASSERT_EQ(DEC_OK, DEC_PlayAudio(play.dw, 2));
    // the stream has no second source: refused, and the first plays on
    EXPECT_EQ(DEC_ERR_NOT_SUPPORTED, DEC_PlayAudio(play.dw, 3));
    EXPECT_EQ(DEC_ERR_NOT_SUPPORTED, DEC_PlayAudio(play.dw, 4));
    const TSoundFacts f = Heard("one-source");
    EXPECT_NEAR(500, f.dHz, 5);
    EXPECT_GT(f.dRms, 1000);
    ASSERT_EQ(DEC_OK, DEC_PlayAudio(play.dw, 1));

    setenv("PALVEX_AUDIO_OUT", "no_such_device", 1);
    const uint32_t dwBefore = play.LastShown();
    EXPECT_EQ(DEC_ERR_NO_SPEAKER, DEC_PlayAudio(play.dw, 2));
    usleep(1000 * 1000);
    EXPECT_GT(play.LastShown(), dwBefore + 5) << "the pictures stopped";

    // a stream without audio has no source to play
    TPlaying silent(Url(1), 0, 176, 144);
    ASSERT_TRUE(silent.Showing());
    unsetenv("PALVEX_AUDIO_OUT");
    EXPECT_EQ(DEC_ERR_NOT_SUPPORTED, DEC_PlayAudio(silent.dw, 2));
}

}  // namespace
