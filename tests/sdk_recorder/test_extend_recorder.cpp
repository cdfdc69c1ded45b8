// The extension services through NET_ against the demo recorder: every write's request as the
// recorder received it (hand-written expectations and xmllint), the reads of the recorder's
// answers, tables of answers for every parser (missing elements, counts above the array,
// lists shorter than their count, over-long texts), picture parts submitted in chunks and
// checked byte for byte with base64, the pool's 5 MB buffers, the camera-only pair, the
// calls' own log lines and no password in any of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/memmgr.h"
#include "netsdkextend.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char kExtXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A record on the heap of its own, so the address checker sees a parser that writes past it.
template <class T>
std::unique_ptr<T> Zeroed()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0, sizeof(T));
    return p;
}

// One on-screen line as the writes send it, at the given depth of tabs.
std::string OsdItem(const std::string &strName, bool bEnable, const std::string &strContent, int nDepth)
{
    const std::string t(static_cast<size_t>(nDepth), '\t');
    return t + "<" + strName + ">\n" + t + "\t<enable>" + (bEnable ? "true" : "false") + "</enable>\n" + t +
           (strContent.empty() ? "\t<Content/>\n" : "\t<Content>" + strContent + "</Content>\n") + t + "</" +
           strName + ">\n";
}

std::string EmptyItems(int nDepth, const std::string &strLocation = "")
{
    std::string str = OsdItem("Location", !strLocation.empty(), strLocation, nDepth);
    for (const char *psz : {"Action", "Code", "DevId", "UserInfo1", "UserInfo2", "UserInfo3"}) {
        str += OsdItem(psz, false, "", nDepth);
    }
    return str;
}

size_t Count(const std::string &str, const std::string &strWhat)
{
    size_t n = 0;
    for (size_t nAt = str.find(strWhat); nAt != std::string::npos; nAt = str.find(strWhat, nAt + 1)) {
        n++;
    }
    return n;
}

// The request element that the recorder's shipped answer of a path is bound to, if any.
std::string ElementOf(const std::string &strPath)
{
    if (strPath == "/nvrcgiext/ptzevent/GetProfeIntelCfg") {
        return "GetProfeIntelCfgReq";
    }
    if (strPath == "/nvrcgi/ais/GetSubmitedCarPicCombination") {
        return "GetCarPicCombinationReq";
    }
    return strPath == "/nvrcgi/ais/GetIllegalActivitySnapCfg" ? "GetIllegalActivitySnapCfgReq" : "";
}

class ExtendRecorder : public CSdkCallSuite {
protected:
    // The one request to strPath that fnCall sent, as the recorder logged its request element.
    std::string Sent(const std::string &strPath, const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall()) << strPath;
        const std::string strReq = Request(Only(strPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        return strReq;
    }
    // Whether fnCall sent nothing at all.
    bool SentNothing(const std::function<int()> &fnCall, int nWant)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall());
        return s_pRec->Requests().empty();
    }
};

// ---- PTZ extensions and deployment -------------------------------------------------------------

TEST_F(ExtendRecorder, PtzExtensionReads)
{
    const u32 dwHandle = Login();
    auto ptCap = Zeroed<TNetPtzCapEx>();
    ptCap->bSupCheckPointOsd = 7;  // the answer's "false" overwrites it
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetPtzCapEx(dwHandle, ptCap.get()));
    const auto vecReq = s_pRec->Requests();
    ASSERT_EQ(1u, vecReq.size());
    EXPECT_EQ("/nvrcgiext/getptzcap?WlanDrv=true&ParkingRecCap=true&ViolationSnapCap=true&CheckPointOsd=true"
              "&DetectSensor=true",
              vecReq[0].value("path", ""));
    EXPECT_THAT(Request(vecReq[0]), testing::MatchesRegex("[ \t\n]*"));  // the credential alone
    EXPECT_EQ(1u, ptCap->bSupWlanDrv);
    EXPECT_EQ(0u, ptCap->bSupCheckPointOsd);
    EXPECT_EQ(1u, ptCap->bSupDetectSensor);

    TNetPtzWlanDrvParam tWlan = {0, 0};
    ASSERT_EQ(NET_OK, NET_GetPtzWlanDrvParam(dwHandle, &tWlan));
    EXPECT_EQ(3u, tWlan.dwWlanDrvType);
    EXPECT_EQ(static_cast<u32>(NET_WLANDRV_OUT), tWlan.eWlanDrvType);
    TNetPtzParkingRecParam tPark = {0, 0};
    ASSERT_EQ(NET_OK, NET_GetPtzPtzRarkingRecParam(dwHandle, &tPark));
    EXPECT_EQ(3u, tPark.dwParkingRecTypeMask);
    EXPECT_EQ(static_cast<u32>(NET_PARKINGREC_REC), tPark.eParkingRecType);
    // directions add to what the caller's mask held
    TNetExtDetectSensorCfg tSensor = {0, 0x2};
    ASSERT_EQ(NET_OK, NET_GetExtDetectSensorCfg(dwHandle, &tSensor));
    EXPECT_EQ(1u, tSensor.bEnable);
    EXPECT_EQ(static_cast<u32>(0x2 | NET_SENSOR_FORWARD | NET_SENSOR_BACKWARD | NET_SENSOR_BACKWARDRIGHT),
              tSensor.dwModeMask);
}

TEST_F(ExtendRecorder, PtzExtensionWrites)
{
    const u32 dwHandle = Login();
    const char kWlan[] = "/nvrcgiext/ptzwlandrv/SetPtzWlanDrvParam";
    const char kPark[] = "/nvrcgiext/parkingrec/SetPtzParkingRecState";
    const char kSensor[] = "/nvrcgiext/detectsensor/SetDetectSensor";
    struct {
        std::string strPath;
        std::function<int()> fnCall;
        std::string strWant;
    } atCases[] = {
        {kWlan, [&] { return NET_SetPtzWlanDrvParam(dwHandle, {0, NET_WLANDRV_IN}); },
         "<SetPtzWlanDrvParamReq>\n\t<WlanDrvType>in</WlanDrvType>\n</SetPtzWlanDrvParamReq>\n"},
        {kWlan, [&] { return NET_SetPtzWlanDrvParam(dwHandle, {3, 0}); }, "<SetPtzWlanDrvParamReq/>\n"},
        {kPark, [&] { return NET_SetPtzPtzRarkingRecParam(dwHandle, {0, NET_PARKINGREC_IDLE}); },
         "<SetPtzRarkingRecStateReq>\n\t<ParkingRec>Idle</ParkingRec>\n</SetPtzRarkingRecStateReq>\n"},
        {kPark, [&] { return NET_SetPtzPtzRarkingRecParam(dwHandle, {0, 3}); }, "<SetPtzRarkingRecStateReq/>\n"},
        {kSensor, [&] { return NET_SetExtDetectSensorCfg(dwHandle, {1, NET_SENSOR_FORWARDLEFT | NET_SENSOR_BACKWARD}); },
         "<SetDetectSensorReq>\n\t<enable>true</enable>\n\t<Forward>false</Forward>\n\t<ForwardLeft>true</ForwardLeft>\n"
         "\t<ForwardRight>false</ForwardRight>\n\t<Backward>true</Backward>\n\t<BackwardLeft>false</BackwardLeft>\n"
         "\t<BackwardRight>false</BackwardRight>\n</SetDetectSensorReq>\n"},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strWant);
        EXPECT_EQ(tCase.strWant, Sent(tCase.strPath, tCase.fnCall));
    }
}

TEST_F(ExtendRecorder, DeploymentReadAndWritten)
{
    const u32 dwHandle = Login();
    const char kGet[] = "/nvrcgiext/ptzevent/GetProfeIntelCfg";
    const char kSet[] = "/nvrcgiext/ptzevent/SetProfeIntelCfg";
    auto ptFace = Zeroed<TNetExtProfeIntelCfg>();
    EXPECT_EQ("<GetProfeIntelCfgReq>\n\t<NvrChnID>4</NvrChnID>\n\t<NeedMask>\n\t\t<FaceDeploy>true</FaceDeploy>\n"
              "\t</NeedMask>\n</GetProfeIntelCfgReq>\n",
              Sent(kGet, [&] { return NET_GetExtProfeIntelFaceCfg(dwHandle, 4, ptFace.get()); }));
    EXPECT_EQ(1u, ptFace->bEnable);
    EXPECT_EQ(3u, ptFace->dwModeMask);
    EXPECT_EQ(static_cast<u32>(NET_DEPLOYMODE_BLACK), ptFace->eMode);
    EXPECT_STREQ("Watch list 4", ptFace->achLibName);
    EXPECT_EQ(80, ptFace->nSimilarity);
    auto ptCar = Zeroed<TNetExtProfeIntelCfg>();
    ASSERT_EQ(NET_OK, NET_GetExtProfeIntelCarCfg(dwHandle, 2, ptCar.get()));
    EXPECT_EQ(static_cast<u32>(NET_DEPLOYMODE_WHITE), ptCar->eMode);
    EXPECT_EQ(60, ptCar->nSimilarity);  // stored for the vehicle deployment too

    // the library name follows the encoding setting; the vehicle write has no similarity
    TNetExtProfeIntelCfg tSet = *ptFace;
    strcpy(tSet.achLibName, Gbk("黑名单").c_str());
    EXPECT_EQ("<SetProfeIntelCfgReq>\n\t<NvrChnID>4</NvrChnID>\n\t<FaceDeploy>\n\t\t<Enable>true</Enable>\n"
              "\t\t<Mode>black</Mode>\n\t\t<LibName>黑名单</LibName>\n\t\t<Similarity>80</Similarity>\n"
              "\t</FaceDeploy>\n</SetProfeIntelCfgReq>\n",
              Sent(kSet, [&] { return NET_SetExtProfeIntelFaceCfg(dwHandle, 4, tSet); }));
    tSet.eMode = 3;
    strcpy(tSet.achLibName, "a<b&c");
    EXPECT_EQ("<SetProfeIntelCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<CarDeploy>\n\t\t<Enable>true</Enable>\n"
              "\t\t<LibName>a&lt;b&amp;c</LibName>\n\t</CarDeploy>\n</SetProfeIntelCfgReq>\n",
              Sent(kSet, [&] { return NET_SetExtProfeIntelCarCfg(dwHandle, 2, tSet); }));
    tSet.eMode = 0;
    EXPECT_THAT(Sent(kSet, [&] { return NET_SetExtProfeIntelFaceCfg(dwHandle, 1, tSet); }),
                Not(HasSubstr("<Mode>")));
}

