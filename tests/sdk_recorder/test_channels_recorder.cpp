// The channel calls through NET_ against the demo recorder over HTTP and HTTPS:
// what reaches the recorder (checked against hand-written requests and by
// xmllint), what comes back into the records, the argument checks that send
// nothing, refusals of calls that read nothing, camera sessions, the log
// lines, and that no credential reaches the log.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "core/http/httpapp.h"
#include "core/session/netsdkdata.h"
#include "core/text/netsdkcodec.h"
#include "netsdk.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"
#include "recsim_suite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The tests look up logged requests and script answers by these paths. The channel list path
// serves two calls, as reading the aliases goes through it too.
const char kChnListPath[] = "/nvrcgi/chnmange/GetNvrChnList";
const char kCompositePath[] = "/nvrcgi/chnmange/GetCompositeChnCap";
const char kSetAliasPath[] = "/nvrcgi/chnmange/SetNvrChnAlias";
const char kGetGroupsPath[] = "/nvrcgi/chnmange/GetChnGroupList";
const char kSetGroupsPath[] = "/nvrcgi/chnmange/SetChnGroupList";
const char kChnStrPath[] = "/nvrcgi/ais/GetChnStrConvertID";

// Converts with the iconv tool and not with the library, so the library's own conversion is
// checked against an independent result. The literals passed in have to be UTF-8.
std::string Gbk(const std::string &strUtf8)
{
    return RunWithInput("iconv -f UTF-8 -t GBK", strUtf8);
}

// The shell prints OK only when xmllint ends with success, so a document it refuses gives an empty
// result and false. It checks the syntax alone; names and values are compared by the tests.
bool WellFormed(const std::string &strXml)
{
    return RunWithInput("sh -c 'xmllint --noout - 2>/dev/null && echo OK'", strXml) == "OK\n";
}

// The body of a logged request as it was sent.
std::string Body(const nlohmann::json &tReq)
{
    // The recorder logs a body either as text or, under another key, as base64. Both forms come
    // back as the same kind of string, so callers need not tell them apart.
    if (tReq.contains("body") && tReq["body"].is_string()) {
        return tReq["body"].get<std::string>();
    }
    const std::string strB64 = tReq.value("body_b64", "");
    // The decoder allocates the buffer and hands it over; it is copied into the string before it
    // is freed.
    u8 *pby = Base64DecodeAlloc(strB64.c_str(), strB64.size());
    std::string str(reinterpret_cast<char *>(pby));
    free(pby);
    return str;
}

// The request element of a logged body: what follows the session's block.
std::string Request(const nlohmann::json &tReq)
{
    const std::string str = Body(tReq);
    size_t nStart = str.find("</authenticationinfo>");
    const size_t nEnd = str.rfind("</contentroot>");
    if (nStart == std::string::npos || nEnd == std::string::npos) {
        // A visible marker, so that a body without its envelope is not taken for an envelope
        // without a request, which gives an empty string.
        return "<no envelope>";
    }
    nStart += strlen("</authenticationinfo>");
    // Drops the line breaks after the session's block but not the one behind the request element,
    // which is why the expected texts end in a line break. The bound keeps the start from passing
    // the end when nothing lies between them.
    while (nStart < nEnd && str[nStart] == '\n') {
        nStart++;
    }
    return str.substr(nStart, nEnd - nStart);
}

// One recorder and one library initialisation serve all tests of the suite, while sessions belong
// to the single test: Login() notes each handle and TearDown() logs it out. A test that changes
// the recorder's state does so for its own run.
class ChannelsRecorder : public CRecSimSuite<NetSdkLogTest> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bExtraHttps = true;
        // The library is initialised only if the recorder came up, and the flag is true only if
        // both succeeded.
        s_bStarted = StartRecorder(tOptions) && NET_Init() == NET_OK;
        // HTTPS logins check the recorder's certificate against this file, so it has to be set
        // before the first of them.
        CHttpApp::SetCaFile(s_pRec->CaFile().c_str());
    }
    static void TearDownTestSuite()
    {
        // Undoes the set-up in reverse: the certificate file, then the library, then the recorder,
        // which is still there while the library shuts down.
        CHttpApp::SetCaFile(nullptr);
        NET_Cleanup();
        StopRecorder();
    }
    void SetUp() override
    {
        NetSdkLogTest::SetUp();
        ASSERT_TRUE(RecorderReady());
    }
    void TearDown() override
    {
        // Runs after a failed assertion as well, so a test that stops half-way does not leave its
        // sessions open.
        for (u32 dwHandle : m_vecHandles) {
            NET_Logout(dwHandle);
        }
        // The encoding is a setting of the whole library, not of a session. One test switches it
        // to UTF-8, and without this line the tests after it would see their GBK names pass
        // unconverted.
        NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK);
        NetSdkLogTest::TearDown();
    }

    // A session of "admin" over HTTP or HTTPS; the recorder's log is emptied behind the login.
    u32 Login(bool bHttps = false)
    {
        TNetLoginInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        // The login record takes the address and the port in network byte order.
        tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
        tInfo.wPort = htons(bHttps ? s_pRec->HttpsPort() : s_pRec->Port());
        strcpy(tInfo.szUserName, "admin");
        strcpy(tInfo.szPassword, "Demo@1234");
        tInfo.eLanguage = 4;
        tInfo.bEnableHttps = bHttps ? 1 : 0;
        u32 dwHandle = 0;
        // A check that is not fatal, because the method returns a value. A failed login is
        // reported here and the test goes on with whatever handle the call left, 0 if it wrote
        // none.
        EXPECT_EQ(NET_OK, NET_LoginEx(tInfo, &dwHandle, nullptr));
        m_vecHandles.push_back(dwHandle);
        // Without this the login's own requests would be in the log, and the test that expects no
        // request at all could not hold.
        EXPECT_TRUE(s_pRec->ClearLog());
        return dwHandle;
    }

    // The only request that reached that path.
    static nlohmann::json Only(const char *pszPath)
    {
        const std::vector<nlohmann::json> v = s_pRec->Requests(pszPath);
        EXPECT_EQ(1u, v.size()) << pszPath;
        // Hands back an empty object when nothing arrived, so the test reports the wrong count
        // instead of reading past an empty vector. With several requests the first is returned and
        // the count check has already failed.
        return v.empty() ? nlohmann::json::object() : v[0];
    }

    // Filled by Login() and emptied of sessions in TearDown().
    std::vector<u32> m_vecHandles;
};

