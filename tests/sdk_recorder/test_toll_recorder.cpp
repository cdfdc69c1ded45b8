// The toll, mobile illegal-parking and real-time network status calls through NET_ against the demo recorder:
// requests as the recorder received them (it checks element names, order and words too), settings written
// and read back, the status built from the recorder's state, the level-2 log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// An empty fixture that keeps these tests in a group of their own; login, recorder control and the
// request helpers come with sdkcallsuite.h.
class TollRecorder : public CSdkCallSuite {};

// The common front of the toll and parking paths. It is wrapped in std::string where a call name
// is added, since two character arrays cannot be joined with +.
const char kAis[] = "/nvrcgi/ais/";

TEST_F(TollRecorder, NetworkStatusFollowsTheRecordersState)
{
    const u32 dwHandle = Login();
    // Only the parts named here change in the recorder's state. Card 1 is not mentioned and still
    // answers with 4G and -71 below, while card 2 gets the word "lte" and the signal -101.
    ASSERT_TRUE(s_pRec->SetState({{"wireless", {{"mobile", {{"2", {{"net", "lte"}, {"signal", -101}}}}}}},
                                  {"toll", {{"gb28181", {{{"id", 5}, {"status", "registering"}}}}}}}));
    TNetNetRealTimeStatus t;
    memset(&t, 0x5A, sizeof(t));
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetNetRealTimeStatus(dwHandle, &t));
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ("", Request(Only("/nvrcgi/network/GetNetRealTimeStatus")));  // the bare envelope
    EXPECT_EQ(1u, t.bGps);
    EXPECT_EQ(0u, t.bWifiProbe);
    ASSERT_EQ(2, t.nSimCardNum);
    EXPECT_EQ(1, t.atSimCard[0].nId);
    EXPECT_EQ(SIMSTATUS_INSERT, t.atSimCard[0].eSimStatus);
    EXPECT_EQ(MOBILENET_4G, t.atSimCard[0].eNetModeType);
    EXPECT_EQ(-71, t.atSimCard[0].nSignal);
    EXPECT_EQ(SIMSTATUS_UNINSERT, t.atSimCard[1].eSimStatus);
    EXPECT_EQ(0u, static_cast<u32>(t.atSimCard[1].eNetModeType));  // "lte" is no word
    // The unknown network word costs only its own field; the signal of the same card is still
    // read.
    EXPECT_EQ(-101, t.atSimCard[1].nSignal);
    ASSERT_EQ(1, t.nGb28181Num);
    EXPECT_EQ(5, t.atGb28181[0].nId);
    EXPECT_EQ(0u, static_cast<u32>(t.atGb28181[0].eRegStatus));  // "registering" is no word
    ASSERT_EQ(1, t.nPubSecNum);
    EXPECT_EQ(REGSTATUS_SUCCESS, t.atPubSec[0].eRegStatus);
    EXPECT_EQ(0, t.atSimCard[2].nId);  // cleared first
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNetRealTimeStatus] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNetRealTimeStatus] end, nRet=0\n"));

    // six cards announced and held: the first four; two announced and one held: refused
    std::string strSims;
    // The cards are numbered 1 to 6 in order, so finding id 4 in the last slot shows that the
    // first four were kept and the rest dropped.
    for (int i = 1; i <= 6; i++) {
        strSims += "<SimCard id=\"" + std::to_string(i) + "\"><SimStatus>insert</SimStatus></SimCard>";
    }
    const std::string strTail = "<GB28181List num=\"0\"/><PubSecList num=\"0\"/></GetNetRealTimeStatusResp>";
    Answer("/nvrcgi/network/GetNetRealTimeStatus",
           "<GetNetRealTimeStatusResp><SimCardList num=\"6\">" + strSims + "</SimCardList>" + strTail);
    ASSERT_EQ(NET_OK, NET_GetNetRealTimeStatus(dwHandle, &t));
    // The count is cut down along with the list: it says 4 and not the announced 6, so a caller
    // can loop up to nSimCardNum without running past the array. Too many cards still count as
    // success.
    EXPECT_EQ(4, t.nSimCardNum);
    EXPECT_EQ(4, t.atSimCard[3].nId);
    Answer("/nvrcgi/network/GetNetRealTimeStatus",
           "<GetNetRealTimeStatusResp><SimCardList num=\"2\"><SimCard id=\"1\"/></SimCardList>" + strTail);
    // Fewer cards than announced is treated as a broken answer, unlike a list that is merely too
    // long for the record.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetNetRealTimeStatus(dwHandle, &t));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNetRealTimeStatus(dwHandle, nullptr));
}

