// The play module through its exports: start and clean-up, the port table and
// every refusal as tables, the input record's replacements, the delays, the
// mutex flag's silencing, the echo-reference callback and what a started port
// plays, on the audio-device layer's null outputs.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "apmgrfixture.h"
#include "ulx/ulxcore.h"

namespace {
void NoClock(uint32_t, uint32_t, void *) {}
void NoEos(void *) {}
// A real function is passed because a null callback is refused with VXAP_ERR_NULL, which would
// hide the refusal that the table is after.
void NoAec(__tVXFrameInfo *, void *) {}

// One row of a call table: the name shown when a check fails, and the call wrapped so that a loop
// can make it. Rows that capture by reference use locals of the test and must not outlive it.
struct TCallCase {
    const char *szName;
    std::function<int()> fn;
};

// Before the start all the rows give the same refusal, including the two getters that otherwise
// answer with a plain value. The second half checks that starts are not counted: after one success
// and one refusal, a single clean-up stops the module.
TEST_F(APMgrModule, EveryCallWaitsForTheStartAndTheStartComesOnce)
{
    int nPort = 0;
    uint16_t wVolume = 0;
    std::vector<uint8_t> aby(320);
    __tVXFrameInfo t = APTestFrame(aby, 8000, 1, 16);
    const TCallCase atCase[] = {
        {"Cleanup", [] { return VXAP_Cleanup(); }},
        {"Create", [&] { return VXAP_Create(&nPort); }},
        {"Delete", [] { return VXAP_Delete(0); }},
        {"PlaySound", [] { return VXAP_PlaySound(0, 0); }},
        {"PlaySoundEx", [] { return VXAP_PlaySoundEx(0, "front", 0); }},
        {"StopSound", [] { return VXAP_StopSound(0); }},
        {"InputAudioData", [&] { return VXAP_InputAudioData(0, &t); }},
        {"SetMutexSound", [] { return VXAP_SetMutexSound(0); }},
        {"SetVolume", [] { return VXAP_SetVolume(0, 1); }},
        {"GetVolume", [&] { return VXAP_GetVolume(0, &wVolume); }},
        {"SetAudioRenderType", [] { return VXAP_SetAudioRenderType(0, 0); }},
        {"GetAudioRenderType", [] { return VXAP_GetAudioRenderType(0); }},
        {"SetAudioBufferValue", [] { return VXAP_SetAudioBufferValue(0, 4, 1); }},
        {"GetAudioBufferValue", [] { return VXAP_GetAudioBufferValue(0, 4); }},
        {"SetPlayDelay", [] { return VXAP_SetPlayDelay(0, 100, 500); }},
        {"GetPlayDelay", [&] { return VXAP_GetPlayDelay(0, &nPort); }},
        {"Pause", [] { return VXAP_Pause(0, 1); }},
        {"ResetBuf", [] { return VXAP_ResetBuf(0); }},
        {"SavePcm", [] { return VXAP_SavePcm(0, nullptr); }},
        {"SetEosSignal", [] { return VXAP_SetEosSignal(0); }},
        {"SetEosCB", [] { return VXAP_SetEosCB(0, NoEos, nullptr); }},
        {"SetAudioClockCB", [] { return VXAP_SetAudioClockCB(0, NoClock, nullptr); }},
        {"SetAecCB", [] { return VXAP_SetAecCB(1, NoAec, nullptr); }},
    };
    for (const TCallCase &c : atCase) {
        EXPECT_EQ(VXAP_ERR_NOT_STARTED, c.fn()) << c.szName;
    }
    // The clean-up logs this line before it finds out that the module is not started, so the
    // refused call in the table has already written it once.
    EXPECT_EQ(1u, m_tLog.Count("start to cleanup"));
    // This call gives the same answer whether or not the module is started, so it is checked on
    // its own and not in the table.
    EXPECT_EQ(VXAP_ERR_NOT_SUPPORTED, VXAP_AdjustWaveAudio());

    // The platform may already be running when this test begins. The module owns it only if its
    // own start brought it up, and the clean-up must then leave the state found here.
    const bool bPlatformBefore = IsUlxInitd() != 0;
    ASSERT_EQ(0, VXAP_Startup());
    EXPECT_EQ(1, VXAP_IsStarted());
    EXPECT_EQ(!bPlatformBefore, VXAP_OwnsPlatform());
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_EQ(1u, m_tLog.Count("apmgr init ok"));
    EXPECT_EQ(1u, m_tLog.Count("init end"));
    EXPECT_EQ(VXAP_ERR_STARTED, VXAP_Startup());
    EXPECT_EQ(1u, m_tLog.Count("Already initialized"));
    EXPECT_EQ(VXAP_ERR_NOT_SUPPORTED, VXAP_AdjustWaveAudio());
    ASSERT_EQ(0, VXAP_Cleanup());
    EXPECT_EQ(0, VXAP_IsStarted());
    EXPECT_FALSE(VXAP_OwnsPlatform());
    EXPECT_EQ(bPlatformBefore, IsUlxInitd() != 0) << "the platform goes with the module that started it";
    EXPECT_EQ(1u, m_tLog.Count("apmgr uninit ok"));
    EXPECT_EQ(VXAP_ERR_NOT_STARTED, VXAP_Cleanup());
}

TEST_F(APMgrModule, VersionNeedsNoStart)
{
    char ach[64];
    // The filler shows how far the call writes: the byte after the text must still be '#'.
    memset(ach, '#', sizeof(ach));
    int nLen = 0;
    EXPECT_EQ(0x10000, VXAP_GetVersionEx(ach, &nLen));
    ASSERT_EQ(29, nLen);
    // The string is built with an explicit length because the text comes without a terminating
    // zero.
    EXPECT_EQ("vxaudioplayer 0.1.0 4002 4293", std::string(ach, 29));
    EXPECT_EQ('#', ach[29]) << "no terminating zero";
    EXPECT_EQ(0x10000, VXAP_GetVersion());
    // A buffer that is too small gets as many characters as fit, here 8, with no terminating zero,
    // while the return value is still the full length of 29.
    char achShort[8];
    EXPECT_EQ(29, VXAP_VersionText(achShort, sizeof(achShort)));
    EXPECT_EQ("vxaudiop", std::string(achShort, sizeof(achShort)));
}

TEST_F(APMgrModule, PortTableHands256PortsLowestFirst)
{
    ASSERT_EQ(0, VXAP_Startup());
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_Create(nullptr));
    for (int i = 0; i < VXAP_MAX_PORTS; i++) {
        ASSERT_EQ(i, NewPort());
    }
    int nPort = 77;
    EXPECT_EQ(VXAP_ERR_NO_FREE_PORT, VXAP_Create(&nPort));
    // A failed create leaves the caller's variable as it was.
    EXPECT_EQ(77, nPort);
    // Ports 42 and 43 are emptied through the two different delete calls. Both must really free
    // their entry, since the creates below expect to get 42 first and then 43.
    EXPECT_EQ(0, VXAP_Delete(42));
    EXPECT_EQ(0, VXAP_Delete(42)) << "an empty port deletes too";
    EXPECT_EQ(VXAP_ERR_NO_STREAM, APStreamDelete(42)) << "the engine's form tells it apart";
    EXPECT_EQ(0, APStreamDelete(43));
    EXPECT_EQ(nullptr, APMgrStreamAt(43));
    EXPECT_EQ(42, NewPort());
    EXPECT_EQ(43, NewPort());
}

