// The record manager's capabilities and event types and the download service
// through NET_ against the demo recorder: what it reports from its state,
// the requests (envelope alone, or the start request, checked by hand and by
// xmllint), tables of malformed answers, the pool and the answer's size, the
// log lines; the service itself fetched with curl and its file read by
// ffprobe, kept alive, stopped, lapsed and cut short.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/memmgr.h"
#include "netsdk.h"
#include "netsdkrecord.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Declaration in front of the answers built here. CapAnswer() adds it, and its length is cut off
// again where a test needs the answer nested in another element.
const char kRecXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kRecCapPath[] = "/nvrcgi/record/GetRecCap";
const char kPortPath[] = "/nvrcgi/record/GetCurDownLoadPort";
const char kStartPath[] = "/nvrcgi/record/Download/Start";
const char kKeepPath[] = "/nvrcgi/record/Download/Keeplive";
const char kStopPath[] = "/nvrcgi/record/Download/Stop";
// Recording 1 of the recorder's catalogue: channel 1, 2023-07-03 06:00:00 UTC, 12 s.
const long kRecOneUtc = 1688364000;
// Seconds added to both ends of a span when DownloadUrl() writes it: 1688364000 goes out as
// 1688392800. The tests themselves reckon in UTC.
const long kClientBase = 28800;

// Takes out line breaks and tabs only; blanks stay, so a request compares equal only if its blanks
// are right too.
std::string Unwrapped(const std::string &str)
{
    std::string strOut;
    for (char c : str) {
        if (c != '\n' && c != '\t') {
            strOut += c;
        }
    }
    return strOut;
}

// Wraps strInner as a complete capability answer, ready for Answer(). strInner is neither escaped
// nor checked, which lets the tests put in broken pieces as they are.
std::string CapAnswer(const std::string &strInner)
{
    return std::string(kRecXml) + "<GetRecCapResp>" + strInner + "</GetRecCapResp>";
}

// The two elements without which NET_GetRecMgrCap reports a parse failure. The capability masks
// follow from the opt lists, not from the element text: Mode reads auto but gives the auto and
// stop bits.
const char kModeStream[] = "<Mode opt=\"auto,stop\">auto</Mode><Stream opt=\"main_pri,2nd_pri\">main_pri</Stream>";

// What curl got from a URL: the HTTP status, the bytes received and curl's exit code.
struct TFetch {
    int nStatus = 0;
    long nBytes = 0;
    // Starts at -1; Fetch() sets -2 when the command's output can't be read as three numbers.
    // Neither is an exit code curl can give, so neither passes for its success, 0.
    int nExit = -1;
};

TFetch Fetch(const std::string &strUrl, const std::string &strOut)
{
    // The URL stands in single quotes because its ampersands would otherwise split the shell
    // command. curl's own output and the echoed exit code form one line, such as "200 51234 0",
    // which the scan then takes apart. A transfer over 20 seconds is broken off, so a hanging
    // service can't stall the test.
    const std::string strText = RunWithInput("curl -s --max-time 20 -o '" + strOut + "' -w '%{http_code} %{size_download}' '" +
                                                 strUrl + "'; echo \" $?\"",
                                             "");
    TFetch t;
    if (sscanf(strText.c_str(), "%d %ld %d", &t.nStatus, &t.nBytes, &t.nExit) != 3) {
        t.nExit = -2;
    }
    return t;
}

// Builds the service's query for channel nChn and a span in UTC seconds. dwRecId narrows the
// request to one recording; with the default 0 the tests are served by channel and span alone.
std::string DownloadUrl(u16 wPort, int nChn, long nStartUtc, long nEndUtc, u32 dwRecId = 0)
{
    return "http://127.0.0.1:" + std::to_string(wPort) + "/download/record?chnid=" + std::to_string(nChn) +
           "&starttime=" + std::to_string(nStartUtc + kClientBase) + "&endtime=" + std::to_string(nEndUtc + kClientBase) +
           "&packsize=65536&recordid=" + std::to_string(dwRecId);
}