// The requests below show how the mask works: 255 asks for alias, state, device and source id, 1
// for the alias and still the source id, and both leave DevCfg false. pszIds is copied without a
// length check and must fit szChnId.
TNetNvrChnListParam ListParam(u32 dwMask, int nStart, int nEnd, const char *pszIds = "")
{
    TNetNvrChnListParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.dwNeedMask = dwMask;
    tParam.nChnIdStart = nStart;
    tParam.nChnIdEnd = nEnd;
    strcpy(tParam.szChnId, pszIds);
    return tParam;
}

// Reads the same four channels over both transports. They differ on purpose: one online with an
// alarm, one offline with a reason, one empty and one with a device address.
TEST_F(ChannelsRecorder, ChannelListOverHttpAndHttps)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        ASSERT_TRUE(s_pRec->SetState({{"channels",
                                       {{{"id", 1}, {"name", "Entrance"}, {"online", true}, {"alarm", {{"md", true}}}},
                                        {{"id", 2}, {"name", "Yard"}, {"connect", "off_autherr"}},
                                        {{"id", 3}, {"name", "Free"}, {"empty", true}},
                                        {{"id", 4},
                                         {"name", "Gate"},
                                         {"online", true},
                                         {"dev", {{"ip", "198.51.100.4"}, {"proto", "rtsp"}, {"port", 554}}}}}}}));
        const u32 dwHandle = Login(bHttps);
        std::vector<TNetNvrChnInfo> vec(32);
        // The count goes both ways: on entry it is the number of entries the array offers,
        // afterwards the number filled.
        TNetNvrChnList tList = {32, vec.data()};
        ASSERT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(255, 1, 32), &tList));
        ASSERT_EQ(4, tList.wChnNum);
        EXPECT_STREQ("Entrance", vec[0].szChnAlias);
        EXPECT_EQ(1u, vec[0].bOnline);
        EXPECT_EQ(1u, vec[0].bMdAlarm);
        EXPECT_EQ(1u, vec[0].bRec);
        EXPECT_EQ(static_cast<u32>(NET_CHNDEVTYPE_IPC), vec[0].eDevType);
        EXPECT_EQ(0u, vec[1].bOnline);
        EXPECT_EQ(static_cast<u32>(NET_CHNOFF_AUTHERR), vec[1].eOffReason);
        // An empty channel is not left out of the list; it takes its entry and is marked as having
        // no state, with its address at zero.
        EXPECT_EQ(1u, vec[2].bNoStateInfo);
        EXPECT_EQ(0u, vec[2].dwDevIp);
        EXPECT_STREQ("198.51.100.4", vec[3].szDevIp);
        EXPECT_EQ(htonl(0xC6336404u), vec[3].dwDevIp);
        EXPECT_EQ(static_cast<u32>(NET_CHNPROTO_RTSP), vec[3].eProto);
        EXPECT_EQ(554, vec[3].wPort);

        const nlohmann::json tReq = Only(kChnListPath);
        // Makes sure the second pass really went over TLS and did not fall back to the plain port.
        EXPECT_EQ(bHttps, tReq["tls"].get<bool>());
        EXPECT_EQ("session", tReq["auth"]["result"]);
        EXPECT_EQ(
            "<GetNvrChnListReq>\n\t<ChnIDStart>1</ChnIDStart>\n\t<ChnIDEnd>32</ChnIDEnd>\n\t<NeedMask>\n"
            "\t\t<ChnAlias>true</ChnAlias>\n\t\t<ChnState>true</ChnState>\n\t\t<DevInfo>true</DevInfo>\n"
            "\t\t<DevSrcID>true</DevSrcID>\n\t\t<DevCfg>false</DevCfg>\n\t</NeedMask>\n</GetNvrChnListReq>\n",
            Request(tReq));
        EXPECT_TRUE(WellFormed(Body(tReq)));
        // The second pass sets its own channels and logs in again, so it starts from a recorder
        // without the state of the first.
        ASSERT_TRUE(s_pRec->Reset());
    }
}

