// The analysis units and manual events through NET_ against the demo
// recorder, which checks each request element by element and keeps the
// event recordings and the predefined events: what each call asks, what it
// reads, texts that travel as their bytes both ways, and tables of malformed
// answers (records on the heap, so the sanitizer build sees a parser that
// writes past them).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkaiu.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// The paths serve two purposes: finding a call's request in the recorder's log and, where a test
// supplies its own answer, naming the request that gets it.
const char kAiuChnCapPath[] = "/nvrcgi/aiu/GetNvrAiuChnCap";
const char kAiuRecentPath[] = "/nvrcgi/aiu/Image/GetRecentSnapPicInfo";
const char kAiuTrigPath[] = "/nvrcgi/aiu/ManualTrig";
const char kEvtRecStartPath[] = "/nvrcgi/record/ManualEvtRec/Start";
const char kEvtRecModifyPath[] = "/nvrcgi/record/ManualEvtRec/Modify";
const char kEventsGetPath[] = "/nvrcgi/system/GetManualEventCfg";
const char kEventsSetPath[] = "/nvrcgi/system/SetManualEventCfg";
const char kEventsCapPath[] = "/nvrcgi/system/GetManualEventCap";

// The caller picks the byte. 0x5A shows which fields a call cleared or set, since nothing reads as
// 0 by accident; 0 suits a record that the test fills in and sends. T must be a plain record, as
// memset writes over all of it.
template <class T>
std::unique_ptr<T> Filled(int nByte)
{
    std::unique_ptr<T> p(new T);
    memset(static_cast<void *>(p.get()), nByte, sizeof(T));
    return p;
}

std::string Repeat(int nTimes, const std::string &strPiece)
{
    std::string str;
    for (int i = 0; i < nTimes; i++) {
        str += strPiece;
    }
    return str;
}

// One picture of a recent-picture answer: the required parts, with what the case puts into AlgResult and the
// upload list.
std::string AiuPic(int nFileId, const std::string &strAlg = "", const std::string &strUploads = "<PubSecUploadList num=\"0\"/>")
{
    // The id also goes into the path, so picture 22 carries "/p/22" and a test can tell which
    // picture landed in a slot. strAlg is placed inside AlgResult, strUploads after it. An empty
    // strUploads leaves the upload list out altogether, which is different from the default list
    // with a count of 0.
    return "<AiuSnapPic><FileId>" + std::to_string(nFileId) + "</FileId><FilePath>/p/" + std::to_string(nFileId) +
           "</FilePath><PicFormat>png</PicFormat><SnapTime>t</SnapTime><AlgResult><SizeType>small</SizeType>"
           "<DetectType>auto</DetectType><Score>7</Score>" + strAlg + "</AlgResult>" + strUploads + "</AiuSnapPic>";
}

std::string AiuAnswer(const std::string &strGroups, int nGroups)
{
    // nGroups is only what the list announces; nothing compares it with strGroups. The tables rely
    // on this to announce more groups than they hold. The day total is fixed at 9.
    return "<GetAiuRecentSnapPicInfoResp><CurDayTotal>9</CurDayTotal><AiuSnapPicList num=\"" +
           std::to_string(nGroups) + "\">" + strGroups + "</AiuSnapPicList></GetAiuRecentSnapPicInfoResp>";
}

std::string AiuGroup(int nNum, int nFirstId, int nHeld)
{
    // nNum is announced and nHeld is written. AiuGroup(2, 11, 3) announces two pictures but holds
    // 11, 12 and 13.
    std::string str = "<AiuSnapPicGroup num=\"" + std::to_string(nNum) + "\">";
    for (int i = 0; i < nHeld; i++) {
        str += AiuPic(nFirstId + i);
    }
    return str + "</AiuSnapPicGroup>";
}

std::string EventsAnswer(const std::string &strNum, int nHeld)
{
    // The count is passed as text and may disagree with nHeld. The names e0, e1 and so on carry
    // their position, so the entry kept last can be recognised.
    std::string str = "<GetManualEventCfgResp><EventSnap>true</EventSnap><ManualEventList num=\"" + strNum + "\">";
    for (int i = 0; i < nHeld; i++) {
        str += "<ManualEvent><Name>e" + std::to_string(i) + "</Name><Desc>d</Desc><Default>true</Default></ManualEvent>";
    }
    return str + "</ManualEventList></GetManualEventCfgResp>";
}

TNetManualEventRec EventRec(int nChn, const std::string &strName, const std::string &strDesc)
{
    TNetManualEventRec t;
    // Clearing first and copying at most size - 1 bytes keeps both texts terminated, with longer
    // ones cut. The fixed values set here (encoder channel 1, 5, 10 and the snapshot flag) appear
    // again in the expected request of the recording test.
    memset(&t, 0, sizeof(t));
    t.nNvrChnId = nChn;
    t.nNvrChnEncId = 1;
    strncpy(t.szEvtName, strName.c_str(), sizeof(t.szEvtName) - 1);
    strncpy(t.szEvtDesc, strDesc.c_str(), sizeof(t.szEvtDesc) - 1);
    t.nPreRecTime = 5;
    t.nRecDelay = 10;
    t.bSnapPic = 1;
    return t;
}

