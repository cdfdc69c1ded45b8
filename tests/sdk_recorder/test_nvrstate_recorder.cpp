// The state thread against the demo recorder: queries at each session's interval, the reports
// through the state callback, failure counting and drops. Passes are driven one by one with the
// thread's sleeps replaced; one test runs the thread in real time.
#include <string.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/state/nvrstatetask.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/xml/netsdkmsg.h"
#include "netsdk.h"
#include "netsdkerrno.h"
#include "netsdklogcapture.h"
#include "recsim_suite.h"
#include "recsimlogin.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char *const STATE_PATH = "/nvrcgi/system/State";

// One call of the state callback, kept so that tests can compare reports after the passes have
// run.
struct TReport {
    u32 dwHandle;
    TNetNvrState tState;
    bool bHandleReadable;  // the callback could read the session table
};

// Guards the three lists below. The real-time test lets the state thread run beside the test
// thread, so the hooks and the readers may meet.
std::mutex g_tLock;
std::vector<TReport> g_vReports;
std::vector<u32> g_vSleeps;
std::vector<u32> g_vWsClosed;

int OnState(u32 dwHandle, TNetNvrState tState)
{
    // The callback runs outside the table lock, so SDK calls work from it.
    TNetHandleInfo tInfo;
    // The table is read before g_tLock is taken, so the two locks are not nested here. A session
    // reported lost may already be gone from the table, which is why a failed lookup is accepted
    // together with NVRSTATE_LOST.
    const bool bReadable = CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo) != FALSE ||
                           (tState.dwNvrStateMask & NVRSTATE_LOST) != 0;
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_vReports.push_back({dwHandle, tState, bReadable});
    return 0;
}

// Records the wanted delay and returns at once, so passes run without waiting and a test can still
// check how long the thread would have slept.
void FakeSleep(u32 dwMs)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_vSleeps.push_back(dwMs);
}

void OnWsClose(u32 dwHandle)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_vWsClosed.push_back(dwHandle);
}

class StateThread : public CRecSimSuite<NetSdkLogTest> {
protected:
    static void SetUpTestSuite()
    {
        StartRecorder();
        CMemMgr::GetInstance()->Init();
        CHttpApp::Init();
    }

