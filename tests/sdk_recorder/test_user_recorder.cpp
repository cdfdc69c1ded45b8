// The user calls through NET_ against the demo recorder over HTTP and HTTPS:
// the light list without a login (one redirect, address checks), the full
// list, adding, editing and deleting users, password changes through a
// session (its own credential follows its own user only) and without one,
// permission capabilities and one user's permissions (the camera path
// included), with tables of answers for every parser and no secret in any
// log line.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/session/netsdkdata.h"
#include "netsdk.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Paths as they appear in the recorder's request log and as the targets of planned misbehaviour
// and canned answers. kSetInfoPath serves two calls, NET_EditUser and NET_SetUserPermInfo, which
// are told apart by the document in the body.
const char kLightPath[] = "/nvrcgi/system/GetUserList";
const char kTotalPath[] = "/nvrcgi/security/GetTotalUserInfo";
const char kAddPath[] = "/nvrcgi/security/AddUser";
const char kDelPath[] = "/nvrcgi/security/DelUser";
const char kSetInfoPath[] = "/nvrcgi/security/SetUserInfo";
const char kPwdPath[] = "/nvrcgi/security/SetUserPwd";
const char kCapPath[] = "/nvrcgi/security/GetUserInfoCap";
const char kPermPath[] = "/nvrcgi/security/GetUserInfo";
const char kStatePath[] = "/nvrcgi/system/State";
// Put in front of the canned answers. It is a plain char array, so it has to meet a std::string
// before a string literal can be appended, hence the std::string(kUserXmlHead) in some of the
// tests.
const char kUserXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The record starts out full of 0x5A bytes instead of zeros, so a field that a call forgets to
// write shows up: an untouched wUserNum would read 0x5A5A = 23130 and an untouched name would not
// be empty. It lives on the heap because it holds 128 users or more.
std::unique_ptr<TNetUserList> FilledList()
{
    std::unique_ptr<TNetUserList> p(new TNetUserList);
    memset(p.get(), 0x5A, sizeof(*p));
    return p;
}

// The opposite of FilledList: zeroed, because the user name in this record is input to the calls
// and the other fields must start as "not set". The name has to fit the field, as strcpy copies it
// whole.
std::unique_ptr<TNetUserPermInfo> PermFor(const char *pszUser)
{
    std::unique_ptr<TNetUserPermInfo> p(new TNetUserPermInfo);
    memset(p.get(), 0, sizeof(*p));
    strcpy(p->szUserName, pszUser);
    return p;
}

// An empty string for any of the three leaves that field empty, which is how the tests ask for
// "the session's own user" or provoke a refused argument.
TNetUserPwdInfo PwdInfo(const char *pszUser, const char *pszOld, const char *pszNew)
{
    TNetUserPwdInfo t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szUserName, pszUser);
    strcpy(t.szOldPassword, pszOld);
    strcpy(t.szNewPassword, pszNew);
    return t;
}

// The text of the first element of that name in a logged body.
std::string ElementText(const std::string &strBody, const std::string &strName)
{
    // The opening tag is matched whole, so "<UserName>" is not found inside "<OldUserName>", and
    // an empty element written as "<Password/>" counts as absent. For "<a>xy</a>" the positions
    // are 0 and 5, and the text is the 5 - 0 - 3 = 2 characters after the opening tag.
    const std::string strOpen = "<" + strName + ">";
    const size_t nFrom = strBody.find(strOpen);
    const size_t nTo = strBody.find("</" + strName + ">");
    if (nFrom == std::string::npos || nTo == std::string::npos) {
        return "<none>";
    }
    return strBody.substr(nFrom + strOpen.size(), nTo - nFrom - strOpen.size());
}

// Reads the lower-case "password" element of a session's credential block. The search is
// case-sensitive, so the "Password" element of an add or edit request is not mistaken for it. An
// absent element becomes an empty string, which callers can skip with one test.
std::string UserCredentialOf(const std::string &strBlock)
{
    const std::string str = ElementText(strBlock, "password");
    return str == "<none>" ? "" : str;
}

// Reports of the watched session as lost (a session logged out earlier is reported lost once more).
std::atomic<u32> g_dwWatched{0};
// Atomic like the handle above, since the reports arrive on another thread than the one that runs
// the test and reads the count.
std::atomic<int> g_nLost{0};
// Bit 0 of the state mask is what counts as lost here. Reports for other handles are ignored,
// because sessions of earlier rounds can still produce some.
int OnState(u32 dwHandle, TNetNvrState tState)
{
    if (dwHandle == g_dwWatched && (tState.dwNvrStateMask & 0x1) != 0) {
        g_nLost++;
    }
    return 0;
}

// Returns a copy of the session's record, so a value taken before a call can be compared with one
// taken after it. An unknown handle fails the test but does not stop it, since a function that
// returns a value cannot use ASSERT.
TNetHandleInfo SessionOf(u32 dwHandle)
{
    TNetHandleInfo t;
    memset(&t, 0, sizeof(t));
    EXPECT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &t));
    return t;
}

// One recorder, s_pRec, is shared by all tests of the suite. A test that changes users in a loop
// therefore ends its sessions and resets the recorder before the next round, which logs in with
// the original passwords again.
class UserRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the tests read the passwords the recorder received
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }

    // A plain login of another user straight at the recorder: 0, or its refusal.
    static int LoginAs(const char *pszUser, const char *pszPwd)
    {
        TNetLoginInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        // Address and port are handed over in network byte order.
        tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
        tInfo.wPort = htons(s_pRec->Port());
        strcpy(tInfo.szUserName, pszUser);
        strcpy(tInfo.szPassword, pszPwd);
        u32 dwHandle = 0;
        const int nRet = NET_LoginEx(tInfo, &dwHandle, nullptr);
        if (nRet == NET_OK) {
            // A successful login is closed at once so that the check leaves no session behind; a
            // refused one has no handle to close.
            NET_Logout(dwHandle);
        }
        return nRet;
    }

    // A session that the state thread keeps alive, as the client's are.
    u32 WatchedLogin(bool bHttps = false)
    {
        const u32 dwHandle = Login(bHttps);
        // Count and handle are set before the callback is registered, so the first report for this
        // session already meets the right filter and is not wiped by a later reset.
        g_nLost = 0;
        g_dwWatched = dwHandle;
        EXPECT_EQ(NET_OK, NET_RegNvrStateNty(dwHandle, OnState));
        return dwHandle;
    }

    // The session's next requests: the state thread's keep-alive and a call of the session's own.
    static void ExpectSessionWorks(u32 dwHandle, const char *pszUser)
    {
        // The authentication id is what tells this session's keep-alive queries from those of
        // other sessions in the same log.
        const std::string strAuthId = SessionOf(dwHandle).szAuthenticationId;
        // Drops the requests made so far, so that what follows is judged on traffic after the
        // password change. Callers must have read their own request from the log before they come
        // here.
        ASSERT_TRUE(s_pRec->ClearLog());
        // two keep-alive queries of this session (sessions of earlier tests may still be asked after once)
        std::vector<nlohmann::json> vecOwn;
        // Each pass rebuilds the list from the log and waits for one request more than the pass
        // before. With one foreign query in the log, the pass for 2 finds one of this session's
        // and the pass for 3 finds both. The loop gives up after the pass for 11.
        for (size_t nWant = 2; vecOwn.size() < 2 && nWant < 12; nWant++) {
            vecOwn.clear();
            for (const nlohmann::json &t : s_pRec->WaitForRequests(nWant, kStatePath, 20000)) {
                // A request without an authentication id yields an empty string here instead of an
                // exception, and so is passed over.
                if (t["auth"].value("authid", "") == strAuthId) {
                    vecOwn.push_back(t);
                }
            }
        }
        ASSERT_GE(vecOwn.size(), 2u) << "the keep-alive stopped";
        for (const nlohmann::json &t : vecOwn) {
            EXPECT_EQ("session", t["auth"]["result"]);
        }
        auto ptList = FilledList();
        ASSERT_EQ(NET_OK, NET_GetUserList(dwHandle, ptList.get()));
        const nlohmann::json tReq = Only(kTotalPath);
        EXPECT_EQ("session", tReq["auth"]["result"]);
        EXPECT_EQ(pszUser, tReq["auth"]["user"].get<std::string>());
        // The flag that a password change raises on the session must be down again, whichever way
        // the change ended.
        EXPECT_EQ(0u, SessionOf(dwHandle).bChangePwd);
        EXPECT_EQ(0, g_nLost.load());
    }
};

