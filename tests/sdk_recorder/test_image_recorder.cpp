// The image calls through NET_ against the demo recorder and its camera mode: each request read by the
// recorder's own reader (it refuses what it cannot read) and checked by xmllint, the answers read back,
// the camera forms of the basic settings, and the log lines of the group calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "netsdkimage.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Spelled exactly as the requests arrive, chnmange included: the recorder's log is looked up by
// these strings, so a tidied spelling would find no request.
const char kGetPath[] = "/nvrcgi/chnmange/GetIspCfg";
const char kSetPath[] = "/nvrcgi/chnmange/SetIspCfg";
const char kCapPath[] = "/nvrcgi/chnmange/GetNvrChnCapList";

class ImageRecorder : public CSdkCallSuite {
protected:
    // Sessions are ended before the base fixture's own teardown runs, so the logins made by a test
    // are closed first.
    void TearDown() override
    {
        EndSessions();
        CSdkCallSuite::TearDown();
    }
    // The one request to strPath that fnCall sent.
    std::string Sent(const std::string &strPath, const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        // The log is emptied before the call, so an earlier request to the same path, such as the
        // Gain Set before the Shutter Set, is not counted with this one.
        EXPECT_TRUE(s_pRec->ClearLog());
        // A wrong result is recorded without leaving the helper, so the request text still comes
        // back and the caller can compare it too.
        EXPECT_EQ(nWant, fnCall()) << strPath;
        const std::string strReq = Request(Only(strPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        return strReq;
    }
    // The kind is switched before the login, so the session is opened against a device already in
    // camera mode. Nothing in the test switches it back, so calls that need recorder answers have
    // to come first.
    u32 CameraLogin()
    {
        EXPECT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
        return Login();
    }
};

TEST_F(ImageRecorder, CapabilityMarksTheRecordersGroups)
{
    const u32 dwHandle = Login();
    // The support flag and the mask start with values the answer must replace: a bSup left at 7
    // would fail the check for 1.
    TNetIspCap tCap = {1, 7, 0x80000000u};
    const std::string strReq = Sent(kCapPath, [&] { return NET_GetIspCap(dwHandle, &tCap); });
    EXPECT_THAT(strReq, HasSubstr("<NvrChnIDs>1</NvrChnIDs>"));
    EXPECT_EQ(1u, tCap.bSup);
    // Compared as a whole, so one group too many in the mask fails just like one too few.
    EXPECT_EQ(static_cast<u32>(NET_ISP_IMAGEPARAM | NET_ISP_GAIN | NET_ISP_IRIS | NET_ISP_SHUTTER | NET_ISP_FREQMODE |
                               NET_ISP_IMAGEENHANCE | NET_ISP_STABLIZER | NET_ISP_COMBINHDR | NET_ISP_DOUBLELENSMODE |
                               NET_ISP_EXPALLAUTO | NET_ISP_PROEXPOSURE | NET_ISP_SCENEMODE | NET_ISP_FOCUS |
                               NET_ISP_WHITEBALANCE | NET_ISP_DAYNIGHTSWITCH | NET_ISP_DENOISE2D | NET_ISP_DENOISE3D |
                               NET_ISP_DYNAMICREGULATE | NET_ISP_FLIPANDPLAYBACK | NET_ISP_INFRARED | NET_ISP_LASER |
                               NET_ISP_LDC | NET_ISP_DEMIST),
              tCap.dwIspCapMask);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIspCap(dwHandle, nullptr));
}

TEST_F(ImageRecorder, GroupsRoundTripThroughTheRecorder)
{
    const u32 dwHandle = Login();
    TNetIspGainCfg tGain = {1, 0, 0, 0, 0};
    const std::string strGet = Sent(kGetPath, [&] { return NET_GetIspGainCfg(dwHandle, &tGain); });
    // The mask names the one group asked for; the text is compared in full, tabs and order
    // included.
    EXPECT_EQ("<GetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<NeedMask>\n\t\t<Gain>true</Gain>\n\t</NeedMask>\n"
              "</GetIspCfgReq>\n",
              strGet);
    // The option field is a mask of the modes offered, here the two lowest bits, while eMode holds
    // the one in use.
    EXPECT_EQ(3u, tGain.dwModeOpt);
    EXPECT_EQ(static_cast<u32>(NET_ISP_MODE_AUTO), tGain.eMode);
    EXPECT_EQ(30, tGain.nGainLevel);
    EXPECT_EQ(80, tGain.nGainMax);

    // Only the mode and the level change. The 80 in the GainMax of the expected request is the
    // value the Get above stored in the record, so the Set relies on that Get.
    tGain.eMode = NET_ISP_MODE_MANUAL;
    tGain.nGainLevel = 44;
    const std::string strSet = Sent(kSetPath, [&] { return NET_SetIspGainCfg(dwHandle, tGain); });
    EXPECT_EQ("<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Gain>\n\t\t<Mode>manual</Mode>\n\t\t<GainLevel>44</GainLevel>\n"
              "\t\t<GainMax>80</GainMax>\n\t</Gain>\n</SetIspCfgReq>\n",
              strSet);
    // A fresh record with zeros, so 44 can only come from the recorder and not from the earlier
    // calls.
    TNetIspGainCfg tBack = {1, 0, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspGainCfg(dwHandle, &tBack));
    EXPECT_EQ(static_cast<u32>(NET_ISP_MODE_MANUAL), tBack.eMode);
    EXPECT_EQ(44, tBack.nGainLevel);

    // a manual shutter sends its fixed time alone, and the recorder keeps it
    TNetIspShutterCfg tShutter;
    memset(&tShutter, 0, sizeof(tShutter));
    tShutter.nChnId = 1;
    ASSERT_EQ(NET_OK, NET_GetIspShutterCfg(dwHandle, &tShutter));
    EXPECT_EQ(static_cast<u32>(NET_SHUTTER_1_1 | NET_SHUTTER_1_10 | 0x40 | 0x100 | NET_SHUTTER_1_100),
              tShutter.dwShutterMinOpt);  // the list ends in 1_8000, tested with a comma for the limit
    // Both lists offer the same times apart from this last one: the level mask is the minimum mask
    // plus the 1_8000 bit.
    EXPECT_EQ(tShutter.dwShutterMinOpt | NET_SHUTTER_1_8000, tShutter.dwShutterLevelOpt);
    // The time in use is the same bit that stands for it in the option mask, 0x40 in both.
    EXPECT_EQ(0x40u, tShutter.eShutterMin);
    // eShutterMin still holds 0x40 from the Get, yet manual mode leaves it out of the request
    // below.
    tShutter.eMode = NET_ISP_MODE_MANUAL;
    tShutter.eShutterLevel = NET_SHUTTER_1_8000;
    const std::string strShutter = Sent(kSetPath, [&] { return NET_SetIspShutterCfg(dwHandle, tShutter); });
    EXPECT_EQ("<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Shutter>\n\t\t<Mode>manual</Mode>\n"
              "\t\t<ShutterLevel>1_8000</ShutterLevel>\n\t</Shutter>\n</SetIspCfgReq>\n",
              strShutter);

    // a word the recorder does not offer is refused by it with its code, passed on as it is
    TNetIspIrisCfg tIris = {1, 0, NET_IRIS_P_AUTO, 1, 2};
    EXPECT_NE(NET_OK, NET_SetIspIrisCfg(dwHandle, tIris));
    TNetIspFreqModeCfg tFreq = {1, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspFreqModeCfg(dwHandle, &tFreq));
    EXPECT_EQ(7u, tFreq.dwModeOpt);
    EXPECT_EQ(static_cast<u32>(NET_FREQ_50HZ), tFreq.eMode);
}

TEST_F(ImageRecorder, MissingGroupAndNullRecord)
{
    const u32 dwHandle = Login();
    TNetIspGainCfg tGain = {1, 0, 0, 5, 6};
    // The canned answer is well-formed but carries Iris instead of the Gain asked for. That counts
    // as a parse failure and the record keeps its preset level of 5.
    Answer(kGetPath, "<GetIspCfgResp><Iris/></GetIspCfgResp>", "GetIspCfgReq");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspGainCfg(dwHandle, &tGain));
    EXPECT_EQ(5, tGain.nGainLevel);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIspGainCfg(dwHandle, nullptr));
    // the basic Get has no record check: its builder refuses
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_GetIspCfg(dwHandle, nullptr));
}