// Puts the recorder back to its starting state before each test. The tests count on this: the
// first recording gets id 1, and two predefined events are there to be read.
class AiuRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        ASSERT_TRUE(s_pRec->Reset());
    }
};

}  // namespace

TEST_F(AiuRecorder, ChannelCapabilitiesOfTheNamedChannels)
{
    const u32 dwHandle = Login();
    // The record starts full of 0x5A so that the check on the entry behind the last one can show
    // that the call cleared it.
    auto pList = Filled<TNetAiuChnCapList>(0x5A);
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetAiuChnCap(dwHandle, "1,2,5", pList.get()));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetAiuChnCap] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetAiuChnCap] end, nRet=0\n"));
    // The caller's channel text goes into the request as it stands, as one element. LoggedOutline
    // writes an element's children in brackets and its text after an equals sign.
    EXPECT_EQ("GetNvrAiuChnCapReq(NvrChnIDs=1,2,5)", LoggedOutline(Only(kAiuChnCapPath)));
    // Three channels were named and three entries come back in that order: index 1 is the second
    // one named, and index 2 holds channel 5.
    ASSERT_EQ(3, pList->nNum);
    EXPECT_EQ(5, pList->atChnCap[2].nChnId);
    EXPECT_EQ(1u, pList->atChnCap[1].bFaceDetect);
    EXPECT_EQ(1u, pList->atChnCap[1].bCarPlateDet);
    EXPECT_EQ(0u, pList->atChnCap[2].bCarPlateDet);
    EXPECT_EQ(0, pList->atChnCap[3].nChnId) << "the record is cleared first";

    // One unknown channel makes the whole call fail with the recorder's code, although channel 1
    // exists.
    EXPECT_EQ(201, NET_GetAiuChnCap(dwHandle, "1,99", pList.get())) << "a channel the recorder does not have";
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetAiuChnCap(dwHandle, nullptr, pList.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetAiuChnCap(dwHandle, "1", nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetAiuChnCap(dwHandle + 100, "1", pList.get()));
}

TEST_F(AiuRecorder, ChannelCapabilityAnswersHoldToTheRecord)
{
    const u32 dwHandle = Login();
    const std::string strCap = "<Cap id=\"3\"><FaceDetect>true</FaceDetect><CarPlateDet>true</CarPlateDet></Cap>";
    // The record keeps 32 entries: 40 announced become 32, and -4 becomes 0 with success. The
    // count is stored before the entries are read, so "ends early" fails with nNum at 3 while the
    // answer held two. After a failure nNum therefore doesn't say how many entries are filled. A
    // list without a count fails, with 0 stored.
    struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        s32 nNum;
    } const atCases[] = {
        {"40 announced and held", "<CapList num=\"40\">" + Repeat(40, strCap) + "</CapList>", NET_OK, 32},
        {"ends early", "<CapList num=\"3\">" + Repeat(2, strCap) + "</CapList>", ERR_NET_PARSE_FAILED, 3},
        {"no Cap with a count", "<CapList num=\"2\"><Other id=\"1\"/></CapList>", ERR_NET_PARSE_FAILED, 2},
        {"a Cap without its channel", "<CapList num=\"1\"><Cap><FaceDetect>true</FaceDetect></Cap></CapList>",
         ERR_NET_PARSE_FAILED, 1},
        {"no count", "<CapList>" + strCap + "</CapList>", ERR_NET_PARSE_FAILED, 0},
        {"negative count", "<CapList num=\"-4\">" + strCap + "</CapList>", NET_OK, 0},
    };
    for (const auto &c : atCases) {
        Answer(kAiuChnCapPath, "<GetNvrAiuChnCapResp>" + c.strBody + "</GetNvrAiuChnCapResp>");
        auto pList = Filled<TNetAiuChnCapList>(0x5A);
        EXPECT_EQ(c.nRet, NET_GetAiuChnCap(dwHandle, "3", pList.get())) << c.pszWhat;
        EXPECT_EQ(c.nNum, pList->nNum) << c.pszWhat;
        // The last counted entry is looked at because a reader that stops one short would leave it
        // at zero. The check for a positive count keeps the index from becoming -1.
        if (c.nRet == NET_OK && c.nNum > 0) {
            EXPECT_EQ(3, pList->atChnCap[c.nNum - 1].nChnId) << c.pszWhat;
            EXPECT_EQ(1u, pList->atChnCap[c.nNum - 1].bCarPlateDet) << c.pszWhat;
        }
    }
}

