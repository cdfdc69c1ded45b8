// A port's audio capture in the started engine, from ALSA's file plug-in:
// a sox tone recorded, A-law frames at the user's callback that ffmpeg and
// sox check, the capture dump, the mixer frame appended once, the capture
// calls' rules, and a freed port's capture thread.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "alsatestconf.h"
#include "audio/capture/vxacapi.h"
#include "audtestkit.h"
#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/ulxinit.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "recproxy.h"
#include "testpaths.h"
#include "threadcount.h"

namespace {

// Collects what the capture delivers. On runs on the capture side while the test thread uses Count
// and Copy, so all three take the lock. The object is passed as the user pointer and has to
// outlive the capture.
struct TCapFrames {
    std::mutex tLock;
    std::vector<std::vector<uint8_t>> aaby;
    static void On(__tVXFrameInfo *pFrame, void *pUser)
    {
        TCapFrames *p = static_cast<TCapFrames *>(pUser);
        // A call without data is not a frame and must not count towards the waits in the tests.
        if (pFrame->pData == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> tGuard(p->tLock);
        // The bytes are copied, so a test can examine them after the callback has returned.
        p->aaby.emplace_back(pFrame->pData, pFrame->pData + pFrame->dwDataLen);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> tGuard(tLock);
        return aaby.size();
    }
    std::vector<std::vector<uint8_t>> Copy()
    {
        std::lock_guard<std::mutex> tGuard(tLock);
        return aaby;
    }
};


// Polls every 10 ms for about 10 seconds. fn is called once more at the end even after it was
// true, so it should be a condition that stays true, such as a count that only grows.
bool WaitFor(const std::function<bool()> &fn)
{
    for (int i = 0; i < 1000 && !fn(); i++) {
        usleep(10000);
    }
    return fn();
}

// The rate goes in wHeight and the sample bits in wWidth, the reverse of the audio input record
// filled in the mixer test.
__tVXFrameInfo AlawParam()
{
    __tVXFrameInfo t;
    memset(&t, 0, sizeof(t));
    t.dwPicFormat = 8;
    t.wHeight = 8000;
    t.wWidth = 16;
    t.wFrameRate = 1;
    return t;
}

class ProxyCapture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char *sz : {"player/libvxaudcodec.so", "player/libvxaudprocv2.so"}) {
            EXPECT_NE(nullptr, dlopen(BinaryPath(sz).c_str(), RTLD_NOW | RTLD_LOCAL)) << dlerror();
        }
        s_strDir = AudMakeTempDir("proxycapture");
        const std::string strConf = AlsaTestFilePcm(s_strDir, "!default", "the default device");
        ASSERT_TRUE(AudWriteFile(s_strDir + "/asound.conf", std::vector<uint8_t>(strConf.begin(), strConf.end())));
        // A 1000 Hz tone of 3 seconds at half volume. RunTool returns the tool's output, and with
        // errors joined in, any message from sox fails the check.
        ASSERT_EQ("", RunTool("sox -n -r 48000 -c 2 -b 16 -e signed -t wav '" + s_strDir +
                              "/tone.wav' synth 3 sine 1000 vol 0.5 2>&1"));
        // The WAV header is stripped here, since the file plug-in reads plain samples. The name
        // "!default.in" goes with the device name used in the configuration above.
        ASSERT_EQ("", RunTool("sox '" + s_strDir + "/tone.wav' -t raw '" + s_strDir + "/!default.in' 2>&1"));
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }

    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        // Both variables are set before the engine starts and removed after it is cleaned up, so
        // they hold for its whole run.
        setenv("ALSA_CONFIG_PATH", (s_strDir + "/asound.conf").c_str(), 1);
        setenv("SCENARA_AUDIO", "alsa", 1);
        PLAYVX_SetLogConfig(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
    }
    void TearDown() override
    {
        // Captures are closed and ports freed while the capture module and the engine are still
        // up. Results are not checked, because many tests have already closed their capture or
        // never started the module.
        for (int n : m_anPort) {
            PLAYVX_CloseCaptureAudio(n);
            PLAYVX_FreePort(n);
        }
        VXAC_Cleanup();
        PLAYVX_Cleanup();
        unsetenv("ALSA_CONFIG_PATH");
        unsetenv("SCENARA_AUDIO");
    }
    int Port()
    {
        int nPort = -1;
        EXPECT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        // Remembered so that TearDown frees it even when an assertion ends the test early.
        m_anPort.push_back(nPort);
        return nPort;
    }
    static CVXDevProxy *Own(int nPort)
    {
        IDevProxy *p = nullptr;
        EXPECT_EQ(1, CheckDecoder(&p, nPort));
        // Gives null when the port belongs to another kind of proxy.
        return dynamic_cast<CVXDevProxy *>(p);
    }

    static std::string s_strDir;
    std::vector<int> m_anPort;
};
std::string ProxyCapture::s_strDir;

}  // namespace