TEST_F(TollRecorder, TollWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetTollCfg t;
    memset(&t, 0x5A, sizeof(t));
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetTollCfg(dwHandle, &t));
    EXPECT_EQ(0u, t.bEnable);
    EXPECT_STREQ("TOLL-0001", t.szTollNum);
    EXPECT_EQ(TOLLDIRECT_CW, t.eTollDirect);

    // The direction is a plain number here so that a row can hold 3, which is no value of the
    // enum. The order of the rows matters: the second one sends no direction and expects the acw
    // that the first one left in the recorder. Put first, it would read back the cw the recorder
    // started with.
    const struct {
        u32 eDirect;
        const char *pszRequest;
        ENetTollDirect eAfter;
    } atCase[] = {
        {TOLLDIRECT_ACW, "Enable=true,TollNum=ST-42,TollDirect=acw", TOLLDIRECT_ACW},
        {3, "Enable=true,TollNum=ST-42", TOLLDIRECT_ACW},  // no word: left out, the recorder keeps its own
        {TOLLDIRECT_CW, "Enable=true,TollNum=ST-42,TollDirect=cw", TOLLDIRECT_CW},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.eDirect);
        ASSERT_TRUE(s_pRec->ClearLog());
        t.bEnable = 1;
        strcpy(t.szTollNum, "ST-42");
        const u32 dwDirect = c.eDirect;
        // Copying the bytes puts any code into the enum field, 3 included. It needs the enum to be
        // as wide as a u32.
        memcpy(&t.eTollDirect, &dwDirect, sizeof(dwDirect));
        ASSERT_EQ(NET_OK, NET_SetTollCfg(dwHandle, t));
        // The outline flattens the request into its name and its elements in order, so both a
        // missing element and a wrong order make the comparison fail.
        EXPECT_EQ(std::string("SetTollCfgReq(") + c.pszRequest + ")", LoggedOutline(Only(std::string(kAis) + "SetTollCfg")));
        TNetTollCfg tBack;
        memset(&tBack, 0x5A, sizeof(tBack));
        ASSERT_EQ(NET_OK, NET_GetTollCfg(dwHandle, &tBack));
        EXPECT_EQ(1u, tBack.bEnable);
        EXPECT_STREQ("ST-42", tBack.szTollNum);
        EXPECT_EQ(c.eAfter, tBack.eTollDirect);
    }
    // an answer without a direction leaves 0: the record was cleared
    Answer(std::string(kAis) + "GetTollCfg", "<GetTollCfgResp><Enable>true</Enable></GetTollCfgResp>");
    ASSERT_EQ(NET_OK, NET_GetTollCfg(dwHandle, &t));
    // Before this read the record held cw and "ST-42" from the last row, so the 0 and the empty
    // text below can only come from clearing.
    EXPECT_EQ(0u, static_cast<u32>(t.eTollDirect));
    EXPECT_STREQ("", t.szTollNum);
    // The capture has run since the first read, so the text holds the lines of all reads and
    // writes up to here. The two failing calls below are outside it.
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_SetTollCfg] begin, dwHandle="));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetTollCfg] end, nRet=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetTollCfg] end, nRet=0\n"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetTollCfg(dwHandle, nullptr));

    // a refused write is no success
    ASSERT_NE(0, s_pRec->Misbehave(std::string(kAis) + "SetTollCfg", "status", {{"status", 500}, {"times", 1}}));
    EXPECT_EQ(ERR_NET_UNKNOW, NET_SetTollCfg(dwHandle, t));
}