// ---- on-screen texts ---------------------------------------------------------------------------

TEST_F(ExtendRecorder, ParkingConfigurationReadAndWritten)
{
    const u32 dwHandle = Login();
    auto pt = Zeroed<TNetPtzParkingRecCfg>();
    ASSERT_EQ(NET_OK, NET_GetPtzPtzRarkingRecCfg(dwHandle, pt.get()));
    EXPECT_EQ(3u, pt->dwParkingRecTypeMask);
    EXPECT_EQ(static_cast<u32>(NET_PARKINGRECTYPE_TWICE), pt->eParkingRecType);
    EXPECT_EQ(7u, pt->dwParkingRecNumMask);
    EXPECT_EQ(static_cast<u32>(NET_PARKINGRECNUM_THREE), pt->eParkingRecNum);
    EXPECT_EQ(1, pt->nIntervalTimeMin);
    EXPECT_EQ(60, pt->nIntervalTimeMax);
    EXPECT_EQ(15, pt->nIntervalTime);
    EXPECT_EQ(64, pt->tLocation.nMaxLen);
    EXPECT_STREQ("Gate 3", pt->tLocation.achContent);
    EXPECT_STREQ("dev-7", pt->tDevId.achContent);

    const char kSet[] = "/nvrcgiext/parkingrec/SetPtzParkingRecCfg";
    auto ptSet = Zeroed<TNetPtzParkingRecCfg>();
    ptSet->bEnable = 1;
    ptSet->eParkingRecType = NET_PARKINGRECTYPE_ONCE;
    ptSet->eParkingRecNum = NET_PARKINGRECNUM_FOUR;
    ptSet->nIntervalTime = 30;
    ptSet->bCRC = 1;
    ptSet->tLocation.bEnable = 1;
    strcpy(ptSet->tLocation.achContent, "Gate 9");
    EXPECT_EQ("<SetPtzParkingRecCfgReq>\n\t<enable>true</enable>\n\t<ParkingRecType>once</ParkingRecType>\n"
              "\t<ParkingRecNum>four</ParkingRecNum>\n\t<IntervalTime>30</IntervalTime>\n\t<TimeOsd>false</TimeOsd>\n"
              "\t<CRC>true</CRC>\n\t<PlateNum>false</PlateNum>\n" +
                  EmptyItems(1, "Gate 9") + "</SetPtzParkingRecCfgReq>\n",
              Sent(kSet, [&] { return NET_SetPtzPtzRarkingRecCfg(dwHandle, *ptSet); }));
    ptSet->eParkingRecNum = 3;
    ptSet->eParkingRecType = 0;
    const std::string strReq = Sent(kSet, [&] { return NET_SetPtzPtzRarkingRecCfg(dwHandle, *ptSet); });
    EXPECT_THAT(strReq, Not(HasSubstr("ParkingRecNum")));
    EXPECT_THAT(strReq, Not(HasSubstr("ParkingRecType")));
}

TEST_F(ExtendRecorder, ViolationSnapshotLayouts)
{
    const u32 dwHandle = Login();
    auto pt = Zeroed<TNetPtzViolationSnapCfg>();
    ASSERT_EQ(NET_OK, NET_GetPtzViolationSnapCfg(dwHandle, pt.get()));
    EXPECT_EQ(1u, pt->bCompose);
    EXPECT_EQ(8, pt->nOsdMax);
    ASSERT_EQ(2, pt->nOsdNum);
    EXPECT_EQ(1u, pt->atOsd[0].bPos);
    EXPECT_EQ(0u, pt->atOsd[1].bPos);
    EXPECT_STREQ("Crossing 2", pt->atOsd[1].tLocation.achContent);

    // ten layouts asked for: the count goes as given, with the eight the record holds
    const char kSet[] = "/nvrcgiext/ViolationSnap/SetViolationSnapCfg";
    auto ptSet = Zeroed<TNetPtzViolationSnapCfg>();
    ptSet->bEnable = 1;
    ptSet->nOsdNum = 1;
    ptSet->atOsd[0].bPos = 1;
    EXPECT_EQ("<SetViolationCfgReq>\n\t<enable>true</enable>\n\t<Compose>false</Compose>\n"
              "\t<ViolationSnapOsdList num=\"1\">\n\t\t<ViolationSnapOsd>\n\t\t\t<TimeOsd>false</TimeOsd>\n"
              "\t\t\t<CRC>false</CRC>\n\t\t\t<PlateNum>false</PlateNum>\n\t\t\t<Pos>true</Pos>\n" +
                  EmptyItems(3) + "\t\t</ViolationSnapOsd>\n\t</ViolationSnapOsdList>\n</SetViolationCfgReq>\n",
              Sent(kSet, [&] { return NET_SetPtzViolationSnapCfg(dwHandle, *ptSet); }));
    ptSet->nOsdNum = 10;
    std::string strReq = Sent(kSet, [&] { return NET_SetPtzViolationSnapCfg(dwHandle, *ptSet); });
    EXPECT_THAT(strReq, HasSubstr("<ViolationSnapOsdList num=\"10\">"));
    EXPECT_EQ(8u, Count(strReq, "<ViolationSnapOsd>"));
    ptSet->nOsdNum = -1;
    strReq = Sent(kSet, [&] { return NET_SetPtzViolationSnapCfg(dwHandle, *ptSet); });
    EXPECT_THAT(strReq, HasSubstr("<ViolationSnapOsdList num=\"-1\"/>"));
}

TEST_F(ExtendRecorder, CheckpointTexts)
{
    const u32 dwHandle = Login();
    auto pt = Zeroed<TNetPtzCheckPointOsdCfg>();
    ASSERT_EQ(NET_OK, NET_GetPtzCheckPointOsdCfg(dwHandle, pt.get()));
    EXPECT_EQ(1, pt->nCurIndex);
    ASSERT_EQ(2, pt->nCheckPointNum);
    EXPECT_STREQ("North gate", pt->atCheckPoint[0].achName);
    EXPECT_EQ(32, pt->atCheckPoint[0].nNameMax);
    ASSERT_EQ(1, pt->atCheckPoint[0].nUserDefNum);
    EXPECT_STREQ("Lane", pt->atCheckPoint[0].atUserDef[0].achTitle);
    EXPECT_EQ(16, pt->atCheckPoint[0].atUserDef[0].nTitleMax);
    EXPECT_EQ(0, pt->atCheckPoint[1].nUserDefNum);
    EXPECT_EQ(1u, pt->bIsShowUserDef);
    EXPECT_EQ(0u, pt->bIsShowPos);

    const char kSet[] = "/nvrcgiext/checkpointosd/setcheckpointosd";
    auto ptSet = Zeroed<TNetPtzCheckPointOsdCfg>();
    ptSet->nCurIndex = 2;
    ptSet->nCheckPointNum = 2;
    strcpy(ptSet->atCheckPoint[0].achName, "North");
    strcpy(ptSet->atCheckPoint[0].achDevNum, "CP-1");
    ptSet->atCheckPoint[0].nUserDefNum = 1;
    strcpy(ptSet->atCheckPoint[0].atUserDef[0].achTitle, "Lane");
    strcpy(ptSet->atCheckPoint[0].atUserDef[0].achContent, "3");
    strcpy(ptSet->atCheckPoint[1].achName, "South");
    ptSet->bIsShowName = 1;
    EXPECT_EQ("<setcheckpointosdreq>\n\t<curindex>2</curindex>\n\t<checkpointlist size=\"2\">\n\t\t<checkpoint>\n"
              "\t\t\t<name>North</name>\n\t\t\t<devnum>CP-1</devnum>\n\t\t\t<userdeflist size=\"1\">\n"
              "\t\t\t\t<userdef>\n\t\t\t\t\t<title>Lane</title>\n\t\t\t\t\t<content>3</content>\n\t\t\t\t</userdef>\n"
              "\t\t\t</userdeflist>\n\t\t</checkpoint>\n\t\t<checkpoint>\n\t\t\t<name>South</name>\n\t\t\t<devnum/>\n"
              "\t\t</checkpoint>\n\t</checkpointlist>\n\t<isshowname>true</isshowname>\n"
              "\t<isshowplateno>false</isshowplateno>\n\t<isshowdevnum>false</isshowdevnum>\n"
              "\t<isshowtime>false</isshowtime>\n\t<isshowpos>false</isshowpos>\n\t<isshowuserdef>false</isshowuserdef>\n"
              "</setcheckpointosdreq>\n",
              Sent(kSet, [&] { return NET_SetPtzCheckPointOsdCfg(dwHandle, *ptSet); }));

    // every text at its full length outgrows the request's class: it goes whole in the next
    ptSet->nCheckPointNum = 8;
    for (TNetCheckPointOsd &t : ptSet->atCheckPoint) {
        memset(t.achName, 'n', sizeof(t.achName) - 1);
        memset(t.achDevNum, 'd', sizeof(t.achDevNum) - 1);
        t.nUserDefNum = 8;
        for (TNetCheckPointUserDef &tDef : t.atUserDef) {
            memset(tDef.achTitle, 't', sizeof(tDef.achTitle) - 1);
            memset(tDef.achContent, 'c', sizeof(tDef.achContent) - 1);
        }
    }
    const std::string strFull = Sent(kSet, [&] { return NET_SetPtzCheckPointOsdCfg(dwHandle, *ptSet); });
    EXPECT_EQ(8u, Count(strFull, "<checkpoint>"));
}