// Reads the list as a client would, in two ranges, and then narrows it by the size of the array
// and by a text of channel numbers.
TEST_F(ChannelsRecorder, ClientReadsFortyChannelsInBatchesOfThirtyTwo)
{
    nlohmann::json tChannels = nlohmann::json::array();
    for (int i = 1; i <= 40; i++) {
        // Even channels are online and odd ones are not, so an entry shifted by one place shows in
        // the flag as well as in the name.
        tChannels.push_back({{"id", i}, {"name", "Camera " + std::to_string(i)}, {"online", i % 2 == 0}});
    }
    ASSERT_TRUE(s_pRec->SetState({{"channels", tChannels}}));
    const u32 dwHandle = Login();
    std::vector<TNetNvrChnInfo> vec(40);
    TNetNvrChnList tList = {32, vec.data()};
    ASSERT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(255, 1, 32), &tList));
    EXPECT_EQ(32, tList.wChnNum);
    tList = {32, vec.data() + 32};
    ASSERT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(255, 33, 64), &tList));
    // The range reaches to 64, but the recorder ends at channel 40, and 40 less the 32 already
    // read leaves 8.
    EXPECT_EQ(8, tList.wChnNum);
    EXPECT_STREQ("Camera 40", vec[39].szChnAlias);
    // Entry 39 is channel 40, which is even and online; entry 38 is channel 39, which is odd and
    // offline.
    EXPECT_EQ(1u, vec[39].bOnline);
    EXPECT_EQ(0u, vec[38].bOnline);
    // more channels than the caller's entries: only as many as it offered
    tList = {5, vec.data()};
    ASSERT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(3, 1, 33), &tList));
    EXPECT_EQ(5, tList.wChnNum);
    // channel numbers as text, beside a range of 0 and 0
    ASSERT_TRUE(s_pRec->ClearLog());
    // Has to be set again, because the last call left 5 in the count and that would now be taken
    // as the size of the array.
    tList = {32, vec.data()};
    ASSERT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(1, 0, 0, "3,5,9"), &tList));
    EXPECT_EQ(3, tList.wChnNum);
    // Entries are packed in the order of the answer, not placed by channel number: channel 9 is
    // the third and lands at index 2.
    EXPECT_STREQ("Camera 9", vec[2].szChnAlias);
    EXPECT_EQ(
        "<GetNvrChnListReq>\n\t<NvrChnIDs>3,5,9</NvrChnIDs>\n\t<ChnIDStart>0</ChnIDStart>\n"
        "\t<ChnIDEnd>0</ChnIDEnd>\n\t<NeedMask>\n\t\t<ChnAlias>true</ChnAlias>\n\t\t<ChnState>false</ChnState>\n"
        "\t\t<DevInfo>false</DevInfo>\n\t\t<DevSrcID>true</DevSrcID>\n\t\t<DevCfg>false</DevCfg>\n"
        "\t</NeedMask>\n</GetNvrChnListReq>\n",
        Request(Only(kChnListPath)));
}

