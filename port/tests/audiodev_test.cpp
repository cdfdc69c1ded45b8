// The audio-device layer without a sound card: ALSA through its file plug-in
// (checked against aplay and arecord on the same configuration), the file
// and null back-ends with a test clock, the loopback taps.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "alsatestconf.h"
#include "audiodev.h"
#include "filebytes.h"

namespace {

typedef std::vector<uint8_t> TBytes;

// mkdtemp writes the final name over the X's, so the template has to be a writable array and not a
// string literal. An empty string means that no folder was made.
std::string MakeTempDir()
{
    char ach[] = "/tmp/audiodev_test.XXXXXX";
    return mkdtemp(ach) != nullptr ? std::string(ach) : std::string();
}

// Returns the status from system(), which is 0 only when the command succeeded. A tool that is not
// installed therefore fails the ASSERT_EQ(0, ...) around the call.
int Shell(const std::string &strCommand)
{
    return system((strCommand + " 2>/dev/null").c_str());
}

// Filled by KeepLog while it is installed with AudDevSetLog, and emptied before each
// AlsaFilePlugin test, so a test finds only the messages of its own calls.
std::vector<std::string> g_astrLog;
void KeepLog(int nLevel, const char *szText)
{
    (void)nLevel;
    g_astrLog.push_back(szText);
}

// The two lists grow together in CollectName, so an index found in astrNames also selects the
// matching description.
struct TListed {
    std::vector<std::string> astrNames;
    std::vector<std::string> astrDescriptions;
};
int CollectName(const char *szName, const char *szDescription, void *pContext)
{
    TListed *pt = static_cast<TListed *>(pContext);
    pt->astrNames.push_back(szName);
    pt->astrDescriptions.push_back(szDescription);
    return 1;
}

// One test configuration for the whole suite.
class AlsaFilePlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_strDir = MakeTempDir();
        // The "!" is alsa-lib's mark for overriding an earlier definition. "speaker" and "aplayed"
        // are separate PCMs so that the layer's output and aplay's land in different files and can
        // be compared.
        std::string strConf = AlsaTestFilePcm(s_strDir, "!default", "the default sink") +
                              AlsaTestFilePcm(s_strDir, "speaker", "a speaker") +
                              AlsaTestFilePcm(s_strDir, "aplayed", "aplay's") +
                              AlsaTestFilePcm(s_strDir, "mic", "a microphone");
        FILE *pf = fopen((s_strDir + "/asound.conf").c_str(), "w");
        fputs(strConf.c_str(), pf);
        fclose(pf);
    }
    static void TearDownTestSuite() { Shell("rm -rf " + s_strDir); }
    void SetUp() override
    {
        // Set again for each test, because LoopbackCardWhereLoaded removes ALSA_CONFIG_PATH and
        // other fixtures choose another back-end through SCENARA_AUDIO.
        setenv("ALSA_CONFIG_PATH", (s_strDir + "/asound.conf").c_str(), 1);
        setenv("SCENARA_AUDIO", "alsa", 1);
        AudDevSetLog(KeepLog);
        g_astrLog.clear();
    }
    void TearDown() override { AudDevSetLog(nullptr); }

    static std::string s_strDir;
};
std::string AlsaFilePlugin::s_strDir;

// Plays one tone twice, once with aplay and once through the layer, and compares what each left in
// its PCM's output file with the source.
TEST_F(AlsaFilePlugin, ToneWrittenFrameByFrameIsWhatAplayWrites)
{
    // Half a second of 440 Hz, 48 kHz stereo 16-bit: 50 frames of 10 ms.
    ASSERT_EQ(0, Shell("sox -n -r 48000 -c 2 -b 16 -e signed -t raw " + s_strDir +
                     "/tone.raw synth 0.5 sine 440 vol 0.5"));
    TBytes abyTone = ReadFileBytes(s_strDir + "/tone.raw");
    // 0.5 s at 48000 Hz is 24000 samples for each of 2 channels, at 2 bytes each: 96000 bytes. At
    // 1920 bytes for 10 ms, the loop below ends exactly on a frame boundary.
    ASSERT_EQ(96000u, abyTone.size());
    ASSERT_EQ(0, Shell("aplay -q -D aplayed -t raw -f S16_LE -r 48000 -c 2 " + s_strDir + "/tone.raw"));

    TAudDevFormat tFormat = {48000, 2, 16};
    TAudDevOut *pOut = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("speaker", &tFormat, &pOut));
    const uint32_t dwFrame = AudDevOutFrameBytes(pOut);
    ASSERT_EQ(1920u, dwFrame);
    for (size_t i = 0; i < abyTone.size(); i += dwFrame) {
        int nRet;
        // No room is not a failure: the same frame is offered again after a wait of up to 100 ms.
        // A wait that merely times out goes round again, while a lost device ends the test instead
        // of looping forever.
        while ((nRet = AudDevOutWrite(pOut, abyTone.data() + i, dwFrame)) == AUDDEV_NO_ROOM) {
            ASSERT_NE(AUDDEV_ERR_NO_DEVICE, AudDevOutWaitRoom(pOut, 100));
        }
        ASSERT_EQ(AUDDEV_OK, nRet) << "frame " << i / dwFrame;
    }
    AudDevOutClose(pOut);

    // Read after the close, since audio may still be buffered on its way to the file before that.
    TBytes abyOurs = ReadFileBytes(s_strDir + "/speaker.out");
    TBytes abyAplay = ReadFileBytes(s_strDir + "/aplayed.out");
    // The plug-in may pad the end; what leads is the tone.
    ASSERT_GE(abyOurs.size(), abyTone.size());
    ASSERT_GE(abyAplay.size(), abyTone.size());
    EXPECT_TRUE(TBytes(abyOurs.begin(), abyOurs.begin() + abyTone.size()) == abyTone);
    EXPECT_TRUE(TBytes(abyAplay.begin(), abyAplay.begin() + abyTone.size()) == abyTone);
}

