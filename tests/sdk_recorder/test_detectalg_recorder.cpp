// The per-channel detection algorithm calls through NET_ against the demo
// recorder, which checks each request element by element and keeps the
// analysis channel list and each channel's algorithm parameters: round trips,
// words left out for values without one, the deletion by channel alone, the
// channel written back by the parameter read whatever followed the request,
// the defaults with the person schedule and linkage, and malformed answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkdetectalg.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Drives the detection algorithm calls against the demo recorder and compares each logged request
// in outline form, with names, values and nesting on one line. Most tests then read the stored
// state back into a cleared record, so a match cannot be left over from the write. The fixture
// resets the recorder before each test, and the expected counts build on that starting state.
// Canned answers replace the recorder's own where malformed or oversized documents are needed.
// These arrays are also compared by address in the last test, so its cases have to use them and
// not equal literals.
const char kSetParamPath[] = "/nvrcgi/ais/SetChnDetectAlgParam";
const char kGetParamPath[] = "/nvrcgi/ais/GetChnDetectAlgParam";
const char kDelPath[] = "/nvrcgi/ais/DeleteChnDetectAlgCfg";
const char kAlgListPath[] = "/nvrcgi/ais/GetDetectChnAlgList";
const char kIntellGetPath[] = "/nvrcgi/ais/GetIntellChnList";
const char kDefPath[] = "/nvrcgi/ais/GetChnDetectAlgDefParam";

class DetectAlgRecorder : public CSdkCallSuite {
protected:
    // The order matters: the base SetUp runs first, then the log levels are raised, and the reset
    // comes last. A failed ASSERT here makes gtest skip the test body, so no test runs on leftover
    // state.
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // two calls log at level 4
        ptLog->nStdoutLevel = 4;
        // Raises the level to at least 4 and never lowers it: 2 becomes 4, while 6 stays 6.
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        ASSERT_TRUE(s_pRec->Reset());
    }
};

TEST_F(DetectAlgRecorder, AnalysisChannelListRoundTrips)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIntellChnList(dwHandle, 1, 10, nullptr));
    // Shows that the null record was refused without a request. The log is empty although Login
    // has run, so the login exchange does not count here.
    EXPECT_TRUE(s_pRec->Requests().empty());

    std::unique_ptr<TNetIntellChnList> pList(new TNetIntellChnList);
    memset(pList.get(), 0, sizeof(*pList));
    // The two numbers are a window, the first channel and the most entries wanted: starting at 2
    // with a maximum of 1 returns channel 2 alone.
    ASSERT_EQ(NET_OK, NET_GetIntellChnList(dwHandle, 2, 1, pList.get()));
    EXPECT_EQ("GetIntellChnListReq(ChnIDStart=2,MaxNum=1)", LoggedOutline(Only(kIntellGetPath)));
    ASSERT_EQ(1, pList->nNum);
    EXPECT_EQ(2, pList->atIntellChn[0].nChnId);
    EXPECT_STREQ("Lobby", pList->atIntellChn[0].szChnAlias);
    EXPECT_EQ(1u, pList->atIntellChn[0].bNormalAdd);

    // Two entries go out (the third is beyond nNum); NormalAdd and Status never do.
    pList->nNum = 2;
    // The values on either side of the address are the two flags that do not go out; the rest can
    // be found in the outline below.
    pList->atIntellChn[0] = {3, 11, 1, "Yard", 1, "192.0.2.30", 1};
    pList->atIntellChn[1] = {1, 12, 2, "Gate", 0, "192.0.2.31", 0};
    pList->atIntellChn[2] = {2, 13, 3, "Never", 0, "192.0.2.32", 0};
    ASSERT_EQ(NET_OK, NET_SetIntellChnList(dwHandle, *pList));
    // The flat record becomes a nested document: the address sits directly in DevParam, the other
    // values in ChnInfo.
    EXPECT_EQ("SetIntellChnListReq(DevParamList(DevParam(IpAddr=192.0.2.30,ChnInfo(ChnID=3,DevId=11,DevSrcID=1,"
              "ChnAlias=Yard)),DevParam(IpAddr=192.0.2.31,ChnInfo(ChnID=1,DevId=12,DevSrcID=2,ChnAlias=Gate))))",
              LoggedOutline(Only("/nvrcgi/ais/SetIntellChnList")));
    EXPECT_THAT(Body(Only("/nvrcgi/ais/SetIntellChnList")), HasSubstr("<DevParamList>"));

    memset(pList.get(), 0, sizeof(*pList));
    ASSERT_EQ(NET_OK, NET_GetIntellChnList(dwHandle, 1, 10, pList.get()));
    // The write replaces the whole list. The channel 2 entry read at the start is gone, and the
    // two new ones come back in the order sent, 3 before 1, not sorted by channel.
    ASSERT_EQ(2, pList->nNum);
    EXPECT_EQ(3, pList->atIntellChn[0].nChnId);
    EXPECT_EQ(11, pList->atIntellChn[0].nDevId);
    EXPECT_STREQ("Gate", pList->atIntellChn[1].szChnAlias);
    EXPECT_STREQ("192.0.2.31", pList->atIntellChn[1].szIpAddr);

    // A channel the recorder does not have is refused and changes nothing.
    pList->nNum = 1;
    pList->atIntellChn[0].nChnId = 99;
    // 201 is the recorder's own code, handed through as the call's result.
    EXPECT_EQ(201, NET_SetIntellChnList(dwHandle, *pList));
}