// Each port call on a port outside the table, and on an empty one.
TEST_F(APMgrModule, BadAndEmptyPortsAreRefused)
{
    ASSERT_EQ(0, VXAP_Startup());
    struct TPortCase {
        const char *szName;
        int nPort;
        int nExpected;
    };
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. Port 9
    // lies inside the table but was never created, so it must be told apart from a bad number.
    const TPortCase atPort[] = {
        {"256", 256, VXAP_ERR_PORT},
        {"negative", -1, VXAP_ERR_PORT},
        {"INT_MIN", -2147483647 - 1, VXAP_ERR_PORT},
        {"empty", 9, VXAP_ERR_NO_STREAM},
    };
    std::vector<uint8_t> aby(320);
    for (const TPortCase &p : atPort) {
        SCOPED_TRACE(p.szName);
        const int n = p.nPort;
        uint16_t wVolume = 0;
        int nDelay = 0;
        __tVXFrameInfo t = APTestFrame(aby, 8000, 1, 16);
        const TCallCase atCase[] = {
            {"PlaySound", [n] { return VXAP_PlaySound(n, 0); }},
            {"PlaySoundEx", [n] { return VXAP_PlaySoundEx(n, "front", 1); }},
            {"StopSound", [n] { return VXAP_StopSound(n); }},
            {"InputAudioData", [&] { return VXAP_InputAudioData(n, &t); }},
            {"SetVolume", [n] { return VXAP_SetVolume(n, 1); }},
            {"GetVolume", [&] { return VXAP_GetVolume(n, &wVolume); }},
            {"SetAudioRenderType", [n] { return VXAP_SetAudioRenderType(n, 0); }},
            {"SetAudioBufferValue", [n] { return VXAP_SetAudioBufferValue(n, 4, 1); }},
            {"SetPlayDelay", [n] { return VXAP_SetPlayDelay(n, 100, 500); }},
            {"GetPlayDelay", [&] { return VXAP_GetPlayDelay(n, &nDelay); }},
            {"Pause", [n] { return VXAP_Pause(n, 1); }},
            {"ResetBuf", [n] { return VXAP_ResetBuf(n); }},
            {"SavePcm", [n] { return VXAP_SavePcm(n, nullptr); }},
            {"SetEosSignal", [n] { return VXAP_SetEosSignal(n); }},
            {"SetEosCB", [n] { return VXAP_SetEosCB(n, NoEos, nullptr); }},
            {"SetAudioClockCB", [n] { return VXAP_SetAudioClockCB(n, NoClock, nullptr); }},
            {"StreamDelete", [n] { return APStreamDelete(n); }},
        };
        for (const TCallCase &c : atCase) {
            EXPECT_EQ(p.nExpected, c.fn()) << c.szName;
        }
        // Deleting is the exception for empty ports: it succeeds on them and refuses only numbers
        // outside the table.
        EXPECT_EQ(p.nExpected == VXAP_ERR_PORT ? VXAP_ERR_PORT : 0, VXAP_Delete(n));
        // These two return a value and not a code, so once the module is started a bad port shows
        // up as the "none" kind or as -1.
        EXPECT_EQ(AP_DEV_KIND_NONE, VXAP_GetAudioRenderType(n));
        EXPECT_EQ(-1, VXAP_GetAudioBufferValue(n, 4));
    }
    // Null out-arguments and frames.
    const int nPort = NewPort();
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_GetVolume(nPort, nullptr));
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_GetPlayDelay(nPort, nullptr));
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_InputAudioData(nPort, nullptr));
    __tVXFrameInfo t = APTestFrame(aby, 8000, 1, 16);
    // The record itself is there but its data pointer is null, which is refused in the same way as
    // a missing record.
    t.pData = nullptr;
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_InputAudioData(nPort, &t));
    // Only type 4 is a buffer value.
    EXPECT_EQ(-1, VXAP_GetAudioBufferValue(nPort, 3));
    EXPECT_EQ(1u, m_tLog.Count("<VXAP_GetAudioBufferValue> param fail: 3"));
    EXPECT_EQ(VXAP_ERR_PARAM, VXAP_SetAudioBufferValue(nPort, 3, 1));
    EXPECT_EQ(0, VXAP_SetAudioBufferValue(nPort, 4, 1));
    // The value set just before is not what comes back. The getter gives the milliseconds waiting
    // to be played, which is 0 for a port that was never fed.
    EXPECT_EQ(0, VXAP_GetAudioBufferValue(nPort, 4));
    // No device until sound starts or a render type is set.
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_SetVolume(nPort, 100));
    uint16_t wVolume = 0;
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_GetVolume(nPort, &wVolume));
    EXPECT_EQ(AP_DEV_KIND_NONE, VXAP_GetAudioRenderType(nPort));
}