    // Sessions are cleared while the memory manager is still up, and the recorder is stopped last.
    static void TearDownTestSuite()
    {
        CNetSdkData::GetInstance()->Clear();
        CMemMgr::GetInstance()->UnInit();
        StopRecorder();
    }

    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        NetSdkLogTest::SetUp();
        // Sessions of the test before are removed first and the lists are emptied last, so a test
        // starts with no handles and no recorded calls, even if one of these steps were to record
        // something.
        CNetSdkData::GetInstance()->Clear();
        NvrStateSetSleepForTest(FakeSleep);
        NvrStateSetWsDisConnectHook(OnWsClose);
        NvrStateSetIpcCallsHook(nullptr);
        std::lock_guard<std::mutex> tGuard(g_tLock);
        g_vReports.clear();
        g_vSleeps.clear();
        g_vWsClosed.clear();
    }

    void TearDown() override
    {
        NvrStateSetSleepForTest(nullptr);
        NvrStateSetWsDisConnectHook(nullptr);
        NvrStateSetIpcCallsHook(nullptr);
        NetSdkLogTest::TearDown();
    }

    // A logged-in session in the table, with the state callback unless told otherwise.
    static u32 Session(bool bCallback = true, u32 eDevType = DEVTYPE_NVR, u32 bIpcAuthIdByGet = 0,
                       std::string *pstrAuthId = nullptr)
    {
        // The login is a real exchange with the recorder. The handle created from its answer
        // therefore carries credentials that the recorder knows and can later refuse.
        const TConnectParm tTarget = RecSimTarget(s_pRec->Port());
        std::string strBlock;
        if (eDevType == DEVTYPE_IPC) {
            // 9 is neither of the two expected values, so a login that leaves the flag unwritten
            // fails the comparison below.
            u32 bByGet = 9;
            EXPECT_EQ(NET_OK, RecSimIpcLogin(tTarget, "admin", "Demo@1234", &strBlock, &bByGet));
            EXPECT_EQ(bIpcAuthIdByGet, bByGet);
        } else {
            EXPECT_EQ(NET_OK, RecSimLogin(tTarget, "admin", "Demo@1234", false, &strBlock));
        }
        // Cuts out the text between the opening tag and the next '<'. The tag is 18 characters
        // long, so in "<authenticationid>abc<" nAt is 18, the next '<' is at 21, and the 3
        // characters "abc" are taken.
        const size_t nAt = strBlock.find("<authenticationid>") + strlen("<authenticationid>");
        const std::string strId = strBlock.substr(nAt, strBlock.find('<', nAt) - nAt);
        if (pstrAuthId != nullptr) {
            *pstrAuthId = strId;
        }
        u32 dwHandle = 0;
        EXPECT_TRUE(CNetSdkData::GetInstance()->CreateHandle(tTarget.tIpAddr.dwIPv4, s_pRec->Port(), "admin",
                                                             nullptr, strBlock.c_str(), strId.c_str(), tTarget,
                                                             &dwHandle, eDevType, bIpcAuthIdByGet));
        if (bCallback) {
            EXPECT_EQ(NET_OK, CNetSdkData::GetInstance()->RegNvrStateNty(dwHandle, OnState));
        }
        return dwHandle;
    }

    // Calls the body of the thread loop on the test's own thread, so a test knows exactly how many
    // passes have run.
    static void Passes(int nCount)
    {
        for (int i = 0; i < nCount; i++) {
            CNetSdkData::GetInstance()->NvrStateDetectPass();
        }
    }

    // Runs passes and returns the masks reported for a handle meanwhile, one entry per report.
    static std::vector<u32> MasksOver(u32 dwHandle, int nPasses)
    {
        std::vector<u32> vMasks;
        for (int i = 0; i < nPasses; i++) {
            // The number of reports before the pass marks where its own reports begin. Reports of
            // other handles are skipped, and a pass without a report adds nothing, so the result
            // can be shorter than nPasses.
            const size_t nBefore = Reports().size();
            Passes(1);
            const std::vector<TReport> v = Reports();
            for (size_t n = nBefore; n < v.size(); n++) {
                if (v[n].dwHandle == dwHandle) {
                    vMasks.push_back(v[n].tState.dwNvrStateMask);
                }
            }
        }
        return vMasks;
    }

    // Returns a copy made under the lock, so callers can walk it while the callback adds more.
    static std::vector<TReport> Reports()
    {
        std::lock_guard<std::mutex> tGuard(g_tLock);
        return g_vReports;
    }

    static bool Valid(u32 dwHandle)
    {
        TNetHandleInfo tInfo;
        return CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo) != FALSE;
    }

    // Sessions share the State path, so requests are told apart by the authentication id the
    // recorder logged. A request without an id counts as an empty one.
    static size_t StateRequestsOf(const std::string &strAuthId)
    {
        size_t n = 0;
        for (const auto &t : s_pRec->Requests(STATE_PATH)) {
            n += t["auth"].value("authid", "") == strAuthId ? 1 : 0;
        }
        return n;
    }

};


TEST_F(StateThread, SessionWithoutCallbackIsNeverQueriedNorDropped)
{
    const u32 dwSilent = Session(false);
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"answer", "silent"}}}}));
    // A silent recorder costs a watched session its handle on the third pass, so four passes would
    // be enough to show a drop.
    Passes(4);
    EXPECT_TRUE(s_pRec->Requests(STATE_PATH).empty());
    EXPECT_TRUE(Valid(dwSilent));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(StateThread, ChangedChannelsAreReportedInOrder)
{
    const u32 dwHandle = Session();
    EXPECT_TRUE(MasksOver(dwHandle, 1).empty()) << "a quiet recorder gives no report";
    // The channels are given as "3,1" and expected back as "1,3", which shows that the list is
    // sorted before it is reported.
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"chn", {{"list", "3,1"}, {"state", "1"}}}}}}));
    ASSERT_EQ(std::vector<u32>{NVRSTATE_CHN}, MasksOver(dwHandle, 1));
    const TReport t = Reports().back();
    EXPECT_STREQ("1,3", t.tState.szChnList);
    EXPECT_TRUE(t.bHandleReadable);
    // Two passes gave two requests: a recorder session is queried on each pass unless its interval
    // is changed.
    EXPECT_EQ(2u, s_pRec->Requests(STATE_PATH).size());
}

