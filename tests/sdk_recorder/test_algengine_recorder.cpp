// The engine tasks and big-data settings through NET_ against the demo
// recorder, which decodes every chunk into its load task and logs the length
// and SHA-256 of what it holds: a whole load checked against sha256sum of the
// source file, a chunk cut off by a dropped connection and sent again, loads
// and unloads destroyed half-way, Base64 checked with base64 -d, and the
// big-data settings kept per channel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkalgengine.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

const char kUploadPath[] = "/nvrcgi/ais/LoadAlgEngine/Upload";
const char kBigGetPath[] = "/nvrcgi/ais/GetBigDataCfg";
const char kBigSetPath[] = "/nvrcgi/ais/SetBigDataCfg";

// Each test drives the NET_ calls and then checks them from the other side: the return code, the
// request as the recorder logged it, and the recorder's own events on what it decoded and kept.
// Event counts are totals since the log was last emptied, so a test that counts them has to know
// what ran before.
class AlgEngineRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // the engine calls log at level 4
        // The tests capture stdout to look for the begin and end lines, so level 4 must reach it.
        // The record level is only ever raised: 2 becomes 4, while 6 stays 6.
        ptLog->nStdoutLevel = 4;
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        // The tests change the recorder's engines: one adds "engine-1", another removes "car_v2".
        // Without the reset the next test would not find the two engines it starts from.
        ASSERT_TRUE(s_pRec->Reset());
    }

    // The recorder's log events of that kind, in order.
    static std::vector<nlohmann::json> Events(const std::string &strEvent)
    {
        // Reads the whole log anew on each call. An entry without an "event" field counts as an
        // empty name and is passed over.
        std::vector<nlohmann::json> v;
        for (const nlohmann::json &t : s_pRec->ReadLog()) {
            if (t.value("event", "") == strEvent) {
                v.push_back(t);
            }
        }
        return v;
    }

    static std::vector<std::string> EngineNames(u32 dwHandle)
    {
        // Zeroed first, so a call that fails without writing anything gives an empty list, and the
        // caller's comparison fails along with the check here.
        std::unique_ptr<TNetAlgEngineList> p(new TNetAlgEngineList);
        memset(p.get(), 0, sizeof(*p));
        EXPECT_EQ(NET_OK, NET_GetAlgEngineList(dwHandle, p.get()));
        std::vector<std::string> v;
        for (s32 i = 0; i < p->nNum; i++) {
            v.push_back(p->atAlgEngine[i].szName);
        }
        return v;
    }
};

// An engine file of random bytes in a folder of the test's own; removed with the object.
struct TEngineFile {
    std::string strDir;
    std::string strPath;
    std::string strBytes;

    // Writes the file with a shell tool and then reads it back, so strBytes is what is on disk. A
    // short write therefore shows in the size of strBytes, which the whole-load test checks before
    // it sends anything.
    explicit TEngineFile(size_t nSize)
    {
        // Has to be a writable array, because mkdtemp replaces the six X characters in place.
        char achDir[] = "/tmp/algengine_XXXXXX";
        strDir = mkdtemp(achDir) != nullptr ? achDir : "/tmp";
        strPath = strDir + "/engine.bin";
        RunTool("head -c " + std::to_string(nSize) + " /dev/urandom > " + strPath);
        std::ifstream tIn(strPath, std::ios::binary);
        strBytes.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
    }
    ~TEngineFile()
    {
        // The file goes first, since rmdir removes only an empty folder.
        unlink(strPath.c_str());
        rmdir(strDir.c_str());
    }
    // sha256sum prints 64 hex digits and then the file's name; only the digits are kept.
    std::string Sha256() const { return RunTool("sha256sum " + strPath).substr(0, 64); }
};

