// The capture module's exported calls and its manager: the start-up rules,
// the checks and completion of the encoder parameters, the bitrate table,
// the processing switches, mute and scale. The devices are the file
// back-end's, held still by a clock that does not move.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "accodecs.h"
#include "audio/capture/vxacapi.h"
#include "audio/encode/vxaeapi.h"
#include "core/api/rdxengine.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"

namespace {

// Installed with AudDevSetClock for the whole AcMgr suite. Because the answer is the same at each
// call, no device time passes however long a test takes, and the results depend on the open calls
// alone.
uint64_t StillClock()
{
    return 5000;
}

// An empty callback that stands in wherever a valid one is needed, since a null callback is
// refused with VXAC_ERR_NULL (see NullArguments).
void NoFrames(__tVXFrameInfo *, void *) {}

// The record's picture fields carry audio values here: wHeight holds the sample rate, wWidth the
// bits per sample and wFrameRate the channel count. A frame length or bitrate of 0 leaves the
// choice to the module, so Param(9, 16000) opens with frames of 1152 bytes.
TACEncParam Param(uint32_t dwMedia, uint16_t wRate, uint32_t dwLen = 0, uint16_t wBitrate = 0, uint16_t wBits = 16,
                  uint16_t wChannels = 1)
{
    TACEncParam t;
    memset(&t, 0, sizeof(t));
    t.dwPicFormat = dwMedia;
    t.wHeight = wRate;
    t.dwDataLen = dwLen;
    t.wAudBitrate = wBitrate;
    t.wWidth = wBits;
    t.wFrameRate = wChannels;
    return t;
}

// Before start-up: nothing but the start-up and the version text answers.
TEST(AcBeforeStartup, EveryCallAnswersNotStarted)
{
    ASSERT_EQ(0, VXAC_IsStarted());
    TACEncParam t = Param(8, 8000);
    // Starts at -1 so that the check after the loop can tell that the refused open wrote no
    // handle.
    int nHandle = -1;
    // Each call is wrapped in a lambda so that it runs inside the loop, with its name at hand for
    // a failure message. The open captures t and nHandle by reference, so both must outlive the
    // table.
    const std::vector<std::pair<const char *, std::function<int()>>> atCall = {
        {"Cleanup", [] { return VXAC_Cleanup(); }},
        {"OpenAudioRecord", [&] { return VXAC_OpenAudioRecord(NoFrames, &t, nullptr, &nHandle, "", ""); }},
        {"CloseAudioRecord", [] { return VXAC_CloseAudioRecord(); }},
        {"SetAudioCapProcess", [] { return VXAC_SetAudioCapProcess(1, 3, 1, 1, 1, 0); }},
        {"SetAudioCapMute", [] { return VXAC_SetAudioCapMute(1); }},
        {"GetAudioCapMute", [] { return VXAC_GetAudioCapMute(); }},
        {"SetAudioCapVolume", [] { return VXAC_SetAudioCapVolume(3); }},
        {"GetAudioCapVolume", [] { return VXAC_GetAudioCapVolume(); }},
        {"SetAudioRecScaling", [] { return VXAC_SetAudioRecScaling(); }},
    };
    for (const auto &tCall : atCall) {
        EXPECT_EQ(VXAC_ERR_NOT_STARTED, tCall.second()) << tCall.first;
    }
    EXPECT_EQ(-1, nHandle);
    // The module functions shared with the other audio modules.
    EXPECT_EQ(34, VXAC_GetAudioRecScaling());
    EXPECT_EQ(0x10000, VXAC_GetVersion());
    char ach[64] = {};
    int nLen = 0;
    EXPECT_EQ(0x10000, VXAC_GetVersionEx(ach, &nLen));
    // The string is cut by nLen and not by a terminator, so this also checks the reported length:
    // it matches only when nLen is 30.
    EXPECT_EQ("vxaudiocapture 0.1.0 3902 4293", std::string(ach, (size_t)nLen));
}

// The module is started once for the suite, and each test only opens and closes streams. A test
// that stops the module must therefore start it again before it ends. The folder name is static
// because the static set-up and tear-down share it.
class AcMgr : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AcStartCodecs();
        // mkdtemp replaces the X characters in place, so the template has to be a writable array.
        char ach[] = "/tmp/acmgr_test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_strDir = ach;
        setenv("SCENARA_AUDIO", ("file:" + s_strDir).c_str(), 1);
        AudDevSetClock(StillClock);
        ASSERT_EQ(0, VXAC_Startup());
    }
    static void TearDownTestSuite()
    {
        // The close has to come before the cleanup: a stopped module refuses it and the stream
        // would keep running. The clock, the codecs and the folder go only after that.
        VXAC_CloseAudioRecord();
        VXAC_Cleanup();
        AudDevSetClock(nullptr);
        AcStopCodecs();
        RunTool("rm -rf '" + s_strDir + "'");
    }
    // Also runs after a failed assertion, so a stream left open does not reach the next test.
    void TearDown() override { VXAC_CloseAudioRecord(); }

    // Opens through the exported call and checks the handle on the way: 0 for the stream on
    // success, still -1 after a refusal. The call may write to the record at pt.
    static int Open(TACEncParam *pt)
    {
        int nHandle = -1;
        const int nRet = VXAC_OpenAudioRecord(NoFrames, pt, nullptr, &nHandle, "", "");
        EXPECT_EQ(nRet == 0 ? 0 : -1, nHandle);
        return nRet;
    }
    static std::string s_strDir;
};
std::string AcMgr::s_strDir;