// Answers of the PTZ extension reads, malformed ones included; each read starts from a zeroed record.
TEST_F(ExtendRecorder, PtzExtensionAnswers)
{
    const u32 dwHandle = Login();
    const std::string strLong(400, 'x');
    auto Park = [](const std::string &strInner) {
        return "<GetParkingRecCfgResp><ParkingRecType opt=\"once\">once</ParkingRecType><ParkingRecNum opt=\"two\">"
               "two</ParkingRecNum><IntervalTime min=\"1\" max=\"9\">5</IntervalTime>" +
               strInner + "</GetParkingRecCfgResp>";
    };
    auto Osd = [](int nNum, int nEntries, const std::string &strEntry = "<ViolationSnapOsd><Pos>true</Pos>"
                                                                          "</ViolationSnapOsd>") {
        std::string str = "<GetViolationCfgResp><ViolationSnapOsdList max=\"12\" num=\"" + std::to_string(nNum) + "\">";
        for (int i = 0; i < nEntries; i++) {
            str += strEntry;
        }
        return str + "</ViolationSnapOsdList></GetViolationCfgResp>";
    };
    struct {
        std::string strPath, strBody;
        std::function<int(std::string *)> fnRead;  // the call, and what it read in a line of text
        int nRet;
        std::string strRead;
    } atCases[] = {
        // wireless drive: both words offered; a text outside the table leaves the mode; "opt" required
        {"/nvrcgiext/ptzwlandrv/GetPtzWlanDrvParam",
         "<GetPtzWlanDrvParamResp><WlanDrvType opt=\"in,out\">IN</WlanDrvType></GetPtzWlanDrvParamResp>",
         [&](std::string *p) {
             TNetPtzWlanDrvParam t = {0, 9};
             const int n = NET_GetPtzWlanDrvParam(dwHandle, &t);
             *p = std::to_string(t.dwWlanDrvType) + "/" + std::to_string(t.eWlanDrvType);
             return n;
         },
         NET_OK, "3/9"},
        {"/nvrcgiext/ptzwlandrv/GetPtzWlanDrvParam", "<GetPtzWlanDrvParamResp><WlanDrvType>in</WlanDrvType>"
                                                     "</GetPtzWlanDrvParamResp>",
         [&](std::string *) {
             TNetPtzWlanDrvParam t = {0, 0};
             return NET_GetPtzWlanDrvParam(dwHandle, &t);
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgiext/parkingrec/GetPtzParkingRecState",
         "<GetPtzRarkingRecStateResp><ParkingRec>Rec</ParkingRec></GetPtzRarkingRecStateResp>",
         [&](std::string *) {
             TNetPtzParkingRecParam t = {0, 0};
             return NET_GetPtzPtzRarkingRecParam(dwHandle, &t);
         },
         ERR_NET_PARSE_FAILED, ""},
        // capabilities come from the top element, a missing one leaves its field
        {"/nvrcgiext/getptzcap", "<capinfo><WlanDrv>true</WlanDrv></capinfo>",
         [&](std::string *p) {
             TNetPtzCapEx t = {0, 5, 0, 0, 0};
             const int n = NET_GetPtzCapEx(dwHandle, &t);
             *p = std::to_string(t.bSupWlanDrv) + std::to_string(t.bSupParkingRec);
             return n;
         },
         NET_OK, "15"},
        {"/nvrcgiext/getptzcap", "<x><capinfo><WlanDrv>true</WlanDrv></capinfo></x>",
         [&](std::string *) {
             TNetPtzCapEx t = {0, 0, 0, 0, 0};
             return NET_GetPtzCapEx(dwHandle, &t);
         },
         ERR_NET_PARSE_FAILED, ""},
        // deployment: no "LibName" empties the name; no deployment element, or no "opt", fails
        {"/nvrcgiext/ptzevent/GetProfeIntelCfg",
         "<GetProfeIntelCfgResp><FaceDeploy><Mode opt=\"black\">black</Mode></FaceDeploy></GetProfeIntelCfgResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetExtProfeIntelCfg>();
             strcpy(pt->achLibName, "old");
             const int n = NET_GetExtProfeIntelFaceCfg(dwHandle, 1, pt.get());
             *p = std::string("[") + pt->achLibName + "]";
             return n;
         },
         NET_OK, "[]"},
        {"/nvrcgiext/ptzevent/GetProfeIntelCfg",
         "<GetProfeIntelCfgResp><FaceDeploy><Mode opt=\"black\">black</Mode><LibName>" + strLong +
             "</LibName></FaceDeploy></GetProfeIntelCfgResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetExtProfeIntelCfg>();
             const int n = NET_GetExtProfeIntelFaceCfg(dwHandle, 1, pt.get());
             *p = std::to_string(strlen(pt->achLibName));
             return n;
         },
         NET_OK, "96"},
        {"/nvrcgiext/ptzevent/GetProfeIntelCfg",
         "<GetProfeIntelCfgResp><FaceDeploy><Mode opt=\"black\">black</Mode></FaceDeploy></GetProfeIntelCfgResp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetExtProfeIntelCfg>();
             return NET_GetExtProfeIntelCarCfg(dwHandle, 1, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgiext/ptzevent/GetProfeIntelCfg",
         "<GetProfeIntelCfgResp><CarDeploy><Mode>black</Mode></CarDeploy></GetProfeIntelCfgResp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetExtProfeIntelCfg>();
             return NET_GetExtProfeIntelCarCfg(dwHandle, 1, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        // parking configuration: an over-long text keeps 254 characters; "Content" without "max" fails;
        // "IntervalTime" needs both limits
        {"/nvrcgiext/parkingrec/GetPtzParkingRecCfg", Park("<Code><Content max=\"9\">" + strLong + "</Content></Code>"),
         [&](std::string *p) {
             auto pt = Zeroed<TNetPtzParkingRecCfg>();
             const int n = NET_GetPtzPtzRarkingRecCfg(dwHandle, pt.get());
             *p = std::to_string(strlen(pt->tCode.achContent)) + "/" + std::to_string(pt->tCode.nMaxLen);
             return n;
         },
         NET_OK, "254/9"},
        {"/nvrcgiext/parkingrec/GetPtzParkingRecCfg", Park("<UserInfo3><Content>a</Content></UserInfo3>"),
         [&](std::string *) {
             auto pt = Zeroed<TNetPtzParkingRecCfg>();
             return NET_GetPtzPtzRarkingRecCfg(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgiext/parkingrec/GetPtzParkingRecCfg",
         "<GetParkingRecCfgResp><ParkingRecType opt=\"once\">once</ParkingRecType><ParkingRecNum opt=\"two\">two"
         "</ParkingRecNum><IntervalTime min=\"1\">5</IntervalTime></GetParkingRecCfgResp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetPtzParkingRecCfg>();
             return NET_GetPtzPtzRarkingRecCfg(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        // violation layouts: twelve announced and given read eight; three announced with two fail;
        // "Content" without "max" fails; no list fails
        {"/nvrcgiext/ViolationSnap/GetViolationSnapCfg", Osd(12, 12),
         [&](std::string *p) {
             auto pt = Zeroed<TNetPtzViolationSnapCfg>();
             const int n = NET_GetPtzViolationSnapCfg(dwHandle, pt.get());
             *p = std::to_string(pt->nOsdMax) + "/" + std::to_string(pt->nOsdNum) + "/" +
                  std::to_string(pt->atOsd[7].bPos);
             return n;
         },
         NET_OK, "8/8/1"},
        {"/nvrcgiext/ViolationSnap/GetViolationSnapCfg", Osd(3, 2),
         [&](std::string *) {
             auto pt = Zeroed<TNetPtzViolationSnapCfg>();
             return NET_GetPtzViolationSnapCfg(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgiext/ViolationSnap/GetViolationSnapCfg",
         Osd(1, 1, "<ViolationSnapOsd><Action><Content>a</Content></Action></ViolationSnapOsd>"),
         [&](std::string *) {
             auto pt = Zeroed<TNetPtzViolationSnapCfg>();
             return NET_GetPtzViolationSnapCfg(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgiext/ViolationSnap/GetViolationSnapCfg", "<GetViolationCfgResp><enable>true</enable></GetViolationCfgResp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetPtzViolationSnapCfg>();
             return NET_GetPtzViolationSnapCfg(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        // checkpoints: no entry still reads the flags; user lines above the array stop at eight; a name without
        // "max" fails; a list without "size" fails
        {"/nvrcgiext/checkpointosd/getcheckpointosd",
         "<getcheckpointosdresp><checkpointlist max=\"8\" size=\"3\"/><isshowpos>true</isshowpos></getcheckpointosdresp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetPtzCheckPointOsdCfg>();
             const int n = NET_GetPtzCheckPointOsdCfg(dwHandle, pt.get());
             *p = std::to_string(pt->nCheckPointNum) + "/" + std::to_string(pt->bIsShowPos);
             return n;
         },
         NET_OK, "3/1"},
        {"/nvrcgiext/checkpointosd/getcheckpointosd",
         "<getcheckpointosdresp><checkpointlist max=\"99\" size=\"1\"><checkpoint><userdeflist max=\"20\" size=\"20\">" +
             [] {
                 std::string str;
                 for (int i = 0; i < 20; i++) {
                     str += "<userdef><title max=\"4\">t" + std::to_string(i) + "</title></userdef>";
                 }
                 return str;
             }() + "</userdeflist></checkpoint></checkpointlist></getcheckpointosdresp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetPtzCheckPointOsdCfg>();
             const int n = NET_GetPtzCheckPointOsdCfg(dwHandle, pt.get());
             const TNetCheckPointOsd &t = pt->atCheckPoint[0];
             *p = std::to_string(pt->nCheckPointMax) + "/" + std::to_string(t.nUserDefMax) + "/" +
                  std::to_string(t.nUserDefNum) + "/" + t.atUserDef[7].achTitle;
             return n;
         },
         NET_OK, "8/8/8/t7"},
        {"/nvrcgiext/checkpointosd/getcheckpointosd",
         "<getcheckpointosdresp><checkpointlist max=\"8\" size=\"1\"><checkpoint><name>a</name></checkpoint>"
         "</checkpointlist></getcheckpointosdresp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetPtzCheckPointOsdCfg>();
             return NET_GetPtzCheckPointOsdCfg(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgiext/checkpointosd/getcheckpointosd",
         "<getcheckpointosdresp><checkpointlist max=\"8\"/></getcheckpointosdresp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetPtzCheckPointOsdCfg>();
             return NET_GetPtzCheckPointOsdCfg(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strBody.substr(0, 160));
        Answer(tCase.strPath, kExtXmlHead + tCase.strBody, ElementOf(tCase.strPath));
        std::string strRead;
        EXPECT_EQ(tCase.nRet, tCase.fnRead(&strRead));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.strRead, strRead);
        }
    }
}

TEST_F(ExtendRecorder, WirelessDriveWriteReportsTheExchange)
{
    const u32 dwHandle = Login();
    const char kWlan[] = "/nvrcgiext/ptzwlandrv/SetPtzWlanDrvParam";
    CaptureStdout();
    const int nSaved = NET_SetPtzWlanDrvParam(dwHandle, {0, NET_WLANDRV_OUT});
    Answer(kWlan, "not xml at all", "SetPtzWlanDrvParamReq");
    const int nNotXml = NET_SetPtzWlanDrvParam(dwHandle, {0, NET_WLANDRV_OUT});
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(NET_OK, nSaved);
    EXPECT_EQ(NET_OK, nNotXml);
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_SetPtzWlanDrvParam\\]:\\[L[0-9]+\\] bSaveSuc=1"));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_SetPtzWlanDrvParam\\]:\\[L[0-9]+\\] bSaveSuc=0"));
    EXPECT_THAT(strLog, HasSubstr("[ParseXmlSetPtzWlanDrvParam] pszXmlSrc=not xml at all"));
}

TEST_F(ExtendRecorder, OwnLogLines)
{
    TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptLog->nStdoutLevel = 6;
    ptLog->nRecordLevel = 6;
    const u32 dwHandle = Login();
    TNetPtzCapEx tCap = {0, 0, 0, 0, 0};
    TNetPtzWlanDrvParam tWlan = {0, 0};
    TNetPtzParkingRecParam tPark = {0, 0};
    TNetExtDetectSensorCfg tSensor = {0, 0};
    auto ptFace = Zeroed<TNetExtProfeIntelCfg>();
    CaptureStdout();
    NET_GetPtzCapEx(dwHandle, &tCap);
    NET_GetPtzWlanDrvParam(dwHandle, &tWlan);
    NET_GetPtzPtzRarkingRecParam(dwHandle, &tPark);
    NET_GetExtDetectSensorCfg(dwHandle, &tSensor);
    NET_SetExtDetectSensorCfg(dwHandle, {1, 0x21});
    NET_GetExtProfeIntelFaceCfg(dwHandle, 3, ptFace.get());
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_GetPtzCapEx\\]:\\[L[0-9]+\\] bSupWlanDrv=1"));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_GetPtzWlanDrvParam\\]:\\[L[0-9]+\\] dwWlanDrvType=3, "
                                               "eWlanDrvType=2"));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_GetPtzPtzRarkingRecParam\\]:\\[L[0-9]+\\] "
                                               "dwParkingRecTypeMask=3, eParkingRecType=2"));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_GetExtDetectSensorCfg\\]\\[L:[0-9]+\\] start"));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_GetExtDetectSensorCfg\\]\\[L:[0-9]+\\] end, "
                                               "ptDetectSensorCfg->dwModeMask=41"));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_SetExtDetectSensorCfg\\]\\[L:[0-9]+\\] start, "
                                               "tDetectSensorCfg.dwModeMask=33"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetExtProfeIntelFaceCfg] begin, dwHandle=" + std::to_string(dwHandle) +
                                  ", nChnId=3"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetExtProfeIntelFaceCfg] end, nRet=0"));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetPtzCapEx] begin")));
}