TEST_F(AlgEngineRecorder, WholeLoadArrivesAsTheFile)
{
    const u32 dwHandle = Login();
    EXPECT_EQ((std::vector<std::string>{"face_v3", "car_v2"}), EngineNames(dwHandle));
    const TEngineFile tFile(200000);
    ASSERT_EQ(200000u, tFile.strBytes.size());
    // Starts at a number no task gets here, so the 1 expected below must have come from the call.
    s32 nTask = -1;
    testing::internal::CaptureStdout();
    // The result is kept and checked only after the capture has ended. A failing ASSERT between
    // the two would leave the test with stdout still captured.
    const int nCreated = NET_CreateLoadAlgEngineTask(dwHandle, 200000, &nTask);
    const std::string strLog = testing::internal::GetCapturedStdout();
    ASSERT_EQ(NET_OK, nCreated);
    EXPECT_THAT(strLog, HasSubstr("[NET_CreateLoadAlgEngineTask] begin, dwHandle=" + std::to_string(dwHandle)));
    // The line break in the expected text pins the whole number, so a code that merely begins with
    // 0 would not match.
    EXPECT_THAT(strLog, HasSubstr("[NET_CreateLoadAlgEngineTask] end, nRet=0\n"));
    EXPECT_EQ("LoadAlgEngineCreatReq(Size=200000)", LoggedOutline(Only("/nvrcgi/ais/LoadAlgEngine/Creat")));
    EXPECT_EQ(1, nTask);

    // 200000 bytes make three full chunks of 65536, together 196608, and a last one of 3392.
    // substr shortens that last chunk by itself, and its real size is what gets passed on. This is
    // where the four chunk events below come from.
    const size_t nChunk = 65536;
    for (size_t n = 0; n < tFile.strBytes.size(); n += nChunk) {
        const std::string strPart = tFile.strBytes.substr(n, nChunk);
        ASSERT_EQ(NET_OK, NET_UploadAlgEngine(dwHandle, nTask, strPart.data(), static_cast<s32>(strPart.size())));
    }
    ASSERT_EQ(NET_OK, NET_DestroyLoadAlgEngineTask(dwHandle, nTask));
    const std::vector<nlohmann::json> vChunks = Events("algengine_chunk");
    ASSERT_EQ(4u, vChunks.size());
    // "received" is a running total over the task and not the size of one chunk, so the fourth
    // event shows the whole file.
    EXPECT_EQ(200000, vChunks[3]["received"]);
    const std::vector<nlohmann::json> vEnd = Events("algengine_load_end");
    ASSERT_EQ(1u, vEnd.size());
    // The recorder hashes what it decoded and sha256sum hashes the source file, so the two agree
    // only if every chunk arrived unchanged and in order.
    EXPECT_EQ(tFile.Sha256(), vEnd[0]["sha256"]);
    EXPECT_EQ(true, vEnd[0]["complete"]);
    // A load request carries only a size, so the name "engine-1" is the recorder's own choice. It
    // enters the list because the load was complete when its task was destroyed.
    EXPECT_EQ((std::vector<std::string>{"face_v3", "car_v2", "engine-1"}), EngineNames(dwHandle));
    // The task is over: further calls on it get the recorder's status.
    EXPECT_EQ(201, NET_UploadAlgEngine(dwHandle, nTask, "x", 1));
    EXPECT_EQ(201, NET_DestroyLoadAlgEngineTask(dwHandle, nTask));
}

