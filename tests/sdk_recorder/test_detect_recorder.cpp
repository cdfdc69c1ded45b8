// The detection calls through NET_ against the demo recorder: warning lines,
// area rules, motion, shield and video-loss detection, written, checked on the
// wire against hand-written requests and xmllint, and read back; the
// recorder's per-channel error codes, counts above the records' arrays, the
// log lines (begin and end, the written documents) and the camera paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkdetect.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Runs the detection calls against the demo recorder in a fixed pattern: log in, call the SDK,
// take the logged request back out of s_pRec by its path, compare the document, then read the rule
// back through the SDK. All rules share these two paths, one for reads and one for writes, so only
// the document tells a warning line from an area rule or motion. Later steps rely on earlier ones,
// because the log keeps growing within a test and read-backs expect what was just written.
const char kGetCfg[] = "/nvrcgi/chnmange/GetAlmCfg";
const char kSetCfg[] = "/nvrcgi/chnmange/SetAlmCfg";

class DetectRecorder : public CSdkCallSuite
{
};

TEST_F(DetectRecorder, WarningLineWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetCordonCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    CaptureStdout();
    // The result is kept and asserted only after the capture has ended, because a failing ASSERT
    // returns from the test at once and would leave stdout captured.
    const int nRet = NET_GetCordonCfg(dwHandle, 2, 0, &tCfg);
    std::string strLog = GetCapturedStdout();
    ASSERT_EQ(NET_OK, nRet);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetCordonCfg] begin, dwHandle=" + std::to_string(dwHandle) +
                                  ", nChnId=2, nSchemeId=0"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetCordonCfg] end, nRet=0, nErrNo=0"));
    // Scheme 0 is asked for with an empty Cordon element and no index; compare the read of scheme
    // 2 below, which carries one.
    EXPECT_EQ(
        "<GetAlmCfgReq>\n\t<NvrChnIDs>2</NvrChnIDs>\n\t<NeedMask>\n\t\t<Cordon/>\n\t</NeedMask>\n</GetAlmCfgReq>\n",
        Request(Only(kGetCfg)));
    EXPECT_EQ(NET_CORDON_A_TO_B, tCfg.eCordonType);
    // The type is a single value, while the options are a mask built from the same constants, so
    // one field can be checked against the other.
    EXPECT_EQ(NET_CORDON_A_TO_B | NET_CORDON_B_TO_A | NET_CORDON_A_AND_B, tCfg.dwCordonTypeOpt);
    EXPECT_EQ(1, tCfg.bPresetIdSup);
    EXPECT_EQ(4, tCfg.nParamMax);

    tCfg.bEnable = 1;
    // The write has no scheme argument: this field picks the scheme, as the nSchemeId=2 in its
    // begin line shows.
    tCfg.nCurSel = 2;
    tCfg.eCordonType = NET_CORDON_A_AND_B;
    tCfg.nSensi = 77;
    tCfg.tStartPoint = {1, 2};
    tCfg.tRefBPoint = {7, 8};
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetCordonCfg(dwHandle, 2, tCfg));
    strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_SetCordonCfg] begin, dwHandle=" + std::to_string(dwHandle) +
                                  ", nChnId=2, nSchemeId=2"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetCordonCfg] end, nRet=0"));
    const nlohmann::json tReq = Only(kSetCfg);
    // The two 2s have different sources: the Cfg id is the channel passed to the call, CurSel is
    // the scheme in the record.
    EXPECT_THAT(Request(tReq), HasSubstr("<SetAlmCfgReq>\n\t<CfgList>\n\t\t<Cfg id=\"2\">\n\t\t\t<Cordon>\n"
                                         "\t\t\t\t<Enable>true</Enable>\n\t\t\t\t<CurSel>2</CurSel>\n"));
    EXPECT_THAT(Request(tReq), HasSubstr("\t\t\t\t\t\t<CordonInfo>\n\t\t\t\t\t\t\t<CordonType>a_and_b</CordonType>\n"));
    EXPECT_TRUE(WellFormed(Body(tReq)));

    TNetCordonCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    ASSERT_EQ(NET_OK, NET_GetCordonCfg(dwHandle, 2, 2, &tBack));
    // Two reads are logged by now, so the last one is taken.
    EXPECT_THAT(Request(s_pRec->Requests(kGetCfg).back()),
                HasSubstr("<Cordon>\n\t\t\t<Index>2</Index>\n\t\t</Cordon>"));
    EXPECT_EQ(1, tBack.bEnable);
    EXPECT_EQ(NET_CORDON_A_AND_B, tBack.eCordonType);
    EXPECT_EQ(77, tBack.nSensi);
    // The written points are {1, 2} and {7, 8}, with no value used twice, so swapped coordinates
    // or swapped points would show here.
    EXPECT_EQ(2, tBack.tStartPoint.nY);
    EXPECT_EQ(8, tBack.tRefBPoint.nY);

    // a channel the recorder does not have: its code, and the record otherwise as it was
    memset(&tBack, 0x5A, sizeof(tBack));
    CaptureStdout();
    const int nMissing = NET_GetCordonCfg(dwHandle, 99, 0, &tBack);
    strLog = GetCapturedStdout();
    // The refusal does not show in the return value. A caller has to look at nErrNo as well, where
    // the recorder's code 3 arrives.
    EXPECT_EQ(NET_OK, nMissing);
    EXPECT_EQ(3, tBack.nErrNo);
    // Four bytes of the 0x5A fill read as one integer: the field was not written.
    EXPECT_EQ(0x5A5A5A5A, tBack.bEnable);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetCordonCfg] end, nRet=0, nErrNo=3"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCordonCfg(dwHandle, 2, 0, nullptr));
    // a written line with a type outside the table goes without it; the recorder keeps the old one
    tCfg.eCordonType = 3;
    ASSERT_EQ(NET_OK, NET_SetCordonCfg(dwHandle, 2, tCfg));
    EXPECT_THAT(Request(s_pRec->Requests(kSetCfg).back()), Not(HasSubstr("CordonType")));
    // an answer without the rule fails
    Answer(kGetCfg, "<GetAlmCfgResp><CfgList num=\"1\"><Cfg id=\"2\" result=\"ok\"/></CfgList></GetAlmCfgResp>",
           "GetAlmCfgReq");
    // The channel entry says result="ok", but the missing Cordon element alone is enough to fail
    // the call.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCordonCfg(dwHandle, 2, 0, &tBack));
}

