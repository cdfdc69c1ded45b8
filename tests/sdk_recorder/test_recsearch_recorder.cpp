// Record searches through NET_ against the demo recorder: month maps and
// search tasks over its catalogue (items checked against the served files by
// ffprobe and stat), the Event text each condition sends, tables of malformed
// answers, a page cut off mid-answer, searches on several threads, cut
// recordings, and the camera session's paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "netsdk.h"
#include "netsdkrecord.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Goes in front of each hand-written answer below, so that those answers are full XML documents
// and differ from a real one only in the part under test.
const char kSearchXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kMonthPath[] = "/nvrcgi/record/GetMonthMap";
const char kSearchCreatePath[] = "/nvrcgi/record/CreateQueryTask";
const char kPagePath[] = "/nvrcgi/record/GetQueryResult";
const char kDestroyPath[] = "/nvrcgi/record/DestroyQueryTask";
const char kCutPath[] = "/nvrcgi/ais/RecQuery";
// Asked before a search task is created. Its answer decides whether the wide event bits go out as
// one word or are spelled out.
const char kCapsPath[] = "/nvrcgi/record/GetRecCap";

// The count keeps the full size of vChn even where the copy stops at NET_MAX_MONTHREC_CHN_NUM, so
// a longer list announces more channels than it carries. An empty list gives nChnNum 0.
TNetChnMonthRecCond MonthCond(int nYear, int nMonth, std::vector<int> vChn)
{
    TNetChnMonthRecCond t;
    memset(&t, 0, sizeof(t));
    t.nYear = nYear;
    t.nMonth = nMonth;
    t.nChnNum = static_cast<s32>(vChn.size());
    for (size_t i = 0; i < vChn.size() && i < NET_MAX_MONTHREC_CHN_NUM; i++) {
        t.anChnId[i] = vChn[i];
    }
    return t;
}