TEST_F(TollRecorder, ParkingPerChannelKeepsTheCallersChannel)
{
    const u32 dwHandle = Login();
    TNetMobIllegalParkCfg t;
    memset(&t, 0x5A, sizeof(t));
    // The channel is the input of this call and has to be set after the fill, or the request would
    // ask for channel 0x5A5A5A5A.
    t.nNvrChnId = 1;
    ASSERT_EQ(NET_OK, NET_GetMobIllegalParkCfg(dwHandle, &t));
    EXPECT_EQ("GetMobIllegalParkCfgReq(NvrChnID=1)", LoggedOutline(Only(std::string(kAis) + "GetMobIllegalParkCfg")));
    EXPECT_EQ(1, t.nNvrChnId);
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_STREQ("Gate 1 lay-by", t.szParkingPlace);

    // a channel the recorder has nothing for: no place, an empty text
    memset(&t, 0x5A, sizeof(t));
    t.nNvrChnId = 4;
    // A channel without settings is no error: the call succeeds with the switch off and an empty
    // place, and the channel number stays as the caller gave it.
    ASSERT_EQ(NET_OK, NET_GetMobIllegalParkCfg(dwHandle, &t));
    EXPECT_EQ(4, t.nNvrChnId);
    EXPECT_EQ(0u, t.bEnable);
    EXPECT_STREQ("", t.szParkingPlace);

    // a place in the caller's GBK goes out in UTF-8 and comes back in GBK
    const std::string strPlace = "\xe5\x8d\x97\xe9\x97\xa8\xe5\x81\x9c\xe8\xbd\xa6\xe5\x8c\xba B";
    t.bEnable = 1;
    // The record holds the GBK bytes, while the expected request below uses the UTF-8 text as it
    // is, so a missing conversion in either direction fails the test.
    strcpy(t.szParkingPlace, Gbk(strPlace).c_str());
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetMobIllegalParkCfg(dwHandle, t));
    EXPECT_EQ("SetMobIllegalParkCfgReq(NvrChnID=4,Enable=true,ParkingPlace=" + strPlace + ")",
              LoggedOutline(Only(std::string(kAis) + "SetMobIllegalParkCfg")));
    TNetMobIllegalParkCfg tBack;
    memset(&tBack, 0x5A, sizeof(tBack));
    tBack.nNvrChnId = 4;
    ASSERT_EQ(NET_OK, NET_GetMobIllegalParkCfg(dwHandle, &tBack));
    EXPECT_EQ(1u, tBack.bEnable);
    EXPECT_EQ(Gbk(strPlace), tBack.szParkingPlace);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetMobIllegalParkCfg(dwHandle, nullptr));
}

TEST_F(TollRecorder, UploadChoiceWordsAndTheBufferLimit)
{
    const u32 dwHandle = Login();
    TNetIllegalParkUpdFile t;
    // This record is only sent and not read back, so it starts from zeros and not from a fill
    // pattern. The zeros also keep the last byte of each text free as its terminator.
    memset(&t, 0, sizeof(t));
    strcpy(t.szFileUrl, "ftp://10.0.0.9/park/0001.jpg");
    t.bModify = 1;
    strcpy(t.szParkingPlace, "Lot 7");
    // The literal is split before "A12345" because a hex escape takes in every hex digit that
    // follows; joined up, the plate's letter and digits would become part of the escape.
    strcpy(t.szCarNumber, Gbk("\xe8\x8b\x8f" "A12345").c_str());
    t.bUpdEnable = 0;
    // Each row gives two raw codes and the end of the request they lead to. A code without a word,
    // such as colour 3 or event 0, leaves out its own element while the other one is still sent.
    const struct {
        u32 eEvent;
        u32 eColor;
        const char *pszTail;
    } atCase[] = {
        {ILLPARKEVT_ALL, PLATECOLOR_YELLOW_GREEN, ",EventType=all,PlateColor=yellow_green)"},
        {ILLPARKEVT_PARK, 3, ",EventType=ill_park)"},
        {0, PLATECOLOR_ALL, ",PlateColor=all)"},
    };
    CaptureStdout();
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszTail);
        // The codes are copied in as bytes because a row may hold a number that the enum has no
        // name for.
        memcpy(&t.eEventType, &c.eEvent, sizeof(c.eEvent));
        memcpy(&t.ePlateColor, &c.eColor, sizeof(c.eColor));
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_SetMobIllegalParkUploadFile(dwHandle, t));
        EXPECT_EQ(std::string("IllegalParkChooseUpdFileReq(FileUrl=ftp://10.0.0.9/park/0001.jpg,Modify=true,"
                              "ParkingPlace=Lot 7,CarNumber=\xe8\x8b\x8f" "A12345,UpdEnable=false") + c.pszTail,
                  LoggedOutline(Only(std::string(kAis) + "IllegalParkChooseUpdFile")));
    }
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_SetMobIllegalParkUploadFile] begin, dwHandle="));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetMobIllegalParkUploadFile] end, nRet=0\n"));

    // a long address, place and plate together outgrow the request's 1 KB: nothing is sent
    memset(t.szFileUrl, 'u', sizeof(t.szFileUrl) - 1);
    memset(t.szParkingPlace, 'p', sizeof(t.szParkingPlace) - 1);
    memset(t.szCarNumber, 'c', sizeof(t.szCarNumber) - 1);
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_SetMobIllegalParkUploadFile(dwHandle, t));
    EXPECT_TRUE(s_pRec->Requests(std::string(kAis) + "IllegalParkChooseUpdFile").empty());
}

}  // namespace
