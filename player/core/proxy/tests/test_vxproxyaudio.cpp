// The port's audio output on recording stages: decoded PCM to the caller and
// the play ports in use, exclusive audio, sound start and stop, pause and
// buffer reset reaching every play port, the audio clock leading the decode
// stream, and the sound settings' checks.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "core/proxy/vxdevproxy.h"
#include "inputstages.h"
#include "logcapture.h"
#include "rdxlog.h"

namespace {
// Drives a port whose calls into its stages are recorded as strings, so that a test can compare
// the exact calls and their order. SetUp opens the stream and sends one audio frame, after which
// the stages hold the port's PCM callback; Pcm() then acts as the decoder by calling it. TakeSound
// hands over what was recorded since it was last called, so tests also use it to drop the calls of
// their own preparation. Failures are set up by call name in m_tFail, or by clearing m_bApStarted.
const RDX_HWND kAudioWindow = 0x4400011;

// Filled by the two callbacks below through their user pointer. The counters add up over a test,
// while dwFlag and dwLen keep only the last frame's values.
struct TSoundSeen {
    int nFrames = 0;
    uint32_t dwFlag = 0;
    uint32_t dwLen = 0;
    int nFileEnd = 0;
};
void OnSoundPcm(int, __tVXFrameInfo *p, void *pUser)
{
    TSoundSeen *t = static_cast<TSoundSeen *>(pUser);
    t->nFrames++;
    t->dwFlag = p->dwReserved;
    t->dwLen = p->dwDataLen;
}
void OnSoundEnd(int, void *pUser)
{
    static_cast<TSoundSeen *>(pUser)->nFileEnd++;
}

// The returned frame points at a static buffer, so its data stays valid after the return and is
// shared by all frames made here. 8000 goes in wWidth and 16 in wHeight; the decoded frame in
// Pcm() has them the other way round.
tagRawData AudioFrame(uint32_t dwId, uint32_t dwTs)
{
    static uint8_t s_aby[160] = {0x55};
    tagRawData t;
    memset(&t, 0, sizeof(t));
    t.pData = s_aby;
    t.dwDataSize = sizeof(s_aby);
    t.byMediaType = 5;
    t.dwFrameID = dwId;
    t.dwTimeStamp = dwTs;
    t.byFrameType = 1;
    t.wWidth = 8000;
    t.wHeight = 16;
    return t;
}

class ProxyAudio : public testing::Test {
protected:
    void SetUp() override
    {
        // The capture is in place before the console log is configured, and TearDown releases it
        // only after the log is taken down, so LogLines can find what the port logs in between.
        m_pLog.reset(new COutputOrder());
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        m_pProxy.reset(new CVXDevProxy(0, &m_tStages));
        m_pProxy->SetInputStages(&m_tStages);
        m_pProxy->SetPort(7);
        ASSERT_EQ(m_pProxy->OpenStream(nullptr, 0, 1 << 20), 1);
        ASSERT_EQ(m_pProxy->PlayWndStart(kAudioWindow), 1);
        // The first audio frame opens the audio decode port, which takes the PCM callback.
        tagRawData t = AudioFrame(1, 0);
        ASSERT_EQ(m_pProxy->InputAudioData(&t), 1);
        ASSERT_NE(nullptr, m_tStages.m_pfAudio);
        // Drops the calls recorded during set-up, so a test's first TakeSound shows only its own.
        m_tStages.TakeSound();
    }
    void TearDown() override
    {
        // The port goes first, while the log and the stages it was given still exist.
        m_pProxy.reset();
        RdxUnConfigLog();
        m_pLog.reset();
    }
    // One decoded PCM frame of dwLen bytes through the proxy's callback.
    void Pcm(uint32_t dwLen = 320)
    {
        // A member holds the samples, so they outlast the call; the frame header is a local and is
        // gone when Pcm() returns.
        m_abyPcm.assign(dwLen, 0x11);
        __tVXFrameInfo t;
        memset(&t, 0, sizeof(t));
        t.pData = m_abyPcm.data();
        t.dwDataLen = dwLen;
        t.dwDataKind = RDX_DATA_PCM;
        t.wFrameRate = 1;
        t.wWidth = 16;
        t.wHeight = 8000;
        m_tStages.m_pfAudio(0, &t, m_tStages.m_pAudioContext);
    }
    // Counts the lines that contain the text, so a line with it twice still counts once.
    int LogLines(const std::string &s) const
    {
        int n = 0;
        for (const std::string &l : m_pLog->m_tLines) {
            n += l.find(s) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    std::vector<uint8_t> m_abyPcm;
    std::unique_ptr<COutputOrder> m_pLog;
    // Declared before m_pProxy, which is given its address: members are destroyed in reverse
    // order, so the stages outlive the port.
    CInputStages m_tStages;
    std::unique_ptr<CVXDevProxy> m_pProxy;
};

TEST_F(ProxyAudio, PcmReachesTheCallerAndEveryPlayPortInUse)
{
    TSoundSeen tSeen;
    ASSERT_EQ(1, m_pProxy->SetPCMDataCallback(reinterpret_cast<RDX_CALLBACK>(OnSoundPcm), &tSeen, 1));
    Pcm();
    EXPECT_EQ(1, tSeen.nFrames);
    EXPECT_EQ(1u, tSeen.dwFlag);
    EXPECT_TRUE(m_tStages.TakeSound().empty()) << "no sound started, no play port in use";

    const char *apsz[] = {"left", "right", ""};
    ASSERT_EQ(1, m_pProxy->PlaySoundEx(apsz, 3));
    // Each list entry gets its own play port, numbered from 20 in list order, and its end callback
    // is set before the next port starts. The empty name is a valid entry and is recorded as "-".
    EXPECT_EQ((std::vector<std::string>{"ApPlaySound 20 left", "ApSetEosCB 20", "ApPlaySound 21 right",
                                        "ApSetEosCB 21", "ApPlaySound 22 -", "ApSetEosCB 22"}),
              m_tStages.TakeSound());
    Pcm();
    EXPECT_EQ((std::vector<std::string>{"ApInputAudioData 20", "ApInputAudioData 21", "ApInputAudioData 22"}),
              m_tStages.TakeSound());

    // A failing port stores its code; the others still get the frame.
    m_tStages.m_tFail["ApInputAudioData"] = 5005;
    Pcm();
    EXPECT_EQ(3u, m_tStages.TakeSound().size());
    EXPECT_EQ(5005, m_pProxy->GetLastError());
    m_tStages.m_tFail.clear();
    m_tStages.m_bApStarted = false;
    Pcm();
    EXPECT_EQ(5003, m_pProxy->GetLastError()) << "the audio play module is not started";
    // One for each of the four Pcm() calls: the caller gets its frame even when a play port fails
    // or the play module is not started.
    EXPECT_EQ(4, tSeen.nFrames);
}

TEST_F(ProxyAudio, ALargePcmFrameIsProcessedWithoutOverrun)
{
    TSoundSeen tSeen;
    ASSERT_EQ(1, m_pProxy->SetPCMDataCallback(reinterpret_cast<RDX_CALLBACK>(OnSoundPcm), &tSeen, 1));
    ASSERT_EQ(1, m_pProxy->AdjustWaveAudio(60));
    // 125 times the default frame of 320 bytes, sent twice with the wave adjustment at 60. The
    // caller must see both frames at their full length.
    Pcm(40000);
    Pcm(40000);
    EXPECT_EQ(2, tSeen.nFrames);
    EXPECT_EQ(40000u, tSeen.dwLen);
}

TEST_F(ProxyAudio, SoundDeviceListsAreChecked)
{
    // The null comes second on purpose: the whole list has to be checked before the first port
    // starts, or "left" would already be playing when the call fails.
    const char *apszNull[] = {"left", nullptr};
    EXPECT_EQ(0, m_pProxy->PlaySoundEx(apszNull, 2));
    EXPECT_EQ(36, m_pProxy->GetLastError());
    const char *apszSeven[] = {"a", "b", "c", "d", "e", "f", "g"};
    EXPECT_EQ(0, m_pProxy->PlaySoundEx(apszSeven, 7));
    EXPECT_EQ(1, m_pProxy->GetLastError());
    EXPECT_TRUE(m_tStages.TakeSound().empty()) << "nothing started";

    m_tStages.m_bApStarted = false;
    EXPECT_EQ(0, m_pProxy->PlaySound());
    EXPECT_EQ(5003, m_pProxy->GetLastError());
}

TEST_F(ProxyAudio, StopSoundTwiceResetsTheClockEachTime)
{
    ASSERT_EQ(1, m_pProxy->PlaySound());
    m_tStages.TakeSound();
    EXPECT_EQ(1, m_pProxy->StopSound());
    EXPECT_EQ((std::vector<std::string>{"ApStopSound 20", "VdSetClock 5 0 0"}), m_tStages.TakeSound());
    // The first stop released play port 20, so this one has no port to stop and only resets the
    // clock. The result then depends on that reset, as the failure set up below shows.
    EXPECT_EQ(1, m_pProxy->StopSound());
    EXPECT_EQ((std::vector<std::string>{"VdSetClock 5 0 0"}), m_tStages.TakeSound());
    m_tStages.m_tFail["VdSetClock"] = 1025;
    EXPECT_EQ(0, m_pProxy->StopSound());
    EXPECT_EQ(1025, m_pProxy->GetLastError());
}

TEST_F(ProxyAudio, PauseAndBufferResetReachEveryPlayPortInUse)
{
    const char *apsz[] = {"left", "right"};
    ASSERT_EQ(1, m_pProxy->PlaySoundEx(apsz, 2));
    m_tStages.TakeSound();
    ASSERT_EQ(1, m_pProxy->SetPlayPause(1));
    EXPECT_EQ((std::vector<std::string>{"ApPause 20 1", "ApPause 21 1"}), m_tStages.TakeSound());
    ASSERT_EQ(1, m_pProxy->SetPlayPause(0));
    EXPECT_EQ((std::vector<std::string>{"ApPause 20 0", "ApPause 21 0"}), m_tStages.TakeSound());
    ASSERT_EQ(1, m_pProxy->ResetBuffer(2));
    // The audio reset holds the play ports still while their buffers empty.
    EXPECT_EQ((std::vector<std::string>{"ApPause 20 1", "ApPause 21 1", "ApResetBuf 20", "ApResetBuf 21",
                                        "ApPause 20 0", "ApPause 21 0"}),
              m_tStages.TakeSound());
}

TEST_F(ProxyAudio, EndOfPlayReachesTheFileEndCallbackOnce)
{
    TSoundSeen tSeen;
    ASSERT_EQ(1, m_pProxy->SetFileEndCB(reinterpret_cast<RDX_CALLBACK>(OnSoundEnd), &tSeen));
    ASSERT_EQ(1, m_pProxy->PlaySound());
    ASSERT_NE(nullptr, m_tStages.m_pfEos);
    // Calls the end callback that PlaySound registered, with its stored context, as the play stage
    // would at the end of its data.
    m_tStages.m_pfEos(m_tStages.m_pEosContext);
    EXPECT_EQ(1, tSeen.nFileEnd);
}

TEST_F(ProxyAudio, SyncedDecodeStreamFollowsTheAudioClock)
{
    // No sound was started in this test, yet the clock callback is set on play port 20, so syncing
    // does not depend on PlaySound.
    ASSERT_EQ(1, m_pProxy->SyncToAudio(1, 3));
    EXPECT_EQ(1, m_pProxy->SyncToAudio(1, 3)) << "a second start only logs";
    EXPECT_EQ((std::vector<std::string>{"ApSetAudioClockCB 20 on"}), m_tStages.TakeSound());
    EXPECT_EQ(1, LogLines("[7] audio sync already"));
    ASSERT_NE(nullptr, m_tStages.m_pfClock);
    m_tStages.m_pfClock(4000, 0, m_tStages.m_pClockContext);
    EXPECT_EQ((std::vector<std::string>{"VdSetClock 5 1 4000"}), m_tStages.TakeSound());

    // With both RTP/NTP differences applied the clock is an NTP time.
    ASSERT_EQ(1, m_pProxy->SetTSSampleRate(1, 90000));
    ASSERT_EQ(1, m_pProxy->NotifyRtpNTP(1, 99000, (100LL << 32)));
    tagRawData tVideo = H264Frame(1, 9000, 0);
    tVideo.byFrameRate = 25;
    tVideo.wWidth = 352;
    tVideo.wHeight = 288;
    ASSERT_EQ(1, m_pProxy->InputVideoData(&tVideo));
    m_tStages.m_pfClock(4040, 0, m_tStages.m_pClockContext);
    EXPECT_EQ((std::vector<std::string>{"VdSetClock 5 1 4040"}), m_tStages.TakeSound()) << "one pair is not enough";
    // The first pair was given for 1 and this one is for 0. Each is followed by a frame of its own
    // stream, and only after both does the clock call change from mode 1 to mode 2.
    ASSERT_EQ(1, m_pProxy->NotifyRtpNTP(0, 1600, 7LL << 32));
    tagRawData tAudio = AudioFrame(2, 800);
    ASSERT_EQ(1, m_pProxy->InputAudioData(&tAudio));
    m_tStages.TakeSound();
    // The callback takes the time as a low and a high 32-bit half: 1 and 1 make 1 * 4294967296 + 1
    // = 4294967297.
    m_tStages.m_pfClock(1, 1, m_tStages.m_pClockContext);
    EXPECT_EQ((std::vector<std::string>{"VdSetClock 5 2 4294967297"}), m_tStages.TakeSound());

    // The callback is taken off before the decode clock is reset, so no later audio time can set
    // the clock again.
    ASSERT_EQ(1, m_pProxy->SyncToAudio(0, 0));
    EXPECT_EQ((std::vector<std::string>{"ApSetAudioClockCB 20 off", "VdSetClock 5 0 0"}), m_tStages.TakeSound());
    EXPECT_EQ(0, m_pProxy->SyncedToAudio());
    m_tStages.m_bApStarted = false;
    EXPECT_EQ(0, m_pProxy->SyncToAudio(1, 0));
    EXPECT_EQ(5003, m_pProxy->GetLastError());
}

TEST_F(ProxyAudio, SoundSettingsCheckTheirValues)
{
    EXPECT_EQ(0, m_pProxy->SetAudioVolume(65536));
    EXPECT_EQ(1, m_pProxy->GetLastError());
    ASSERT_EQ(1, m_pProxy->PlaySound());
    m_tStages.TakeSound();
    ASSERT_EQ(1, m_pProxy->SetAudioVolume(1234));
    EXPECT_EQ(1234, m_pProxy->GetAudioVolume());
    m_tStages.m_bApStarted = false;
    // With the play module stopped the getter returns -1, which can't be mistaken for a volume,
    // and stores 5003.
    EXPECT_EQ(-1, m_pProxy->GetAudioVolume());
    EXPECT_EQ(5003, m_pProxy->GetLastError());

    // The accepted range is -100 to 100, both ends included; 101 and -101 are the first values
    // refused.
    EXPECT_EQ(0, m_pProxy->AdjustWaveAudio(101));
    EXPECT_EQ(1, m_pProxy->GetLastError());
    EXPECT_EQ(0, m_pProxy->AdjustWaveAudio(-101));
    for (int n : {-100, -1, 0, 1, 50, 100}) {
        EXPECT_EQ(1, m_pProxy->AdjustWaveAudio(n)) << n;
    }

    EXPECT_EQ(1, m_pProxy->EnableMixerAudio(1));
    // Enabling twice fails with 0 and logs a line, unlike a second SyncToAudio start, which logs
    // but returns 1.
    EXPECT_EQ(0, m_pProxy->EnableMixerAudio(1));
    EXPECT_EQ(1, LogLines("[7]MixerAudio already Enabled"));
    EXPECT_EQ(1, m_pProxy->EnableMixerAudio(0));
}

// Exclusive audio is shared between port objects, even when each has its own stages: taking it on
// port 7 mutes port 8. A muted port can neither take it nor release it, and both calls return 0.
// Once the owner gives it up, neither port is muted.
TEST_F(ProxyAudio, ExclusiveAudioMutesTheOtherPortsUntilItsOwnerGivesItUp)
{
    CInputStages tOther;
    CVXDevProxy tB(0, &tOther);
    tB.SetPort(8);
    ASSERT_EQ(1, m_pProxy->SetAudioMutex(1));
    EXPECT_EQ(0, m_pProxy->Muted());
    EXPECT_EQ(1, tB.Muted());
    EXPECT_EQ(0, tB.SetAudioMutex(1)) << "only the audible port changes exclusive audio";
    EXPECT_EQ(2, tB.GetLastError());
    EXPECT_EQ(0, tB.SetAudioMutex(0));

    // The muted port's PCM goes nowhere; this port's still does.
    TSoundSeen tSeen;
    ASSERT_EQ(1, m_pProxy->SetPCMDataCallback(reinterpret_cast<RDX_CALLBACK>(OnSoundPcm), &tSeen, 1));
    Pcm();
    EXPECT_EQ(1, tSeen.nFrames);

    ASSERT_EQ(1, m_pProxy->SetAudioMutex(0));
    EXPECT_EQ(0, tB.Muted());
    EXPECT_EQ(0, m_pProxy->Muted());
}
}  // namespace