TEST_F(AcMgr, StartupTwiceAndTheDumpFolder)
{
    EXPECT_EQ(VXAC_ERR_STARTED, VXAC_Startup());
    EXPECT_EQ(RdxModuleDir(), ACDumpDir());
    // Without this, two empty strings would satisfy the comparison above.
    EXPECT_FALSE(ACDumpDir().empty());
}

TEST_F(AcMgr, NullArguments)
{
    TACEncParam t = Param(8, 8000);
    // Each of these three calls has one wrong argument, so the code that comes back belongs to
    // that argument. The null context is passed in the accepted call too.
    EXPECT_EQ(VXAC_ERR_NULL_HANDLE, ACMgrOpenAudioRecord(nullptr, NoFrames, &t, nullptr, "", ""));
    int nHandle = -1;
    EXPECT_EQ(VXAC_ERR_NULL, ACMgrOpenAudioRecord(&nHandle, nullptr, &t, nullptr, "", ""));
    EXPECT_EQ(VXAC_ERR_NULL, ACMgrOpenAudioRecord(&nHandle, NoFrames, nullptr, nullptr, "", ""));
    // The exported call may go without a handle.
    EXPECT_EQ(0, VXAC_OpenAudioRecord(NoFrames, &t, nullptr, nullptr, "", ""));
}

// What each record opens with, or why it is refused.
TEST_F(AcMgr, CompletionAndChecks)
{
    // The last three fields are compared only when nResult is 0; refused rows fill them with
    // zeros.
    struct TCase {
        const char *szName;
        TACEncParam tParam;
        int nResult;
        uint32_t dwFrameLen;
        uint32_t dwRate;
        uint16_t wChannels;
    };
    // Lengths are bytes of 16-bit PCM before encoding. 10 ms at 16 kHz is 160 samples or 320
    // bytes; PCMA's 480 bytes are 30 ms at 8 kHz; AAC-LC's 2048 are 1024 samples, doubled for
    // stereo. A PCM length of 40000 is replaced by the 10 ms default, while 3200 bytes at 8 kHz
    // (200 ms) is refused and 1600 (100 ms) passes. 22050 Hz turns into a rate that depends on the
    // codec, and three channels drop to two or one.
    const TCase atCase[] = {
        {"G.722 frame length 0", Param(9, 16000), 0, 1152, 16000, 1},
        {"PCM 10 ms at 16 kHz", Param(255, 16000), 0, 320, 16000, 1},
        {"PCM above 32768 bytes", Param(255, 8000, 40000), 0, 160, 8000, 1},
        {"PCMA bitrate 6300", Param(8, 8000, 0, 6300), VXAC_ERR_PARAM, 0, 0, 0},
        {"PCMA bitrate 0", Param(8, 8000, 0, 0), 0, 480, 8000, 1},
        {"24000 Hz", Param(8, 24000), VXAC_ERR_PARAM, 0, 0, 0},
        {"12000 Hz", Param(255, 12000), VXAC_ERR_PARAM, 0, 0, 0},
        {"22050 Hz PCMA", Param(8, 22050), 0, 480, 8000, 1},
        {"22050 Hz AAC-LC", Param(102, 22050), 0, 2048, 32000, 1},
        {"22050 Hz G.722", Param(9, 22050), 0, 1152, 16000, 1},
        {"AAC-LC stereo", Param(102, 48000, 0, 0, 16, 2), 0, 4096, 48000, 2},
        {"three channels AAC-LC", Param(102, 16000, 0, 0, 16, 3), 0, 4096, 16000, 2},
        {"three channels PCMA", Param(8, 8000, 0, 0, 16, 3), 0, 480, 8000, 1},
        {"Opus at 48000 Hz", Param(117, 48000), 0, 1920, 48000, 1},
        {"PCM 200 ms", Param(255, 8000, 3200), VXAC_ERR_PARAM, 0, 0, 0},
        {"PCM 100 ms", Param(255, 8000, 1600), 0, 1600, 8000, 1},
        {"PCM half a sample", Param(255, 16000, 321), VXAC_ERR_PARAM, 0, 0, 0},
        {"unknown media type keeps its length", Param(77, 16000, 640), 0, 640, 16000, 1},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        // The open takes a writable record and may change its bit width, so it gets a copy of the
        // constant row.
        TACEncParam tParam = t.tParam;
        ASSERT_EQ(t.nResult, Open(&tParam));
        EXPECT_EQ(t.nResult == 0 ? 1 : 0, ACMgrIsOpen());
        if (t.nResult == 0) {
            const TACStream *pt = ACMgrStream(0);
            EXPECT_EQ(t.dwFrameLen, pt->dwEncFrameLen);
            EXPECT_EQ(t.dwRate, pt->dwEncRate);
            EXPECT_EQ(t.wChannels, pt->wEncChannels);
            EXPECT_EQ(16, pt->wEncBits);
            // PCM goes out without an encoder and leaves the index negative. The unknown media
            // type 77 still gets an index.
            EXPECT_EQ(t.tParam.dwPicFormat != AC_MEDIA_PCM, pt->nEncIndex >= 0);
        }
        // Closing after each row makes the open check of a refused row meaningful: it expects 0,
        // which a stream left from the row before would spoil.
        VXAC_CloseAudioRecord();
        EXPECT_EQ(0, ACMgrIsOpen());
    }
}