// The "mic" PCM takes its samples from mic.in, so arecord and the layer each read the same file
// from its start and must get the same bytes.
TEST_F(AlsaFilePlugin, CaptureGivesWhatArecordGets)
{
    ASSERT_EQ(0, Shell("sox -n -r 16000 -c 1 -b 16 -e signed -t raw " + s_strDir + "/mic.in synth 1 sine 300:900"));
    ASSERT_EQ(0, Shell("arecord -q -D mic -t raw -f S16_LE -r 16000 -c 1 -s 8000 " + s_strDir + "/arecorded.raw"));
    TBytes abyArecord = ReadFileBytes(s_strDir + "/arecorded.raw");
    // 8000 samples of 2 bytes. The loop below reaches this size in exactly 25 reads of 640 bytes,
    // which lets the two buffers be compared whole.
    ASSERT_EQ(16000u, abyArecord.size());

    TAudDevFormat tFormat = {16000, 1, 16};
    TAudDevIn *pIn = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevInOpen("mic", &tFormat, 640, &pIn));
    TBytes abyOurs;
    uint8_t aby[640];
    while (abyOurs.size() < abyArecord.size()) {
        uint32_t dwGot = 0;
        ASSERT_EQ(AUDDEV_OK, AudDevInRead(pIn, aby, &dwGot, 2000));
        ASSERT_EQ(640u, dwGot);
        abyOurs.insert(abyOurs.end(), aby, aby + dwGot);
    }
    // A stop before the read: nothing read, and said so.
    AudDevInStop(pIn);
    // Preset to a value that the call cannot leave by accident, so the 0 below proves that the
    // count is written even when nothing is read.
    uint32_t dwGot = 99;
    EXPECT_EQ(AUDDEV_STOPPED, AudDevInRead(pIn, aby, &dwGot, 100));
    EXPECT_EQ(0u, dwGot);
    AudDevInClose(pIn);
    EXPECT_TRUE(abyOurs == abyArecord);
    // Both got the tone, not the null device's silence.
    TBytes abyTone = ReadFileBytes(s_strDir + "/mic.in");
    ASSERT_GE(abyTone.size(), 16000u);
    // mic.in holds a full second, 32000 bytes, of which both readers took the first half.
    EXPECT_TRUE(TBytes(abyTone.begin(), abyTone.begin() + 16000) == abyOurs);
}

// Each width, channel count and rate plays its bytes unchanged.
TEST_F(AlsaFilePlugin, FormatsPlayTheirBytes)
{
    for (uint16_t wBits : {8, 16, 32}) {
        for (uint16_t wChannels : {1, 2}) {
            for (uint32_t dwRate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u}) {
                SCOPED_TRACE(std::to_string(dwRate) + " Hz, " + std::to_string(wChannels) + " channels, " +
                             std::to_string(wBits) + " bits");
                TAudDevFormat tFormat = {dwRate, wChannels, wBits};
                TAudDevOut *pOut = nullptr;
                ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("speaker", &tFormat, &pOut));
                const uint32_t dwFrame = AudDevOutFrameBytes(pOut);
                // The rate is divided first, so a 10 ms frame holds whole samples: 11025 Hz gives
                // 110 of them, and in 16-bit stereo 110 * 2 * 16 / 8 = 440 bytes. Multiplying
                // first would give 441, which is not a whole number of samples.
                EXPECT_EQ(dwRate / 100 * wChannels * wBits / 8, dwFrame);
                TBytes abyWant;
                for (uint32_t i = 0; i < 3 * dwFrame; i++) {
                    // i * 31 alone repeats every 256 bytes; the i / 7 term breaks that, so a
                    // shifted or repeated block shows up as a difference.
                    abyWant.push_back((uint8_t)(i * 31 + i / 7));
                }
                for (int k = 0; k < 3; k++) {
                    ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, abyWant.data() + k * dwFrame, dwFrame));
                }
                AudDevOutClose(pOut);
                // Every combination plays to the same file, and the comparison starts at its first
                // byte, so it relies on each open starting the file over.
                TBytes aby = ReadFileBytes(s_strDir + "/speaker.out");
                ASSERT_GE(aby.size(), abyWant.size());
                EXPECT_TRUE(TBytes(aby.begin(), aby.begin() + abyWant.size()) == abyWant);
            }
        }
    }
}