// Before any port of the process has opened capture, mute and volume are
// not supported (its own process under ctest: the flag is never cleared).
class ProxyCaptureFirst : public ProxyCapture {};

TEST_F(ProxyCaptureFirst, MuteAndVolumeBeforeAnyCapture)
{
    const int nPort = Port();
    ASSERT_EQ(0, VXAC_Startup());
    // The module is started but nothing has been opened. The code 34 is the return value itself,
    // not something to fetch with PLAYVX_GetLastError.
    EXPECT_EQ(34, PLAYVX_SetAudCapMute(nPort, 1));
    EXPECT_EQ(34, PLAYVX_SetAudCapVolume(nPort, 100));
    EXPECT_EQ(34, Own(nPort)->SetAudioCapProcess(1, 3, 1, 1, 1, 0));
}

// The tone recorded through the file plug-in comes out of the user's A-law
// frames as ffmpeg decodes them; the dump's sizes add up to its data.
TEST_F(ProxyCapture, RecordedToneReachesTheCallbackAndTheDump)
{
    const int nPort = Port();
    ASSERT_EQ(0, VXAC_Startup());
    CVXDevProxy *pOwn = Own(nPort);
    ASSERT_NE(nullptr, pOwn);
    // Switched on before the capture opens, so the dump starts with the first frame.
    ASSERT_EQ(0, pOwn->Dumps().Switch(RDX_DUMP_CAPTURE, (s_strDir + "/cap").c_str(), 1, 0, 0));
    TCapFrames tFrames;
    __tVXFrameInfo tParam = AlawParam();
    ASSERT_EQ(1, PLAYVX_OpenCaptureAudio(nPort, TCapFrames::On, &tParam, &tFrames));
    // Suppression and gain would work on a steady tone as on noise.
    EXPECT_EQ(1, PLAYVX_SetAudCapProcess(nPort, 0, 1, 0, 3, 1));
    ASSERT_TRUE(WaitFor([&] { return tFrames.Count() >= 100; }));
    ASSERT_EQ(1, PLAYVX_CloseCaptureAudio(nPort));
    const std::string strData = pOwn->Dumps().FilePath(RDX_DUMP_CAPTURE);
    pOwn->Dumps().Switch(RDX_DUMP_CAPTURE, nullptr, 0, 0, 0);

    std::vector<uint8_t> aby;
    const std::vector<std::vector<uint8_t>> aaby = tFrames.Copy();
    // Leaves out the start and the end of the recording. Frames 10 to 89 at 240 bytes are 19200
    // A-law samples, or 2.4 seconds at 8000 Hz.
    for (size_t i = 10; i < aaby.size() && i < 90; i++) {
        aby.insert(aby.end(), aaby[i].begin(), aaby[i].end());
    }
    ASSERT_TRUE(AudWriteFile(s_strDir + "/cap.alaw", aby));
    ASSERT_EQ("", RunTool("ffmpeg -nostdin -v error -y -f alaw -ar 8000 -ac 1 -i '" + s_strDir +
                          "/cap.alaw' -f s16le '" + s_strDir + "/cap.s16' 2>&1"));
    EXPECT_NEAR(1000.0, AudSoxFrequency(s_strDir + "/cap.s16", 8000, 1), 30.0);

    const std::vector<uint8_t> abyDump = AudReadFile(strData);
    const std::vector<uint8_t> abyTxt = AudReadFile(strData + ".txt");
    long nSum = 0;
    for (const char *sz = reinterpret_cast<const char *>(abyTxt.data()), *szEnd = sz + abyTxt.size(); sz < szEnd;) {
        char *szNext = nullptr;
        nSum += strtol(sz, &szNext, 10);
        if (szNext == sz) {
            break;
        }
        sz = szNext;
    }
    // Without this an empty dump would pass the next check as 0 == 0.
    EXPECT_GT(abyDump.size(), 0u);
    EXPECT_EQ((long)abyDump.size(), nSum);
}