TEST_F(AiuRecorder, RecentPicturesAndTriggerNameTheKindOnlyWhenItHasAWord)
{
    const u32 dwHandle = Login();
    // The values 3 and 0 have no word, so AiuType is left out of the request instead of being sent
    // empty. The recorder then answers with faces and plates, where a named kind brings only its
    // own.
    struct {
        u32 eType;
        const char *pszKind;
        s32 nFaces;
        s32 nPlates;
    } const atCases[] = {
        {AIUTYPE_FACE, ",AiuType=face", 1, 0}, {AIUTYPE_CAR, ",AiuType=car", 0, 1}, {3, "", 1, 1}, {0, "", 1, 1}};
    for (const auto &c : atCases) {
        ASSERT_TRUE(s_pRec->ClearLog());
        auto pList = Filled<TNetAiuRecentSnapPicList>(0x5A);
        ASSERT_EQ(NET_OK, NET_GetAiuRecentSnapPicList(dwHandle, 2, c.eType, pList.get())) << c.eType;
        EXPECT_EQ(std::string("GetAiuRecentSnapPicInfoReq(NvrChnID=2") + c.pszKind + ")",
                  LoggedOutline(Only(kAiuRecentPath)));
        ASSERT_EQ(NET_OK, NET_AiuManualTrig(dwHandle, 2, c.eType)) << c.eType;
        EXPECT_EQ(std::string("AiuManualTrigReq(NvrChnID=2") + c.pszKind + ")", LoggedOutline(Only(kAiuTrigPath)));

        // Two groups of two pictures are counted in two fields: nPicNum is the number per group
        // and not the total of four.
        EXPECT_EQ(12, pList->nCurDayTotal);
        ASSERT_EQ(2, pList->nGroupNum);
        ASSERT_EQ(2, pList->nPicNum);
        // Group 1 starts at index 5; what lies between stays cleared.
        const TNetAiuSnapPic &tPic = pList->atSnapPic[6];
        // The id is 8589934596, more than 32 bits can hold, so a reader that goes through a 32-bit
        // integer would deliver 4. Index 6 is group 1 times 5 plus picture 1.
        EXPECT_EQ(2ull * 4294967296ull + 4, tPic.qwFileId);
        EXPECT_STREQ("/aiu/snap/chn2/4.jpg", tPic.szFilePath);
        EXPECT_EQ(PICFORMAT_JPEG, tPic.ePicFormat);
        EXPECT_EQ(AIUSIZE_SMALL, tPic.eSizeType);
        EXPECT_EQ(AIUDETECT_AUTO, tPic.eDetectType);
        EXPECT_EQ(84, tPic.nScore);
        EXPECT_EQ(c.nFaces, tPic.nFaceNum);
        EXPECT_EQ(c.nPlates, tPic.nCarPlateNum);
        if (c.nPlates > 0) {
            EXPECT_STREQ("SCN-0204", tPic.atCarPlate[0].szPlateNumber);
            EXPECT_STREQ("blue", tPic.atCarPlate[0].szPlateColor);
            EXPECT_EQ(120, tPic.atCarPlate[0].tRectPos.nWidth);
        }
        if (c.nFaces > 0) {
            EXPECT_EQ(40, tPic.atFace[0].nX);
            EXPECT_EQ(64, tPic.atFace[0].nH);
        }
        ASSERT_EQ(2, tPic.nUploadNum);
        EXPECT_EQ(2, tPic.atUpload[1].nId);
        EXPECT_EQ(UPLOADSTATE_NOUPLOAD, tPic.atUpload[1].eState);
        // Slot 2 lies in the first group's range behind its two pictures, and slot 49 is the last
        // of the array. Both must be zero although the record started as 0x5A.
        EXPECT_EQ(0u, pList->atSnapPic[2].qwFileId);
        EXPECT_EQ(0u, pList->atSnapPic[49].qwFileId);
    }
    // The recorder kept one trigger per row, in the order of the table. Index 1 is the car row;
    // index 2 is the row with 3, for which the recorder saw no kind at all.
    const nlohmann::json tTrigs = s_pRec->GetState()["aiu"]["trigs"];
    ASSERT_EQ(4u, tTrigs.size());
    EXPECT_EQ("car", tTrigs[1]["type"]);
    EXPECT_TRUE(tTrigs[2]["type"].is_null());

    EXPECT_EQ(201, NET_AiuManualTrig(dwHandle, 99, AIUTYPE_FACE)) << "the recorder's code comes through";
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetAiuRecentSnapPicList(dwHandle, 1, 1, nullptr));
}