TEST_F(DetectAlgRecorder, NamesTravelAsUtf8AndALongListGoesOutWhole)
{
    const u32 dwHandle = Login();
    std::string strUtf8;
    for (int i = 0; i < 30; i++) {
        // Each pass adds one character of three bytes, so the name is 90 bytes in UTF-8 and, at
        // two bytes a character, 60 in GBK.
        strUtf8 += "\xe4\xb8\xad";
    }
    const std::string strGbk = Gbk(strUtf8);
    ASSERT_EQ(60u, strGbk.size());
    // Sets the encoding of the caller's strings only. The body below still carries UTF-8, and the
    // read converts the name back to the same GBK bytes.
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK));
    std::unique_ptr<TNetIntellChnList> pList(new TNetIntellChnList);
    memset(pList.get(), 0, sizeof(*pList));
    pList->nNum = 1;
    pList->atIntellChn[0] = {4, 1, 1, "", 0, "192.0.2.14", 0};
    strcpy(pList->atIntellChn[0].szChnAlias, strGbk.c_str());
    ASSERT_EQ(NET_OK, NET_SetIntellChnList(dwHandle, *pList));
    EXPECT_THAT(Body(Only("/nvrcgi/ais/SetIntellChnList")), HasSubstr("<ChnAlias>" + strUtf8 + "</ChnAlias>"));
    memset(pList.get(), 0, sizeof(*pList));
    ASSERT_EQ(NET_OK, NET_GetIntellChnList(dwHandle, 1, 8, pList.get()));
    ASSERT_EQ(1, pList->nNum);
    EXPECT_EQ(strGbk, pList->atIntellChn[0].szChnAlias);

    // 128 channels with long names outgrow the request's 8 KB class: a valid list goes out whole in the next.
    pList->nNum = NET_MAX_INTELL_CHN_NUM;
    for (TNetIntellChnInfo &t : pList->atIntellChn) {
        t = {1, 1, 1, "", 0, "192.0.2.11", 0};
        // The assignment above has zeroed the whole alias, so filling all but its last byte leaves
        // the terminator in place.
        memset(t.szChnAlias, 'a', sizeof(t.szChnAlias) - 1);
    }
    // The short list sent earlier is still in the log; without this there would be two requests on
    // the path for Only to find.
    s_pRec->ClearLog();
    // Only the out-of-memory result is ruled out. All entries name channel 1, so the recorder's
    // verdict on the list is left open; the test is about the request that was sent.
    EXPECT_NE(ERR_NET_SEND_OUT_MEM, NET_SetIntellChnList(dwHandle, *pList));
    const std::string strBody = Body(Only("/nvrcgi/ais/SetIntellChnList"));
    // The names alone outgrow the limit: 128 entries of 96 characters make 12288 bytes.
    EXPECT_GT(strBody.size(), 8192u);
    size_t nEntries = 0;
    // The closing bracket in the search text keeps the enclosing DevParamList tag from being
    // counted.
    for (size_t n = strBody.find("<DevParam>"); n != std::string::npos; n = strBody.find("<DevParam>", n + 1)) {
        nEntries++;
    }
    EXPECT_EQ(static_cast<size_t>(NET_MAX_INTELL_CHN_NUM), nEntries);
}