TEST_F(AlsaFilePlugin, NamesListedAndUnknownNamesRefused)
{
    TListed tOut;
    ASSERT_EQ(AUDDEV_OK, AudDevListOutputs(CollectName, &tOut));
    ASSERT_FALSE(tOut.astrNames.empty());
    // "default" has to come first and, as checked below, just once, although the configuration
    // defines it as well. "mic" is expected among the outputs too, since a file PCM can be opened
    // in either direction.
    EXPECT_EQ("default", tOut.astrNames[0]);
    for (const char *sz : {"speaker", "aplayed", "mic"}) {
        EXPECT_EQ(1, std::count(tOut.astrNames.begin(), tOut.astrNames.end(), sz)) << sz;
    }
    EXPECT_EQ(1, std::count(tOut.astrNames.begin(), tOut.astrNames.end(), "default"));
    auto it = std::find(tOut.astrNames.begin(), tOut.astrNames.end(), "speaker");
    ASSERT_NE(tOut.astrNames.end(), it);
    EXPECT_EQ("a speaker", tOut.astrDescriptions[it - tOut.astrNames.begin()]);
    TListed tIn;
    ASSERT_EQ(AUDDEV_OK, AudDevListInputs(CollectName, &tIn));
    EXPECT_EQ(1, std::count(tIn.astrNames.begin(), tIn.astrNames.end(), "mic"));

    TAudDevFormat tFormat = {48000, 2, 16};
    // A bogus non-null pointer, never dereferenced here, so that the nullptr check below proves
    // that a failed open clears the caller's pointer.
    TAudDevOut *pOut = reinterpret_cast<TAudDevOut *>(1);
    EXPECT_EQ(AUDDEV_ERR_NO_DEVICE, AudDevOutOpen("nosuch", &tFormat, &pOut));
    EXPECT_EQ(nullptr, pOut);
    TAudDevIn *pIn = nullptr;
    EXPECT_EQ(AUDDEV_ERR_NO_DEVICE, AudDevInOpen("nosuch", &tFormat, 1920, &pIn));
    // alsa-lib's complaint went to the log, not to standard error.
    bool bLogged = false;
    // KeepLog stored the messages of the two refused opens above; one that names the device is
    // enough.
    for (const std::string &str : g_astrLog) {
        bLogged = bLogged || str.find("nosuch") != std::string::npos;
    }
    EXPECT_TRUE(bLogged);
    // A format no device takes is refused before any device is asked.
    TAudDevFormat tBad = {48000, 2, 24};
    EXPECT_EQ(AUDDEV_ERR_ARG, AudDevOutOpen("speaker", &tBad, &pOut));
}

// The capture side of a loopback card carries what its playback side plays.
TEST_F(AlsaFilePlugin, LoopbackCardWhereLoaded)
{
    if (access("/proc/asound/Loopback", F_OK) != 0) {
        GTEST_SKIP() << "no snd-aloop card";
    }
    // The "hw:" names come from alsa-lib's own configuration, which the test configuration
    // replaces.
    unsetenv("ALSA_CONFIG_PATH");
    // On a loopback card, what is played on device 0 can be captured from device 1 of the same
    // subdevice, hence 0,0 for output and 1,0 here.
    setenv("SCENARA_AUDIO_LOOPBACK", "hw:Loopback,1,0", 1);
    TAudDevFormat tFormat = {48000, 2, 16};
    TAudDevOut *pOut = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("hw:Loopback,0,0", &tFormat, &pOut));
    TAudDevLoop *pLoop = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevLoopOpen("hw:Loopback,0,0", &pLoop));
    TBytes abyTone(1920);
    for (size_t i = 0; i < abyTone.size(); i += 2) {
        // i counts bytes and i / 4 is the stereo frame, so both channels get the same value: i = 4
        // and i = 6 both give frame 1. The 1920 bytes are 480 frames, or 10 ms.
        int16_t n = (int16_t)(8000 * sin(i / 4 * 2 * M_PI * 440 / 48000));
        abyTone[i] = (uint8_t)n;
        abyTone[i + 1] = (uint8_t)((uint16_t)n >> 8);
    }
    bool bHeard = false;
    // The results of the wait and the write are ignored, since a dropped frame does no harm: a
    // single non-zero byte from the tap proves the path. The loop stops at the first one or after
    // 100 tries.
    for (int i = 0; i < 100 && !bHeard; i++) {
        AudDevOutWaitRoom(pOut, 20);
        AudDevOutWrite(pOut, abyTone.data(), 1920);
        uint8_t aby[1920];
        uint32_t dwGot = 0;
        if (AudDevLoopRead(pLoop, aby, sizeof(aby), &dwGot, nullptr) == AUDDEV_OK) {
            for (uint32_t j = 0; j < dwGot; j++) {
                bHeard = bHeard || aby[j] != 0;
            }
        }
    }
    AudDevLoopClose(pLoop);
    AudDevOutClose(pOut);
    unsetenv("SCENARA_AUDIO_LOOPBACK");
    EXPECT_TRUE(bHeard);
}

