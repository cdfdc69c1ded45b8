// The recorder's log through NET_ against the demo recorder: the capability
// (its subtype table checked word for word against the recorder's own
// computation), a search round trip with pages, a written entry found again
// in the caller's character set, export and destroy; health records, the
// recent log and the system states; requests checked against hand-written
// expectations and xmllint, tables of malformed answers, and the log lines in
// the module's log file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/log/logxml.h"
#include "module32log.h"
#include "netsdk.h"
#include "netsdklog.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"
#include "testpaths.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Runs the log functions against the recorder's own entries for the round trips and against queued
// answers for the tables of odd replies. A search goes create, page, export, destroy, with the
// task id from the create call carried through the others. Output records are often filled with
// 0x5A beforehand, which makes visible what a call clears or writes. Counts passed by pointer go
// in as the room available and come back as the number delivered, so they are set again before a
// call that depends on them. Tests of log lines create a CModule32File before the login and read
// its text at the end.
const char kLogXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kCapPath[] = "/nvrcgi/log/GetLogCap";
const char kCreatePath[] = "/nvrcgi/log/CreateQueryTask";
const char kResultPath[] = "/nvrcgi/log/GetQueryResult";
const char kDestroyPath[] = "/nvrcgi/log/DestroyQueryTask";
const char kExportPath[] = "/nvrcgi/log/ExportQueryResult";
const char kWritePath[] = "/nvrcgi/log/WriteLog";
const char kHealthPath[] = "/nvrcgi/log/GetHealthInfo";
const char kDetailsPath[] = "/nvrcgi/log/GetHealthDetails";
const char kRecentPath[] = "/nvrcgi/log/GetRecentLog";
const char kRecentDetailPath[] = "/nvrcgi/log/GetRecentLogDetail";
const char kStatusPath[] = "/nvrcgi/log/GetSysStatus";

// The request element without the printer's line breaks and indentation.
std::string Flatten(const std::string &str)
{
    // Line breaks and tabs are dropped inside texts as well, so an expected value compared through
    // this function must not contain either.
    std::string strOut;
    for (char c : str) {
        if (c != '\n' && c != '\t') {
            strOut += c;
        }
    }
    return strOut;
}

// Returns a heap record with every byte at 0x5A. A field that later reads as 0 or as a short text
// was therefore written by the call and not left over. The raw memset limits T to plain records
// without constructors or virtual functions.
template <class T>
std::unique_ptr<T> Marked()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0x5A, sizeof(T));
    return p;
}

// A condition that matches the recorder's whole log: a wide time span with main type and subtype
// both set to all. Channel, source, language and card alarm number stay 0, and the tests set just
// the fields they are about.
TNetLogQueryCond AllTime()
{
    TNetLogQueryCond t;
    memset(&t, 0, sizeof(t));
    strcpy(t.achStartTime, "2000-01-01 00:00:00");
    strcpy(t.achEndTime, "2099-01-01 00:00:00");
    t.eMainType = NET_LOGMAIN_ALL;
    t.eSubType = NET_LOGSUB_ALL_ALL;
    return t;
}

// The search moves on by one character after a hit, so overlapping hits count separately: "aa" is
// found twice in "aaa". The log lines searched for here cannot overlap themselves.
size_t Count(const std::string &strText, const std::string &strWhat)
{
    size_t n = 0;
    for (size_t nAt = strText.find(strWhat); nAt != std::string::npos; nAt = strText.find(strWhat, nAt + 1)) {
        n++;
    }
    return n;
}

// Adds a way to queue an answer whose body is not valid UTF-8, which the plain Answer text cannot
// carry through JSON.
class LogRecorder : public CSdkCallSuite {
protected:
    // An answer given as raw bytes (texts that are no UTF-8).
    static void AnswerBytes(const std::string &strPath, const std::string &strElement, const std::string &strBody)
    {
        // JSON strings have to be UTF-8, so the raw bytes travel as base64. The option -w0 keeps
        // the output on one line, since a break inside the value would become part of it.
        const std::string strB64 = RunWithInput("base64 -w0", strBody);
        ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"},
                                       {"path", strPath},
                                       {"element", strElement},
                                       {"auth", "none"},
                                       {"body_b64", strB64}}));
    }
};

// ---- capability ------------------------------------------------------------------------------------

TEST_F(LogRecorder, CapabilityListsTheRecordersTypes)
{
    const u32 dwHandle = Login();
    std::vector<TNetLogCapMainType> vecMain(5);
    s32 nNum = 5;
    // The top bit is none of the languages offered, so finding it again beside the three language
    // bits shows that the mask is added to and not overwritten.
    u32 dwLang = 0x80000000u;  // the caller's bits stay
    ASSERT_EQ(NET_OK, NET_GetLogCap(dwHandle, &dwLang, vecMain.data(), &nNum));
    EXPECT_EQ("", Request(Only(kCapPath)));
    ASSERT_EQ(5, nNum);
    EXPECT_EQ(0x80000000u | NET_LOGLANG_SIMPLIFIED_CHINESE | NET_LOGLANG_ENGLISH | NET_LOGLANG_KOREAN, dwLang);
    // A subtype value is its main type's value with one more bit, and the first is the main type
    // with bit 0. For alarms, 24 subtypes end at bit 23: 0x20000000 + 0x800000 = 0x20800000. The
    // last bit does not follow from the count, though: system exceptions have 18 subtypes and end
    // at bit 18. dwSources is the mask of the first subtype only.
    const struct {
        u32 eMain;
        u16 wNum;
        u32 eLast;
        u32 dwSources;
    } atWant[] = {
        {NET_LOGMAIN_ALL, 1, 0x10000001u, NET_LOGSRC_ALL},
        {NET_LOGMAIN_ALARM, 24, 0x20800000u, NET_LOGSRC_CHN},  // "nvr,chn": a leading word names nothing
        {NET_LOGMAIN_SYSEXCEPTION, 18, 0x40040000u, NET_LOGSRC_NVR},
        {NET_LOGMAIN_USEROPRATE, 21, 0x80100000u, NET_LOGSRC_ALL | NET_LOGSRC_USER},
        {NET_LOGMAIN_SYSINFO, 10, 0x01000200u, NET_LOGSRC_ALL | NET_LOGSRC_CHN},
    };
    for (size_t i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atWant[i].eMain, vecMain[i].eMainType);
        ASSERT_EQ(atWant[i].wNum, vecMain[i].wSubTypeNum);
        EXPECT_EQ(atWant[i].eMain | 0x1u, vecMain[i].atSubType[0].eSubType);
        EXPECT_EQ(atWant[i].eLast, vecMain[i].atSubType[atWant[i].wNum - 1].eSubType);
        EXPECT_EQ(atWant[i].dwSources, vecMain[i].atSubType[0].dwSourceMask);
    }
    // no language mask wanted: no Lang needed either
    nNum = 2;
    // A count of 2 limits the result to the caller's two records although the recorder offers
    // five.
    ASSERT_EQ(NET_OK, NET_GetLogCap(dwHandle, nullptr, vecMain.data(), &nNum));
    EXPECT_EQ(2, nNum);

    ASSERT_TRUE(s_pRec->ClearLog());
    // The count must lie between 1 and 5. Each bad value is refused before the exchange, which the
    // empty request list below confirms for the null pointers too.
    for (s32 nBad : {0, 6, -1}) {
        nNum = nBad;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetLogCap(dwHandle, &dwLang, vecMain.data(), &nNum)) << nBad;
    }
    nNum = 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetLogCap(dwHandle, &dwLang, nullptr, &nNum));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetLogCap(dwHandle, &dwLang, vecMain.data(), nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetLogCap(999, &dwLang, vecMain.data(), &nNum));
}