// Tries one TCP connection to the loopback address and drops it at once without sending anything.
// Any failed connect counts as a refusal.
bool PortRefuses(u16 wPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr;
    memset(&tAddr, 0, sizeof(tAddr));
    tAddr.sin_family = AF_INET;
    tAddr.sin_port = htons(wPort);
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bRefused = connect(fd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) != 0;
    close(fd);
    return bRefused;
}

// Waits (bounded) until the port refuses connections.
bool RefusesWithin(u16 wPort, int nSeconds)
{
    // A steady clock, so that a change of the system time neither shortens nor prolongs the wait.
    // With nSeconds 0 the port is not tried and the result is false.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    while (std::chrono::steady_clock::now() < tEnd) {
        if (PortRefuses(wPort)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Gives each test a directory of its own for what curl downloads, and Offer() to set the
// capabilities the recorder reports.
class RecordRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        // mkdtemp writes the unique name over the six X, so this has to be a writable array and
        // not a pointer to a literal.
        char achDir[] = "/tmp/recdl-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_strDir = achDir;
    }
    void TearDown() override
    {
        RunWithInput("rm -rf '" + m_strDir + "'", "");
        CSdkCallSuite::TearDown();
    }
    // ASSERT_TRUE needs a function returning void and leaves only this helper: a refused state
    // marks the test as failed, but the test itself goes on.
    static void Offer(const nlohmann::json &tCap) { ASSERT_TRUE(s_pRec->SetState({{"record", {{"cap", tCap}}}})); }

    std::string m_strDir;
};

// ---- capabilities and event types ---------------------------------------------------------------

TEST_F(RecordRecorder, CapabilitiesFromTheRecordersState)
{
    const u32 dwHandle = Login();
    Offer({{"mode_opt", "auto,start"}, {"stream_opt", "2nd_pri"}, {"holiday_num", 12}, {"max_cut_play", 9},
           {"query_event", false}, {"slow_recover", true}});
    TNetRecMgrCap tCap;
    // A non-zero pattern, so a field the call forgets can't pass for a 0 or 1.
    memset(&tCap, 0x5A, sizeof(tCap));
    ASSERT_EQ(NET_OK, NET_GetRecMgrCap(dwHandle, &tCap));
    const nlohmann::json tReq = Only(kRecCapPath);
    EXPECT_EQ("", Request(tReq));  // the envelope alone
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // Not part of the offer: bRecAudCap, bStartAnrCap and bThumbnailSup come from what the
    // recorder holds already.
    EXPECT_EQ(1u, tCap.bRecAudCap);
    EXPECT_EQ(0u, tCap.bStartAnrCap);
    EXPECT_EQ(1u, tCap.bHolidayCap);
    EXPECT_EQ(12, tCap.nHolidayNum);
    EXPECT_EQ(static_cast<u32>(NET_RECMODE_AUTO | NET_RECMODE_START), tCap.dwRecModeMask);
    EXPECT_EQ(static_cast<u32>(NET_RECCAP_STREAM_SECOND), tCap.dwStreamMask);
    EXPECT_EQ(1u, tCap.bThumbnailSup);
    EXPECT_EQ(1u, tCap.bRecSlowRecover);
    EXPECT_EQ(9, tCap.nMaxSegPlayNum);
    EXPECT_EQ(0u, tCap.bRecQueryEvent);
}