TEST_F(StateThread, SilentRecorderReportsTwoFailuresThenTheLoss)
{
    const u32 dwHandle = Session();
    // A second session on the same recorder shows that sessions are counted and dropped one by
    // one, each with its own close call.
    const u32 dwOther = Session();
    // One good pass comes first, so the three failures below are counted from zero.
    Passes(1);
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"answer", "silent"}}}}));
    CaptureStdout();
    const std::vector<u32> vMasks = MasksOver(dwHandle, 3);
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ((std::vector<u32>{NVRSTATE_CHN, NVRSTATE_CHN, NVRSTATE_LOST}), vMasks);
    EXPECT_NE(std::string::npos, strLog.find("[CNetSdkData::QueryNvrState] discon proc, nRet="));
    EXPECT_FALSE(Valid(dwHandle));
    EXPECT_FALSE(Valid(dwOther));
    // Both sessions reach their third failure in the same pass, and the close hook is called once
    // for each, in the order the sessions were created.
    EXPECT_EQ((std::vector<u32>{dwHandle, dwOther}), g_vWsClosed);
    for (const TReport &t : Reports()) {
        if ((t.tState.dwNvrStateMask & NVRSTATE_CHN) != 0) {
            EXPECT_STREQ("", t.tState.szChnList) << "a failed query carries no channels";
        }
    }

    // A dropped session stays dropped: no further queries, no "regained" report.
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"answer", "normal"}}}}));
    // Both counts are taken after the recorder answers normally again, so a single query or report
    // for a dropped session would change them.
    const size_t nRequests = s_pRec->Requests(STATE_PATH).size();
    const size_t nReports = Reports().size();
    Passes(3);
    EXPECT_EQ(nRequests, s_pRec->Requests(STATE_PATH).size());
    EXPECT_EQ(nReports, Reports().size());
    TNetHandleInfo tInfo;
    EXPECT_FALSE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo));
    EXPECT_FALSE(CNetSdkData::GetInstance()->IsNvrStateDetect(dwHandle));
}

TEST_F(StateThread, AnswerCodesDropCountOrAreOnlyLogged)
{
    // The codes fall into three groups. A refusal drops the session on the first pass, and the two
    // passes after it add no report. ERR_NET_UNKNOW is counted like a missing answer, so it takes
    // three passes. The last two codes are only logged and the session stays.
    const struct {
        int nCode;
        std::vector<u32> vMasks;  // over three passes
        bool bValidAfter;
    } atCase[] = {
        {ERR_NET_PASS_ERR, {NVRSTATE_LOST}, false},
        {ERR_NET_ISUPGRADE, {NVRSTATE_LOST}, false},
        {ERR_NET_AUTHID_ERR, {NVRSTATE_LOST}, false},
        {ERR_NET_USER_DISABLED, {NVRSTATE_LOST}, false},
        {ERR_NET_NO_GROUP_EXCLUSIVE_USER, {NVRSTATE_LOST}, false},
        {ERR_NET_EXCLUSIVE_USER_ALREADY_LOGIN, {NVRSTATE_LOST}, false},
        {ERR_NET_USER_INEXIST, {NVRSTATE_LOST}, false},
        {ERR_NET_USER_PASS_OVERTIME, {NVRSTATE_LOST}, false},
        {ERR_NET_UNKNOW, {NVRSTATE_CHN, NVRSTATE_CHN, NVRSTATE_LOST}, false},
        {150, {}, true},
        {200, {}, true},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.nCode);
        // Each case starts with a reset recorder and an empty table, so the answer code and the
        // session of one case do not reach the next.
        s_pRec->Reset();
        CNetSdkData::GetInstance()->Clear();
        const u32 dwHandle = Session();
        ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"answer", c.nCode}}}}));
        CaptureStdout();
        EXPECT_EQ(c.vMasks, MasksOver(dwHandle, 3));
        const std::string strLog = GetCapturedStdout();
        EXPECT_EQ(c.bValidAfter, Valid(dwHandle));
        if (c.bValidAfter) {
            EXPECT_NE(std::string::npos,
                      strLog.find("[CNetSdkData::QueryNvrState] query failed, nRet=" + std::to_string(c.nCode)));
            // This text belongs to the failure counter, so its absence shows that the code did not
            // move the count towards a drop.
            EXPECT_EQ(std::string::npos, strLog.find("nReconTimes=")) << "not counted";
        }
    }
}