TEST_F(AiuRecorder, RecentPictureAnswersHoldToTheRecord)
{
    const u32 dwHandle = Login();
    const std::string strFace = "<FaceInfo><Region><X>1</X><Y>2</Y><W>3</W><H>4</H></Region></FaceInfo>";
    const std::string strPlate =
        "<CarPlateInfo><PlateNum>P</PlateNum><PlateColor>c</PlateColor><Region><X>1</X><Y>2</Y><W>3</W><H>4</H>"
        "</Region></CarPlateInfo>";
    const std::string strUpload = "<PubSecUpload id=\"7\"><Status>uploading</Status></PubSecUpload>";
    // Eleven groups of one picture each, with ids 100 to 110. The record has room for ten groups,
    // so the last one must be dropped.
    std::string strEleven;
    for (int g = 0; g < 11; g++) {
        strEleven += AiuGroup(1, 100 + g, 1);
    }
    // nGroups and nPics are the counts expected in the record, also after a failure, where they
    // show how far the reader got. "groups end early" leaves 2 groups counted with one read; "a
    // group without a count" stops before the picture count is known and leaves 0.
    struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        s32 nGroups;
        s32 nPics;
        // A picture's slot is its group times 5 plus its place in the group, so groups of two fill
        // 0, 1, 5, 6, 10 and 11. The picture count comes from the first group: the second holds
        // three, but only 5 and 6 are filled. A failed row can still fill a slot, because FileId
        // is read before the part that is missing.
        std::vector<int> vFilled; /* entries whose FileId the answer set */
    } const atCases[] = {
        {"groups of 2, 3 and 2 under the first group's 2",
         AiuAnswer(AiuGroup(2, 1, 2) + AiuGroup(2, 11, 3) + AiuGroup(2, 21, 2), 3), NET_OK, 3, 2,
         {0, 1, 5, 6, 10, 11}},
        {"11 groups", AiuAnswer(strEleven, 11), NET_OK, 10, 1, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45}},
        {"6 pictures a group", AiuAnswer(AiuGroup(6, 1, 6), 1), NET_OK, 1, 5, {0, 1, 2, 3, 4}},
        {"no group", AiuAnswer("", 0), NET_OK, 0, 0, {}},
        {"groups end early", AiuAnswer(AiuGroup(1, 1, 1), 2), ERR_NET_PARSE_FAILED, 2, 1, {0}},
        {"pictures end early", AiuAnswer(AiuGroup(2, 1, 2) + AiuGroup(2, 11, 1), 2), ERR_NET_PARSE_FAILED, 2, 2,
         {0, 1, 5}},
        {"no first group", AiuAnswer("<Other num=\"1\"/>", 1), ERR_NET_PARSE_FAILED, 1, 0, {}},
        {"a group without a count", AiuAnswer("<AiuSnapPicGroup>" + AiuPic(1) + "</AiuSnapPicGroup>", 1),
         ERR_NET_PARSE_FAILED, 1, 0, {}},
        {"no picture in a group with a count", AiuAnswer(AiuGroup(1, 1, 0), 1), ERR_NET_PARSE_FAILED, 1, 1, {}},
        {"no PicFormat", AiuAnswer("<AiuSnapPicGroup num=\"1\"><AiuSnapPic><FileId>5</FileId></AiuSnapPic>"
                                   "</AiuSnapPicGroup>", 1),
         ERR_NET_PARSE_FAILED, 1, 1, {0}},
        {"no upload list", AiuAnswer("<AiuSnapPicGroup num=\"1\">" + AiuPic(1, "", "") + "</AiuSnapPicGroup>", 1),
         ERR_NET_PARSE_FAILED, 1, 1, {0}},
        {"17 faces, 33 plates, 5 uploads",
         AiuAnswer("<AiuSnapPicGroup num=\"1\">" +
                       AiuPic(1,
                              "<FaceInfoList num=\"17\">" + Repeat(17, strFace) + "</FaceInfoList>" +
                                  "<CarPlateInfoList num=\"33\">" + Repeat(33, strPlate) + "</CarPlateInfoList>",
                              "<PubSecUploadList num=\"5\">" + Repeat(5, strUpload) + "</PubSecUploadList>") +
                       "</AiuSnapPicGroup>",
                   1),
         NET_OK, 1, 1, {0}},
        {"faces end early",
         AiuAnswer("<AiuSnapPicGroup num=\"1\">" + AiuPic(1, "<FaceInfoList num=\"2\">" + strFace + "</FaceInfoList>") +
                       "</AiuSnapPicGroup>",
                   1),
         ERR_NET_PARSE_FAILED, 1, 1, {0}},
        {"a face list without a count",
         AiuAnswer("<AiuSnapPicGroup num=\"1\">" + AiuPic(1, "<FaceInfoList>" + strFace + "</FaceInfoList>") +
                       "</AiuSnapPicGroup>",
                   1),
         ERR_NET_PARSE_FAILED, 1, 1, {0}},
        {"a plate without its region",
         AiuAnswer("<AiuSnapPicGroup num=\"1\">" +
                       AiuPic(1, "<CarPlateInfoList num=\"1\"><CarPlateInfo><PlateNum>P</PlateNum></CarPlateInfo>"
                                 "</CarPlateInfoList>") +
                       "</AiuSnapPicGroup>",
                   1),
         ERR_NET_PARSE_FAILED, 1, 1, {0}},
        {"no first upload with a count",
         AiuAnswer("<AiuSnapPicGroup num=\"1\">" + AiuPic(1, "", "<PubSecUploadList num=\"1\"/>") +
                       "</AiuSnapPicGroup>",
                   1),
         ERR_NET_PARSE_FAILED, 1, 1, {0}},
        {"an upload without Status",
         AiuAnswer("<AiuSnapPicGroup num=\"1\">" +
                       AiuPic(1, "", "<PubSecUploadList num=\"1\"><PubSecUpload id=\"1\"/></PubSecUploadList>") +
                       "</AiuSnapPicGroup>",
                   1),
         ERR_NET_PARSE_FAILED, 1, 1, {0}},
    };
    for (const auto &c : atCases) {
        Answer(kAiuRecentPath, c.strBody);
        auto pList = Filled<TNetAiuRecentSnapPicList>(0x5A);
        EXPECT_EQ(c.nRet, NET_GetAiuRecentSnapPicList(dwHandle, 1, AIUTYPE_FACE, pList.get())) << c.pszWhat;
        EXPECT_EQ(c.nGroups, pList->nGroupNum) << c.pszWhat;
        EXPECT_EQ(c.nPics, pList->nPicNum) << c.pszWhat;
        std::vector<int> vFilled;
        // Runs over all 50 slots and not just the counted ones. The ids in these answers are never
        // 0, so a zero marks a slot nobody wrote; if the call didn't clear the record, the 0x5A
        // pattern would make every slot look filled.
        for (int i = 0; i < NET_MAX_AIU_GROUP_NUM * NET_MAX_AIU_GROUP_PIC_NUM; i++) {
            if (pList->atSnapPic[i].qwFileId != 0) {
                vFilled.push_back(i);
            }
        }
        EXPECT_EQ(c.vFilled, vFilled) << c.pszWhat;
        if (c.nRet == NET_OK && !vFilled.empty()) {
            EXPECT_EQ(9, pList->nCurDayTotal) << c.pszWhat;
        }
    }
    // The three kept group entries come from the right groups: the third picture of group 1 is ignored.
    Answer(kAiuRecentPath, AiuAnswer(AiuGroup(2, 1, 2) + AiuGroup(2, 11, 3) + AiuGroup(2, 21, 2), 3));
    auto pList = Filled<TNetAiuRecentSnapPicList>(0);
    ASSERT_EQ(NET_OK, NET_GetAiuRecentSnapPicList(dwHandle, 1, AIUTYPE_FACE, pList.get()));
    // Id 12 in slot 6 is the second picture of group 1, and id 21 in slot 10 the first of group 2.
    // Had the ignored picture 13 shifted the rest, these two would not fit.
    EXPECT_EQ(12u, pList->atSnapPic[6].qwFileId);
    EXPECT_EQ(21u, pList->atSnapPic[10].qwFileId);
    EXPECT_STREQ("/p/22", pList->atSnapPic[11].szFilePath);

    // Counts beyond the arrays are cut; the upload states read only the units' words.
    const std::string strUploads = "<PubSecUploadList num=\"5\"><PubSecUpload id=\"3\"><Status>uploadfail</Status>"
                                   "</PubSecUpload>" + Repeat(4, strUpload) + "</PubSecUploadList>";
    Answer(kAiuRecentPath,
           AiuAnswer("<AiuSnapPicGroup num=\"1\">" +
                         AiuPic(1,
                                "<FaceInfoList num=\"17\">" + Repeat(17, strFace) + "</FaceInfoList>" +
                                    "<CarPlateInfoList num=\"33\">" + Repeat(33, strPlate) + "</CarPlateInfoList>",
                                strUploads) +
                         "</AiuSnapPicGroup>",
                     1));
    // One entry too many is sent in each list: 17 faces, 33 plates and 5 uploads become 16, 32 and
    // 4. The checks read the last entry kept, at index 15, 31 and 3.
    pList = Filled<TNetAiuRecentSnapPicList>(0x5A);
    ASSERT_EQ(NET_OK, NET_GetAiuRecentSnapPicList(dwHandle, 1, AIUTYPE_FACE, pList.get()));
    const TNetAiuSnapPic &tPic = pList->atSnapPic[0];
    EXPECT_EQ(16, tPic.nFaceNum);
    EXPECT_EQ(4, tPic.atFace[15].nH);
    EXPECT_EQ(32, tPic.nCarPlateNum);
    EXPECT_STREQ("P", tPic.atCarPlate[31].szPlateNumber);
    EXPECT_EQ(0, tPic.atCarPlate[31].tCarPos.nX) << "the plate's region is its rectangle, nothing else is read";
    EXPECT_EQ(4, tPic.nUploadNum);
    EXPECT_EQ(3, tPic.atUpload[0].nId);
    // An unknown state word gives 0 and doesn't fail the call, whereas a missing Status does.
    EXPECT_EQ(0, static_cast<int>(tPic.atUpload[0].eState)) << "\"uploadfail\" is no word of the units";
    EXPECT_EQ(UPLOADSTATE_UPLOADING, tPic.atUpload[3].eState);
    // The next picture's slot must still be zero: a surplus entry written behind this picture's
    // arrays could land there without leaving the record.
    EXPECT_EQ(0u, pList->atSnapPic[1].qwFileId);
}