// ---- reports, platform, identity, remote control -----------------------------------------------

TEST_F(ExtendRecorder, ReportsAndTheirCounts)
{
    const u32 dwHandle = Login();
    const char kReport[] = "/nvrcgi/event/ReportVideo";
    auto ptReport = Zeroed<TNetExtReportVideo>();
    ptReport->nNum = 1;
    TNetReportVideoInfo &t = ptReport->atInfo[0];
    strcpy(t.achFileId, "f-1");
    t.dwEventType = NET_REPORTEVT_CONTROLARREST;
    strcpy(t.achEventDescription, Gbk("拦截").c_str());
    strcpy(t.achEventPlace, "Gate <3>");
    t.bSynPic = 1;
    strcpy(t.achUserCode, "u7");
    strcpy(t.achUserName, Gbk("李").c_str());
    EXPECT_EQ("<ReportVideoReq>\n\t<ReportVideoInfoList num=\"1\">\n\t\t<ReportVideoInfo>\n\t\t\t<Fileid>f-1</Fileid>\n"
              "\t\t\t<EventType>ControlArrest</EventType>\n\t\t\t<EventDescription>拦截</EventDescription>\n"
              "\t\t\t<Eventplace>Gate &lt;3&gt;</Eventplace>\n\t\t\t<SynPic>true</SynPic>\n"
              "\t\t\t<userCode>u7</userCode>\n\t\t\t<userName>李</userName>\n\t\t</ReportVideoInfo>\n"
              "\t</ReportVideoInfoList>\n</ReportVideoReq>\n",
              Sent(kReport, [&] { return NET_ExtReportVideo(dwHandle, ptReport.get()); }));
    // 31 asked for: "num" 31 with the 30 the record holds; a kind outside the table sends none
    ptReport->nNum = 31;
    for (TNetReportVideoInfo &tInfo : ptReport->atInfo) {
        tInfo = t;
        tInfo.dwEventType = 3;
        tInfo.achEventDescription[0] = '\0';
    }
    const std::string strReq = Sent(kReport, [&] { return NET_ExtReportVideo(dwHandle, ptReport.get()); });
    EXPECT_THAT(strReq, HasSubstr("<ReportVideoInfoList num=\"31\">"));
    EXPECT_EQ(30u, Count(strReq, "<ReportVideoInfo>"));
    EXPECT_EQ(0u, Count(strReq, "<EventType>"));
    // thirty entries with every text at full length outgrow the request's class: they go whole in the next
    for (TNetReportVideoInfo &tInfo : ptReport->atInfo) {
        memset(tInfo.achEventDescription, 'd', sizeof(tInfo.achEventDescription) - 1);
    }
    EXPECT_EQ(30u, Count(Sent(kReport, [&] { return NET_ExtReportVideo(dwHandle, ptReport.get()); }), "<EventDescription>"));
    EXPECT_TRUE(SentNothing([&] { return NET_ExtReportVideo(dwHandle, nullptr); }, ERR_NET_INVALID_PARAM));

    auto ptStat = Zeroed<TNetExtReportStatistics>();
    ASSERT_EQ(NET_OK, NET_GetExtReportStatistics(dwHandle, ptStat.get()));
    EXPECT_EQ(40, ptStat->nMonthTotalNum);
    ASSERT_EQ(2, ptStat->nEventNum);
    EXPECT_EQ(static_cast<u32>(NET_REPORTEVT_CONTROLARREST), ptStat->atEvent[0].dwEventType);
    EXPECT_EQ(31, ptStat->atEvent[1].nMonthNum);
}