TEST_F(StateThread, LogoutAtTheRecorderDropsAtTheNextQuery)
{
    const u32 dwHandle = Session();
    TNetHandleInfo tInfo;
    ASSERT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo));
    std::vector<char> vBuf(1024, 0);
    // The logout is sent by hand with the session's own credentials. The session table does not
    // learn of it, so only the next query can find out that the recorder has ended the session.
    ASSERT_EQ(1, BuildMsg(vBuf.data(), 1024, "/nvrcgi/system/Logout", "POST", tInfo.szAuthInfo, nullptr));
    CHttpApp tHttp;
    ASSERT_EQ(NET_OK, tHttp.Post(tInfo.tConnectParm, vBuf.data(), 1024, nullptr, TRUE));
    // Two passes give one report: the refusal drops the session on the first, and the second finds
    // nothing to query.
    EXPECT_EQ(std::vector<u32>{NVRSTATE_LOST}, MasksOver(dwHandle, 2));
}

// The logout leaves a watched session to the thread: queried at its next pass whatever its
// interval was, dropped, and reported lost; the recorder hears the logout before the query.
TEST_F(StateThread, LogoutOfAWatchedSessionIsQueriedDroppedAndReported)
{
    std::string strId;
    const u32 dwHandle = Session(true, DEVTYPE_NVR, 0, &strId);
    // With an interval of 30 the next query would normally be many passes away, so a loss within
    // two passes shows that the logout made it due at once.
    ASSERT_EQ(NET_OK, CNetSdkData::GetInstance()->SetHeartbeatInterval(dwHandle, 30));
    // Removes the login's requests from the log, so the count of two below covers only the logout
    // and the query.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_Logout(dwHandle));
    // NET_Logout itself neither frees the handle nor reports anything. Both happen in the pass
    // that follows.
    EXPECT_TRUE(Valid(dwHandle));
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(std::vector<u32>{NVRSTATE_LOST}, MasksOver(dwHandle, 2));
    EXPECT_FALSE(Valid(dwHandle));
    const std::vector<nlohmann::json> vReqs = s_pRec->Requests();
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("POST /nvrcgi/system/Logout HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(1u, StateRequestsOf(strId));
}

TEST_F(StateThread, GoodAnswerResetsTheFailureCount)
{
    const u32 dwHandle = Session();
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"answer", "silent"}}}}));
    // Two failures leave the session one short of the drop.
    EXPECT_EQ((std::vector<u32>{NVRSTATE_CHN, NVRSTATE_CHN}), MasksOver(dwHandle, 2));
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"answer", "normal"}}}}));
    CaptureStdout();
    Passes(1);
    // The log line gives the count as it stood before the reset, here the two failures above.
    EXPECT_NE(std::string::npos, GetCapturedStdout().find("heartbeat suc, reset nReconTimes, dwHandle=" +
                                                          std::to_string(dwHandle) + ", nReconTimes=2"));
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"answer", "silent"}}}}));
    // Three new failures are needed. Without the reset the first of them would have been the third
    // in a row, and the result would be a single NVRSTATE_LOST.
    EXPECT_EQ((std::vector<u32>{NVRSTATE_CHN, NVRSTATE_CHN, NVRSTATE_LOST}), MasksOver(dwHandle, 3));
}

TEST_F(StateThread, IntervalsOneAndThirtyInTheRequestLog)
{
    std::string strFast, strSlow;
    Session(true, DEVTYPE_NVR, 0, &strFast);
    const u32 dwSlow = Session(true, DEVTYPE_NVR, 0, &strSlow);
    ASSERT_EQ(NET_OK, CNetSdkData::GetInstance()->SetHeartbeatInterval(dwSlow, 30));
    // Passes 30 and 60 make the slow session due twice. Pass 61 adds one more query of the fast
    // session and must not add one of the slow session.
    Passes(61);
    std::vector<size_t> vSlowAt;  // how many fast requests came before each slow one
    size_t nFast = 0;
    for (const auto &t : s_pRec->Requests(STATE_PATH)) {
        const std::string strId = t["auth"].value("authid", "");
        if (strId == strFast) {
            nFast++;
        } else if (strId == strSlow) {
            // The position is counted in fast requests. The fast session was created first and is
            // queried first within a pass, so pass 30 gives 30; the other order would give 29.
            vSlowAt.push_back(nFast);
        }
    }
    EXPECT_EQ(61u, nFast);
    // The slow session's tick comes due on passes 30 and 60, after the fast session's query of that pass.
    EXPECT_EQ((std::vector<size_t>{30, 60}), vSlowAt);
}