TEST_F(AiuRecorder, EventRecordingsGetIdsThatTheirChangesName)
{
    const u32 dwHandle = Login();
    s32 nRecId = -1;
    testing::internal::CaptureStdout();
    // The first recording after the reset gets id 1, which replaces the -1 set above. The angle
    // brackets in the description test the escaping.
    ASSERT_EQ(NET_OK, NET_StartEventRec(dwHandle, EventRec(2, "Gate", "Opened <by> hand"), &nRecId));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_StartEventRec] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_StartEventRec] end, nRet=0\n"));
    EXPECT_EQ(1, nRecId);
    // The outline shows the text as it was sent, so the brackets appear as entities. The numbers
    // are the ones EventRec puts into every record.
    EXPECT_EQ("StartManualEventRecReq(NvrChnID=2,NvrChnEncID=1,EvtParam(EvtDescInfo(EvtName=Gate,"
              "EvtDesc=Opened &lt;by&gt; hand),PreRecTime=5,RecDelay=10,SnapPic=true))",
              LoggedOutline(Only(kEvtRecStartPath)));
    // Differs from the first in channel, snapshot flag and empty description, so that the
    // recorder's state can later show which recording a change reached.
    TNetManualEventRec tSecond = EventRec(3, "Yard", "");
    tSecond.bSnapPic = 0;
    ASSERT_EQ(NET_OK, NET_StartEventRec(dwHandle, tSecond, &nRecId));
    EXPECT_EQ(2, nRecId);

    TNetManualEventRecInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.nRecId = 1;
    strcpy(tInfo.szEvtName, "Gate 2");
    memset(tInfo.szEvtDesc, 'd', sizeof(tInfo.szEvtDesc));  // no terminator: the field ends the text
    // The start requests are dropped from the log here; only the change is read back next.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetEventRecInfo(dwHandle, tInfo));
    EXPECT_EQ("ModifyManualEventRecReq(RecID=1,EvtDescInfo(EvtName=Gate 2,EvtDesc=" + std::string(192, 'd') + "))",
              LoggedOutline(Only(kEvtRecModifyPath)));
    // The recordings are keyed by their id as text. The change named id 1, so number 1 has the new
    // name, and number 2 keeps its own channel and snapshot flag.
    const nlohmann::json tRecs = s_pRec->GetState()["aiu"]["event_recs"];
    EXPECT_EQ("Gate 2", tRecs["1"]["name"]);
    EXPECT_EQ(false, tRecs["2"]["snap"]);
    EXPECT_EQ(3, tRecs["2"]["chn"]);
    tInfo.nRecId = 9;
    EXPECT_EQ(201, NET_SetEventRecInfo(dwHandle, tInfo)) << "an id the recorder never gave";

    // An answer without RecID leaves the caller's value; one without its root fails.
    Answer(kEvtRecStartPath, "<StartManualEventRecResp/>");
    // The call succeeds without an id in the answer and leaves 77 alone. A caller who must notice
    // this has to set a value that can't be an id beforehand.
    nRecId = 77;
    EXPECT_EQ(NET_OK, NET_StartEventRec(dwHandle, tSecond, &nRecId));
    EXPECT_EQ(77, nRecId);
    // A RecID below a different root doesn't count: the expected root is required even when the id
    // itself is there.
    Answer(kEvtRecStartPath, "<Other><RecID>5</RecID></Other>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_StartEventRec(dwHandle, tSecond, &nRecId));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartEventRec(dwHandle, tSecond, nullptr));
}