TEST_F(AlgEngineRecorder, ChunkCutOffByTheRecorderIsSentAgain)
{
    const u32 dwHandle = Login();
    const TEngineFile tFile(30000);
    s32 nTask = 0;
    ASSERT_EQ(NET_OK, NET_CreateLoadAlgEngineTask(dwHandle, 30000, &nTask));
    const std::string strFirst = tFile.strBytes.substr(0, 10000);
    const std::string strSecond = tFile.strBytes.substr(10000);
    ASSERT_EQ(NET_OK, NET_UploadAlgEngine(dwHandle, nTask, strFirst.data(), 10000));

    // Armed only after the first chunk is in, so it hits the second. The recorder closes after
    // 1000 bytes of a body that holds 20000 bytes as about 26668 Base64 characters, well before
    // its end. With "times" at 1 the repeat below goes through.
    ASSERT_GT(s_pRec->Misbehave(kUploadPath, "close_in_body", {{"read_bytes", 1000}, {"times", 1}}), 0);
    const int nRet = NET_UploadAlgEngine(dwHandle, nTask, strSecond.data(), 20000);
    // Which transport code depends on where the close meets the SDK.
    EXPECT_TRUE(nRet == ERR_NET_CONNECT_CLOSED || nRet == ERR_NET_SEND_FAILED || nRet == ERR_NET_RECV_FAILED) << nRet;
    const std::vector<nlohmann::json> vCut = Events("request_incomplete");
    ASSERT_EQ(1u, vCut.size());
    EXPECT_EQ(kUploadPath, vCut[0]["path"]);
    EXPECT_EQ(1u, Events("algengine_chunk").size());  // nothing of the cut chunk was kept

    // The same task number and the same bytes again: the dropped connection ended neither the
    // session nor the task, and the chunk still belongs at offset 10000.
    ASSERT_EQ(NET_OK, NET_UploadAlgEngine(dwHandle, nTask, strSecond.data(), 20000));
    ASSERT_EQ(NET_OK, NET_DestroyLoadAlgEngineTask(dwHandle, nTask));
    const std::vector<nlohmann::json> vEnd = Events("algengine_load_end");
    ASSERT_EQ(1u, vEnd.size());
    // 10000 and 20000 bytes, each counted once. Had part of the cut chunk been kept, the length
    // would be larger and the hash different.
    EXPECT_EQ(30000, vEnd[0]["length"]);
    EXPECT_EQ(tFile.Sha256(), vEnd[0]["sha256"]);
}

// Announces 6 bytes but sends only 3 before the destroy. The call itself still succeeds; that the
// load fell short shows only in the recorder's event, with "complete" false and length 3, and in
// the engine list, which gains nothing.
TEST_F(AlgEngineRecorder, LoadDestroyedHalfWayEndsIt)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    ASSERT_EQ(NET_OK, NET_CreateLoadAlgEngineTask(dwHandle, 6, &nTask));
    ASSERT_EQ(NET_OK, NET_UploadAlgEngine(dwHandle, nTask, "abc", 3));
    ASSERT_EQ(NET_OK, NET_DestroyLoadAlgEngineTask(dwHandle, nTask));
    EXPECT_EQ("LoadAlgEngineDestroyReq(TaskId=" + std::to_string(nTask) + ")",
              LoggedOutline(Only("/nvrcgi/ais/LoadAlgEngine/Destroy")));
    const std::vector<nlohmann::json> vEnd = Events("algengine_load_end");
    ASSERT_EQ(1u, vEnd.size());
    EXPECT_EQ(false, vEnd[0]["complete"]);
    EXPECT_EQ(3, vEnd[0]["length"]);
    EXPECT_EQ(201, NET_UploadAlgEngine(dwHandle, nTask, "def", 3));
    EXPECT_EQ((std::vector<std::string>{"face_v3", "car_v2"}), EngineNames(dwHandle));
}