TEST_F(StateThread, PasswordChangeHoldsTheQueries)
{
    std::string strId;
    const u32 dwHandle = Session(true, DEVTYPE_NVR, 0, &strId);
    // While this flag is set the session is passed over, and the passes are not made up for later:
    // after the flag is cleared one pass sends one query, not four.
    ASSERT_TRUE(CNetSdkData::GetInstance()->SetHandleChangePwd(dwHandle, TRUE));
    Passes(3);
    EXPECT_EQ(0u, StateRequestsOf(strId));
    ASSERT_TRUE(CNetSdkData::GetInstance()->SetHandleChangePwd(dwHandle, FALSE));
    Passes(1);
    EXPECT_EQ(1u, StateRequestsOf(strId));
}

TEST_F(StateThread, ChangedPortPausesAndDropsWithoutTraffic)
{
    const u32 dwHandle = Session();
    // The stored port no longer matches the one in the connection parameters of the login. Each
    // pass then sleeps 2000 ms through the hook and counts a failure without sending a request, so
    // the third pass drops the session.
    ASSERT_EQ(NET_OK, CNetSdkData::GetInstance()->SetPort(dwHandle, static_cast<u16>(s_pRec->Port() + 1)));
    EXPECT_EQ((std::vector<u32>{NVRSTATE_CHN, NVRSTATE_CHN, NVRSTATE_LOST}), MasksOver(dwHandle, 3));
    EXPECT_TRUE(s_pRec->Requests(STATE_PATH).empty());
    EXPECT_EQ((std::vector<u32>{2000, 2000, 2000}), g_vSleeps);
    EXPECT_FALSE(Valid(dwHandle));
}

TEST_F(StateThread, ChangesAreReportedAgainstTheSessionCopy)
{
    const u32 dwHandle = Session();
    // Four values change before a single pass, so they must arrive as one report with the four
    // bits combined.
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate",
                                   {{"recent_log", {{"timestamp", 1700000000}, {"normal", 5}}},
                                    {"sys_status", 3},
                                    {"notify_evt", 2},
                                    {"audcall", true}}}}));
    ASSERT_EQ(std::vector<u32>{NVRSTATE_LOG | NVRSTATE_SYS | NVRSTATE_NOTIFY | NVRSTATE_AUDCALL},
              MasksOver(dwHandle, 1));
    const TNetNvrState t = Reports().back().tState;
    EXPECT_EQ(1700000000u, t.dwRealLogTimeStamp);
    EXPECT_EQ(5u, t.dwRealLogNum);
    EXPECT_EQ(3u, t.dwSysStatus);
    EXPECT_EQ(2u, t.dwNotifyEvtNum);
    EXPECT_EQ(1u, t.bEnableAudCall);
    u32 dwStamp = 0;
    // The time stamp has to reach the session record as well as the report, because the next
    // request is built from it.
    EXPECT_TRUE(CNetSdkData::GetInstance()->GetRealLogTimeStamp(dwHandle, &dwStamp));
    EXPECT_EQ(1700000000u, dwStamp);

    // Same answer again: only the pending notifications are reported; then they are gone.
    EXPECT_EQ(std::vector<u32>{NVRSTATE_NOTIFY}, MasksOver(dwHandle, 1));
    // A notification count is reported while it is above zero and once more when it falls to zero.
    // Here it goes from 2 to 0 and the call flag from on to off, so both bits are set; the pass
    // after that is quiet.
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"notify_evt", 0}, {"audcall", false}}}}));
    EXPECT_EQ(std::vector<u32>{NVRSTATE_NOTIFY | NVRSTATE_AUDCALL}, MasksOver(dwHandle, 1));
    EXPECT_EQ(0u, Reports().back().tState.dwNotifyEvtNum);
    EXPECT_TRUE(MasksOver(dwHandle, 1).empty());

    // The request carries the stored time stamp.
    const auto vReq = s_pRec->Requests(STATE_PATH);
    EXPECT_NE(std::string::npos, vReq.back().value("body", "").find("<TimeStamp>1700000000</TimeStamp>"));
}