TEST_F(RecordRecorder, EventTypesFromTheOffer)
{
    const u32 dwHandle = Login();
    Offer({{"rec_event", "motive,pin,trip_line,usrdef_2,usrdef_16"}, {"snap_event", "md,shade"}});
    // Preset with high bits that the expected values lack: a first call that added its bits to the
    // old value instead of replacing it would give 0xFFFF0006, not 0x6.
    u32 dwBase = 0xFFFF0000u, dwSmart = 0xFFFF0000u;
    ASSERT_EQ(NET_OK, NET_GetRecEventType(dwHandle, &dwBase, &dwSmart));
    EXPECT_EQ(0x6u, dwBase);
    EXPECT_EQ(0x200u, dwSmart);
    ASSERT_EQ(NET_OK, NET_GetSnapPicEventType(dwHandle, &dwBase, &dwSmart));
    EXPECT_EQ(0x8000000u, dwBase);
    EXPECT_EQ(0x20000200u, dwSmart);

    TNetRecEventTypeEx tEx, tAlias;
    // The two structs get different fills, so the byte comparison further down fails even if both
    // calls leave the same byte unwritten.
    memset(&tEx, 0x5A, sizeof(tEx));
    memset(&tAlias, 0x33, sizeof(tAlias));
    ASSERT_EQ(NET_OK, NET_GetRecEventTypeEx(dwHandle, &tEx));
    EXPECT_EQ(0x6u, tEx.dwBaseEvent);
    EXPECT_EQ(0x200u, tEx.dwSmartEvent);
    // The array counts from 0, the keywords from 1: usrdef_2 sets entry 1 and usrdef_16 entry 15.
    for (int i = 0; i < NET_MAX_USRDEF_EVENT_NUM; i++) {
        EXPECT_EQ(i == 1 || i == 15 ? 1u : 0u, tEx.abUsrDefEvent[i]) << i;
    }
    // the second name reads the record list, not the snapshot list
    ASSERT_EQ(NET_OK, NET_GetSnapPicEventTypeEx(dwHandle, &tAlias));
    EXPECT_EQ(0, memcmp(&tEx, &tAlias, sizeof(tEx)));

    // two null pointers: the result alone says whether the list is there
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_GetRecEventType(dwHandle, nullptr, nullptr));
    EXPECT_EQ(NET_OK, NET_GetSnapPicEventType(dwHandle, nullptr, &dwSmart));
    EXPECT_EQ(2u, s_pRec->Requests(kRecCapPath).size());
    for (const nlohmann::json &tReq : s_pRec->Requests(kRecCapPath)) {
        EXPECT_EQ("", Request(tReq));
        EXPECT_TRUE(WellFormed(Body(tReq)));
    }
}

TEST_F(RecordRecorder, RecorderWithoutAnEventList)
{
    const u32 dwHandle = Login();
    Offer({{"rec_event", nullptr}, {"snap_event", nullptr}});
    // Marks that must survive: on ERR_NET_NOT_FOUND the two-pointer calls leave the caller's
    // values alone, while the Ex call clears its struct.
    u32 dwBase = 0x11u, dwSmart = 0x22u;
    EXPECT_EQ(ERR_NET_NOT_FOUND, NET_GetRecEventType(dwHandle, &dwBase, &dwSmart));
    EXPECT_EQ(ERR_NET_NOT_FOUND, NET_GetSnapPicEventType(dwHandle, &dwBase, &dwSmart));
    EXPECT_EQ(0x11u, dwBase);
    EXPECT_EQ(0x22u, dwSmart);
    EXPECT_EQ(ERR_NET_NOT_FOUND, NET_GetRecEventType(dwHandle, nullptr, nullptr));
    TNetRecEventTypeEx tEx;
    memset(&tEx, 0x5A, sizeof(tEx));
    EXPECT_EQ(ERR_NET_NOT_FOUND, NET_GetRecEventTypeEx(dwHandle, &tEx));
    const TNetRecEventTypeEx tZero = {};
    EXPECT_EQ(0, memcmp(&tZero, &tEx, sizeof(tEx)));  // cleared all the same

    // the same kind of answer without RecQueryEvent still gives the capabilities, searchable by event
    Answer(kRecCapPath, CapAnswer(std::string("<RecAudCap>true</RecAudCap>") + kModeStream));
    TNetRecMgrCap tCap;
    memset(&tCap, 0x5A, sizeof(tCap));
    ASSERT_EQ(NET_OK, NET_GetRecMgrCap(dwHandle, &tCap));
    EXPECT_EQ(1u, tCap.bRecQueryEvent);
    EXPECT_EQ(1u, tCap.bRecAudCap);
    EXPECT_EQ(0u, tCap.bHolidayCap);  // absent: cleared
    EXPECT_EQ(0, tCap.nHolidayNum);
    EXPECT_EQ(static_cast<u32>(NET_RECMODE_AUTO | NET_RECMODE_STOP), tCap.dwRecModeMask);
    // The fixed answer has no RecEvent either, so the event call still reports not found on an
    // answer the capability call accepts.
    EXPECT_EQ(ERR_NET_NOT_FOUND, NET_GetRecEventType(dwHandle, &dwBase, &dwSmart));
}