// ---- lists ---------------------------------------------------------------------------------------

TEST_F(UserRecorder, LightListNeedsNoLogin)
{
    // The call is made over both transports; the tls field of the logged request shows which one
    // was really used.
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        ASSERT_TRUE(s_pRec->ClearLog());
        auto ptList = FilledList();
        // The library's log goes to stdout, so it is captured around the call alone.
        // GetCapturedStdout also ends the capture and has to run before the next CaptureStdout.
        CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetLightUserListEx(Target(bHttps), ptList.get()));
        const std::string strLog = GetCapturedStdout();
        ASSERT_EQ(3, ptList->wUserNum);
        EXPECT_STREQ("admin", ptList->atUserInfo[0].szUserName);
        EXPECT_STREQ("viewer", ptList->atUserInfo[2].szUserName);
        // The light list carries names without types, so the type must have been cleared from its
        // 0x5A filling. Zero is also the value that an edit writes out as Admin, so it says
        // nothing about this user's role.
        EXPECT_EQ(0u, ptList->atUserInfo[2].eUserType);
        EXPECT_EQ(0, ptList->atUserInfo[3].szUserName[0]) << "entries past the count are cleared";
        const nlohmann::json tReq = Only(kLightPath);
        EXPECT_EQ(bHttps, tReq["tls"].get<bool>());
        // The request has no body at all, not even an empty document, and so nothing in it that
        // could identify a user.
        EXPECT_EQ("0", LoggedHeader(tReq, "Content-Length"));
        EXPECT_EQ("none", tReq["auth"]["result"]);
        EXPECT_THAT(strLog, HasSubstr("[NET_GetLightUserListEx] begin\n"));
        EXPECT_THAT(strLog, HasSubstr("[NET_GetLightUserListEx] end, nRet=0\n"));
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    auto ptList = FilledList();
    CaptureStdout();
    // This older form takes address and port as bare numbers in network byte order. The log line
    // below prints them as passed, unconverted: on a little-endian host port 80 would show as
    // 0x5000 = 20480.
    ASSERT_EQ(NET_OK, NET_GetLightUserList(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), ptList.get()));
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(3, ptList->wUserNum);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetLightUserList] begin, dwNvrIp=" + std::to_string(htonl(INADDR_LOOPBACK)) +
                                  ", wPort=" + std::to_string(htons(s_pRec->Port())) + "\n"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetLightUserList(0, htons(s_pRec->Port()), ptList.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetLightUserList(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), nullptr));
    // The log was cleared before the successful call, so a count of one proves that the two
    // refused calls sent nothing.
    EXPECT_EQ(1u, s_pRec->Requests().size());
}

TEST_F(UserRecorder, AnAddressThatNamesNoDeviceSendsNothing)
{
    auto ptList = FilledList();
    TConnectParm tZero = Target();
    tZero.tIpAddr.dwIPv4 = 0;  // 0.0.0.0 would reach the recorder on this host
    TConnectParm tV6 = Target();
    // The IPv4 address stays filled in, so the version field alone is the reason for the refusal.
    tV6.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    TConnectParm tV2 = Target();
    // A version value that is not in the enumeration's use here: it must be refused and not
    // treated as IPv4, which has the value 0.
    tV2.tIpAddr.eIpVersion = 2;
    const TNetUserPwdInfo tPwd = PwdInfo("operator", "Operator@1234", "Changed@1234");
    for (const TConnectParm &tParm : {tZero, tV6, tV2}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetLightUserListEx(tParm, ptList.get()));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ModifyUserPwdEx(tParm, tPwd));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetLightUserListEx(Target(), nullptr));
    // Both passwords are required, and each is left out once with the other present, so neither
    // check can hide behind the other.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ModifyUserPwdEx(Target(), PwdInfo("operator", "", "Changed@1234")));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ModifyUserPwdEx(Target(), PwdInfo("operator", "Operator@1234", "")));
    // The log is not cleared in this test, so the check covers every call above it.
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(UserRecorder, FullListFromTheRecorder)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        // This replaces the recorder's user list, so the administrator has to be in it with the
        // password that Login uses. The second user's values all differ from zero, and the
        // negative group id shows that the sign survives the parser.
        ASSERT_TRUE(s_pRec->SetState({{"users",
                                       {{{"name", "admin"}, {"password", "Demo@1234"}, {"role", "administrator"}},
                                        {{"name", "night"},
                                         {"password", "Night@1234"},
                                         {"role", "operator"},
                                         {"disable", true},
                                         {"login_times", 41},
                                         {"group_id", -3},
                                         {"group_name", "Shift B"}}}}}));
        const u32 dwHandle = Login(bHttps);
        auto ptList = FilledList();
        ASSERT_EQ(NET_OK, NET_GetUserList(dwHandle, ptList.get()));
        const nlohmann::json tReq = Only(kTotalPath);
        EXPECT_EQ("session", tReq["auth"]["result"]);
        // The full list is asked for with the session's credential but without a request document.
        EXPECT_EQ("", LoggedRequest(tReq));
        ASSERT_EQ(2, ptList->wUserNum);
        const TNetUserInfo &tAdmin = ptList->atUserInfo[0];
        EXPECT_STREQ("admin", tAdmin.szUserName);
        EXPECT_EQ(static_cast<u32>(NET_USERTYPE_ADMIN), tAdmin.eUserType);
        const TNetUserInfo &t = ptList->atUserInfo[1];
        EXPECT_STREQ("night", t.szUserName);
        EXPECT_EQ(1u, t.bDisable);
        EXPECT_EQ(41, t.wLoginTimes);
        EXPECT_EQ(static_cast<u32>(NET_USERTYPE_OPERATOR), t.eUserType);
        EXPECT_EQ(-3, t.nUserGroupId);
        EXPECT_STREQ("Shift B", t.szGroupName);
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetUserList(dwHandle, nullptr));
        // 999 is a handle that no login has returned. The list pointer is good here, so the
        // refusal comes from the handle alone.
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetUserList(999, ptList.get()));
        // Sessions are ended before the users are put back, so that the second round starts with a
        // fresh login against the original list.
        EndSessions();
        ASSERT_TRUE(s_pRec->Reset());
    }
}