TEST_F(ExtendRecorder, PlatformIdentityAndRemoteControl)
{
    const u32 dwHandle = Login();
    TNetExtPlatConfig tPlat;
    memset(&tPlat, 0, sizeof(tPlat));
    ASSERT_EQ(NET_OK, NET_GetExtPlatConfig(dwHandle, &tPlat));
    EXPECT_STREQ("198.51.100.7", tPlat.achPlatIP);
    EXPECT_EQ(7001, tPlat.wPlatQueryPort);
    // the write spells the address element with a lower-case p, as the device reads it
    EXPECT_EQ("<SetPlatConfigReq>\n\t<PlatIp>198.51.100.7</PlatIp>\n\t<PlatPort>7000</PlatPort>\n"
              "\t<PlatQueryPort>7001</PlatQueryPort>\n</SetPlatConfigReq>\n",
              Sent("/nvrcgi/event/SetPlatConfig", [&] { return NET_SetExtPlatConfig(dwHandle, tPlat); }));

    auto ptUser = Zeroed<TNetExtUserInfo>();
    ASSERT_EQ(NET_OK, NET_GetExtUserInfo(dwHandle, ptUser.get()));
    EXPECT_EQ(Gbk("东区分局"), ptUser->achUnitName);
    EXPECT_STREQ("U-100", ptUser->achUnitNumber);
    EXPECT_EQ(Gbk("李明"), ptUser->achUserName);
    EXPECT_EQ("<SetVxmUserInfoReq>\n\t<UnitName>东区分局</UnitName>\n\t<UnitNumber>U-100</UnitNumber>\n"
              "\t<UserName>李明</UserName>\n\t<UserNumber>N-7</UserNumber>\n</SetVxmUserInfoReq>\n",
              Sent("/nvrcgi/system/SetVxmUserInfo", [&] { return NET_SetExtUserInfo(dwHandle, *ptUser); }));

    auto ptRc = Zeroed<TNetRemoteCtrlServerCfg>();
    ASSERT_EQ(NET_OK, NET_GetRemoteCtrlServerCfg(dwHandle, ptRc.get()));
    EXPECT_STREQ("Rc-Secret-9", ptRc->achPassword);
    EXPECT_STREQ("0300", ptRc->achSyncTime);
    EXPECT_EQ(8021, ptRc->wServerPort);
    // the recorder's log masks the password; its presence and order are what the wire shows here
    EXPECT_EQ("<SetRemoteCtrlServerCfgReq>\n\t<ServerIP>198.51.100.9</ServerIP>\n\t<ServerPort>8021</ServerPort>\n"
              "\t<StoragePath>/rc/store</StoragePath>\n\t<Username>rc</Username>\n\t<Password>***</Password>\n"
              "\t<SyncTime>0300</SyncTime>\n</SetRemoteCtrlServerCfgReq>\n",
              Sent("/nvrcgi/ais/SetRemoteCtrlServerCfg", [&] { return NET_SetRemoteCtrlServerCfg(dwHandle, *ptRc); }));
}

TEST_F(ExtendRecorder, ReportAndIdentityAnswers)
{
    const u32 dwHandle = Login();
    std::string str12;
    for (int i = 0; i < 12; i++) {
        str12 += "<Event><Type>Other</Type><DayNum>" + std::to_string(i) + "</DayNum></Event>";
    }
    const std::string strLong(600, 'y');
    struct {
        std::string strPath, strBody;
        std::function<int(std::string *)> fnRead;
        int nRet;
        std::string strRead;
    } atCases[] = {
        {"/nvrcgi/event/ReportCountStatistics",
         "<ReportCountStatisticsResp><EventList num=\"12\">" + str12 + "</EventList></ReportCountStatisticsResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetExtReportStatistics>();
             const int n = NET_GetExtReportStatistics(dwHandle, pt.get());
             *p = std::to_string(pt->nEventNum) + "/" + std::to_string(pt->atEvent[9].nDayNum);
             return n;
         },
         NET_OK, "10/9"},
        {"/nvrcgi/event/ReportCountStatistics",
         "<ReportCountStatisticsResp><EventList num=\"2\"><Event><Type>Bogus</Type></Event><Event/></EventList>"
         "</ReportCountStatisticsResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetExtReportStatistics>();
             pt->atEvent[0].dwEventType = 77;
             const int n = NET_GetExtReportStatistics(dwHandle, pt.get());
             *p = std::to_string(pt->atEvent[0].dwEventType);
             return n;
         },
         NET_OK, "77"},
        {"/nvrcgi/event/ReportCountStatistics",
         "<ReportCountStatisticsResp><EventList num=\"3\"><Event/><Event/></EventList></ReportCountStatisticsResp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetExtReportStatistics>();
             return NET_GetExtReportStatistics(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgi/event/ReportCountStatistics",
         "<ReportCountStatisticsResp><EventList/></ReportCountStatisticsResp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetExtReportStatistics>();
             return NET_GetExtReportStatistics(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        // "PlatIp" in an answer is not the address element: the field stays
        {"/nvrcgi/event/GetPlatConfig", "<GetPlatConfigResp><PlatIp>10.0.0.1</PlatIp></GetPlatConfigResp>",
         [&](std::string *p) {
             TNetExtPlatConfig t;
             memset(&t, 0, sizeof(t));
             strcpy(t.achPlatIP, "keep");
             const int n = NET_GetExtPlatConfig(dwHandle, &t);
             *p = t.achPlatIP;
             return n;
         },
         NET_OK, "keep"},
        {"/nvrcgi/event/GetPlatConfig", "<GetPlatConfigResp><PlatIP>" + strLong + "</PlatIP></GetPlatConfigResp>",
         [&](std::string *p) {
             TNetExtPlatConfig t;
             memset(&t, 0, sizeof(t));
             const int n = NET_GetExtPlatConfig(dwHandle, &t);
             *p = std::to_string(strlen(t.achPlatIP));
             return n;
         },
         NET_OK, "62"},
        // no "UnitName" empties it; no "UnitNumber" keeps it
        {"/nvrcgi/system/GetVxmUserInfo", "<GetVxmUserInfoResp><UserNumber>" + strLong + "</UserNumber>"
                                          "</GetVxmUserInfoResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetExtUserInfo>();
             strcpy(pt->achUnitName, "old name");
             strcpy(pt->achUnitNumber, "old number");
             const int n = NET_GetExtUserInfo(dwHandle, pt.get());
             *p = std::string(pt->achUnitName) + "/" + pt->achUnitNumber + "/" +
                  std::to_string(strlen(pt->achUserNumber));
             return n;
         },
         NET_OK, "/old number/191"},
        {"/nvrcgi/ais/GetRemoteCtrlServerCfg",
         "<GetRemoteCtrlServerCfgResp><Password>" + strLong + "</Password><SyncTime>" + strLong +
             "</SyncTime><StoragePath>" + strLong + "</StoragePath></GetRemoteCtrlServerCfgResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetRemoteCtrlServerCfg>();
             const int n = NET_GetRemoteCtrlServerCfg(dwHandle, pt.get());
             *p = std::to_string(strlen(pt->achPassword)) + "/" + std::to_string(strlen(pt->achSyncTime)) + "/" +
                  std::to_string(strlen(pt->achStoragePath));
             return n;
         },
         NET_OK, "63/6/510"},
        {"/nvrcgi/ais/GetRemoteCtrlServerCfg", "<responsestatus><statuscode>0</statuscode></responsestatus>",
         [&](std::string *) {
             auto pt = Zeroed<TNetRemoteCtrlServerCfg>();
             return NET_GetRemoteCtrlServerCfg(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strBody.substr(0, 160));
        Answer(tCase.strPath, kExtXmlHead + tCase.strBody, ElementOf(tCase.strPath));
        std::string strRead;
        EXPECT_EQ(tCase.nRet, tCase.fnRead(&strRead));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.strRead, strRead);
        }
    }
}

// ---- traffic services ----------------------------------------------------------------------------

// A picture of nLen bytes that no two offsets share a pattern of.
std::vector<uint8_t> Picture(size_t nLen)
{
    std::vector<uint8_t> v(nLen);
    for (size_t i = 0; i < nLen; i++) {
        v[i] = static_cast<uint8_t>((i * 131 + (i >> 8) * 7) & 0xFF);
    }
    return v;
}

std::string Between(const std::string &str, const std::string &strOpen, const std::string &strClose)
{
    const size_t nAt = str.find(strOpen);
    if (nAt == std::string::npos) {
        return "<none>";
    }
    const size_t nEnd = str.find(strClose, nAt + strOpen.size());
    return str.substr(nAt + strOpen.size(), nEnd - nAt - strOpen.size());
}