// Whatever is not set here stays zero: no user event, no special event, no merging. With dwEvent
// left at 0 the search is not narrowed by event. Times longer than their fields are cut by
// snprintf without a sign.
TNetQueryRecCond SearchCond(int nChn, const char *pszStart, const char *pszEnd, u32 dwEvent = 0)
{
    TNetQueryRecCond t;
    memset(&t, 0, sizeof(t));
    t.nChnId = nChn;
    t.bQueryRecord = 1;
    snprintf(t.szStartTime, sizeof(t.szStartTime), "%s", pszStart);
    snprintf(t.szEndTime, sizeof(t.szEndTime), "%s", pszEnd);
    t.dwEventType = dwEvent;
    return t;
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

// Adds no IsFinished and no RecList of its own, so that a case can leave either of them out.
std::string PageAnswer(const std::string &strInner)
{
    return std::string(kSearchXml) + "<GetQueryResultResp>" + strInner + "</GetQueryResultResp>";
}

// Carries neither RecUri nor Locked. strBeg and strEvent go in unescaped, so they must not hold
// markup characters.
std::string Rec(const std::string &strBeg, const std::string &strEvent = "timer")
{
    return "<Rec><Size>10</Size><Beg>" + strBeg + "</Beg><Dur>1000</Dur><Event>" + strEvent + "</Event></Rec>";
}

// A whole search as the client runs it: create, pages of 150 from 1 until finished, destroy.
struct TSearch {
    // NET_OK only if the create, the pages and the destroy all succeeded. It is -2 when no page
    // came or the last one was still unfinished at the deadline, otherwise the code of the call
    // that failed.
    int nRet = -1;
    std::vector<int> vPage;       // items per page
    std::vector<u32> vFinished;   // bIsFinished per page
    std::vector<TNetChnRecItem> vItems;
};

// A failed create returns at once, as there is no task to destroy. After a successful one the
// destroy is reached on each path, also after a failed page or a timeout, so no task is left
// behind on the recorder.
TSearch RunSearch(u32 dwHandle, const TNetQueryRecCond &tCond)
{
    TSearch t;
    u32 dwTask = 0;
    t.nRet = NET_CreatQueryRecTask(dwHandle, tCond, &dwTask);
    if (t.nRet != NET_OK) {
        return t;
    }
    // One buffer serves all pages. Its items are copied into vItems before the next request
    // overwrites them.
    std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
    // Positions count from 1 and move on by what the page really held, not by what was asked:
    // after a page with one item the next request begins at 2, after a full one of 150 at 151. An
    // empty page leaves the position where it was, so the same place is asked again.
    u32 dwBegin = 1;
    // the recorder makes the files of its results first: a bounded wait while pages come back empty
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < tEnd) {
        t.nRet = NET_GetRecTaskResult(dwHandle, dwTask, dwBegin, NET_MAX_REC_ITEM_NUM, pList.get());
        if (t.nRet != NET_OK) {
            break;
        }
        t.vPage.push_back(pList->nRecNum);
        t.vFinished.push_back(pList->bIsFinished);
        t.vItems.insert(t.vItems.end(), pList->atChnRecItem, pList->atChnRecItem + pList->nRecNum);
        dwBegin += static_cast<u32>(pList->nRecNum);
        if (pList->bIsFinished) {
            break;
        }
        // Only an empty page waits. A short page with items is followed at once by the request for
        // the next ones.
        if (pList->nRecNum == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const int nDestroy = NET_DestroyQueryRecTask(dwHandle, dwTask);
    if (t.nRet == NET_OK) {
        // The destroy's own result counts only when the pages were fine and the last one was
        // marked finished. An earlier page error is kept, because it says more about what went
        // wrong.
        t.nRet = t.vFinished.empty() || t.vFinished.back() == 0 ? -2 : nDestroy;
    }
    return t;
}

// Page 1 asked until the task is complete (bounded): the task's whole result.
int WholePage(u32 dwHandle, u32 dwTask, TNetChnRecList *ptList)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int nRet = -1;
    while (std::chrono::steady_clock::now() < tEnd) {
        // Begin stays at 1, unlike in RunSearch, so the call that finally reports the end also
        // holds the items from the first on. That suits only results that fit into one page.
        nRet = NET_GetRecTaskResult(dwHandle, dwTask, 1, NET_MAX_REC_ITEM_NUM, ptList);
        if (nRet != NET_OK || ptList->bIsFinished) {
            return nRet;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The last nRet would be NET_OK here, which would pass an unfinished task off as a complete
    // one.
    return -2;
}

// Adds the camera login and the reading of the Event text to what CSdkCallSuite offers. Tests
// change the recorder through s_pRec and look at the requests it logged, so many of them clear the
// log just before the call they examine.
class RecSearchRecorder : public CSdkCallSuite {
protected:
    // The device kind has to be set before Login, so that the session is opened against a camera.
    // EXPECT_ is used because ASSERT_ does not compile in a function that returns a value.
    u32 CameraLogin()
    {
        EXPECT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
        return Login();
    }
    // The Event text of the create request that a condition sends.
    std::string EventOf(u32 dwHandle, const TNetQueryRecCond &tCond)
    {
        // Without this the create request of an earlier call would still be in the log and could
        // be taken for the one of this condition.
        EXPECT_TRUE(s_pRec->ClearLog());
        u32 dwTask = 0;
        EXPECT_EQ(NET_OK, NET_CreatQueryRecTask(dwHandle, tCond, &dwTask));
        const std::string strReq = Request(Only(kSearchCreatePath));
        NET_DestroyQueryRecTask(dwHandle, dwTask);
        return strReq.find("<Event/>") != std::string::npos ? "" : Between(strReq, "<Event>", "</Event>");
    }
};

// ---- month map -------------------------------------------------------------------------------------------

TEST_F(RecSearchRecorder, MonthMapHoldsTheCataloguesDays)
{
    const u32 dwHandle = Login();
    TNetChnMonthRec tMonth;
    // The pattern makes a field that the call does not write stand out as 0x5A5A5A5A. A zero found
    // afterwards was therefore written by the call.
    memset(&tMonth, 0x5A, sizeof(tMonth));
    ASSERT_EQ(NET_OK, NET_GetChnMonthRec(dwHandle, MonthCond(2023, 7, {1, 2, 3}), &tMonth));
    const std::string strReq = Request(Only(kMonthPath));
    EXPECT_THAT(strReq, HasSubstr("<Year>2023</Year>"));
    EXPECT_THAT(strReq, HasSubstr("<ChnList num=\"3\">"));
    // Counts the Chn elements and reads the first and third id, which shows that the channels go
    // out in the order of the condition. The newline is xmllint's own.
    EXPECT_EQ("3|1|3\n", RunWithInput("xmllint --xpath 'concat(count(//Chn),\"|\",//Chn[1]/@chnid,\"|\",//Chn[3]/@chnid)' - "
                                     "2>/dev/null",
                                     strReq));
    ASSERT_EQ(3, tMonth.nChnNum);
    EXPECT_EQ(1, tMonth.atChnMonthRec[0].nChnId);
    // Day d is bit d-1, so the 3rd is bit 2 and the 28th is bit 27, together 0x8000004.
    EXPECT_EQ((1u << 2) | (1u << 27), tMonth.atChnMonthRec[0].dwDayMask);  // the 3rd and the 28th
    EXPECT_EQ((1u << 13) | (1u << 20), tMonth.atChnMonthRec[1].dwDayMask);
    // A channel without recordings keeps its entry with an empty mask and is not left out of the
    // list.
    EXPECT_EQ(0u, tMonth.atChnMonthRec[2].dwDayMask);
    EXPECT_EQ(0, tMonth.atChnMonthRec[3].nChnId);  // cleared past the filled entries

    ASSERT_EQ(NET_OK, NET_GetChnMonthRec(dwHandle, MonthCond(2023, 10, {1}), &tMonth));
    EXPECT_EQ(1u << 28, tMonth.atChnMonthRec[0].dwDayMask);

    // 33 channels: nothing sent; none: an empty list, which the recorder answers without any Chn
    ASSERT_TRUE(s_pRec->ClearLog());
    // Built with no channels and then given a count of 33, one more than the 32 the structure can
    // hold. The call has to refuse it on the count alone, before a request is made.
    TNetChnMonthRecCond tMany = MonthCond(2023, 7, {});
    tMany.nChnNum = 33;
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_GetChnMonthRec(dwHandle, tMany, &tMonth));
    EXPECT_TRUE(s_pRec->Requests(kMonthPath).empty());
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetChnMonthRec(dwHandle, MonthCond(2023, 7, {}), &tMonth));
    EXPECT_THAT(Request(Only(kMonthPath)), HasSubstr("<ChnList num=\"0\"/>"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnMonthRec(dwHandle, MonthCond(2023, 7, {1}), nullptr));
}

TEST_F(RecSearchRecorder, MalformedMonthMapAnswers)
{
    const u32 dwHandle = Login();
    const std::string strHead = std::string(kSearchXml) + "<GetMonthMapResp>";
    struct TCase {
        const char *pszName;
        std::string strInner;
        int nRet;
        // What the output holds after the call, on failure too. The announced number is stored
        // before the Chn elements are read: three announced and two there fails, but leaves 3
        // here. Callers must not use the count unless the call returned NET_OK.
        s32 nChnNum;
        // Mask of the first entry. The days 1, 15 and 31 set bits 0, 14 and 30, which is
        // 0x40004001; 0 and 32 have no bit and are passed over without an error. An entry read
        // before the failure keeps its mask, as 0x2 for day 2 shows.
        u32 dwMask0;
    } atCase[] = {
        {"days out of range are skipped", "<ChnList num=\"1\"><Chn chnid=\"4\"><MonthMap>1,15,31,0,32</MonthMap></Chn></ChnList>",
         NET_OK, 1, 0x40004001u},
        {"empty map", "<ChnList num=\"1\"><Chn chnid=\"4\"><MonthMap></MonthMap></Chn></ChnList>", NET_OK, 1, 0},
        {"no Chn with num 0", "<ChnList num=\"0\"></ChnList>", ERR_NET_PARSE_FAILED, 0, 0},
        {"num 3, two Chn", "<ChnList num=\"3\"><Chn chnid=\"1\"><MonthMap>2</MonthMap></Chn><Chn chnid=\"2\"><MonthMap>3"
                           "</MonthMap></Chn></ChnList>",
         ERR_NET_PARSE_FAILED, 3, 0x2u},
        {"no num", "<ChnList><Chn chnid=\"1\"><MonthMap>2</MonthMap></Chn></ChnList>", ERR_NET_PARSE_FAILED, 0, 0},
        {"no chnid", "<ChnList num=\"1\"><Chn><MonthMap>2</MonthMap></Chn></ChnList>", ERR_NET_PARSE_FAILED, 1, 0},
        {"no MonthMap", "<ChnList num=\"1\"><Chn chnid=\"1\"/></ChnList>", ERR_NET_PARSE_FAILED, 1, 0},
        {"no ChnList", "", ERR_NET_PARSE_FAILED, 0, 0},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(kMonthPath, strHead + t.strInner + "</GetMonthMapResp>");
        TNetChnMonthRec tMonth;
        memset(&tMonth, 0x5A, sizeof(tMonth));
        EXPECT_EQ(t.nRet, NET_GetChnMonthRec(dwHandle, MonthCond(2023, 7, {4}), &tMonth));
        EXPECT_EQ(t.nChnNum, tMonth.nChnNum);
        EXPECT_EQ(t.dwMask0, tMonth.atChnMonthRec[0].dwDayMask);
    }

    // more than 32 announced: 32 read when they are there, refused when the list ends early
    std::string strMany;
    // Ids run from 1 to 33. The days stay between 1 and 31: id 30 gets the 31st, id 31 the 1st and
    // id 33 the 3rd, so each entry has a valid day.
    for (int i = 1; i <= 33; i++) {
        strMany += "<Chn chnid=\"" + std::to_string(i) + "\"><MonthMap>" + std::to_string(i % 31 + 1) + "</MonthMap></Chn>";
    }
    Answer(kMonthPath, strHead + "<ChnList num=\"33\">" + strMany + "</ChnList></GetMonthMapResp>");
    TNetChnMonthRec tMonth;
    ASSERT_EQ(NET_OK, NET_GetChnMonthRec(dwHandle, MonthCond(2023, 7, {4}), &tMonth));
    // The count is limited to what the output can hold, not left at the announced 33, so a caller
    // can loop up to nChnNum.
    EXPECT_EQ(32, tMonth.nChnNum);
    EXPECT_EQ(32, tMonth.atChnMonthRec[31].nChnId);
    Answer(kMonthPath, strHead + "<ChnList num=\"40\">" + strMany + "</ChnList></GetMonthMapResp>");
    EXPECT_EQ(NET_OK, NET_GetChnMonthRec(dwHandle, MonthCond(2023, 7, {4}), &tMonth));  // the 33rd follows the 32nd
    // Cutting at the last "<Chn " takes away the 33rd entry. The 32 that remain would fill the
    // output, yet the call fails, because 40 were announced and nothing follows the 32nd.
    Answer(kMonthPath, strHead + "<ChnList num=\"40\">" + strMany.substr(0, strMany.rfind("<Chn ")) +
                           "</ChnList></GetMonthMapResp>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetChnMonthRec(dwHandle, MonthCond(2023, 7, {4}), &tMonth));
}

// ---- the create request ---------------------------------------------------------------------------------

TEST_F(RecSearchRecorder, EventTextFollowsTheConditionAndTheProbe)
{
    const u32 dwHandle = Login();
    // Entry i of abUsrDefEvent stands for the word usrdef_(i+1), so index 2 has to appear as
    // usrdef_3.
    TNetQueryRecCond tUsr = SearchCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59", 0);
    tUsr.abUsrDefEvent[2] = 1;
    // Joins the bit for all intelligent events with 0x200, which alone gives trip_line, and with
    // user event 1. Neither of the two may show up next to all_smart_evt, and the user event is
    // missing from the spelled-out text as well.
    TNetQueryRecCond tSmartUsr = SearchCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59", 0x10000000u | 0x200u);
    tSmartUsr.abUsrDefEvent[0] = 1;
    // Four basic words followed by the twelve intelligent ones of the next text. human_detect is
    // not among them, although it has a bit of its own, 0x2000000.
    const std::string strAllSpelled =
        "pin,motive,manual,timer,cover_image,trip_line,defocus,scene_change,region_invasion,region_leaving,"
        "object_taken,object_left,people_gather,audio_abnormal,region_enter,face_detect";
    const std::string strSmartSpelled =
        "cover_image,trip_line,defocus,scene_change,region_invasion,region_leaving,object_taken,object_left,"
        "people_gather,audio_abnormal,region_enter,face_detect";
    struct TCase {
        const char *pszName;
        TNetQueryRecCond tCond;
        std::string strKnown;    // the recorder offers an event list
        std::string strSpelled;  // it offers none (the probe gives 235)
    } atCase[] = {
        {"motive and manual", SearchCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59", 0x14), "motive,manual",
         "motive,manual"},
        {"all recordings with a user event", tUsr, "record,usrdef_3", "record,usrdef_3"},
        {"all intelligent covers single ones and user events", tSmartUsr, "all_smart_evt", strSmartSpelled},
        {"all events", SearchCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59", 0x1), "all_event", strAllSpelled},
        {"single intelligent bits ascending, lock words last",
         SearchCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59", 0x60000000u | 0x2000000u | 0x200u | 0x2u),
         "pin,trip_line,human_detect,locked,unlocked", "pin,trip_line,human_detect,locked,unlocked"},
        {"bits outside the table add nothing", SearchCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59", 0x8u | 0x80u),
         "", ""},
    };
    // First round, with the recorder as it is set up by default: it offers an event list, so 0x1
    // goes out as the single word all_event.
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        EXPECT_EQ(t.strKnown, EventOf(dwHandle, t.tCond));
    }
    // Takes the list away for the rest of the test. The probe's 235 is no error for the create
    // call; it only switches to spelling the words out. Conditions that name single events give
    // the same text in both rounds.
    ASSERT_TRUE(s_pRec->SetState({{"record", {{"cap", {{"rec_event", nullptr}}}}}}));
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        EXPECT_EQ(t.strSpelled, EventOf(dwHandle, t.tCond));
    }

    // the probe fails otherwise: its code, and no create request
    ASSERT_TRUE(s_pRec->ClearLog());
    // Limited to one request, so only the next probe gets 210. Any start value would do for
    // dwTask; that it is still 5 afterwards shows that the output is not touched when the call
    // stops before the create request.
    ASSERT_GT(s_pRec->Misbehave(kCapsPath, "statuscode", {{"code", 210}, {"times", 1}}), 0);
    u32 dwTask = 5;
    EXPECT_EQ(210, NET_CreatQueryRecTask(dwHandle, atCase[0].tCond, &dwTask));
    EXPECT_EQ(5u, dwTask);
    EXPECT_TRUE(s_pRec->Requests(kSearchCreatePath).empty());

    // every word spelled out with 16 user events and long times outgrows the 1 KB class: the valid condition
    // goes out whole in the next, never cut
    TNetQueryRecCond tLong = SearchCond(1, "2023-07-01T00:00:00.0000000000", "2023-07-31T23:59:59.0000000000",
                                        0x7FFFFFFFu & ~0x10000000u);
    // Sets all 16 user events. The bit 0x10000000 was left out of this condition because it would
    // keep them out of the text, as in the case above. The recorder still offers no list here, so
    // the bit 0x1 is sent as words too.
    for (u32 &b : tLong.abUsrDefEvent) {
        b = 1;
    }
    const std::string strLong = EventOf(dwHandle, tLong);
    // Position 0 means that the text starts with these words. The check of strEnd below does the
    // same for the end: its last occurrence must begin exactly its own length before the end, so a
    // text cut anywhere would fail.
    EXPECT_EQ(0u, strLong.find("pin,motive,manual,timer,")) << strLong;
    EXPECT_NE(std::string::npos, strLong.find(",usrdef_1,")) << strLong;
    const std::string strEnd = ",usrdef_16,locked,unlocked";
    EXPECT_EQ(strLong.size() - strEnd.size(), strLong.rfind(strEnd)) << strLong;
}

TEST_F(RecSearchRecorder, CreateRequestChildrenInOrder)
{
    const u32 dwHandle = Login();
    TNetQueryRecCond tCond = SearchCond(2, "2023-07-01T00:00:00", "2023-07-31T23:59:59", 0x4);
    // Deliberately neither 0 nor 1: a nonzero flag has to go out as "true", not as its number.
    tCond.bQueryRecord = 7;
    tCond.bSpecialEvent = 0;
    tCond.bMerged = 1;
    ASSERT_TRUE(s_pRec->ClearLog());
    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_CreatQueryRecTask(dwHandle, tCond, &dwTask));
    EXPECT_NE(0xFFFFFFFFu, dwTask);
    const std::string strBody = Body(Only(kSearchCreatePath));
    std::string strOrder;
    // Each run prints the name of the child at one position and a newline, so the joined text
    // shows names and order at once. The count checked next rules out an eighth child, which this
    // loop would not see.
    for (int i = 1; i <= 7; i++) {
        strOrder += RunWithInput("xmllint --xpath 'name(//CreateQueryTaskReq/*[" + std::to_string(i) + "])' - 2>/dev/null",
                                 strBody);
    }
    EXPECT_EQ("NvrChnID\nQueryRecord\nStartTime\nEndTime\nEvent\nSpecialEvent\nMerged\n", strOrder);
    EXPECT_EQ("7\n", RunWithInput("xmllint --xpath 'count(//CreateQueryTaskReq/*)' - 2>/dev/null", strBody));
    EXPECT_EQ("2|true|2023-07-01T00:00:00|false|true\n",
              RunWithInput("xmllint --xpath 'concat(//NvrChnID,\"|\",//QueryRecord,\"|\",//StartTime,\"|\","
                           "//SpecialEvent,\"|\",//Merged)' - 2>/dev/null",
                           strBody));
    EXPECT_EQ(NET_OK, NET_DestroyQueryRecTask(dwHandle, dwTask));
    // The request is laid out with newlines and tabs. Taking them out allows a comparison of the
    // whole text without depending on the indentation.
    EXPECT_EQ("<DestroyQueryTaskReq><TaskID>" + std::to_string(dwTask) + "</TaskID></DestroyQueryTaskReq>",
              std::regex_replace(Request(Only(kDestroyPath)), std::regex("[\\n\\t]"), ""));

    // a create answer without TaskID: success with all ones; without its element: 6003, all ones as well
    Answer(kSearchCreatePath, std::string(kSearchXml) + "<CreateQueryTaskResp></CreateQueryTaskResp>");
    // Any value but all ones, so that the 0xFFFFFFFF below must come from the call. A caller has
    // to look at the id even after NET_OK, since an answer without TaskID counts as success.
    dwTask = 9;
    EXPECT_EQ(NET_OK, NET_CreatQueryRecTask(dwHandle, tCond, &dwTask));
    EXPECT_EQ(0xFFFFFFFFu, dwTask);
    // There is a TaskID, but under another element. It must not be picked up from there.
    Answer(kSearchCreatePath, std::string(kSearchXml) + "<Other><TaskID>3</TaskID></Other>");
    dwTask = 9;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_CreatQueryRecTask(dwHandle, tCond, &dwTask));
    EXPECT_EQ(0xFFFFFFFFu, dwTask);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatQueryRecTask(dwHandle, tCond, nullptr));
    // A handle that no login returned is refused with an error of its own.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_CreatQueryRecTask(dwHandle + 1000, tCond, &dwTask));
}

