// Manual recording and the analysis unit's uploads through NET_ against the
// demo recorder: the request each call sends, the answer's ErrCode as the
// result, malformed answers, and the upload unit number kept by the recorder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <regex>
#include <string>

#include "netsdk.h"
#include "netsdkrecmanual.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Prefix of the answers these tests put in place of the recorder's own. The paths after it find a
// logged request and, for some calls, name where such an answer applies.
const char kManualXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kManualStartPath[] = "/nvrcgi/record/ManualRecStart";
const char kStopPath[] = "/nvrcgi/record/ManualRecStop";
const char kUploadPath[] = "/nvrcgi/ais/ManualUploadFile";
const char kGetUnitPath[] = "/nvrcgi/ais/GetUpdPubsecInfo";
const char kSetUnitPath[] = "/nvrcgi/ais/SetUpdPubsecInfo";

// Resumes the search one character after each hit, so overlapping hits count too: "aa" in "aaa"
// gives 2. An empty strPart would match at each position and give the length plus one.
int CountOf(const std::string &str, const std::string &strPart)
{
    int n = 0;
    for (size_t nAt = str.find(strPart); nAt != std::string::npos; nAt = str.find(strPart, nAt + 1)) {
        n++;
    }
    return n;
}

class RecManualRecorder : public CSdkCallSuite {
protected:
    // Drops white space that stands alone between two tags, so a request's line breaks and
    // indentation don't matter to the substring checks; blanks within an element's text are kept.
    static std::string Compact(const nlohmann::json &tReq)
    {
        return std::regex_replace(Request(tReq), std::regex(">\\s+<"), "><");
    }
};

TEST_F(RecManualRecorder, ManualRecordingSwitchesByEnable)
{
    const u32 dwHandle = Login();
    testing::internal::CaptureStdout();
    EXPECT_EQ(NET_OK, NET_SetManualRecCfg(dwHandle, TNetManualRecCfg{3, 1}));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(Compact(Only(kManualStartPath)), HasSubstr("<ManualRecStartReq><ChnId>3</ChnId></ManualRecStartReq>"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetManualRecCfg] begin, dwHandle=" + std::to_string(dwHandle) +
                                  ", tManualRecCfg.nChnId=3, tManualRecCfg.bEnable=1"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetManualRecCfg] end, nRet=0"));
    EXPECT_EQ(nlohmann::json({3}), s_pRec->GetState()["recmanual"]["manual"]);
    // The same call with bEnable 0 goes to the stop path, and channel 3 leaves the recorder's list
    // of manual recordings.
    EXPECT_EQ(NET_OK, NET_SetManualRecCfg(dwHandle, TNetManualRecCfg{3, 0}));
    EXPECT_THAT(Compact(Only(kStopPath)), HasSubstr("<ManualRecStopReq><ChnId>3</ChnId></ManualRecStopReq>"));
    EXPECT_TRUE(s_pRec->GetState()["recmanual"]["manual"].empty());

    // From here the recorder answers with ErrCode 1001; the call returns that number unchanged and
    // still logs its end line.
    ASSERT_TRUE(s_pRec->SetState({{"recmanual", {{"errcode", 1001}}}}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(1001, NET_SetManualRecCfg(dwHandle, TNetManualRecCfg{2, 1}));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_SetManualRecCfg] end, nRet=1001"));

    // A wrong root element is a parse failure even though it holds an ErrCode of 5, while the
    // right root without an ErrCode counts as success.
    Answer(kManualStartPath, std::string(kManualXml) + "<Other><ErrCode>5</ErrCode></Other>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_SetManualRecCfg(dwHandle, TNetManualRecCfg{2, 1}));
    Answer(kManualStartPath, std::string(kManualXml) + "<ManualRecStartResp/>");
    EXPECT_EQ(NET_OK, NET_SetManualRecCfg(dwHandle, TNetManualRecCfg{2, 1}));

    // an unknown session: no exchange, no end line
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetManualRecCfg(dwHandle + 1000, TNetManualRecCfg{2, 1}));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("] end")));
}