TEST_F(RecordRecorder, MalformedCapabilityAnswers)
{
    const u32 dwHandle = Login();
    const std::string strRec = "<RecEvent opt=\"motive\"/>";
    // Each body goes to both calls, because they need different parts: the capability read needs
    // Mode and Stream with an opt, the event read needs the list with one. A body missing Stream
    // therefore fails the first and passes the second. The body cut to 80 characters ends inside
    // Mode: 39 for the declaration, 15 for the root tag and 26 up to the end of the word auto.
    struct TCase {
        const char *pszName;
        std::string strBody;
        int nCap;    // NET_GetRecMgrCap
        // A list that is present without opt is a parse failure here; a list that is absent is
        // ERR_NET_NOT_FOUND, as RecorderWithoutAnEventList shows.
        int nEvent;  // NET_GetRecEventType
    } atCase[] = {
        {"no Stream", CapAnswer("<Mode opt=\"auto\">auto</Mode>" + strRec), ERR_NET_PARSE_FAILED, NET_OK},
        {"no Mode", CapAnswer("<Stream opt=\"main_pri\"/>" + strRec), ERR_NET_PARSE_FAILED, NET_OK},
        {"Mode without opt", CapAnswer("<Mode>auto</Mode><Stream opt=\"main_pri\"/>" + strRec), ERR_NET_PARSE_FAILED,
         NET_OK},
        {"Stream without opt", CapAnswer("<Mode opt=\"auto\"/><Stream>main_pri</Stream>" + strRec),
         ERR_NET_PARSE_FAILED, NET_OK},
        {"list without opt", CapAnswer(std::string(kModeStream) + "<RecEvent>motive</RecEvent>"), NET_OK,
         ERR_NET_PARSE_FAILED},
        {"other root", std::string(kRecXml) + "<GetRecCapRsp>" + kModeStream + strRec + "</GetRecCapRsp>",
         ERR_NET_PARSE_FAILED, ERR_NET_PARSE_FAILED},
        {"root not at the top", std::string(kRecXml) + "<x>" + CapAnswer(std::string(kModeStream) + strRec).substr(
                                                                   strlen(kRecXml)) + "</x>",
         ERR_NET_PARSE_FAILED, ERR_NET_PARSE_FAILED},
        {"not XML", "GetRecCapResp <Mode opt=", ERR_NET_PARSE_FAILED, ERR_NET_PARSE_FAILED},
        {"empty", "", ERR_NET_PARSE_FAILED, ERR_NET_PARSE_FAILED},
        {"cut short", CapAnswer(std::string(kModeStream) + strRec).substr(0, 80), ERR_NET_PARSE_FAILED,
         ERR_NET_PARSE_FAILED},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(kRecCapPath, t.strBody);  // the latest answer wins
        TNetRecMgrCap tCap;
        EXPECT_EQ(t.nCap, NET_GetRecMgrCap(dwHandle, &tCap));
        // Only a successful read may change this; after a failure 0x77 must still be there.
        u32 dwBase = 0x77u;
        EXPECT_EQ(t.nEvent, NET_GetRecEventType(dwHandle, &dwBase, nullptr));
        EXPECT_EQ(t.nEvent == NET_OK ? static_cast<u32>(NET_RECEVENT_MOTIVE) : 0x77u, dwBase);
    }

    // flags are true only for "true"; a keyword counts inside a longer word too
    const u32 dwNext = dwHandle;
    // Of the flags only ThumbnailSup carries the exact word; TRUE, 1 and yes all read as 0. An opt
    // that is empty is allowed, unlike a missing one, and gives an empty mask.
    Answer(kRecCapPath, CapAnswer("<RecAudCap>TRUE</RecAudCap><HolidayCap>1</HolidayCap><ThumbnailSup>true</ThumbnailSup>"
                                  "<RecQueryEvent>yes</RecQueryEvent><Mode opt=\"autostart\"/><Stream opt=\"\"/>"
                                  "<RecEvent opt=\"xmotivex,usrdef_0,usrdef_17,usrdef_160,usrdef_9x,pinusrdef_4\"/>"));
    TNetRecMgrCap tCap;
    ASSERT_EQ(NET_OK, NET_GetRecMgrCap(dwNext, &tCap));
    EXPECT_EQ(0u, tCap.bRecAudCap);
    EXPECT_EQ(0u, tCap.bHolidayCap);
    EXPECT_EQ(1u, tCap.bThumbnailSup);
    EXPECT_EQ(0u, tCap.bRecQueryEvent);
    EXPECT_EQ(static_cast<u32>(NET_RECMODE_AUTO | NET_RECMODE_START), tCap.dwRecModeMask);
    EXPECT_EQ(0u, tCap.dwStreamMask);
    TNetRecEventTypeEx tEx;
    // xmotivex sets the motive bit, and pinusrdef_4 sets both the pin bit and entry 3. usrdef_9x
    // counts as 9 and sets entry 8, since the digits end at the x. The numbers 0, 17 and 160 set
    // no entry; 160 isn't taken for 16.
    ASSERT_EQ(NET_OK, NET_GetRecEventTypeEx(dwNext, &tEx));
    EXPECT_EQ(static_cast<u32>(NET_RECEVENT_MOTIVE | NET_RECEVENT_PIN), tEx.dwBaseEvent);
    for (int i = 0; i < NET_MAX_USRDEF_EVENT_NUM; i++) {
        EXPECT_EQ(i == 8 || i == 3 ? 1u : 0u, tEx.abUsrDefEvent[i]) << i;  // "usrdef_9x" and "pinusrdef_4"
    }
}

