// The analysis capability queries through NET_ against the demo recorder:
// what each asks (read back by Python's ElementTree from the recorder's log),
// what it reads, its log lines, and the frame's refusals, recorder codes,
// redirects and dropped answers with the pool checked after each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "api/analysis/aicapxml.h"
#include "api/frame/apicall.h"
#include "core/memory/memmgr.h"
#include "netsdkanalysis.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Five of the queries below share this first path and differ only in the one element under
// NeedMask, so the path alone doesn't tell their requests apart. The log is therefore cleared
// before each call, and the outline of the body decides.
const char kAisCap[] = "/nvrcgi/ais/GetNvrAisCap";
const char kAisChnCap[] = "/nvrcgi/ais/GetNvrAisChnCap";
const char kAiuCap[] = "/nvrcgi/aiu/GetNvrAiuCap";

// The request as Python's ElementTree reads it: "path=text" per element below contentroot, the session's block
// left out.
std::string EtOutline(const std::string &strBody)
{
    // The program sits in single quotes for the shell, so its own strings use double quotes only.
    // For a root holding A with a child B of text 1 it prints "contentroot=", "A=", "A/B=1", one
    // per line. Text is stripped, so the request's indentation doesn't show. A body that doesn't
    // parse stops Python before its first print, which leaves nothing to match.
    return RunWithInput(
        "python3 -c 'import sys, xml.etree.ElementTree as E\n"
        "def walk(n, p):\n"
        "    for c in n:\n"
        "        if c.tag == \"authenticationinfo\": continue\n"
        "        q = p + \"/\" + c.tag if p else c.tag\n"
        "        print(q + \"=\" + (c.text or \"\").strip())\n"
        "        walk(c, q)\n"
        "r = E.fromstring(sys.stdin.read())\n"
        "print(r.tag + \"=\")\n"
        "walk(r, \"\")'",
        strBody);
}

// Free buffers of a size class, measured by taking them all.
size_t FreeBuffersOf(u32 dwSize)
{
    // Alloc returns null once the class is used up, so the number of buffers taken until then is
    // the number that was free. While this runs the class is empty for other threads too.
    std::vector<char *> v;
    for (char *p = CMemMgr::GetInstance()->Alloc(dwSize); p != nullptr; p = CMemMgr::GetInstance()->Alloc(dwSize)) {
        v.push_back(p);
    }
    // All buffers go back under the size they were taken with. Otherwise the measurement itself
    // would lower the next count.
    for (char *p : v) {
        CMemMgr::GetInstance()->Free(p, dwSize);
    }
    return v.size();
}