// An answer listing more channels than the record holds (200, well past the 8 KB class) is read whole: the
// record takes as many as it holds.
TEST_F(DetectAlgRecorder, AnAnswerBeyondItsClassIsReadWhole)
{
    const u32 dwHandle = Login();
    std::string strList = "<DevParamList num=\"200\">";
    // At roughly 160 bytes an entry, the 200 entries come to about 32 KB.
    for (int i = 1; i <= 200; i++) {
        strList += "<DevParam><IpAddr>192.0.2." + std::to_string(i) + "</IpAddr><ChnInfo><ChnID>" + std::to_string(i) +
                   "</ChnID><DevId>" + std::to_string(i) + "</DevId><DevSrcID>1</DevSrcID><ChnAlias>channel-" +
                   std::to_string(i) + "</ChnAlias></ChnInfo></DevParam>";
    }
    strList += "</DevParamList>";
    Answer(kIntellGetPath, "<?xml version=\"1.0\"?>\n<GetIntellChnListResp>" + strList + "</GetIntellChnListResp>\n",
           "GetIntellChnListReq");
    std::unique_ptr<TNetIntellChnList> pList(new TNetIntellChnList);
    memset(pList.get(), 0, sizeof(*pList));
    ASSERT_EQ(NET_OK, NET_GetIntellChnList(dwHandle, 1, 200, pList.get()));
    ASSERT_EQ(NET_MAX_INTELL_CHN_NUM, pList->nNum);
    // The last slot holds channel 128, so the first 128 entries were kept in order and the other
    // 72 dropped.
    EXPECT_EQ(128, pList->atIntellChn[127].nChnId);
    EXPECT_STREQ("channel-128", pList->atIntellChn[127].szChnAlias);
}

// Builds the person parameters the tests below write, and hands ownership to the caller. The
// record is zeroed before it is filled, which leaves the upload count at 0 and the province empty,
// and also lets a test compare it byte by byte with a record read back.
std::unique_ptr<TNetChnDetectAlgParam> PersonParam(s32 nChnId)
{
    std::unique_ptr<TNetChnDetectAlgParam> p(new TNetChnDetectAlgParam);
    memset(p.get(), 0, sizeof(*p));
    p->nChnId = nChnId;
    TNetDetectAlgParam &t = p->tParam;
    t.bEnable = 1;
    t.eAlgType = ALGTYPE_PERSON;
    t.eDetectMode = DETECTMODE_LOCAL;
    strcpy(t.szEngineName, "body_v1");
    t.tRectRegion = {10, 20, 640, 480};
    t.nSensitivity = 66;
    t.eRmRepeatMode = 0;  // no word: left out
    t.nDetectInterval = 3;
    t.eSnapPicQuality = SNAPQUALITY_LOW;
    t.nReplaceScore = -1;
    t.eProcessAlgType = ALGTYPE_PERSON;
    t.bNotUseMobileNet = 1;
    return p;
}