TEST_F(APMgrModule, RenderTypesAndTheVolumeTheyKeep)
{
    ASSERT_EQ(0, VXAP_Startup());
    const int nPort = NewPort();
    struct {
        int nType;
        int nResult;
        int nKind;
    } const atCase[] = {{0, 0, 0}, {2, 0, 2}, {1, VXAP_ERR_PARAM, 2}, {5, VXAP_ERR_PARAM, 2}, {0, 0, 0}};
    for (const auto &c : atCase) {
        EXPECT_EQ(c.nResult, VXAP_SetAudioRenderType(nPort, c.nType)) << c.nType;
        EXPECT_EQ(c.nKind, VXAP_GetAudioRenderType(nPort)) << c.nType;
    }
    ASSERT_EQ(0, VXAP_PlaySound(nPort, 0));
    EXPECT_EQ(AP_DEV_DSOUND, VXAP_GetAudioRenderType(nPort)) << "sound starts on the DirectSound role";
    EXPECT_EQ(0, VXAP_SetVolume(nPort, 1234));
    uint16_t wVolume = 0;
    EXPECT_EQ(0, VXAP_GetVolume(nPort, &wVolume));
    EXPECT_EQ(1234, wVolume);
}

TEST_F(APMgrModule, InputWaitsForSoundAndTheRecordTakesTheReplacements)
{
    ASSERT_EQ(0, VXAP_Startup());
    const int nPort = NewPort();
    EXPECT_EQ(std::vector<int>{VXAP_ERR_NOT_PLAYING}, Feed(nPort, 1));
    EXPECT_EQ(1u, m_tLog.Count("stop sound state"));
    ASSERT_EQ(0, VXAP_SetPlayDelay(nPort, 1000, 2000)); // nothing plays out during the test
    ASSERT_EQ(0, VXAP_PlaySound(nPort, 0));
    // The first group of fields is what goes into the record, and the "After" group is what the
    // call must have left in it.
    struct {
        const char *szName;
        uint16_t wBits, wRate, wChannels;
        uint32_t dwLen;
        uint16_t wBitsAfter, wRateAfter, wChannelsAfter;
        int nResult;
    } const atCase[] = {
        {"taken as given", 16, 48000, 2, 1920, 16, 48000, 2, 0},
        {"bit width 24 plays as 8", 24, 8000, 1, 160, 8, 8000, 1, 0},
        {"bit width 33 is a 32-bit width", 33, 8000, 1, 640, 33, 8000, 1, 0},
        {"rate 11025 plays at 8000", 16, 11025, 1, 320, 16, 8000, 1, 0},
        {"3 channels play as 1", 16, 16000, 3, 640, 16, 16000, 1, 0},
        {"24-bit stereo of odd length does not fit at 8 bits", 24, 8000, 2, 161, 8, 8000, 2, VXAP_ERR_PARAM},
    };
    // Replacements are written into the caller's record even when the frame is then refused. In
    // the last row 24 bits become 8, which makes a stereo sample 2 bytes; 161 bytes would be 80.5
    // samples, so the call fails with the 8 already in place.
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.szName);
        std::vector<uint8_t> aby(c.dwLen, 0x40);
        __tVXFrameInfo t = APTestFrame(aby, c.wRate, c.wChannels, c.wBits, 1);
        EXPECT_EQ(c.nResult, VXAP_InputAudioData(nPort, &t));
        // The record's picture fields carry the sound format: wWidth the bit width, wHeight the
        // sample rate and wFrameRate the channel count.
        EXPECT_EQ(c.wBitsAfter, t.wWidth);
        EXPECT_EQ(c.wRateAfter, t.wHeight);
        EXPECT_EQ(c.wChannelsAfter, t.wFrameRate);
    }
    EXPECT_EQ(1u, m_tLog.Count("[0]input a frame failed.FrameId:1,FrameLen:161,bitwidth:8,samplerate:8000,channels:2"));
    // The buffered time is that of the last format's frames.
    EXPECT_EQ(std::vector<int>(10, 0), Feed(nPort, 10));
    // Ten frames of 10 ms each. The frames accepted in the table had other formats and are no
    // longer counted.
    EXPECT_EQ(100, VXAP_GetAudioBufferValue(nPort, 4));
    EXPECT_EQ(0, VXAP_ResetBuf(nPort));
    EXPECT_EQ(1u, m_tLog.Count("[0]ap resetnbuf"));
    EXPECT_EQ(0, VXAP_GetAudioBufferValue(nPort, 4));
    // Stopped sound refuses frames again, and starts once more.
    EXPECT_EQ(0, VXAP_StopSound(nPort));
    EXPECT_EQ(std::vector<int>{VXAP_ERR_NOT_PLAYING}, Feed(nPort, 1));
    EXPECT_EQ(0, VXAP_PlaySound(nPort, 0));
    EXPECT_EQ(std::vector<int>{0}, Feed(nPort, 1));
    // Starting sound that is already playing is accepted and does no harm.
    EXPECT_EQ(0, VXAP_PlaySound(nPort, 0));
    EXPECT_EQ(1u, m_tLog.Count("APStreamInit create once"));
    // A frame for a port without a stream is logged with its fields.
    std::vector<uint8_t> aby(320);
    __tVXFrameInfo t = APTestFrame(aby, 8000, 1, 16, 5);
    // Port 200 was never created. The log still has to name the frame, so its fields are read
    // before the call gives up.
    EXPECT_EQ(VXAP_ERR_NO_STREAM, VXAP_InputAudioData(200, &t));
    EXPECT_EQ(1u, m_tLog.Count("[200]stream id error.FrameId:5,FrameLen:320,bitwidth:16,samplerate:8000,channels:1"));
}