TEST_F(LogRecorder, SubtypeTableAgreesWithTheRecordersRule)
{
    // The recorder computes the values from the word lists and the bit rule on its own.
    const std::string strOut =
        RunWithInput("cd '" + SourcePath("tools/recsim") +
                         "' && python3 -c 'import json; from recorder.handlers import log; "
                         "print(json.dumps(log.subtype_values()))'",
                     "");
    const nlohmann::json tPairs = nlohmann::json::parse(strOut, nullptr, false);
    ASSERT_TRUE(tPairs.is_array()) << strOut;
    ASSERT_EQ(static_cast<size_t>(LOG_SUBTYPE_NUM), tPairs.size());
    // Keyed by word, so a word listed twice would make the map smaller than the list. The size
    // check after the loop relies on this.
    std::map<std::string, u32> mapPython;
    for (const nlohmann::json &t : tPairs) {
        const std::string strWord = t[0].get<std::string>();
        const u32 dwValue = t[1].get<u32>();
        mapPython[strWord] = dwValue;
        // Looked up in both directions, value to word and word to value, because a table may be
        // right one way and still miss or mix up an entry the other way.
        EXPECT_STREQ(strWord.c_str(), kLogSubWords.Word(dwValue)) << std::hex << dwValue;
        u32 dwCode = 0;
        EXPECT_TRUE(kLogSubWords.Code(strWord.c_str(), &dwCode)) << strWord;
        EXPECT_EQ(dwValue, dwCode) << strWord;
    }
    ASSERT_EQ(static_cast<size_t>(LOG_SUBTYPE_NUM), mapPython.size());
    // The loop above shows that each recorder word is known to the SDK; this one shows that the
    // SDK's table holds no word the recorder lacks and that the values agree.
    for (const TApiWord &t : kLogSubTypeTable.atWord) {
        ASSERT_EQ(1u, mapPython.count(t.pszWord)) << t.pszWord;
        EXPECT_EQ(mapPython[t.pszWord], t.dwCode) << t.pszWord;
    }
}