// The pool's free count settles back to nWant (a session's own thread may hold a buffer for a moment).
bool PoolBackTo(u32 dwSize, size_t nWant)
{
    // Tries up to 100 times with 10 ms between tries, so a buffer that is really lost costs about
    // a second before the failure. The comparison is exact: a count above nWant fails just like
    // one below it.
    for (int i = 0; i < 100; i++) {
        if (FreeBuffersOf(dwSize) == nWant) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// A record filled with a byte pattern shows what a call wrote: a u32 that was left alone still
// reads 0x5A5A5A5A. T must be a plain record, because memset overwrites the whole object.
template <class T>
T Dirty()
{
    T t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

// Compares every byte of the record with a fresh pattern, so it also fails for a call that merely
// cleared the record and read nothing into it.
template <class T>
bool Untouched(const T &t)
{
    const T tWant = Dirty<T>();
    return memcmp(&t, &tWant, sizeof(t)) == 0;
}

// The fixture adds one thing to CSdkCallSuite: running a call with stdout captured, so that a test
// can check the return code and the log lines of the same call together.
class AiCapRecorder : public CSdkCallSuite
{
protected:
    // What the call returned and logged up to nLevel.
    static int Logged(const std::function<int()> &fnCall, std::string *pstrLog, int nLevel = 4)
    {
        // lines pass the module's forward level first (forwarding itself is off in tests)
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->nForwardLevel = nLevel;
        // Both levels are set on every use, so a call's log doesn't depend on the level an earlier
        // Logged call chose.
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->nStdoutLevel = nLevel;
        // The capture surrounds the call alone. Googletest allows one stdout capture at a time, so
        // fnCall must not start its own.
        CaptureStdout();
        const int nRet = fnCall();
        *pstrLog = GetCapturedStdout();
        return nRet;
    }
};

TEST_F(AiCapRecorder, QueriesAskOneGroupAndReadTheRecorder)
{
    const u32 dwHandle = Login();
    // The record types differ from query to query, so each row's lambda owns its record, checks
    // the fields itself and hands back only the return code. strOutline holds what is expected
    // below contentroot; the loop puts the root's line in front.
    struct {
        const char *pszName;
        const char *pszPath;
        std::string strOutline;
        std::function<int(u32)> fnCall;
    } const atCases[] = {
        {"NET_GetAlgEngineCap", kAisCap, "GetNvrAisCapReq=\nGetNvrAisCapReq/NeedMask=\nGetNvrAisCapReq/NeedMask/AlgEngine=true\n",
         [](u32 h) {
             TNetAlgEngineCap t = {0, 0, 0};
             const int nRet = NET_GetAlgEngineCap(h, &t);
             EXPECT_EQ(1u, t.bAlgDownload);
             EXPECT_EQ(7u, t.dwAlgType);
             EXPECT_EQ(2048u, t.dwAlgTotalSize);
             return nRet;
         }},
        {"NET_GetAiProcessCap", kAisCap, "GetNvrAisCapReq=\nGetNvrAisCapReq/NeedMask=\nGetNvrAisCapReq/NeedMask/Process=true\n",
         [](u32 h) {
             TNetAiProcessCap t;
             memset(&t, 0, sizeof(t));
             const int nRet = NET_GetAiProcessCap(h, &t);
             EXPECT_EQ(8, t.nFaceMaxNum);
             EXPECT_EQ(4, t.nCarMaxNum);
             EXPECT_EQ(2, t.nPersonMaxNum);
             // The detection types arrive as one mask: the three kinds whose maximum numbers are
             // checked above must all be set in it.
             EXPECT_EQ(static_cast<u32>(ALGTYPE_FACE | ALGTYPE_CAR | ALGTYPE_PERSON), t.dwDetectType);
             // The upload part is nested: two algorithm entries, the first with three upload
             // types, and each upload type carrying a mask of picture kinds. Entries 1 and 2 are
             // checked with two flags each, so a reader that kept only the last word would fail.
             const TNetUploadAlgType &tFace = t.tAiProcessUpload.atUploadAlgType[0];
             EXPECT_EQ(2, t.tAiProcessUpload.nAlgTypeNum);
             EXPECT_EQ(3, tFace.nNum);
             EXPECT_EQ(static_cast<u32>(UPLOADPIC_SMALL | UPLOADPIC_BACKGROUND), tFace.atUploadType[1].dwUploadPicType);
             EXPECT_EQ(static_cast<u32>(UPLOADPIC_SMALL | UPLOADPIC_SMALL_GPS), tFace.atUploadType[2].dwUploadPicType);
             EXPECT_EQ(static_cast<u32>(UPLOADPIC_BODY | UPLOADPIC_ALL),
                       t.tAiProcessUpload.atUploadAlgType[1].atUploadType[0].dwUploadPicType);
             EXPECT_EQ(1920, t.nDetectAreaWidthMax);
             EXPECT_EQ(3600, t.nAlarmDedupIntervalMax);
             EXPECT_EQ(2, t.nAlarmLinkUploadNum);
             return nRet;
         }},
        {"NET_GetNvrVAPDataCap", kAisCap, "GetNvrAisCapReq=\nGetNvrAisCapReq/NeedMask=\nGetNvrAisCapReq/NeedMask/VAPData=true\n",
         [](u32 h) {
             TNetNvrVAPDataCap t;
             memset(&t, 0, sizeof(t));
             const int nRet = NET_GetNvrVAPDataCap(h, &t);
             EXPECT_EQ(2, t.nUploadCapNum);
             EXPECT_EQ(static_cast<u32>(UPLOADDATA_MDPIC | UPLOADDATA_CARPIC | UPLOADDATA_PIC),
                       t.atUploadCap[0].dwDataType);
             EXPECT_EQ(UPLOADTYPE_FTP, t.atUploadCap[1].eUploadType);
             return nRet;
         }},
        {"NET_GetSearchCap", kAisCap, "GetNvrAisCapReq=\nGetNvrAisCapReq/NeedMask=\nGetNvrAisCapReq/NeedMask/Search=true\n",
         [](u32 h) {
             TNetSearchCap t = {0};
             const int nRet = NET_GetSearchCap(h, &t);
             EXPECT_EQ(31u, t.dwSearchType);
             return nRet;
         }},
        {"NET_GetCtrlLibCap", kAisCap, "GetNvrAisCapReq=\nGetNvrAisCapReq/NeedMask=\nGetNvrAisCapReq/NeedMask/CtrlLib=true\n",
         [](u32 h) {
             TNetCtrlLibCap t = {0, 0, 0, 0, 0};
             const int nRet = NET_GetCtrlLibCap(h, &t);
             EXPECT_EQ(16, t.nMaxCtrlLibNum);
             EXPECT_EQ(15u, t.dwIdType);
             EXPECT_EQ(50000u, t.dwMemNum);
             return nRet;
         }},
        {"NET_GetAisChnCap", kAisChnCap, "GetNvrAisChnCapReq=\nGetNvrAisChnCapReq/NvrChnIDs=2\n",
         [](u32 h) {
             // This record is input as well as output: nChnId 2 is what becomes NvrChnIDs=2 in the
             // expected request.
             TNetAisChnCap t = {2, 0, 1, 0, 0, 0};
             const int nRet = NET_GetAisChnCap(h, &t);
             EXPECT_EQ(2, t.nChnId);
             EXPECT_EQ(1u, t.bEvtData);
             EXPECT_EQ(0u, t.bAudData);
             EXPECT_EQ(1u, t.bModChnIntell);
             return nRet;
         }},
        {"NET_GetNvrAiuCap", kAiuCap, "",
         [](u32 h) {
             TNetNvrAiuCap t;
             memset(&t, 0, sizeof(t));
             // The count starts at 12 and must come back as 2, so it has to be set from the answer
             // and not added to what the caller passed. This query has no element of its own in
             // the request, hence the empty outline in its row.
             t.nUploadCapNum = 12;
             const int nRet = NET_GetNvrAiuCap(h, &t);
             EXPECT_EQ(16, t.nAlgMaxChnNum);
             EXPECT_EQ(1u, t.bRcvFacePic);
             EXPECT_EQ(2, t.nUploadCapNum);
             EXPECT_EQ(static_cast<u32>(UPLOADDATA_PIC | UPLOADDATA_VID), t.atUploadCap[0].dwDataType);
             return nRet;
         }},
    };
    for (const auto &c : atCases) {
        // Without this, the requests of earlier rows with the same path would still be in the log
        // when Only looks for this one.
        ASSERT_TRUE(s_pRec->ClearLog());
        std::string strLog;
        EXPECT_EQ(NET_OK, Logged([&] { return c.fnCall(dwHandle); }, &strLog)) << c.pszName;
        const nlohmann::json tReq = Only(c.pszPath);
        EXPECT_TRUE(WellFormed(Body(tReq))) << c.pszName;
        EXPECT_EQ("contentroot=\n" + c.strOutline, EtOutline(Body(tReq))) << c.pszName;
        const std::string strName = c.pszName;
        // The capability query for the analysis units writes no line under its own name even at
        // level 4, while the six others write a begin and an end line.
        if (strName == "NET_GetNvrAiuCap") {
            EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetNvrAiuCap]"))) << strLog;
        } else {
            EXPECT_THAT(strLog, HasSubstr("[" + strName + "] begin, dwHandle=" + std::to_string(dwHandle)));
            EXPECT_THAT(strLog, HasSubstr("[" + strName + "] end, nRet=0"));
        }
    }
    // the begin and end lines are level 4: a level-2 log leaves them out
    TNetSearchCap tSearch = {0};
    std::string strLog;
    EXPECT_EQ(NET_OK, Logged([&] { return NET_GetSearchCap(dwHandle, &tSearch); }, &strLog, 2));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetSearchCap]")));
}

TEST_F(AiCapRecorder, RecorderAnswersSteerTheEdgeCases)
{
    const u32 dwHandle = Login();
    ASSERT_TRUE(s_pRec->SetState(
        {{"analysis", {{"caps", {{"Search", "<Search><SearchType>person ,car_snap</SearchType></Search>"}}}}}}));
    // The starting bits 0xF0000000 must be gone after the call: this query builds its mask anew,
    // unlike the control library query further down.
    TNetSearchCap tSearch = {0xF0000000u};
    ASSERT_EQ(NET_OK, NET_GetSearchCap(dwHandle, &tSearch));
    EXPECT_EQ(static_cast<u32>(SEARCHTYPE_CAR_SNAP), tSearch.dwSearchType);  // reset, and the blank spoils "person"

    // Twenty entries are answered and 16 are expected, so the surplus is dropped and the call
    // still succeeds.
    std::string strCaps;
    for (int i = 0; i < 20; i++) {
        strCaps += "<Cap type=\"pad\">vid</Cap>";
    }
    ASSERT_TRUE(s_pRec->SetState({{"analysis", {{"aiu", "<SupRcvPic/><AiuUploadCaps>" + strCaps + "</AiuUploadCaps>"}}}}));
    TNetNvrAiuCap tAiu;
    memset(&tAiu, 0, sizeof(tAiu));
    ASSERT_EQ(NET_OK, NET_GetNvrAiuCap(dwHandle, &tAiu));
    EXPECT_EQ(16, tAiu.nUploadCapNum);

    // stale bits of the caller survive a successful call
    TNetCtrlLibCap tLib = {0, 0, 0x10000u, 0x10000u, 0};
    ASSERT_EQ(NET_OK, NET_GetCtrlLibCap(dwHandle, &tLib));
    // The recorder's types are ORed into dwLibType as it came in, so 0x10000 stands beside the
    // face and car bits. A caller who wants the recorder's types alone has to pass 0.
    EXPECT_EQ(0x10000u | CTRLLIBTYPE_FACE | CTRLLIBTYPE_CAR, tLib.dwLibType);

    // an unknown channel is the recorder's refusal, passed on; the record keeps its values
    TNetAisChnCap tChn = Dirty<TNetAisChnCap>();
    tChn.nChnId = 999;
    EXPECT_EQ(201, NET_GetAisChnCap(dwHandle, &tChn));
    EXPECT_EQ(0x5A5A5A5Au, tChn.bEvtData);
}

TEST_F(AiCapRecorder, RefusalsBeforeTheSessionSendNothing)
{
    const u32 dwHandle = Login();
    // Measured after the login, so that whatever the session itself holds is already part of the
    // baseline.
    const size_t nFree = FreeBuffersOf(MEMTYPE_4K);
    // The second row has both faults and expects the parameter error, which fixes the order: the
    // record is checked before the handle is looked up.
    struct {
        const char *pszName;
        u32 dwHandle;
        bool bRecord;
        int nRet;
    } const atCases[] = {
        {"null record", dwHandle, false, ERR_NET_INVALID_PARAM},
        {"null record, unknown handle", dwHandle + 1000, false, ERR_NET_INVALID_PARAM},
        {"unknown handle", dwHandle + 1000, true, ERR_NET_INVALID_HANDLE},
    };
    for (const auto &c : atCases) {
        ASSERT_TRUE(s_pRec->ClearLog());
        TNetAiProcessCap t = Dirty<TNetAiProcessCap>();
        std::string strLog;
        EXPECT_EQ(c.nRet, Logged([&] { return NET_GetAiProcessCap(c.dwHandle, c.bRecord ? &t : nullptr); }, &strLog))
            << c.pszName;
        EXPECT_TRUE(s_pRec->Requests().empty()) << c.pszName;
        // The begin line is written before the checks and the end line only after a request was
        // tried. A refused call therefore leaves a begin without an end.
        EXPECT_THAT(strLog, HasSubstr("[NET_GetAiProcessCap] begin, dwHandle=" + std::to_string(c.dwHandle)));
        EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetAiProcessCap] end"))) << c.pszName;
        EXPECT_TRUE(Untouched(t)) << c.pszName;
        EXPECT_TRUE(PoolBackTo(MEMTYPE_4K, nFree)) << c.pszName;
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrAiuCap(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetAisChnCap(dwHandle, nullptr));
}

TEST_F(AiCapRecorder, ExhaustedClassAndOverfullRequestSendNothing)
{
    const u32 dwHandle = Login();
    const size_t nFree = FreeBuffersOf(MEMTYPE_4K);
    std::vector<char *> vHeld;
    // Taking every 4K buffer makes the call's own allocation fail, which must happen before
    // anything is sent.
    for (char *p = CMemMgr::GetInstance()->Alloc(MEMTYPE_4K); p != nullptr; p = CMemMgr::GetInstance()->Alloc(MEMTYPE_4K)) {
        vHeld.push_back(p);
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetAiProcessCap t = Dirty<TNetAiProcessCap>();
    std::string strLog;
    EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, Logged([&] { return NET_GetAiProcessCap(dwHandle, &t); }, &strLog));
    // The buffers go back before the pool is compared, and before the second half, which would
    // otherwise end in the allocation error again and never reach its builder.
    for (char *p : vHeld) {
        CMemMgr::GetInstance()->Free(p, MEMTYPE_4K);
    }
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_THAT(strLog, HasSubstr("[NET_GetAiProcessCap] begin"));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetAiProcessCap] end")));
    EXPECT_TRUE(Untouched(t));
    EXPECT_TRUE(PoolBackTo(MEMTYPE_4K, nFree));

    // a request exactly as long as its buffer leaves no room for the terminator: 6013, nothing sent
    std::vector<char> vProbe(MEMTYPE_4K);
    // The builder succeeds with a full-sized buffer, so the failure provoked below comes from the
    // length and not from the request's content.
    ASSERT_EQ(1, BuildXmlGetNvrAisCap(kOpGetAiProcessCap, "<authenticationinfo/>", vProbe.data(), MEMTYPE_4K, "Process"));
    int nExact = 0;
    // The length depends on the session's block, which is known only inside the call. So the
    // request is first built in a full buffer and measured, then built again with exactly that
    // length as the size: n characters need n + 1 bytes, and the second build fails. The length
    // offered by the frame is ignored.
    auto fnExact = [&](const char *pszAuth, char *pszBuf, int) {
        std::vector<char> vFull(MEMTYPE_4K);
        if (!BuildXmlGetNvrAisCap(kOpGetAiProcessCap, pszAuth, vFull.data(), MEMTYPE_4K, "Process")) {
            return 0;
        }
        nExact = static_cast<int>(strlen(vFull.data()));
        return BuildXmlGetNvrAisCap(kOpGetAiProcessCap, pszAuth, pszBuf, nExact, "Process");
    };
    auto fnParse = [&](char *pszAnswer) { return ParseXmlAiProcessCap(pszAnswer, &t); };
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, CApiCall("NET_GetAiProcessCap", dwHandle).Get(kOpGetAiProcessCap, fnExact, fnParse));
    // If the first build inside fnExact had failed, nExact would still be 0 and the same error
    // code would come from the wrong cause. This check rules that out.
    EXPECT_GT(nExact, 0);
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_TRUE(Untouched(t));
    EXPECT_TRUE(PoolBackTo(MEMTYPE_4K, nFree));
}