// The file back-end, driven by the test's clock.
uint64_t g_qwNow = 0;
// Time stands still until a test adds to g_qwNow. One unit is a millisecond: adding 9 takes 9 * 16
// bytes off the queue at 8000 Hz mono 16-bit.
uint64_t TestNow()
{
    return g_qwNow;
}

class FileBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strDir = MakeTempDir();
        // The value names both the back-end and its folder. A device called "left" then writes
        // left.pcm there and reads left.wav or left.raw, which is how the tests check output and
        // supply input.
        setenv("SCENARA_AUDIO", ("file:" + m_strDir).c_str(), 1);
        setenv("SCENARA_AUDIO_DEVICES", "left,right", 1);
        g_qwNow = 1000;
        AudDevSetClock(TestNow);
    }
    void TearDown() override
    {
        AudDevSetClock(nullptr);
        unsetenv("SCENARA_AUDIO_DEVICES");
        Shell("rm -rf " + m_strDir);
    }
    std::string m_strDir;
};

// A frame here is 160 bytes, or 10 ms, and six of them fill the device. The test moves the clock
// to just before and exactly onto each boundary to pin down when room appears and when the queue
// has drained.
TEST_F(FileBackend, NoRoomUntilAPeriodHasPlayedAndDrainFollowsTheClock)
{
    TAudDevFormat tFormat = {8000, 1, 16};
    TAudDevOut *pOut = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevOutCreate("left", &pOut));
    // Before a format: not started.
    EXPECT_EQ(AUDDEV_NOT_STARTED, AudDevOutWrite(pOut, nullptr, 160));
    uint32_t dwNone = 99;
    EXPECT_EQ(AUDDEV_NOT_STARTED, AudDevOutQueued(pOut, &dwNone));
    EXPECT_EQ(0u, dwNone);
    ASSERT_EQ(AUDDEV_OK, AudDevOutSetFormat(pOut, &tFormat));
    int nDrain = -1;
    EXPECT_EQ(AUDDEV_OK, AudDevOutDrainState(pOut, &nDrain));
    EXPECT_EQ(0, nDrain);
    TBytes aby(160, 0x11);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, aby.data(), 160)) << i;
    }
    EXPECT_EQ(AUDDEV_NO_ROOM, AudDevOutWrite(pOut, aby.data(), 160));
    EXPECT_EQ(AUDDEV_TIMEOUT, AudDevOutWaitRoom(pOut, 0));
    uint32_t dwQueued = 0;
    EXPECT_EQ(AUDDEV_OK, AudDevOutQueued(pOut, &dwQueued));
    EXPECT_EQ(6u * 160, dwQueued);
    g_qwNow += 9;
    EXPECT_EQ(AUDDEV_OK, AudDevOutQueued(pOut, &dwQueued));
    // After 9 ms, 960 - 144 = 816 bytes are left, so the first frame is still playing and a
    // seventh is refused. One millisecond later 800 are left and one frame fits, but not two.
    EXPECT_EQ(6u * 160 - 9 * 16, dwQueued);
    EXPECT_EQ(AUDDEV_NO_ROOM, AudDevOutWrite(pOut, aby.data(), 160));
    g_qwNow += 1;
    EXPECT_EQ(AUDDEV_OK, AudDevOutWaitRoom(pOut, 0));
    EXPECT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, aby.data(), 160));
    EXPECT_EQ(AUDDEV_NO_ROOM, AudDevOutWrite(pOut, aby.data(), 160));
    EXPECT_EQ(AUDDEV_OK, AudDevOutDrainState(pOut, &nDrain));
    EXPECT_EQ(1, nDrain);
    // The queue is full again with 960 bytes, which last 60 ms. At 59 ms 16 bytes remain and the
    // state is still 1; at 60 ms it falls to 0.
    g_qwNow += 59;
    EXPECT_EQ(AUDDEV_OK, AudDevOutDrainState(pOut, &nDrain));
    EXPECT_EQ(1, nDrain);
    g_qwNow += 1;
    EXPECT_EQ(AUDDEV_OK, AudDevOutDrainState(pOut, &nDrain));
    EXPECT_EQ(0, nDrain);
    // A wait that another thread's clock ends.
    for (int i = 0; i < 6; i++) {
        ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, aby.data(), 160));
    }
    std::thread tClock([] {
        usleep(20000);
        g_qwNow += 10;
    });
    EXPECT_EQ(AUDDEV_OK, AudDevOutWaitRoom(pOut, 10000));
    tClock.join();
    AudDevOutClose(pOut);
    // 6 frames at first, 1 after the first 10 ms and 6 before the threaded wait. The refused
    // writes must leave nothing in the file.
    EXPECT_EQ(13u * 160, ReadFileBytes(m_strDir + "/left.pcm").size());

    // Without a clock the device takes every frame at once.
    AudDevSetClock(nullptr);
    ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("right", &tFormat, &pOut));
    for (int i = 0; i < 50; i++) {
        // A null buffer plays silence, as the zeros in right.pcm show. Fifty frames in a row are
        // far more than the six that fit when a clock is set.
        ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, nullptr, 160));
    }
    EXPECT_EQ(AUDDEV_OK, AudDevOutDrainState(pOut, &nDrain));
    EXPECT_EQ(0, nDrain);
    AudDevOutClose(pOut);
    EXPECT_TRUE(ReadFileBytes(m_strDir + "/right.pcm") == TBytes(50 * 160, 0));
}