// Each refused call must end before it sends anything. The two accepted ranges stand in front of
// the cleared log and the last accepted call behind the check for an empty one, so that check
// covers the refusals alone.
TEST_F(ChannelsRecorder, BadArgumentsSendNothing)
{
    const u32 dwHandle = Login();
    std::vector<TNetNvrChnInfo> vec(40);
    TNetNvrChnList tList = {40, vec.data()};
    // The widest range that is accepted: from 1 to 33 the difference is 32. With 34 it is 33,
    // which the table below expects to be refused.
    EXPECT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(255, 1, 33), &tList));
    EXPECT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(255, 7, 7), &tList));
    ASSERT_TRUE(s_pRec->ClearLog());
    // Besides a start below 1 and an end before the start, the pairs probe the arithmetic: the
    // lowest int less 1 does not fit an int, so a check that relied on the difference alone would
    // overflow. That value is written as a subtraction because its literal is not an int.
    for (const auto &tRange :
         std::vector<std::pair<int, int>>{{1, 34}, {0, 5}, {5, 4}, {-3, 1}, {1, -2147483647 - 1}, {2, 2147483647}}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM,
                  NET_GetNvrChnList(dwHandle, ListParam(255, tRange.first, tRange.second), &tList))
            << tRange.first << ".." << tRange.second;
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrChnList(dwHandle, ListParam(255, 1, 2), nullptr));
    // The record is there and promises four entries, but has no array behind it.
    TNetNvrChnList tNoArray = {4, nullptr};
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrChnList(dwHandle, ListParam(255, 1, 2), &tNoArray));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrCompositeChnCap(dwHandle, nullptr));

    auto ptGroups = std::make_unique<TNetChnGroupList>();
    memset(ptGroups.get(), 0, sizeof(*ptGroups));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnGroupList(dwHandle, 5, 4, ptGroups.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnGroupList(dwHandle, 1, 4, nullptr));
    // The record is all zero here, so this is the refusal of an empty list; the next one is one
    // group too many.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnGroupList(dwHandle, *ptGroups));
    ptGroups->wGroupNum = NET_MAX_CHN_GROUP_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnGroupList(dwHandle, *ptGroups));
    ptGroups->wGroupNum = 1;
    // The number of groups is valid now, so the refusal comes from the count inside the group,
    // which has a limit of its own.
    ptGroups->atGroup[0].wChnNum = NET_MAX_GROUP_CHN_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnGroupList(dwHandle, *ptGroups));

    auto ptAliases = std::make_unique<TNetChnAliasList>();
    memset(ptAliases.get(), 0, sizeof(*ptAliases));
    for (const auto &tRange : std::vector<std::pair<int, int>>{{0, 5}, {1, 0}, {5, 4}}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnAlias(dwHandle, tRange.first, tRange.second, ptAliases.get()));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnAlias(dwHandle, 1, 5, nullptr));
    // Zero names are refused just like one too many; there is no such thing as an empty write.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnAlias(dwHandle, *ptAliases));
    ptAliases->wChnNum = NET_MAX_CHN_ALIAS_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnAlias(dwHandle, *ptAliases));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnAliasEx(dwHandle, 0, "x"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnAliasEx(dwHandle, 1, nullptr));
    int nId = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ChnStr2ChnId(dwHandle, nullptr, &nId));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ChnStr2ChnId(dwHandle, "chn-1", nullptr));
    // a handle that names no session
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetNvrChnList(dwHandle + 100, ListParam(255, 1, 2), &tList));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetChnAliasEx(dwHandle + 100, 1, "x"));
    // Asks for the requests of all paths, so a call that sent to an unexpected one would be
    // noticed too.
    EXPECT_TRUE(s_pRec->Requests().empty());
    // equal group numbers are a range
    EXPECT_EQ(NET_OK, NET_GetChnGroupList(dwHandle, 2, 2, ptGroups.get()));
    EXPECT_EQ(1, ptGroups->wGroupNum);
}