// The mixer: on and empty, frames pass unchanged; a mixed-type frame of the
// port's audio input goes into exactly one captured frame, payload only; a
// frame of another type goes into none.
TEST_F(ProxyCapture, MixerFrameIsAppendedOnce)
{
    const int nPort = Port();
    ASSERT_EQ(0, VXAC_Startup());
    ASSERT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 1 << 20));
    ASSERT_EQ(1, PLAYVX_EnableMixerAudio(nPort, 1));
    TCapFrames tFrames;
    __tVXFrameInfo tParam = AlawParam();
    ASSERT_EQ(1, PLAYVX_OpenCaptureAudio(nPort, TCapFrames::On, &tParam, &tFrames));
    // These frames arrive with the mixer on and nothing queued; the loop at the end requires them
    // to have the plain size.
    ASSERT_TRUE(WaitFor([&] { return tFrames.Count() >= 20; }));

    std::vector<uint8_t> abyMixed(100);
    for (size_t i = 0; i < abyMixed.size(); i++) {
        // 100 different values, wrapping to 0 at i = 96, so a shifted or cut payload cannot
        // compare equal.
        abyMixed[i] = (uint8_t)(0xA0 + i);
    }
    auto Input = [&](uint8_t byType, uint32_t dwId) {
        tagRawData r{};
        r.pData = abyMixed.data();
        r.dwDataSize = (uint32_t)abyMixed.size();
        r.byMediaType = byType;
        r.dwFrameID = dwId;
        r.byFrameType = 1;
        r.wWidth = 8000;
        r.wHeight = 16;
        PLAYVX_InputAudioData(nPort, &r);
    };
    // Type 8 is the type the capture was opened with. The 20 further frames give it time to be
    // taken up, and would also show it if it were added twice.
    Input(8, 1);
    size_t nAt = tFrames.Count();
    ASSERT_TRUE(WaitFor([&] { return tFrames.Count() >= nAt + 20; }));
    // Type 5 differs from the capture's type; if it were mixed in, a second grown frame would turn
    // up below.
    Input(5, 2);
    nAt = tFrames.Count();
    ASSERT_TRUE(WaitFor([&] { return tFrames.Count() >= nAt + 20; }));
    ASSERT_EQ(1, PLAYVX_CloseCaptureAudio(nPort));

    int nGrown = 0;
    for (const std::vector<uint8_t> &a : tFrames.Copy()) {
        // 30 ms at 8000 samples a second and one byte each make 240. The one grown frame has 240 +
        // 100 = 340 bytes, with the mixed payload after the captured samples.
        if (a.size() == 240) {
            continue;
        }
        nGrown++;
        ASSERT_EQ(340u, a.size());
        EXPECT_TRUE(std::equal(abyMixed.begin(), abyMixed.end(), a.begin() + 240));
    }
    EXPECT_EQ(1, nGrown);
    // Neither input is left waiting in the port's queue.
    EXPECT_EQ(0u, Own(nPort)->MixerBuf().GetFrameNums());
}

TEST_F(ProxyCapture, CaptureCallRules)
{
    const int nPort = Port();
    const int nSecond = Port();
    TCapFrames tFrames;
    __tVXFrameInfo tParam = AlawParam();
    int nValue = -1;
    EXPECT_EQ(34, PLAYVX_GetAudCapMute(nPort, &nValue)) << "no capture open";
    EXPECT_EQ(34, PLAYVX_SetAudCapProcess(nPort, 1, 1, 1, 3, 1));
    EXPECT_EQ(1, PLAYVX_CloseCaptureAudio(nPort)) << "closing when none is open";
    // The capture module is not started.
    EXPECT_EQ(0, PLAYVX_OpenCaptureAudio(nPort, TCapFrames::On, &tParam, &tFrames));
    // Opening answers 0 and leaves the reason in PLAYVX_GetLastError, while PLAYVX_GetAudCapMute
    // returns its code directly.
    EXPECT_EQ(4013, PLAYVX_GetLastError(nPort));
    EXPECT_EQ(0, PLAYVX_OpenCaptureAudio(nPort, TCapFrames::On, nullptr, &tFrames)) << "a null record";

    ASSERT_EQ(0, VXAC_Startup());
    ASSERT_EQ(1, PLAYVX_OpenCaptureAudio(nPort, TCapFrames::On, &tParam, &tFrames));
    EXPECT_EQ(0, PLAYVX_OpenCaptureAudio(nPort, TCapFrames::On, &tParam, &tFrames));
    EXPECT_EQ(34, PLAYVX_GetLastError(nPort)) << "a second capture on one port";
    // Set through one port and read through the other: mute and volume belong to the one shared
    // capture, not to the port that opened it.
    EXPECT_EQ(1, PLAYVX_SetAudCapMute(nSecond, 1));
    EXPECT_EQ(1, PLAYVX_GetAudCapMute(nPort, &nValue));
    EXPECT_EQ(1, nValue);
    EXPECT_EQ(1, PLAYVX_SetAudCapVolume(nPort, 128));
    EXPECT_EQ(1, PLAYVX_GetAudCapVolume(nSecond, &nValue));
    EXPECT_EQ(128, nValue);
    EXPECT_EQ(1, PLAYVX_SetAudCapProcess(nPort, 0, 2, 1, 4, 0));
    // Points at the live stream settings, so the same pointer shows the new values after the
    // second call below.
    const TACStream *pt = ACMgrStream(0);
    EXPECT_EQ((std::vector<int>{0, 2, 1, 4, 0}),
              (std::vector<int>{pt->bSpeOn, pt->nSpeLevel, pt->bAgcOn, pt->nAgcLevel, pt->bAecOn}));
    // The proxy's own method takes gain before suppression, whereas PLAYVX_SetAudCapProcess takes
    // suppression first. Levels 3 and 1 differ so that a swap would show.
    EXPECT_EQ(1, Own(nPort)->SetAudioCapProcess(1, 3, 1, 1, 1, 1));
    EXPECT_EQ((std::vector<int>{1, 3, 1, 1, 1, 1}), (std::vector<int>{pt->bAgcOn, pt->nAgcLevel, pt->bSpeOn,
                                                                      pt->nSpeLevel, pt->bAecOn, pt->bSavePcm}));

    // The module is stopped under an open capture. The port still holds it, so closing answers 0
    // until the module runs again; the close after the restart succeeds and clears it.
    ASSERT_EQ(0, VXAC_Cleanup());
    EXPECT_EQ(4013, PLAYVX_GetAudCapMute(nPort, &nValue));
    EXPECT_EQ(0, PLAYVX_SetAudCapMute(nPort, 0));
    EXPECT_EQ(4013, PLAYVX_GetLastError(nPort));
    EXPECT_EQ(0, PLAYVX_SetAudCapProcess(nPort, 1, 1, 1, 3, 1));
    EXPECT_EQ(0, PLAYVX_CloseCaptureAudio(nPort));
    ASSERT_EQ(0, VXAC_Startup());
    EXPECT_EQ(1, PLAYVX_CloseCaptureAudio(nPort));
    EXPECT_EQ(34, PLAYVX_GetAudCapMute(nPort, &nValue)) << "no capture open any more";
}