// Plays each sample set at each volume and computes the expected bytes on its own. Products are
// cut toward zero: at level 32768, the 16-bit sample 32767 becomes 16383.75 and is stored as
// 16383.
TEST_F(FileBackend, LevelAndAttenuationScaleSamples)
{
    struct {
        uint16_t wBits;
        std::vector<int64_t> anIn;
    } atCases[] = {
        {8, {0, 1, 127, 128, 129, 200, 255}},
        {16, {0, 1, -1, 1000, -1000, 32767, -32768}},
        {32, {0, 1, -1, 1000000, -1000000, 2147483647, -2147483647 - 1LL}},
    };
    struct {
        bool bLevel;
        int32_t nValue;
        // A level is linear, value / 65535. An attenuation is in hundredths of a decibel, so -600
        // gives 10^(-600/2000), about 0.501. At -10000 the formula would still leave 0.00001,
        // audible in the numbers of a 32-bit sample, but full silence is expected.
        double dFactor;
    } atVolumes[] = {
        {true, 65535, 1.0},           {true, 32768, 32768 / 65535.0}, {true, 0, 0.0},
        {false, 0, 1.0},              {false, -600, pow(10.0, -0.3)}, {false, -2000, 0.1},
        {false, -10000, 0.0},
    };
    for (const auto &c : atCases) {
        for (const auto &v : atVolumes) {
            SCOPED_TRACE(std::to_string(c.wBits) + " bits, " + (v.bLevel ? "level " : "attenuation ") +
                         std::to_string(v.nValue));
            TAudDevFormat tFormat = {8000, 1, c.wBits};
            TAudDevOut *pOut = nullptr;
            ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("left", &tFormat, &pOut));
            ASSERT_EQ(AUDDEV_OK, v.bLevel ? AudDevOutSetLevel(pOut, (uint32_t)v.nValue)
                                          : AudDevOutSetAttenuation(pOut, v.nValue));
            const size_t nBytes = c.wBits / 8;
            TBytes abyIn;
            TBytes abyWant;
            for (int64_t n : c.anIn) {
                // 8-bit samples are unsigned around 128, so only the distance from 128 is scaled:
                // at factor 0.1, 200 becomes 128 + 7 = 135 and 0 becomes 128 - 12 = 116.
                int64_t nOut = c.wBits == 8 ? 128 + (int64_t)((n - 128) * v.dFactor) : (int64_t)(n * v.dFactor);
                for (size_t b = 0; b < nBytes; b++) {
                    // Writes the low byte first. The cast to unsigned keeps the two's complement
                    // bits, so -1 gives 0xFF in every byte.
                    abyIn.push_back((uint8_t)((uint64_t)n >> (8 * b)));
                    abyWant.push_back((uint8_t)((uint64_t)nOut >> (8 * b)));
                }
            }
            ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, abyIn.data(), (uint32_t)abyIn.size()));
            AudDevOutClose(pOut);
            // The whole file is compared, so each open must start left.pcm over. The seven samples
            // are less than a frame, which a write accepts.
            EXPECT_TRUE(ReadFileBytes(m_strDir + "/left.pcm") == abyWant);
        }
    }
    TAudDevOut *pOut = nullptr;
    TAudDevFormat tFormat = {8000, 1, 16};
    ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("left", &tFormat, &pOut));
    // The three values lie just outside the allowed ranges, 0 to 65535 for a level and -10000 to 0
    // for an attenuation.
    EXPECT_EQ(AUDDEV_ERR_ARG, AudDevOutSetLevel(pOut, 65536));
    EXPECT_EQ(AUDDEV_ERR_ARG, AudDevOutSetAttenuation(pOut, 1));
    EXPECT_EQ(AUDDEV_ERR_ARG, AudDevOutSetAttenuation(pOut, -10001));
    // Part of a sample, or more than a frame, is refused.
    EXPECT_EQ(AUDDEV_ERR_ARG, AudDevOutWrite(pOut, nullptr, 3));
    EXPECT_EQ(AUDDEV_ERR_ARG, AudDevOutWrite(pOut, nullptr, 162));
    AudDevOutClose(pOut);
}