// Takes names through the whole circle: GBK from the caller, UTF-8 in the request and in the
// recorder, GBK again on the way back. The last part repeats it with the library set to UTF-8,
// where nothing is converted.
TEST_F(ChannelsRecorder, AliasesAreWrittenAndReadBackInTheCallersSet)
{
    const u32 dwHandle = Login();
    auto ptAliases = std::make_unique<TNetChnAliasList>();
    memset(ptAliases.get(), 0, sizeof(*ptAliases));
    ptAliases->wChnNum = 2;
    ptAliases->atChnAlias[0].nChnId = 1;
    strcpy(ptAliases->atChnAlias[0].szChnAlias, Gbk("大门").c_str());
    // Each entry sets a different one of the two flags, so flags that were swapped or shared
    // between entries would show.
    ptAliases->atChnAlias[0].bSetDevOsd = 1;
    ptAliases->atChnAlias[1].nChnId = 2;
    // The angle brackets have to be escaped on the way out and restored on the way back.
    strcpy(ptAliases->atChnAlias[1].szChnAlias, "Lobby <east>");
    ptAliases->atChnAlias[1].bSetDevName = 1;
    ASSERT_EQ(NET_OK, NET_SetChnAlias(dwHandle, *ptAliases));
    const nlohmann::json tSet = Only(kSetAliasPath);
    EXPECT_EQ(
        "<SetNvrChnAliasReq>\n\t<ChnList num=\"2\">\n"
        "\t\t<ChnInfo>\n\t\t\t<ChnID>1</ChnID>\n\t\t\t<ChnAlias>大门</ChnAlias>\n"
        "\t\t\t<SetDevOsd>true</SetDevOsd>\n\t\t\t<SetDevName>false</SetDevName>\n\t\t</ChnInfo>\n"
        "\t\t<ChnInfo>\n\t\t\t<ChnID>2</ChnID>\n\t\t\t<ChnAlias>Lobby &lt;east&gt;</ChnAlias>\n"
        "\t\t\t<SetDevOsd>false</SetDevOsd>\n\t\t\t<SetDevName>true</SetDevName>\n\t\t</ChnInfo>\n"
        "\t</ChnList>\n</SetNvrChnAliasReq>\n",
        Request(tSet));
    EXPECT_TRUE(WellFormed(Body(tSet)));
    EXPECT_EQ(0, tSet["answer"]["statuscode"].get<int>());

    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetChnAliasEx(dwHandle, 3, Gbk("北停车场").c_str()));
    // This call sends the number and the name alone. The two flags are left out, not sent as
    // false.
    EXPECT_EQ(
        "<SetNvrChnAliasReq>\n\t<ChnList num=\"1\">\n\t\t<ChnInfo>\n\t\t\t<ChnID>3</ChnID>\n"
        "\t\t\t<ChnAlias>北停车场</ChnAlias>\n\t\t</ChnInfo>\n\t</ChnList>\n</SetNvrChnAliasReq>\n",
        Request(Only(kSetAliasPath)));

    // channels 1 to 200 give the recorder's 16, names back in GBK
    memset(ptAliases.get(), 0x5A, sizeof(*ptAliases));
    // Here a range of 200 numbers is accepted, far beyond the 33 the channel list call allows.
    ASSERT_EQ(NET_OK, NET_GetChnAlias(dwHandle, 1, 200, ptAliases.get()));
    EXPECT_EQ(16, ptAliases->wChnNum);
    EXPECT_EQ(Gbk("大门"), ptAliases->atChnAlias[0].szChnAlias);
    EXPECT_EQ(1u, ptAliases->atChnAlias[0].bSetDevOsd);
    EXPECT_EQ(0u, ptAliases->atChnAlias[0].bSetDevName);
    EXPECT_STREQ("Lobby <east>", ptAliases->atChnAlias[1].szChnAlias);
    EXPECT_EQ(1u, ptAliases->atChnAlias[1].bSetDevName);
    EXPECT_EQ(Gbk("北停车场"), ptAliases->atChnAlias[2].szChnAlias);
    // Entry 16 still holds the fill pattern: the call writes the entries it has names for and
    // leaves the rest. A caller must go by the count, not look for a zero entry.
    EXPECT_EQ(0x5A5A5A5A, ptAliases->atChnAlias[16].nChnId);
    // The aliases are read through the channel list path; the last request there is the one this
    // call made.
    EXPECT_THAT(Request(s_pRec->Requests(kChnListPath).back()), HasSubstr("<ChnDevCfg>true</ChnDevCfg>"));

    // with the UTF-8 setting texts pass as they are, both ways; a long name comes cut to its field
    NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8);
    ASSERT_EQ(NET_OK, NET_SetChnAliasEx(dwHandle, 4, "南停车场"));
    // Index 3 is channel 4. The name is compared as the recorder stores it, before any reading
    // could convert it back.
    EXPECT_EQ("南停车场", s_pRec->GetState()["channels"][3].value("name", ""));
    ASSERT_TRUE(s_pRec->SetState({{"channels", {{{"id", 4}, {"name", "南停车场" + std::string(200, 'n')}}}}}));
    ASSERT_EQ(NET_OK, NET_GetChnAlias(dwHandle, 1, 8, ptAliases.get()));
    EXPECT_EQ(1, ptAliases->wChnNum);
    // The four characters take 12 bytes in UTF-8, so 84 of the 200 letters remain in the 96 bytes.
    // The cut counts bytes, not characters.
    EXPECT_EQ(("南停车场" + std::string(200, 'n')).substr(0, 96), ptAliases->atChnAlias[0].szChnAlias);
}