// The rate is refused before anything else is looked at; another bit width
// comes back as 16 in the caller's record, the channel count as it was.
TEST_F(AcMgr, CallersRecord)
{
    TACEncParam t = Param(8, 24000, 0, 0, 8, 2);
    EXPECT_EQ(VXAC_ERR_PARAM, Open(&t));
    // Still 8: the refusal came before the width was rewritten.
    EXPECT_EQ(8, t.wWidth);
    t = Param(8, 8000, 0, 0, 8, 2);
    EXPECT_EQ(0, Open(&t));
    EXPECT_EQ(16, t.wWidth);
    EXPECT_EQ(2, t.wFrameRate);
    EXPECT_EQ(0u, t.dwDataLen) << "the completion works on a copy";
}

TEST_F(AcMgr, BitrateTable)
{
    struct TCase {
        uint32_t dwMedia;
        uint16_t wRate;
        std::vector<uint16_t> awFits;
        std::vector<uint16_t> awRefused;
    };
    // The values fit units of 10 bit/s: 6400 for PCMA is 64 kbit/s, and Opus runs from 600 to
    // 51000, both ends included, which is 6 to 510 kbit/s. For media 102 the fit depends on the
    // rate, as 4800 passes at 16000 Hz but not at 32000 Hz, where 7200 does.
    const TCase atCase[] = {
        {0, 8000, {6400}, {6300, 6500}},
        {8, 8000, {6400}, {3200}},
        {5, 8000, {4000}, {3200}},
        {9, 16000, {6400}, {4800}},
        {15, 8000, {1600}, {2400}},
        {98, 32000, {2400, 3200, 4800}, {6400}},
        {102, 16000, {4800}, {7200}},
        {102, 32000, {7200}, {4800}},
        {102, 48000, {12800}, {7200}},
        {102, 44100, {1234, 9999}, {}},
        {105, 8000, {475, 515, 590, 670, 740, 795, 1020, 1220}, {480, 1200}},
        {112, 8000, {1600}, {2400}},
        {113, 8000, {2400}, {1600}},
        {114, 8000, {3200}, {4000}},
        {115, 8000, {4000}, {3200}},
        {117, 16000, {600, 51000, 2400}, {599, 51001}},
        {255, 16000, {1, 65535}, {}},
    };
    for (const TCase &t : atCase) {
        for (uint16_t w : t.awFits) {
            // Nothing closes the stream between values, so for media 98 the open with 3200 meets
            // the stream that 2400 left running.
            TACEncParam tParam = Param(t.dwMedia, t.wRate, 0, w);
            EXPECT_EQ(0, Open(&tParam)) << "media " << t.dwMedia << " bitrate " << w;
            EXPECT_EQ(w, ACMgrStream(0)->wEncBitrate);
        }
        for (uint16_t w : t.awRefused) {
            TACEncParam tParam = Param(t.dwMedia, t.wRate, 0, w);
            EXPECT_EQ(VXAC_ERR_PARAM, Open(&tParam)) << "media " << t.dwMedia << " bitrate " << w;
        }
    }
}