TEST_F(UserRecorder, ListAnswers)
{
    const u32 dwHandle = Login();
    std::string str200Light, str200Full;
    // 200 entries are more than the 128 that the record takes, for both list forms. The names are
    // numbered, so the last one kept shows where the reading stopped: u127.
    for (int i = 0; i < 200; i++) {
        str200Light += "<U>u" + std::to_string(i) + "</U>";
        str200Full += "<UserInfo><Name>u" + std::to_string(i) + "</Name></UserInfo>";
    }
    // Longer than any text field it is used for: user names are cut to 96 characters, a group name
    // to 95.
    const std::string strLong(300, 'n');
    // The num attribute decides how many entries are read. More announced than present is a parse
    // failure, yet an announced list without a single child is accepted and gives that many blank
    // entries, and a missing num means zero. Names of the child elements do not matter ("X" works
    // like "UserInfo"), while the response element and the list element must be there.
    struct {
        bool bLight;
        std::string strBody;
        int nRet;
        u16 wNum;
        std::string strFirst, strLast;  // names of the first and the last entry read
    } atCases[] = {
        {true, "<GetUserListResp><UserList num=\"2\"><U>a</U><U>b</U></UserList></GetUserListResp>", NET_OK, 2, "a",
         "b"},
        {true, "<GetUserListResp><UserList num=\"3\"><U>a</U><U>b</U></UserList></GetUserListResp>",
         ERR_NET_PARSE_FAILED, 0, "", ""},
        {true, "<GetUserListResp><UserList num=\"200\">" + str200Light + "</UserList></GetUserListResp>", NET_OK, 128,
         "u0", "u127"},
        {true, "<GetUserListResp><UserList num=\"4\"></UserList></GetUserListResp>", NET_OK, 4, "", ""},
        {true, "<GetUserListResp><UserList><U>a</U></UserList></GetUserListResp>", NET_OK, 0, "", ""},
        {true, "<GetUserListResp><UserList num=\"1\"><U>" + strLong + "</U></UserList></GetUserListResp>", NET_OK, 1,
         std::string(96, 'n'), std::string(96, 'n')},
        {true, "<GetUserListResp/>", ERR_NET_PARSE_FAILED, 0, "", ""},
        {true, "<UserList num=\"1\"><U>a</U></UserList>", ERR_NET_PARSE_FAILED, 0, "", ""},
        {false, "<GetTotalUserInfoResp><UserInfoList num=\"200\">" + str200Full + "</UserInfoList></GetTotalUserInfoResp>",
         NET_OK, 128, "u0", "u127"},
        {false, "<GetTotalUserInfoResp><UserInfoList num=\"2\"><X><Name>a</Name></X></UserInfoList></GetTotalUserInfoResp>",
         ERR_NET_PARSE_FAILED, 0, "", ""},
        {false, "<GetTotalUserInfoResp><UserInfoList num=\"1\"><X><Name>" + strLong + "</Name></X></UserInfoList>"
                "</GetTotalUserInfoResp>",
         NET_OK, 1, std::string(96, 'n'), std::string(96, 'n')},
        {false, "<GetTotalUserInfoResp/>", ERR_NET_PARSE_FAILED, 0, "", ""},
    };
    // The full-list rows share the one session from above; the light-list rows go straight to the
    // address.
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strBody.substr(0, 100));
        Answer(tCase.bLight ? kLightPath : kTotalPath, kUserXmlHead + tCase.strBody);
        auto ptList = FilledList();
        const int nRet = tCase.bLight ? NET_GetLightUserListEx(Target(), ptList.get())
                                      : NET_GetUserList(dwHandle, ptList.get());
        ASSERT_EQ(tCase.nRet, nRet);
        // What the record holds after a failure is not part of the contract checked here, so wNum
        // and the names of such rows are unused.
        if (nRet != NET_OK) {
            continue;
        }
        ASSERT_EQ(tCase.wNum, ptList->wUserNum);
        if (tCase.wNum > 0) {
            EXPECT_EQ(tCase.strFirst, ptList->atUserInfo[0].szUserName);
            // For the 200-entry answers this is index 127. For the four announced but missing
            // entries it is index 3, whose name must be empty and not the 0x5A filling.
            EXPECT_EQ(tCase.strLast, ptList->atUserInfo[tCase.wNum - 1].szUserName);
        }
    }
    // the full list's other fields: a missing child leaves 0, an unknown type 0, a long group name 95 characters
    Answer(kTotalPath, std::string(kUserXmlHead) +
                           "<GetTotalUserInfoResp><UserInfoList num=\"2\"><UserInfo><Name>a</Name><UserType>viewer"
                           "</UserType><GroupName>" + strLong + "</GroupName></UserInfo><UserInfo><Name>b</Name>"
                           "<UserType>Viewer</UserType><Disable>TRUE</Disable></UserInfo></UserInfoList>"
                           "</GetTotalUserInfoResp>");
    auto ptList = FilledList();
    ASSERT_EQ(NET_OK, NET_GetUserList(dwHandle, ptList.get()));
    // "viewer" in lower case is not the known word "Viewer": the type is compared with case, and
    // an unknown word gives 0 without failing the list.
    EXPECT_EQ(0u, ptList->atUserInfo[0].eUserType);
    EXPECT_EQ(std::string(95, 'n'), ptList->atUserInfo[0].szGroupName);
    EXPECT_EQ(0, ptList->atUserInfo[0].wLoginTimes);
    EXPECT_EQ(static_cast<u32>(NET_USERTYPE_VIEWER), ptList->atUserInfo[1].eUserType);
    // "TRUE" does not count as true, so this comparison is case-sensitive as well.
    EXPECT_EQ(0u, ptList->atUserInfo[1].bDisable);
}

TEST_F(UserRecorder, NamesFollowTheEncodingSetting)
{
    // Three bytes for each character in UTF-8 and two in GBK, so the name is 6 bytes on the wire
    // and 4 in a caller's buffer under GBK. The differing lengths make a missed conversion
    // visible.
    const std::string strUtf8 = "\xe9\x97\xa8\xe5\x8d\xab";  // two CJK characters
    ASSERT_TRUE(s_pRec->SetState({{"users",
                                   {{{"name", "admin"}, {"password", "Demo@1234"}, {"role", "administrator"}},
                                    {{"name", strUtf8}, {"password", "Gate@1234"}, {"role", "viewer"}}}}}));
    const u32 dwHandle = Login();
    struct {
        int eEncoding;
        std::string strExpect;
    } atCases[] = {{CHARACTER_ENCODE_GBK, Gbk(strUtf8)}, {CHARACTER_ENCODE_UTF8, strUtf8}};
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.eEncoding);
        // Guards the expected value itself: if the conversion helper returned nothing, the
        // comparisons below would be made against an empty name.
        ASSERT_EQ(4u, Gbk(strUtf8).size());
        // The setting takes no handle, so it governs the call without a login and the session's
        // calls alike, also for a session opened before it was changed.
        NET_SetCharacterEncoding(tCase.eEncoding);
        auto ptList = FilledList();
        ASSERT_EQ(NET_OK, NET_GetLightUserListEx(Target(), ptList.get()));
        EXPECT_EQ(tCase.strExpect, ptList->atUserInfo[1].szUserName);
        ASSERT_EQ(NET_OK, NET_GetUserList(dwHandle, ptList.get()));
        EXPECT_EQ(tCase.strExpect, ptList->atUserInfo[1].szUserName);
        // and back: the user is found by its name as the caller holds it
        ASSERT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(NET_OK, NET_DelUser(dwHandle, tCase.strExpect.c_str()));
        EXPECT_EQ("<DelUserReq>\n\t<UserName>" + strUtf8 + "</UserName>\n</DelUserReq>\n",
                  LoggedRequest(Only(kDelPath)));
        // The deletion removed the user, so the list is put back for the next encoding. The
        // administrator stays in it with the same password, and the session is used on without a
        // new login.
        ASSERT_TRUE(s_pRec->SetState({{"users",
                                       {{{"name", "admin"}, {"password", "Demo@1234"}, {"role", "administrator"}},
                                        {{"name", strUtf8}, {"password", "Gate@1234"}, {"role", "viewer"}}}}}));
    }
}

TEST_F(UserRecorder, OneRedirectToASecondRecorder)
{
    std::unique_ptr<CRecSim> pFirst = StartRecorderAt("127.0.0.2", true);
    std::unique_ptr<CRecSim> pSecond = StartRecorderAt("127.0.0.2", true);
    ASSERT_TRUE(pFirst && pSecond);
    // A user that the first recorder does not have, so the names in the answer tell which recorder
    // gave it.
    ASSERT_TRUE(pSecond->SetState({{"users", {{{"name", "second"}, {"password", "Second@1234"}, {"role", "viewer"}}}}}));
    const TConnectParm tFirst = LoopTarget(pFirst->Port(), false, "127.0.0.2");
    for (const char *pszPath : {kLightPath, kPwdPath}) {
        SCOPED_TRACE(pszPath);
        ASSERT_TRUE(pFirst->ClearLog());
        ASSERT_TRUE(pSecond->ClearLog());
        // The location names a host other than the one both recorders listen on, and yet the
        // second recorder gets the request: the port is taken from the redirect while the
        // connection stays with the address the caller gave.
        const std::string strTo = "http://192.0.2.7:" + std::to_string(pSecond->Port()) + pszPath;
        // Misbehave returns 0 when it could not be planned; without this check the first recorder
        // would simply answer and the test would fail far from the cause. The redirect is given
        // once.
        ASSERT_NE(0, pFirst->Misbehave(pszPath, "redirect", {{"location", strTo}, {"times", 1}}));
        if (strcmp(pszPath, kLightPath) == 0) {
            auto ptList = FilledList();
            ASSERT_EQ(NET_OK, NET_GetLightUserListEx(tFirst, ptList.get()));
            ASSERT_EQ(1, ptList->wUserNum);
            EXPECT_STREQ("second", ptList->atUserInfo[0].szUserName);
        } else {
            ASSERT_EQ(NET_OK, NET_ModifyUserPwdEx(tFirst, PwdInfo("second", "Second@1234", "Moved@1234")));
        }
        // Exactly one request at each recorder: the redirect is followed once, and the first
        // recorder is not asked again.
        const std::vector<nlohmann::json> vecHere = pFirst->Requests();
        const std::vector<nlohmann::json> vecThere = pSecond->Requests();
        ASSERT_EQ(1u, vecHere.size());
        ASSERT_EQ(1u, vecThere.size());
        // the second request is written anew: the same request, none of the redirect's answer in it
        EXPECT_EQ(LoggedBody(vecHere[0]), LoggedBody(vecThere[0]));
        EXPECT_EQ("none", vecThere[0]["auth"]["result"]);
    }
    // the password moved on the second recorder only
    const std::vector<nlohmann::json> v = pSecond->Requests(kPwdPath);
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("<SetUserPwdReq>\n\t<UserName>second</UserName>\n\t<OldPassword>U2Vjb25kQDEyMzQ=</OldPassword>\n"
              "\t<NewPassword>TW92ZWRAMTIzNA==</NewPassword>\n</SetUserPwdReq>\n",
              LoggedRequest(v[0]));
}