TEST_F(RecordRecorder, ArgumentsSessionsPoolAndAnswerSize)
{
    const u32 dwHandle = Login();
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecMgrCap(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecEventTypeEx(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSnapPicEventTypeEx(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecDownloadPort(dwHandle, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());

    TNetRecMgrCap tCap;
    TNetRecEventTypeEx tEx;
    u16 wPort = 0;
    const u32 dwUnknown = dwHandle + 1000;
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetRecMgrCap(dwUnknown, &tCap));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetRecEventType(dwUnknown, nullptr, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetSnapPicEventType(dwUnknown, nullptr, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetRecEventTypeEx(dwUnknown, &tEx));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetRecDownloadPort(dwUnknown, &wPort));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_WebRecDownloadStart(dwUnknown, 0));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_WebRecDownloadKeep(dwUnknown));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_WebRecDownloadStop(dwUnknown));

    // the capability read takes a 4 KB block, the download calls a 1 KB one
    std::vector<char *> vHeld;
    // Asks for as many blocks as the pool can have. A null means the pool ran dry earlier because
    // some were in use, and only real blocks are kept for return.
    for (int i = 0; i < MEMMGR_4K_NUM; i++) {
        char *p = CMemMgr::GetInstance()->Alloc(MEMTYPE_4K);
        if (p != nullptr) {
            vHeld.push_back(p);
        }
    }
    // Results are only stored here and checked after the blocks are back, so no check runs while
    // the pool is empty.
    const int nCapRet = NET_GetRecMgrCap(dwHandle, &tCap);
    const int nEventRet = NET_GetRecEventType(dwHandle, nullptr, nullptr);
    // A control: this call works from the other pool, so it must not fail for want of memory; its
    // result is otherwise left open.
    const int nKeepRet = NET_WebRecDownloadKeep(dwHandle);
    for (char *p : vHeld) {
        CMemMgr::GetInstance()->Free(p, MEMTYPE_4K);
    }
    EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, nCapRet);
    EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, nEventRet);
    EXPECT_NE(ERR_NET_ALLOC_MEM_FAILED, nKeepRet);
    // The block is taken before the request is sent, so nothing reached the recorder.
    EXPECT_TRUE(s_pRec->Requests(kRecCapPath).empty());

    // an answer larger than the block
    Answer(kRecCapPath, CapAnswer(std::string(kModeStream) + "<RecEvent opt=\"motive\"/><Pad>" + std::string(5000, 'p') +
                                  "</Pad>"));
    // The 5000 bytes of Pad alone exceed the 4 KB block. The elements both calls need come before
    // it, yet they report the overflow instead of reading the part that fits.
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, NET_GetRecMgrCap(dwHandle, &tCap));
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, NET_GetRecEventType(dwHandle, nullptr, nullptr));
}