TEST_F(AiCapRecorder, RecorderCodesRedirectsAndDroppedAnswersLeaveTheRecord)
{
    const u32 dwHandle = Login();
    const size_t nFree = FreeBuffersOf(MEMTYPE_4K);
    // The redirect leads back to the recorder's own port, and the call must still report 302 to
    // the caller instead of an answer from there.
    const std::string strTo = "http://127.0.0.1:" + std::to_string(s_pRec->Port()) + "/elsewhere";
    // Each row arranges its fault in fnSetUp, which the loop runs just before the call. The
    // misbehaviours are limited to one use, and the rows that install an answer come last, so no
    // earlier row runs under such an answer.
    struct {
        const char *pszName;
        std::function<void()> fnSetUp;
        int nRet;
    } const atCases[] = {
        {"statuscode 7", [] { s_pRec->Misbehave(kAisCap, "statuscode", {{"code", 7}, {"times", 1}}); }, 7},
        {"statuscode 9", [] { s_pRec->Misbehave(kAisCap, "statuscode", {{"code", 9}, {"times", 1}}); }, 9},
        {"statuscode 201", [] { s_pRec->Misbehave(kAisCap, "statuscode", {{"code", 201}, {"times", 1}}); }, 201},
        {"redirect", [&] { s_pRec->Misbehave(kAisCap, "redirect", {{"location", strTo}, {"times", 1}}); }, 302},
        {"answer dropped", [] { s_pRec->Misbehave(kAisCap, "close_early", {{"times", 1}}); }, ERR_NET_CONNECT_CLOSED},
        // answers of the test's own stay until the test ends: the later one wins
        {"statuscode 0 alone: no answer root",
         [] {
             Answer(kAisCap, "<?xml version=\"1.0\"?>\n<responsestatus><statuscode>0</statuscode></responsestatus>\n",
                    "GetNvrAisCapReq");
         },
         ERR_NET_PARSE_FAILED},
        {"not xml", [] { Answer(kAisCap, "this is no document", "GetNvrAisCapReq"); }, ERR_NET_PARSE_FAILED},
    };
    for (const auto &c : atCases) {
        ASSERT_TRUE(s_pRec->ClearMisbehaviours());
        c.fnSetUp();
        TNetAiProcessCap t = Dirty<TNetAiProcessCap>();
        std::string strLog;
        EXPECT_EQ(c.nRet, Logged([&] { return NET_GetAiProcessCap(dwHandle, &t); }, &strLog)) << c.pszName;
        // After a parse failure the reader may already have written to the record, so only the
        // other codes require it to be unchanged.
        if (c.nRet != ERR_NET_PARSE_FAILED) {
            EXPECT_TRUE(Untouched(t)) << c.pszName;
        }
        // Unlike the refusals before the session, these failures come after a request was tried,
        // so each writes an end line with the code that the caller gets.
        EXPECT_THAT(strLog, HasSubstr("[NET_GetAiProcessCap] end, nRet=" + std::to_string(c.nRet))) << c.pszName;
        EXPECT_TRUE(PoolBackTo(MEMTYPE_4K, nFree)) << c.pszName;
    }
}

