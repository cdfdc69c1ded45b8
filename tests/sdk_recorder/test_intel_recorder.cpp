// The further smart rules, plate detection, the capability queries and the
// professional intelligence through NET_ against the demo recorder: requests
// checked on the wire against hand-written texts and xmllint, what a write
// sets read back, the recorder's per-entry codes, refused counts, log lines
// and the camera session's paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "netsdk.h"
#include "netsdkdetect.h"
#include "netsdkintel.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// These strings are the keys for looking up the recorder's log, so they keep the wire's own
// spelling.
const char kAlmGet[] = "/nvrcgi/chnmange/GetAlmCfg";
const char kAlmSet[] = "/nvrcgi/chnmange/SetAlmCfg";
const char kProGet[] = "/nvrcgi/chnmange/GetProfeIntelCfg";
const char kProSet[] = "/nvrcgi/chnmange/SetProfeIntelCfg";
const char kCapList[] = "/nvrcgi/chnmange/GetNvrChnCapList";

class IntelRecorder : public CSdkCallSuite
{
protected:
    // The request element of the last request to that path, checked by xmllint on the way.
    static std::string Last(const std::string &strPath)
    {
        // Takes the newest entry instead of demanding a single one, so a test can call the same
        // path many times without clearing the log. If a call posts nothing, the previous request
        // comes back, which is why the tests check the call's result first.
        const auto v = s_pRec->Requests(strPath);
        // Calling back() on an empty vector is undefined; this text makes an exact comparison fail
        // with a readable message instead.
        if (v.empty()) {
            return "<none>";
        }
        // The whole body is checked for well-formedness, while the caller gets only the request
        // element to compare.
        EXPECT_TRUE(WellFormed(Body(v.back())));
        return Request(v.back());
    }
};

// Builds the expected alarm query for one channel around strMask. The comparison is exact, so
// strMask has to bring its own two leading tabs and closing newline, as "\t\t<PtzTrack/>\n" does.
std::string AlmGetReq(int nChn, const std::string &strMask)
{
    return "<GetAlmCfgReq>\n\t<NvrChnIDs>" + std::to_string(nChn) + "</NvrChnIDs>\n\t<NeedMask>\n" + strMask +
           "\t</NeedMask>\n</GetAlmCfgReq>\n";
}

// Sets every byte of a record to nByte, so a 32-bit field filled with 0x11 reads 0x11111111. A
// non-zero fill lets a test tell a field the call left alone from one it set to zero. T has to be
// a plain record, because memset writes over it without regard to constructors.
template <class T>
T Filled(int nByte)
{
    T t;
    memset(&t, nByte, sizeof(t));
    return t;
}