// ---- adding, editing and deleting ------------------------------------------------------------------

TEST_F(UserRecorder, AddEditAndDeleteChangeTheRecorder)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        // Zeroed first, so the fields not set below go out as false or 0. UseDefPerm has no
        // counterpart among the fields set here; the call writes it as true.
        TNetUserAddInfo tAdd;
        memset(&tAdd, 0, sizeof(tAdd));
        strcpy(tAdd.szUserName, "guard");
        strcpy(tAdd.szPassword, "Guard@1234");
        tAdd.eUserType = NET_USERTYPE_VIEWER;
        tAdd.nUserGroupId = 2;
        tAdd.bRegularUpdatePassword = 1;
        // A negative cycle is passed on as it is, with no range check on the way.
        tAdd.nPasswordCycle = -30;
        ASSERT_EQ(NET_OK, NET_AddUser(dwHandle, tAdd));
        // Read before the second NET_AddUser below, while the log still holds a single add
        // request.
        nlohmann::json tReq = Only(kAddPath);
        EXPECT_EQ("session", tReq["auth"]["result"]);
        EXPECT_EQ("<AddUserReq>\n\t<BaseInfo>\n\t\t<UserName>guard</UserName>\n\t\t<Password>R3VhcmRAMTIzNA==</Password>\n"
                  "\t\t<Disable>false</Disable>\n\t\t<UserType>Viewer</UserType>\n\t</BaseInfo>\n"
                  "\t<UseDefPerm>true</UseDefPerm>\n\t<UserGroupId>2</UserGroupId>\n"
                  "\t<RegularUpdatePassword>true</RegularUpdatePassword>\n\t<PasswordCycle>-30</PasswordCycle>\n"
                  "</AddUserReq>\n",
                  LoggedRequest(tReq));
        EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
        // A login shows that the recorder really stored the user and that the password arrived
        // intact, which the request text alone cannot show.
        EXPECT_EQ(NET_OK, LoginAs("guard", "Guard@1234"));
        // a second user of that name is refused by the recorder
        EXPECT_EQ(201, NET_AddUser(dwHandle, tAdd));

        TNetUserEditInfo tEdit;
        memset(&tEdit, 0, sizeof(tEdit));
        // The old name selects the user and szUserName carries the new one, so this edit renames
        // "guard" to "gate". No password is set, and the expected request has no Password element
        // at all.
        strcpy(tEdit.szOldUserName, "guard");
        strcpy(tEdit.szUserName, "gate");
        tEdit.eUserType = NET_USERTYPE_OPERATOR;
        tEdit.nUserGroupId = 5;
        tEdit.nPasswordCycle = 90;
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_EditUser(dwHandle, tEdit));
        tReq = Only(kSetInfoPath);
        EXPECT_EQ("<SetUserInfoReq>\n\t<OldUserName>guard</OldUserName>\n\t<ResetPassword>false</ResetPassword>\n"
                  "\t<BaseInfo>\n\t\t<UserName>gate</UserName>\n\t\t<Disable>false</Disable>\n"
                  "\t\t<UserType>Operator</UserType>\n\t</BaseInfo>\n\t<UserGroupId>5</UserGroupId>\n"
                  "\t<RegularUpdatePassword>false</RegularUpdatePassword>\n\t<PasswordCycle>90</PasswordCycle>\n"
                  "</SetUserInfoReq>\n",
                  LoggedRequest(tReq));
        EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
        EXPECT_EQ(NET_OK, LoginAs("gate", "Guard@1234")) << "an empty password keeps the old one";

        // a new password, no new name, a type outside the table
        memset(tEdit.szUserName, 0, sizeof(tEdit.szUserName));
        strcpy(tEdit.szOldUserName, "gate");
        strcpy(tEdit.szPassword, "Gate#5678");
        // A type without a word in the table drops the UserType element instead of failing the
        // call, as the expected text below shows.
        tEdit.eUserType = 7;
        tEdit.bDisable = 1;
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_EditUser(dwHandle, tEdit));
        tReq = Only(kSetInfoPath);
        EXPECT_THAT(LoggedRequest(tReq),
                    HasSubstr("<BaseInfo>\n\t\t<Password>R2F0ZSM1Njc4</Password>\n\t\t<Disable>true</Disable>\n"
                              "\t</BaseInfo>"));
        EXPECT_EQ(ERR_NET_PASS_ERR, LoginAs("gate", "Guard@1234"));

        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_DelUser(dwHandle, "gate"));
        EXPECT_EQ("<DelUserReq>\n\t<UserName>gate</UserName>\n</DelUserReq>\n", LoggedRequest(Only(kDelPath)));
        auto ptList = FilledList();
        ASSERT_EQ(NET_OK, NET_GetLightUserListEx(Target(), ptList.get()));
        // Back to the three users the recorder started with, so neither the rename nor the second
        // edit left an extra one.
        EXPECT_EQ(3, ptList->wUserNum);
        // The recorder's refusal of an unknown user comes back as the result of the call, as it
        // did for the duplicate name.
        EXPECT_EQ(201, NET_DelUser(dwHandle, "gate"));
        EndSessions();
        ASSERT_TRUE(s_pRec->Reset());
    }
}