TEST_F(ImageRecorder, BasicSettingsOnRecorderAndCamera)
{
    const u32 dwHandle = Login();
    TNetIspCfg tCfg = {1, 300, 1, 2, 3};
    const std::string strSet = Sent(kSetPath, [&] { return NET_SetIspCfg(dwHandle, tCfg); });
    EXPECT_THAT(strSet, HasSubstr("<ImageParam>\n\t\t<Brightness>300</Brightness>\n\t\t<Contrast>1</Contrast>"));
    TNetIspCfg tBack = {1, 0, 0, 0, 0};
    const std::string strGet = Sent(kGetPath, [&] { return NET_GetIspCfg(dwHandle, &tBack); });
    EXPECT_THAT(strGet, HasSubstr("<NeedMask>\n\t\t<ImageParam>true</ImageParam>\n\t</NeedMask>"));
    EXPECT_EQ(300, tBack.nBrightness);
    EXPECT_EQ(3, tBack.nSharpness);
    // The recorder session is closed before CameraLogin changes the device kind under it.
    EndSessions();

    const u32 dwCamera = CameraLogin();
    // The same null record gives a different code than on the recorder session, where the request
    // builder refused it.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIspCfg(dwCamera, nullptr));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetIspCfg(dwCamera, tCfg));
    EXPECT_TRUE(s_pRec->Requests(kSetPath).empty());
    const std::string strCamera = Body(Only("/vxsapi/image/1/color"));
    // The recorder request carried 300 whole; the camera form carries 300 - 256 = 44, the low byte
    // of the same field.
    EXPECT_THAT(strCamera, HasSubstr("<brightnesslevel>44</brightnesslevel>"));
    // the group calls address the recorder path even on a camera session
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetIspGainCfg tGain = {1, 0, 0, 0, 0};
    // The result is left unchecked, since only the path the request took matters here.
    NET_GetIspGainCfg(dwCamera, &tGain);
    EXPECT_EQ(1u, s_pRec->Requests(kGetPath).size());
    // and so does the capability: a camera answers the recorder's request itself
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetIspCap tCap = {1, 0, 0};
    NET_GetIspCap(dwCamera, &tCap);
    EXPECT_EQ(1u, s_pRec->Requests(kCapPath).size());
}