TEST_F(StateThread, FirstAnswerWithoutTimeStampIsTreatedAsFirstAgain)
{
    const u32 dwHandle = Session();
    // A zero time stamp is not stored, so the session still counts as never answered and the error
    // is logged on the second pass too.
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"recent_log", {{"timestamp", 0}}}}}}));
    const char *pszError = "[CNetSdkData::QueryNvrState] time stamp error at login.\n";
    CaptureStdout();
    Passes(2);
    std::string strLog = GetCapturedStdout();
    const size_t nFirst = strLog.find(pszError);
    ASSERT_NE(std::string::npos, nFirst);
    EXPECT_NE(std::string::npos, strLog.find(pszError, nFirst + 1)) << "the second answer is first again";

    // After one real time stamp the session is past its first answer. A later zero then logs no
    // error and leaves the stored 1700000001 in place.
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"recent_log", {{"timestamp", 1700000001}}}}}}));
    Passes(1);
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"recent_log", {{"timestamp", 0}}}}}}));
    CaptureStdout();
    Passes(1);
    strLog = GetCapturedStdout();
    EXPECT_EQ(std::string::npos, strLog.find(pszError));
    u32 dwStamp = 0;
    EXPECT_TRUE(CNetSdkData::GetInstance()->GetRealLogTimeStamp(dwHandle, &dwStamp));
    EXPECT_EQ(1700000001u, dwStamp);
}

TEST_F(StateThread, UnparsableAnswerIsReportedWithWhatWasFilledAndNotCounted)
{
    const u32 dwHandle = Session();
    const char *pszBody = "<StateResp><Chn><List>4</List></Chn><SysStatus>9</SysStatus></StateResp>";
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", STATE_PATH}, {"body", pszBody}}));
    CaptureStdout();
    // Four passes are one more than the three counted failures that drop a recorder session, so a
    // handle that is still valid shows that a parse failure is not counted.
    const std::vector<u32> vMasks = MasksOver(dwHandle, 4);
    EXPECT_NE(std::string::npos, GetCapturedStdout().find("[CNetSdkData::QueryNvrState] parse failed.\n"));
    // SysStatus lies behind the missing Group, so only the channels were filled.
    EXPECT_EQ((std::vector<u32>{NVRSTATE_CHN, NVRSTATE_CHN, NVRSTATE_CHN, NVRSTATE_CHN}), vMasks);
    EXPECT_STREQ("4", Reports().back().tState.szChnList);
    EXPECT_TRUE(Valid(dwHandle));
}

TEST_F(StateThread, CameraSessionIsDroppedOnlyAfterTheFifthFailure)
{
    // Runs the same failures for both ways a camera hands out its authentication id, since each
    // uses a different keep-alive path.
    for (u32 bByGet : {0u, 1u}) {
        SCOPED_TRACE(bByGet);
        s_pRec->Reset();
        CNetSdkData::GetInstance()->Clear();
        // The recorder has to act as a camera before Session logs in, because the login already
        // takes the camera's path and checks how the id came.
        ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}, {"camera", {{"authid_by_get", bByGet == 1}}}}));
        const u32 dwHandle = Session(true, DEVTYPE_IPC, bByGet);
        // Makes each pass a query. A camera whose id came by POST would otherwise wait for the
        // 30th pass.
        ASSERT_EQ(NET_OK, CNetSdkData::GetInstance()->SetHeartbeatInterval(dwHandle, 1));
        EXPECT_TRUE(MasksOver(dwHandle, 1).empty()) << "a good keep-alive of a quiet camera";
        ASSERT_GT(s_pRec->Misbehave("*", "reset"), 0);
        // Unlike a recorder session, a camera session gives no report for a failure that does not
        // yet drop it. Failures one to four are silent and the fifth reports the loss.
        for (int nPass = 1; nPass <= 4; nPass++) {
            EXPECT_TRUE(MasksOver(dwHandle, 1).empty()) << "failure " << nPass;
            EXPECT_TRUE(Valid(dwHandle)) << "failure " << nPass;
        }
        EXPECT_EQ(std::vector<u32>{NVRSTATE_LOST}, MasksOver(dwHandle, 1));
        EXPECT_FALSE(Valid(dwHandle));
        EXPECT_EQ(std::vector<u32>{dwHandle}, g_vWsClosed);
        // SetUp runs once for both rounds, so the list is emptied here; otherwise the second round
        // would find the first handle in it.
        g_vWsClosed.clear();
        const std::string strPath = bByGet ? "/vxsapi/link/authenticationid" : "/vxsapi/system/keepalive";
        // One good keep-alive and five failed ones make six. When the id came by GET, the login
        // used the same path twice, so the log holds 6 + 2 = 8.
        EXPECT_EQ(6u + bByGet * 2, s_pRec->Requests(strPath).size()) << "the id requests of the login besides";
        // The alarm state is asked for only after a good keep-alive, and there was one.
        EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/system/State").size());
    }
}

