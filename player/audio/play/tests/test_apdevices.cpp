// The two output back-ends on the audio-device layer's file back-end, driven
// by a test clock: their answers, volumes, formats, names and the dump.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "aptesthelp.h"
#include "audio/play/apdevices.h"
#include "audio/play/apstream.h"
#include "audiodev.h"
#include "toolrun.h"

namespace {

// The expected values agree with 2000 * log10(volume / 65535) cut off towards zero. 6554 works out
// at about -1999.9 and is expected as -1999, so rounding to nearest would break it. Volumes above
// 65535 count as full, and 0, which has no logarithm, gets the floor of -10000.
TEST(APDSoundVolume, AttenuationInHundredthsOfADecibel)
{
    struct {
        uint32_t dwVolume;
        int32_t nAtt;
    } atCases[] = {{65535, 0}, {70000, 0}, {0, -10000}, {32768, -602}, {6554, -1999}, {1, -9632}};
    for (const auto &c : atCases) {
        EXPECT_EQ(c.nAtt, APDSoundAttenuation(c.dwVolume)) << c.dwVolume;
    }
}

// Device time in milliseconds. It moves only when a test adds to it, so what has played out by a
// given write is exact and does not depend on how fast the machine is.
uint64_t g_qwDevNow = 0;
uint64_t DevNow()
{
    return g_qwDevNow;
}

class APDevices : public ::testing::Test {
protected:
    // The environment and the clock are in place before a test makes its first device. Each test
    // gets a directory of its own, so the sizes of the .pcm files count that test's writes alone.
    void SetUp() override
    {
        char ach[] = "/tmp/apdevices.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        m_strDir = ach;
        // What an output plays is appended to a file named after it in this directory, such as
        // rear.pcm or default.pcm, which the tests read back.
        setenv("SCENARA_AUDIO", ("file:" + m_strDir).c_str(), 1);
        setenv("SCENARA_AUDIO_DEVICES", "front,rear", 1);
        g_qwDevNow = 1000;
        AudDevSetClock(DevNow);
    }
    // Tests free their device or stream themselves before this runs, since the clock and the
    // directory go away here.
    void TearDown() override
    {
        AudDevSetClock(nullptr);
        unsetenv("SCENARA_AUDIO_DEVICES");
        unsetenv("SCENARA_AUDIO");
        RunTool("rm -rf '" + m_strDir + "'");
    }
    // The control call takes an integer argument, so the format travels as its address.
    static int Control(const TAPDevOps &t, void *p, const TAPDevFormat &tFormat)
    {
        return t.pfControl(p, AP_CTRL_FORMAT, reinterpret_cast<intptr_t>(&tFormat));
    }
    // Folds the answer and the return code into one number: the value on success, the negated code
    // on failure. An expected -AP_ERR_PARAM is therefore a refusal, while AP_INVALID_RATE without
    // a minus sign is a value the device gave.
    static int Query(const TAPDevOps &t, void *p, int nCode)
    {
        int n = -1;
        const int nRet = t.pfQuery(p, nCode, &n);
        return nRet == AP_OK ? n : -nRet;
    }