TEST_F(IntelRecorder, FlagFormRulesReadTheirKindAndWriteBack)
{
    const u32 dwHandle = Login();
    auto tFocus = Filled<TNetVirFocusDetectCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetVirFocusDetectCfg(dwHandle, 2, &tFocus));
    EXPECT_EQ(AlmGetReq(2, "\t\t<VirtualFocus>true</VirtualFocus>\n"), Last(kAlmGet));
    EXPECT_EQ(50, tFocus.nSensi);
    EXPECT_EQ(100, tFocus.nSensiMax);
    auto tScene = Filled<TNetSceneChangeCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetSceneChangeCfg(dwHandle, 2, &tScene));
    // The option field holds both check types as bits, while eChkType further down takes one of
    // them.
    EXPECT_EQ(NET_SCENE_CHK_SOFTWARE | NET_SCENE_CHK_HARDWARE, tScene.dwChkTypeOpt);
    auto tAudio = Filled<TNetAudioAbnormalCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetAudioAbnormalCfg(dwHandle, 2, &tAudio));
    EXPECT_EQ(40, tAudio.nThreshold);
    auto tMeter = Filled<TNetAudioMeter>(0);
    ASSERT_EQ(NET_OK, NET_GetAudioMeter(dwHandle, 2, &tMeter));
    // The meter is a reading rather than a rule, but it is fetched through the same alarm query
    // with its own mask element.
    EXPECT_EQ(AlmGetReq(2, "\t\t<AudMeterVal>true</AudMeterVal>\n"), Last(kAlmGet));
    EXPECT_EQ(37, tMeter.nAudMeter);

    tScene.bEnable = 1;
    tScene.eChkType = NET_SCENE_CHK_HARDWARE;
    tScene.nSensi = 80;
    // Only the Set runs between the two capture calls, so the text holds the lines of this call
    // and not those of the Gets above.
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetSceneChangeCfg(dwHandle, 2, tScene));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_SetSceneChangeCfg] begin, dwHandle=" + std::to_string(dwHandle) +
                                  ", nChnId=2\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetSceneChangeCfg] end, nRet=0\n"));
    // The hardware check type travels as the word mag.
    EXPECT_EQ("<SetAlmCfgReq>\n\t<CfgList>\n\t\t<Cfg id=\"2\">\n\t\t\t<SceneChange>\n\t\t\t\t<Enable>true</Enable>\n"
              "\t\t\t\t<ChkType>mag</ChkType>\n\t\t\t\t<Sensi>80</Sensi>\n\t\t\t</SceneChange>\n\t\t</Cfg>\n"
              "\t</CfgList>\n</SetAlmCfgReq>\n",
              Last(kAlmSet));
    // a check type outside the table is left out; the rest is sent
    tScene.eChkType = 3;
    // The sensitivity moves from 80 to 81 so that the read below can show that this second write
    // arrived even without its check type.
    tScene.nSensi = 81;
    ASSERT_EQ(NET_OK, NET_SetSceneChangeCfg(dwHandle, 2, tScene));
    EXPECT_THAT(Last(kAlmSet), Not(HasSubstr("ChkType")));
    auto tBack = Filled<TNetSceneChangeCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetSceneChangeCfg(dwHandle, 2, &tBack));
    EXPECT_EQ(1, tBack.bEnable);
    // The element was left out of the second write, so the recorder still holds the hardware type
    // from the first one.
    EXPECT_EQ(NET_SCENE_CHK_HARDWARE, tBack.eChkType);
    EXPECT_EQ(81, tBack.nSensi);

    auto tFace = Filled<TNetFaceDetectCfg>(0);
    auto tAccess = Filled<TNetAccessProtectCfg>(0);
    tFace.bEnable = 1;
    tAccess.bEnable = 1;
    ASSERT_EQ(NET_OK, NET_SetFaceDetectCfg(dwHandle, 3, tFace));
    ASSERT_EQ(NET_OK, NET_SetAccessProtectCfg(dwHandle, 3, tAccess));
    // The flags are cleared before the read, so the 1 expected below has to come from the recorder
    // and not from the values just sent.
    tFace.bEnable = 0;
    tAccess.bEnable = 0;
    ASSERT_EQ(NET_OK, NET_GetFaceDetectCfg(dwHandle, 3, &tFace));
    ASSERT_EQ(NET_OK, NET_GetAccessProtectCfg(dwHandle, 3, &tAccess));
    EXPECT_EQ(1, tFace.bEnable);
    EXPECT_EQ(1, tAccess.bEnable);
}