// Reads the recorder's own groups, writes one, reads it back, and ends with the largest group a
// record can hold.
TEST_F(ChannelsRecorder, GroupsAreWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    auto ptGroups = std::make_unique<TNetChnGroupList>();
    memset(ptGroups.get(), 0x5A, sizeof(*ptGroups));
    ASSERT_EQ(NET_OK, NET_GetChnGroupList(dwHandle, 1, 16, ptGroups.get()));
    EXPECT_EQ(2, ptGroups->wGroupNum);
    EXPECT_STREQ("Building", ptGroups->atGroup[0].szGroupAlias);
    EXPECT_EQ(4, ptGroups->atGroup[0].wChnNum);
    EXPECT_EQ(7, ptGroups->atGroup[0].anChnId[3]);
    // The record was filled with 0x5A before the call, so the zero shows that entries past the
    // count are cleared. Reading the aliases leaves them as they were.
    EXPECT_EQ(0, ptGroups->atGroup[2].nGroupId);
    EXPECT_EQ(
        "<GetChnGroupListReq>\n\t<GroupIDStart>1</GroupIDStart>\n\t<GroupIDEnd>16</GroupIDEnd>\n"
        "</GetChnGroupListReq>\n",
        Request(Only(kGetGroupsPath)));

    memset(ptGroups.get(), 0, sizeof(*ptGroups));
    ptGroups->wGroupNum = 1;
    ptGroups->atGroup[0].nGroupId = 3;
    strcpy(ptGroups->atGroup[0].szGroupAlias, Gbk("仓库").c_str());
    ptGroups->atGroup[0].wChnNum = 3;
    // The numbers are out of order on purpose: the request and the answer must keep the caller's
    // order and not sort it.
    ptGroups->atGroup[0].anChnId[0] = 9;
    ptGroups->atGroup[0].anChnId[1] = 8;
    ptGroups->atGroup[0].anChnId[2] = 16;
    ASSERT_EQ(NET_OK, NET_SetChnGroupList(dwHandle, *ptGroups));
    const nlohmann::json tSet = Only(kSetGroupsPath);
    EXPECT_EQ(
        "<SetChnGroupListReq>\n\t<GroupList num=\"1\">\n\t\t<Group>\n\t\t\t<GroupID>3</GroupID>\n"
        "\t\t\t<GroupAlias>仓库</GroupAlias>\n\t\t\t<ChnIDList num=\"3\">\n\t\t\t\t<ChnID>9</ChnID>\n"
        "\t\t\t\t<ChnID>8</ChnID>\n\t\t\t\t<ChnID>16</ChnID>\n\t\t\t</ChnIDList>\n\t\t</Group>\n"
        "\t</GroupList>\n</SetChnGroupListReq>\n",
        Request(tSet));
    EXPECT_TRUE(WellFormed(Body(tSet)));
    memset(ptGroups.get(), 0x5A, sizeof(*ptGroups));
    // Equal start and end pick the one group just written, so it comes back at index 0 although
    // its number is 3.
    ASSERT_EQ(NET_OK, NET_GetChnGroupList(dwHandle, 3, 3, ptGroups.get()));
    ASSERT_EQ(1, ptGroups->wGroupNum);
    EXPECT_EQ(Gbk("仓库"), ptGroups->atGroup[0].szGroupAlias);
    EXPECT_EQ(16, ptGroups->atGroup[0].anChnId[2]);
    // a group of every channel the record holds outgrows the 4 KB class: it goes whole in the next
    ptGroups->wGroupNum = 1;
    // Exactly the limit, which is accepted; one more is refused in the test of bad arguments.
    ptGroups->atGroup[0].wChnNum = NET_MAX_GROUP_CHN_NUM;
    for (int i = 0; i < NET_MAX_GROUP_CHN_NUM; i++) {
        ptGroups->atGroup[0].anChnId[i] = i + 1;
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_SetChnGroupList(dwHandle, *ptGroups));
    const std::string strAll = Request(Only(kSetGroupsPath));
    EXPECT_THAT(strAll, HasSubstr("<ChnIDList num=\"" + std::to_string(NET_MAX_GROUP_CHN_NUM) + "\">"));
    // The last number directly before the closing tag shows that the text was not cut off at the
    // end of a buffer.
    EXPECT_THAT(strAll, HasSubstr("<ChnID>" + std::to_string(NET_MAX_GROUP_CHN_NUM) + "</ChnID>\n\t\t\t</ChnIDList>"));
}

// Covers two calls that need little: one sends no request element at all, the other turns a
// channel text into its number.
TEST_F(ChannelsRecorder, CompositeCapabilitiesAndChannelTexts)
{
    ASSERT_TRUE(s_pRec->SetState({{"composite_channels",
                                   {{{"id", 17}, {"type", "composite"}, {"display_first", true}},
                                    {{"id", 18}, {"type", "ip"}, {"rec", false}}}}}));
    const u32 dwHandle = Login();
    TNetCompositeChnCap tCap;
    memset(&tCap, 0x5A, sizeof(tCap));
    ASSERT_EQ(NET_OK, NET_GetNvrCompositeChnCap(dwHandle, &tCap));
    ASSERT_EQ(2, tCap.wChnNum);
    EXPECT_EQ(17, tCap.atChnCap[0].nChnId);
    EXPECT_EQ(static_cast<u32>(NET_CHNTYPE_COMPOSITE), tCap.atChnCap[0].eChnType);
    EXPECT_EQ(1u, tCap.atChnCap[0].bDisplayFirst);
    EXPECT_EQ(static_cast<u32>(NET_CHNTYPE_IP), tCap.atChnCap[1].eChnType);
    // The second channel was set up with recording off; the first leaves it unset, so the zero has
    // to come from this entry.
    EXPECT_EQ(0u, tCap.atChnCap[1].bRecSup);
    // Cleared past the count, as with the groups; the record held 0x5A before the call.
    EXPECT_EQ(0, tCap.atChnCap[2].nChnId);
    // the envelope with the session's block alone
    const nlohmann::json tReq = Only(kCompositePath);
    EXPECT_TRUE(tReq["element"].is_null());
    EXPECT_EQ("session", tReq["auth"]["result"]);
    // The empty text means the envelope was found with nothing in it; without an envelope
    // Request() would give its marker.
    EXPECT_EQ("", Request(tReq));

    int nId = 0;
    ASSERT_EQ(NET_OK, NET_ChnStr2ChnId(dwHandle, "chn-12", &nId));
    EXPECT_EQ(12, nId);
    EXPECT_EQ("<GetChnStrConvertIDReq>\n\t<ChnStr>chn-12</ChnStr>\n</GetChnStrConvertIDReq>\n",
              Request(Only(kChnStrPath)));
    // the recorder's own code comes back unchanged
    EXPECT_EQ(ERR_NET_UNKNOW, NET_ChnStr2ChnId(dwHandle, "no such text", &nId));
    // The failed call left the number from the call before, so the return code is the only sign
    // that it is not valid.
    EXPECT_EQ(12, nId);
}