// ---- the download service calls -------------------------------------------------------------------

TEST_F(RecordRecorder, DownloadCallsAndTheirLogLines)
{
    const u32 dwHandle = Login();
    testing::internal::CaptureStdout();
    // Port 0 leaves the choice to the recorder; NET_GetRecDownloadPort tells which one it took.
    ASSERT_EQ(NET_OK, NET_WebRecDownloadStart(dwHandle, 0));
    u16 wPort = 7;
    ASSERT_EQ(NET_OK, NET_GetRecDownloadPort(dwHandle, &wPort));
    EXPECT_EQ(NET_OK, NET_WebRecDownloadKeep(dwHandle));
    EXPECT_EQ(NET_OK, NET_WebRecDownloadStop(dwHandle));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(0, wPort);
    EXPECT_NE(7, wPort);

    const nlohmann::json tStart = Only(kStartPath);
    EXPECT_EQ("<DownloadStartReq><Port>0</Port></DownloadStartReq>", Unwrapped(Request(tStart)));
    EXPECT_TRUE(WellFormed(Body(tStart)));
    for (const char *pszPath : {kPortPath, kKeepPath, kStopPath}) {
        const nlohmann::json tReq = Only(pszPath);
        EXPECT_EQ("", Request(tReq)) << pszPath;
        EXPECT_TRUE(WellFormed(Body(tReq))) << pszPath;
    }
    const std::string strH = std::to_string(dwHandle);
    EXPECT_THAT(strLog, HasSubstr("[NET_WebRecDownloadStart] begin, dwHandle=" + strH + ", wPort = 0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetRecDownloadPort] begin, dwHandle=" + strH + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetRecDownloadPort] end, dwHandle=" + strH + ", wPort=" + std::to_string(wPort) +
                                  "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_WebRecDownloadKeep] begin, dwHandle=" + strH + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_WebRecDownloadStop] begin, dwHandle=" + strH + "\n"));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_WebRecDownloadStart] end")));

    // a port answer without Port leaves the caller's value; null: refused with the begin line alone
    Answer(kPortPath, std::string(kRecXml) + "<GetCurDownLoadPortResp></GetCurDownLoadPortResp>");
    wPort = 4321;
    EXPECT_EQ(NET_OK, NET_GetRecDownloadPort(dwHandle, &wPort));
    EXPECT_EQ(4321, wPort);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecDownloadPort(dwHandle, nullptr));
    const std::string strNull = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strNull, HasSubstr("[NET_GetRecDownloadPort] begin"));
    EXPECT_THAT(strNull, Not(HasSubstr("] end")));

    // no answer element: 6003 and no end line; a failed exchange: its code with the end line
    Answer(kPortPath, std::string(kRecXml) + "<Other><Port>1</Port></Other>");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetRecDownloadPort(dwHandle, &wPort));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("] end")));
    EXPECT_EQ(4321, wPort);
    ASSERT_GT(s_pRec->Misbehave(kPortPath, "reset", {{"times", 1}}), 0);
    testing::internal::CaptureStdout();
    EXPECT_NE(NET_OK, NET_GetRecDownloadPort(dwHandle, &wPort));
    // The answer set above would fail too, but without an end line; the end line is what tells the
    // broken exchange from it.
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("[NET_GetRecDownloadPort] end, dwHandle=" + strH + ", wPort=4321\n"));
    // the recorder's refusal comes back unchanged
    ASSERT_GT(s_pRec->Misbehave(kStartPath, "statuscode", {{"code", 210}, {"times", 1}}), 0);
    EXPECT_EQ(210, NET_WebRecDownloadStart(dwHandle, 65535));
}