TEST_F(APMgrModule, PlayDelayMustStayBelowItsMaximum)
{
    ASSERT_EQ(0, VXAP_Startup());
    const int nPort = NewPort();
    // Two limits apply: the delay may be at most 1200 and must be smaller than its maximum. So
    // 1201 fails even with a maximum of 5000, 500 fails against 500, and 1200 passes with 1201.
    struct {
        uint32_t dwDelay, dwMax;
        int nResult;
        // What the port holds after the call. A refused pair changes nothing, so the first two
        // rows still show the 200 of a new port and the last one the 300 set before it.
        int nDelayAfter;
    } const atCase[] = {
        {1201, 5000, VXAP_ERR_PARAM, 200}, {500, 500, VXAP_ERR_PARAM, 200}, {1200, 1201, 0, 1200},
        {0, 1, 0, 0},                      {300, 0xFFFFFFFFu, 0, 300},      {301, 300, VXAP_ERR_PARAM, 300},
    };
    for (const auto &c : atCase) {
        EXPECT_EQ(c.nResult, VXAP_SetPlayDelay(nPort, c.dwDelay, c.dwMax)) << c.dwDelay << " " << c.dwMax;
        int nDelay = -1;
        EXPECT_EQ(0, VXAP_GetPlayDelay(nPort, &nDelay));
        EXPECT_EQ(c.nDelayAfter, nDelay);
    }
}