TEST_F(RecManualRecorder, UploadSendsAtMostSixteenOfEach)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetManualUploadFile> pFile(new TNetManualUploadFile());
    memset(pFile.get(), 0, sizeof(*pFile));
    // Set to 20 to exceed what one request carries: the num attribute still says 20, but only 16
    // Chn elements are written.
    pFile->nChnNum = 20;
    for (int i = 0; i < NET_MAX_UPLOAD_CHN_NUM; i++) {
        pFile->atUploadChn[i].nChnId = i + 1;
    }
    TNetManualUploadChn &tChn = pFile->atUploadChn[0];
    tChn.nFileNum = 3;
    for (int j = 0; j < 3; j++) {
        // File 0 gets type 1, which is written as FileType smallvideo; files 1 and 2 get type 2,
        // for which no FileType element is written.
        tChn.atUploadItem[j].eFileType = j == 0 ? 1 : 2;
        snprintf(tChn.atUploadItem[j].szUrl, sizeof(tChn.atUploadItem[j].szUrl), "/ais/file-%d.mp4", j);
    }
    EXPECT_EQ(NET_OK, NET_AisManualUploadFile(dwHandle, pFile.get()));
    const std::string strReq = Compact(Only(kUploadPath));
    EXPECT_TRUE(WellFormed(strReq)) << strReq;
    EXPECT_THAT(strReq, HasSubstr("<ChnList num=\"20\">"));
    EXPECT_EQ(16, CountOf(strReq, "<Chn "));
    // Each of the channel's three files has its own Type element, and each repeats the channel's
    // file count in num.
    EXPECT_EQ(3, CountOf(strReq, "<Type num=\"3\">"));
    EXPECT_EQ(1, CountOf(strReq, "<FileType>smallvideo</FileType>"));
    EXPECT_THAT(strReq, HasSubstr("<Type num=\"3\"><FileType>smallvideo</FileType><Url>/ais/file-0.mp4</Url></Type>"
                                  "<Type num=\"3\"><Url>/ais/file-1.mp4</Url></Type>"));
    EXPECT_EQ(3u, s_pRec->GetState()["recmanual"]["uploads"][0][0]["files"].size());

    // With no channels the request is still sent, as an element without ChnList, and the
    // recorder's ErrCode 77 comes back as the result.
    pFile->nChnNum = 0;
    ASSERT_TRUE(s_pRec->SetState({{"recmanual", {{"errcode", 77}}}}));
    EXPECT_EQ(77, NET_AisManualUploadFile(dwHandle, pFile.get()));
    // The log holds the earlier upload too, so the latest request is taken instead of Only().
    const std::string strEmpty = Compact(s_pRec->Requests(kUploadPath).back());
    EXPECT_THAT(strEmpty, Not(HasSubstr("ChnList")));
    EXPECT_THAT(strEmpty, HasSubstr("<ManualUploadFileReq"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AisManualUploadFile(dwHandle, nullptr));
    Answer(kUploadPath, std::string(kManualXml) + "<Other/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_AisManualUploadFile(dwHandle, pFile.get()));
}

TEST_F(RecManualRecorder, UnitNumberKeptByTheRecorder)
{
    const u32 dwHandle = Login();
    TNetUploadPubsecInfo tSet;
    memset(&tSet, 0, sizeof(tSet));
    snprintf(tSet.szUintNo, sizeof(tSet.szUintNo), "%s", "44010600001");
    EXPECT_EQ(NET_OK, NET_SetUploadPubsecInfo(dwHandle, tSet));
    EXPECT_THAT(Compact(Only(kSetUnitPath)), HasSubstr("<SetUpdPubsecInfoReq><UintNo>44010600001</UintNo>"));
    TNetUploadPubsecInfo tGet;
    // Filled with a non-zero pattern, so the string comparison below holds only if the call writes
    // the number and its terminator.
    memset(&tGet, 0x5A, sizeof(tGet));
    testing::internal::CaptureStdout();
    EXPECT_EQ(NET_OK, NET_GetUploadPubsecInfo(dwHandle, &tGet));
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("[NET_GetUploadPubsecInfo] end, ptUploadPubsecInfo->szUintNo=44010600001"));
    EXPECT_STREQ("44010600001", tGet.szUintNo);

    // 600 digits are more than the field takes: the call still succeeds and keeps the first 510,
    // ended by a null character.
    const std::string strLong(600, '7');
    Answer(kGetUnitPath, std::string(kManualXml) + "<GetUpdPubsecInfoResp><ErrCode>0</ErrCode><UintNo>" + strLong +
                             "</UintNo></GetUpdPubsecInfoResp>");
    EXPECT_EQ(NET_OK, NET_GetUploadPubsecInfo(dwHandle, &tGet));
    EXPECT_EQ(strLong.substr(0, 510), tGet.szUintNo);
    // An ErrCode other than 0 is returned as it is, with no UintNo needed.
    Answer(kGetUnitPath, std::string(kManualXml) + "<GetUpdPubsecInfoResp><ErrCode>12</ErrCode></GetUpdPubsecInfoResp>");
    EXPECT_EQ(12, NET_GetUploadPubsecInfo(dwHandle, &tGet));
    Answer(kGetUnitPath, std::string(kManualXml) + "<Other/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetUploadPubsecInfo(dwHandle, &tGet));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetUploadPubsecInfo(dwHandle, nullptr));
    ASSERT_TRUE(s_pRec->SetState({{"recmanual", {{"errcode", 9}}}}));
    EXPECT_EQ(9, NET_SetUploadPubsecInfo(dwHandle, tSet));
}

}  // namespace