// A writing call has no data to parse, so it must judge by the status alone. The test also shows
// how a reading call differs.
TEST_F(ChannelsRecorder, RefusedWritesAreNotReportedAsDone)
{
    const u32 dwHandle = Login();
    // 404, 405 and 501 mean that the device does not know the path; other refusals without a
    // status document become the unknown error. A status document outranks the HTTP status: 400
    // with a code of 0 is a success, as is 200 with no body.
    const struct {
        int nStatus;
        const char *pszBody;
        int nRet;
    } atCases[] = {
        {404, "<html><body>Not Found</body></html>", ERR_NET_URL_NO_SUPPORT},
        {405, "", ERR_NET_URL_NO_SUPPORT},
        {501, "", ERR_NET_URL_NO_SUPPORT},
        {500, "<html>error</html>", ERR_NET_UNKNOW},
        {403, "", ERR_NET_UNKNOW},
        {400, "<responsestatus><statuscode>0</statuscode></responsestatus>", NET_OK},
        {200, "", NET_OK},
    };
    for (const auto &t : atCases) {
        // Holds for one answer, so each case meets its own behaviour and none is left over for the
        // next.
        ASSERT_NE(
            0, s_pRec->Misbehave(kSetAliasPath, "status", {{"status", t.nStatus}, {"body", t.pszBody}, {"times", 1}}));
        EXPECT_EQ(t.nRet, NET_SetChnAliasEx(dwHandle, 1, "Gate")) << t.nStatus;
    }
    // the recorder's status document stands as it is
    ASSERT_NE(0, s_pRec->Misbehave(kSetGroupsPath, "statuscode", {{"code", 205}, {"times", 1}}));
    auto ptGroups = std::make_unique<TNetChnGroupList>();
    memset(ptGroups.get(), 0, sizeof(*ptGroups));
    ptGroups->wGroupNum = 1;
    // The group has no channels, yet the call sends it and gets an answer: zero is refused for the
    // number of groups, not for the channels inside one.
    EXPECT_EQ(205, NET_SetChnGroupList(dwHandle, *ptGroups));
    // a reading call parses whatever the status: an error page does not parse
    ASSERT_NE(0, s_pRec->Misbehave(kGetGroupsPath, "status", {{"status", 500}, {"body", "<html/>"}, {"times", 1}}));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetChnGroupList(dwHandle, 1, 2, ptGroups.get()));
}

// Fails often enough that a buffer lost on an error path would use up the pool and change the
// result. One loop fails after a complete answer, the other on the connection.
TEST_F(ChannelsRecorder, EveryPathGivesItsBufferBack)
{
    const u32 dwHandle = Login();
    auto ptGroups = std::make_unique<TNetChnGroupList>();
    // more failing calls than the 40 KB class has buffers
    ASSERT_NE(0, s_pRec->Misbehave(kGetGroupsPath, "status", {{"status", 200}, {"body", "<x/>"}, {"times", 70}}));
    for (int i = 0; i < 70; i++) {
        // Stops at the first deviation and prints the pass, which tells after how many calls the
        // buffers ran out.
        ASSERT_EQ(ERR_NET_PARSE_FAILED, NET_GetChnGroupList(dwHandle, 1, 2, ptGroups.get())) << i;
    }
    ASSERT_NE(0, s_pRec->Misbehave(kChnListPath, "reset", {{"times", 70}}));
    std::vector<TNetNvrChnInfo> vec(4);
    for (int i = 0; i < 70; i++) {
        // Built anew in each pass because the call may change the count.
        TNetNvrChnList tList = {4, vec.data()};
        const int nRet = NET_GetNvrChnList(dwHandle, ListParam(255, 1, 4), &tList);
        ASSERT_TRUE(nRet == ERR_NET_CONNECT_CLOSED || nRet == ERR_NET_RECV_FAILED) << nRet;
    }
    // The 70 scripted answers are used up, so this one is real. That it succeeds shows a buffer
    // was still to be had after both loops.
    EXPECT_EQ(NET_OK, NET_GetChnGroupList(dwHandle, 1, 2, ptGroups.get()));
}