    std::string m_strDir;
    CAPTestLog m_tLog;
};

// The last number is 10 ms of sound in bytes: 48000 samples * 2 channels * 2 bytes / 100 = 1920.
// That is why the tests move the clock by 10 for one frame.
const TAPDevFormat kDev48k = {48000, 2, 16, 1920};

TEST_F(APDevices, TheWaveOutRoleOpensWithTheFormatAndKeepsSixFramesInFlight)
{
    const TAPDevOps &t = g_tAPWinmmOps;
    void *p = nullptr;
    ASSERT_EQ(AP_OK, t.pfCreate(&p, 77, "rear", 40000, 1)); // the name is not its to choose
    std::vector<uint8_t> aby = APTestPattern(1920);
    EXPECT_EQ(AP_DEV_NONE, t.pfWrite(p, aby.data(), 1920));
    // The volume given at creation is already answered although no format has been set, unlike in
    // the DirectSound role.
    EXPECT_EQ(40000, Query(t, p, AP_QUERY_VOLUME));
    EXPECT_EQ(AP_INVALID_RATE, Query(t, p, AP_QUERY_RATE));
    EXPECT_EQ(-AP_ERR_PARAM, Query(t, p, AP_QUERY_DRAIN));
    EXPECT_EQ(AP_ERR_PARAM, t.pfControl(p, AP_CTRL_DUMP, reinterpret_cast<intptr_t>("/tmp/x.pcm")));
    EXPECT_EQ(AP_OK, t.pfControl(p, AP_CTRL_THREAD, 78));

    ASSERT_EQ(AP_OK, Control(t, p, kDev48k));
    EXPECT_EQ(48000, Query(t, p, AP_QUERY_RATE));
    EXPECT_EQ(2, Query(t, p, AP_QUERY_CHANNELS));
    EXPECT_EQ(16, Query(t, p, AP_QUERY_BITS));
    EXPECT_EQ(1920, Query(t, p, AP_QUERY_FRAMELEN));
    EXPECT_EQ(AP_OK, t.pfControl(p, AP_CTRL_VOLUME, 65535));
    // The clock stands still here, so nothing plays out: six writes fill the queue and the seventh
    // finds it busy.
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(AP_OK, t.pfWrite(p, aby.data(), 1920)) << i;
    }
    EXPECT_EQ(AP_DEV_BUSY, t.pfWrite(p, aby.data(), 1920));
    // Ten milliseconds play out one frame, which makes room for just one more. That one is written
    // with null data and goes out as silence.
    g_qwDevNow += 10;
    EXPECT_EQ(AP_OK, t.pfWrite(p, nullptr, 1920));
    // The same format again does not reopen the device.
    ASSERT_EQ(AP_OK, Control(t, p, kDev48k));
    // A reopened device would start with an empty queue and take this write. Busy shows that the
    // six frames are still in flight.
    EXPECT_EQ(AP_DEV_BUSY, t.pfWrite(p, aby.data(), 1920));
    EXPECT_EQ(1u, m_tLog.Count("set param,chn:2,bw:16,sample:48000,framelen:1920,ret:0"));
    std::vector<uint8_t> abyFile = ReadFileBytes(m_strDir + "/default.pcm");
    // Six pattern frames and one silent frame. The two busy writes left nothing in the file.
    ASSERT_EQ(7u * 1920, abyFile.size());
    EXPECT_EQ(aby, std::vector<uint8_t>(abyFile.begin(), abyFile.begin() + 1920));
    EXPECT_EQ(std::vector<uint8_t>(1920, 0), std::vector<uint8_t>(abyFile.end() - 1920, abyFile.end()));

    // Volume on both channels; the query gives their mean.
    EXPECT_EQ(AP_OK, t.pfControl(p, AP_CTRL_VOLUME, 32768));
    EXPECT_EQ(32768, Query(t, p, AP_QUERY_VOLUME));
    EXPECT_EQ(1u, m_tLog.Count("set volume:32768"));

    // A format the device refuses leaves the invalid one: the next set tries again.
    ASSERT_EQ(AUDDEV_OK, AudDevScript("default", AUDDEV_ERR_OPEN, 1));
    const TAPDevFormat t16k = {16000, 1, 16, 320};
    EXPECT_EQ(AP_ERR_DEVICE, Control(t, p, t16k));
    EXPECT_EQ(1u, m_tLog.Count("waveOutOpen failed, retno="));
    EXPECT_EQ(1u, m_tLog.Count("<WinmmDevIOCtrl> WinmmDevOpen fail: 0x1390"));
    EXPECT_EQ(AP_INVALID_RATE, Query(t, p, AP_QUERY_RATE));
    EXPECT_EQ(AP_DEV_NONE, t.pfWrite(p, aby.data(), 320));
    EXPECT_EQ(AP_OK, Control(t, p, t16k));
    EXPECT_EQ(AP_OK, t.pfWrite(p, aby.data(), 320));
    // 321 bytes is one more than the 10 ms frame of 320 and ends in the middle of a 16-bit sample.
    EXPECT_EQ(AP_ERR_PARAM, t.pfWrite(p, aby.data(), 321));
    t.pfFree(p);
}