TEST_F(AlgEngineRecorder, ChunksTravelAsStandardBase64)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    ASSERT_EQ(NET_OK, NET_CreateLoadAlgEngineTask(dwHandle, 4, &nTask));
    s_pRec->ClearLog();
    // The two chunks are picked for their encodings. The single byte becomes "+w==", the three
    // bytes become "AP9/". Between them they use both characters in which the standard alphabet
    // differs from the URL-safe one, and they cover text with and without padding.
    ASSERT_EQ(NET_OK, NET_UploadAlgEngine(dwHandle, nTask, "\xfb", 1));
    ASSERT_EQ(NET_OK, NET_UploadAlgEngine(dwHandle, nTask, "\x00\xff\x7f", 3));
    const std::vector<nlohmann::json> vSent = s_pRec->Requests(kUploadPath);
    ASSERT_EQ(2u, vSent.size());
    // Built with explicit lengths, because the second chunk begins with a zero byte and would
    // otherwise end up as an empty string.
    const std::vector<std::string> vChunks = {std::string("\xfb", 1), std::string("\x00\xff\x7f", 3)};
    for (size_t i = 0; i < vSent.size(); i++) {
        const std::string strReq = LoggedRequest(vSent[i]);
        // Cuts the text out between the tags of the raw request, so that base64 -d gets exactly
        // what was sent.
        const size_t nBeg = strReq.find("<DataBuf>") + strlen("<DataBuf>");
        const std::string strText = strReq.substr(nBeg, strReq.find("</DataBuf>") - nBeg);
        EXPECT_EQ(4u, strText.size()) << strText;
        EXPECT_EQ(vChunks[i], RunWithInput("base64 -d", strText)) << strText;
        // Both texts are 4 characters long, but only the one-byte chunk needs "==" to fill up its
        // group; three bytes fill a group exactly.
        EXPECT_EQ(i == 0, strText.substr(2) == "==") << strText;
        EXPECT_EQ("LoadAlgEngineUploadReq(TaskId=" + std::to_string(nTask) + ",DataBuf=" + strText +
                      ",DateLen=" + std::to_string(vChunks[i].size()) + ")",
                  LoggedOutline(vSent[i]));
    }
    ASSERT_EQ(2u, Events("algengine_chunk").size());
    // The recorder's hash covers everything the task holds so far, so after the second chunk it
    // must equal the hash of all four bytes and not of the last three.
    EXPECT_EQ(RunWithInput("sha256sum", "\xfb" + vChunks[1]).substr(0, 64),
              Events("algengine_chunk")[1]["received_sha256"]);

    // Without data only the number and the length go; the recorder refuses a length without its bytes.
    s_pRec->ClearLog();
    // The SDK does not refuse a null buffer itself. It leaves out DataBuf, still sends the length
    // 5, and hands the recorder's status 201 back as the return value.
    EXPECT_EQ(201, NET_UploadAlgEngine(dwHandle, nTask, nullptr, 5));
    EXPECT_EQ("LoadAlgEngineUploadReq(TaskId=" + std::to_string(nTask) + ",DateLen=5)",
              LoggedOutline(Only(kUploadPath)));

    // Lengths that cannot size the request are refused before the session is looked at.
    s_pRec->ClearLog();
    testing::internal::CaptureStdout();
    // The handle belongs to no session, yet the answer names the parameter, which shows that the
    // length is checked first.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadAlgEngine(0xDEAD, nTask, "x", -1));
    // As Base64 this length would need 2863311532 characters, more than a signed 32-bit number
    // holds. The buffer has a single character, so the refusal must also come before any data is
    // read.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadAlgEngine(dwHandle, nTask, "x", INT32_MAX));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadAlgEngine(dwHandle, nTask, "x", INT32_MAX / 2));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("[NET_UploadAlgEngine] end")));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(AlgEngineRecorder, UnloadRunsToItsEndOrIsDestroyedBefore)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    // Neither 0 nor 1, so a value that the call did not write cannot pass for an answer.
    u32 bFinish = 7;
    // These three calls each lack a pointer they need and are refused inside the SDK; the empty
    // request list after them shows that nothing reached the recorder.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateUnloadAlgEngineTask(dwHandle, nullptr, &nTask));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateUnloadAlgEngineTask(dwHandle, "car_v2", nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetUnloadAlgEngineProgress(dwHandle, 1, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());

    ASSERT_EQ(NET_OK, NET_CreateUnloadAlgEngineTask(dwHandle, "car_v2", &nTask));
    EXPECT_EQ("UnloadAlgEngineCreatReq(Name=car_v2)", LoggedOutline(Only("/nvrcgi/ais/UnloadAlgEngine/Creat")));
    int nPolls = 0;
    // The demo recorder reports 0, 0 and then 1, so the loop ends on its third poll. The limit of
    // ten keeps an unload that never finishes from hanging the test.
    do {
        ASSERT_EQ(NET_OK, NET_GetUnloadAlgEngineProgress(dwHandle, nTask, &bFinish));
        nPolls++;
    } while (bFinish == 0 && nPolls < 10);
    EXPECT_EQ(1u, bFinish);
    EXPECT_EQ(3, nPolls);
    ASSERT_EQ(NET_OK, NET_DestroyUnloadAlgEngineTask(dwHandle, nTask));
    EXPECT_EQ((std::vector<std::string>{"face_v3"}), EngineNames(dwHandle));
    EXPECT_EQ(201, NET_GetUnloadAlgEngineProgress(dwHandle, nTask, &bFinish));

    // Destroyed before it finished: the engine stays.
    ASSERT_EQ(NET_OK, NET_CreateUnloadAlgEngineTask(dwHandle, "face_v3", &nTask));
    // A single poll leaves this unload unfinished, since the one above took three. The destroy
    // that follows therefore cancels it, and "face_v3" must still be listed.
    ASSERT_EQ(NET_OK, NET_GetUnloadAlgEngineProgress(dwHandle, nTask, &bFinish));
    EXPECT_EQ(0u, bFinish);
    ASSERT_EQ(NET_OK, NET_DestroyUnloadAlgEngineTask(dwHandle, nTask));
    EXPECT_EQ(201, NET_DestroyUnloadAlgEngineTask(dwHandle, nTask));
    EXPECT_EQ((std::vector<std::string>{"face_v3"}), EngineNames(dwHandle));
    // Any name is passed on by the SDK; it is the recorder that refuses an unknown engine, and its
    // status comes back unchanged.
    EXPECT_EQ(201, NET_CreateUnloadAlgEngineTask(dwHandle, "no such engine", &nTask));
}