// ---- pages ---------------------------------------------------------------------------------------------

TEST_F(RecSearchRecorder, MalformedAndEdgePages)
{
    const u32 dwHandle = Login();
    std::string str200;
    // More items than one page can hold, all alike, since only their number matters.
    for (int i = 0; i < 200; i++) {
        str200 += Rec("2023-07-01T00:00:01.5");
    }
    struct TCase {
        const char *pszName;
        // The "cut short" case keeps 90 characters: 39 of declaration and newline, 20 of the root
        // tag, 17 of the RecList tag and 14 of the record, which ends it inside the closing tag of
        // Size. The num of 1 is in the text by then, but the count stays 0 because the document as
        // a whole cannot be read.
        std::string strBody;
        int nRet;
        // Count left in the output, also on failure. The announced number is limited to 0 and 150
        // first, so 200 gives 150 and -4 gives 0. A list that ends early fails but keeps its 3,
        // while one without a single Rec succeeds with 3 blank items.
        s32 nRecNum;
    } atCase[] = {
        {"200 items, 150 read", PageAnswer("<IsFinished>true</IsFinished><RecList num=\"200\">" + str200 + "</RecList>"),
         NET_OK, 150},
        {"3 announced, 2 there", PageAnswer("<RecList num=\"3\">" + Rec("2023-07-01T00:00:01.5") +
                                            Rec("2023-07-01T00:00:01.5") + "</RecList>"),
         ERR_NET_PARSE_FAILED, 3},
        {"3 announced, none there", PageAnswer("<RecList num=\"3\"></RecList>"), NET_OK, 3},
        {"negative count", PageAnswer("<RecList num=\"-4\">" + Rec("2023-07-01T00:00:01.5") + "</RecList>"), NET_OK, 0},
        {"no fraction", PageAnswer("<RecList num=\"1\">" + Rec("2023-07-01T10:20:30") + "</RecList>"),
         ERR_NET_PARSE_FAILED, 1},
        {"no T", PageAnswer("<RecList num=\"1\">" + Rec("2023-07-01 10:20:30.1") + "</RecList>"), ERR_NET_PARSE_FAILED, 1},
        {"no Event", PageAnswer("<RecList num=\"1\"><Rec><Beg>2023-07-01T10:20:30.1</Beg></Rec></RecList>"),
         ERR_NET_PARSE_FAILED, 1},
        {"no num", PageAnswer("<RecList>" + Rec("2023-07-01T00:00:01.5") + "</RecList>"), ERR_NET_PARSE_FAILED, 0},
        {"no RecList", PageAnswer("<IsFinished>true</IsFinished>"), ERR_NET_PARSE_FAILED, 0},
        {"other root", std::string(kSearchXml) + "<GetQueryResultRsp><RecList num=\"0\"/></GetQueryResultRsp>",
         ERR_NET_PARSE_FAILED, 0},
        {"cut short", PageAnswer("<RecList num=\"1\">" + Rec("2023-07-01T00:00:01.5") + "</RecList>").substr(0, 90),
         ERR_NET_PARSE_FAILED, 0},
    };
    std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(kPagePath, t.strBody);
        // Filled anew for each case, so that a count of 0 was written by this call and is not left
        // over from the case before.
        memset(pList.get(), 0x5A, sizeof(*pList));
        EXPECT_EQ(t.nRet, NET_GetRecTaskResult(dwHandle, 1, 1, 150, pList.get()));
        EXPECT_EQ(t.nRecNum, pList->nRecNum);
    }
    // 150 read, and the empty announced ones empty
    Answer(kPagePath, atCase[0].strBody);
    ASSERT_EQ(NET_OK, NET_GetRecTaskResult(dwHandle, 1, 1, 150, pList.get()));
    EXPECT_EQ(1u, pList->bIsFinished);
    // "00:00:01.5" gives 1000 for the second plus 5 for the digits after the point, thus 1005 and
    // not 1500.
    EXPECT_EQ(1005u, pList->atChnRecItem[149].qwStartMs);  // the fraction's digits as a number
    Answer(kPagePath, atCase[2].strBody);
    ASSERT_EQ(NET_OK, NET_GetRecTaskResult(dwHandle, 1, 1, 150, pList.get()));
    EXPECT_STREQ("", pList->atChnRecItem[2].szStartTime);
    EXPECT_EQ(0u, pList->atChnRecItem[2].qwSize);

    // the request: three signed decimals
    ASSERT_TRUE(s_pRec->ClearLog());
    // Only the request matters here, so the result is not looked at. The id goes out as a signed
    // number, which turns 0xFFFFFFFF into -1.
    NET_GetRecTaskResult(dwHandle, 0xFFFFFFFFu, 151, 150, pList.get());
    EXPECT_EQ("<GetQueryResultReq><TaskID>-1</TaskID><Begin>151</Begin><NeedNum>150</NeedNum></GetQueryResultReq>",
              std::regex_replace(Request(Only(kPagePath)), std::regex("[\\n\\t]"), ""));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecTaskResult(dwHandle, 1, 1, 150, nullptr));
}