TEST_F(UserRecorder, AddWithAnEmptyPasswordSendsAnEmptyOne)
{
    const u32 dwHandle = Login();
    TNetUserAddInfo tAdd;
    memset(&tAdd, 0, sizeof(tAdd));
    tAdd.eUserType = 9;  // outside the table: no UserType
    // The recorder's own refusal, not an argument error: an empty name and password are not
    // checked before sending. An add writes the Password element even when it is empty, while an
    // edit leaves it out; the empty UserName is left out in both.
    ASSERT_EQ(201, NET_AddUser(dwHandle, tAdd));
    const nlohmann::json tReq = Only(kAddPath);
    EXPECT_EQ("<AddUserReq>\n\t<BaseInfo>\n\t\t<Password/>\n\t\t<Disable>false</Disable>\n\t</BaseInfo>\n"
              "\t<UseDefPerm>true</UseDefPerm>\n\t<UserGroupId>0</UserGroupId>\n"
              "\t<RegularUpdatePassword>false</RegularUpdatePassword>\n\t<PasswordCycle>0</PasswordCycle>\n"
              "</AddUserReq>\n",
              LoggedRequest(tReq));
    EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
    // an edit with everything empty still names the user to edit
    TNetUserEditInfo tEdit;
    memset(&tEdit, 0, sizeof(tEdit));
    // The type stays 0 here, which an edit writes as Admin. A caller who zeroes the record and
    // does not set the type therefore asks for an administrator; to leave the type out it has to
    // be a value outside the table.
    tEdit.bResetPassword = 1;
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(201, NET_EditUser(dwHandle, tEdit));
    EXPECT_THAT(LoggedRequest(Only(kSetInfoPath)),
                HasSubstr("<OldUserName/>\n\t<ResetPassword>true</ResetPassword>\n\t<BaseInfo>\n"
                          "\t\t<Disable>false</Disable>\n\t\t<UserType>Admin</UserType>\n\t</BaseInfo>"));
    // the user name of a deletion is required
    ASSERT_TRUE(s_pRec->ClearLog());
    // A null pointer and an empty name are refused alike, and as the last check shows neither they
    // nor the bad handles reach the recorder.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DelUser(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DelUser(dwHandle, ""));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_DelUser(999, "viewer"));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_AddUser(999, tAdd));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_EditUser(999, tEdit));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

// ---- password changes ------------------------------------------------------------------------------

TEST_F(UserRecorder, OwnPasswordChangeMovesTheSessionAlong)
{
    // Both spellings mean the session's own user: an empty name, and the name the session logged
    // in with. In either case the session has to take over the new password.
    for (const char *pszName : {"", "admin"}) {
        SCOPED_TRACE(std::string("szUserName \"") + pszName + "\"");
        const u32 dwHandle = WatchedLogin();
        // Copied before the change, because the record is rewritten by it.
        const std::string strBefore = SessionOf(dwHandle).szAuthInfo;
        CaptureStdout();
        ASSERT_EQ(NET_OK, NET_ModifyUserPwd(dwHandle, PwdInfo(pszName, "Demo@1234", "Fresh#2024")));
        const std::string strLog = GetCapturedStdout();
        const nlohmann::json tReq = Only(kPwdPath);
        EXPECT_EQ("session", tReq["auth"]["result"]);
        const std::string strBody = LoggedBody(tReq);
        EXPECT_TRUE(WellFormed(strBody));
        // the passwords, read back by an outside decoder
        EXPECT_EQ("Demo@1234", RunWithInput("base64 -d", ElementText(strBody, "OldPassword")));
        EXPECT_EQ("Fresh#2024", RunWithInput("base64 -d", ElementText(strBody, "NewPassword")));
        // For an empty name the element is left out and the recorder goes by the session's user;
        // the library does not fill in the name.
        EXPECT_EQ(pszName[0] == '\0' ? "<none>" : pszName, ElementText(strBody, "UserName"));
        const std::string strFlagOn = "[SetHandleChangePwd] dwHandle=" + std::to_string(dwHandle) + ", bChangePwd=1";
        const std::string strFlagOff = "[SetHandleChangePwd] dwHandle=" + std::to_string(dwHandle) + ", bChangePwd=0";
        // The flag on the session goes up for the change and comes down after it. By the time the
        // call returns it is 0 again, so only the log lines show that it was raised, and their
        // order shows when.
        ASSERT_THAT(strLog, HasSubstr(strFlagOn));
        EXPECT_LT(strLog.find(strFlagOn), strLog.find(strFlagOff));
        // The stored credential was rebuilt from the new password. Without that the next
        // keep-alive would carry the old one and be refused, which ExpectSessionWorks would see.
        EXPECT_NE(strBefore, SessionOf(dwHandle).szAuthInfo);
        ExpectSessionWorks(dwHandle, "admin");
        EXPECT_EQ(ERR_NET_PASS_ERR, LoginAs("admin", "Demo@1234"));
        EndSessions();
        ASSERT_TRUE(s_pRec->Reset());
    }
}

// A keep-alive query that left with the old credential and is refused after the change does not end the session.
TEST_F(UserRecorder, KeepAliveInFlightAcrossTheChangeKeepsTheSession)
{
    const u32 dwHandle = Login();  // not watched: only the query below asks for its state
    // the recorder refuses that query as it refuses an outdated credential, and only late
    ASSERT_NE(0, s_pRec->Misbehave(kStatePath, "statuscode", {{"code", 7}, {"delay_ms", 1500}, {"times", 1}}));
    std::thread tQuery([dwHandle] { CNetSdkData::GetInstance()->QueryNvrState(dwHandle); });
    // give the query time to leave (were it later, it would carry the new credential and pass all the same)
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The result is kept and checked after the join. An ASSERT that failed before it would leave
    // the test with the thread still joinable, and its destructor would then end the whole
    // program.
    const int nRet = NET_ModifyUserPwd(dwHandle, PwdInfo("", "Demo@1234", "Fresh#2024"));
    tQuery.join();
    ASSERT_EQ(NET_OK, nRet);
    // Looks the handle up directly, because here its mere existence is the result: the late
    // refusal must not have removed the session.
    TNetHandleInfo tAfter;
    memset(&tAfter, 0, sizeof(tAfter));
    EXPECT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tAfter)) << "the session was dropped";
    ASSERT_TRUE(s_pRec->ClearLog());
    auto ptList = FilledList();
    EXPECT_EQ(NET_OK, NET_GetUserList(dwHandle, ptList.get()));
    EXPECT_EQ("session", Only(kTotalPath)["auth"]["result"]);
}

TEST_F(UserRecorder, AnotherUsersPasswordChangeLeavesTheSessionAlone)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = WatchedLogin(bHttps);
        const std::string strBefore = SessionOf(dwHandle).szAuthInfo;
        // The name differs from the session's user, so the recorder changes the operator's
        // password while the session's own credential must stay as it was.
        ASSERT_EQ(NET_OK, NET_ModifyUserPwd(dwHandle, PwdInfo("operator", "Operator@1234", "Other#2024")));
        EXPECT_EQ(bHttps, Only(kPwdPath)["tls"].get<bool>());
        // Comparing the whole credential block catches a rebuild with the operator's new password,
        // which would break the administrator's session at its next request.
        EXPECT_EQ(strBefore, SessionOf(dwHandle).szAuthInfo);
        ExpectSessionWorks(dwHandle, "admin");
        // The operator's two logins show that the change took effect at the recorder, so the
        // unchanged session is not just the result of a call that did nothing.
        EXPECT_EQ(NET_OK, LoginAs("operator", "Other#2024"));
        EXPECT_EQ(ERR_NET_PASS_ERR, LoginAs("operator", "Operator@1234"));
        EndSessions();
        ASSERT_TRUE(s_pRec->Reset());
    }
}

TEST_F(UserRecorder, RefusedPasswordChangeKeepsThePassword)
{
    const u32 dwHandle = WatchedLogin();
    const std::string strBefore = SessionOf(dwHandle).szAuthInfo;
    CaptureStdout();
    EXPECT_EQ(ERR_NET_PASS_ERR, NET_ModifyUserPwd(dwHandle, PwdInfo("", "Wrong@0000", "Fresh#2024")));
    const std::string strLog = GetCapturedStdout();
    // The flag is taken down after a refusal too. If it stayed up, the session would remain marked
    // as being in a change that is over.
    EXPECT_THAT(strLog, HasSubstr("bChangePwd=0"));
    EXPECT_EQ(strBefore, SessionOf(dwHandle).szAuthInfo);
    ExpectSessionWorks(dwHandle, "admin");
    EXPECT_EQ(NET_OK, LoginAs("admin", "Demo@1234"));
    // a refusal page without a status document is no success either
    ASSERT_NE(0, s_pRec->Misbehave(kPwdPath, "status", {{"status", 500}, {"times", 1}}));
    const int nRet = NET_ModifyUserPwd(dwHandle, PwdInfo("", "Demo@1234", "Fresh#2024"));
    // The exact code is left open; what matters is that the credential is replaced after a
    // confirmed change and not after a mere answer.
    EXPECT_NE(NET_OK, nRet);
    EXPECT_EQ(strBefore, SessionOf(dwHandle).szAuthInfo);
    EXPECT_EQ(0u, SessionOf(dwHandle).bChangePwd);
}

TEST_F(UserRecorder, PasswordChangeArguments)
{
    const u32 dwHandle = Login();
    // An empty name is allowed with a session, but both passwords are still required, as they are
    // without one.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ModifyUserPwd(dwHandle, PwdInfo("", "", "Fresh#2024")));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ModifyUserPwd(dwHandle, PwdInfo("", "Demo@1234", "")));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_ModifyUserPwd(999, PwdInfo("", "Demo@1234", "Fresh#2024")));
    // a request that does not fit into its 1 KB is refused and names itself
    std::string strName(96, '&');  // each becomes "&amp;" on the wire
    CaptureStdout();
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_ModifyUserPwd(dwHandle, PwdInfo(strName.c_str(), "Demo@1234", "Fresh#2024")));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[BuildXml-NET_ModifyUserPwd] pszXmlOut too small, nBufLen=1024"));
    // The request is built before the flag is raised, so a request that cannot be built never
    // marks the session.
    EXPECT_THAT(strLog, Not(HasSubstr("bChangePwd=1")));
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_EQ(0u, SessionOf(dwHandle).bChangePwd);
}