TEST_F(DetectAlgRecorder, ParametersRoundTripWithWordlessValuesLeftOut)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetChnDetectAlgParam> pSet = PersonParam(3);
    ASSERT_EQ(NET_OK, NET_SetChnDetectAlgParam(dwHandle, *pSet));
    // Left out and empty are different things: RmRepeatMode is missing because 0 has no word,
    // while the empty province is still sent as an element and the zero flag OnlyDetectPic as
    // false.
    EXPECT_EQ("SetChnDetectAlgParamReq(ChnId=3,ParamSet(Enable=true,AlgType=person,DetectMode=local,"
              "EngineName=body_v1,RectRegion(StartX=10,StartY=20,Width=640,Height=480),Sensitivity=66,"
              "OnlyDetectPic=false,DetectInterval=3,SnapPicQuailty=low,CarDefProvince=,ReplaceScore=-1),"
              "ProcessParam(AlgType=person,UploadList=,NotUseMobileNet=true))",
              LoggedOutline(Only(kSetParamPath)));
    // The outline shows an empty list only as "UploadList=", so the count attribute has to be
    // looked up in the raw body.
    EXPECT_THAT(Body(Only(kSetParamPath)), HasSubstr("<UploadList num=\"0\"/>"));

    // With uploads, a value outside every table leaves its element out; the recorder takes that too.
    pSet->tParam.eRmRepeatMode = RMREPEAT_FIRST_OK;
    pSet->tParam.nUploadNum = 2;
    pSet->tParam.atUpload[0] = {UPLOADTYPE_PAD, 1, UPLOADPIC_SMALL_BACKGROUND};
    // 3 is cast in because it matches no upload type. The entry still goes out in its place, with
    // Enable and Mode but no Type.
    pSet->tParam.atUpload[1] = {static_cast<ENetUploadType>(3), 0, UPLOADPIC_ALL};
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_SetChnDetectAlgParam(dwHandle, *pSet));
    EXPECT_THAT(LoggedOutline(Only(kSetParamPath)), HasSubstr("UploadList(Upload(Type=pad,Enable=true,"
                                                              "Mode=small_background),Upload(Enable=false,Mode=all))"));
    // An upload without its Type cannot be read back (Type is required): the stored one gets one.
    pSet->tParam.atUpload[1].eType = UPLOADTYPE_PUBSEC2;
    ASSERT_EQ(NET_OK, NET_SetChnDetectAlgParam(dwHandle, *pSet));

    std::unique_ptr<TNetChnDetectAlgParam> pGot(new TNetChnDetectAlgParam);
    // Has to be zeroed like the written record, since the memcmp below also covers padding and the
    // unused tails of the strings.
    memset(pGot.get(), 0, sizeof(*pGot));
    testing::internal::CaptureStdout();
    const int nGot = NET_GetChnDetectAlgParam(dwHandle, 3, ALGTYPE_PERSON, pGot.get());
    const std::string strLog = testing::internal::GetCapturedStdout();
    ASSERT_EQ(NET_OK, nGot);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetChnDetectAlgParam] begin, dwHandle=" + std::to_string(dwHandle)));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetChnDetectAlgParam] end, nRet=0\n"));
    EXPECT_EQ("GetChnDetectAlgParamReq(ChnId=3,AlgType=person)", LoggedOutline(Only(kGetParamPath)));
    EXPECT_EQ(3, pGot->nChnId);
    // Compares everything before atUpload in one go. Fields from there on are checked singly
    // below, so a field added after the uploads needs a check of its own.
    EXPECT_EQ(0, memcmp(&pSet->tParam, &pGot->tParam, offsetof(TNetDetectAlgParam, atUpload)));
    EXPECT_EQ(UPLOADTYPE_PAD, pGot->tParam.atUpload[0].eType);
    EXPECT_EQ(static_cast<u32>(UPLOADPIC_SMALL_BACKGROUND), pGot->tParam.atUpload[0].dwPicType);
    EXPECT_EQ(UPLOADTYPE_PUBSEC2, pGot->tParam.atUpload[1].eType);
    EXPECT_EQ(1u, pGot->tParam.bNotUseMobileNet);

    // The channel now runs person detection beside the recorder's own car detection of channel 2.
    std::unique_ptr<TNetAipDetectChnAlgList> pList(new TNetAipDetectChnAlgList);
    memset(pList.get(), 0, sizeof(*pList));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetAipDetectChnAlgList(dwHandle, nullptr));
    ASSERT_EQ(NET_OK, NET_GetAipDetectChnAlgList(dwHandle, pList.get()));
    // This read takes no arguments beyond the handle and sends no request document.
    EXPECT_TRUE(Only(kAlgListPath)["element"].is_null());
    // Channels 1 and 2 come from the recorder's starting state; channel 3 is there because of the
    // parameters written above and is listed last.
    ASSERT_EQ(3, pList->nNum);
    EXPECT_EQ(3, pList->atAiChn[2].nChnId);
    ASSERT_EQ(1, pList->atAiChn[2].nAlgNum);
    EXPECT_EQ(ALGTYPE_PERSON, pList->atAiChn[2].atDetectAlg[0].eAlgType);
    EXPECT_EQ(static_cast<u32>(DETECTMODE_LOCAL), pList->atAiChn[2].atDetectAlg[0].eDetectMode);
    EXPECT_EQ(static_cast<u32>(DETECTMODE_REMOTE), pList->atAiChn[1].atDetectAlg[0].eDetectMode);
}