TEST_F(AiuRecorder, ManualEventsAreKeptAsWritten)
{
    const u32 dwHandle = Login();
    auto pCfg = Filled<TNetManualEventCfg>(0x5A);
    ASSERT_EQ(NET_OK, NET_GetManualEventInfo(dwHandle, pCfg.get()));
    EXPECT_EQ(1u, pCfg->bEventSnap);
    // These are the two predefined events that the reset puts back.
    ASSERT_EQ(2, pCfg->nNum);
    EXPECT_STREQ("Delivery", pCfg->atManualEvent[1].szName);
    EXPECT_EQ(0u, pCfg->atManualEvent[1].bDefault);
    EXPECT_EQ(0, pCfg->atManualEvent[2].szName[0]) << "the record is cleared first";

    // The configuration is written as a whole. The two events just read are sent again together
    // with the third, since the recorder keeps exactly the list it is given, as the empty list
    // further down shows.
    pCfg->bEventSnap = 0;
    pCfg->nNum = 3;
    strcpy(pCfg->atManualEvent[2].szName, "Fire");
    strcpy(pCfg->atManualEvent[2].szDesc, "Smoke & flames");
    // Any value other than 0 is sent as "true", so this 7 comes back as 1.
    pCfg->atManualEvent[2].bDefault = 7;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetManualEventInfo(dwHandle, *pCfg));
    EXPECT_EQ("SetManualEventCfgReq(EventSnap=false,ManualEventList(ManualEvent(Name=Intrusion,Desc=Someone at the "
              "gate,Default=true),ManualEvent(Name=Delivery,Desc=Goods arrived,Default=false),ManualEvent(Name=Fire,"
              "Desc=Smoke &amp; flames,Default=true)))",
              LoggedOutline(Only(kEventsSetPath)));
    auto pBack = Filled<TNetManualEventCfg>(0x5A);
    ASSERT_EQ(NET_OK, NET_GetManualEventInfo(dwHandle, pBack.get()));
    EXPECT_EQ(0u, pBack->bEventSnap);
    ASSERT_EQ(3, pBack->nNum);
    EXPECT_STREQ("Smoke & flames", pBack->atManualEvent[2].szDesc);
    EXPECT_EQ(1u, pBack->atManualEvent[2].bDefault);

    // No event: an empty list that still says how many.
    pCfg->nNum = 0;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetManualEventInfo(dwHandle, *pCfg));
    const std::string strSent = Request(Only(kEventsSetPath));
    EXPECT_THAT(strSent, HasSubstr("<ManualEventList num=\"0\""));
    // The closing bracket in the search text matters: without it, the list's own tag would match.
    EXPECT_EQ(std::string::npos, strSent.find("<ManualEvent>"));
    ASSERT_EQ(NET_OK, NET_GetManualEventInfo(dwHandle, pBack.get()));
    EXPECT_EQ(0, pBack->nNum);

    // Full names in every slot outgrow the request's class: they go whole in the next.
    for (TNetManualEvent &t : pCfg->atManualEvent) {
        // One byte less than the field is filled, so the zero left there by the earlier read still
        // ends each text.
        memset(t.szName, 'n', sizeof(t.szName) - 1);
        memset(t.szDesc, 'd', sizeof(t.szDesc) - 1);
    }
    pCfg->nNum = NET_MAX_MANUAL_EVENT_NUM;
    ASSERT_TRUE(s_pRec->ClearLog());
    // Only running out of the buffer is ruled out here. Whether the recorder accepts such a list
    // is left open, so no exact code is expected.
    EXPECT_NE(ERR_NET_SEND_OUT_MEM, NET_SetManualEventInfo(dwHandle, *pCfg));
    EXPECT_THAT(Request(Only(kEventsSetPath)),
                HasSubstr("<ManualEventList num=\"" + std::to_string(NET_MAX_MANUAL_EVENT_NUM) + "\""));
    // A count beyond the record writes what the record holds (the recorder refuses the mismatch).
    pCfg->nNum = 40;
    // Numbered names show which slots were written, and empty descriptions make the request short
    // again. The array ends at e31.
    for (int i = 0; i < NET_MAX_MANUAL_EVENT_NUM; i++) {
        snprintf(pCfg->atManualEvent[i].szName, sizeof(pCfg->atManualEvent[i].szName), "e%d", i);
        pCfg->atManualEvent[i].szDesc[0] = '\0';
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    // The count goes out as 40 while only 32 events follow. The loop is bounded by the record, but
    // the announced number is the caller's, and the recorder's code is passed on.
    EXPECT_EQ(201, NET_SetManualEventInfo(dwHandle, *pCfg));
    const std::string strFull = Request(Only(kEventsSetPath));
    EXPECT_THAT(strFull, HasSubstr("<ManualEventList num=\"40\""));
    EXPECT_THAT(strFull, HasSubstr("<Name>e31</Name>"));
    EXPECT_EQ(std::string::npos, strFull.find("<Name>e32</Name>"));
}