TEST_F(FileBackend, ScriptedAnswersAndInputFiles)
{
    TAudDevFormat tFormat = {8000, 1, 16};
    TAudDevOut *pOut = nullptr;
    EXPECT_EQ(AUDDEV_ERR_NO_DEVICE, AudDevOutCreate("nosuch", &pOut));
    ASSERT_EQ(AUDDEV_OK, AudDevScript("left", AUDDEV_ERR_NO_DEVICE, 1));
    EXPECT_EQ(AUDDEV_ERR_NO_DEVICE, AudDevOutOpen("left", &tFormat, &pOut));
    // The scripted answer is used up by attempts to set a format: the open takes the first, the
    // separate SetFormat takes the second, and the next one succeeds. AudDevOutCreate in between
    // takes none.
    ASSERT_EQ(AUDDEV_OK, AudDevScript("left", AUDDEV_ERR_OPEN, 2));
    EXPECT_EQ(AUDDEV_ERR_OPEN, AudDevOutOpen("left", &tFormat, &pOut));
    ASSERT_EQ(AUDDEV_OK, AudDevOutCreate("left", &pOut));
    EXPECT_EQ(AUDDEV_ERR_OPEN, AudDevOutSetFormat(pOut, &tFormat));
    EXPECT_EQ(AUDDEV_OK, AudDevOutSetFormat(pOut, &tFormat));
    // The clock has not moved and the queue is empty, so both refusals come from the script; the
    // third write goes through.
    ASSERT_EQ(AUDDEV_OK, AudDevScript("left", AUDDEV_NO_ROOM, 2));
    EXPECT_EQ(AUDDEV_NO_ROOM, AudDevOutWrite(pOut, nullptr, 160));
    EXPECT_EQ(AUDDEV_NO_ROOM, AudDevOutWrite(pOut, nullptr, 160));
    EXPECT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, nullptr, 160));
    AudDevOutClose(pOut);
    // Not every result can be scripted; a timeout is refused as an argument.
    EXPECT_EQ(AUDDEV_ERR_ARG, AudDevScript("left", AUDDEV_TIMEOUT, 1));

    // An input reads its WAV file's samples, then silence.
    ASSERT_EQ(0, Shell("sox -n -r 8000 -c 1 -b 16 -e signed " + m_strDir + "/left.wav synth 0.03 sine 1000"));
    // Strips the WAV header through sox, so that the comparison covers the samples alone.
    ASSERT_EQ(0, Shell("sox " + m_strDir + "/left.wav -t raw " + m_strDir + "/left.expect"));
    TBytes abyWant = ReadFileBytes(m_strDir + "/left.expect");
    ASSERT_EQ(480u, abyWant.size());
    // 0.03 s is 240 samples or 480 bytes. Two reads of 320 bytes go 160 bytes past the end of the
    // file, and those must be zeros.
    abyWant.resize(640, 0);
    TAudDevIn *pIn = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevInOpen("left", &tFormat, 320, &pIn));
    // Paced by the clock: 40 ms are due.
    g_qwNow += 40;
    TBytes abyGot(640);
    uint32_t dwGot = 0;
    ASSERT_EQ(AUDDEV_OK, AudDevInRead(pIn, abyGot.data(), &dwGot, 100));
    ASSERT_EQ(AUDDEV_OK, AudDevInRead(pIn, abyGot.data() + 320, &dwGot, 100));
    AudDevInClose(pIn);
    EXPECT_TRUE(abyGot == abyWant);
    // A raw file, 8-bit: silence is 0x80.
    ASSERT_TRUE(WriteFileBytes(m_strDir + "/right.raw", TBytes{1, 2, 3}));
    TAudDevFormat t8 = {8000, 1, 8};
    ASSERT_EQ(AUDDEV_OK, AudDevInOpen("right", &t8, 5, &pIn));
    // One millisecond of 8-bit mono at 8000 Hz makes 8 bytes due, enough for the 5 asked for; the
    // file supplies 3 and silence the rest.
    g_qwNow += 1;
    uint8_t aby[5];
    ASSERT_EQ(AUDDEV_OK, AudDevInRead(pIn, aby, &dwGot, 100));
    AudDevInClose(pIn);
    EXPECT_TRUE(TBytes(aby, aby + 5) == (TBytes{1, 2, 3, 0x80, 0x80}));

    // The null back-end has the same devices and keeps nothing.
    setenv("SCENARA_AUDIO", "null", 1);
    ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("right", &tFormat, &pOut));
    EXPECT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, nullptr, 160));
    AudDevOutClose(pOut);
    TListed tNames;
    ASSERT_EQ(AUDDEV_OK, AudDevListOutputs(CollectName, &tNames));
    EXPECT_EQ((std::vector<std::string>{"default", "left", "right"}), tNames.astrNames);
    setenv("SCENARA_AUDIO", "nonsense", 1);
    EXPECT_EQ(AUDDEV_ERR_NO_DEVICE, AudDevOutCreate("left", &pOut));
}