// With the flag at 0, a port that is silenced loses its device and refuses frames with
// VXAP_ERR_DISABLED, while one that is started takes the sound away from the others. Setting the
// flag to 1 must undo this for every port at once.
TEST_F(APMgrModule, MutexFlagZeroLeavesOnlyTheLastStartedPortPlaying)
{
    ASSERT_EQ(0, VXAP_Startup());
    const int nA = NewPort();
    const int nB = NewPort();
    ASSERT_EQ(0, VXAP_PlaySound(nA, 0));
    ASSERT_EQ(0, VXAP_PlaySoundEx(nB, "rear", 0));
    EXPECT_TRUE(HasDevice(nA));
    EXPECT_TRUE(HasDevice(nB));
    EXPECT_EQ(std::vector<int>{0}, Feed(nA, 1));

    ASSERT_EQ(0, VXAP_SetMutexSound(7)); // anything but 1 is 0
    // The change of the flag silences all existing ports, even the one started last. A port is
    // heard again only once it is started after the change.
    EXPECT_FALSE(HasDevice(nA));
    EXPECT_FALSE(HasDevice(nB));
    EXPECT_EQ(std::vector<int>{VXAP_ERR_DISABLED}, Feed(nA, 1));
    // A port made now plays, and starting it keeps the others silent.
    const int nC = NewPort();
    ASSERT_EQ(0, VXAP_PlaySound(nC, 0));
    EXPECT_TRUE(HasDevice(nC));
    EXPECT_EQ(std::vector<int>{0}, Feed(nC, 1));
    EXPECT_EQ(std::vector<int>{VXAP_ERR_DISABLED}, Feed(nB, 1));
    // Starting a silenced port again makes it the one heard.
    ASSERT_EQ(0, VXAP_PlaySoundEx(nA, "front", 0));
    EXPECT_TRUE(HasDevice(nA));
    EXPECT_FALSE(HasDevice(nC));
    EXPECT_EQ(std::vector<int>{0}, Feed(nA, 1));
    EXPECT_EQ(std::vector<int>{VXAP_ERR_DISABLED}, Feed(nC, 1));

    ASSERT_EQ(0, VXAP_SetMutexSound(1));
    // Port B was not started again after it was silenced, yet it must come back with the others.
    for (int nPort : {nA, nB, nC}) {
        EXPECT_TRUE(HasDevice(nPort)) << nPort;
        EXPECT_EQ(std::vector<int>{0}, Feed(nPort, 1)) << nPort;
    }
}