// ---- the download service -----------------------------------------------------------------------------

TEST_F(RecordRecorder, ServiceHandsOutARecording)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_WebRecDownloadStart(dwHandle, 0));
    u16 wPort = 0;
    ASSERT_EQ(NET_OK, NET_GetRecDownloadPort(dwHandle, &wPort));
    ASSERT_NE(0, wPort);
    // The service listens on a port of its own, apart from the recorder's.
    ASSERT_NE(s_pRec->Port(), wPort);

    const std::string strFile = m_strDir + "/rec1.mp4";
    // Asks for seconds 2 to 10 of the 12 second recording. The service hands out the whole
    // recording that covers the span, so the duration checked below is 12 and not 8.
    const TFetch t = Fetch(DownloadUrl(wPort, 1, kRecOneUtc + 2, kRecOneUtc + 10), strFile);
    ASSERT_EQ(0, t.nExit);
    ASSERT_EQ(200, t.nStatus);
    EXPECT_GT(t.nBytes, 1000);
    const std::string strProbe =
        RunWithInput("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name:format=duration "
                     "-of default=nw=1 '" + strFile + "'",
                     "");
    EXPECT_THAT(strProbe, HasSubstr("codec_name=h264"));
    double dDuration = 0;
    const size_t nAt = strProbe.find("duration=");
    ASSERT_NE(std::string::npos, nAt) << strProbe;
    // Skips the 9 characters of "duration="; atof stops at the end of the number.
    dDuration = atof(strProbe.c_str() + nAt + 9);
    EXPECT_NEAR(12.0, dDuration, 0.2);

    // no recording covers the span: another channel, past the end, a record id that does not match
    EXPECT_EQ(404, Fetch(DownloadUrl(wPort, 2, kRecOneUtc, kRecOneUtc + 5), strFile).nStatus);
    // The span ends one second past the recording, 13 against 12, and that is enough for a 404.
    EXPECT_EQ(404, Fetch(DownloadUrl(wPort, 1, kRecOneUtc + 5, kRecOneUtc + 13), strFile).nStatus);
    EXPECT_EQ(404, Fetch(DownloadUrl(wPort, 1, kRecOneUtc, kRecOneUtc + 5, 2), strFile).nStatus);
    EXPECT_EQ(200, Fetch(DownloadUrl(wPort, 1, kRecOneUtc, kRecOneUtc + 5, 1), strFile).nStatus);

    // stopped: the port refuses
    ASSERT_EQ(NET_OK, NET_WebRecDownloadStop(dwHandle));
    EXPECT_TRUE(RefusesWithin(wPort, 10));
}