TEST_F(AiuRecorder, ManualEventAnswersHoldToTheRecord)
{
    const u32 dwHandle = Login();
    // A count of 0 is a valid empty list, but a list without a count, or no list at all, is a
    // parse failure. As with the channel capabilities, the count is cut to 32 and stored before
    // the events are read, so "ends early" leaves 3.
    struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        s32 nNum;
    } const atCases[] = {
        {"40 announced and held", EventsAnswer("40", 40), NET_OK, 32},
        {"ends early", EventsAnswer("3", 2), ERR_NET_PARSE_FAILED, 3},
        {"no first event with a count", EventsAnswer("2", 0), ERR_NET_PARSE_FAILED, 2},
        {"none", EventsAnswer("0", 0), NET_OK, 0},
        {"no count", "<GetManualEventCfgResp><ManualEventList/></GetManualEventCfgResp>", ERR_NET_PARSE_FAILED, 0},
        {"no list", "<GetManualEventCfgResp><EventSnap>true</EventSnap></GetManualEventCfgResp>",
         ERR_NET_PARSE_FAILED, 0},
        {"over-long texts",
         "<GetManualEventCfgResp><ManualEventList num=\"1\"><ManualEvent><Name>" + std::string(60, 'n') +
             "</Name><Desc>" + std::string(200, 'd') + "</Desc></ManualEvent></ManualEventList></GetManualEventCfgResp>",
         NET_OK, 1},
    };
    for (const auto &c : atCases) {
        Answer(kEventsGetPath, c.strBody);
        auto pCfg = Filled<TNetManualEventCfg>(0x5A);
        EXPECT_EQ(c.nRet, NET_GetManualEventInfo(dwHandle, pCfg.get())) << c.pszWhat;
        EXPECT_EQ(c.nNum, pCfg->nNum) << c.pszWhat;
        // The last slot's description must have a zero at index 192 in every row, whether the slot
        // was never reached or was filled as the last of 32. The record started as 0x5A, so that
        // zero comes from the call.
        EXPECT_EQ(0, pCfg->atManualEvent[NET_MAX_MANUAL_EVENT_NUM - 1].szDesc[192]) << c.pszWhat;
        if (c.nRet == NET_OK && c.nNum == 32) {
            EXPECT_STREQ("e31", pCfg->atManualEvent[31].szName);
            EXPECT_EQ(1u, pCfg->bEventSnap);
        }
        // Only the row with the over-long texts has a count of 1. The name is cut from 60 to 48
        // characters and the description from 200 to 192, each still terminated, and the call
        // succeeds.
        if (c.nNum == 1) {
            EXPECT_EQ(std::string(48, 'n'), pCfg->atManualEvent[0].szName);
            EXPECT_EQ(std::string(192, 'd'), pCfg->atManualEvent[0].szDesc);
        }
    }

    // Both fields start at 9 so that a value the answer doesn't give can be told from one the
    // caller happened to pass.
    TNetManualEventCap tCap = {9, 9};
    ASSERT_EQ(NET_OK, NET_GetManualEventCap(dwHandle, &tCap));
    EXPECT_EQ(1u, tCap.bSup);
    EXPECT_EQ(32, tCap.nEvtMaxNum);
    EXPECT_EQ(std::string::npos, Request(Only(kEventsCapPath)).find('<')) << "the envelope alone";
    // The maximum is missing from this answer. The call still succeeds and reports 0, so a caller
    // can't tell a missing number from a real 0.
    Answer(kEventsCapPath, "<GetManualEventCapResp><Sup>true</Sup></GetManualEventCapResp>");
    tCap = {9, 9};
    ASSERT_EQ(NET_OK, NET_GetManualEventCap(dwHandle, &tCap));
    EXPECT_EQ(1u, tCap.bSup);
    EXPECT_EQ(0, tCap.nEvtMaxNum) << "both fields start at 0";
    Answer(kEventsCapPath, "<Other/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetManualEventCap(dwHandle, &tCap));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetManualEventCap(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetManualEventInfo(dwHandle, nullptr));
}