TEST_F(IntelRecorder, PtzTrackingRequestsAndReadBack)
{
    const u32 dwHandle = Login();
    auto tCfg = Filled<TNetPtzTrackCfg>(0);
    CaptureStdout();
    // Index 0 and mode 255 both stand for no choice: neither is sent, and the mask element goes
    // out empty. The log line still prints both, the mode ahead of the index.
    ASSERT_EQ(NET_OK, NET_GetPtzTarckCfg(dwHandle, 2, 0, 255, &tCfg));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPtzTarckCfg] begin, dwHandle=" + std::to_string(dwHandle) +
                                  ", nChnId=2, eTrackMode=255, nIndex=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPtzTarckCfg] end, nRet=0, nErrNo=0\n"));
    EXPECT_EQ(AlmGetReq(2, "\t\t<PtzTrack/>\n"), Last(kAlmGet));
    // Each option mask has its three lowest bits set, one for each choice the recorder offers.
    EXPECT_EQ(7, tCfg.dwTraceModeOpt);
    EXPECT_EQ(7, tCfg.dwTraceTargetOpt);
    EXPECT_EQ(7, tCfg.dwTargetRatioOpt);
    EXPECT_EQ(NET_PTZ_TARGET_RATIO_1_3, tCfg.eTargetRatio);
    EXPECT_EQ(1, tCfg.bTraceTimeSupport);
    EXPECT_EQ(300, tCfg.nTraceTimeMax);
    EXPECT_EQ(4, tCfg.nPointNum);

    // Index 2 is sent, while mode 3 leaves no TraceMode element in the request.
    ASSERT_EQ(NET_OK, NET_GetPtzTarckCfg(dwHandle, 2, 2, 3, &tCfg));
    EXPECT_EQ(AlmGetReq(2, "\t\t<PtzTrack>\n\t\t\t<Index>2</Index>\n\t\t</PtzTrack>\n"), Last(kAlmGet));
    // The reverse case: index 0 is dropped and the mode goes out as its word.
    ASSERT_EQ(NET_OK, NET_GetPtzTarckCfg(dwHandle, 2, 0, NET_PTZ_TRACE_MODE_SMART, &tCfg));
    EXPECT_EQ(AlmGetReq(2, "\t\t<PtzTrack>\n\t\t\t<TraceMode>smart</TraceMode>\n\t\t</PtzTrack>\n"), Last(kAlmGet));

    // The record still carries what the last Get filled in; the lines below change only the fields
    // under test.
    tCfg.bEnable = 1;
    tCfg.nCurSel = 2;
    tCfg.eTraceMode = NET_PTZ_TRACE_MODE_MANUAL;
    // 9 has no word in the target table, so the expected request has no element for it, and the
    // read back gives the value the recorder already had.
    tCfg.eTraceTarget = 9;
    tCfg.nHightPix = 150;
    tCfg.nRetentionTime = 20;
    tCfg.nTraceTime = 40;
    tCfg.bFrameEnable = 0;
    tCfg.nPresetId = 6;
    tCfg.eTargetRatio = NET_PTZ_TARGET_RATIO_1_4;
    // Only the first point is sent, although the earlier read filled four; the count decides, not
    // the contents of the array.
    tCfg.nPointNum = 1;
    tCfg.atPoint[0] = {11, 22};
    ASSERT_EQ(NET_OK, NET_SetPtzTarckCfg(dwHandle, 2, tCfg));
    // TarceTime and TargetRation are the element names on the wire. They must stay as they are
    // here, since the text is compared character by character.
    EXPECT_EQ("<SetAlmCfgReq>\n\t<CfgList>\n\t\t<Cfg id=\"2\">\n\t\t\t<PtzTrack>\n\t\t\t\t<Enable>true</Enable>\n"
              "\t\t\t\t<CurSel>2</CurSel>\n\t\t\t\t<VgaWidth>704</VgaWidth>\n\t\t\t\t<VgaHeight>576</VgaHeight>\n"
              "\t\t\t\t<TraceMode>manual</TraceMode>\n\t\t\t\t<Param>\n\t\t\t\t\t<HightPix>150</HightPix>\n"
              "\t\t\t\t\t<RetentionTime>20</RetentionTime>\n\t\t\t\t\t<TarceTime>40</TarceTime>\n"
              "\t\t\t\t\t<FrameEnable>false</FrameEnable>\n\t\t\t\t\t<PresetId>6</PresetId>\n"
              "\t\t\t\t\t<TargetRation>1_4</TargetRation>\n\t\t\t\t\t<Region>\n\t\t\t\t\t\t<Point>\n"
              "\t\t\t\t\t\t\t<X>11</X>\n\t\t\t\t\t\t\t<Y>22</Y>\n\t\t\t\t\t\t</Point>\n\t\t\t\t\t</Region>\n"
              "\t\t\t\t</Param>\n\t\t\t</PtzTrack>\n\t\t</Cfg>\n\t</CfgList>\n</SetAlmCfgReq>\n",
              Last(kAlmSet));
    auto tBack = Filled<TNetPtzTrackCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetPtzTarckCfg(dwHandle, 2, 0, 255, &tBack));
    EXPECT_EQ(NET_PTZ_TRACE_MODE_MANUAL, tBack.eTraceMode);
    EXPECT_EQ(NET_PTZ_TRACE_TARGET_ALL, tBack.eTraceTarget);
    EXPECT_EQ(150, tBack.nHightPix);
    EXPECT_EQ(0, tBack.bFrameEnable);
    // This flag is set by the recorder's answer: the record started at zero and the request
    // carried no such element.
    EXPECT_EQ(1, tBack.bFrameEnableSupport);
    EXPECT_EQ(NET_PTZ_TARGET_RATIO_1_4, tBack.eTargetRatio);
    EXPECT_EQ(1, tBack.nPointNum);
    EXPECT_EQ(22, tBack.atPoint[0].nY);

    // more points than the record holds: refused before anything is sent
    const size_t nSets = s_pRec->Requests(kAlmSet).size();
    tCfg.nPointNum = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetPtzTarckCfg(dwHandle, 2, tCfg));
    EXPECT_EQ(nSets, s_pRec->Requests(kAlmSet).size());
}