TEST_F(AiCapRecorder, CameraSessionStillAsksTheRecorderPath)
{
    // The kind is set before the login, so the session is opened with a recorder that already
    // presents itself as a camera.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Login();
    TNetSearchCap t = {0};
    // a camera has no analysis service: its not-found page is no answer document
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetSearchCap(dwHandle, &t));
    // The request did go out and was answered with 404, yet the caller sees the parse error and
    // not the HTTP status. The redirect's 302, by contrast, is passed on.
    const nlohmann::json tReq = Only(kAisCap);
    EXPECT_EQ(404, tReq["answer"]["status"].get<int>());
    EXPECT_THAT(Body(tReq),
                HasSubstr("<GetNvrAisCapReq>\n\t<NeedMask>\n\t\t<Search>true</Search>\n\t</NeedMask>\n</GetNvrAisCapReq>\n"));
}

TEST_F(AiCapRecorder, FunctionAndLineLogForm)
{
    const u32 dwHandle = Login();
    TNetSearchCap t = {0};
    std::string strLog;
    const int nRet = Logged(
        [&] {
            // LoggedAtLine switches the two lines to the form with a line number and the words
            // "start" and "nRet=". They appear in a level-2 log, where the usual begin and end
            // lines are missing. The 42 is just a number to find again in the output.
            return CApiCall("NET_Probe", dwHandle)
                .LoggedAtLine(42)
                .Get(
                    kOpGetSearchCap,
                    [&](const char *pszAuth, char *pszBuf, int nLen) {
                        return BuildXmlGetNvrAisCap(kOpGetSearchCap, pszAuth, pszBuf, nLen, "Search");
                    },
                    [&](char *pszAnswer) { return ParseXmlGetSearchCap(pszAnswer, &t); });
        },
        &strLog, 2);
    EXPECT_EQ(NET_OK, nRet);
    EXPECT_THAT(strLog, HasSubstr("[NET_Probe][L:42] start"));
    EXPECT_THAT(strLog, HasSubstr("[NET_Probe][L:42] nRet=0"));
}

}  // namespace