TEST_F(APDevices, TheDirectSoundRoleFindsItsDeviceByNameAndDumpsWhatItWrites)
{
    const TAPDevOps &t = g_tAPDSoundOps;
    void *p = nullptr;
    ASSERT_EQ(AP_OK, t.pfCreate(&p, 77, "rear", 65535, 3));
    std::vector<uint8_t> aby = APTestPattern(1920);
    // Before the buffer exists.
    EXPECT_EQ(-AP_ERR_DEVICE, Query(t, p, AP_QUERY_VOLUME));
    EXPECT_EQ(-AP_ERR_DEVICE, Query(t, p, AP_QUERY_DRAIN));
    EXPECT_EQ(AP_DEV_NONE, t.pfWrite(p, aby.data(), 1920));
    EXPECT_EQ(AP_ERR_NO_DEVICE_OPS, t.pfControl(p, 99, 0));

    const std::string strDump = m_strDir + "/dump.pcm";
    // The dump is asked for before any format is set, so the role has to keep the request until
    // there is something to write.
    ASSERT_EQ(AP_OK, t.pfControl(p, AP_CTRL_DUMP, reinterpret_cast<intptr_t>(strDump.c_str())));
    ASSERT_EQ(AP_OK, Control(t, p, kDev48k));
    EXPECT_EQ(65535, Query(t, p, AP_QUERY_VOLUME));
    EXPECT_EQ(1920, Query(t, p, AP_QUERY_FRAMELEN));
    // The number in brackets is the last argument of pfCreate, which lets a test pick out the log
    // lines of its own device.
    EXPECT_EQ(1u, m_tLog.Count("[3]<DSEnumCallback>cmp:rear : rear :"));
    EXPECT_EQ(1u, m_tLog.Count("[3]set param,chn:2,bw:16,sample:48000,framelen:1920,ret:0"));
    EXPECT_EQ(0, Query(t, p, AP_QUERY_DRAIN));
    // Each frame gets its 10 ms to play, so nothing is left waiting when the silent frame below is
    // written.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(AP_OK, t.pfWrite(p, aby.data(), 1920));
        g_qwDevNow += 10;
    }
    EXPECT_EQ(AP_OK, t.pfWrite(p, nullptr, 1920));
    // The silent frame has had no time to play, so the drain query answers 1. After 10 ms more it
    // answers 0.
    EXPECT_EQ(1, Query(t, p, AP_QUERY_DRAIN));
    g_qwDevNow += 10;
    EXPECT_EQ(0, Query(t, p, AP_QUERY_DRAIN));
    ASSERT_EQ(AP_OK, t.pfControl(p, AP_CTRL_DUMP, 0));
    EXPECT_EQ(AP_OK, t.pfWrite(p, aby.data(), 1920)); // after the dump stopped
    std::vector<uint8_t> abyDump = ReadFileBytes(strDump);
    std::vector<uint8_t> abyPlayed = ReadFileBytes(m_strDir + "/rear.pcm");
    // Three pattern frames and the silent one. The fifth write came after the dump ended, so only
    // the played file has it.
    ASSERT_EQ(4u * 1920, abyDump.size());
    ASSERT_EQ(5u * 1920, abyPlayed.size());
    EXPECT_EQ(abyDump, std::vector<uint8_t>(abyPlayed.begin(), abyPlayed.begin() + abyDump.size()));
    EXPECT_EQ(std::vector<uint8_t>(1920, 0), std::vector<uint8_t>(abyDump.end() - 1920, abyDump.end()));
    EXPECT_TRUE(ReadFileBytes(m_strDir + "/default.pcm").empty());
    t.pfFree(p);

    // The empty name is the default device, which the enumeration gives first.
    ASSERT_EQ(AP_OK, t.pfCreate(&p, 77, nullptr, 65535, 3));
    ASSERT_EQ(AP_OK, Control(t, p, kDev48k));
    EXPECT_EQ(AP_OK, t.pfWrite(p, aby.data(), 1920));
    t.pfFree(p);
    EXPECT_EQ(aby, ReadFileBytes(m_strDir + "/default.pcm"));
}

TEST_F(APDevices, AnUnknownDirectSoundNameFailsEveryFormatSet)
{
    const TAPDevOps &t = g_tAPDSoundOps;
    void *p = nullptr;
    // Creation succeeds with a name that matches nothing, because the name is looked up only when
    // a format is set.
    ASSERT_EQ(AP_OK, t.pfCreate(&p, 77, "nosuch", 65535, 5));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(AP_ERR_NO_DSOUND_DEVICE, Control(t, p, kDev48k));
        EXPECT_EQ(-AP_ERR_DEVICE, Query(t, p, AP_QUERY_RATE));
    }
    // Every try walks the whole list again.
    EXPECT_EQ(3u, m_tLog.Count("[5]<DSEnumCallback>cmp: : nosuch :"));
    EXPECT_EQ(3u, m_tLog.Count("[5]<DSEnumCallback>cmp:rear : nosuch :"));
    EXPECT_EQ(AP_DEV_NONE, t.pfWrite(p, nullptr, 1920));
    t.pfFree(p);

    // Through a stream: each frame asks again, and the clock still runs.
    TAPStream *pt = APStreamCreate(5);
    ASSERT_NE(nullptr, pt);
    ASSERT_EQ(AP_OK, APStreamSetDevKind(pt, AP_DEV_DSOUND, "nosuch"));
    ASSERT_EQ(AP_OK, APStreamSetDelay(pt, 0, AP_UNSET_BUFFER_MS));
    ASSERT_EQ(AP_OK, APStreamInit(pt, 1));
    // Five 10 ms frames stamped 100. The clock must reach 100 + 5 * 10 = 150 even though no device
    // ever opens.
    std::vector<uint8_t> aby(1920 * 5);
    __tVXFrameInfo tFrame = APTestFrame(aby, 48000, 2, 16, 1, 100);
    ASSERT_EQ(AP_OK, APStreamInputFrame(pt, &tFrame));
    EXPECT_TRUE(APTestWaitFor([&] { return m_tLog.Count("[5]APSetDevParam ERR :12") >= 5; }));
    EXPECT_TRUE(APTestWaitFor([&] { return APStreamGetClock(pt) == 150; }));
    APStreamFree(pt);
}