TEST_F(DetectAlgRecorder, DeletionWithoutAKindRemovesByChannel)
{
    const u32 dwHandle = Login();
    // The temporary record lives until the end of the full expression, so the reference passed to
    // the call stays valid throughout.
    ASSERT_EQ(NET_OK, NET_SetChnDetectAlgParam(dwHandle, *PersonParam(1)));  // channel 1: face and person
    ASSERT_EQ(NET_OK, NET_DelChnDetectAlgCfg(dwHandle, 1, ALGTYPE_FACE));
    EXPECT_EQ("DeleteChnDetectAlgCfgReq(ChnId=1,AlgType=face)", LoggedOutline(Only(kDelPath)));
    EXPECT_EQ(201, NET_DelChnDetectAlgCfg(dwHandle, 1, ALGTYPE_FACE));  // gone already

    std::unique_ptr<TNetAipDetectChnAlgList> pList(new TNetAipDetectChnAlgList);
    memset(pList.get(), 0, sizeof(*pList));
    ASSERT_EQ(NET_OK, NET_GetAipDetectChnAlgList(dwHandle, pList.get()));
    // Channel 1 is still listed, because removing face leaves its person algorithm.
    ASSERT_EQ(2, pList->nNum);
    ASSERT_EQ(1, pList->atAiChn[0].nAlgNum);
    EXPECT_EQ(ALGTYPE_PERSON, pList->atAiChn[0].atDetectAlg[0].eAlgType);

    s_pRec->ClearLog();
    // 2 is no known kind, so AlgType is left out of the request. The recorder then removes every
    // algorithm of the channel, so an unknown kind widens the deletion instead of failing it.
    ASSERT_EQ(NET_OK, NET_DelChnDetectAlgCfg(dwHandle, 1, static_cast<ENetDetectAlgType>(2)));
    EXPECT_EQ("DeleteChnDetectAlgCfgReq(ChnId=1)", LoggedOutline(Only(kDelPath)));
    memset(pList.get(), 0, sizeof(*pList));
    ASSERT_EQ(NET_OK, NET_GetAipDetectChnAlgList(dwHandle, pList.get()));
    // With its last algorithm gone, channel 1 drops out of the list and channel 2 moves to the
    // front.
    ASSERT_EQ(1, pList->nNum);
    EXPECT_EQ(2, pList->atAiChn[0].nChnId);
}

TEST_F(DetectAlgRecorder, ParameterReadWritesTheChannelOnceTheRequestWentOut)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetChnDetectAlgParam> p(new TNetChnDetectAlgParam);
    memset(p.get(), 0, sizeof(*p));
    // Refused before sending: the record stays.
    p->nChnId = -7;
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetChnDetectAlgParam(0xDEAD, 2, ALGTYPE_CAR, p.get()));
    EXPECT_EQ(-7, p->nChnId);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnDetectAlgParam(dwHandle, 2, ALGTYPE_CAR, nullptr));
    // The recorder refuses (no face algorithm on channel 2): the channel is written all the same.
    EXPECT_EQ(201, NET_GetChnDetectAlgParam(dwHandle, 2, ALGTYPE_FACE, p.get()));
    // A channel number in the record is therefore no sign of success; only the return value is.
    EXPECT_EQ(2, p->nChnId);
    // An answer that does not parse, and a dropped connection: the same.
    Answer(kGetParamPath, "<?xml version=\"1.0\"?>\n<GetChnDetectAlgParamResp><ParamSet/></GetChnDetectAlgParamResp>\n",
           "GetChnDetectAlgParamReq");
    p->nChnId = -7;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetChnDetectAlgParam(dwHandle, 4, ALGTYPE_CAR, p.get()));
    EXPECT_EQ(4, p->nChnId);
    // Applies to one request only, so the connection is dropped for the next read and for nothing
    // after it.
    ASSERT_GT(s_pRec->Misbehave(kGetParamPath, "reset", {{"times", 1}}), 0);
    p->nChnId = -7;
    const int nRet = NET_GetChnDetectAlgParam(dwHandle, 5, ALGTYPE_CAR, p.get());
    // The dropped connection may be noticed as closed or as a failed receive, so both codes are
    // accepted.
    EXPECT_TRUE(nRet == ERR_NET_CONNECT_CLOSED || nRet == ERR_NET_RECV_FAILED) << nRet;
    EXPECT_EQ(5, p->nChnId);
}