TNetSubmitCarPicInfo Part(const std::vector<uint8_t> &vPic, int nStart, int nLen)
{
    TNetSubmitCarPicInfo t;
    memset(&t, 0, sizeof(t));
    strcpy(t.achSnapTime, "2026-12-17T08:00:00");
    t.nDataLen = static_cast<int32_t>(vPic.size());
    t.nDataStartPos = nStart;
    t.nPartLen = nLen;
    t.pchPicData = vPic.data() + nStart;
    strcpy(t.achLatitude, "31.2");
    strcpy(t.achLongitude, "121.5");
    strcpy(t.achLocation, "Gate 3");
    return t;
}

TEST_F(ExtendRecorder, PictureSubmittedInChunks)
{
    const u32 dwHandle = Login();
    const char kSubmit[] = "/nvrcgi/ais/SubmitCarPicForRecognizing";
    const std::vector<uint8_t> vPic = Picture(5000);
    std::string strJoined;
    for (int nStart = 0; nStart < 5000; nStart += 2048) {
        const int nLen = 5000 - nStart < 2048 ? 5000 - nStart : 2048;
        TNetCarPicInfo tResult;
        memset(&tResult, 0, sizeof(tResult));
        const std::string strReq = Sent(kSubmit, [&] {
            return NET_SubmitCarPicForRecognize(dwHandle, Part(vPic, nStart, nLen), &tResult);
        });
        EXPECT_EQ("2026-12-17T08:00:00", Between(strReq, "<SnapTime>", "<"));
        EXPECT_EQ("5000", Between(strReq, "<PicDataLen>", "<"));
        EXPECT_EQ(std::to_string(nStart), Between(strReq, "<DataStartPos>", "<"));
        EXPECT_EQ(std::to_string(nLen), Between(strReq, "<DataLen>", "<"));
        EXPECT_THAT(strReq, testing::ContainsRegex("</DataLen>\n\t<Latitude>31.2</Latitude>\n\t<Longitude>121.5"
                                                   "</Longitude>\n\t<Location>Gate 3</Location>"));
        strJoined += RunWithInput("base64 -d", Between(strReq, "<PicData>", "<"));
        EXPECT_STREQ("A12345", tResult.achPlateNum);
        EXPECT_STREQ("Gate 3", tResult.achLocation);
        EXPECT_NE(0u, tResult.qwPicIndex);
    }
    ASSERT_EQ(vPic.size(), strJoined.size());
    EXPECT_EQ(0, memcmp(vPic.data(), strJoined.data(), vPic.size()));

    // a three-byte part is four Base64 characters
    TNetCarPicInfo tResult;
    memset(&tResult, 0, sizeof(tResult));
    std::string strReq = Sent(kSubmit, [&] { return NET_SubmitCarPicForRecognize(dwHandle, Part(vPic, 0, 3), &tResult); });
    EXPECT_EQ(4u, Between(strReq, "<PicData>", "<").size());
    EXPECT_EQ("3", Between(strReq, "<DataLen>", "<"));
    // no bytes, or none given: neither the data nor its length, the picture's length and offset still
    for (const TNetSubmitCarPicInfo &t : {Part(vPic, 0, 0), [&] {
                                              TNetSubmitCarPicInfo tNull = Part(vPic, 0, 10);
                                              tNull.pchPicData = nullptr;
                                              return tNull;
                                          }()}) {
        strReq = Sent(kSubmit, [&] { return NET_SubmitCarPicForRecognize(dwHandle, t, &tResult); });
        EXPECT_THAT(strReq, Not(HasSubstr("PicData>")));
        EXPECT_THAT(strReq, Not(HasSubstr("<DataLen>")));
        EXPECT_THAT(strReq, HasSubstr("<PicDataLen>5000</PicDataLen>\n\t<DataStartPos>0</DataStartPos>"));
    }
}

TEST_F(ExtendRecorder, SubmissionLimits)
{
    const u32 dwHandle = Login();
    const std::vector<uint8_t> vPic = Picture(NET_MAX_SUBMIT_PIC_LEN + 1);
    TNetCarPicInfo tResult;
    memset(&tResult, 0, sizeof(tResult));
    // the largest part goes whole, checked by the recorder against its length
    TNetSubmitCarPicInfo t = Part(vPic, 0, NET_MAX_SUBMIT_PIC_LEN);
    t.nDataLen = NET_MAX_SUBMIT_PIC_LEN;
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_SubmitCarPicForRecognize(dwHandle, t, &tResult));
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/ais/SubmitCarPicForRecognizing").size());

    CaptureStdout();
    t.nDataLen = NET_MAX_SUBMIT_PIC_LEN + 1;
    const bool bTooLong = SentNothing([&] { return NET_SubmitCarPicForRecognize(dwHandle, t, &tResult); },
                                      ERR_NET_INVALID_PARAM);
    const std::string strLog = GetCapturedStdout();
    EXPECT_TRUE(bTooLong);
    EXPECT_THAT(strLog, HasSubstr("pic too long, tSubmitCarPicInfo.nDataLen=2097153"));
    // a part longer than the picture, a negative part or a missing result record: nothing sent
    t = Part(vPic, 0, 100);
    t.nDataLen = 99;
    EXPECT_TRUE(SentNothing([&] { return NET_SubmitCarPicForRecognize(dwHandle, t, &tResult); }, ERR_NET_INVALID_PARAM));
    t.nPartLen = -1;
    EXPECT_TRUE(SentNothing([&] { return NET_SubmitCarPicForRecognize(dwHandle, t, &tResult); }, ERR_NET_INVALID_PARAM));
    EXPECT_TRUE(SentNothing([&] { return NET_SubmitCarPicForRecognize(dwHandle, Part(vPic, 0, 10), nullptr); },
                            ERR_NET_INVALID_PARAM));
}

TEST_F(ExtendRecorder, SubmissionNeedsTwoBuffersOfThePool)
{
    const u32 dwHandle = Login();
    const std::vector<uint8_t> vPic = Picture(64);
    TNetCarPicInfo tResult;
    memset(&tResult, 0, sizeof(tResult));
    std::vector<char *> vHeld;
    // with one buffer left the call takes it and the text finds none: not built; with none the call finds none
    for (int i = 0; i < MEMMGR_5M_NUM - 1; i++) {
        vHeld.push_back(CMemMgr::GetInstance()->Alloc(MEMTYPE_5M));
        ASSERT_NE(nullptr, vHeld.back());
    }
    const bool bOneLeft = SentNothing([&] { return NET_SubmitCarPicForRecognize(dwHandle, Part(vPic, 0, 64), &tResult); },
                                      ERR_NET_SEND_OUT_MEM);
    vHeld.push_back(CMemMgr::GetInstance()->Alloc(MEMTYPE_5M));
    const bool bNoneLeft = SentNothing([&] { return NET_SubmitCarPicForRecognize(dwHandle, Part(vPic, 0, 64), &tResult); },
                                       ERR_NET_ALLOC_MEM_FAILED);
    for (char *p : vHeld) {
        CMemMgr::GetInstance()->Free(p, MEMTYPE_5M);
    }
    EXPECT_TRUE(bOneLeft);
    EXPECT_TRUE(bNoneLeft);
    // both came back: the next submission goes
    EXPECT_EQ(NET_OK, NET_SubmitCarPicForRecognize(dwHandle, Part(vPic, 0, 64), &tResult));
}