// Writes stay two frames ahead of what plays and wait at most 10 ms for
// that; after more than ten time-outs in a row the device is asked whether
// it still works.
TEST_F(APDevices, DirectSoundWritesStayTwoFramesAheadAndTimeOutWhileNothingPlays)
{
    const TAPDevOps &t = g_tAPDSoundOps;
    void *p = nullptr;
    ASSERT_EQ(AP_OK, t.pfCreate(&p, 77, "front", 65535, 6));
    ASSERT_EQ(AP_OK, Control(t, p, kDev48k));
    // The first frame is the one playing and the next two are the allowed lead, so with the clock
    // stopped all later writes time out.
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(AP_OK, t.pfWrite(p, nullptr, 1920));
    }
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(AP_DEV_BUSY, t.pfWrite(p, nullptr, 1920));
    }
    // The line has to end in "timeout 1", since a plain search would also match time-outs 10, 11
    // and 12.
    EXPECT_EQ(1u, m_tLog.CountEnding("[6]<WinDSoundDevPlay> dsound play timeout 1"));
    EXPECT_EQ(1u, m_tLog.Count("[6]<WinDSoundDevPlay> dsound play timeout 12"));
    // Twelve time-outs are past the limit of ten, so the device was asked, and it reported no
    // fault.
    EXPECT_EQ(0u, m_tLog.Count("failed. mmReturn"));
    g_qwDevNow += 10;
    EXPECT_EQ(AP_OK, t.pfWrite(p, nullptr, 1920));
    EXPECT_EQ(AP_DEV_BUSY, t.pfWrite(p, nullptr, 1920));
    // The accepted write set the counter back, so this time-out is number 1 again and not 13.
    EXPECT_EQ(2u, m_tLog.CountEnding("[6]<WinDSoundDevPlay> dsound play timeout 1"));
    // A write the device refuses once its turn has come is tried again.
    g_qwDevNow += 10;
    ASSERT_EQ(AUDDEV_OK, AudDevScript("front", AUDDEV_NO_ROOM, 1));
    EXPECT_EQ(AP_DEV_BUSY, t.pfWrite(p, nullptr, 1920));
    EXPECT_EQ(1u, m_tLog.Count("[6]<WinDSoundDevPlay> ERR  4"));
    EXPECT_EQ(AP_OK, t.pfWrite(p, nullptr, 1920));
    // Five frames were accepted and 50 ms have now passed in all, so the queue is empty and the
    // refusal comes from the length: 1922 is no multiple of the 4 bytes of a stereo sample.
    g_qwDevNow += 30;
    EXPECT_EQ(AP_ERR_PARAM, t.pfWrite(p, nullptr, 1922)); // not whole samples: no retry
    t.pfFree(p);
}

TEST_F(APDevices, TheStreamKeepsTheVolumeUntilTheDirectSoundBufferExists)
{
    TAPStream *pt = APStreamCreate(2);
    ASSERT_NE(nullptr, pt);
    ASSERT_EQ(AP_OK, APStreamSetDevKind(pt, AP_DEV_DSOUND, "rear"));
    EXPECT_EQ(AP_DEV_DSOUND, APStreamGetDevKind(pt));
    // No frame has been fed, so there is no buffer to hold the volume. The stream has to remember
    // it and answer the query itself.
    ASSERT_EQ(AP_OK, APStreamSetVolume(pt, 30000));
    uint16_t wVolume = 0;
    ASSERT_EQ(AP_OK, APStreamGetVolume(pt, &wVolume));
    EXPECT_EQ(30000, wVolume);
    // Kind 0 answers from its device record.
    ASSERT_EQ(AP_OK, APStreamSetDevKind(pt, AP_DEV_WAVEOUT));
    ASSERT_EQ(AP_OK, APStreamGetVolume(pt, &wVolume));
    EXPECT_EQ(30000, wVolume);
    // The waveOut role refuses the dump control, and the stream hands that refusal on.
    EXPECT_EQ(AP_ERR_PARAM, APStreamSavePcm(pt, "/tmp/never.pcm"));
    APStreamFree(pt);
}

} // namespace