TEST_F(AlgEngineRecorder, BigDataSettingsRoundTripPerChannel)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetAisVAPDataCfg> pSet(new TNetAisVAPDataCfg);
    memset(pSet.get(), 0, sizeof(*pSet));
    pSet->nChnId = 2;
    pSet->tEventVideo.bNotUseMobileNet = 1;
    pSet->tEventVideo.nUploadNum = 2;
    pSet->tEventVideo.atUpload[0] = {1, UPLOADTYPE_FTP};
    pSet->tEventVideo.atUpload[1] = {0, UPLOADTYPE_PAD};
    pSet->tEventVideo.nEventNum = 2;
    strcpy(pSet->tEventVideo.aszEventName[0], "md");
    strcpy(pSet->tEventVideo.aszEventName[1], "cordon");
    pSet->tCommonAudio.nUploadNum = 1;
    pSet->tCommonAudio.atUpload[0] = {1, UPLOADTYPE_PUBSEC2};
    pSet->tGuardTime.nNum = 1;
    // Seconds of the day. 86400 would be 24:00:00, which is sent as 23:59:59, so the value read
    // back at the end of the test is 86399 and not the one set here.
    pSet->tGuardTime.atDayTime[0] = {NET_WEEKDAY_TUES, 1, {{3600, 86400}}};
    ASSERT_EQ(NET_OK, NET_SetAisVAPDataCfg(dwHandle, *pSet));
    // All four upload sections are written, including CommonVideo and CommonPic, which were left
    // zeroed: they go out as false with an empty list.
    EXPECT_EQ("SetAisBigDataCfgReq(ChnList(Chn(EventVideo(NotUseMobileNet=true,UploadList(Upload(Enable=true,"
              "Mode=ftp),Upload(Enable=false,Mode=pad)),EventList(Event(Name=md),Event(Name=cordon))),"
              "CommonVideo(NotUseMobileNet=false,UploadList=),CommonAudio(NotUseMobileNet=false,"
              "UploadList(Upload(Enable=true,Mode=pubsec2))),CommonPic(NotUseMobileNet=false,UploadList=),"
              "GuardTime(TimeList(Time(Seg(Beg=01:00:00,End=23:59:59)))))))",
              LoggedOutline(Only(kBigSetPath)));
    // The outline above shows elements only, so the attributes, the list's count and the channel's
    // number, are looked up in the raw body.
    EXPECT_THAT(Body(Only(kBigSetPath)), HasSubstr("<ChnList num=\"1\">"));
    EXPECT_THAT(Body(Only(kBigSetPath)), HasSubstr("<Chn chnid=\"2\">"));

    TNetAisVAPDataQuery tQuery;
    memset(&tQuery, 0, sizeof(tQuery));
    tQuery.nChnNum = 3;
    tQuery.anChnId[0] = 1;
    tQuery.anChnId[1] = 2;
    tQuery.anChnId[2] = 5;
    // Only flags that are set appear in the request's NeedMask, so GuardTime stands there alone.
    tQuery.bGuardTime = 1;
    std::unique_ptr<TNetAisVAPDataCfgList> pList(new TNetAisVAPDataCfgList);
    memset(pList.get(), 0, sizeof(*pList));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetAisVAPDataCfg(dwHandle, tQuery, nullptr));
    ASSERT_EQ(NET_OK, NET_GetAisVAPDataCfg(dwHandle, tQuery, pList.get()));
    EXPECT_EQ("GetAisBigDataCfgReq(NvrChnIDs=1,2,5,NeedMask(GuardTime=true))", LoggedOutline(Only(kBigGetPath)));
    ASSERT_EQ(3, pList->nNum);
    // The answer keeps the order of the query, 1, 2, 5, so the channel that was set above sits at
    // index 1.
    EXPECT_EQ(1, pList->atVAPDataCfg[0].nChnId);
    EXPECT_EQ(5, pList->atVAPDataCfg[2].nChnId);
    const TNetAisVAPDataCfg &tGot = pList->atVAPDataCfg[1];
    EXPECT_EQ(2, tGot.nChnId);
    // The query's mask named only GuardTime, yet the demo recorder also returns the video, audio
    // and picture settings, and the SDK fills in whatever it gets.
    EXPECT_EQ(1u, tGot.tEventVideo.bNotUseMobileNet);
    ASSERT_EQ(2, tGot.tEventVideo.nUploadNum);
    EXPECT_EQ(UPLOADTYPE_PAD, tGot.tEventVideo.atUpload[1].eMode);
    ASSERT_EQ(2, tGot.tEventVideo.nEventNum);
    EXPECT_STREQ("cordon", tGot.tEventVideo.aszEventName[1]);
    EXPECT_EQ(UPLOADTYPE_PUBSEC2, tGot.tCommonAudio.atUpload[0].eMode);
    EXPECT_EQ(0, tGot.tCommonPic.nUploadNum);
    EXPECT_EQ(86399u, tGot.tGuardTime.atDayTime[0].atSeg[0].dwEnd);

    // A channel the recorder does not have is refused.
    pSet->nChnId = 99;
    EXPECT_EQ(201, NET_SetAisVAPDataCfg(dwHandle, *pSet));
}