TEST_F(ExtendRecorder, TrafficWrites)
{
    const u32 dwHandle = Login();
    auto ptList = Zeroed<TNetCarPicList>();
    ptList->nNum = 1;
    ptList->atCarPic[0].qwPicIndex = 18446744073709551615ull;
    strcpy(ptList->atCarPic[0].achPlateNum, "A12345");
    strcpy(ptList->atCarPic[0].achPlateColor, "blue");
    EXPECT_EQ("<UploadSubmitPicReq>\n\t<CarPicList num=\"1\">\n\t\t<CarPicInfo>\n"
              "\t\t\t<PicIndex>18446744073709551615</PicIndex>\n\t\t\t<PlateNum>A12345</PlateNum>\n"
              "\t\t\t<PlateColor>blue</PlateColor>\n\t\t\t<Location/>\n\t\t</CarPicInfo>\n\t</CarPicList>\n"
              "</UploadSubmitPicReq>\n",
              Sent("/nvrcgi/ais/UploadSubmitedCarPic", [&] { return NET_UploadSubmitedCarPic(dwHandle, *ptList); }));
    ptList->nNum = 70;
    std::string strReq =
        Sent("/nvrcgi/ais/UploadSubmitedCarPic", [&] { return NET_UploadSubmitedCarPic(dwHandle, *ptList); });
    EXPECT_THAT(strReq, HasSubstr("<CarPicList num=\"70\">"));
    EXPECT_EQ(64u, Count(strReq, "<CarPicInfo>"));

    auto ptPic = Zeroed<TNetViolationPicture>();
    ptPic->nNum = 1;
    ptPic->atFile[0].qwFileId = 42;
    strcpy(ptPic->atFile[0].achPathUrl, "/v/1.jpg?a=1&b=2");
    strcpy(ptPic->achPlateNumber, "A12345");
    strcpy(ptPic->achViolationCode, "1039");
    strcpy(ptPic->achPlaceCode, "R12");
    EXPECT_EQ("<UploadViolationPictureReq>\n\t<FileList num=\"1\">\n\t\t<FileInfo>\n\t\t\t<FileId>42</FileId>\n"
              "\t\t\t<PathUrl>/v/1.jpg?a=1&amp;b=2</PathUrl>\n\t\t</FileInfo>\n\t</FileList>\n"
              "\t<PlateNumber>A12345</PlateNumber>\n\t<PlateColor/>\n\t<ViolationCode>1039</ViolationCode>\n"
              "\t<PlaceCode>R12</PlaceCode>\n</UploadViolationPictureReq>\n",
              Sent("/nvrcgi/ais/UploadViolationPicture", [&] { return NET_UploadViolationPicture(dwHandle, *ptPic); }));
    ptPic->nNum = 9;
    strReq = Sent("/nvrcgi/ais/UploadViolationPicture", [&] { return NET_UploadViolationPicture(dwHandle, *ptPic); });
    EXPECT_THAT(strReq, HasSubstr("<FileList num=\"9\">"));
    EXPECT_EQ(8u, Count(strReq, "<FileInfo>"));
    ptPic->nNum = 0;
    strReq = Sent("/nvrcgi/ais/UploadViolationPicture", [&] { return NET_UploadViolationPicture(dwHandle, *ptPic); });
    EXPECT_THAT(strReq, HasSubstr("<FileList num=\"0\"/>"));

    TNetIllegalActivitySnapCfg tSnap;
    memset(&tSnap, 0, sizeof(tSnap));
    tSnap.nChnId = 5;
    tSnap.bBusLaneDetect = 1;
    strcpy(tSnap.achPlaceAddress, "Main St");
    EXPECT_EQ("<SetIllegalActivitySnapCfgReq>\n\t<NvrChnID>5</NvrChnID>\n\t<Enable>false</Enable>\n"
              "\t<BusLaneDetect>true</BusLaneDetect>\n\t<PlaceAddress>Main St</PlaceAddress>\n\t<DescribeInfo/>\n"
              "</SetIllegalActivitySnapCfgReq>\n",
              Sent("/nvrcgi/ais/SetIllegalActivitySnapCfg",
                   [&] { return NET_SetIllegalActivitySnapCfg(dwHandle, tSnap); }));
    TNetTrafficPlatCfg tPlat;
    memset(&tPlat, 0, sizeof(tPlat));
    tPlat.bEnable = 1;
    strcpy(tPlat.achServerIP, "198.51.100.20");
    tPlat.wServerPort = 65535;
    strcpy(tPlat.achDeviceSerialNum, "TP-1");
    EXPECT_EQ("<SetHIKTrafficManagePlatformCfgReq>\n\t<Enable>true</Enable>\n\t<ServerIP>198.51.100.20</ServerIP>\n"
              "\t<ServerPort>65535</ServerPort>\n\t<DeviceSerialNum>TP-1</DeviceSerialNum>\n"
              "</SetHIKTrafficManagePlatformCfgReq>\n",
              Sent("/nvrcgi/network/SetHIKTrafficPlatCfg", [&] { return NET_SetTrafficPlatCfg(dwHandle, tPlat); }));
}

TEST_F(ExtendRecorder, TrafficReads)
{
    const u32 dwHandle = Login();
    auto ptComb = Zeroed<TNetCarPicCombinationList>();
    EXPECT_EQ("<GetCarPicCombinationReq>\n\t<Neednum>6</Neednum>\n</GetCarPicCombinationReq>\n",
              Sent("/nvrcgi/ais/GetSubmitedCarPicCombination",
                   [&] { return NET_GetCarPicCombinationList(dwHandle, 6, ptComb.get()); }));
    ASSERT_EQ(2, ptComb->nNum);
    EXPECT_STREQ("/pic/1.jpg", ptComb->atItem[0].achPicPath);
    EXPECT_EQ(static_cast<u32>(NET_UPLOAD_DONE), ptComb->atItem[0].eUploadPubsec1);
    EXPECT_EQ(static_cast<u32>(NET_UPLOAD_NONE), ptComb->atItem[0].eUploadPubsec2);
    EXPECT_EQ(static_cast<u32>(NET_UPLOAD_RUNNING), ptComb->atItem[0].eUploadFtp);
    EXPECT_EQ(static_cast<u32>(NET_UPLOAD_FAILED), ptComb->atItem[0].eUploadPad);
    // only "ftp" given: the third state, the others as they were
    EXPECT_EQ(0u, ptComb->atItem[1].eUploadPubsec1);
    EXPECT_EQ(static_cast<u32>(NET_UPLOAD_DONE), ptComb->atItem[1].eUploadFtp);

    TNetIllegalActivitySnapCfg tSnap;
    memset(&tSnap, 0, sizeof(tSnap));
    tSnap.nChnId = 7;
    EXPECT_EQ("<GetIllegalActivitySnapCfgReq>\n\t<NvrChnID>7</NvrChnID>\n</GetIllegalActivitySnapCfgReq>\n",
              Sent("/nvrcgi/ais/GetIllegalActivitySnapCfg",
                   [&] { return NET_GetIllegalActivitySnapCfg(dwHandle, &tSnap); }));
    EXPECT_EQ(7, tSnap.nChnId);
    EXPECT_STREQ("Main St 7", tSnap.achPlaceAddress);
    EXPECT_EQ(1u, tSnap.bBusLaneDetect);

    TNetTrafficPlatCfg tPlat;
    memset(&tPlat, 0, sizeof(tPlat));
    ASSERT_EQ(NET_OK, NET_GetTrafficPlatCfg(dwHandle, &tPlat));
    EXPECT_STREQ("TP-0042", tPlat.achDeviceSerialNum);
    EXPECT_EQ(7660, tPlat.wServerPort);
    auto ptCodes = Zeroed<TNetViolationCodeList>();
    ASSERT_EQ(NET_OK, NET_GetViolationCode(dwHandle, ptCodes.get()));
    ASSERT_EQ(2, ptCodes->nNum);
    EXPECT_STREQ("wrong lane", ptCodes->atCode[1].achCodeName);
    auto ptPlaces = Zeroed<TNetViolationPlaceList>();
    ASSERT_EQ(NET_OK, NET_GetViolationPlace(dwHandle, ptPlaces.get()));
    ASSERT_EQ(1, ptPlaces->nNum);
    EXPECT_STREQ("East section", ptPlaces->atPlace[0].achRoadSectionName);
}