TEST_F(DetectRecorder, AreaRulesWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetAreaCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    // One pair of calls serves several area rules; the type argument picks the element, here
    // ObjectLeft.
    ASSERT_EQ(NET_OK, NET_GetAreaCfg(dwHandle, 3, 0, NET_SMART_OBJECT_LEFT, &tCfg));
    EXPECT_EQ("<GetAlmCfgReq>\n\t<NvrChnIDs>3</NvrChnIDs>\n\t<NeedMask>\n\t\t<ObjectLeft/>\n\t</NeedMask>\n"
              "</GetAlmCfgReq>\n",
              Request(Only(kGetCfg)));
    // objects left behind always have a time threshold, with or without "support"
    EXPECT_EQ(1, tCfg.bTimeThresholdSupport);
    EXPECT_EQ(5, tCfg.nTimeThreshold);
    EXPECT_EQ(4, tCfg.nPointNum);
    EXPECT_EQ(8, tCfg.nPointMax);

    tCfg.bEnable = 1;
    // Shrinks the polygon from four points to three. The fourth point from the read is still in
    // the array, so only the count keeps it out of the rule.
    tCfg.nPointNum = 3;
    tCfg.atPoint[0] = {1, 1};
    tCfg.atPoint[1] = {100, 1};
    tCfg.atPoint[2] = {50, 90};
    tCfg.nTimeThreshold = 20;
    ASSERT_EQ(NET_OK, NET_SetAreaCfg(dwHandle, 3, NET_SMART_OBJECT_LEFT, tCfg));
    const nlohmann::json tReq = Only(kSetCfg);
    EXPECT_THAT(Request(tReq), HasSubstr("\t\t\t\t\t<TimeThreshold>20</TimeThreshold>\n"));
    EXPECT_THAT(Request(tReq), HasSubstr("\t\t\t\t\t\t<Point>\n\t\t\t\t\t\t\t<X>50</X>\n\t\t\t\t\t\t\t<Y>90</Y>\n"));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    TNetAreaCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    // No scheme was set before the write, yet scheme 1 returns the written triangle, so that is
    // where the write landed.
    ASSERT_EQ(NET_OK, NET_GetAreaCfg(dwHandle, 3, 1, NET_SMART_OBJECT_LEFT, &tBack));
    EXPECT_EQ(3, tBack.nPointNum);
    EXPECT_EQ(90, tBack.atPoint[2].nY);
    EXPECT_EQ(20, tBack.nTimeThreshold);
    // the other rules of the channel are their own
    ASSERT_EQ(NET_OK, NET_GetAreaCfg(dwHandle, 3, 0, NET_SMART_AREA_ENTER, &tBack));
    EXPECT_EQ(4, tBack.nPointNum);

    // refused before anything is sent
    const size_t nGets = s_pRec->Requests(kGetCfg).size();
    // A kind these calls do not handle is reported with the out-of-memory code, not as an invalid
    // parameter.
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_GetAreaCfg(dwHandle, 3, 0, NET_SMART_SHIELD, &tBack));
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_SetAreaCfg(dwHandle, 3, NET_SMART_SHIELD, tCfg));
    // One more point than the record can hold; accepting the count would mean reading past
    // atPoint.
    tCfg.nPointNum = NET_MAX_REGION_POINT_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetAreaCfg(dwHandle, 3, NET_SMART_AREA_ENTER, tCfg));
    EXPECT_EQ(nGets, s_pRec->Requests(kGetCfg).size());
    EXPECT_EQ(1u, s_pRec->Requests(kSetCfg).size());
}