// Turning the mutex flag back to 1 reopens each port on the output it had.
TEST_F(APMgrModule, ANamedOutputIsKeptWhenTheMutexFlagTurnsBack)
{
    char ach[] = "/tmp/apmgr.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(ach));
    const std::string strDir = ach;
    // The variable is set before the start so that the ports opened later write to files, whose
    // names show which output was used.
    setenv("SCENARA_AUDIO", ("file:" + strDir).c_str(), 1);
    ASSERT_EQ(0, VXAP_Startup());
    const int nPort = NewPort();
    ASSERT_EQ(0, VXAP_PlaySoundEx(nPort, "rear", 1));
    ASSERT_EQ(0, VXAP_SetMutexSound(0));
    EXPECT_FALSE(HasDevice(nPort));
    ASSERT_EQ(0, VXAP_SetMutexSound(1));
    EXPECT_TRUE(HasDevice(nPort));
    EXPECT_EQ(std::vector<int>(30, 0), Feed(nPort, 30));
    // The frames are written some time after Feed returns, so the test polls until all 30 * 1920 =
    // 57600 bytes have arrived.
    EXPECT_TRUE(APTestWaitFor([&] { return ReadFileBytes(strDir + "/rear.pcm").size() >= 30u * 1920; }));
    // Reopening on the default output would also make sound, so the empty file is what proves that
    // the name was kept.
    EXPECT_TRUE(ReadFileBytes(strDir + "/default.pcm").empty());
    // The module is stopped first so that no port still writes into the directory when it is
    // removed.
    VXAP_Cleanup();
    RunTool("rm -rf '" + strDir + "'");
}