TEST_F(ExtendRecorder, TrafficAnswers)
{
    const u32 dwHandle = Login();
    auto Comb = [](int nNum, int nEntries, const std::string &strEntry) {
        std::string str = "<GetCarPicCombinationResp><CarPicList num=\"" + std::to_string(nNum) + "\">";
        for (int i = 0; i < nEntries; i++) {
            str += strEntry;
        }
        return str + "</CarPicList></GetCarPicCombinationResp>";
    };
    const std::string strLong(300, 'z');
    // twenty entries must fit the answer buffer of 8 KB
    const std::string strDone = "<CarPicInfo><PicPath>" + std::string(130, 'z') + "</PicPath><UploadState><pad>uploaded</pad>"
                                "<ftp>sideways</ftp></UploadState></CarPicInfo>";
    std::string str9Codes;
    for (int i = 0; i < 9; i++) {
        str9Codes += "<ViolationCode><Code>" + std::to_string(i) + "</Code><CodeName>" + strLong +
                     "</CodeName></ViolationCode>";
    }
    struct {
        std::string strPath, strBody;
        std::function<int(std::string *)> fnRead;
        int nRet;
        std::string strRead;
    } atCases[] = {
        // twenty announced and given: sixteen kept; a word outside the table leaves the state; a long path 126
        {"/nvrcgi/ais/GetSubmitedCarPicCombination", Comb(20, 20, strDone),
         [&](std::string *p) {
             auto pt = Zeroed<TNetCarPicCombinationList>();
             pt->atItem[15].eUploadFtp = 9;
             const int n = NET_GetCarPicCombinationList(dwHandle, 20, pt.get());
             *p = std::to_string(pt->nNum) + "/" + std::to_string(pt->atItem[15].eUploadPad) + "/" +
                  std::to_string(pt->atItem[15].eUploadFtp) + "/" + std::to_string(strlen(pt->atItem[0].achPicPath));
             return n;
         },
         NET_OK, "16/3/9/126"},
        {"/nvrcgi/ais/GetSubmitedCarPicCombination", Comb(2, 1, strDone),
         [&](std::string *) {
             auto pt = Zeroed<TNetCarPicCombinationList>();
             return NET_GetCarPicCombinationList(dwHandle, 2, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgi/ais/GetSubmitedCarPicCombination", Comb(1, 1, "<CarPicInfo><PicPath>a</PicPath></CarPicInfo>"),
         [&](std::string *) {
             auto pt = Zeroed<TNetCarPicCombinationList>();
             return NET_GetCarPicCombinationList(dwHandle, 1, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgi/ais/GetSubmitedCarPicCombination", "<GetCarPicCombinationResp><CarPicList/></GetCarPicCombinationResp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetCarPicCombinationList>();
             return NET_GetCarPicCombinationList(dwHandle, 1, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        // violation codes: none announced succeeds; nine read eight, each name cut to 191
        {"/nvrcgi/ais/GetViolationCode", "<GetViolationCodeResp><ViolationCodeList num=\"0\"/></GetViolationCodeResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetViolationCodeList>();
             pt->nNum = 5;
             const int n = NET_GetViolationCode(dwHandle, pt.get());
             *p = std::to_string(pt->nNum);
             return n;
         },
         NET_OK, "0"},
        {"/nvrcgi/ais/GetViolationCode",
         "<GetViolationCodeResp><ViolationCodeList num=\"9\">" + str9Codes + "</ViolationCodeList></GetViolationCodeResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetViolationCodeList>();
             const int n = NET_GetViolationCode(dwHandle, pt.get());
             *p = std::to_string(pt->nNum) + "/" + pt->atCode[7].achCode + "/" +
                  std::to_string(strlen(pt->atCode[7].achCodeName));
             return n;
         },
         NET_OK, "8/7/191"},
        {"/nvrcgi/ais/GetViolationCode", "<GetViolationCodeResp/>",
         [&](std::string *) {
             auto pt = Zeroed<TNetViolationCodeList>();
             return NET_GetViolationCode(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgi/ais/GetViolationPlace",
         "<GetViolationPlaceResp><ViolationPlaceList num=\"2\"><ViolationPlace><RoadCode>" + strLong +
             "</RoadCode></ViolationPlace></ViolationPlaceList></GetViolationPlaceResp>",
         [&](std::string *) {
             auto pt = Zeroed<TNetViolationPlaceList>();
             return NET_GetViolationPlace(dwHandle, pt.get());
         },
         ERR_NET_PARSE_FAILED, ""},
        {"/nvrcgi/ais/GetViolationPlace",
         "<GetViolationPlaceResp><ViolationPlaceList num=\"1\"><ViolationPlace><RoadCode>" + strLong +
             "</RoadCode></ViolationPlace></ViolationPlaceList></GetViolationPlaceResp>",
         [&](std::string *p) {
             auto pt = Zeroed<TNetViolationPlaceList>();
             const int n = NET_GetViolationPlace(dwHandle, pt.get());
             *p = std::to_string(strlen(pt->atPlace[0].achRoadCode));
             return n;
         },
         NET_OK, "95"},
        {"/nvrcgi/network/GetHIKTrafficPlatCfg",
         "<GetHIKTrafficManagePlatformCfgResp><ServerIP>" + strLong + "</ServerIP><DeviceSerialNum>" + strLong +
             "</DeviceSerialNum><ServerPort>70000</ServerPort></GetHIKTrafficManagePlatformCfgResp>",
         [&](std::string *p) {
             TNetTrafficPlatCfg t;
             memset(&t, 0, sizeof(t));
             const int n = NET_GetTrafficPlatCfg(dwHandle, &t);
             *p = std::to_string(strlen(t.achServerIP)) + "/" + std::to_string(strlen(t.achDeviceSerialNum));
             return n;
         },
         NET_OK, "62/63"},
        {"/nvrcgi/ais/GetIllegalActivitySnapCfg",
         "<GetIllegalActivitySnapCfgResp><NvrChnID>99</NvrChnID><DescribeInfo>" + strLong +
             "</DescribeInfo></GetIllegalActivitySnapCfgResp>",
         [&](std::string *p) {
             TNetIllegalActivitySnapCfg t;
             memset(&t, 0, sizeof(t));
             t.nChnId = 3;
             const int n = NET_GetIllegalActivitySnapCfg(dwHandle, &t);
             *p = std::to_string(t.nChnId) + "/" + std::to_string(strlen(t.achDescribeInfo));
             return n;
         },
         NET_OK, "3/95"},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strBody.substr(0, 160));
        Answer(tCase.strPath, kExtXmlHead + tCase.strBody, ElementOf(tCase.strPath));
        std::string strRead;
        EXPECT_EQ(tCase.nRet, tCase.fnRead(&strRead));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.strRead, strRead);
        }
    }
}

// ---- arguments, the camera-only pair, secrets --------------------------------------------------------

TEST_F(ExtendRecorder, MissingRecordsSendNothing)
{
    const u32 dwHandle = Login();
    const std::function<int()> afnCalls[] = {
        [&] { return NET_GetPtzCapEx(dwHandle, nullptr); },
        [&] { return NET_GetPtzWlanDrvParam(dwHandle, nullptr); },
        [&] { return NET_GetPtzPtzRarkingRecParam(dwHandle, nullptr); },
        [&] { return NET_GetPtzPtzRarkingRecCfg(dwHandle, nullptr); },
        [&] { return NET_GetPtzViolationSnapCfg(dwHandle, nullptr); },
        [&] { return NET_GetPtzCheckPointOsdCfg(dwHandle, nullptr); },
        [&] { return NET_GetExtDetectSensorCfg(dwHandle, nullptr); },
        [&] { return NET_GetExtProfeIntelFaceCfg(dwHandle, 1, nullptr); },
        [&] { return NET_GetExtProfeIntelCarCfg(dwHandle, 1, nullptr); },
        [&] { return NET_GetSnapPicCfg(dwHandle, nullptr); },
        [&] { return NET_GetExtReportStatistics(dwHandle, nullptr); },
        [&] { return NET_GetExtPlatConfig(dwHandle, nullptr); },
        [&] { return NET_GetExtUserInfo(dwHandle, nullptr); },
        [&] { return NET_GetRemoteCtrlServerCfg(dwHandle, nullptr); },
        [&] { return NET_GetCarPicCombinationList(dwHandle, 1, nullptr); },
        [&] { return NET_GetIllegalActivitySnapCfg(dwHandle, nullptr); },
        [&] { return NET_GetTrafficPlatCfg(dwHandle, nullptr); },
        [&] { return NET_GetViolationCode(dwHandle, nullptr); },
        [&] { return NET_GetViolationPlace(dwHandle, nullptr); },
    };
    for (size_t i = 0; i < sizeof(afnCalls) / sizeof(afnCalls[0]); i++) {
        EXPECT_TRUE(SentNothing(afnCalls[i], ERR_NET_INVALID_PARAM)) << i;
    }
    TNetPtzCapEx tCap;
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetPtzCapEx(dwHandle + 1000, &tCap));
}

TEST_F(ExtendRecorder, SnapshotSettingsServeCamerasOnly)
{
    const u32 dwHandle = Login();
    _TNetSnapPicCfg t;
    memset(&t, 0, sizeof(t));
    CaptureStdout();
    const bool bGet = SentNothing([&] { return NET_GetSnapPicCfg(dwHandle, &t); }, ERR_NET_HANDLE_NOT_IPC);
    const bool bSet = SentNothing([&] { return NET_SetSnapPicCfg(dwHandle, t); }, ERR_NET_HANDLE_NOT_IPC);
    const std::string strLog = GetCapturedStdout();
    EXPECT_TRUE(bGet);
    EXPECT_TRUE(bSet);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetSnapPicCfg] begin, dwHandle="));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetSnapPicCfg] end")));
    EndSessions();

    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwCamera = Login();
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetSnapPicCfg(dwCamera, &t));
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/storage/snappicconfigex").size());
    EXPECT_NE('\0', t.achResolution[0]);
    EXPECT_EQ(NET_OK, NET_SetSnapPicCfg(dwCamera, t));
}

TEST_F(ExtendRecorder, NoPasswordInAnyLogLine)
{
    TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptLog->nStdoutLevel = 6;
    const u32 dwHandle = Login();
    auto ptRc = Zeroed<TNetRemoteCtrlServerCfg>();
    std::vector<int> vecRet;
    CaptureStdout();
    vecRet.push_back(NET_GetRemoteCtrlServerCfg(dwHandle, ptRc.get()));
    strcpy(ptRc->achPassword, "Fresh#Remote7");
    vecRet.push_back(NET_SetRemoteCtrlServerCfg(dwHandle, *ptRc));
    // a failed exchange leaves the request in the buffer: still nothing of it in the log
    const bool bMisbehave =
        s_pRec->Misbehave("/nvrcgi/ais/SetRemoteCtrlServerCfg", "close_early", {{"close_after", "head"}, {"times", 1}}) != 0;
    vecRet.push_back(NET_SetRemoteCtrlServerCfg(dwHandle, *ptRc));
    const std::string strLog = GetCapturedStdout();
    ASSERT_TRUE(bMisbehave);
    EXPECT_EQ(NET_OK, vecRet[0]);
    EXPECT_EQ(NET_OK, vecRet[1]);
    EXPECT_NE(NET_OK, vecRet[2]);
    EXPECT_THAT(strLog, HasSubstr("[NET_SetRemoteCtrlServerCfg] end, nRet="));
    EXPECT_THAT(strLog, Not(HasSubstr("Rc-Secret-9")));
    EXPECT_THAT(strLog, Not(HasSubstr("Fresh#Remote7")));
    EXPECT_THAT(strLog, Not(HasSubstr("Demo@1234")));
}

}  // namespace