// The switches go to the stream by name, and every open puts back the
// defaults, the mute flag and the scale.
TEST_F(AcMgr, SwitchesMuteAndScale)
{
    // The first argument picks the stream. Here 2 and -1 are out of range, while 0 and 1 are
    // accepted.
    EXPECT_EQ(VXAC_ERR_STREAM, ACMgrSetAudioCapProcess(2, 1, 0, 4, 0, 2, 0));
    EXPECT_EQ(VXAC_ERR_STREAM, ACMgrSetAudioCapProcess(-1, 1, 0, 4, 0, 2, 0));
    TACEncParam t = Param(8, 8000);
    ASSERT_EQ(0, Open(&t));
    const TACStream *pt = ACMgrStream(0);
    // Reads the stream afresh at each call through the pointer taken after the first open. The
    // last three entries are the dump flags of the processing stages, which follow bSavePcm.
    auto Switches = [pt] {
        return std::vector<int>{pt->bAgcOn, pt->nAgcLevel, pt->bSpeOn, pt->nSpeLevel, pt->bAecOn, pt->bSavePcm,
                                pt->tSpe.m_bDump, pt->tAgc.m_bDump, pt->tAec.m_bDump};
    };
    EXPECT_EQ((std::vector<int>{1, 3, 1, 1, 1, 0, 0, 0, 0}), Switches());
    // Each value differs from its default, so a switch that is not passed on shows up in the next
    // comparison.
    EXPECT_EQ(0, VXAC_SetAudioCapProcess(0, 4, 0, 2, 0, 1));
    EXPECT_EQ((std::vector<int>{0, 4, 0, 2, 0, 1, 1, 1, 1}), Switches());
    EXPECT_EQ(0, ACMgrSetAudioCapProcess(1, 0, 1, 1, 1, 3, 1));
    EXPECT_EQ((std::vector<int>{0, 4, 0, 2, 0, 1, 1, 1, 1}), Switches()) << "stream 1 is another";
    EXPECT_EQ(0, VXAC_SetAudioCapMute(1));
    EXPECT_EQ(1, VXAC_GetAudioCapMute());
    EXPECT_EQ(0, VXAC_SetAudioCapVolume(128));
    EXPECT_EQ(128, VXAC_GetAudioCapVolume());
    EXPECT_EQ(0, VXAC_SetAudioRecScaling());
    EXPECT_EQ(34, VXAC_GetAudioRecScaling());

    // Opens over the running stream, with the switches, mute flag and scale all changed, so the
    // values below can only come from the open itself.
    ASSERT_EQ(0, Open(&t));
    EXPECT_EQ((std::vector<int>{1, 3, 1, 1, 1, 0, 0, 0, 0}), Switches());
    EXPECT_EQ(0, VXAC_GetAudioCapMute());
    EXPECT_EQ(255, VXAC_GetAudioCapVolume());
}

// Stopping the module leaves the stream running; the calls answer 4013
// until the next start-up.
TEST_F(AcMgr, CleanupLeavesTheStreamRunning)
{
    TACEncParam t = Param(255, 16000);
    ASSERT_EQ(0, Open(&t));
    ASSERT_EQ(0, VXAC_Cleanup());
    // The manager's own functions still answer while the exported calls are refused, which lets
    // the test look at the stream of a stopped module.
    EXPECT_EQ(1, ACMgrIsOpen());
    EXPECT_NE(nullptr, ACMgrStream(0)->hThread);
    EXPECT_EQ(VXAC_ERR_NOT_STARTED, VXAC_CloseAudioRecord());
    // The new start-up must keep the running stream, so that the close can reach it and end its
    // thread. The tests that follow and the suite's tear-down also need the module started.
    ASSERT_EQ(0, VXAC_Startup());
    EXPECT_EQ(0, VXAC_CloseAudioRecord());
    EXPECT_EQ(nullptr, ACMgrStream(0)->hThread);
}

// The engine's start-up gives the module its dump folder but does not start it.
TEST(AcEngineStart, EngineStartLeavesTheModuleStopped)
{
    // This start-up reports success with 1, where VXAC_Startup answers 0.
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_EQ(0, VXAC_IsStarted());
    EXPECT_EQ(VXAC_ERR_NOT_STARTED, VXAC_GetAudioCapMute());
    EXPECT_EQ(RdxModuleDir(), ACDumpDir());
    PLAYVX_Cleanup();
    EXPECT_EQ(VXAC_ERR_NOT_STARTED, VXAC_GetAudioCapVolume());
}

} // namespace