TEST_F(StateThread, CameraAlarmIsReportedAfterAGoodKeepAlive)
{
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}, {"camera", {{"alarm", true}}}}));
    const u32 dwHandle = Session(true, DEVTYPE_IPC, 0);
    // A camera whose id came by POST is asked every 30th pass unless told otherwise.
    EXPECT_TRUE(MasksOver(dwHandle, 29).empty());
    ASSERT_EQ(std::vector<u32>{NVRSTATE_ALARM}, MasksOver(dwHandle, 1));
    EXPECT_EQ(1u, Reports().back().tState.bNvrAlm);
    // One keep-alive in 30 passes confirms that the first 29 sent nothing, and did not merely go
    // unreported.
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/system/keepalive").size());
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/system/State").size());
}

TEST_F(StateThread, CameraThatRefusesTheSessionIsDroppedAtOnce)
{
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Session(true, DEVTYPE_IPC, 0);
    ASSERT_EQ(NET_OK, CNetSdkData::GetInstance()->SetHeartbeatInterval(dwHandle, 1));
    // Here the camera answers with a refusal code. That drops the session on the first pass,
    // whereas a broken connection takes five.
    ASSERT_GT(s_pRec->Misbehave("/vxsapi/system/keepalive", "statuscode", {{"code", ERR_NET_PASS_ERR}}), 0);
    EXPECT_EQ(std::vector<u32>{NVRSTATE_LOST}, MasksOver(dwHandle, 1));
    EXPECT_FALSE(Valid(dwHandle));
}

TEST_F(StateThread, RealTimeLoopQueriesOnceASecondAndStops)
{
    // Puts the real sleep back in place of the one from SetUp. With the recording one the loop
    // would run without pause and the gaps below would vanish.
    NvrStateSetSleepForTest(nullptr);
    std::string strId;
    Session(true, DEVTYPE_NVR, 0, &strId);
    CNetSdkData *pData = CNetSdkData::GetInstance();
    ASSERT_TRUE(pData->StartNvrStateDetectTask());
    EXPECT_TRUE(pData->StartNvrStateDetectTask()) << "a second start keeps the running thread";
    // Waits for three requests, which give the two gaps measured below.
    const auto vReq = s_pRec->WaitForRequests(3, STATE_PATH, 8000);
    const auto tQuitAt = std::chrono::steady_clock::now();
    pData->QuitNvrStateDetectTask();
    const double dQuitS = std::chrono::duration<double>(std::chrono::steady_clock::now() - tQuitAt).count();
    // The handle must be empty after a stop, and the restart at the end of the test begins from
    // that state.
    EXPECT_EQ(nullptr, pData->m_hStateThread);
    ASSERT_GE(vReq.size(), 3u);
    for (size_t n = 1; n < 3; n++) {
        // Times come from the recorder's log, in seconds. The limits leave room around the
        // expected gap of one second; a second thread querying alongside would tend to push gaps
        // below the lower one.
        const double dGap = vReq[n]["time"].get<double>() - vReq[n - 1]["time"].get<double>();
        EXPECT_GT(dGap, 0.7) << n;
        EXPECT_LT(dGap, 3.0) << n;
    }
    EXPECT_LT(dQuitS, 3.0);
    // Once stopped, nothing more is sent.
    const size_t nAfterQuit = s_pRec->Requests(STATE_PATH).size();
    // The wait is longer than the one-second interval, so a thread that was still running would
    // have sent another request by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(nAfterQuit, s_pRec->Requests(STATE_PATH).size());
    // The thread can be started again after a stop.
    ASSERT_TRUE(pData->StartNvrStateDetectTask());
    // Stops the restarted thread too, so it does not query the shared session table during other
    // tests.
    pData->QuitNvrStateDetectTask();
}

}  // namespace