TEST_F(IntelRecorder, SchemeRulesSendTheirSchemeAndPoints)
{
    const u32 dwHandle = Login();
    auto tGather = Filled<TNetPeopleGatherCfg>(0);
    CaptureStdout();
    // The scheme number becomes the Index element of the query, where the PTZ call above put its
    // index.
    ASSERT_EQ(NET_OK, NET_GetPeopleGatherCfg(dwHandle, 1, 3, &tGather));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetPeopleGatherCfg] begin, dwHandle=" +
                                               std::to_string(dwHandle) + ", nChnId=1, nSchemeId=3\n"));
    EXPECT_EQ(AlmGetReq(1, "\t\t<PeopleGather>\n\t\t\t<Index>3</Index>\n\t\t</PeopleGather>\n"), Last(kAlmGet));
    EXPECT_EQ(4, tGather.nPointNum);
    EXPECT_EQ(50, tGather.nAccountingMax);
    // no points: an empty region, read back as none
    tGather.nPointNum = 0;
    tGather.nAccounting = 12;
    ASSERT_EQ(NET_OK, NET_SetPeopleGatherCfg(dwHandle, 1, tGather));
    EXPECT_THAT(Last(kAlmSet), HasSubstr("\t\t\t\t\t<Accounting>12</Accounting>\n\t\t\t\t\t<Region/>\n"));
    // With this fill an unwritten count would read 0x33333333, so the 0 below shows that the empty
    // region was read and the count set from it.
    auto tBack = Filled<TNetPeopleGatherCfg>(0x33);
    ASSERT_EQ(NET_OK, NET_GetPeopleGatherCfg(dwHandle, 1, 0, &tBack));
    EXPECT_EQ(0, tBack.nPointNum);
    EXPECT_EQ(12, tBack.nAccounting);

    // This record is not read first, so everything in the request beyond the four fields set here
    // comes from zeros.
    auto tHuman = Filled<TNetHumanDetectCfg>(0);
    tHuman.bEnable = 1;
    tHuman.nCurSel = 2;
    tHuman.nPresetId = 5;
    tHuman.bFrameEnable = 1;
    ASSERT_EQ(NET_OK, NET_SetHumanDetectCfg(dwHandle, 1, tHuman));
    // The preset sits inside Param, whereas the frame flag follows it at the level of the rule
    // itself.
    EXPECT_EQ("<SetAlmCfgReq>\n\t<CfgList>\n\t\t<Cfg id=\"1\">\n\t\t\t<HumanDetect>\n\t\t\t\t<Enable>true</Enable>\n"
              "\t\t\t\t<CurSel>2</CurSel>\n\t\t\t\t<Param>\n\t\t\t\t\t<PresetId>5</PresetId>\n\t\t\t\t</Param>\n"
              "\t\t\t\t<FrameEnable>true</FrameEnable>\n\t\t\t</HumanDetect>\n\t\t</Cfg>\n\t</CfgList>\n"
              "</SetAlmCfgReq>\n",
              Last(kAlmSet));
    auto tHumanBack = Filled<TNetHumanDetectCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetHumanDetectCfg(dwHandle, 1, 0, &tHumanBack));
    EXPECT_EQ(2, tHumanBack.nCurSel);
    EXPECT_EQ(5, tHumanBack.nPresetId);
    EXPECT_EQ(1, tHumanBack.bFrameEnable);
    // The limit was not part of the write; it is supplied by the recorder along with the settings.
    EXPECT_EQ(4, tHumanBack.nParamMax);

    // a channel the recorder does not have: its code, the call itself succeeds
    auto tNone = Filled<TNetHumanDetectCfg>(0x11);
    // The log line carries both results: nRet is the outcome of the call and nErrNo the recorder's
    // code for the one entry.
    CaptureStdout();
    EXPECT_EQ(NET_OK, NET_GetHumanDetectCfg(dwHandle, 99, 0, &tNone));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetHumanDetectCfg] end, nRet=0, nErrNo=3\n"));
    EXPECT_EQ(3, tNone.nErrNo);
    // The fill of 0x11 is still there, so a refused entry changes the error code and leaves the
    // settings alone. Callers have to look at nErrNo before using the rest.
    EXPECT_EQ(0x11111111, tNone.bEnable);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetHumanDetectCfg(dwHandle, 1, 0, nullptr));
}