TEST_F(RecSearchRecorder, ItemFieldsFromTheirTexts)
{
    const u32 dwHandle = Login();
    struct TCase {
        const char *pszName;
        std::string strRec;
        // Milliseconds since midnight of the day in the text; the date has no part in it.
        // 10:20:30.123 is 36000000 + 1200000 + 30000 + 123 = 37230123.
        u64 qwStartMs;
        u32 bDst;
        // The word is compared with its case, so "Motive" gives 0. So does "locked", which can be
        // asked for in a condition but is not the event of an item. Unknown words are no error.
        u32 dwEvent;
        // Runs from 1 to 16 and is 0 when the item has no user event. "usrdef_17" is outside and
        // leaves both fields 0; for a valid one dwEventType is 0, so a reader has to look at this
        // field as well.
        s32 nUsrDef;
    } atCase[] = {
        {"milliseconds", Rec("2023-07-01T10:20:30.123", "motive"), 37230123u, 0, NET_RECEVENT_MOTIVE, 0},
        {"summer time mark", Rec("2023-07-01T01:30:00.000 DST", "human_detect"), 5400000u, 1, NET_RECEVENT_HUMAN_DETECT,
         0},
        {"short fraction", Rec("2023-07-01T00:00:00.12", "all_event"), 12u, 0, NET_RECEVENT_ALL, 0},
        {"user event 12", Rec("2023-07-01T00:00:00.0", "usrdef_12"), 0u, 0, 0, 12},
        {"user event 17", Rec("2023-07-01T00:00:00.0", "usrdef_17"), 0u, 0, 0, 0},
        {"condition-only word", Rec("2023-07-01T00:00:00.0", "locked"), 0u, 0, 0, 0},
        {"unknown word", Rec("2023-07-01T00:00:00.0", "Motive"), 0u, 0, 0, 0},
    };
    std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(kPagePath, PageAnswer("<RecList num=\"1\">" + t.strRec + "</RecList>"));
        // The call writes its log to stdout. Capturing starts right before it, so that strLog
        // holds the lines of this one call.
        testing::internal::CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetRecTaskResult(dwHandle, 1, 1, 150, pList.get()));
        const std::string strLog = testing::internal::GetCapturedStdout();
        EXPECT_EQ(t.qwStartMs, pList->atChnRecItem[0].qwStartMs);
        EXPECT_EQ(t.bDst, pList->atChnRecItem[0].bDst);
        EXPECT_EQ(t.dwEvent, pList->atChnRecItem[0].dwEventType);
        EXPECT_EQ(t.nUsrDef, pList->atChnRecItem[0].nUsrDefEvent);
        // Checked both ways: the line must appear for the item with the DST mark and must not
        // appear for any other.
        EXPECT_EQ(t.bDst == 1, strLog.find("It's too long") != std::string::npos) << strLog;
        if (t.bDst == 1) {
            EXPECT_THAT(strLog, HasSubstr("szStartTime: 2023-07-01T01:30:00.000 DST, It's too long"));
        }
    }

    // texts longer than their fields are cut to the field less one
    const std::string strLongUri(300, 'u');
    Answer(kPagePath, PageAnswer("<RecList num=\"1\"><Rec><Beg>2023-07-01T00:00:00.000 DST and more text</Beg><Event>"
                                 "timer</Event><RecUri>" + strLongUri + "</RecUri><Locked>true</Locked><Size>"
                                 "18446744073709551615</Size></Rec></RecList>"));
    ASSERT_EQ(NET_OK, NET_GetRecTaskResult(dwHandle, 1, 1, 150, pList.get()));
    // 300 characters are cut to 256, and the 41 of the start time to 31. The cut takes off the
    // words after DST, not the mark itself. The largest 64-bit number has to survive as the size.
    // The record also shows that Dur may be missing and that the children may come in another
    // order than Rec writes them.
    EXPECT_EQ(256u, strlen(pList->atChnRecItem[0].szRecUrl));
    EXPECT_EQ(31u, strlen(pList->atChnRecItem[0].szStartTime));
    EXPECT_EQ(1u, pList->atChnRecItem[0].bLocked);
    EXPECT_EQ(18446744073709551615ull, pList->atChnRecItem[0].qwSize);
}

