// Output volume and audio decoding through NET_ against the demo recorder and its camera mode:
// requests against hand-written expectations and xmllint, the path per output, the volume read back
// from what the recorder keeps, the answer's odd forms, the outputs without a path, and the log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "netsdklive.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Sets a value through one call, compares the request that went out, and reads the value back
// through the matching getter, so both directions are checked against what the recorder really
// stored. Where a special answer is needed, VolumeDoc builds it and the suite's Answer puts it in
// place of the recorder's own. Output variables are filled with a marker beforehand, because the
// calls differ in what they leave behind on failure. Camera sessions need the device kind changed
// before the login, which CameraSession takes care of.
const char kVolGetVga[] = "/nvrcgi/echo/Aud/Dec/Get/VGA/1";
const char kDecStartPath[] = "/nvrcgi/echo/Aud/Decode/Start";
const char kDecStopPath[] = "/nvrcgi/echo/Aud/Decode/Stop";

// Both members start as 0x5A5A5A5A, so a test can tell a record that was never written from one
// that was cleared to zero.
TNetVolume DirtyVolume()
{
    TNetVolume t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

// The root name is a parameter so that a test can send good contents under the wrong root.
std::string VolumeDoc(const std::string &strRoot, const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + strRoot + ">" + strInner + "</" + strRoot + ">\n";
}

// Supplies the request checks that the tests below share; each check empties the recorder's log
// first, so the login is not counted.
class LiveAudioRecorder : public CSdkCallSuite {
protected:
    void TearDown() override
    {
        EndSessions();
        CSdkCallSuite::TearDown();
    }

    // The request element of the one request to strPath that fnCall sent (its body checked by xmllint).
    std::string SentTo(const std::string &strPath, const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall()) << strPath;
        const nlohmann::json tReq = Only(strPath);
        // The whole body is checked here, not just the request element, because a getter sends no
        // request element and Request then returns an empty string.
        EXPECT_TRUE(WellFormed(Body(tReq))) << Body(tReq);
        return Request(tReq);
    }
    // Checks the result code itself and returns whether the log stayed empty, so callers have to
    // test the returned value too.
    bool NothingSent(const std::function<int()> &fnCall, int nWant)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall());
        return s_pRec->Requests().empty();
    }
    u32 CameraSession()
    {
        // Must precede the login, so that the session is opened against a camera.
        EXPECT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
        return Login();
    }
};

// ---- volume ---------------------------------------------------------------------------------------

TEST_F(LiveAudioRecorder, VolumeRequestsAndTheirReadBackPerOutput)
{
    const u32 dwHandle = Login();
    // Each case holds the output, its path ending, the volume to set, the request expected and the
    // volume read back. In the first case mute is on, so the 80 is never sent and the recorder
    // still reports its 50. Any mute value other than zero means muted: 7 goes out as true and
    // reads back as 1. A volume of -5 passes in both directions without being clamped.
    struct {
        u32 eOutput;
        const char *pszSuffix;
        TNetVolume tSet;
        std::string strWant;
        TNetVolume tRead;
    } const atCases[] = {
        // muted: no volume goes, the recorder keeps the one it had
        {NET_OUTPUT_VGA, "VGA/1", {1, 80}, "<SetEchoAudDecParamReq>\n\t<Mute>true</Mute>\n</SetEchoAudDecParamReq>\n", {1, 50}},
        {NET_OUTPUT_HDMI1, "HDMI/1", {0, -5},
         "<SetEchoAudDecParamReq>\n\t<Mute>false</Mute>\n\t<Volume>-5</Volume>\n</SetEchoAudDecParamReq>\n", {0, -5}},
        {NET_OUTPUT_HDMI2, "HDMI/2", {7, 3}, "<SetEchoAudDecParamReq>\n\t<Mute>true</Mute>\n</SetEchoAudDecParamReq>\n", {1, 50}},
        {NET_OUTPUT_CVBS, "CVBS/1", {0, 100},
         "<SetEchoAudDecParamReq>\n\t<Mute>false</Mute>\n\t<Volume>100</Volume>\n</SetEchoAudDecParamReq>\n", {0, 100}},
    };
    for (const auto &c : atCases) {
        // Setter and getter share the ending and differ in one path part: VGA/1 gives
        // /nvrcgi/echo/Aud/Dec/Set/VGA/1 and /nvrcgi/echo/Aud/Dec/Get/VGA/1.
        const std::string strSet = std::string("/nvrcgi/echo/Aud/Dec/Set/") + c.pszSuffix;
        EXPECT_EQ(c.strWant, SentTo(strSet, [&] { return NET_SetVolume(dwHandle, c.eOutput, c.tSet); })) << c.pszSuffix;
        TNetVolume tGot = DirtyVolume();
        const std::string strGet = std::string("/nvrcgi/echo/Aud/Dec/Get/") + c.pszSuffix;
        // the reader sends the envelope alone
        EXPECT_EQ("", SentTo(strGet, [&] { return NET_GetVolume(dwHandle, c.eOutput, &tGot); })) << c.pszSuffix;
        EXPECT_EQ(c.tRead.bMute, tGot.bMute) << c.pszSuffix;
        EXPECT_EQ(c.tRead.nVolume, tGot.nVolume) << c.pszSuffix;
    }
}