// Collects what the echo callback is given. The samples are copied into a buffer of their own
// during the call, so the test never follows a stored record's pData after the callback has
// returned.
struct TAecGot {
    std::mutex tLock;
    std::vector<__tVXFrameInfo> at;
    std::vector<uint8_t> aby;
    static void On(__tVXFrameInfo *pt, void *pContext)
    {
        TAecGot *p = static_cast<TAecGot *>(pContext);
        std::lock_guard<std::mutex> tGuard(p->tLock);
        p->at.push_back(*pt);
        p->aby.insert(p->aby.end(), pt->pData, pt->pData + pt->dwDataLen);
    }
    // Takes the lock itself, and std::mutex is not recursive, so it must not be called by a thread
    // that already holds tLock.
    size_t Count()
    {
        std::lock_guard<std::mutex> tGuard(tLock);
        return at.size();
    }
};

TEST_F(APMgrModule, EchoReferenceNeedsTheMutexFlagZeroAndAnEnabledPort)
{
    ASSERT_EQ(0, VXAP_Startup());
    TAecGot tGot;
    // The flag is still 1 here, which refuses the callback even though all the arguments are good.
    EXPECT_EQ(VXAP_ERR_PARAM, VXAP_SetAecCB(1, TAecGot::On, &tGot));
    const int nOld = NewPort();
    ASSERT_EQ(0, VXAP_SetMutexSound(0));
    EXPECT_EQ(VXAP_ERR_NO_AEC_STREAM, VXAP_SetAecCB(1, TAecGot::On, &tGot)) << "every port is silenced";
    // A port made after the flag went to 0 is enabled, unlike the older one, so from here on there
    // is a port the callback can be attached to.
    const int nPort = NewPort();
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_SetAecCB(0, TAecGot::On, &tGot));
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_SetAecCB(2, TAecGot::On, &tGot));
    EXPECT_EQ(VXAP_ERR_NULL, VXAP_SetAecCB(1, nullptr, &tGot));
    ASSERT_EQ(0, VXAP_SetAecCB(1, TAecGot::On, &tGot));
    ASSERT_EQ(0, VXAP_PlaySound(nPort, 1));
    ASSERT_EQ(0, VXAP_SavePcm(nPort, nullptr));
    EXPECT_EQ(1u, m_tLog.Count("ap saveppcm"));
    EXPECT_EQ(std::vector<int>(30, 0), Feed(nPort, 30));
    ASSERT_TRUE(APTestWaitFor([&] { return tGot.Count() >= 30; }));
    // Sound is stopped before the lock is taken. If the lock were held during the stop, a callback
    // waiting for it could keep the stop from finishing.
    ASSERT_EQ(0, VXAP_StopSound(nPort));
    std::lock_guard<std::mutex> tGuard(tGot.tLock);
    const __tVXFrameInfo &t = tGot.at[0];
    EXPECT_EQ(1920u, t.dwDataLen);
    EXPECT_EQ(2, t.wFrameRate);
    EXPECT_EQ(16, t.wWidth);
    EXPECT_EQ(48000, t.wHeight);
    // What the callback saw is what was fed, in order.
    const std::vector<uint8_t> abyFed = APTestPattern(30 * 1920);
    // The callback may have come more often than frames were fed, so only the first 57600 bytes
    // are compared.
    ASSERT_GE(tGot.aby.size(), abyFed.size());
    EXPECT_TRUE(std::equal(abyFed.begin(), abyFed.end(), tGot.aby.begin()));
    (void)nOld;
}

// The callbacks run while the test thread polls these values, hence the atomics.
struct TPlayGot {
    std::atomic<int> nEos{0};
    std::atomic<uint64_t> qwFirstClock{0};
    std::atomic<uint64_t> qwClock{0};
    std::atomic<int> nClocks{0};
    static void OnEos(void *p) { static_cast<TPlayGot *>(p)->nEos++; }
    static void OnClock(uint32_t dwLow, uint32_t dwHigh, void *p)
    {
        TPlayGot *pt = static_cast<TPlayGot *>(p);
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined. For example, high 1 and low 5 give 4294967301.
        pt->qwClock = (static_cast<uint64_t>(dwHigh) << 32) | dwLow;
        // The count goes up before the first clock is stored, so qwFirstClock must not be read as
        // soon as nClocks is 1. The test reads it only after the end signal has arrived.
        if (pt->nClocks++ == 0) {
            pt->qwFirstClock = pt->qwClock.load();
        }
    }
};