TEST_F(UserRecorder, PasswordChangeWithoutALogin)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        ASSERT_TRUE(s_pRec->ClearLog());
        CaptureStdout();
        // Without a session there is no user to fall back on, so the name goes into the request
        // and the old password is what the recorder checks.
        ASSERT_EQ(NET_OK, NET_ModifyUserPwdEx(Target(bHttps), PwdInfo("viewer", "Viewer@1234", "Seen#2024")));
        const std::string strLog = GetCapturedStdout();
        const nlohmann::json tReq = Only(kPwdPath);
        EXPECT_EQ("none", tReq["auth"]["result"]);
        EXPECT_EQ(bHttps, tReq["tls"].get<bool>());
        // The complete body is compared here, not just the request in it: the root element holds
        // the request and no credential block.
        EXPECT_EQ("<contentroot><SetUserPwdReq>\n\t<UserName>viewer</UserName>\n"
                  "\t<OldPassword>Vmlld2VyQDEyMzQ=</OldPassword>\n\t<NewPassword>U2VlbiMyMDI0</NewPassword>\n"
                  "</SetUserPwdReq>\n</contentroot>",
                  LoggedBody(tReq));
        EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
        EXPECT_THAT(strLog, HasSubstr("[NET_ModifyUserPwdEx] begin, eIpVersion=0\n"));
        EXPECT_THAT(strLog, HasSubstr("[NET_ModifyUserPwdEx] end, nRet=0\n"));
        EXPECT_EQ(NET_OK, LoginAs("viewer", "Seen#2024"));
        // The old password no longer holds after the change, and the recorder's refusal reaches
        // the caller as a password error and not as a general failure.
        EXPECT_EQ(ERR_NET_PASS_ERR, NET_ModifyUserPwdEx(Target(bHttps), PwdInfo("viewer", "Viewer@1234", "X#123456")));
        // Gives the viewer the original password back, which the second round presents as the old
        // one.
        ASSERT_TRUE(s_pRec->Reset());
    }
}

// ---- permissions -----------------------------------------------------------------------------------

TEST_F(UserRecorder, PermissionCapabilities)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        TNetUserPermCap tCap;
        // Filled like the lists, so that each value compared below must have been written by the
        // call.
        memset(&tCap, 0x5A, sizeof(tCap));
        ASSERT_EQ(NET_OK, NET_GetUserPermCapInfo(dwHandle, &tCap));
        EXPECT_EQ("", LoggedRequest(Only(kCapPath)));
        EXPECT_EQ(32, tCap.nUserMaxNum);
        EXPECT_EQ(8, tCap.nPasswordMinLen);
        EXPECT_EQ(16, tCap.nPasswordMaxLen);
        EXPECT_EQ(1u, tCap.bDisableUserSup);
        // Administrator is not among the types offered: the mask has the operator and the viewer
        // bit and no other.
        EXPECT_EQ(static_cast<u32>(NET_USERTYPECAP_OPERATOR | NET_USERTYPECAP_VIEWER), tCap.dwUserTypeCap);
        // Bits 1 to 11 are set and bit 0 is clear; for the channels below the six lowest bits are
        // set, one for each of View, LT, PB, BD, IS and PTZ.
        EXPECT_EQ(0xFFEu, tCap.dwSysPermCap);
        EXPECT_EQ(0x3Fu, tCap.dwChnPermCap);
        EXPECT_EQ(256, tCap.nRmtIpStrMaxLen);
        ASSERT_EQ(3, tCap.wDefaultPermNum);
        EXPECT_EQ(static_cast<u32>(NET_USERTYPE_OPERATOR), tCap.atDefaultPerm[1].eUserType);
        EXPECT_EQ(static_cast<u32>(NET_SYSPERM_RECSNAP | NET_SYSPERM_CHN | NET_SYSPERM_DISK),
                  tCap.atDefaultPerm[1].dwSysPerm);
        // View, LT and PTZ together make 0x23, and PB adds 0x4, which gives 0x27.
        EXPECT_EQ(0x27u, tCap.atDefaultPerm[1].dwChnPerm);
        EXPECT_EQ(0u, tCap.atDefaultPerm[2].dwSysPerm);
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetUserPermCapInfo(dwHandle, nullptr));
        EndSessions();
    }
}

TEST_F(UserRecorder, PermissionCapabilityAnswers)
{
    const u32 dwHandle = Login();
    // Each piece is valid by itself, so a row that fails does so because of the one part it leaves
    // out or empties.
    const std::string strHead = "<UserTypeCap opt=\"Viewer\"/>";
    const std::string strPerm = "<Perm><SysPerm opt=\"Net\"/><ChnPerm opt=\"View,LT,PTZ\"/></Perm>";
    const std::string strDefault = "<DefaultPerm type=\"Viewer\"><SysPerm>Disk</SysPerm><ChnPerm>PB</ChnPerm></DefaultPerm>";
    // The lists of words in the opt attributes and the type of a default entry are required, and
    // so are both permission elements and the default list itself, which may be empty.
    // "View,LT,PTZ" gives 0x23. Four default entries are cut to the three that the record holds,
    // without an error.
    struct {
        std::string strInner;
        int nRet;
        u32 dwUserTypeCap, dwChnPermCap;
        u16 wDefaults;
    } atCases[] = {
        {strHead + strPerm + "<DefaultPermList/>", NET_OK, 0x2, 0x23, 0},
        {strHead + strPerm + "<DefaultPermList>" + strDefault + strDefault + strDefault + strDefault +
             "</DefaultPermList>",
         NET_OK, 0x2, 0x23, 3},
        {"<UserTypeCap/>" + strPerm + "<DefaultPermList/>", ERR_NET_PARSE_FAILED, 0, 0, 0},
        {strHead + "<DefaultPermList/>", ERR_NET_PARSE_FAILED, 0, 0, 0},
        {strHead + "<Perm><SysPerm opt=\"Net\"/><ChnPerm/></Perm><DefaultPermList/>", ERR_NET_PARSE_FAILED, 0, 0, 0},
        {strHead + "<Perm><ChnPerm opt=\"PB\"/></Perm><DefaultPermList/>", ERR_NET_PARSE_FAILED, 0, 0, 0},
        {strHead + strPerm, ERR_NET_PARSE_FAILED, 0, 0, 0},
        {strHead + strPerm + "<DefaultPermList><DefaultPerm><SysPerm/><ChnPerm/></DefaultPerm></DefaultPermList>",
         ERR_NET_PARSE_FAILED, 0, 0, 0},
        {strHead + strPerm + "<DefaultPermList><DefaultPerm type=\"Viewer\"><SysPerm/></DefaultPerm></DefaultPermList>",
         ERR_NET_PARSE_FAILED, 0, 0, 0},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strInner);
        Answer(kCapPath, std::string(kUserXmlHead) + "<GetUserInfoCapResp>" + tCase.strInner + "</GetUserInfoCapResp>");
        TNetUserPermCap tCap;
        memset(&tCap, 0x5A, sizeof(tCap));
        ASSERT_EQ(tCase.nRet, NET_GetUserPermCapInfo(dwHandle, &tCap));
        if (tCase.nRet != NET_OK) {
            continue;
        }
        EXPECT_EQ(tCase.dwUserTypeCap, tCap.dwUserTypeCap);
        EXPECT_EQ(tCase.dwChnPermCap, tCap.dwChnPermCap);
        EXPECT_EQ(0x8u, tCap.dwSysPermCap);
        // The answers in this table have no limit for the number of users, so anything but 0 would
        // be left from the filling.
        EXPECT_EQ(0, tCap.nUserMaxNum) << "the record is cleared first";
        ASSERT_EQ(tCase.wDefaults, tCap.wDefaultPermNum);
        if (tCase.wDefaults > 0) {
            // Index 2 is the last entry kept out of the four sent. The row without default entries
            // has nothing to compare.
            EXPECT_EQ(static_cast<u32>(NET_USERTYPE_VIEWER), tCap.atDefaultPerm[2].eUserType);
            EXPECT_EQ(static_cast<u32>(NET_SYSPERM_DISK), tCap.atDefaultPerm[2].dwSysPerm);
            EXPECT_EQ(static_cast<u32>(CHNPERMTYPE_PB), tCap.atDefaultPerm[2].dwChnPerm);
        }
    }
}