// Follows one input through its byte offsets: what is due depends on the clock, and each result,
// including scripted silence and unplugging, moves the position in the file by the time it covers.
TEST_F(FileBackend, InputsComeInTimeGiveScriptedSilenceAndGoAway)
{
    TAudDevFormat tMix = {0, 0, 0};
    setenv("SCENARA_AUDIO_RATE", "16000", 1);
    setenv("SCENARA_AUDIO_CHANNELS", "1", 1);
    ASSERT_EQ(AUDDEV_OK, AudDevMixFormat("left", 0, &tMix));
    EXPECT_EQ(16000u, tMix.dwRate);
    EXPECT_EQ(1u, tMix.wChannels);
    EXPECT_EQ(16u, tMix.wBits);
    unsetenv("SCENARA_AUDIO_RATE");
    unsetenv("SCENARA_AUDIO_CHANNELS");
    // Without the two variables the mix format falls back to 48000 Hz stereo. A null name is
    // accepted here, while an unknown one is refused.
    ASSERT_EQ(AUDDEV_OK, AudDevMixFormat(nullptr, 1, &tMix));
    EXPECT_EQ(48000u, tMix.dwRate);
    EXPECT_EQ(2u, tMix.wChannels);
    EXPECT_EQ(AUDDEV_ERR_NO_DEVICE, AudDevMixFormat("nosuch", 1, &tMix));

    // 8000 Hz mono 16-bit: 16 bytes a millisecond.
    TBytes abyRamp(1600);
    for (size_t i = 0; i < abyRamp.size(); i++) {
        // The value repeats every 256 bytes, but the offsets compared below (80, 720 and 1040)
        // start at 80, 208 and 16, so a wrong position is noticed.
        abyRamp[i] = (uint8_t)i;
    }
    ASSERT_TRUE(WriteFileBytes(m_strDir + "/right.raw", abyRamp));
    TAudDevFormat tFormat = {8000, 1, 16};
    TAudDevIn *pIn = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevInOpen("right", &tFormat, 320, &pIn));
    TBytes abyGot(320);
    uint32_t dwGot = 99;
    EXPECT_EQ(AUDDEV_TIMEOUT, AudDevInRead(pIn, abyGot.data(), &dwGot, 0));
    EXPECT_EQ(0u, dwGot);
    g_qwNow += 5;
    EXPECT_EQ(AUDDEV_TIMEOUT, AudDevInRead(pIn, abyGot.data(), &dwGot, 0));
    // 5 ms make 80 bytes due, less than the 320 asked for. The read reports a timeout but still
    // hands over those 80 bytes, so a caller must look at the count as well as the result.
    ASSERT_EQ(80u, dwGot);
    EXPECT_TRUE(TBytes(abyGot.begin(), abyGot.begin() + 80) == TBytes(abyRamp.begin(), abyRamp.begin() + 80));
    // 40 ms make 640 bytes due. The next read takes offsets 80 to 400 and leaves 320 bytes for the
    // silent packet, which uses up 400 to 720; that is why the read after it starts at 720.
    g_qwNow += 40;
    EXPECT_EQ(AUDDEV_OK, AudDevInRead(pIn, abyGot.data(), &dwGot, 0));
    EXPECT_TRUE(abyGot == TBytes(abyRamp.begin() + 80, abyRamp.begin() + 400));
    // A silent packet takes its time's samples and gives zeros.
    ASSERT_EQ(AUDDEV_OK, AudDevScript("right", AUDDEV_SILENT, 1));
    EXPECT_EQ(AUDDEV_SILENT, AudDevInRead(pIn, abyGot.data(), &dwGot, 0));
    EXPECT_EQ(320u, dwGot);
    EXPECT_TRUE(abyGot == TBytes(320, 0));
    g_qwNow += 20;
    EXPECT_EQ(AUDDEV_OK, AudDevInRead(pIn, abyGot.data(), &dwGot, 0));
    EXPECT_TRUE(abyGot == TBytes(abyRamp.begin() + 720, abyRamp.begin() + 1040));
    // Unplugged: what was due still comes, then the device is gone.
    g_qwNow += 10;
    ASSERT_EQ(AUDDEV_OK, AudDevScript("right", AUDDEV_ERR_NO_DEVICE, 1));
    EXPECT_EQ(AUDDEV_ERR_NO_DEVICE, AudDevInRead(pIn, abyGot.data(), &dwGot, 0));
    EXPECT_EQ(160u, dwGot);
    EXPECT_TRUE(TBytes(abyGot.begin(), abyGot.begin() + 160) == TBytes(abyRamp.begin() + 1040, abyRamp.begin() + 1200));
    // The script asked for one such answer, yet the device stays gone: more time passes and no
    // further bytes come.
    g_qwNow += 10;
    EXPECT_EQ(AUDDEV_ERR_NO_DEVICE, AudDevInRead(pIn, abyGot.data(), &dwGot, 0));
    EXPECT_EQ(0u, dwGot);
    AudDevInClose(pIn);
}