// A port of another owner: the capture calls answer 0 and never reach it.
TEST_F(ProxyCapture, OtherKindsGetNothing)
{
    CRecordingProxy tOther;
    // This port is not put in m_anPort, so the test has to unregister it itself before tOther goes
    // out of scope.
    const int nPort = PlayPortRegister(&tOther);
    ASSERT_GE(nPort, 0);
    ASSERT_EQ(0, VXAC_Startup());
    TCapFrames tFrames;
    __tVXFrameInfo tParam = AlawParam();
    int nValue = -1;
    EXPECT_EQ(0, PLAYVX_OpenCaptureAudio(nPort, TCapFrames::On, &tParam, &tFrames));
    EXPECT_EQ(0, PLAYVX_OpenCaptureAudioEx(nPort, TCapFrames::On, &tParam, &tFrames, "", ""));
    EXPECT_EQ(0, PLAYVX_CloseCaptureAudio(nPort));
    EXPECT_EQ(0, PLAYVX_SetAudCapMute(nPort, 1));
    EXPECT_EQ(0, PLAYVX_SetAudCapVolume(nPort, 1));
    EXPECT_EQ(0, PLAYVX_GetAudCapMute(nPort, &nValue));
    EXPECT_EQ(0, PLAYVX_GetAudCapVolume(nPort, &nValue));
    EXPECT_EQ(0, PLAYVX_SetAudCapProcess(nPort, 1, 1, 1, 1, 1));
    EXPECT_EQ(0, ACMgrIsOpen());
    // The getters must leave the caller's variable alone when they answer 0.
    EXPECT_EQ(-1, nValue);
    EXPECT_TRUE(tOther.Take().empty());
    PlayPortUnregister(&tOther);
}

// Freeing a port with capture open ends its capture thread.
TEST_F(ProxyCapture, FreeingThePortClosesItsCapture)
{
    const int nPort = Port();
    ASSERT_EQ(0, VXAC_Startup());
    TCapFrames tFrames;
    __tVXFrameInfo tParam = AlawParam();
    // Counted after the module and the port exist, so the difference is what opening the capture
    // adds.
    const int nBefore = CountThreads();
    ASSERT_EQ(1, PLAYVX_OpenCaptureAudioEx(nPort, TCapFrames::On, &tParam, &tFrames, "default", "default"));
    ASSERT_TRUE(WaitFor([&] { return tFrames.Count() >= 5; }));
    EXPECT_GT(CountThreads(), nBefore);
    PLAYVX_FreePort(nPort);
    // The number is already freed; leaving it in the list would make TearDown close and free it
    // again.
    m_anPort.clear();
    EXPECT_EQ(0, ACMgrIsOpen());
    EXPECT_LE(CountThreads(), nBefore);
    const size_t nAt = tFrames.Count();
    // Longer than one 30 ms frame, so a capture thread still running would have added to the
    // count.
    usleep(50000);
    EXPECT_EQ(nAt, tFrames.Count());
}