TEST_F(LiveAudioRecorder, VolumeAnswersReadAsWritten)
{
    const u32 dwHandle = Login();
    // Only the lower-case word true mutes; TRUE reads as not muted and is no error. A missing
    // Volume gives 0, and a wrong root fails with both members cleared, although the answer held
    // usable values.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        TNetVolume tWant;
    } const atCases[] = {
        {"muted", VolumeDoc("GetEchoAudDecParamResp", "<Mute>true</Mute><Volume>30</Volume>"), NET_OK, {1, 30}},
        {"capitals do not mute", VolumeDoc("GetEchoAudDecParamResp", "<Mute>TRUE</Mute><Volume>30</Volume>"), NET_OK, {0, 30}},
        {"no volume", VolumeDoc("GetEchoAudDecParamResp", "<Mute>false</Mute>"), NET_OK, {0, 0}},
        {"wrong root", VolumeDoc("SetEchoAudDecParamReq", "<Mute>true</Mute><Volume>30</Volume>"), ERR_NET_PARSE_FAILED, {0, 0}},
    };
    for (const auto &c : atCases) {
        Answer(kVolGetVga, c.strAnswer);
        // Refilled for each case, so the expected zeros must have been written by this call and
        // are not left over from the one before.
        TNetVolume tGot = DirtyVolume();
        EXPECT_EQ(c.nRet, NET_GetVolume(dwHandle, NET_OUTPUT_VGA, &tGot)) << c.pszName;
        EXPECT_EQ(c.tWant.bMute, tGot.bMute) << c.pszName;
        EXPECT_EQ(c.tWant.nVolume, tGot.nVolume) << c.pszName;
    }
}

// Outputs without a path and a missing record are refused before anything is sent; a camera has one
// audio output whatever the type says.
TEST_F(LiveAudioRecorder, OutputsWithoutAPathAndCameraSessions)
{
    const u32 dwHandle = Login();
    TNetVolume tGot = DirtyVolume();
    EXPECT_TRUE(NothingSent([&] { return NET_GetVolume(dwHandle, NET_OUTPUT_VGA, nullptr); }, ERR_NET_INVALID_PARAM));
    // The list holds both ends of the range and values in between. Getter and setter have to
    // refuse the same types, as they address the same outputs.
    for (u32 eOutput : {0u, 3u, 8u, static_cast<u32>(NET_OUTPUT_BT1120), 0xFFFFFFFFu}) {
        EXPECT_TRUE(NothingSent([&] { return NET_GetVolume(dwHandle, eOutput, &tGot); }, ERR_NET_INVALID_PARAM)) << eOutput;
        EXPECT_TRUE(NothingSent([&] { return NET_SetVolume(dwHandle, eOutput, {0, 10}); }, ERR_NET_INVALID_PARAM)) << eOutput;
    }
    EXPECT_EQ(0x5A5A5A5Au, tGot.bMute);  // untouched
    EndSessions();

    const u32 dwCamera = CameraSession();
    ASSERT_TRUE(s_pRec->ClearLog());
    // Type 8 is refused on a recorder session above but works here, because the camera form does
    // not choose its path by the type.
    for (u32 eOutput : {8u, static_cast<u32>(NET_OUTPUT_CVBS)}) {
        tGot = DirtyVolume();
        EXPECT_EQ(NET_OK, NET_GetVolume(dwCamera, eOutput, &tGot)) << eOutput;
        // Shows that the record was filled in, without tying the test to the volume the camera
        // happens to hold.
        EXPECT_NE(0x5A5A5A5Au, tGot.bMute) << eOutput;
        EXPECT_EQ(NET_OK, NET_SetVolume(dwCamera, eOutput, {0, 40})) << eOutput;
    }
    // Two types with one read and one write each make four requests, all on the same path. The
    // second count proves that nothing else was sent besides them.
    EXPECT_EQ(4u, s_pRec->Requests("/vxsapi/video/volume/1").size());
    EXPECT_EQ(4u, s_pRec->Requests().size());
}