TEST_F(LogRecorder, CapabilityAnswers)
{
    const u32 dwHandle = Login();
    // These builders paste the attributes directly after the element name, so each attribute text
    // has to begin with a space.
    const auto Sub = [](const std::string &strAttrs) { return "<SubType" + strAttrs + "/>"; };
    const auto Main = [](const std::string &strAttrs, const std::string &strSubs) {
        return "<MainType" + strAttrs + ">" + strSubs + "</MainType>";
    };
    // The language element has a default because the call below asks for a mask and then needs
    // Lang in the answer; one case passes an empty text to leave it out.
    const auto Cap = [](const std::string &strList, const std::string &strLang = "<Lang opt=\"czech,arabic\"/>") {
        return std::string(kLogXml) + "<GetLogCapResp>" + strList + strLang + "</GetLogCapResp>";
    };
    const std::string strOneSub = Sub(" name=\"Alarm_Moving\" source_type=\"nvr\"");
    std::string strSeven;
    for (int i = 0; i < 7; i++) {
        strSeven += Main(" name=\"Alarm\" num=\"1\"", strOneSub);
    }
    std::string strThirty;
    for (int i = 0; i < 30; i++) {
        strThirty += strOneSub;
    }
    // Source texts in an order the check relies on by index. Expected are NVR for "nvr", CHN alone
    // for "nvr,chn", nothing for a lone "chn", ALL and USER for "all_nvr_chn,user", and nothing
    // without the attribute. The position of a word matters, not just its presence.
    const std::string strSources = Sub(" name=\"Alarm_All\" source_type=\"nvr\"") +
                                   Sub(" name=\"Alarm_Moving\" source_type=\"nvr,chn\"") +
                                   Sub(" name=\"Alarm_Shade\" source_type=\"chn\"") +
                                   Sub(" name=\"Alarm_NvrAlarm\" source_type=\"all_nvr_chn,user\"") +
                                   Sub(" name=\"Alarm_Nothing\"");
    // nNum is the count the caller sees afterwards, for failed calls too, and fnCheck is left null
    // where the return code and count say enough.
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        s32 nNum;
        std::function<void(const TNetLogCapMainType *, u32)> fnCheck;
    };
    // The returned count is the announced one cut to the caller's five, and subtypes are cut to
    // 25. It is stored before the entries are read: three announced and one present fails with 3
    // in the count, while a missing list leaves the 5. The list's count may also come as size. A
    // main type needs a child element even when its own count is absent or 0, and a list without a
    // count passes with 0 as long as entries are there.
    const std::vector<TCase> vecCases = {
        {"seven main types for five", Cap("<MainTypeList num=\"7\">" + strSeven + "</MainTypeList>"), NET_OK, 5,
         [](const TNetLogCapMainType *pt, u32 dwLang) {
             EXPECT_EQ(NET_LOGMAIN_ALARM, pt[4].eMainType);
             EXPECT_EQ(0x20000004u, pt[4].atSubType[0].eSubType);
             EXPECT_EQ(static_cast<u32>(NET_LOGLANG_CZECH | NET_LOGLANG_ARABIC), dwLang);
         }},
        {"thirty subtypes", Cap("<MainTypeList size=\"1\">" + Main(" name=\"Alarm\" num=\"30\"", strThirty) +
                                "</MainTypeList>"),
         NET_OK, 1, [](const TNetLogCapMainType *pt, u32) { EXPECT_EQ(25, pt[0].wSubTypeNum); }},
        {"the source texts",
         Cap("<MainTypeList num=\"1\">" + Main(" num=\"5\" name=\"Nope\"", strSources) + "</MainTypeList>"), NET_OK, 1,
         [](const TNetLogCapMainType *pt, u32) {
             // An unknown name gives main type 0 and no failure; the record held 0x5A before, so
             // the 0 was written.
             EXPECT_EQ(0u, pt[0].eMainType);
             EXPECT_EQ(static_cast<u32>(NET_LOGSRC_NVR), pt[0].atSubType[0].dwSourceMask);
             EXPECT_EQ(static_cast<u32>(NET_LOGSRC_CHN), pt[0].atSubType[1].dwSourceMask);
             EXPECT_EQ(0u, pt[0].atSubType[2].dwSourceMask);
             EXPECT_EQ(static_cast<u32>(NET_LOGSRC_ALL | NET_LOGSRC_USER), pt[0].atSubType[3].dwSourceMask);
             EXPECT_EQ(0u, pt[0].atSubType[4].dwSourceMask);
             EXPECT_EQ(0u, pt[0].atSubType[4].eSubType);
             EXPECT_EQ(0x20000001u, pt[0].atSubType[0].eSubType);
         }},
        {"a main type without num still needs a child",
         Cap("<MainTypeList num=\"1\">" + Main(" name=\"Alarm\"", strOneSub) + "</MainTypeList>"), NET_OK, 1,
         [](const TNetLogCapMainType *pt, u32) { EXPECT_EQ(0, pt[0].wSubTypeNum); }},
        {"no count, entries there", Cap("<MainTypeList>" + strSeven + "</MainTypeList>"), NET_OK, 0, nullptr},
        {"fewer subtypes than num", Cap("<MainTypeList num=\"1\">" + Main(" name=\"Alarm\" num=\"3\"", strOneSub) +
                                        "</MainTypeList>"),
         ERR_NET_PARSE_FAILED, 1, nullptr},
        {"a main type without children",
         Cap("<MainTypeList num=\"1\">" + Main(" name=\"Alarm\" num=\"0\"", "") + "</MainTypeList>"),
         ERR_NET_PARSE_FAILED, 1, nullptr},
        {"fewer main types than num", Cap("<MainTypeList num=\"3\">" + strSeven.substr(0, strSeven.size() / 7) +
                                          "</MainTypeList>"),
         ERR_NET_PARSE_FAILED, 3, nullptr},
        {"an empty list", Cap("<MainTypeList num=\"0\"/>"), ERR_NET_PARSE_FAILED, 0, nullptr},
        {"no Lang while asked for", Cap("<MainTypeList num=\"1\">" + strSeven + "</MainTypeList>", ""),
         ERR_NET_PARSE_FAILED, 1, nullptr},
        {"no list", Cap(""), ERR_NET_PARSE_FAILED, 5, nullptr},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kCapPath, c.strBody);
        std::vector<TNetLogCapMainType> vecMain(5);
        // Filled again for each case, so that a check cannot pass on values the previous answer
        // left behind.
        memset(vecMain.data(), 0x5A, vecMain.size() * sizeof(TNetLogCapMainType));
        s32 nNum = 5;
        u32 dwLang = 0;
        ASSERT_EQ(c.nRet, NET_GetLogCap(dwHandle, &dwLang, vecMain.data(), &nNum));
        EXPECT_EQ(c.nNum, nNum);
        if (c.fnCheck) {
            c.fnCheck(vecMain.data(), dwLang);
        }
    }
}

// ---- search -----------------------------------------------------------------------------------------