// A tap returns the rendered audio of its own device in whole frames with the format of each, and
// reports silence when it holds nothing.
TEST_F(FileBackend, LoopbackReturnsWhatWasRenderedInBlocks)
{
    TAudDevLoop *pLoop = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevLoopOpen("left", &pLoop));
    TAudDevLoop *pOther = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevLoopOpen("right", &pOther));
    uint8_t aby[2000];
    uint32_t dwGot = 99;
    TAudDevFormat tGot = {0, 0, 0};
    EXPECT_EQ(AUDDEV_SILENT, AudDevLoopRead(pLoop, aby, sizeof(aby), &dwGot, &tGot));
    EXPECT_EQ(0u, dwGot);

    // With no clock the writes below are taken at once, so the test need not advance time between
    // frames.
    AudDevSetClock(nullptr);
    TAudDevFormat tFormat = {16000, 2, 16}; // 640-byte frames
    TAudDevOut *pOut = nullptr;
    ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("left", &tFormat, &pOut));
    // 65535 / 2 + 1 is 32768, about half volume, so the played bytes differ from those written and
    // the comparison can tell which of them the tap returns.
    ASSERT_EQ(AUDDEV_OK, AudDevOutSetLevel(pOut, 65535 / 2 + 1));
    TBytes abyFrames[3];
    for (int k = 0; k < 3; k++) {
        abyFrames[k].assign(640, 0);
        for (size_t i = 0; i < 640; i += 2) {
            // The high byte is k and the low byte starts at k * 10, so the three frames differ and
            // a swapped or repeated block is caught.
            abyFrames[k][i] = (uint8_t)(k * 10 + i);
            abyFrames[k][i + 1] = (uint8_t)k;
        }
        // Half a frame at a time: blocks still come whole.
        ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, abyFrames[k].data(), 320));
        ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, abyFrames[k].data() + 320, 320));
    }
    // Read while the device is still open, so rendered bytes must already be in the file once the
    // write returns.
    TBytes abyRendered = ReadFileBytes(m_strDir + "/left.pcm");
    ASSERT_EQ(1920u, abyRendered.size());
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(AUDDEV_OK, AudDevLoopRead(pLoop, aby, sizeof(aby), &dwGot, &tGot)) << k;
        ASSERT_EQ(640u, dwGot);
        EXPECT_EQ(16000u, tGot.dwRate);
        EXPECT_EQ(2u, tGot.wChannels);
        // What was played, after the volume.
        EXPECT_TRUE(TBytes(aby, aby + 640) == TBytes(abyRendered.begin() + k * 640, abyRendered.begin() + k * 640 + 640));
    }
    EXPECT_EQ(AUDDEV_SILENT, AudDevLoopRead(pLoop, aby, sizeof(aby), &dwGot, &tGot));
    // The tap on "right" must have seen nothing of what was played on "left".
    EXPECT_EQ(AUDDEV_SILENT, AudDevLoopRead(pOther, aby, sizeof(aby), &dwGot, &tGot));

    // A new format empties the tap: only what was rendered in it comes.
    ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, abyFrames[0].data(), 640));
    TAudDevFormat tMono = {8000, 1, 16};
    ASSERT_EQ(AUDDEV_OK, AudDevOutSetFormat(pOut, &tMono));
    ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, nullptr, 160));
    ASSERT_EQ(AUDDEV_OK, AudDevLoopRead(pLoop, aby, 160, &dwGot, &tGot));
    EXPECT_EQ(160u, dwGot);
    EXPECT_EQ(8000u, tGot.dwRate);
    EXPECT_TRUE(TBytes(aby, aby + 160) == TBytes(160, 0));
    EXPECT_EQ(AUDDEV_SILENT, AudDevLoopRead(pLoop, aby, sizeof(aby), &dwGot, &tGot));
    // A block larger than the caller's buffer is refused, and kept.
    ASSERT_EQ(AUDDEV_OK, AudDevOutWrite(pOut, nullptr, 160));
    EXPECT_EQ(AUDDEV_ERR_ARG, AudDevLoopRead(pLoop, aby, 100, &dwGot, &tGot));
    EXPECT_EQ(AUDDEV_OK, AudDevLoopRead(pLoop, aby, 160, &dwGot, &tGot));
    AudDevOutClose(pOut);
    AudDevLoopClose(pOther);
    AudDevLoopClose(pLoop);
}

} // namespace
