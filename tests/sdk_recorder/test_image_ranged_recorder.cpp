// The groups with ranges through NET_ against the demo recorder (Sets checked by xmllint and read back), and
// the infrared pair on a camera session, which speaks the camera's own document.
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

// Round-trips the groups whose Gets also deliver limits and support flags: flip, infrared, laser,
// lens correction and demist. RangedSet adds to the usual request checks that such read-only
// details are not sent back. One test switches the demo device to a camera before logging in and
// shows that the same infrared calls then use another path and document. The kind of device is
// recorder state, so it has to be set before the Login that depends on it.
const char kRangedGetPath[] = "/nvrcgi/chnmange/GetIspCfg";
const char kRangedSetPath[] = "/nvrcgi/chnmange/SetIspCfg";

class ImageRangedRecorder : public CSdkCallSuite {
protected:
    // Besides isolating the request, this looks for "min=" and "support" in its text. Both
    // describe the device in a Get and have no place in a Set, even though the record still holds
    // the values.
    std::string RangedSet(const std::function<int()> &fnCall)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(NET_OK, fnCall());
        const std::string strReq = Request(Only(kRangedSetPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        EXPECT_THAT(strReq, Not(HasSubstr("min=")));
        EXPECT_THAT(strReq, Not(HasSubstr("support")));
        return strReq;
    }
    // Works for plain records that have an nChnId and can be filled with memset; a type with a
    // constructor or a std::string inside must not be used here.
    template <class T>
    static T Fresh()
    {
        T t;
        memset(&t, 0, sizeof(t));
        t.nChnId = 1;
        return t;
    }
};

TEST_F(ImageRangedRecorder, GroupsRoundTrip)
{
    const u32 dwHandle = Login();
    TNetIspFlipAndPlayBackCfg tFlip = Fresh<TNetIspFlipAndPlayBackCfg>();
    ASSERT_EQ(NET_OK, NET_GetIspFlipAndPlayBackCfg(dwHandle, &tFlip));
    // Rotation is reported as not supported and mirroring as supported, so the test changes the
    // mirror mode.
    EXPECT_EQ(0u, tFlip.bRotateModeSup);
    EXPECT_EQ(1u, tFlip.bMirrorModeSup);
    tFlip.eMirrorMode = NET_MIRROR_UP_DOWN;
    RangedSet([&] { return NET_SetIspFlipAndPlayBackCfg(dwHandle, tFlip); });
    TNetIspFlipAndPlayBackCfg tFlipBack = Fresh<TNetIspFlipAndPlayBackCfg>();
    ASSERT_EQ(NET_OK, NET_GetIspFlipAndPlayBackCfg(dwHandle, &tFlipBack));
    EXPECT_EQ(static_cast<u32>(NET_MIRROR_UP_DOWN), tFlipBack.eMirrorMode);

    TNetIspInfraredCfg tIr = Fresh<TNetIspInfraredCfg>();
    // Set to 1 beforehand so that the 0 below proves the Get writes the field and does not just
    // leave a zeroed record as it was.
    tIr.bSingleLevel = 1;
    ASSERT_EQ(NET_OK, NET_GetIspInfraredCfg(dwHandle, &tIr));
    EXPECT_EQ(0u, tIr.bSingleLevel);
    EXPECT_EQ(static_cast<u32>(NET_IR_MODE_AUTO), tIr.eMode);
    EXPECT_EQ(60, tIr.nFar);
    EXPECT_EQ(100, tIr.nNearMax);
    tIr.nNear = 45;
    tIr.eMode = NET_IR_MODE_FAR;
    // With bSingleLevel at 0 the single level goes out as an empty element and the pair carries
    // the values: Far keeps the 60 that was read, Near becomes 45.
    EXPECT_THAT(RangedSet([&] { return NET_SetIspInfraredCfg(dwHandle, tIr); }),
                HasSubstr("<InfaredLevel/>\n\t\t<FarAndNearLevel>\n\t\t\t<Far>60</Far>\n\t\t\t<Near>45</Near>"));
    TNetIspInfraredCfg tIrBack = Fresh<TNetIspInfraredCfg>();
    ASSERT_EQ(NET_OK, NET_GetIspInfraredCfg(dwHandle, &tIrBack));
    EXPECT_EQ(45, tIrBack.nNear);
    EXPECT_EQ(static_cast<u32>(NET_IR_MODE_FAR), tIrBack.eMode);

    TNetIspLaserCfg tLaser = Fresh<TNetIspLaserCfg>();
    ASSERT_EQ(NET_OK, NET_GetIspLaserCfg(dwHandle, &tLaser));
    EXPECT_EQ(10, tLaser.nCentradModeSpeedMax);
    tLaser.eSwitch = NET_LASER_SWITCH_AUTO;
    tLaser.nIntensity = 70;
    EXPECT_THAT(RangedSet([&] { return NET_SetIspLaserCfg(dwHandle, tLaser); }), HasSubstr("<Switch>auto</Switch>"));
    TNetIspLaserCfg tLaserBack = Fresh<TNetIspLaserCfg>();
    ASSERT_EQ(NET_OK, NET_GetIspLaserCfg(dwHandle, &tLaserBack));
    EXPECT_EQ(70, tLaserBack.nIntensity);
    // The limit comes from the recorder again, unchanged by a Set that altered the intensity to
    // 70.
    EXPECT_EQ(100, tLaserBack.nIntensityMax);

    // the lens correction is read as Ratio and written as Radio
    TNetIspLdcCfg tLdc = Fresh<TNetIspLdcCfg>();
    ASSERT_EQ(NET_OK, NET_GetIspLdcCfg(dwHandle, &tLdc));
    EXPECT_EQ(20, tLdc.nRatio2);
    EXPECT_EQ(0u, tLdc.bSharpLevelSup);
    tLdc.nRatio1 = 11;
    const std::string strLdc = RangedSet([&] { return NET_SetIspLdcCfg(dwHandle, tLdc); });
    // Only the first value was changed; the second must go out as the 20 that was read, because
    // the Set sends the whole group.
    EXPECT_THAT(strLdc, HasSubstr("<Radio1>11</Radio1>\n\t\t<Radio2>20</Radio2>"));
    TNetIspLdcCfg tLdcBack = Fresh<TNetIspLdcCfg>();
    ASSERT_EQ(NET_OK, NET_GetIspLdcCfg(dwHandle, &tLdcBack));
    // Proves that the recorder took the value from the differently named element and returns it
    // under the name the reader expects.
    EXPECT_EQ(11, tLdcBack.nRatio1);

    TNetIspDemistCfg tDemist = Fresh<TNetIspDemistCfg>();
    ASSERT_EQ(NET_OK, NET_GetIspDemistCfg(dwHandle, &tDemist));
    EXPECT_EQ(60, tDemist.nTimeMax);
    tDemist.nTime = 99;  // outside the range: the device decides
    RangedSet([&] { return NET_SetIspDemistCfg(dwHandle, tDemist); });
}

TEST_F(ImageRangedRecorder, InfraredOnACameraSession)
{
    // Must come before Login, so that the session is opened on a device that is already a camera.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwCamera = Login();
    TNetIspInfraredCfg tIr = Fresh<TNetIspInfraredCfg>();
    ASSERT_TRUE(s_pRec->ClearLog());
    // The result is kept and checked after the capture has ended, so no failure can leave stdout
    // captured.
    CaptureStdout();
    const int nGet = NET_GetIspInfraredCfg(dwCamera, &tIr);
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(NET_OK, nGet);
    EXPECT_TRUE(s_pRec->Requests(kRangedGetPath).empty());
    // Called for its check alone: the request has to be found on the camera's path, where the 1 is
    // the channel set by Fresh.
    Only("/vxsapi/image/1/infrared");
    EXPECT_THAT(strLog, HasSubstr("[NET_GetIspInfraredCfg] begin, dwHandle="));
    // On a camera session this call logs its beginning but no end line, and the test pins that.
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetIspInfraredCfg] end")));
    EXPECT_NE(0u, tIr.dwModeOpt);