TEST_F(RecSearchRecorder, RealSearchReturnsTheCatalogue)
{
    const u32 dwHandle = Login();
    // the task fills one item per page request: pages come short before the last
    ASSERT_TRUE(s_pRec->SetState({{"recsearch", {{"pace", 1}}}}));
    // Channel 1 has three recordings in July. At one item per request they need at least three
    // pages, which makes RunSearch move its begin position more than once.
    const TSearch t = RunSearch(dwHandle, SearchCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59"));
    ASSERT_EQ(NET_OK, t.nRet);
    ASSERT_EQ(3u, t.vItems.size());
    ASSERT_GE(t.vPage.size(), 3u);
    // At most one item, as the first page may come back empty while the recorder is still at work.
    EXPECT_LE(t.vPage[0], 1);
    EXPECT_EQ(0u, t.vFinished[0]);
    // The expected values of the catalogue, in the order in which the recorder returns them. The
    // third is a user event, so its dwEvent is 0 and nUsrDef carries the 3.
    struct TWant {
        const char *pszBeg;
        u64 qwStartMs;
        u32 dwEvent;
        s32 nUsrDef;
        u32 bLocked;
        const char *pszUri;
    } atWant[] = {
        {"2023-07-03T08:00:00.000", 28800000u, NET_RECEVENT_TIMER, 0, 0, "/record/rec-1-ch1.mp4"},
        {"2023-07-03T08:10:00.000", 29400000u, NET_RECEVENT_MOTIVE, 0, 1, "/record/rec-2-ch1.mp4"},
        {"2023-07-28T14:00:00.000", 50400000u, 0, 3, 0, "/record/rec-5-ch1.mp4"},
    };
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const TNetChnRecItem &tItem = t.vItems[i];
        EXPECT_STREQ(atWant[i].pszBeg, tItem.szStartTime);
        EXPECT_EQ(atWant[i].qwStartMs, tItem.qwStartMs);
        EXPECT_EQ(atWant[i].dwEvent, tItem.dwEventType);
        EXPECT_EQ(atWant[i].nUsrDef, tItem.nUsrDefEvent);
        EXPECT_EQ(atWant[i].bLocked, tItem.bLocked);
        EXPECT_STREQ(atWant[i].pszUri, tItem.szRecUrl);
        EXPECT_EQ(0u, tItem.bDst);
        // the served file's own duration and size
        const std::string strFile = s_pRec->Dir() + "/media/" + (atWant[i].pszUri + strlen("/record/"));
        struct stat tStat;
        ASSERT_EQ(0, stat(strFile.c_str(), &tStat)) << strFile;
        EXPECT_EQ(static_cast<u64>(tStat.st_size), tItem.qwSize);
        // ffprobe prints the duration in seconds with a fraction. It is rounded to the nearest
        // millisecond below, since a plain cast would drop a fraction such as .9996 and miss by
        // one.
        const double dProbe = atof(RunWithInput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                                    strFile + "'",
                                                "")
                                       .c_str());
        EXPECT_EQ(static_cast<u32>(dProbe * 1000 + 0.5), tItem.dwDuration);
    }

    // the day summer time ends: the first pass of the repeated hour carries the mark
    ASSERT_TRUE(s_pRec->SetState({{"recsearch", {{"pace", 0}}}}));
    const TSearch tDst = RunSearch(dwHandle, SearchCond(1, "2023-10-29T00:00:00", "2023-10-29T23:59:59"));
    ASSERT_EQ(NET_OK, tDst.nRet);
    ASSERT_EQ(2u, tDst.vItems.size());
    EXPECT_STREQ("2023-10-29T02:30:00.000 DST", tDst.vItems[0].szStartTime);
    EXPECT_EQ(1u, tDst.vItems[0].bDst);
    EXPECT_EQ(9000000u, tDst.vItems[0].qwStartMs);  // 02:30 twice: the mark tells them apart
    EXPECT_EQ(0u, tDst.vItems[1].bDst);
    EXPECT_STREQ("2023-10-29T02:30:00.000", tDst.vItems[1].szStartTime);
    EXPECT_EQ(9000000u, tDst.vItems[1].qwStartMs);

    // the event words filter: motion on channel 1, locked ones only
    const TSearch tMotive = RunSearch(dwHandle, SearchCond(1, "2023-07-01T00:00:00", "2023-10-31T23:59:59", 0x4));
    ASSERT_EQ(2u, tMotive.vItems.size());
    // Finds just the recording whose bLocked was 1 in the table above, so the lock bit really
    // narrows the result.
    const TSearch tLocked = RunSearch(dwHandle, SearchCond(1, "2023-07-01T00:00:00", "2023-10-31T23:59:59",
                                                           NET_RECEVENT_LOCKED));
    ASSERT_EQ(1u, tLocked.vItems.size());
    EXPECT_STREQ("/record/rec-2-ch1.mp4", tLocked.vItems[0].szRecUrl);

    // a destroyed task is unknown to the recorder
    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_CreatQueryRecTask(dwHandle, SearchCond(2, "2023-07-01T00:00:00", "2023-07-31T23:59:59"),
                                            &dwTask));
    ASSERT_EQ(NET_OK, NET_DestroyQueryRecTask(dwHandle, dwTask));
    std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
    // The recorder's own code 201 reaches the caller unchanged, from the page request and from a
    // second destroy alike.
    EXPECT_EQ(201, NET_GetRecTaskResult(dwHandle, dwTask, 1, 150, pList.get()));
    EXPECT_EQ(201, NET_DestroyQueryRecTask(dwHandle, dwTask));
}