TEST_F(UserRecorder, PermissionsWrittenAndReadBack)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        auto ptSet = PermFor("operator");
        // bRemoteCtrlSet decides whether the RemoteCtrl element is written at all;
        // bRemoteCtrlEnable is the value inside it. A record with the first at 0 leaves the
        // recorder's remote settings out of the request.
        ptSet->bRemoteCtrlSet = 1;
        ptSet->bRemoteCtrlEnable = 1;
        strcpy(ptSet->szRemoteIpInfo, "10.0.0.1-10.0.0.9");
        // The top bit has no word in the table. It is dropped from the text without an error, and
        // the value read back below consists of the two named bits.
        ptSet->dwSysPerm = NET_SYSPERM_ADMIN | NET_SYSPERM_RECSNAP | 0x80000000u;
        ptSet->wChnNum = 2;
        // Channels 1 and 3 are written and 2 is left out on purpose: the entries carry their
        // channel number, so the position in the array is not the channel. An entry with
        // permission 0 is still sent, as an empty element, and takes the rights away.
        ptSet->atChnPermInfo[0] = {1, CHNPERMTYPE_VIEW | CHNPERMTYPE_LT | CHNPERMTYPE_PTZ};
        ptSet->atChnPermInfo[1] = {3, 0};
        ASSERT_EQ(NET_OK, NET_SetUserPermInfo(dwHandle, *ptSet));
        nlohmann::json tReq = Only(kSetInfoPath);
        EXPECT_EQ("<SetUserInfoReq>\n\t<OldUserName>operator</OldUserName>\n\t<RemoteCtrl>\n"
                  "\t\t<Enable>true</Enable>\n\t\t<IPInfo>10.0.0.1-10.0.0.9</IPInfo>\n\t</RemoteCtrl>\n"
                  "\t<SysPerm>Admin,RecSnap</SysPerm>\n\t<ChnPermList num=\"2\">\n"
                  "\t\t<ChnPerm id=\"1\">View,LT,PTZ</ChnPerm>\n\t\t<ChnPerm id=\"3\"/>\n\t</ChnPermList>\n"
                  "</SetUserInfoReq>\n",
                  LoggedRequest(tReq));
        EXPECT_TRUE(WellFormed(LoggedBody(tReq)));

        auto ptGet = PermFor("operator");
        // Only the channel array is filled, since the user name in the same record tells the call
        // whom to ask about.
        memset(ptGet->atChnPermInfo, 0x5A, sizeof(ptGet->atChnPermInfo));
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_GetUserPermInfo(dwHandle, ptGet.get()));
        tReq = Only(kPermPath);
        EXPECT_EQ("<GetUserInfoReq>\n\t<UserName>operator</UserName>\n\t<Mask>\n\t\t<BaseInfo>false</BaseInfo>\n"
                  "\t\t<RemoteCtrl>true</RemoteCtrl>\n\t\t<SysPerm>true</SysPerm>\n"
                  "\t\t<ChnPermList>true</ChnPermList>\n\t</Mask>\n</GetUserInfoReq>\n",
                  LoggedRequest(tReq));
        EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
        // The call clears the record before it reads the answer, and the mask excludes the base
        // information, so the name is gone afterwards. A caller who uses the record again has to
        // set the name again.
        EXPECT_STREQ("", ptGet->szUserName);
        EXPECT_EQ(1u, ptGet->bRemoteCtrlEnable);
        EXPECT_STREQ("10.0.0.1-10.0.0.9", ptGet->szRemoteIpInfo);
        EXPECT_EQ(static_cast<u32>(NET_SYSPERM_ADMIN | NET_SYSPERM_RECSNAP), ptGet->dwSysPerm);
        // The recorder answers for all its 16 channels, not just for the two that were written.
        ASSERT_EQ(16, ptGet->wChnNum);
        EXPECT_EQ(1, ptGet->atChnPermInfo[0].nId);
        EXPECT_EQ(0x23u, ptGet->atChnPermInfo[0].dwPerm);
        EXPECT_EQ(2, ptGet->atChnPermInfo[1].nId);
        EXPECT_EQ(0x27u, ptGet->atChnPermInfo[1].dwPerm) << "a channel not written keeps the role's";
        // Channel 3 was written with 0 and now has no rights, in contrast to channel 2, which was
        // not written.
        EXPECT_EQ(0u, ptGet->atChnPermInfo[2].dwPerm);
        EXPECT_EQ(0, ptGet->atChnPermInfo[16].nId) << "the record is cleared first";
        EndSessions();
        ASSERT_TRUE(s_pRec->Reset());
    }
}

TEST_F(UserRecorder, PermissionWritesAtTheirEdges)
{
    const u32 dwHandle = Login();
    auto ptSet = PermFor("viewer");
    // A zeroed record is a valid request, and it still contains an empty SysPerm and an empty
    // channel list. System permissions have no "not set" flag as the remote settings have.
    ASSERT_EQ(NET_OK, NET_SetUserPermInfo(dwHandle, *ptSet));
    EXPECT_EQ("<SetUserInfoReq>\n\t<OldUserName>viewer</OldUserName>\n\t<SysPerm/>\n"
              "\t<ChnPermList num=\"0\"/>\n</SetUserInfoReq>\n",
              LoggedRequest(Only(kSetInfoPath)));
    // every channel entry the record holds: with all words they outgrow the request's 8 KB and go whole
    // in the next class
    ptSet->wChnNum = NET_MAX_CHNPERM_NUM;
    // 0x3F sets all six words, which makes about 51 characters a channel and some 13,000 for 256
    // channels, well past 8192.
    for (int i = 0; i < NET_MAX_CHNPERM_NUM; i++) {
        ptSet->atChnPermInfo[i] = {i + 1, 0x3F};
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_SetUserPermInfo(dwHandle, *ptSet));
    EXPECT_THAT(LoggedRequest(Only(kSetInfoPath)),
                HasSubstr("<ChnPerm id=\"" + std::to_string(NET_MAX_CHNPERM_NUM) + "\">View,LT,PB,BD,IS,PTZ</ChnPerm>\n"
                          "\t</ChnPermList>"));
    // Now an entry is an empty element of at most 22 characters, so the channel entries stay below
    // 6 KB. Index 255 is channel 256, and its PB shows that the last entry is written and not cut
    // off.
    for (int i = 0; i < NET_MAX_CHNPERM_NUM; i++) {
        ptSet->atChnPermInfo[i].dwPerm = i == 255 ? CHNPERMTYPE_PB : 0;
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetUserPermInfo(dwHandle, *ptSet));
    const std::string strReq = LoggedRequest(Only(kSetInfoPath));
    EXPECT_THAT(strReq, HasSubstr("<ChnPerm id=\"255\"/>\n\t\t<ChnPerm id=\"256\">PB</ChnPerm>\n\t</ChnPermList>"));
    // more than the record holds, or no user: refused before the session is looked at
    ptSet->wChnNum = NET_MAX_CHNPERM_NUM + 1;
    ASSERT_TRUE(s_pRec->ClearLog());
    // The handle is bad as well, so the parameter error proves which of the two is checked first.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetUserPermInfo(999, *ptSet));
    // The count is made valid again so that the empty name is the one remaining reason for the
    // refusal.
    ptSet->wChnNum = 0;
    ptSet->szUserName[0] = '\0';
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetUserPermInfo(dwHandle, *ptSet));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetUserPermInfo(dwHandle, ptSet.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetUserPermInfo(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetUserPermInfo(999, PermFor("viewer").get()));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(UserRecorder, PermissionAnswers)
{
    const u32 dwHandle = Login();
    // More entries than the 256 that the record takes; the ids let the table check that the
    // reading stopped at 256.
    std::string str300;
    for (int i = 1; i <= 300; i++) {
        str300 += "<C id=\"" + std::to_string(i) + "\">PB</C>";
    }
    // As with the user lists, num rules the count: an empty list gives blank entries, a partly
    // filled one fails. The element name is not checked, and the id is also taken from an
    // attribute called "no"; an entry without an id is accepted. SysPerm and ChnPermList must be
    // present even when empty. "IS,BD" gives 0x18 in whatever order the words come.
    struct {
        std::string strInner;
        int nRet;
        u32 dwSysPerm;
        u16 wChnNum;
        s32 nLastId;
        u32 dwLastPerm;
    } atCases[] = {
        {"<SysPerm>Net,Sys,Intell</SysPerm><ChnPermList num=\"1\"><ChnPerm id=\"5\">IS,BD</ChnPerm></ChnPermList>",
         NET_OK, 0x818, 1, 5, 0x18},
        {"<SysPerm/><ChnPermList num=\"2\"><ChnPerm>View</ChnPerm><X no=\"7\">LT</X></ChnPermList>", NET_OK, 0, 2, 7,
         0x2},
        {"<SysPerm/><ChnPermList num=\"300\">" + str300 + "</ChnPermList>", NET_OK, 0, 256, 256, 0x4},
        {"<SysPerm/><ChnPermList num=\"3\"></ChnPermList>", NET_OK, 0, 3, 0, 0},
        {"<SysPerm/><ChnPermList num=\"3\"><ChnPerm id=\"1\"/><ChnPerm id=\"2\"/></ChnPermList>", ERR_NET_PARSE_FAILED,
         0, 0, 0, 0},
        {"<ChnPermList num=\"0\"/>", ERR_NET_PARSE_FAILED, 0, 0, 0, 0},
        {"<SysPerm>Admin</SysPerm>", ERR_NET_PARSE_FAILED, 0, 0, 0, 0},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strInner.substr(0, 100));
        Answer(kPermPath, std::string(kUserXmlHead) + "<GetUserInfoResp>" + tCase.strInner + "</GetUserInfoResp>",
               "GetUserInfoReq");
        auto ptGet = PermFor("viewer");
        memset(ptGet->atChnPermInfo, 0x5A, sizeof(ptGet->atChnPermInfo));
        ASSERT_EQ(tCase.nRet, NET_GetUserPermInfo(dwHandle, ptGet.get()));
        if (tCase.nRet != NET_OK) {
            continue;
        }
        EXPECT_EQ(tCase.dwSysPerm, ptGet->dwSysPerm);
        // None of these answers has a RemoteCtrl element, and its absence reads as disabled and
        // not as an error.
        EXPECT_EQ(0u, ptGet->bRemoteCtrlEnable);
        ASSERT_EQ(tCase.wChnNum, ptGet->wChnNum);
        // Every row that succeeds has at least one channel, so the index cannot fall below 0.
        EXPECT_EQ(tCase.nLastId, ptGet->atChnPermInfo[tCase.wChnNum - 1].nId);
        EXPECT_EQ(tCase.dwLastPerm, ptGet->atChnPermInfo[tCase.wChnNum - 1].dwPerm);
    }
    // an over-long remote address list is cut to the field
    Answer(kPermPath, std::string(kUserXmlHead) + "<GetUserInfoResp><RemoteCtrl><Enable>true</Enable><IPInfo>" +
                          std::string(400, '9') + "</IPInfo></RemoteCtrl><SysPerm/><ChnPermList/></GetUserInfoResp>",
           "GetUserInfoReq");
    auto ptGet = PermFor("viewer");
    ASSERT_EQ(NET_OK, NET_GetUserPermInfo(dwHandle, ptGet.get()));
    // 256 characters are kept out of 400, the same length the capabilities report for this text.
    // The channel list without num counts as empty.
    EXPECT_EQ(std::string(256, '9'), ptGet->szRemoteIpInfo);
    EXPECT_EQ(0, ptGet->wChnNum);
}