TEST_F(APMgrModule, AStartedPortPlaysOutWithItsClockAndEnd)
{
    ASSERT_EQ(0, VXAP_Startup());
    const int nPort = NewPort();
    TPlayGot tGot;
    // Both callbacks are set before sound starts, so that no clock and no end can be missed.
    ASSERT_EQ(0, VXAP_SetAudioClockCB(nPort, TPlayGot::OnClock, &tGot));
    ASSERT_EQ(0, VXAP_SetEosCB(nPort, TPlayGot::OnEos, &tGot));
    ASSERT_EQ(0, VXAP_PlaySound(nPort, 0));
    // Paused, what is read from the ring is dropped and the clock stands.
    ASSERT_EQ(0, VXAP_Pause(nPort, 1));
    EXPECT_EQ(std::vector<int>(30, 0), Feed(nPort, 30));
    // The ring must run empty before the pause ends. Frames left in it would play afterwards and
    // push the clock count above 30.
    ASSERT_TRUE(APTestWaitFor([&] { return VXAP_GetAudioBufferValue(nPort, 4) == 0; }));
    EXPECT_EQ(0, tGot.nClocks.load());
    ASSERT_EQ(0, VXAP_Pause(nPort, 0));
    EXPECT_EQ(std::vector<int>(30, 0), Feed(nPort, 30));
    // The end is signalled after the last frame is fed, and its callback must come once, when
    // those frames have played out.
    ASSERT_EQ(0, VXAP_SetEosSignal(nPort));
    ASSERT_TRUE(APTestWaitFor([&] { return tGot.nEos.load() > 0; }));
    EXPECT_EQ(0, VXAP_GetAudioBufferValue(nPort, 4));
    EXPECT_EQ(30, tGot.nClocks.load());
    // It starts from a fed frame's raw timestamp and moves 10 ms a frame.
    EXPECT_EQ(290u, tGot.qwClock.load() - tGot.qwFirstClock.load());
    EXPECT_LE(tGot.qwClock.load(), 300u + 290u);
    EXPECT_EQ(1, tGot.nEos.load());
}
// Two threads start and stop sound on their own ports while the mutex flag
// is 0: each start visits the other's port.
TEST_F(APMgrModule, ConcurrentStartsWithTheMutexFlagZeroFinish)
{
    ASSERT_EQ(0, VXAP_Startup());
    ASSERT_EQ(0, VXAP_SetMutexSound(0));
    // The ports are made after the flag was set to 0, so neither begins silenced.
    const int anPort[2] = {NewPort(), NewPort()};
    std::atomic<int> nFailed{0};
    // Each failed call adds 1 to the shared count. Failures are only counted here and checked by
    // the test thread after both runs have ended.
    auto fnRun = [&nFailed](int nPort) {
        for (int i = 0; i < 60; i++) {
            nFailed += VXAP_PlaySound(nPort, 0) != 0;
            nFailed += VXAP_StopSound(nPort) != 0;
        }
    };
    // The async policy forces real threads; with the default policy a run could be put off until
    // someone waits for it, and the two would never overlap.
    std::future<void> aRun[2] = {std::async(std::launch::async, fnRun, anPort[0]),
                                 std::async(std::launch::async, fnRun, anPort[1])};
    for (std::future<void> &f : aRun) {
        // The time limit turns a deadlock between the two starts into a reported failure, where a
        // plain wait would hang the whole test program.
        if (f.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "the two starts wait on each other";
            // Returning from the test would hang, because the destructor of a future from
            // std::async waits for its thread. _exit skips destructors but also skips flushing, so
            // the failure message is flushed by hand first.
            fflush(nullptr);
            _exit(1); // the threads cannot be ended
        }
    }
    EXPECT_EQ(0, nFailed.load());
}
}  // namespace