TEST_F(RecSearchRecorder, PageCutOffMidAnswerThenWhole)
{
    const u32 dwHandle = Login();
    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_CreatQueryRecTask(dwHandle, SearchCond(1, "2023-07-01T00:00:00", "2023-10-31T23:59:59"),
                                            &dwTask));
    std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
    // Waits for the complete result first. From here on a short or empty page can only come from
    // the cut connection and not from a task that is still filling.
    ASSERT_EQ(NET_OK, WholePage(dwHandle, dwTask, pList.get()));
    // Only the next page request is broken off in the middle of its answer. The one after it must
    // work on the same session and the same task, without a new login or search.
    ASSERT_GT(s_pRec->Misbehave(kPagePath, "close_early", {{"close_after", "mid"}, {"times", 1}}), 0);
    memset(pList.get(), 0x5A, sizeof(*pList));
    const int nCut = NET_GetRecTaskResult(dwHandle, dwTask, 1, 150, pList.get());
    EXPECT_NE(NET_OK, nCut);
    EXPECT_NE(ERR_NET_PARSE_FAILED, nCut);  // the exchange's error, not a part of a page
    ASSERT_EQ(NET_OK, NET_GetRecTaskResult(dwHandle, dwTask, 1, 150, pList.get()));
    // The three recordings of July and the two of 29 October.
    EXPECT_EQ(5, pList->nRecNum);
    EXPECT_EQ(1u, pList->bIsFinished);
    // asked again, the same page
    std::unique_ptr<TNetChnRecList> pAgain(new TNetChnRecList());
    ASSERT_EQ(NET_OK, NET_GetRecTaskResult(dwHandle, dwTask, 1, 150, pAgain.get()));
    // Compares the whole structure, also the bytes behind the five items. pList was filled with
    // 0x5A and pAgain with zeros, so they are equal only if the rest of the list is cleared as
    // well.
    EXPECT_EQ(0, memcmp(pList.get(), pAgain.get(), sizeof(*pList)));
    EXPECT_EQ(NET_OK, NET_DestroyQueryRecTask(dwHandle, dwTask));
}