TEST_F(IntelRecorder, PlateDetectionRegionsAndTexts)
{
    const u32 dwHandle = Login();
    auto tCfg = Filled<TNetPlateDetectCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetPlateDetectCfg(dwHandle, 2, 0, &tCfg));
    EXPECT_EQ(AlmGetReq(2, "\t\t<PlateDetect/>\n"), Last(kAlmGet));
    EXPECT_EQ(3, tCfg.dwPlateSpeedOpt);
    EXPECT_EQ(1, tCfg.nRegionNum);
    EXPECT_EQ(4, tCfg.atRegion[0].nPointNum);

    tCfg.ePlateSpeed = NET_PLATE_SPEED_FAST;
    tCfg.eSnapPositionType = NET_PLATE_SNAP_TAIL;
    // Fills the field to its last usable byte and terminates it. The request below carries 96
    // letters, so the whole text is sent, not a shortened one.
    memset(tCfg.szDefaultProvince, 'p', sizeof(tCfg.szDefaultProvince) - 1);
    tCfg.szDefaultProvince[sizeof(tCfg.szDefaultProvince) - 1] = '\0';
    strcpy(tCfg.szCode, "B7");
    tCfg.nRegionNum = 2;
    // Each X is 100 times the region plus the point, so point 2 of region 1 is 102 and a mix-up of
    // regions or points would show in the read back.
    for (int i = 0; i < 2; i++) {
        tCfg.atRegion[i].nPointNum = 3;
        for (int j = 0; j < 3; j++) {
            tCfg.atRegion[i].atPoint[j] = {i * 100 + j, j};
        }
    }
    ASSERT_EQ(NET_OK, NET_SetPlateDetectCfg(dwHandle, 2, tCfg));
    const std::string strSent = Last(kAlmSet);
    // PalteSpeed is the wire's spelling; the check further down that the element is absent depends
    // on the same string.
    EXPECT_THAT(strSent, HasSubstr("<PalteSpeed>fast</PalteSpeed>\n\t\t\t\t<SnapPositionType>tail</SnapPositionType>"));
    // Both levels carry their own count: two regions in the list, three points in the first
    // region.
    EXPECT_THAT(strSent, HasSubstr("\t\t\t\t\t<RegionList num=\"2\">\n\t\t\t\t\t\t<Region num=\"3\">\n"));
    EXPECT_THAT(strSent, HasSubstr("<DefaultProvince>" + std::string(96, 'p') + "</DefaultProvince>"));

    auto tBack = Filled<TNetPlateDetectCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetPlateDetectCfg(dwHandle, 2, 1, &tBack));
    EXPECT_EQ(NET_PLATE_SPEED_FAST, tBack.ePlateSpeed);
    EXPECT_EQ(NET_PLATE_SNAP_TAIL, tBack.eSnapPositionType);
    EXPECT_EQ(std::string(95, 'p'), tBack.szDefaultProvince); // the recorder's limit
    EXPECT_STREQ("B7", tBack.szCode);
    ASSERT_EQ(2, tBack.nRegionNum);
    EXPECT_EQ(3, tBack.atRegion[1].nPointNum);
    EXPECT_EQ(102, tBack.atRegion[1].atPoint[2].nX);

    // words outside their tables are left out
    tCfg.ePlateSpeed = 0;
    tCfg.eSnapPositionType = 3;
    ASSERT_EQ(NET_OK, NET_SetPlateDetectCfg(dwHandle, 2, tCfg));
    EXPECT_THAT(Last(kAlmSet), Not(HasSubstr("PalteSpeed")));
    EXPECT_THAT(Last(kAlmSet), Not(HasSubstr("SnapPositionType")));
    // counts above the arrays are refused
    const size_t nSets = s_pRec->Requests(kAlmSet).size();
    tCfg.nRegionNum = 5;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetPlateDetectCfg(dwHandle, 2, tCfg));
    // The region count goes back to a permitted value, so the second refusal can only come from
    // the nine points.
    tCfg.nRegionNum = 1;
    tCfg.atRegion[0].nPointNum = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetPlateDetectCfg(dwHandle, 2, tCfg));
    // One comparison covers both refusals, as neither may add a request.
    EXPECT_EQ(nSets, s_pRec->Requests(kAlmSet).size());
}