// For a camera the channel list is made up from its device information, so a client can treat it
// like a recorder with a single channel.
TEST_F(ChannelsRecorder, CameraSessionGivesItsOneChannel)
{
    // Done before the login, so that the session is opened with a camera from the start.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}, {"camera", {{"devicename", "Door cam"}}}}));
    const u32 dwHandle = Login();
    std::vector<TNetNvrChnInfo> vec(32);
    memset(vec.data(), 0x5A, sizeof(TNetNvrChnInfo) * vec.size());
    TNetNvrChnList tList = {32, vec.data()};
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(255, 1, 32), &tList));
    const std::string strLog = GetCapturedStdout();
    // One channel, although the range asked for 32; the name is the camera's device name.
    EXPECT_EQ(1, tList.wChnNum);
    EXPECT_EQ(1, vec[0].nChnId);
    EXPECT_EQ(1u, vec[0].bOnline);
    EXPECT_EQ(static_cast<u32>(NET_CHNDEVTYPE_IPC), vec[0].eDevType);
    EXPECT_STREQ("Door cam", vec[0].szChnAlias);
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/system/deviceinfo").size());
    // The recorder's list path was not tried first; the camera path replaces that request
    // altogether.
    EXPECT_TRUE(s_pRec->Requests(kChnListPath).empty());
    // the camera path writes the begin line only
    EXPECT_THAT(strLog, HasSubstr("begin, dwHandle=" + std::to_string(dwHandle) + ", szChnId="));
    EXPECT_THAT(strLog, Not(HasSubstr("end, nRet=")));

    // calls without a camera path go to the camera in the recorder's form, which it does not know
    EXPECT_EQ(ERR_NET_URL_NO_SUPPORT, NET_SetChnAliasEx(dwHandle, 1, "Gate"));
    auto ptGroups = std::make_unique<TNetChnGroupList>();
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetChnGroupList(dwHandle, 1, 2, ptGroups.get()));
}

TEST_F(ChannelsRecorder, LogLinesCarryNoCredential)
{
    const u32 dwHandle = Login();
    TNetHandleInfo tSession;
    // Reads the session as the library stores it, because the block holds the credential in the
    // form that is sent, which need not be the password as typed.
    ASSERT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tSession));
    const std::string strBlock = tSession.szAuthInfo;
    const size_t nPwd = strBlock.find("<password>") + strlen("<password>");
    const std::string strCredential = strBlock.substr(nPwd, strBlock.find("</password>") - nPwd);
    // A very short text could turn up in the log by chance, so the search below would mean little.
    ASSERT_GT(strCredential.size(), 8u);

    std::vector<TNetNvrChnInfo> vec(4);
    TNetNvrChnList tList = {4, vec.data()};
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(255, 1, 4, ""), &tList));
    // Refused for its start of 0, but only after the begin line is written; the check further down
    // relies on this.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrChnList(dwHandle, ListParam(255, 0, 4), &tList));
    // a failed exchange dumps the packet it has
    ASSERT_NE(0, s_pRec->Misbehave(kChnListPath, "close_early", {{"close_after", "head"}, {"times", 1}}));
    // The channel text makes this begin line differ from the two before it, so it can be found by
    // itself.
    EXPECT_NE(NET_OK, NET_GetNvrChnList(dwHandle, ListParam(255, 1, 4, "1,2"), &tList));
    ASSERT_EQ(NET_OK, NET_SetChnAliasEx(dwHandle, 1, "Gate"));
    const std::string strLog = GetCapturedStdout();
    // in order: the first call's lines, the refused call's begin line alone, the failed call's dump and end
    const std::string strBegin = "begin, dwHandle=" + std::to_string(dwHandle) + ", szChnId=";
    // The last entry is a prefix, so it accepts any code that starts with 60; how the broken
    // exchange is reported may vary.
    const std::vector<std::string> vecLines = {
        strBegin + "\n",    "NET_GetNvrChnList, wChnNum=4, ptNvrChnList->wChnNum=4\n",
        "end, nRet=0\n",    strBegin + "\n",
        strBegin + "1,2\n", "[PrintRecvPacket] NET_GetNvrChnList",
        "end, nRet=60"};
    size_t nPos = 0;
    for (const std::string &strLine : vecLines) {
        const size_t nAt = strLog.find(strLine, nPos);
        ASSERT_NE(std::string::npos, nAt) << strLine << " after " << nPos << " in\n" << strLog;
        // The next search starts behind this match. That makes the loop check the order and lets
        // the same begin line stand in the list twice.
        nPos = nAt + strLine.size();
    }
    // the refused call wrote no end line
    const size_t nRefused = strLog.find(strBegin + "\n", strLog.find("end, nRet=0\n"));
    // The stretch from the second begin line to the third. The second is found by searching on
    // from the end line of the first call.
    const std::string strBetween = strLog.substr(nRefused, strLog.find(strBegin + "1,2") - nRefused);
    EXPECT_THAT(strBetween, Not(HasSubstr("end, nRet=")));
    EXPECT_THAT(strLog, Not(HasSubstr(strCredential)));
    EXPECT_THAT(strLog, Not(HasSubstr("Demo@1234")));
    // The write succeeded inside the captured stretch and yet left no line with its name.
    EXPECT_THAT(strLog, Not(HasSubstr("NET_SetChnAliasEx")));
}

}  // namespace