TEST_F(DetectRecorder, MotionShieldAndVideoLoss)
{
    const u32 dwHandle = Login();
    TNetChnAlmCfgQuery tQuery;
    memset(&tQuery, 0, sizeof(tQuery));
    // Several channels go out in one request as a comma-separated list, and the answer has one
    // item for each.
    strcpy(tQuery.szNvrChnIds, "1,2");
    tQuery.bMD = 1;
    // make_unique value-initialises the record, so this one needs no memset.
    auto ptList = std::make_unique<TNetChnDetectCfgList>();
    ASSERT_EQ(NET_OK, NET_GetChnAlarmCfg(dwHandle, tQuery, ptList.get()));
    EXPECT_EQ("<GetAlmCfgReq>\n\t<NvrChnIDs>1,2</NvrChnIDs>\n\t<NeedMask>\n\t\t<MD>true</MD>\n"
              "\t\t<VidLost>false</VidLost>\n\t</NeedMask>\n</GetAlmCfgReq>\n",
              Request(Only(kGetCfg)));
    ASSERT_EQ(2, ptList->nNum);
    EXPECT_EQ(2, ptList->atItems[1].nChnId);
    EXPECT_EQ(1, ptList->atItems[1].nRegNum);

    // Starting from the item that was read keeps channel 2 and its first region, which is why the
    // document below has a 704 by 576 region this test never sets.
    TNetChnDetectCfg tCfg = ptList->atItems[1];
    tCfg.bEnable = 1;
    tCfg.nSensi = 66;
    tCfg.nRegNum = 2;
    tCfg.atRegs[1] = {10, 20, 30, 40};
    CaptureStdout();
    const int nSet = NET_SetChnAlarmCfg(dwHandle, tCfg);
    const int nShield = NET_SetChnShiledDetectCfg(dwHandle, tCfg);
    const int nLost = NET_SetChnVideoLostAlarmCfg(dwHandle, 2, 0);
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(NET_OK, nSet);
    EXPECT_EQ(NET_OK, nShield);
    EXPECT_EQ(NET_OK, nLost);
    const std::vector<nlohmann::json> vSets = s_pRec->Requests(kSetCfg);
    // Motion, shield and video loss are all written through the same path, so the entries are told
    // apart by call order: vSets[0] is motion.
    ASSERT_EQ(3u, vSets.size());
    // num is the record's region count and max the channel's limit of 4. The second region {10,
    // 20, 30, 40} comes out as X, Y, W, H in that order.
    EXPECT_EQ("<SetAlmCfgReq>\n\t<CfgList num=\"1\">\n\t\t<Cfg id=\"2\">\n\t\t\t<MD>\n\t\t\t\t<Enable>true</Enable>\n"
              "\t\t\t\t<Sensi>66</Sensi>\n\t\t\t\t<RegList num=\"2\" max=\"4\">\n"
              "\t\t\t\t\t<Reg>\n\t\t\t\t\t\t<X>0</X>\n\t\t\t\t\t\t<Y>0</Y>\n\t\t\t\t\t\t<W>704</W>\n"
              "\t\t\t\t\t\t<H>576</H>\n\t\t\t\t\t</Reg>\n"
              "\t\t\t\t\t<Reg>\n\t\t\t\t\t\t<X>10</X>\n\t\t\t\t\t\t<Y>20</Y>\n\t\t\t\t\t\t<W>30</W>\n"
              "\t\t\t\t\t\t<H>40</H>\n\t\t\t\t\t</Reg>\n"
              "\t\t\t\t</RegList>\n\t\t\t</MD>\n\t\t</Cfg>\n\t</CfgList>\n</SetAlmCfgReq>\n",
              Request(vSets[0]));
    for (const auto &tReq : vSets) {
        EXPECT_TRUE(WellFormed(Body(tReq)));
    }
    // the documents are logged, never the envelope with the session's credential
    EXPECT_THAT(strLog, HasSubstr("[NET_SetChnOtherAlarmCfg] xml =<SetAlmCfgReq>"));
    EXPECT_THAT(strLog, HasSubstr("[BuildShiledDetectXml] xml =<SetAlmCfgReq>"));
    EXPECT_THAT(strLog, HasSubstr("[BuildXmlSetChnVideoLostAlarmCfg] xml =<SetAlmCfgReq>"));
    // Looks for the password text and also for the envelope's element names, so an envelope logged
    // with the password in another form would fail the test too.
    EXPECT_THAT(strLog, Not(HasSubstr("Demo@1234")));
    EXPECT_THAT(strLog, Not(HasSubstr("authenticationinfo")));
    EXPECT_THAT(strLog, Not(HasSubstr("<password>")));

    ASSERT_EQ(NET_OK, NET_GetChnAlarmCfg(dwHandle, tQuery, ptList.get()));
    EXPECT_EQ(66, ptList->atItems[1].nSensi);
    EXPECT_EQ(2, ptList->atItems[1].nRegNum);
    EXPECT_EQ(40, ptList->atItems[1].atRegs[1].nHeight);
    TNetChnDetectCfg tShield;
    memset(&tShield, 0, sizeof(tShield));
    // This read takes its channel from the record instead of an argument, so the field must be set
    // after the memset.
    tShield.nChnId = 2;
    ASSERT_EQ(NET_OK, NET_GetChnShiledDetectCfg(dwHandle, &tShield));
    EXPECT_THAT(Request(s_pRec->Requests(kGetCfg).back()), HasSubstr("<OverlayArea>true</OverlayArea>"));
    EXPECT_EQ(2, tShield.nChnId);
    EXPECT_EQ(2, tShield.nRegNum);
    EXPECT_EQ(30, tShield.atRegs[1].nWidth);
    // Starts at 1 so that the 0 expected below can only come from the recorder's answer, after the
    // switch-off written above.
    u32 bEnable = 1;
    ASSERT_EQ(NET_OK, NET_GetChnVideoLostAlarmCfg(dwHandle, 2, &bEnable));
    EXPECT_EQ(0u, bEnable);
    // the recorder's code for a channel it does not have is the call's result
    EXPECT_EQ(3, NET_GetChnVideoLostAlarmCfg(dwHandle, 99, &bEnable));

    // refused before anything is sent
    tCfg.nRegNum = NET_MAX_DETECT_REG_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnAlarmCfg(dwHandle, tCfg));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnShiledDetectCfg(dwHandle, tCfg));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnAlarmCfg(dwHandle, tQuery, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnVideoLostAlarmCfg(dwHandle, 2, nullptr));
    EXPECT_EQ(3u, s_pRec->Requests(kSetCfg).size());
    // a region beyond the channel's limit is the recorder's refusal, not a success
    tCfg.nRegNum = 5;
    // Five regions pass the SDK's own check against the array size, so the request goes out and
    // meets the channel's limit of 4.
    EXPECT_NE(NET_OK, NET_SetChnAlarmCfg(dwHandle, tCfg));
}

TEST_F(DetectRecorder, CameraSessionsTakeTheCameraPaths)
{
    // Comes before Login, so that the session is opened with a device that is already a camera.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Login();
    TNetCordonCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    CaptureStdout();
    const int nRet = NET_GetCordonCfg(dwHandle, 7, 0, &tCfg);
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(NET_OK, nRet);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetCordonCfg] begin"));
    // On the camera path the call logs its begin line but no end line, unlike the recorder path
    // tested above.
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetCordonCfg] end")));
    TNetChnDetectCfg tShield;
    memset(&tShield, 0, sizeof(tShield));
    EXPECT_EQ(NET_OK, NET_GetChnShiledDetectCfg(dwHandle, &tShield));
    // Both reads must have stayed off the recorder's path; the next check shows that the warning
    // line went to the camera's own one.
    EXPECT_TRUE(s_pRec->Requests(kGetCfg).empty());
    EXPECT_FALSE(s_pRec->Requests("/vxsapi/event/1/warningline").empty());
}

} // namespace