TEST_F(RecSearchRecorder, ThreadsSearchAtOnceOnOneSession)
{
    const u32 dwHandle = Login();
    const int nThreads = 6;
    // Sized before the threads start, so the vector never moves. Each thread writes only its own
    // element, which is why no lock is needed.
    std::vector<TSearch> vResult(nThreads);
    std::vector<std::thread> vThread;
    for (int i = 0; i < nThreads; i++) {
        // i is captured by value because the loop goes on changing it. The references stay valid,
        // as all threads are joined before the variables go out of scope.
        vThread.emplace_back([&, i] {
            vResult[i] = RunSearch(dwHandle, SearchCond(i % 2 + 1, "2023-07-01T00:00:00", "2023-07-31T23:59:59"));
        });
    }
    // Joined before the first ASSERT_: a failed one returns from the test, and destroying a thread
    // that is still joinable would end the program.
    for (std::thread &t : vThread) {
        t.join();
    }
    for (int i = 0; i < nThreads; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(NET_OK, vResult[i].nRet);
        // Even i search channel 1 with its three July recordings, odd i channel 2 with two. The
        // file names end in the channel, so an answer handed to the wrong thread shows up in the
        // count or in the address.
        ASSERT_EQ(i % 2 == 0 ? 3u : 2u, vResult[i].vItems.size());
        const std::string strChn = i % 2 == 0 ? "-ch1.mp4" : "-ch2.mp4";
        for (const TNetChnRecItem &t : vResult[i].vItems) {
            EXPECT_THAT(t.szRecUrl, HasSubstr(strChn));
        }
    }
}

// ---- cut recordings -------------------------------------------------------------------------------------