TEST_F(LogRecorder, SearchRoundTrip)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    TNetLogQueryTask tTask;
    memset(&tTask, 0x5A, sizeof(tTask));
    ASSERT_EQ(NET_OK, NET_CreateSearchLogTask(dwHandle, AllTime(), &tTask));
    nlohmann::json tReq = Only(kCreatePath);
    // The main type and its subtype are both sent by name, and the size of 1 stands for the single
    // subtype inside.
    EXPECT_EQ("<CreateQueryTaskReq><StartTime>2000-01-01 00:00:00</StartTime><EndTime>2099-01-01 00:00:00</EndTime>"
              "<MainType size=\"1\" name=\"All\"><SubType>All_All</SubType></MainType></CreateQueryTaskReq>",
              Flatten(Request(tReq)));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_EQ(230u, tTask.dwTotalNum);

    // two pages, in order, then the short last one
    std::vector<TNetLogItem> vecPage(100);
    std::vector<std::string> vecTimes;
    // Positions count from 1, so pages of 100 start at 1, 101 and 201, and the last holds 230 -
    // 200 = 30 entries.
    for (u32 dwStart : {1u, 101u, 201u}) {
        // The call overwrites the count with what it delivered, so it is set back to the full page
        // in each round.
        u32 dwNum = 100;
        memset(vecPage.data(), 0x5A, vecPage.size() * sizeof(TNetLogItem));
        ASSERT_EQ(NET_OK, NET_GetSearchLogResult(dwHandle, tTask.dwTaskId, dwStart, vecPage.data(), &dwNum));
        ASSERT_EQ(dwStart == 201 ? 30u : 100u, dwNum);
        for (u32 i = 0; i < dwNum; i++) {
            vecTimes.push_back(vecPage[i].achTime);
            EXPECT_EQ(0u, vecPage[i].dwReserved);
        }
    }
    ASSERT_EQ(230u, vecTimes.size());
    // Entry 0 is at 08:00 and entry 100 at 09:40, which fits one entry a minute: 100 minutes are 1
    // hour 40. A page that began one position off would shift the second time.
    EXPECT_EQ("2026-11-30 08:00:00", vecTimes[0]);
    EXPECT_EQ("2026-11-30 09:40:00", vecTimes[100]);
    // The times have a fixed width with the largest unit first, so comparing them as text puts
    // them in order of time.
    EXPECT_TRUE(std::is_sorted(vecTimes.begin(), vecTimes.end()));
    ASSERT_TRUE(s_pRec->ClearLog());
    u32 dwNum = 3;
    ASSERT_EQ(NET_OK, NET_GetSearchLogResult(dwHandle, tTask.dwTaskId, 2, vecPage.data(), &dwNum));
    EXPECT_EQ("<GetQueryResultReq><TaskID>" + std::to_string(tTask.dwTaskId) +
                  "</TaskID><StartPos>2</StartPos><MaxNum>3</MaxNum></GetQueryResultReq>",
              Flatten(Request(Only(kResultPath))));
    EXPECT_STREQ("D2", vecPage[0].achSource);
    EXPECT_STREQ("Alarm_Moving", vecPage[0].achType);
    // This source text is UTF-8, as is the wire; the caller's record holds GBK, so the expected
    // text is converted before comparing.
    EXPECT_EQ(Gbk("通道 2 移动侦测"), vecPage[0].achDetail);  // the caller's GBK

    // an entry written in GBK is found by the next search in the same text
    TNetOperationLog tWrite;
    memset(&tWrite, 0, sizeof(tWrite));
    strcpy(tWrite.achType, "RecordDownload");
    // Carries Chinese text and angle brackets at once: the request must show it in UTF-8 with the
    // brackets escaped, and the later search must return the same GBK bytes.
    const std::string strDetail = Gbk("下载录像 通道1 <08:00>");
    strcpy(tWrite.achDetail, strDetail.c_str());
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_WriteOperationLogEx(dwHandle, tWrite));
    tReq = Only(kWritePath);
    EXPECT_EQ("<WriteLogReq><Type>RecordDownload</Type><Detail>下载录像 通道1 &lt;08:00&gt;</Detail></WriteLogReq>",
              Flatten(Request(tReq)));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // A new task is needed to see the written entry: the count of 231 is the 230 from before plus
    // this one. Asking for five from position 231 then gives just the one that is left.
    TNetLogQueryTask tAgain;
    ASSERT_EQ(NET_OK, NET_CreateSearchLogTask(dwHandle, AllTime(), &tAgain));
    ASSERT_EQ(231u, tAgain.dwTotalNum);
    dwNum = 5;
    ASSERT_EQ(NET_OK, NET_GetSearchLogResult(dwHandle, tAgain.dwTaskId, 231, vecPage.data(), &dwNum));
    ASSERT_EQ(1u, dwNum);
    EXPECT_STREQ("RecordDownload", vecPage[0].achType);
    EXPECT_EQ(strDetail, vecPage[0].achDetail);
    EXPECT_STREQ("admin", vecPage[0].achSource);

    // after destroy the task is gone
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_DestroySearchLogTask(dwHandle, tTask.dwTaskId));
    EXPECT_EQ("<DestroyQueryTaskReq><TaskID>" + std::to_string(tTask.dwTaskId) + "</TaskID></DestroyQueryTaskReq>",
              Flatten(Request(Only(kDestroyPath))));
    dwNum = 10;
    // After the destroy, the id is refused for reading and for a second destroy alike, with the
    // error code that the log line below shows as 1302.
    EXPECT_EQ(ERR_NET_USER_LOG_TASK_ID_UNAVAILABLE,
              NET_GetSearchLogResult(dwHandle, tTask.dwTaskId, 1, vecPage.data(), &dwNum));
    EXPECT_EQ(ERR_NET_USER_LOG_TASK_ID_UNAVAILABLE, NET_DestroySearchLogTask(dwHandle, tTask.dwTaskId));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_DestroySearchLogTask(999, tAgain.dwTaskId));
    const std::string strLog = cLog.Text();
    EXPECT_THAT(strLog, HasSubstr("NET_DestroySearchLogTask end, nRet = 0\n"));
    EXPECT_THAT(strLog, HasSubstr("NET_DestroySearchLogTask end, nRet = 1302\n"));
    // Three destroy calls were made but two end lines are expected: the one with the unknown
    // handle 999 returns without writing it.
    EXPECT_EQ(2u, Count(strLog, "NET_DestroySearchLogTask end"));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_CreateSearchLogTask]")));
}

TEST_F(LogRecorder, SearchConditionsOnTheWire)
{
    const u32 dwHandle = Login();
    struct TCase {
        const char *pszWhat;
        std::function<void(TNetLogQueryCond &)> fnSet;
        const char *pszMainAndAfter;  // from "<MainType" to the end of the request
    };
    // Each case shows which field wins. A card alarm number of 3 replaces the subtype by
    // Alarm_SdUserDef3, a source text beats the channel, and channel 5 beats the source bits and
    // becomes D5. Codes that are not exactly one table value, such as 3, send no name, subtype or
    // language. The user source sends an empty Source element, while two source bits send none.
    const std::vector<TCase> vecCases = {
        {"storage card alarm number over the subtype",
         [](TNetLogQueryCond &t) {
             t.eMainType = NET_LOGMAIN_ALARM;
             t.dwSdUserDefNo = 3;
             t.dwSourceType = NET_LOGSRC_NVR;
             t.eLang = NET_LOGLANG_ENGLISH;
         },
         "<MainType size=\"1\" name=\"Alarm\"><SubType>Alarm_SdUserDef3</SubType></MainType><Source>NVR</Source>"
         "<Lang>english</Lang></CreateQueryTaskReq>"},
        {"channel, unknown main type and subtype",
         [](TNetLogQueryCond &t) {
             t.eMainType = 0x3;
             t.eSubType = 0x20000003;
             t.nChnId = 5;
             t.dwSourceType = NET_LOGSRC_NVR;
             t.eLang = 0x3;
         },
         "<MainType size=\"1\"/><Source>D5</Source></CreateQueryTaskReq>"},
        {"a source text over the channel",
         [](TNetLogQueryCond &t) {
             t.eSubType = 0x40001000;
             t.nChnId = 5;
             strcpy(t.achSource, Gbk("前门").c_str());
         },
         "<MainType size=\"1\" name=\"All\"><SubType>SysException_MediaStreamLostAll</SubType></MainType>"
         "<Source>前门</Source></CreateQueryTaskReq>"},
        {"every source", [](TNetLogQueryCond &t) { t.dwSourceType = NET_LOGSRC_USER; },
         "<MainType size=\"1\" name=\"All\"><SubType>All_All</SubType></MainType><Source/></CreateQueryTaskReq>"},
        {"two source bits", [](TNetLogQueryCond &t) { t.dwSourceType = NET_LOGSRC_NVR | NET_LOGSRC_CHN; },
         "<MainType size=\"1\" name=\"All\"><SubType>All_All</SubType></MainType></CreateQueryTaskReq>"},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        TNetLogQueryCond tCond = AllTime();
        c.fnSet(tCond);
        ASSERT_TRUE(s_pRec->ClearLog());
        TNetLogQueryTask tTask;
        ASSERT_EQ(NET_OK, NET_CreateSearchLogTask(dwHandle, tCond, &tTask));
        const nlohmann::json tReq = Only(kCreatePath);
        const std::string strReq = Flatten(Request(tReq));
        // Compared from the main type on, since the time part is the same in each case and is
        // checked in the round trip.
        const size_t nAt = strReq.find("<MainType");
        ASSERT_NE(std::string::npos, nAt) << strReq;
        EXPECT_EQ(c.pszMainAndAfter, strReq.substr(nAt));
        EXPECT_TRUE(WellFormed(Body(tReq)));
        // The task is given back in each round so that searches do not pile up in the recorder.
        // Its result is not checked, as other tests cover the destroy call.
        NET_DestroySearchLogTask(dwHandle, tTask.dwTaskId);
    }
}

