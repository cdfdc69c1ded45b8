// The fisheye calls through NET_ against the demo recorder: requests checked
// on the wire and by xmllint, what a write sets read back, no log lines, no
// camera form, and the calls' own argument rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "netsdk.h"
#include "netsdkfisheye.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Two pairs of calls run here, one for the fisheye modes and one for the window rectangles, and
// both follow the same path: log in, read into a record that holds just the channel number, change
// the record, write it, then read into a second zeroed record. The request log shows what went
// over the wire, and the second read shows what the recorder kept. The first reads compare with
// the recorder's starting state, so a change there breaks these tests.
const char kModeGet[] = "/nvrcgi/chnmange/DevFishEye/GetModeCfg";
const char kModeSet[] = "/nvrcgi/chnmange/DevFishEye/SetModeCfg";
const char kRectGet[] = "/nvrcgi/chnmange/DevFishEye/GetPtzRectCfg";
const char kRectSet[] = "/nvrcgi/chnmange/DevFishEye/SetPtzRectCfg";

class FishEyeRecorder : public CSdkCallSuite
{
};

TEST_F(FishEyeRecorder, ModesWrittenAndReadBackWithoutLogLines)
{
    const u32 dwHandle = Login();
    TNetFishEyeModeCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    // The channel is the one input field of the query; the request below carries nothing else from
    // the record.
    tCfg.nChnId = 2;
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetFishEyeModeCfg(dwHandle, &tCfg));
    EXPECT_THAT(GetCapturedStdout(), Not(HasSubstr("FishEye")));
    const nlohmann::json tReq = Only(kModeGet);
    EXPECT_EQ("<GetDevFishEyeModeCfgReq>\n\t<NvrChnID>2</NvrChnID>\n</GetDevFishEyeModeCfgReq>\n", Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_INSTALL_CEIL), tCfg.eInstallType);
    EXPECT_EQ(7u, tCfg.dwInstallTypeOpt);
    EXPECT_EQ(1u, tCfg.bDevHardSup);
    // "fe,ov360,ov360_3ptz,fe_8ptz": every word found inside another counts as offered
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_MODE_FE | NET_FISHEYE_MODE_OV | NET_FISHEYE_MODE_OV360 |
                               NET_FISHEYE_MODE_OV360_3PTZ | NET_FISHEYE_MODE_FE_8PTZ),
              tCfg.dwCeilModeOpt);
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_MODE_OV180), tCfg.eMtMode);

    tCfg.eInstallType = NET_FISHEYE_INSTALL_DESK;
    tCfg.eCeilMode = NET_FISHEYE_MODE_FE_8PTZ;
    // 3 reaches no element: the request below has ceil and dt but no mt, and the read back still
    // gives the NET_FISHEYE_MODE_OV180 seen before the write.
    tCfg.eMtMode = 3;
    tCfg.eDtMode = NET_FISHEYE_MODE_PTZ2;
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetFishEyeModeCfg(dwHandle, tCfg));
    EXPECT_THAT(GetCapturedStdout(), Not(HasSubstr("FishEye")));
    const nlohmann::json tSet = Only(kModeSet);
    EXPECT_EQ("<SetDevFishEyeModeCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<InstallType>dt</InstallType>\n"
              "\t<DevHardInfo>\n\t\t<ceil>fe_8ptz</ceil>\n\t\t<dt>ptz2</dt>\n\t</DevHardInfo>\n"
              "</SetDevFishEyeModeCfgReq>\n",
              Request(tSet));
    EXPECT_TRUE(WellFormed(Body(tSet)));
    // A fresh zeroed record, so that the values compared below come from the answer and not from
    // what was written.
    TNetFishEyeModeCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    tBack.nChnId = 2;
    ASSERT_EQ(NET_OK, NET_GetFishEyeModeCfg(dwHandle, &tBack));
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_INSTALL_DESK), tBack.eInstallType);
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_MODE_FE_8PTZ), tBack.eCeilMode);
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_MODE_OV180), tBack.eMtMode);
    EXPECT_EQ(static_cast<u32>(NET_FISHEYE_MODE_PTZ2), tBack.eDtMode);

    // no null check: nothing can be built without the record
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_GetFishEyeModeCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_GetFishEyePtzRectCfg(dwHandle, nullptr));
    // The handle lies 100 above the one from Login, so it stands for a session that was not opened
    // here.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetFishEyeModeCfg(dwHandle + 100, &tBack));
}

TEST_F(FishEyeRecorder, WindowsWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetFishEyePtzRectCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.nChnId = 3;
    ASSERT_EQ(NET_OK, NET_GetFishEyePtzRectCfg(dwHandle, &tCfg));
    EXPECT_EQ("<GetDevFishEyePtzRectCfgReq>\n\t<NvrChnID>3</NvrChnID>\n</GetDevFishEyePtzRectCfgReq>\n",
              Request(Only(kRectGet)));
    EXPECT_EQ(2, tCfg.nRectNum);
    EXPECT_EQ(1920, tCfg.nCanvasWidth);

    tCfg.nRectNum = 3;
    // The values are index, X and Y. The index is the window's own number and need not match its
    // place in the array: entry 2 goes out as index 7 and comes back as entry 2 with index 7.
    tCfg.atRect[2] = {7, 500, 600};
    // The canvas size is read but not written: 99 stays in the caller's record, and the read back
    // gives 1920 again.
    tCfg.nCanvasWidth = 99;
    ASSERT_EQ(NET_OK, NET_SetFishEyePtzRectCfg(dwHandle, tCfg));
    const nlohmann::json tSet = Only(kRectSet);
    EXPECT_THAT(Request(tSet), HasSubstr("\t\t<Rect index=\"7\">\n\t\t\t<X>500</X>\n\t\t\t<Y>600</Y>\n\t\t</Rect>\n"));
    EXPECT_THAT(Request(tSet), Not(HasSubstr("Canavs")));
    EXPECT_TRUE(WellFormed(Body(tSet)));
    TNetFishEyePtzRectCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    tBack.nChnId = 3;
    ASSERT_EQ(NET_OK, NET_GetFishEyePtzRectCfg(dwHandle, &tBack));
    ASSERT_EQ(3, tBack.nRectNum);
    EXPECT_EQ(7, tBack.atRect[2].nIndex);
    EXPECT_EQ(600, tBack.atRect[2].nY);
    EXPECT_EQ(1920, tBack.nCanvasWidth);

    // more windows than the record holds: refused, nothing sent
    tCfg.nRectNum = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetFishEyePtzRectCfg(dwHandle, tCfg));
    // The count is still 1, from the write of three windows above, which shows that the refusal
    // came before sending.
    EXPECT_EQ(1u, s_pRec->Requests(kRectSet).size());
    // Zero windows is a valid count; the list element is then sent empty instead of being left
    // out.
    tCfg.nRectNum = 0;
    ASSERT_EQ(NET_OK, NET_SetFishEyePtzRectCfg(dwHandle, tCfg));
    EXPECT_THAT(Request(s_pRec->Requests(kRectSet).back()), HasSubstr("\t<PtzRectList/>\n"));
}

TEST_F(FishEyeRecorder, CameraSessionsGetTheRecorderRequest)
{
    // The device kind is switched before Login, so that the session is opened with a camera.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Login();
    TNetFishEyeModeCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.nChnId = 1;
    // The result is not checked; what counts is that the request still went to the recorder's
    // path.
    NET_GetFishEyeModeCfg(dwHandle, &tCfg);
    EXPECT_EQ(1u, s_pRec->Requests(kModeGet).size());
}

} // namespace