TEST_F(LiveAudioRecorder, VolumeLogLines)
{
    const u32 dwHandle = Login();
    // A fixed answer makes the values in the getter's end line predictable: true is logged as
    // bMute=1, and the volume keeps its sign.
    Answer(kVolGetVga, VolumeDoc("GetEchoAudDecParamResp", "<Mute>true</Mute><Volume>-3</Volume>"));
    TNetVolume tGot = DirtyVolume();
    CaptureStdout();
    // Results are stored and checked after the capture ends, since a failure message printed in
    // between would be swallowed with the log text.
    const int nGet = NET_GetVolume(dwHandle, NET_OUTPUT_VGA, &tGot);
    const int nSet = NET_SetVolume(dwHandle, NET_OUTPUT_HDMI1, {0, 9});
    const int nRefused = NET_GetVolume(dwHandle, 8, &tGot);
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(NET_OK, nGet);
    EXPECT_EQ(NET_OK, nSet);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, nRefused);
    const std::string strHandle = std::to_string(dwHandle);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetVolume] begin, dwHandle=" + strHandle + ", eOutputType=4\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetVolume] end, nRet=0, bMute=1, nVolume=-3\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetVolume] begin, dwHandle=" + strHandle + ", eOutputType=1, bMute=0, nVolume=9\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetVolume] end, nRet=0\n"));
    // The begin line appears even for the refused type 8, so it is written before the output type
    // is checked.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetVolume] begin, dwHandle=" + strHandle + ", eOutputType=8\n"));
    // the refused call ends without an end line: only the first call wrote one
    EXPECT_EQ(strLog.find("[NET_GetVolume] end"), strLog.rfind("[NET_GetVolume] end"));
}

// ---- talk volume ----------------------------------------------------------------------------------

TEST_F(LiveAudioRecorder, TalkVolumeWrittenReadBackAndKeptWithoutAnAnswer)
{
    const u32 dwHandle = Login();
    EXPECT_EQ("<SetEchoAudEncParamReq>\n\t<Volume>-7</Volume>\n</SetEchoAudEncParamReq>\n",
              SentTo("/nvrcgi/echo/Aud/Enc/Set", [&] { return NET_SetCallVolume(dwHandle, -7); }));
    // The 99 is a marker that differs from the -7 just stored, so a getter that wrote nothing
    // would be noticed.
    s32 nVolume = 99;
    EXPECT_EQ("", SentTo("/nvrcgi/echo/Aud/Enc/Get", [&] { return NET_GetCallVolume(dwHandle, &nVolume); }));
    EXPECT_EQ(-7, nVolume);
    // Neither answer supplies a usable volume, yet the first counts as success. In both cases the
    // caller's variable keeps its old value, unlike NET_GetVolume, which clears its record; a
    // caller who needs to notice a missing volume must preset the variable.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
    } const atCases[] = {
        {"no volume", VolumeDoc("GetEchoAudEncParamResp", ""), NET_OK},
        {"wrong root", VolumeDoc("GetEchoAudDecParamResp", "<Volume>3</Volume>"), ERR_NET_PARSE_FAILED},
    };
    for (const auto &c : atCases) {
        Answer("/nvrcgi/echo/Aud/Enc/Get", c.strAnswer);
        // Reset before each case, so that the 99 checked below is this call's doing and not left
        // from the previous one.
        nVolume = 99;
        EXPECT_EQ(c.nRet, NET_GetCallVolume(dwHandle, &nVolume)) << c.pszName;
        EXPECT_EQ(99, nVolume) << c.pszName;  // not cleared
    }
    EXPECT_TRUE(NothingSent([&] { return NET_GetCallVolume(dwHandle, nullptr); }, ERR_NET_INVALID_PARAM));
    CaptureStdout();
    EXPECT_EQ(NET_OK, NET_SetCallVolume(dwHandle, 12));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_SetCallVolume] begin, dwHandle=" + std::to_string(dwHandle) + ", nCallVolume=12\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetCallVolume] end, nRet=0\n"));
}