TEST_F(AlgEngineRecorder, MalformedAnswersStayWithinTheRecords)
{
    const u32 dwHandle = Login();
    // Upload part shared by the four sections of a channel, with a count of zero and no entries.
    const std::string strUploads = "<NotUseMobileNet>false</NotUseMobileNet><UploadList num=\"0\"/>";
    const std::string strChn = "<Chn chnid=\"1\"><EventVideo>" + strUploads + "<EventList num=\"0\"/></EventVideo>"
                               "<CommonVideo>" + strUploads + "</CommonVideo><CommonAudio>" + strUploads +
                               "</CommonAudio><CommonPic>" + strUploads + "</CommonPic><GuardTime><TimeList num=\"0\">"
                               "<Time num=\"0\" week=\"Mon\"/></TimeList></GuardTime></Chn>";
    std::string strEngines = "<AlgEngineList num=\"20\">";
    // Twenty engines with names of 80 characters go beyond both limits of the record, 16 entries
    // and 64 characters of name.
    for (int i = 0; i < 20; i++) {
        strEngines += "<AlgEngine><Name>" + std::string(80, 'n') +
                      "</Name><SupptType>face_compare</SupptType></AlgEngine>";
    }
    strEngines += "</AlgEngineList>";
    // nNum is the count the record holds after the call, which is also checked when the call
    // fails.
    struct TCase {
        const char *pszPath;
        std::string strBody;
        int nRet;
        s32 nNum;
    };
    // The count in the num attribute is cut to the 16 places of the record before entries are
    // read. With 2 announced and one present the call fails but leaves the count at 2; with 40
    // announced and two present it leaves 16. An empty channel list gives zero entries and
    // succeeds despite its 40, while an engine list without num is a parse error.
    const std::vector<TCase> vCases = {
        {kBigGetPath, "<GetAisBigDataCfgResp><ChnList num=\"2\">" + strChn + "</ChnList></GetAisBigDataCfgResp>",
         ERR_NET_PARSE_FAILED, 2},
        {kBigGetPath,
         "<GetAisBigDataCfgResp><ChnList num=\"40\">" + strChn + strChn + "</ChnList></GetAisBigDataCfgResp>",
         ERR_NET_PARSE_FAILED, 16},
        {kBigGetPath, "<GetAisBigDataCfgResp><ChnList num=\"40\"/></GetAisBigDataCfgResp>", NET_OK, 0},
        {"/nvrcgi/ais/GetAlgEngineList", "<GetAlgEngineListResp>" + strEngines + "</GetAlgEngineListResp>", NET_OK, 16},
        {"/nvrcgi/ais/GetAlgEngineList", "<GetAlgEngineListResp><AlgEngineList/></GetAlgEngineListResp>",
         ERR_NET_PARSE_FAILED, 0},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.strBody.substr(0, 120));
        // Compares the pointers and not the texts, so a big-data row must use the constant itself;
        // the same path written out in a row would take the engine branch.
        const bool bBig = t.pszPath == kBigGetPath;
        Answer(t.pszPath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + t.strBody + "\n",
               bBig ? "GetAisBigDataCfgReq" : "");
        if (bBig) {
            TNetAisVAPDataQuery tQuery;
            memset(&tQuery, 0, sizeof(tQuery));
            std::unique_ptr<TNetAisVAPDataCfgList> p(new TNetAisVAPDataCfgList);
            memset(p.get(), 0, sizeof(*p));
            EXPECT_EQ(t.nRet, NET_GetAisVAPDataCfg(dwHandle, tQuery, p.get()));
            EXPECT_EQ(t.nNum, p->nNum);
        } else {
            std::unique_ptr<TNetAlgEngineList> p(new TNetAlgEngineList);
            memset(p.get(), 0, sizeof(*p));
            EXPECT_EQ(t.nRet, NET_GetAlgEngineList(dwHandle, p.get()));
            EXPECT_EQ(t.nNum, p->nNum);
            if (t.nNum > 0) {
                // Looks at the last of the 16 places. Its name is cut from 80 to 64 characters and
                // still ends in a zero, and the support type after it is intact.
                EXPECT_EQ(64u, strlen(p->atAlgEngine[15].szName));
                EXPECT_EQ(static_cast<u32>(ENGINESUPPT_FACE_COMPAR), p->atAlgEngine[15].dwSupptType);
            }
        }
    }
}

}  // namespace