TEST_F(LogRecorder, CallsThatStopBeforeTheExchange)
{
    const u32 dwHandle = Login();
    TNetLogQueryTask tTask;
    TNetLogQueryCond tCond = AllTime();
    // A real task comes first, so the refusals below cannot be put down to an unknown task id. The
    // log is cleared afterwards to make the final check for no requests meaningful.
    ASSERT_EQ(NET_OK, NET_CreateSearchLogTask(dwHandle, tCond, &tTask));
    ASSERT_TRUE(s_pRec->ClearLog());
    // One record more than a page may hold, so the count of 101 is refused for exceeding the limit
    // and not for lack of room in this buffer.
    std::vector<TNetLogItem> vecPage(101);
    tCond.achEndTime[0] = '\0';
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateSearchLogTask(dwHandle, tCond, &tTask));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateSearchLogTask(dwHandle, AllTime(), nullptr));
    for (u32 dwWanted : {0u, 101u}) {
        u32 dwNum = dwWanted;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSearchLogResult(dwHandle, tTask.dwTaskId, 1, vecPage.data(), &dwNum));
    }
    u32 dwNum = 10;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSearchLogResult(dwHandle, tTask.dwTaskId, 0, vecPage.data(), &dwNum));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSearchLogResult(dwHandle, tTask.dwTaskId, 1, nullptr, &dwNum));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSearchLogResult(dwHandle, tTask.dwTaskId, 1, vecPage.data(), nullptr));
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not let the loop deduce one. Besides null and empty, a path with a line break or the control
    // character 0x7f is refused.
    for (const char *pszPath : {static_cast<const char *>(nullptr), "", "/usb/a\nb.txt", "/usb/\x7f"}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ExportSearchLogResult(dwHandle, tTask.dwTaskId, pszPath));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_WriteOperationLog(dwHandle, ""));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_WriteOperationLog(dwHandle, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());

    // the plain writer sends its type alone; the record form sends even an empty type
    ASSERT_EQ(NET_OK, NET_WriteOperationLog(dwHandle, "Snapshot&Save"));
    EXPECT_EQ("<WriteLogReq><Type>Snapshot&amp;Save</Type></WriteLogReq>", Flatten(Request(Only(kWritePath))));
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetOperationLog tEmpty;
    memset(&tEmpty, 0, sizeof(tEmpty));
    ASSERT_EQ(NET_OK, NET_WriteOperationLogEx(dwHandle, tEmpty));
    EXPECT_EQ("<WriteLogReq><Type/><Detail/></WriteLogReq>", Flatten(Request(Only(kWritePath))));
}

TEST_F(LogRecorder, ExportIsWrittenWholeInsideTheRecordersFolder)
{
    const u32 dwHandle = Login();
    TNetLogQueryCond tCond = AllTime();
    tCond.eMainType = NET_LOGMAIN_SYSEXCEPTION;
    tCond.eSubType = NET_LOGSUB_SYSEXCEPTION_ALL;
    TNetLogQueryTask tTask;
    ASSERT_EQ(NET_OK, NET_CreateSearchLogTask(dwHandle, tCond, &tTask));
    // Of the 230 entries 57 are system exceptions. The number returns below as the line count of
    // the file.
    ASSERT_EQ(57u, tTask.dwTotalNum);
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_ExportSearchLogResult(dwHandle, tTask.dwTaskId, "/usb/logs/<exc>.txt"));
    EXPECT_EQ("<ExportQueryResultReq><TaskID>" + std::to_string(tTask.dwTaskId) +
                  "</TaskID><Path>/usb/logs/&lt;exc&gt;.txt</Path></ExportQueryResultReq>",
              Flatten(Request(Only(kExportPath))));
    // a path that would leave the recorder's folder is refused, and the refusal comes back
    EXPECT_EQ(201, NET_ExportSearchLogResult(dwHandle, tTask.dwTaskId, "../../escape.txt"));
    EXPECT_EQ(ERR_NET_USER_LOG_TASK_ID_UNAVAILABLE, NET_ExportSearchLogResult(dwHandle, 4242, "/usb/x.txt"));
    const nlohmann::json tState = s_pRec->GetState();
    // Three exports were asked for and one is recorded, so the refused ones left no entry. Its
    // path has the brackets back, which shows that the escaping was undone on the recorder's side.
    ASSERT_EQ(1u, tState["log_exports"].size());
    EXPECT_EQ("/usb/logs/<exc>.txt", tState["log_exports"][0]["path"]);
    const std::string strFile = tState["log_exports"][0]["file"];
    std::ifstream tIn(strFile);
    std::string strLine;
    size_t nLines = 0;
    // The whole result is expected in the file, one line per entry and each of the searched kind,
    // with no paging as in the result call.
    while (std::getline(tIn, strLine)) {
        EXPECT_THAT(strLine, HasSubstr("SysException_NetFault"));
        nLines++;
    }
    EXPECT_EQ(57u, nLines);
}