TEST_F(ImageRecorder, GroupCallsLogUnderTheirLabelAndEndOnlyAfterAPost)
{
    const u32 dwHandle = Login();
    TNetIspFreqModeCfg tFreq = {1, 0, 0};
    CaptureStdout();
    // No session has this handle, so the call stops before posting and writes its begin line but
    // no end line.
    const int nGone = NET_GetIspFreqModeCfg(dwHandle + 1000, &tFreq);
    const std::string strEarly = GetCapturedStdout();
    // Each call is captured on its own, so the lack of an end line in the first text cannot be
    // hidden by the second call's output.
    CaptureStdout();
    const int nOk = NET_SetIspFreqModeCfg(dwHandle, tFreq);
    const std::string strPosted = GetCapturedStdout();
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, nGone);
    EXPECT_EQ(NET_OK, nOk);
    EXPECT_THAT(strEarly, HasSubstr("[NET_GetIspFreqModeCfg] begin, dwHandle=" + std::to_string(dwHandle + 1000)));
    EXPECT_THAT(strEarly, Not(HasSubstr("[NET_GetIspFreqModeCfg] end")));
    EXPECT_THAT(strPosted, HasSubstr("[NET_SetIspFreqModeCfg] begin, dwHandle=" + std::to_string(dwHandle)));
    EXPECT_THAT(strPosted, HasSubstr("[NET_SetIspFreqModeCfg] end, nRet=0\n"));
}

}  // namespace