TEST_F(AiuRecorder, NamesTravelAsTheirBytesWhateverTheEncoding)
{
    const u32 dwHandle = Login();
    const std::string strName = Gbk("入侵报警");
    const std::string strDesc = Gbk("北门有人");
    // Four characters of two bytes each. This makes sure the text really is GBK before the test
    // draws conclusions from it; in UTF-8 it would take 12 bytes.
    ASSERT_EQ(8u, strName.size());
    // The setting is switched to GBK before any text is sent, so a conversion that depended on it
    // would show in the bytes compared below.
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK));

    s32 nRecId = 0;
    ASSERT_EQ(NET_OK, NET_StartEventRec(dwHandle, EventRec(1, strName, strDesc), &nRecId));
    // The raw body is searched here and not an outline, because the point is the exact bytes
    // between the tags.
    const std::string strSent = Body(Only(kEvtRecStartPath));
    EXPECT_THAT(strSent, HasSubstr("<EvtName>" + strName + "</EvtName>"));
    EXPECT_THAT(strSent, HasSubstr("<EvtDesc>" + strDesc + "</EvtDesc>"));

    // A zeroed record, since it is sent: the unused fields then have defined values, and the
    // copied texts are terminated.
    auto pCfg = Filled<TNetManualEventCfg>(0);
    pCfg->nNum = 1;
    strcpy(pCfg->atManualEvent[0].szName, strName.c_str());
    strcpy(pCfg->atManualEvent[0].szDesc, strDesc.c_str());
    ASSERT_EQ(NET_OK, NET_SetManualEventInfo(dwHandle, *pCfg));
    EXPECT_THAT(Body(Only(kEventsSetPath)), HasSubstr("<Name>" + strName + "</Name>"));
    auto pBack = Filled<TNetManualEventCfg>(0x5A);
    ASSERT_EQ(NET_OK, NET_GetManualEventInfo(dwHandle, pBack.get()));
    ASSERT_EQ(1, pBack->nNum);
    // The names went out and came back as the same bytes. The recorder stored them as received, so
    // this covers both directions.
    EXPECT_EQ(strName, pBack->atManualEvent[0].szName) << "the answer's bytes, not converted";
    EXPECT_EQ(strDesc, pBack->atManualEvent[0].szDesc);

    // UTF-8 from the recorder stays UTF-8 under the GBK setting.
    Answer(kAiuRecentPath, AiuAnswer("<AiuSnapPicGroup num=\"1\">" +
                                         AiuPic(1, "<CarPlateInfoList num=\"1\"><CarPlateInfo><PlateNum>京A12345"
                                                   "</PlateNum><Region/></CarPlateInfo></CarPlateInfoList>") +
                                         "</AiuSnapPicGroup>",
                                     1));
    auto pPics = Filled<TNetAiuRecentSnapPicList>(0);
    // The plate's Region is empty here and the call still succeeds. The element must be present,
    // as the table of malformed answers shows, but its numbers may be missing.
    ASSERT_EQ(NET_OK, NET_GetAiuRecentSnapPicList(dwHandle, 1, AIUTYPE_CAR, pPics.get()));
    EXPECT_STREQ("京A12345", pPics->atSnapPic[0].atCarPlate[0].szPlateNumber);
}