TEST_F(LogRecorder, PageAnswers)
{
    const u32 dwHandle = Login();
    const auto Item = [](const std::string &strInner) { return "<Log>" + strInner + "</Log>"; };
    const std::string strGood = Item("<Time>t</Time><Source>s</Source><Type>y</Type><Detail>d</Detail>");
    const auto Page = [](const std::string &strNum, const std::string &strItems) {
        return std::string(kLogXml) + "<GetQueryResultResp><LogList" + strNum + ">" + strItems +
               "</LogList></GetQueryResultResp>";
    };
    std::string strTwoHundred;
    for (int i = 0; i < 200; i++) {
        strTwoHundred += strGood;
    }
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        u32 dwNum;
        std::function<void(const TNetLogItem *)> fnCheck;
    };
    // The delivered count is the smaller of num and the 50 asked for, and a negative num ends up
    // as 50. It is stored before the entries are read, so the short list fails with 3 in the
    // count. Source and Detail are required, while an entry without Time and Type passes. A list
    // with none of its announced entries passes with the announced count.
    const std::vector<TCase> vecCases = {
        {"200 for 50", Page(" num=\"200\"", strTwoHundred), NET_OK, 50,
         [](const TNetLogItem *pt) { EXPECT_STREQ("d", pt[49].achDetail); }},
        {"fewer than asked", Page(" num=\"2\"", strGood + strGood), NET_OK, 2, nullptr},
        {"negative count", Page(" num=\"-3\"", strTwoHundred), NET_OK, 50, nullptr},
        {"none there", Page(" num=\"5\"", ""), NET_OK, 5, nullptr},
        {"over-long texts",
         Page(" num=\"1\"", Item("<Time>" + std::string(40, 't') + "</Time><Source>" + std::string(300, 's') +
                                 "</Source><Type>" + std::string(80, 'y') + "</Type><Detail>" +
                                 std::string(3000, 'd') + "</Detail>")),
         NET_OK, 1,
         [](const TNetLogItem *pt) {
             // Each text is cut to leave room for its terminator: 31 for the time, 127 for the
             // source, 63 for the type and 1024 for the detail.
             EXPECT_EQ(std::string(31, 't'), pt[0].achTime);
             EXPECT_EQ(std::string(127, 's'), pt[0].achSource);
             EXPECT_EQ(std::string(63, 'y'), pt[0].achType);
             EXPECT_EQ(std::string(1024, 'd'), pt[0].achDetail);
             // The answer has one entry, yet the second record's 0x5A bytes are gone from this
             // field, so clearing reaches beyond the entries delivered.
             EXPECT_EQ(0u, pt[1].dwReserved);
         }},
        {"short list", Page(" num=\"3\"", strGood + strGood), ERR_NET_PARSE_FAILED, 3, nullptr},
        {"no Source", Page(" num=\"1\"", Item("<Detail>d</Detail>")), ERR_NET_PARSE_FAILED, 1, nullptr},
        {"no Detail", Page(" num=\"1\"", Item("<Source>s</Source>")), ERR_NET_PARSE_FAILED, 1, nullptr},
        {"no list", std::string(kLogXml) + "<GetQueryResultResp/>", ERR_NET_PARSE_FAILED, 50, nullptr},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kResultPath, c.strBody, "GetQueryResultReq");
        std::vector<TNetLogItem> vecPage(50);
        memset(vecPage.data(), 0x5A, vecPage.size() * sizeof(TNetLogItem));
        u32 dwNum = 50;
        // The task id 1 was not created by this test; the queued answer is returned for the path,
        // so only the page size matters here.
        ASSERT_EQ(c.nRet, NET_GetSearchLogResult(dwHandle, 1, 1, vecPage.data(), &dwNum));
        EXPECT_EQ(c.dwNum, dwNum);
        if (c.fnCheck) {
            c.fnCheck(vecPage.data());
        }
    }
    // texts that are no UTF-8 go through the core's conversion and stay within their fields
    AnswerBytes(kResultPath, "GetQueryResultReq", Page(" num=\"1\"", Item("<Source>\xff\xfe" + std::string(200, 's') +
                                                     "</Source><Detail>\xc3\x28</Detail>")));
    std::vector<TNetLogItem> vecPage(1);
    u32 dwNum = 1;
    ASSERT_EQ(NET_OK, NET_GetSearchLogResult(dwHandle, 1, 1, vecPage.data(), &dwNum));
    EXPECT_EQ(127u, strlen(vecPage[0].achSource));
    EXPECT_EQ(2u, strlen(vecPage[0].achDetail));
    EXPECT_EQ('(', vecPage[0].achDetail[1]);
}

// ---- health, recent log, states ----------------------------------------------------------------

TEST_F(LogRecorder, HealthRecords)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    TNetHealthInfo tInfo;
    memset(&tInfo, 0x5A, sizeof(tInfo));
    ASSERT_EQ(NET_OK, NET_GetHealthState(dwHandle, NET_HEALTH_TWO_MONTH, &tInfo));
    EXPECT_EQ("<GetHealthInfoReq><TimeType>two_month</TimeType></GetHealthInfoReq>", Flatten(Request(Only(kHealthPath))));
    ASSERT_EQ(5, tInfo.nNum);
    EXPECT_EQ(static_cast<u32>(NET_HEALTH_POWER_OFF), tInfo.atItem[0].eRecordType);
    EXPECT_EQ(2, tInfo.atItem[0].nRecordNum);
    EXPECT_EQ(static_cast<u32>(NET_HEALTH_REBOOT), tInfo.atItem[4].eRecordType);
    EXPECT_EQ(4, tInfo.atItem[4].nRecordNum);
    ASSERT_TRUE(s_pRec->ClearLog());
    // The value 4 has no word, so the period is left out of the request instead of being refused.
    // Both spellings of an empty element are accepted.
    ASSERT_EQ(NET_OK, NET_GetHealthState(dwHandle, 4, &tInfo));
    EXPECT_THAT(Flatten(Request(Only(kHealthPath))), testing::AnyOf("<GetHealthInfoReq/>", "<GetHealthInfoReq></GetHealthInfoReq>"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetHealthState(dwHandle, 1, nullptr));

    TNetHealthDetailCond tCond = {NET_HEALTH_TWO_MONTH, NET_HEALTH_NET_ABNORMAL, 1, 30};
    auto ptList = Marked<TNetHealthDetailList>();
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetHealthStateDetail(dwHandle, tCond, ptList.get()));
    EXPECT_EQ("<GetHealthDetailsReq><TimeType>two_month</TimeType><RecordType>net_abnormal</RecordType>"
              "<StartIndex>1</StartIndex><NeedNum>30</NeedNum></GetHealthDetailsReq>",
              Flatten(Request(Only(kDetailsPath))));
    ASSERT_EQ(3, ptList->nNum);
    EXPECT_STREQ("NVR", ptList->atDetail[0].achSrc);
    EXPECT_EQ(static_cast<u32>(NET_HEALTH_NET_ABNORMAL), ptList->atDetail[0].eType);
    EXPECT_EQ(Gbk("网口 1 断开"), ptList->atDetail[0].achDescription);
    EXPECT_STREQ("2026-12-01 10:00:00", ptList->atDetail[0].achTime);
    tCond.eRecordType = 0x3;  // two kinds: no word
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetHealthStateDetail(dwHandle, tCond, ptList.get()));
    EXPECT_EQ("<GetHealthDetailsReq><TimeType>two_month</TimeType><StartIndex>1</StartIndex><NeedNum>30</NeedNum>"
              "</GetHealthDetailsReq>",
              Flatten(Request(Only(kDetailsPath))));
    // Without the record type in the request the recorder does not filter by kind, and the count
    // rises from 3 to 5.
    EXPECT_EQ(5, ptList->nNum);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetHealthStateDetail(dwHandle, tCond, nullptr));

    const std::string strLog = cLog.Text();
    const std::string strHandle = std::to_string(dwHandle);
    // Three calls of each function but two end lines: the call with a null record writes its start
    // line and is refused before the end line. Both functions keep this pattern.
    EXPECT_EQ(3u, Count(strLog, "[NET_GetHealthState] start, dwHandle = " + strHandle + " \n"));
    EXPECT_EQ(2u, Count(strLog, "[NET_GetHealthState] end, nRet = 0 \n"));
    EXPECT_EQ(3u, Count(strLog, "[NET_GetHealthStateDetail] start, dwHandle = " + strHandle + " \n"));
    EXPECT_EQ(2u, Count(strLog, "[NET_GetHealthStateDetail] end, nRet = 0 \n"));
}