TEST_F(IntelRecorder, CapabilityQueries)
{
    const u32 dwHandle = Login();
    // The two words differ only in case, which shows that the flag is compared exactly: true gives
    // 1 and TRUE gives 0.
    ASSERT_TRUE(s_pRec->SetState({{"capabilities", {{"Cordon", "true"}, {"PtzTrack", "TRUE"}}}}));
    auto tBasic = Filled<TNetBasicIntelCap>(0x07);
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetBasicIntelCap(dwHandle, &tBasic));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetBasicIntelCap] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetBasicIntelCap] end, nRet=0\n"));
    const nlohmann::json tReq = Only("/nvrcgi/getcap");
    const std::string strPath = tReq["path"];
    // The flags are asked for in the query string. The length fixes the whole list and the first
    // 61 characters its form and start. A further flag would add its name plus six characters, so
    // a nine-letter name like VideoLoss costs 15.
    EXPECT_EQ(303u, strPath.size());
    EXPECT_EQ("/nvrcgi/getcap?BasicIntel=true&VideoLoss=true&OcclDetect=true", strPath.substr(0, 61));
    EXPECT_THAT(Body(tReq), Not(HasSubstr("Req>"))); // the envelope with the session's block alone
    EXPECT_EQ(1u, tBasic.bCordon);
    EXPECT_EQ(0u, tBasic.bPtzTrack);          // "TRUE" is no "true"
    EXPECT_EQ(0x07070707u, tBasic.bHumanDetect); // absent: as it was

    // The channel queries post an XML request to the capability list path instead of using a query
    // string.
    auto tProfe = Filled<TNetChnProfeIntelCap>(0x07);
    ASSERT_EQ(NET_OK, NET_GetChnProfeIntelCap(dwHandle, 2, &tProfe));
    EXPECT_EQ("<GetNvrChnCapListReq>\n\t<NvrChnIDs>2</NvrChnIDs>\n\t<NeedMask>\n\t\t<ProfeIntel>true</ProfeIntel>\n"
              "\t</NeedMask>\n</GetNvrChnCapListReq>\n",
              Last(kCapList));
    EXPECT_EQ(0, tProfe.nErrNo);
    EXPECT_EQ(1u, tProfe.bEmergeLineSnap);
    auto tInte = Filled<TNetChnInteDetectCap>(0x07);
    ASSERT_EQ(NET_OK, NET_GetChnInteDetectCap(dwHandle, 2, &tInte));
    EXPECT_EQ(1u, tInte.bHumanDetect);

    // the recorder's refusal of the entry: its code, the flags untouched
    ASSERT_TRUE(s_pRec->SetState({{"intel_caps", {{"result", 205}}}}));
    // Filled again because the successful call above left its answers in the record; without this,
    // the check for untouched flags would have nothing to compare with.
    tInte = Filled<TNetChnInteDetectCap>(0x07);
    CaptureStdout();
    EXPECT_EQ(NET_OK, NET_GetChnInteDetectCap(dwHandle, 2, &tInte));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetChnInteDetectCap] end, nRet=0, nErrNo=205\n"));
    EXPECT_EQ(205, tInte.nErrNo);
    EXPECT_EQ(0x07070707u, tInte.bCordon);

    TNetChnCapQuery tQuery;
    memset(&tQuery, 0, sizeof(tQuery));
    // The channels go as a comma-separated text that reaches the request unchanged.
    strcpy(tQuery.szNvrChnIds, "1,3");
    tQuery.bHw = tQuery.bMD = tQuery.bDevName = 1;
    auto tList = Filled<TNetChnCapList>(0x07);
    ASSERT_EQ(NET_OK, NET_GetChnCap(dwHandle, tQuery, &tList));
    // Groups not asked for are sent as false rather than left out, unlike the single-group masks
    // above.
    EXPECT_EQ("<GetNvrChnCapListReq>\n\t<NvrChnIDs>1,3</NvrChnIDs>\n\t<NeedMask>\n\t\t<Hw>true</Hw>\n\t\t<MD>true</MD>\n"
              "\t\t<VidLost>false</VidLost>\n\t\t<OSD>false</OSD>\n\t\t<DevName>true</DevName>\n"
              "\t\t<Upgrade>false</Upgrade>\n\t\t<OverlayArea>false</OverlayArea>\n\t</NeedMask>\n"
              "</GetNvrChnCapListReq>\n",
              Last(kCapList));
    ASSERT_EQ(2, tList.nNum);
    // The entries follow the order of the list asked for, so index 1 holds channel 3.
    EXPECT_EQ(3, tList.atItems[1].nChnId);
    EXPECT_EQ(4, tList.atItems[1].nAlmInNum);
    EXPECT_EQ(1u, tList.atItems[1].bDevNameChangable);
    EXPECT_EQ(0u, tList.atItems[1].bOsdSup); // not asked: cleared
    // The slot after the last entry is cleared as well: without that its channel would read
    // 0x07070707. This call resets the record, whereas the intelligence queries above leave absent
    // flags as they were.
    EXPECT_EQ(0, tList.atItems[2].nChnId);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnCap(dwHandle, tQuery, nullptr));
}