TEST_F(RecSearchRecorder, CutRecordingsRequestsAndAnswers)
{
    const u32 dwHandle = Login();
    TNetQueryCutRecCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    tCond.nChnId = 2;
    snprintf(tCond.szStartTime, sizeof(tCond.szStartTime), "2023-07-01T00:00:00");
    snprintf(tCond.szEndTime, sizeof(tCond.szEndTime), "2023-07-31T23:59:59");
    tCond.nBeginIndex = 1;
    tCond.nNeedNum = 150;
    struct TCase {
        // Only 1 is sent, as cut_rec. For 0 and 2 the FileType element is left out altogether.
        s32 eFileType;
        // 0x1 is breakrule and 0x2 manual, joined with a comma when both are set. With no known
        // bit, as in 0x0 and 0x4, the element is still sent but empty.
        u32 dwEvent;
        // 0 is sent as all and 1 as not_reported. Other values, here 2 and -1, leave the element
        // out.
        s32 eVideoType;
        const char *pszTail;  // what follows NeedNum
        // Channel 2 has one recording of each event, so a single word finds 1, and both words or
        // an empty EventType find 2.
        int nFound;
    } atCase[] = {
        {1, 0x3, 0, "<FileType>cut_rec</FileType><EventType>breakrule,manual</EventType><VideoType>all</VideoType>", 2},
        {0, 0x1, 1, "<EventType>breakrule</EventType><VideoType>not_reported</VideoType>", 1},
        {2, 0x2, 2, "<EventType>manual</EventType>", 1},
        {1, 0x0, -1, "<FileType>cut_rec</FileType><EventType/>", 2},
        {0, 0x4, 0, "<EventType/><VideoType>all</VideoType>", 2},
    };
    std::unique_ptr<TNetCutRecList> pList(new TNetCutRecList());
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszTail);
        tCond.eFileType = t.eFileType;
        tCond.dwEventType = t.dwEvent;
        tCond.eVideoType = t.eVideoType;
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_QueryCutRecResult(dwHandle, tCond, pList.get()));
        const std::string strReq = std::regex_replace(Request(Only(kCutPath)), std::regex("[\\n\\t]"), "");
        EXPECT_EQ("<RecQueryReq><NvrChnID>2</NvrChnID><StartTime>2023-07-01T00:00:00</StartTime><EndTime>"
                  "2023-07-31T23:59:59</EndTime><BeginIndex>1</BeginIndex><NeedNum>150</NeedNum>" +
                      std::string(t.pszTail) + "</RecQueryReq>",
                  strReq);
        EXPECT_EQ(t.nFound, pList->nReturnNum);
        EXPECT_EQ(1u, pList->bFinish);
    }
    // the breakrule recording of channel 2 as the recorder lists it
    tCond.dwEventType = NET_CUTREC_EVENT_BREAKRULE;
    tCond.eVideoType = 0;
    ASSERT_EQ(NET_OK, NET_QueryCutRecResult(dwHandle, tCond, pList.get()));
    ASSERT_EQ(1, pList->nReturnNum);
    EXPECT_STREQ("2023-07-21T20:00:00.000", pList->atCutRecItem[0].szStartTime);
    EXPECT_EQ(25000u, pList->atCutRecItem[0].dwDuration);
    EXPECT_STREQ("/record/rec-4-ch2.mp4", pList->atCutRecItem[0].szRecUrl);
    EXPECT_STREQ("cut-4", pList->atCutRecItem[0].szFileId);

    // answers: the count capped, lists shorter than announced, missing parts
    const std::string strInfo = "<RecInfo><Beg>b</Beg><Dur>5</Dur><Fileid>f</Fileid></RecInfo>";
    std::string str160;
    for (int i = 0; i < 160; i++) {
        str160 += strInfo;
    }
    struct TAnswer {
        const char *pszName;
        std::string strInner;
        int nRet;
        // Follows the same pattern as the search pages: limited to 150, and kept at 3 when the
        // list ends early. Without a RecInfoList it stays 0 although ReturnNum says 1, and without
        // a ReturnNum the list is ignored and the call succeeds with 0.
        s32 nReturn;
    } atAnswer[] = {
        {"160 of 160", "<ReturnNum>160</ReturnNum><RecInfoList>" + str160 + "</RecInfoList>", NET_OK, 150},
        {"2 of 3", "<ReturnNum>3</ReturnNum><RecInfoList>" + strInfo + strInfo + "</RecInfoList>", ERR_NET_PARSE_FAILED,
         3},
        {"none of 3", "<ReturnNum>3</ReturnNum><RecInfoList></RecInfoList>", NET_OK, 3},
        {"no list", "<ReturnNum>1</ReturnNum>", ERR_NET_PARSE_FAILED, 0},
        {"no count", "<RecInfoList>" + strInfo + "</RecInfoList>", NET_OK, 0},
    };
    for (const TAnswer &t : atAnswer) {
        SCOPED_TRACE(t.pszName);
        Answer(kCutPath, std::string(kSearchXml) + "<RecQueryResp><Finish>true</Finish>" + t.strInner + "</RecQueryResp>");
        memset(pList.get(), 0x5A, sizeof(*pList));
        EXPECT_EQ(t.nRet, NET_QueryCutRecResult(dwHandle, tCond, pList.get()));
        EXPECT_EQ(t.nReturn, pList->nReturnNum);
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryCutRecResult(dwHandle, tCond, nullptr));
}

// ---- camera sessions ---------------------------------------------------------------------------------------

TEST_F(RecSearchRecorder, CameraSessionTakesTheCameraPaths)
{
    // The log is cleared after the login, so that the path check below sees only the requests of
    // the record calls.
    const u32 dwCamera = CameraLogin();
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetChnMonthRec tMonth;
    memset(&tMonth, 0x5A, sizeof(tMonth));
    ASSERT_EQ(NET_OK, NET_GetChnMonthRec(dwCamera, MonthCond(2023, 7, {1}), &tMonth));
    EXPECT_EQ(1, tMonth.nChnNum);
    EXPECT_EQ(1, tMonth.atChnMonthRec[0].nChnId);

    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_CreatQueryRecTask(dwCamera, SearchCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59"),
                                            &dwTask));
    std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
    ASSERT_EQ(NET_OK, NET_GetRecTaskResult(dwCamera, dwTask, 1, 150, pList.get()));
    // Looks at each request logged so far. The destroy has to come after this loop, because its
    // path does contain /nvrcgi/.
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        EXPECT_THAT(tReq.value("path", std::string()), Not(HasSubstr("/nvrcgi/"))) << tReq.dump();
    }
    // With an empty log the loop above would pass without having checked anything.
    EXPECT_FALSE(s_pRec->Requests().empty());

    // the destroy has no camera path: the recorder request goes to the camera
    NET_DestroyQueryRecTask(dwCamera, dwTask);
    EXPECT_EQ(1u, s_pRec->Requests(kDestroyPath).size());

    // cut recordings: nothing asked, the output untouched
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetQueryCutRecCond tCut;
    memset(&tCut, 0, sizeof(tCut));
    std::unique_ptr<TNetCutRecList> pCut(new TNetCutRecList());
    memset(pCut.get(), 0x5A, sizeof(*pCut));
    // NET_OK comes back although nothing was asked or written. A caller that reads the list after
    // a success on a camera session must have cleared it beforehand, or it reads its own old
    // bytes.
    EXPECT_EQ(NET_OK, NET_QueryCutRecResult(dwCamera, tCut, pCut.get()));
    EXPECT_EQ(0x5A5A5A5Au, pCut->bFinish);
    EXPECT_TRUE(s_pRec->Requests().empty());
}

}  // namespace