TEST_F(LogRecorder, HealthAnswers)
{
    const u32 dwHandle = Login();
    const auto Info = [](const std::string &strList) {
        return std::string(kLogXml) + "<GetHealthInfoResp>" + strList + "</GetHealthInfoResp>";
    };
    // Eight elements in all, of which five fit. The second, without an attribute, is skipped; the
    // Other element counts as an unknown kind with its number 9, so the five are power_off, Other
    // and three reboots. A reboot without RecordNum gets 0.
    std::string strSeven = "<HealthInfo type=\"power_off\"><RecordNum>3</RecordNum></HealthInfo><HealthInfo/>"
                           "<Other kind=\"sleepy\"><RecordNum>9</RecordNum></Other>";
    for (int i = 0; i < 5; i++) {
        strSeven += "<HealthInfo type=\"reboot\"/>";
    }
    Answer(kHealthPath, Info("<HealthInfoList>" + strSeven + "</HealthInfoList>"), "GetHealthInfoReq");
    TNetHealthInfo tInfo;
    memset(&tInfo, 0x5A, sizeof(tInfo));
    ASSERT_EQ(NET_OK, NET_GetHealthState(dwHandle, 1, &tInfo));
    ASSERT_EQ(5, tInfo.nNum);
    EXPECT_EQ(3, tInfo.atItem[0].nRecordNum);
    EXPECT_EQ(0u, tInfo.atItem[1].eRecordType);  // an unknown kind counts
    EXPECT_EQ(9, tInfo.atItem[1].nRecordNum);
    EXPECT_EQ(static_cast<u32>(NET_HEALTH_REBOOT), tInfo.atItem[4].eRecordType);
    EXPECT_EQ(0, tInfo.atItem[4].nRecordNum);
    // Without a HealthInfo element the list counts as empty and the call succeeds, although Other
    // was counted when it stood behind HealthInfo entries. A missing list, by contrast, is a parse
    // failure.
    Answer(kHealthPath, Info("<HealthInfoList><Other type=\"reboot\"/></HealthInfoList>"), "GetHealthInfoReq");
    ASSERT_EQ(NET_OK, NET_GetHealthState(dwHandle, 1, &tInfo));
    EXPECT_EQ(0, tInfo.nNum);
    Answer(kHealthPath, Info(""), "GetHealthInfoReq");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetHealthState(dwHandle, 1, &tInfo));

    const auto Detail = [](const std::string &strInner) { return "<HealthDetails>" + strInner + "</HealthDetails>"; };
    const std::string strGood = Detail("<Src>s</Src><Type>shutdown</Type><Description>d</Description><Time>t</Time>");
    const auto Details = [](const std::string &strNum, const std::string &strItems) {
        return std::string(kLogXml) + "<GetHealthDetailsResp><HealthDetailsList" + strNum + ">" + strItems +
               "</HealthDetailsList></GetHealthDetailsResp>";
    };
    std::string strForty;
    for (int i = 0; i < 40; i++) {
        strForty += strGood;
    }
    // Forty entries are cut to 30. Three announced with two present fails, with the 3 already
    // stored. Src and Description are required, an unknown type is not a failure, and a list
    // without num is taken as 0 entries even though one is there.
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        s32 nNum;
    } atCases[] = {
        {"forty", Details(" num=\"40\"", strForty), NET_OK, 30},
        {"three announced, two there", Details(" num=\"3\"", strGood + strGood), ERR_NET_PARSE_FAILED, 3},
        {"no Src", Details(" num=\"1\"", Detail("<Type>reboot</Type><Description>d</Description>")),
         ERR_NET_PARSE_FAILED, 1},
        {"no Description", Details(" num=\"1\"", Detail("<Src>s</Src><Type>reboot</Type>")), ERR_NET_PARSE_FAILED, 1},
        {"no num", Details("", strGood), NET_OK, 0},
        {"over-long texts",
         Details(" num=\"1\"", Detail("<Src>" + std::string(500, 's') + "</Src><Type>nap</Type><Description>" +
                                      std::string(900, 'd') + "</Description><Time>" + std::string(50, 't') +
                                      "</Time>")),
         NET_OK, 1},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kDetailsPath, c.strBody, "GetHealthDetailsReq");
        auto ptList = Marked<TNetHealthDetailList>();
        ASSERT_EQ(c.nRet, NET_GetHealthStateDetail(dwHandle, TNetHealthDetailCond{1, 1, 1, 30}, ptList.get()));
        EXPECT_EQ(c.nNum, ptList->nNum);
        // Of the cases, only the over-long one succeeds with a count of one, so this condition
        // selects it without a separate flag. Its texts are cut to 127, 512 and 31, and the
        // unknown type "nap" becomes 0.
        if (c.nRet == NET_OK && c.nNum == 1) {
            EXPECT_EQ(std::string(127, 's'), ptList->atDetail[0].achSrc);
            EXPECT_EQ(0u, ptList->atDetail[0].eType);
            EXPECT_EQ(std::string(512, 'd'), ptList->atDetail[0].achDescription);
            EXPECT_EQ(std::string(31, 't'), ptList->atDetail[0].achTime);
        }
    }
}