TEST_F(IntelRecorder, ProfessionalIntelligenceWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    auto tPark = Filled<TNetChnProIllegalParkCfg>(0);
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetChnProIllegalParkCfg(dwHandle, 2, 0, &tPark));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetChnProIllegalParkCfg] begin, dwHandle=" + std::to_string(dwHandle) +
                                  ", nChnId=2, nSchemeId=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetChnProIllegalParkCfg] end, nRet=0\n"));
    // Scheme 0 sends the element empty, with no Index inside.
    EXPECT_EQ("<GetProfeIntelCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<NeedMask>\n\t\t<IllegalPark/>\n\t</NeedMask>\n"
              "</GetProfeIntelCfgReq>\n",
              Last(kProGet));
    EXPECT_EQ(NET_SNAP_NUM_TWO, tPark.eSnapNum);
    // Four bits are set, one for each number of snaps from one to four.
    EXPECT_EQ(15, tPark.dwSnapNumOpt);
    EXPECT_EQ(1, tPark.bUsageModeSupport);
    tPark.eUsageMode = 0;
    // The field takes the option bits and not a count, so 3 is no valid value and its element is
    // left out. Three snaps are written as NET_SNAP_NUM_THREE.
    tPark.eSnapNum = 3;
    tPark.nTriggerTime = 90;
    // Cuts the region from the Get to its first two points; the count also goes out as the num
    // attribute.
    tPark.nPointNum = 2;
    ASSERT_EQ(NET_OK, NET_SetChnProIllegalParkCfg(dwHandle, 2, tPark));
    const std::string strSent = Last(kProSet);
    EXPECT_THAT(strSent, Not(HasSubstr("UsageMode")));
    EXPECT_THAT(strSent, Not(HasSubstr("SnapNum")));
    EXPECT_THAT(strSent, HasSubstr("<SetProfeIntelCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<IllegalPark>\n"));
    EXPECT_THAT(strSent, HasSubstr("\t\t\t<Region num=\"2\">\n"));
    auto tParkBack = Filled<TNetChnProIllegalParkCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetChnProIllegalParkCfg(dwHandle, 2, 1, &tParkBack));
    EXPECT_EQ(90, tParkBack.nTriggerTime);
    EXPECT_EQ(2, tParkBack.nPointNum);

    auto tFace = Filled<TNetChnProFaceDetectCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetChnProFaceDetectCfg(dwHandle, 2, &tFace));
    EXPECT_EQ(NET_SNAP_SENSI_MID, tFace.eSnapSensitivity);
    tFace.eSnapSensitivity = NET_SNAP_SENSI_HIGH;
    tFace.nFaceWidthMin = 60;
    // Here the region is a rectangle and not a list of points; 4 is its height, checked after the
    // read back.
    tFace.tRegion = {1, 2, 3, 4};
    ASSERT_EQ(NET_OK, NET_SetChnProFaceDetectCfg(dwHandle, 2, tFace));
    // A zeroed record again, so the values below are what the recorder kept.
    auto tFaceBack = Filled<TNetChnProFaceDetectCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetChnProFaceDetectCfg(dwHandle, 2, &tFaceBack));
    EXPECT_EQ(NET_SNAP_SENSI_HIGH, tFaceBack.eSnapSensitivity);
    EXPECT_EQ(60, tFaceBack.nFaceWidthMin);
    EXPECT_EQ(4, tFaceBack.tRegion.nH);

    auto tCar = Filled<TNetChnProCarSnapCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetChnProCarSnapCfg(dwHandle, 2, &tCar));
    EXPECT_EQ(60, tCar.nSnapTimeIntervalMax);
}