// ---- audio decoding -------------------------------------------------------------------------------

TEST_F(LiveAudioRecorder, AudioDecodingRequests)
{
    const u32 dwHandle = Login();
    // The members are, in order, the caller type, the channel, the audio channels to hear and the
    // playback task. Type 0 is playback, while 1 and 7 both go out as viewer. The task is sent for
    // playback alone, so the 17 in the second case disappears. Listening value 3 becomes the list
    // "1, 2", and 4 leaves the AudChnID element out.
    struct {
        const char *pszName;
        TNetAudioDecParam tParam;
        std::string strInner;
    } const atCases[] = {
        {"playback, first channel", {0, 2, 1, 17}, "\t<NvrChnID>2</NvrChnID>\n\t<DecCallerType>playrec</DecCallerType>\n"
                                                   "\t<PBTaskID>17</PBTaskID>\n\t<AudChnID>1</AudChnID>\n"},
        {"viewer, second channel", {7, 3, 2, 17}, "\t<NvrChnID>3</NvrChnID>\n\t<DecCallerType>viewer</DecCallerType>\n"
                                                  "\t<AudChnID>2</AudChnID>\n"},
        {"viewer, both", {1, 1, 3, 0}, "\t<NvrChnID>1</NvrChnID>\n\t<DecCallerType>viewer</DecCallerType>\n"
                                       "\t<AudChnID>1, 2</AudChnID>\n"},
        {"viewer, none", {1, 1, 4, 0}, "\t<NvrChnID>1</NvrChnID>\n\t<DecCallerType>viewer</DecCallerType>\n"},
    };
    for (const auto &c : atCases) {
        // Start and stop must describe the decoding with the same children; just the root element
        // and the path differ, so one expected text serves both.
        EXPECT_EQ("<StartEchoAudDecReq>\n" + c.strInner + "</StartEchoAudDecReq>\n",
                  SentTo(kDecStartPath, [&] { return NET_StartAudioDec(dwHandle, c.tParam); }))
            << c.pszName;
        EXPECT_EQ("<StopEchoAudDecReq>\n" + c.strInner + "</StopEchoAudDecReq>\n",
                  SentTo(kDecStopPath, [&] { return NET_StopAudioDec(dwHandle, c.tParam); }))
            << c.pszName;
    }
    // the recorder's own refusal is the call's result
    EXPECT_EQ(201, NET_StartAudioDec(dwHandle, {1, 999, 1, 0}));
    // Channel 2 and listening value 3 are logged as the plain numbers passed in, not as the words
    // or lists that the request carries.
    CaptureStdout();
    EXPECT_EQ(NET_OK, NET_StartAudioDec(dwHandle, {1, 2, 3, 0}));
    EXPECT_EQ(NET_OK, NET_StopAudioDec(dwHandle, {1, 2, 3, 0}));
    const std::string strLog = GetCapturedStdout();
    const std::string strHandle = std::to_string(dwHandle);
    EXPECT_THAT(strLog, HasSubstr("[NET_StartAudioDec] begin, dwHandle=" + strHandle + ", nChnId=2, eAudioListen=3\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_StartAudioDec] end, nRet=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_StopAudioDec] begin, dwHandle=" + strHandle + ", nChnId=2, eAudioListen=3\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_StopAudioDec] end, nRet=0\n"));
}

}  // namespace