TEST_F(UserRecorder, CameraSessionTakesTheCameraPath)
{
    // The kind of device is set before the login, so the session is opened against a camera from
    // its start.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Login();
    auto ptGet = PermFor("admin");
    ASSERT_EQ(NET_OK, NET_GetUserPermInfo(dwHandle, ptGet.get()));
    // On this path the user name is part of the address of the request and not in a document; the
    // recorder's own path must stay unused.
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/security/userinfo/admin").size());
    EXPECT_TRUE(s_pRec->Requests(kPermPath).empty());
    EXPECT_EQ(1, ptGet->wChnNum);
    EXPECT_EQ(1, ptGet->atChnPermInfo[0].nId);
    // Only the LT bit is pinned down; the other rights of the channel are left open.
    EXPECT_NE(0u, ptGet->atChnPermInfo[0].dwPerm & CHNPERMTYPE_LT);
}

// ---- log lines -------------------------------------------------------------------------------------

TEST_F(UserRecorder, NoSecretInAnyLogLine)
{
    TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Raised so that detailed lines reach the captured output too; at a lower level the search
    // below could pass because little was logged.
    pt->nStdoutLevel = 6;
    const u32 dwHandle = Login();
    // Saved now, because the first password change replaces the credential and the old one must
    // not appear in the log either.
    const std::string strFirstBlock = SessionOf(dwHandle).szAuthInfo;
    TNetUserAddInfo tAdd;
    memset(&tAdd, 0, sizeof(tAdd));
    strcpy(tAdd.szUserName, "guard");
    // The new and the wrong passwords of this test each contain "Secret" and a number of their
    // own, so a hit in the log names the call that leaked it.
    strcpy(tAdd.szPassword, "Guard#Secret5");
    tAdd.eUserType = NET_USERTYPE_VIEWER;
    auto ptList = FilledList();
    // results are checked once the log is read: a failure's text would land in it
    std::vector<int> vecRet;
    CaptureStdout();
    vecRet.push_back(NET_ModifyUserPwd(dwHandle, PwdInfo("", "Demo@1234", "Fresh#Secret1")));
    vecRet.push_back(NET_ModifyUserPwd(dwHandle, PwdInfo("operator", "Wrong#Secret2", "Fresh#Secret3")));
    vecRet.push_back(NET_ModifyUserPwdEx(Target(), PwdInfo("viewer", "Viewer@1234", "Fresh#Secret4")));
    vecRet.push_back(NET_AddUser(dwHandle, tAdd));
    // failed exchanges dump what they hold
    const bool bMisbehave = s_pRec->Misbehave(kPwdPath, "close_early", {{"close_after", "head"}, {"times", 2}}) != 0 &&
                            s_pRec->Misbehave(kLightPath, "close_early", {{"close_after", "head"}, {"times", 1}}) != 0;
    // The old password is the one set by the first call, so the early close of the connection is
    // what makes this call fail.
    vecRet.push_back(NET_ModifyUserPwd(dwHandle, PwdInfo("", "Fresh#Secret1", "Fresh#Secret6")));
    vecRet.push_back(NET_ModifyUserPwdEx(Target(), PwdInfo("viewer", "Fresh#Secret4", "Fresh#Secret7")));
    vecRet.push_back(NET_GetLightUserListEx(Target(), ptList.get()));
    const std::string strLog = GetCapturedStdout();
    ASSERT_TRUE(bMisbehave);
    EXPECT_EQ(NET_OK, vecRet[0]);
    EXPECT_EQ(ERR_NET_PASS_ERR, vecRet[1]);
    EXPECT_EQ(NET_OK, vecRet[2]);
    EXPECT_EQ(NET_OK, vecRet[3]);
    for (size_t i = 4; i < vecRet.size(); i++) {
        EXPECT_NE(NET_OK, vecRet[i]) << i;
    }
    // Shows that the log was really captured up to the last call. On an empty text every check for
    // a missing secret would pass.
    ASSERT_THAT(strLog, HasSubstr("[NET_GetLightUserListEx] end, nRet="));
    std::vector<std::string> vecSecrets = {"Demo@1234", "Viewer@1234"};
    for (int i = 1; i <= 7; i++) {
        vecSecrets.push_back("Secret" + std::to_string(i));
    }
    // Adds the passwords in the form they had on the wire: a log line that dumps a request would
    // show them in base64, where a search for the plain text finds nothing.
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        const std::string strBody = LoggedBody(tReq);
        for (const char *pszName : {"OldPassword", "NewPassword", "Password"}) {
            const std::string str = ElementText(strBody, pszName);
            if (str != "<none>" && !str.empty()) {
                vecSecrets.push_back(str);
            }
        }
        const std::string strCredential = UserCredentialOf(strBody);
        if (!strCredential.empty()) {
            vecSecrets.push_back(strCredential);
        }
    }
    vecSecrets.push_back(UserCredentialOf(strFirstBlock));
    // The first change succeeded, so this is a different credential from the saved one, and both
    // have to stay out of the log.
    vecSecrets.push_back(UserCredentialOf(SessionOf(dwHandle).szAuthInfo));
    // Eleven entries are certain: two original passwords, seven numbered ones and two session
    // credentials. The remaining five or more must come from the logged requests, so the check
    // fails if reading their bodies found nothing.
    ASSERT_GE(vecSecrets.size(), 16u);
    for (const std::string &strSecret : vecSecrets) {
        // An empty string is part of every text and a very short one could match by chance, so
        // either would make the search meaningless. The shortest intended entry, "Secret1", has 7
        // characters.
        ASSERT_GT(strSecret.size(), 5u);
        EXPECT_THAT(strLog, Not(HasSubstr(strSecret)));
    }
}

}  // namespace