TEST_F(IntelRecorder, LanesAndEmergencyLaneRegions)
{
    const u32 dwHandle = Login();
    auto tLane = Filled<TNetChnLaneChangeCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetChnLaneChangCfg(dwHandle, 1, &tLane));
    // The lane query takes no scheme, so its mask element holds the word true instead of being
    // empty.
    EXPECT_EQ("<GetProfeIntelCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<NeedMask>\n\t\t<LaneChange>true</LaneChange>\n"
              "\t</NeedMask>\n</GetProfeIntelCfgReq>\n",
              Last(kProGet));
    EXPECT_EQ(1, tLane.nLaneNum);
    EXPECT_EQ(300, tLane.atLane[0].tRightLine.tStartPoint.nX);
    // No lanes gives an empty list that still states its count of 0. The Move, UpLine and DownLine
    // coordinates in the expected text are those the Get above read.
    tLane.nLaneNum = 0;
    tLane.eSnapNum = NET_SNAP_NUM_FOUR;
    ASSERT_EQ(NET_OK, NET_SetChnLaneChangCfg(dwHandle, 1, tLane));
    EXPECT_EQ("<SetProfeIntelCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<LaneChange>\n\t\t<Enable>false</Enable>\n"
              "\t\t<VgaWidth>704</VgaWidth>\n\t\t<VgaHeight>576</VgaHeight>\n\t\t<LaneList num=\"0\"/>\n"
              "\t\t<Move>\n\t\t\t<StartPoint>\n\t\t\t\t<X>200</X>\n\t\t\t\t<Y>500</Y>\n\t\t\t</StartPoint>\n"
              "\t\t\t<EndPoint>\n\t\t\t\t<X>200</X>\n\t\t\t\t<Y>100</Y>\n\t\t\t</EndPoint>\n\t\t</Move>\n"
              "\t\t<UpLine>\n\t\t\t<StartPoint>\n\t\t\t\t<X>0</X>\n\t\t\t\t<Y>100</Y>\n\t\t\t</StartPoint>\n"
              "\t\t\t<EndPoint>\n\t\t\t\t<X>704</X>\n\t\t\t\t<Y>100</Y>\n\t\t\t</EndPoint>\n\t\t</UpLine>\n"
              "\t\t<DownLine>\n\t\t\t<StartPoint>\n\t\t\t\t<X>0</X>\n\t\t\t\t<Y>500</Y>\n\t\t\t</StartPoint>\n"
              "\t\t\t<EndPoint>\n\t\t\t\t<X>704</X>\n\t\t\t\t<Y>500</Y>\n\t\t\t</EndPoint>\n\t\t</DownLine>\n"
              "\t\t<SnapNum>four</SnapNum>\n\t</LaneChange>\n</SetProfeIntelCfgReq>\n",
              Last(kProSet));
    // ten lanes fit the record and go out; the read keeps eight of them
    tLane.nLaneNum = 10;
    for (int i = 0; i < 10; i++) {
        tLane.atLane[i] = {{{i, 0}, {i, 576}}, {{i + 50, 0}, {i + 50, 576}}, NET_CAR_DIRECTION_TAIL};
    }
    const int nSet = NET_SetChnLaneChangCfg(dwHandle, 1, tLane);
    // Only the local refusal is ruled out; whatever code the recorder gives for ten lanes is
    // accepted.
    EXPECT_NE(ERR_NET_INVALID_PARAM, nSet);
    const std::string strTen = Last(kProSet);
    EXPECT_THAT(strTen, HasSubstr("<LaneList num=\"10\">"));
    // This matches the end of the list, which shows that the last lane was written out complete
    // with its direction.
    EXPECT_THAT(strTen, HasSubstr("<CarDirection>tail</CarDirection>\n\t\t\t</Lane>\n\t\t</LaneList>"));
    // One more than the ten that were accepted, and the call is refused with the parameter error.
    tLane.nLaneNum = 11;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnLaneChangCfg(dwHandle, 1, tLane));

    auto tEmerge = Filled<TNetChnEmergeLineSnapCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetChnEmergeLineSnapCfg(dwHandle, 1, &tEmerge));
    EXPECT_EQ(4, tEmerge.nRegionMax);
    tEmerge.nRegionNum = 2;
    // The regions get different counts, so a reader or writer that used one count for both would
    // fail the checks below.
    tEmerge.atRegion[0].nPointNum = 3;
    tEmerge.atRegion[1].nPointNum = 2;
    // Marks the last point of the last region, which the read back then has to return in the same
    // place.
    tEmerge.atRegion[1].atPoint[1] = {5, 6};
    tEmerge.eSnapNum = NET_SNAP_NUM_THREE;
    ASSERT_EQ(NET_OK, NET_SetChnEmergeLineSnapCfg(dwHandle, 1, tEmerge));
    EXPECT_THAT(Last(kProSet), HasSubstr("\t\t<RegionList num=\"2\">\n\t\t\t<Region num=\"3\">\n"));
    auto tBack = Filled<TNetChnEmergeLineSnapCfg>(0);
    ASSERT_EQ(NET_OK, NET_GetChnEmergeLineSnapCfg(dwHandle, 1, &tBack));
    ASSERT_EQ(2, tBack.nRegionNum);
    EXPECT_EQ(2, tBack.atRegion[1].nPointNum);
    EXPECT_EQ(6, tBack.atRegion[1].atPoint[1].nY);
    EXPECT_EQ(NET_SNAP_NUM_THREE, tBack.eSnapNum);
}

TEST_F(IntelRecorder, CameraSessionsTakeTheCameraFormsWhereTheyHaveOne)
{
    // The kind is set before the login so that the session is a camera session from the start.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Login();
    auto tFocus = Filled<TNetVirFocusDetectCfg>(0);
    EXPECT_EQ(NET_OK, NET_GetVirFocusDetectCfg(dwHandle, 1, &tFocus));
    // The call succeeded without a request on the recorder's alarm path, so it took the camera
    // form.
    EXPECT_TRUE(s_pRec->Requests(kAlmGet).empty());
    // no camera form: the recorder's request goes to the camera's address
    auto tAccess = Filled<TNetAccessProtectCfg>(0);
    // The results of this and the following calls are ignored; the test is only about which path
    // each request takes.
    NET_GetAccessProtectCfg(dwHandle, 1, &tAccess);
    auto tTrack = Filled<TNetPtzTrackCfg>(0);
    NET_GetPtzTarckCfg(dwHandle, 1, 0, 255, &tTrack);
    auto tHuman = Filled<TNetHumanDetectCfg>(0);
    NET_GetHumanDetectCfg(dwHandle, 1, 0, &tHuman);
    // One request for each of the three calls above. The log is not cleared in between, so the
    // focus call is shown once more to have added none.
    EXPECT_EQ(3u, s_pRec->Requests(kAlmGet).size());
    auto tLane = Filled<TNetChnLaneChangeCfg>(0);
    NET_GetChnLaneChangCfg(dwHandle, 1, &tLane);
    // The professional settings behave the same way on their own path.
    EXPECT_EQ(1u, s_pRec->Requests(kProGet).size());
}

} // namespace