TEST_F(DetectAlgRecorder, DefaultsCarryThePersonScheduleAndLinkage)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnDetectAlgDefParam(dwHandle, nullptr));
    std::unique_ptr<TNetChnDetectAlgDefParam> p(new TNetChnDetectAlgDefParam);
    // A fill that is neither zero nor a likely value shows which fields the answer leaves alone;
    // the 0x5A checks below depend on it.
    memset(p.get(), 0x5A, sizeof(*p));
    testing::internal::CaptureStdout();
    const int nGot = NET_GetChnDetectAlgDefParam(dwHandle, p.get());
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_GetChnDetectAlgDefParam] end, nRet=0\n"));
    ASSERT_EQ(NET_OK, nGot);
    EXPECT_TRUE(Only(kDefPath)["element"].is_null());
    EXPECT_STREQ("face_std", p->atDefParam[NET_DETECT_DEF_FACE].tParam.szEngineName);
    // The face defaults carry no province, so the field keeps its fill and is not even terminated.
    // A caller who wants an empty string there must clear the record first.
    EXPECT_EQ(0x5A, static_cast<u8>(p->atDefParam[NET_DETECT_DEF_FACE].tParam.szCarDefProvince[0]));
    EXPECT_STREQ("ZJ", p->atDefParam[NET_DETECT_DEF_CAR].tParam.szCarDefProvince);
    // Only the person entry is expected to carry a schedule; the car entry's count was not
    // touched, not even set to 0.
    EXPECT_EQ(0x5A5A5A5A, p->atDefParam[NET_DETECT_DEF_CAR].tTimeList.nNum);
    const TNetDetectAlgDefParam &tPerson = p->atDefParam[NET_DETECT_DEF_PERSON];
    EXPECT_EQ(ALGTYPE_PERSON, tPerson.tParam.eAlgType);
    ASSERT_EQ(1, tPerson.tTimeList.nNum);
    // Times are held as seconds of the day: 8 * 3600 + 30 * 60 + 15 = 30615, which is 08:30:15.
    EXPECT_EQ(30615u, tPerson.tTimeList.atDayTime[0].atSeg[0].dwBeg);
    // Compared as a whole mask, so an extra link bit fails the test just as a missing one does.
    EXPECT_EQ(static_cast<u32>(LINK_AUDALM | LINK_CENTER | LINK_HDMI1 | LINK_HDMI2), tPerson.tLinkMode.dwLinkMask);
    EXPECT_EQ(1, tPerson.tLinkMode.nOutNum);
    EXPECT_STREQ("1,2", tPerson.tLinkMode.szSnap);
    EXPECT_EQ(1, tPerson.tLinkMode.nPtzNum);
    EXPECT_EQ(SOUNDSELECT_TTS, tPerson.tLinkMode.eSoundSelect);
    EXPECT_EQ(0x5A5A5A5A, tPerson.tLinkMode.nIndex);
}