TEST_F(RecordRecorder, CutTransferThenAWholeOne)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_WebRecDownloadStart(dwHandle, 0));
    u16 wPort = 0;
    ASSERT_EQ(NET_OK, NET_GetRecDownloadPort(dwHandle, &wPort));
    const std::string strWhole = m_strDir + "/whole.mp4";
    const std::string strUrl = DownloadUrl(wPort, 1, kRecOneUtc, kRecOneUtc + 12);
    // Set for one request only, so the first fetch of this URL is cut in the middle and the second
    // runs through.
    ASSERT_GT(s_pRec->Misbehave("/download/record", "close_early", {{"close_after", "mid"}, {"times", 1}}), 0);
    const TFetch tCut = Fetch(strUrl, m_strDir + "/cut.mp4");
    EXPECT_EQ(18, tCut.nExit);  // curl: partial file
    const TFetch tWhole = Fetch(strUrl, strWhole);
    ASSERT_EQ(0, tWhole.nExit);
    EXPECT_LT(tCut.nBytes, tWhole.nBytes);
    // every byte of the recorder's file
    const std::string strCmp = RunWithInput("ls " + s_pRec->Dir() + "/media/rec-1-ch1.mp4 >/dev/null && cmp '" +
                                                s_pRec->Dir() + "/media/rec-1-ch1.mp4' '" + strWhole + "' && echo same",
                                            "");
    // The echo runs only if cmp found no difference, so the word same can't come from a failed
    // comparison.
    EXPECT_THAT(strCmp, HasSubstr("same"));
}

TEST_F(RecordRecorder, ServiceOnTheRecordersOwnPort)
{
    const u32 dwHandle = Login();
    // Given the recorder's own port, the service shares it with the recorder. Stopping can't close
    // that port, so the end shows as a 404 instead of a refused connection.
    ASSERT_EQ(NET_OK, NET_WebRecDownloadStart(dwHandle, s_pRec->Port()));
    u16 wPort = 0;
    ASSERT_EQ(NET_OK, NET_GetRecDownloadPort(dwHandle, &wPort));
    EXPECT_EQ(s_pRec->Port(), wPort);
    EXPECT_EQ(200, Fetch(DownloadUrl(wPort, 1, kRecOneUtc, kRecOneUtc + 1), m_strDir + "/own.mp4").nStatus);
    ASSERT_EQ(NET_OK, NET_WebRecDownloadStop(dwHandle));
    EXPECT_EQ(404, Fetch(DownloadUrl(wPort, 1, kRecOneUtc, kRecOneUtc + 1), m_strDir + "/own.mp4").nStatus);
    // the recorder itself goes on answering
    u32 dwBase = 0;
    EXPECT_EQ(NET_OK, NET_GetRecEventType(dwHandle, &dwBase, nullptr));
}

TEST_F(RecordRecorder, KeepAliveHoldsTheServicePastItsLapseRealTime)
{
    const u32 dwHandle = Login();
    // The service lapses after 2 seconds, and the loop holds it for 8 times 500 ms, 4 seconds in
    // all; without the keep-alives it would be gone about halfway through.
    ASSERT_TRUE(s_pRec->SetState({{"record", {{"download_lapse_s", 2}}}}));
    ASSERT_EQ(NET_OK, NET_WebRecDownloadStart(dwHandle, 0));
    u16 wPort = 0;
    ASSERT_EQ(NET_OK, NET_GetRecDownloadPort(dwHandle, &wPort));
    // kept every half second for twice the lapse
    for (int i = 0; i < 8; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(NET_OK, NET_WebRecDownloadKeep(dwHandle)) << i;
    }
    EXPECT_FALSE(PortRefuses(wPort));
    // left alone it lapses
    EXPECT_TRUE(RefusesWithin(wPort, 15));
    // a keep-alive after the lapse is refused by the recorder
    EXPECT_NE(NET_OK, NET_WebRecDownloadKeep(dwHandle));
}

}  // namespace