TEST_F(LogRecorder, RecentLogAndStates)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    auto ptList = Marked<TNetRealLogList>();
    // The caller gives two time stamps, the end being 1765958400 + 300 = 1765958700. The LogParam
    // list of five kinds in the request is not taken from the condition, which has no field for it
    // in this initialiser.
    ASSERT_EQ(NET_OK, NET_GetRealLog(dwHandle, TNetRealLogCond{1765958400u, 1765958400u + 300}, ptList.get()));
    EXPECT_EQ("<GetRecentLogReq><BeginTimeStamp>1765958400</BeginTimeStamp><EndTimeStamp>1765958700</EndTimeStamp>"
              "<LogParam>UserOp,SysExp,NvrAlm,DevAlm,SysInfo</LogParam></GetRecentLogReq>",
              Flatten(Request(Only(kRecentPath))));
    ASSERT_EQ(6, ptList->wLogNum);
    EXPECT_EQ(1765958460u, ptList->atLog[1].dwTimeStamp);
    EXPECT_EQ(static_cast<u32>(NET_REALLOG_SYSEXP), ptList->atLog[1].eMainType);
    EXPECT_STREQ("NetFault", ptList->atLog[1].achType);
    EXPECT_EQ(static_cast<u32>(NET_REALLOG_ALLALARM), ptList->atLog[5].eMainType);

    TNetRealLogDetailCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    // Time stamp and type are those of entry 1 of the list just read; together they name the entry
    // whose detail is wanted, since this request carries no id.
    tCond.dwTimeStamp = 1765958460u;
    strcpy(tCond.achType, "NetFault");
    tCond.eLang = NET_LOGLANG_KOREAN;
    auto ptDetail = Marked<TNetRealLogDetail>();
    ASSERT_EQ(NET_OK, NET_GetRealLogDetail(dwHandle, tCond, ptDetail.get()));
    EXPECT_EQ("<GetRecentLogDetailReq><TimeStamp>1765958460</TimeStamp><Type>NetFault</Type><Lang>korean</Lang>"
              "</GetRecentLogDetailReq>",
              Flatten(Request(Only(kRecentDetailPath))));
    EXPECT_STREQ("recent entry 1", ptDetail->achDetail);
    EXPECT_STREQ("NVR", ptDetail->achSource);
    EXPECT_STREQ("2026-12-17 08:01:00", ptDetail->achTime);

    auto ptStates = Marked<TNetRealStateList>();
    ASSERT_EQ(NET_OK, NET_GetRealState(dwHandle, ptStates.get()));
    EXPECT_EQ("", Request(Only(kStatusPath)));
    ASSERT_EQ(3, ptStates->wRealStateNum);
    EXPECT_STREQ("net_online", ptStates->aachStatus[2]);
    // The record was full of 0x5A, so an empty text behind the three states shows that unused
    // places are cleared.
    EXPECT_STREQ("", ptStates->aachStatus[3]);

    // answers: counts above the records are logged and cut
    std::string strLogs;
    // The time stamp of each entry is its index, so reading 99 from the last of the 100 kept
    // records shows that the first hundred were taken and in order.
    for (int i = 0; i < 120; i++) {
        strLogs += "<Log><TimeStamp>" + std::to_string(i) + "</TimeStamp><MainType>AllAlarm</MainType></Log>";
    }
    Answer(kRecentPath,
           std::string(kLogXml) + "<GetRecentLogResp><LogList num=\"120\">" + strLogs + "</LogList></GetRecentLogResp>",
           "GetRecentLogReq");
    ASSERT_EQ(NET_OK, NET_GetRealLog(dwHandle, TNetRealLogCond{0, 1}, ptList.get()));
    EXPECT_EQ(100, ptList->wLogNum);
    EXPECT_EQ(99u, ptList->atLog[99].dwTimeStamp);
    EXPECT_EQ(0x24000000u, ptList->atLog[99].eMainType);
    // The entry is there but lacks TimeStamp and MainType, so the call fails instead of returning
    // a record with zeros.
    Answer(kRecentPath,
           std::string(kLogXml) + "<GetRecentLogResp><LogList num=\"1\"><Log><Type>x</Type></Log></LogList>"
                                  "</GetRecentLogResp>",
           "GetRecentLogReq");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetRealLog(dwHandle, TNetRealLogCond{0, 1}, ptList.get()));

    // the answer's buffer is 1 KiB: short names but one
    std::string strStates = "<Status type=\"" + std::string(40, 'x') + "\"/>";
    // The first name is the long one, so index i holds "s" followed by i from 1 on, and with 15
    // places the last kept is s14. The name of 40 characters is cut to 31 plus the terminator.
    for (int i = 1; i < 20; i++) {
        strStates += "<Status type=\"s" + std::to_string(i) + "\"/>";
    }
    Answer(kStatusPath, std::string(kLogXml) + "<GetSysStatusResp><StatusList num=\"20\">" + strStates +
                            "</StatusList></GetSysStatusResp>");
    ASSERT_EQ(NET_OK, NET_GetRealState(dwHandle, ptStates.get()));
    EXPECT_EQ(15, ptStates->wRealStateNum);
    EXPECT_EQ(std::string(31, 'x'), ptStates->aachStatus[0]);
    EXPECT_STREQ("s14", ptStates->aachStatus[14]);
    // Two states are announced but a single one without a type is present, which must end in a
    // parse failure.
    Answer(kStatusPath, std::string(kLogXml) + "<GetSysStatusResp><StatusList num=\"2\"><Status/></StatusList>"
                                               "</GetSysStatusResp>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetRealState(dwHandle, ptStates.get()));
    // An answer with Detail alone is not enough; the call reports a parse failure instead of
    // handing back a half-filled record as a success.
    Answer(kRecentDetailPath,
           std::string(kLogXml) + "<GetRecentLogDetailResp><Detail>d</Detail></GetRecentLogDetailResp>",
           "GetRecentLogDetailReq");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetRealLogDetail(dwHandle, tCond, ptDetail.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRealLog(dwHandle, TNetRealLogCond{0, 1}, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRealLogDetail(dwHandle, tCond, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRealState(dwHandle, nullptr));

    const std::string strLog = cLog.Text();
    // The logged numbers are the announced 120 and 20, not the 100 and 15 delivered, so the line
    // is written from the answer's count before it is cut. This leaves a trace of entries that did
    // not fit.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetRealLog - ParseXml] wLogNum=120\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetRealState - ParseXml] wRealStateNum=20\n"));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetRealLog] begin")));
}

}  // namespace