TEST_F(DetectAlgRecorder, MalformedAnswersStayWithinTheRecords)
{
    const u32 dwHandle = Login();
    // 200 announced and 130 there (200 would not fit the call's 8 KB), the first with over-long texts.
    std::string strMany = "<DevParamList num=\"200\"><DevParam><IpAddr>" + std::string(40, 'i') +
                          "</IpAddr><ChnInfo><ChnAlias>" + std::string(150, 'n') + "</ChnAlias></ChnInfo></DevParam>";
    for (int i = 1; i < 130; i++) {
        strMany += "<DevParam><ChnInfo><ChnAlias/></ChnInfo></DevParam>";
    }
    strMany += "</DevParamList>";
    // Announces three entries and holds two. The reader wants as many as announced, up to the
    // record's 128: here 3 are wanted and 2 found, which fails, while above 128 are wanted and 130
    // found, which passes.
    const std::string strTwo = "<DevParamList num=\"3\"><DevParam><ChnInfo><ChnAlias/></ChnInfo></DevParam>"
                               "<DevParam><ChnInfo><ChnAlias/></ChnInfo></DevParam></DevParamList>";
    std::string strSix = "<DetectChnAlgList num=\"1\"><AiChn chnid=\"1\" num=\"6\">";
    // Six algorithms for a record that holds four a channel, each with a capitalised word that is
    // not in the table.
    for (int i = 0; i < 6; i++) {
        strSix += "<DetectAlgParam><AlgType>Face</AlgType><DetectMode>local</DetectMode></DetectAlgParam>";
    }
    strSix += "</AiChn></DetectChnAlgList>";
    // Left open on purpose: each case adds its own ending and the closing Person tag.
    const std::string strPerson =
        "<Person><ParamSet><AlgType>person</AlgType><DetectMode>local</DetectMode><RectRegion/>"
        "<RmRepeatMode>h_score</RmRepeatMode></ParamSet><ProcessParam><AlgType>person</AlgType>"
        "<UploadList num=\"0\"/></ProcessParam>";
    // The path decides which call is made and which record is checked; the root and body form the
    // canned answer, and nRet is the expected result.
    struct TCase {
        const char *pszPath;
        const char *pszRoot;
        std::string strBody;
        int nRet;
    };
    // A count of -3, or 9 announced over an empty algorithm list, still returns NET_OK. For the
    // person defaults, schedule and linkage may both be missing, but one that is present must be
    // complete: an empty Regular fails, and so does the time 0830 without its colons.
    const std::vector<TCase> vCases = {
        {kIntellGetPath, "GetIntellChnListResp", strMany, NET_OK},
        {kIntellGetPath, "GetIntellChnListResp", strTwo, ERR_NET_PARSE_FAILED},
        {kIntellGetPath, "GetIntellChnListResp", "<DevParamList num=\"-3\"><DevParam/></DevParamList>", NET_OK},
        {kAlgListPath, "GetDetectChnAlgListResp", strSix, NET_OK},
        {kAlgListPath, "GetDetectChnAlgListResp", "<DetectChnAlgList num=\"9\"/>", NET_OK},
        {kDefPath, "GetChnDetectAlgDefParamResp", strPerson + "<Regular/></Person>", ERR_NET_PARSE_FAILED},
        {kDefPath, "GetChnDetectAlgDefParamResp",
         strPerson + "<TimeList num=\"1\"><Time num=\"1\" week=\"Mon\"><Seg><Beg>0830</Beg><End>09:00:00</End></Seg>"
                     "</Time></TimeList></Person>",
         ERR_NET_PARSE_FAILED},
        {kDefPath, "GetChnDetectAlgDefParamResp", strPerson + "</Person>", NET_OK},
    };
    for (const TCase &t : vCases) {
        // Names the failing case by the start of its body, since all cases share the checks below.
        SCOPED_TRACE(t.strBody.substr(0, 120));
        // The paths are compared as pointers, which works because the table was filled from the
        // same arrays.
        Answer(t.pszPath, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + t.pszRoot + ">" + t.strBody +
                              "</" + t.pszRoot + ">\n",
               t.pszPath == kIntellGetPath ? "GetIntellChnListReq" : "");
        int nRet = 0;
        if (t.pszPath == kIntellGetPath) {
            std::unique_ptr<TNetIntellChnList> p(new TNetIntellChnList);
            memset(p.get(), 0, sizeof(*p));
            nRet = NET_GetIntellChnList(dwHandle, 1, 200, p.get());
            // Checked whatever the call returned: even after a failed parse the count must stay
            // usable as a loop bound.
            EXPECT_GE(p->nNum, 0);
            EXPECT_LE(p->nNum, NET_MAX_INTELL_CHN_NUM);
            // Of the three channel list cases only the long one gets in here: the short list
            // fails, and the negative count leaves 0 entries.
            if (nRet == NET_OK && p->nNum > 0) {
                EXPECT_EQ(128, p->nNum);
                // The 150-character name is cut to 96 and the 40-character address to 32, both
                // still terminated, or strlen would run on.
                EXPECT_EQ(96u, strlen(p->atIntellChn[0].szChnAlias));
                EXPECT_EQ(32u, strlen(p->atIntellChn[0].szIpAddr));
            }
        } else if (t.pszPath == kAlgListPath) {
            std::unique_ptr<TNetAipDetectChnAlgList> p(new TNetAipDetectChnAlgList);
            memset(p.get(), 0, sizeof(*p));
            nRet = NET_GetAipDetectChnAlgList(dwHandle, p.get());
            EXPECT_LE(p->nNum, NET_MAX_DETECT_CHN_NUM);
            if (p->nNum > 0) {
                // Four of the six algorithms are kept. The check on index 3 below looks at the
                // last slot, to see that it was handled like the others.
                EXPECT_EQ(4, p->atAiChn[0].nAlgNum);
                EXPECT_EQ(0, static_cast<int>(p->atAiChn[0].atDetectAlg[3].eAlgType));  // "Face" is no word
            }
        } else {
            std::unique_ptr<TNetChnDetectAlgDefParam> p(new TNetChnDetectAlgDefParam);
            memset(p.get(), 0, sizeof(*p));
            nRet = NET_GetChnDetectAlgDefParam(dwHandle, p.get());
        }
        // Stands after the branches so that all three calls are held to the table's result.
        EXPECT_EQ(t.nRet, nRet);
    }
}

}  // namespace