    // Get and Set share one path on the camera, so without this the earlier Get would still be in
    // the log when Only looks for the Set.
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_SetIspInfraredCfg(dwCamera, tIr));
    EXPECT_TRUE(s_pRec->Requests(kRangedSetPath).empty());
    // The tag is left open in the expected text so that attributes may follow the name.
    EXPECT_THAT(Body(Only("/vxsapi/image/1/infrared")), HasSubstr("<infraredinfo"));

    // a null record is refused before the session is looked at, on both kinds of session
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIspInfraredCfg(dwCamera, nullptr));
    // The camera session is ended before the device changes kind, so the next Login opens a
    // recorder session.
    EndSessions();
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "nvr"}}}}));
    const u32 dwRecorder = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIspInfraredCfg(dwRecorder, nullptr));
}

TEST_F(ImageRangedRecorder, AnswersTheReadersRefuse)
{
    const u32 dwHandle = Login();
    // One answer serves all four readers. Level and the pair lack parts of what a full Infrared
    // group has, CentradMode comes without its speed, Time has a min but no max, and the flip
    // group is absent altogether.
    Answer(kRangedGetPath,
           "<GetIspCfgResp><Infrared><InfaredMode opt=\"\">x</InfaredMode><InfaredLevel><Level max=\"2\">1</Level>"
           "</InfaredLevel></Infrared><Laser><Switch opt=\"\">x</Switch><Intensity min=\"1\" max=\"2\">1</Intensity>"
           "<Mode opt=\"\">x</Mode><CentradMode opt=\"auto\">auto</CentradMode></Laser><Demist><Mode opt=\"\">x</Mode>"
           "<Time min=\"1\">1</Time></Demist></GetIspCfgResp>",
           "GetIspCfgReq");
    TNetIspInfraredCfg tIr = Fresh<TNetIspInfraredCfg>();
    TNetIspLaserCfg tLaser = Fresh<TNetIspLaserCfg>();
    TNetIspDemistCfg tDemist = Fresh<TNetIspDemistCfg>();
    TNetIspFlipAndPlayBackCfg tFlip = Fresh<TNetIspFlipAndPlayBackCfg>();
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspInfraredCfg(dwHandle, &tIr));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspLaserCfg(dwHandle, &tLaser));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspDemistCfg(dwHandle, &tDemist));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspFlipAndPlayBackCfg(dwHandle, &tFlip));
}

}  // namespace
