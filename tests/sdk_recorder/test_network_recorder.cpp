// The network calls through NET_ against the demo recorder: the requests as the recorder received them
// (element names and order, which the recorder itself checks too), settings written and read back, the
// bonded port of a camera session, Bluetooth scans and the paired list, the log lines, and Python's
// ipaddress as the judge of the dotted addresses that went over the wire.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Checks the network settings calls by what the recorder logged and by what a later read returns.
// A test logs in, reads into a record filled with a marker byte, edits that record, writes it and
// compares the request text under one of these paths, then reads again and compares the records.
// For answers the recorder would not give by itself, AnswerNvr() puts a prepared body in front of
// its own. As the recorder keeps its settings and its log between the calls, steps build on
// earlier ones, and ClearLog() comes before a path is expected to hold a single request again.
const char kSetMode[] = "/nvrcgi/network/SetNetWorkMode";
const char kGetTcpIp[] = "/nvrcgi/network/GetTcpIp";
const char kSetTcpIp[] = "/nvrcgi/network/SetTcpIp";
const char kGetBond[] = "/nvrcgi/network/GetBondParam";
const char kSetBond[] = "/nvrcgi/network/SetBondParam";
const char kPaired[] = "/nvrcgi/network/GetBlueToothPairedList";

// Adds prepared answers to the shared suite. They are placed for the device kind "nvr", so a
// session with a camera is not meant to get them.
class NetworkRecorder : public CSdkCallSuite {
protected:
    // An answer above the shipped one, which is bound to the recorder's device kind.
    static void AnswerNvr(const std::string &strPath, const std::string &strBody, const std::string &strElement = "")
    {
        // An entry added later for the same path has to win over the earlier ones: the tests add
        // one body after another in a loop and expect the newest each time.
        nlohmann::json tEntry = {
            {"method", "POST"}, {"path", strPath}, {"device", {"nvr"}}, {"auth", "none"}, {"body", strBody}};
        // The bond calls name the request element they answer. Without a name the key is left out
        // entirely instead of being sent as an empty text.
        if (!strElement.empty()) {
            tEntry["element"] = strElement;
        }
        EXPECT_TRUE(s_pRec->AddAnswer(tEntry));
    }
};

// Fills a record with 0x5A bytes before a read. A field that comes back as 0x5A5A5A5A was not
// written by the call, and one that comes back as zero was cleared by it; a zeroed record could
// not tell the two apart. T must be a plain record, as memset writes over the whole object.
template <class T>
T Marked()
{
    T t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

// The network-order value of each dotted text, as Python's ipaddress reads it.
std::string PythonIpv4(const std::string &strDotted)
{
    return RunWithInput("/usr/bin/python3 -c '\n"
                        "import sys, ipaddress\n"
                        "for t in sys.stdin.read().split():\n"
                        "    print(int.from_bytes(ipaddress.IPv4Address(t).packed, \"little\"))\n"
                        "'",
                        strDotted);
}

// The texts of every element of that name in a logged request, in order.
std::vector<std::string> Texts(const std::string &strXml, const std::string &strName)
{
    std::vector<std::string> v;
    const std::string strOpen = "<" + strName + ">";
    // The search goes on one character after the last match, so the same element is not found
    // twice.
    for (size_t n = strXml.find(strOpen); n != std::string::npos; n = strXml.find(strOpen, n + 1)) {
        const size_t nStart = n + strOpen.size();
        v.push_back(strXml.substr(nStart, strXml.find('<', nStart) - nStart));
    }
    return v;
}

// Writes the modes one after another and reads the mode back after each write. The rows depend on
// their order, because a later row expects settings that an earlier one left in the recorder.
TEST_F(NetworkRecorder, WorkingModeWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetEthMode t = Marked<TNetEthMode>();
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetEthMode(dwHandle, &t));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetEthMode] begin, dwHandle=" + std::to_string(dwHandle)));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetEthMode] end, nRet=0"));
    EXPECT_EQ(static_cast<u32>(ETHMODE_MULTIADDR), t.eMode);
    EXPECT_EQ(7u, t.dwSupportMode);
    EXPECT_EQ(1, t.nDefaultRouteEthID);

    const struct {
        u32 eMode;
        s32 nRet;
        const char *pszRequest;
        u32 eModeAfter;
    } atCase[] = {
        {ETHMODE_MULTIADDR, NET_OK,
         "<SetNetWorkModeReq>\n\t<Mode>multiaddr</Mode>\n\t<DefaultRouteEthID>2</DefaultRouteEthID>\n</SetNetWorkModeReq>\n",
         ETHMODE_MULTIADDR},
        {ETHMODE_FAULTTOL, NET_OK, "<SetNetWorkModeReq>\n\t<Mode>faulttol</Mode>\n</SetNetWorkModeReq>\n", ETHMODE_FAULTTOL},
        // no word: the empty request still goes, and the recorder refuses it
        {3, 201, "<SetNetWorkModeReq/>\n", ETHMODE_FAULTTOL},
        {ETHMODE_LOADBAL, NET_OK, "<SetNetWorkModeReq>\n\t<Mode>loadbal</Mode>\n</SetNetWorkModeReq>\n", ETHMODE_LOADBAL},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.eMode);
        ASSERT_TRUE(s_pRec->ClearLog());
        CaptureStdout();
        EXPECT_EQ(c.nRet, NET_SetEthMode(dwHandle, {c.eMode, 0, 2}));
        // Unlike the read above, the write leaves no line with its name in the log.
        EXPECT_THAT(GetCapturedStdout(), Not(HasSubstr("NET_SetEthMode")));
        const nlohmann::json tReq = Only(kSetMode);
        EXPECT_EQ(c.pszRequest, Request(tReq));
        EXPECT_TRUE(WellFormed(Body(tReq)));
        ASSERT_EQ(NET_OK, NET_GetEthMode(dwHandle, &t));
        EXPECT_EQ(c.eModeAfter, t.eMode);
        // Holds in all the rows because the first one stored 2 and the recorder keeps it while the
        // later requests do not mention it.
        EXPECT_EQ(2, t.nDefaultRouteEthID);
    }
}

// Changes both ports, the first to fixed addresses and the second to dynamic ones, and checks
// which elements are sent for either. The record read back must then equal the one written, apart
// from three values that are adjusted beforehand.
TEST_F(NetworkRecorder, PortsWrittenAreReadBackTheSame)
{
    const u32 dwHandle = Login();
    TNetEthInfo tInfo = Marked<TNetEthInfo>();
    ASSERT_EQ(NET_OK, NET_GetEthInfo(dwHandle, &tInfo));
    ASSERT_EQ(2, tInfo.byNum);
    EXPECT_EQ(2, tInfo.atNetIf[1].nId);
    EXPECT_STREQ("eth1", tInfo.atNetIf[1].szName);
    // Addresses are held in network order, the form inet_addr() returns, so they can be compared
    // without conversion.
    EXPECT_EQ(inet_addr("192.168.1.21"), tInfo.atNetIf[1].dwIpAddr);
    EXPECT_EQ(15u, tInfo.atNetIf[0].dwSpeedSupport);
    EXPECT_EQ(static_cast<u32>(LINKSTATE_LINK), tInfo.atNetIf[0].eLinkState);
    EXPECT_EQ(1u, tInfo.atNetIf[0].bDuplex);
    EXPECT_EQ(0, tInfo.atNetIf[2].nId);  // cleared

    // A reference into the record, so the edits below land in what NET_SetEthInfo() gets.
    TNetEthIfInfo &p0 = tInfo.atNetIf[0];
    p0.dwIpAddr = inet_addr("10.20.30.40");
    p0.dwSubnetMask = inet_addr("255.255.252.0");
    p0.dwGateway = inet_addr("10.20.28.1");
    p0.dwFirstDns = inet_addr("9.9.9.9");
    p0.dwSecondDns = inet_addr("149.112.112.112");
    p0.eV6AddrMode = V6ADDRMODE_MANUAL;
    strcpy(p0.szV6IpAddr, "2001:db8:1::40");
    p0.nV6NetworkPrefix = 56;
    // No IPv6 gateway. It is not left out of the request but sent as "::".
    p0.szV6Gateway[0] = '\0';
    p0.eSpeed = ETHSPEED_100M;
    TNetEthIfInfo &p1 = tInfo.atNetIf[1];
    p1.bDhcp = 1;
    p1.bAutoDns = 1;
    p1.bV6Support = 0;
    ASSERT_EQ(NET_OK, NET_SetEthInfo(dwHandle, tInfo));
    const std::string strReq = Request(Only(kSetTcpIp));
    EXPECT_TRUE(WellFormed(Body(Only(kSetTcpIp))));
    EXPECT_THAT(strReq, HasSubstr("<NetIfList num=\"2\">"));
    EXPECT_THAT(strReq, HasSubstr("<NetIf id=\"1\">"));
    EXPECT_THAT(strReq, HasSubstr("<DefaultGateway>::</DefaultGateway>"));
    // the second port: dynamic with automatic DNS, no IPv6 part
    const std::string strSecond = strReq.substr(strReq.find("<NetIf id=\"2\">"));
    EXPECT_EQ(std::string::npos, strSecond.find("<V6>"));
    EXPECT_EQ(std::string::npos, strSecond.find("<IPAddr>"));
    EXPECT_EQ(std::string::npos, strSecond.find("<FirstDns>"));
    // the dotted texts, read by an outside judge, are the record's values
    const std::vector<std::string> vDotted = {Texts(strReq, "IPAddr")[0], Texts(strReq, "SubnetMask")[0],
                                              Texts(strReq, "DefaultGateway")[0], Texts(strReq, "FirstDns")[0],
                                              Texts(strReq, "SecondDns")[0]};
    EXPECT_EQ(std::to_string(p0.dwIpAddr) + "\n" + std::to_string(p0.dwSubnetMask) + "\n" +
                  std::to_string(p0.dwGateway) + "\n" + std::to_string(p0.dwFirstDns) + "\n" +
                  std::to_string(p0.dwSecondDns) + "\n",
              PythonIpv4(vDotted[0] + " " + vDotted[1] + " " + vDotted[2] + " " + vDotted[3] + " " + vDotted[4]));

    TNetEthInfo tBack = Marked<TNetEthInfo>();
    ASSERT_EQ(NET_OK, NET_GetEthInfo(dwHandle, &tBack));
    ASSERT_EQ(2, tBack.byNum);
    strcpy(p0.szV6Gateway, "::");  // what stood for none comes back as sent
    p1.bV6Support = 1;             // the recorder keeps the port's IPv6 part
    p1.dwIpAddr = tBack.atNetIf[1].dwIpAddr;  // an address obtained dynamically is the recorder's
    // Whole entries are compared, so a field that is lost or altered on the way fails the test
    // even if nothing above looks at it.
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, memcmp(&tInfo.atNetIf[i], &tBack.atNetIf[i], sizeof(TNetEthIfInfo)));
    }
    EXPECT_EQ(inet_addr("10.20.30.40"), tBack.atNetIf[0].dwIpAddr);
}

// Feeds prepared answers to the read calls and fixes the return code together with the count left
// in the record. The count is written before the entries are read, so after a failed parse it can
// be larger than the number of entries that arrived.
TEST_F(NetworkRecorder, MalformedAnswersOfTheEthernetCalls)
{
    const u32 dwHandle = Login();
    std::string strTwelve;
    for (int i = 1; i <= 12; i++) {
        strTwelve += "<NetIf id=\"" + std::to_string(i) + "\"><V4><IPAddr>10.0.0." + std::to_string(i) +
                     "</IPAddr></V4></NetIf>";
    }
    // The announced 20 ends as 12, and the call succeeds because twelve entries are there. With 3
    // announced and 2 held, the third is missing and the parse fails with 3 already in the record.
    // A list without any entry is no error and counts as 0, whatever it announces.
    const struct {
        const char *pszCase;
        std::string strBody;
        s32 nRet;
        u8 byNum;
    } atCase[] = {
        {"20 announced, 12 held", "<GetTcpIpResp><NetIfList num=\"20\">" + strTwelve + "</NetIfList></GetTcpIpResp>",
         NET_OK, 12},
        {"3 announced, 2 held",
         "<GetTcpIpResp><NetIfList num=\"3\"><NetIf id=\"1\"><V4><IPAddr>1.1.1.1</IPAddr></V4></NetIf><NetIf id=\"2\"/>"
         "</NetIfList></GetTcpIpResp>",
         ERR_NET_PARSE_FAILED, 3},
        {"an empty address", "<GetTcpIpResp><NetIfList num=\"1\"><NetIf id=\"1\"><V4><IPAddr/></V4></NetIf></NetIfList>"
                             "</GetTcpIpResp>",
         ERR_NET_PARSE_FAILED, 1},
        {"IPv6 without its mode", "<GetTcpIpResp><NetIfList num=\"1\"><NetIf id=\"1\"><V6 support=\"true\"/></NetIf>"
                                  "</NetIfList></GetTcpIpResp>",
         ERR_NET_PARSE_FAILED, 1},
        {"announced, none held", "<GetTcpIpResp><NetIfList num=\"4\"/></GetTcpIpResp>", NET_OK, 0},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        AnswerNvr(kGetTcpIp, c.strBody);
        TNetEthInfo t = Marked<TNetEthInfo>();
        CaptureStdout();
        EXPECT_EQ(c.nRet, NET_GetEthInfo(dwHandle, &t));
        EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetEthInfo] end, nRet=" + std::to_string(c.nRet)));
        EXPECT_EQ(c.byNum, t.byNum);
        // Looks at the last of the twelve entries. The answer says nothing about bRouterSup and
        // bDuplex, so the 1 in both is the value used when the element is absent.
        if (c.nRet == NET_OK && c.byNum == 12) {
            EXPECT_EQ(inet_addr("10.0.0.12"), t.atNetIf[11].dwIpAddr);
            EXPECT_EQ(1u, t.atNetIf[11].bRouterSup);
            EXPECT_EQ(1u, t.atNetIf[11].bDuplex);
        }
    }
    AnswerNvr(kGetBond, "<GetBondParamResp><NetIf><V4><IPAddr></IPAddr></V4></NetIf></GetBondParamResp>",
              "GetBondParamReq");
    TNetEthIfInfo tBond = Marked<TNetEthIfInfo>();
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetVirEthInfo(dwHandle, ETHMODE_LOADBAL, &tBond));
    // An empty address fails the parse, but a text that is not an address does not: 256 is too
    // large for a byte, and the call returns NET_OK with 0xFFFFFFFF, the value inet_addr() gives
    // for invalid text.
    AnswerNvr(kGetBond, "<GetBondParamResp><NetIf><V4><IPAddr>10.0.0.256</IPAddr></V4></NetIf></GetBondParamResp>",
              "GetBondParamReq");
    EXPECT_EQ(NET_OK, NET_GetVirEthInfo(dwHandle, ETHMODE_LOADBAL, &tBond));
    EXPECT_EQ(0xFFFFFFFFu, tBond.dwIpAddr);
}

// Reads the bonded port in one mode, writes it in the other and reads it again. The mode travels
// inside the request, in the read as well as in the write.
TEST_F(NetworkRecorder, BondedPortOfTheRecorder)
{
    const u32 dwHandle = Login();
    TNetEthIfInfo t = Marked<TNetEthIfInfo>();
    ASSERT_EQ(NET_OK, NET_GetVirEthInfo(dwHandle, ETHMODE_FAULTTOL, &t));
    EXPECT_EQ("<GetBondParamReq>\n\t<NetWorkMode>faulttol</NetWorkMode>\n</GetBondParamReq>\n", Request(Only(kGetBond)));
    EXPECT_STREQ("bond0", t.szName);
    EXPECT_EQ(inet_addr("192.168.1.30"), t.dwIpAddr);
    EXPECT_EQ(0x5A5A5A5A, t.nId);  // not the bonded port's
    EXPECT_EQ(0x5A5A5A5Au, t.bDuplex);

    t.dwIpAddr = inet_addr("172.16.0.9");
    t.bAutoDns = 1;
    t.eV6AddrMode = V6ADDRMODE_AUTO;
    t.bV6AutoDns = 1;
    t.eSpeed = ETHSPEED_1000M;
    // Set to the speed requested above because the answer after the write is expected to report
    // it; the comparison of the whole record would fail otherwise.
    t.eActualSpeed = ETHSPEED_1000M;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetVirEthInfo(dwHandle, ETHMODE_LOADBAL, t));
    const std::string strReq = Request(Only(kSetBond));
    EXPECT_THAT(strReq, HasSubstr("<SetBondParamReq>\n\t<NetWorkMode>loadbal</NetWorkMode>\n\t<NetIf>\n\t\t<V4>"));
    // In automatic mode the IPv6 part consists of the mode and the DNS switch; no address, prefix
    // or gateway is sent, although the record holds them.
    EXPECT_THAT(strReq, HasSubstr("<V6>\n\t\t\t<AddrMode>auto</AddrMode>\n\t\t\t<AutoDns>true</AutoDns>\n\t\t</V6>"));
    // Starts as a copy and not as a marked record. The call leaves some fields alone, such as nId,
    // and these have to be equal for the comparison; a difference can then come only from a field
    // the answer changed.
    TNetEthIfInfo tBack = t;
    ASSERT_EQ(NET_OK, NET_GetVirEthInfo(dwHandle, ETHMODE_LOADBAL, &tBack));
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));

    // only the bonded modes, refused before the session is looked at and before anything is sent
    ASSERT_TRUE(s_pRec->ClearLog());
    for (const u32 eMode : {0u, 1u, 3u, 8u}) {
        SCOPED_TRACE(eMode);
        // The handle is unknown too, so getting the parameter error shows that the mode is checked
        // first. Further down the same handle with a valid mode gives the handle error.
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetVirEthInfo(dwHandle + 100, static_cast<ENetEthMode>(eMode), &t));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetVirEthInfo(dwHandle + 100, static_cast<ENetEthMode>(eMode), t));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetVirEthInfo(dwHandle, ETHMODE_FAULTTOL, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetVirEthInfo(dwHandle + 100, ETHMODE_FAULTTOL, &t));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

// With a camera the same two calls have to use the camera's own interface, while the rule about
// the accepted modes stays the same.
TEST_F(NetworkRecorder, BondedPortOfACameraIsTheCamerasInterface)
{
    // The kind is changed before Login(), so that the session is opened with a camera.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetVirEthInfo(dwHandle, ETHMODE_MULTIADDR, nullptr));
    TNetEthIfInfo t = Marked<TNetEthIfInfo>();
    // The mode is refused before the device kind makes a difference to the caller, and the record
    // keeps its marker bytes for the check of nId below.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetVirEthInfo(dwHandle, ETHMODE_MULTIADDR, &t));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetVirEthInfo(dwHandle, ETHMODE_MULTIADDR, t));
    EXPECT_TRUE(s_pRec->Requests().empty());

    ASSERT_EQ(NET_OK, NET_GetVirEthInfo(dwHandle, ETHMODE_FAULTTOL, &t));
    std::vector<nlohmann::json> vReqs = s_pRec->Requests();
    ASSERT_EQ(1u, vReqs.size());
    // The request line is the raw text with its doubled slashes. The path the log is searched by
    // has single ones, as the lookup at the end of the test shows.
    EXPECT_EQ("GET //vxsapi//network//1//tcpip HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_STREQ("00:11:22:aa:bb:cc", t.szMac);
    EXPECT_EQ(inet_addr("192.168.1.10"), t.dwIpAddr);
    EXPECT_EQ(0x5A5A5A5A, t.nId);  // what the camera does not have stays

    t.dwIpAddr = inet_addr("192.168.1.77");
    // Dynamic addressing and automatic DNS are switched off along with the new values, so that the
    // address read back is the one written here.
    t.bDhcp = 0;
    t.bAutoDns = 0;
    t.dwFirstDns = inet_addr("192.168.1.1");
    t.dwSecondDns = inet_addr("8.8.8.8");
    t.dwGateway = inet_addr("192.168.1.1");
    t.dwSubnetMask = inet_addr("255.255.255.0");
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetVirEthInfo(dwHandle, ETHMODE_LOADBAL, t));
    ASSERT_EQ(NET_OK, NET_GetVirEthInfo(dwHandle, ETHMODE_LOADBAL, &t));
    EXPECT_EQ(inet_addr("192.168.1.77"), t.dwIpAddr);
    // A camera session must not fall back to the recorder's own paths, in the write or in the read
    // that follows it.
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        EXPECT_EQ(std::string::npos, tReq["path"].get<std::string>().find("/nvrcgi/")) << tReq["path"];
    }
    // One write and one read make at least two requests. The lower bound leaves room for further
    // requests to the same interface.
    EXPECT_GE(s_pRec->Requests("/vxsapi/network/1/tcpip").size(), 2u);
}

// Covers two small records that go out field by field: the additional address as text and the
// service ports as numbers.
TEST_F(NetworkRecorder, ExtraAddressAndServicePorts)
{
    const u32 dwHandle = Login();
    TNetIpExpandInfo tExt = Marked<TNetIpExpandInfo>();
    ASSERT_EQ(NET_OK, NET_GetIpExpandInfo(dwHandle, &tExt));
    EXPECT_STREQ("192.168.2.10", tExt.szIpAddr);
    EXPECT_STREQ("255.255.255.0", tExt.szSubNetMask);
    TNetIpExpandInfo tNew;
    memset(&tNew, 0, sizeof(tNew));
    strcpy(tNew.szIpAddr, "10.9.8.7");
    strcpy(tNew.szSubNetMask, "255.255.0.0");
    ASSERT_EQ(NET_OK, NET_SetIpExpandInfo(dwHandle, tNew));
    EXPECT_EQ("<SetExtIpListReq>\n\t<IPAddr>10.9.8.7</IPAddr>\n\t<SubNetMask>255.255.0.0</SubNetMask>\n"
              "</SetExtIpListReq>\n",
              Request(Only("/nvrcgi/network/SetExtIpList")));
    ASSERT_EQ(NET_OK, NET_GetIpExpandInfo(dwHandle, &tExt));
    EXPECT_STREQ("10.9.8.7", tExt.szIpAddr);
    EXPECT_STREQ("255.255.0.0", tExt.szSubNetMask);
    // Three numbers are not a full address. The SDK does not judge the text but sends it, and the
    // refusal comes from the recorder.
    strcpy(tNew.szIpAddr, "10.9.8");
    EXPECT_EQ(201, NET_SetIpExpandInfo(dwHandle, tNew));

    TNetServerPort tPort = Marked<TNetServerPort>();
    ASSERT_EQ(NET_OK, NET_GetServerPort(dwHandle, &tPort));
    EXPECT_EQ(80, tPort.wHttpPort);
    EXPECT_EQ(8081, tPort.wWebsocketPort);
    // The values follow the order of the fields, which is also the order in the request: HTTP,
    // RTSP, NCP, HTTPS, WebSocket. 65535 is the largest value 16 bits can hold and must come
    // through unchanged.
    const TNetServerPort tNewPort = {8080, 8554, 1731, 8443, 65535};
    ASSERT_EQ(NET_OK, NET_SetServerPort(dwHandle, tNewPort));
    EXPECT_EQ("<SetProtoPortReq>\n\t<HttpPort>8080</HttpPort>\n\t<RtspPort>8554</RtspPort>\n\t<NcpPort>1731</NcpPort>\n"
              "\t<HttpsPort>8443</HttpsPort>\n\t<WebsocketPort>65535</WebsocketPort>\n</SetProtoPortReq>\n",
              Request(Only("/nvrcgi/network/SetProtoPort")));
    ASSERT_EQ(NET_OK, NET_GetServerPort(dwHandle, &tPort));
    EXPECT_EQ(0, memcmp(&tNewPort, &tPort, sizeof(tPort)));

    // null records: refused before the session, nothing sent
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIpExpandInfo(dwHandle + 100, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetServerPort(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetEthMode(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetEthInfo(dwHandle, nullptr));
    // With a valid record the unknown handle itself is reported, again without a request.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetServerPort(dwHandle + 100, tNewPort));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

// Reads the paired list for the steps of the Bluetooth test. A failure is recorded with EXPECT_EQ
// because ASSERT_EQ cannot be used in a function that returns a value. The record starts at zero,
// so a call that fails without touching it yields an empty list.
TNetBlueToothPairedList PairedList(u32 dwHandle)
{
    TNetBlueToothPairedList t;
    memset(&t, 0, sizeof(t));
    EXPECT_EQ(NET_OK, NET_GetBlueToothPairedList(dwHandle, &t));
    return t;
}

// Puts index, name and order into one text, so that a single comparison covers the whole list. Two
// devices give "1:Headset 2:Keyboard ", with a space after the last one too.
std::string Names(const TNetBlueToothPairedList &t)
{
    std::string str;
    for (int i = 0; i < t.nNum; i++) {
        str += std::to_string(t.atDev[i].nIndex) + ":" + t.atDev[i].szName + " ";
    }
    return str;
}

// Runs a scan to its end and then takes one found device through connecting, moving up,
// disconnecting and deleting. Each step works on the list the step before it left behind.
TEST_F(NetworkRecorder, BlueToothScanThenPairedDevices)
{
    const u32 dwHandle = Login();
    TNetBlueToothCfg tCfg = Marked<TNetBlueToothCfg>();
    ASSERT_EQ(NET_OK, NET_GetBlueToothCfg(dwHandle, &tCfg));
    EXPECT_EQ(1u, tCfg.bEnable);
    EXPECT_STREQ("Recorder-BT", tCfg.szDevName);
    TNetBlueToothCfg tNewCfg = {0, "Hall recorder"};
    ASSERT_EQ(NET_OK, NET_SetBlueToothCfg(dwHandle, tNewCfg));
    EXPECT_EQ("<SetBlueToothCfgReq>\n\t<Enable>false</Enable>\n\t<DevName>Hall recorder</DevName>\n</SetBlueToothCfgReq>\n",
              Request(Only("/nvrcgi/network/SetBlueToothCfg")));
    ASSERT_EQ(NET_OK, NET_GetBlueToothCfg(dwHandle, &tCfg));
    EXPECT_EQ(0u, tCfg.bEnable);
    EXPECT_STREQ("Hall recorder", tCfg.szDevName);

    // a scan polled until it ends, finding more devices as it goes
    ASSERT_EQ(NET_OK, NET_ScanBlueToothDev(dwHandle));
    TNetBlueToothScanList tScan;
    memset(&tScan, 0, sizeof(tScan));
    int nPolls = 0;
    s32 nSeen = 0;
    // bFinish starts at zero so that the first poll takes place, and the limit of 20 stops the
    // test if the scan does not end.
    while (tScan.bFinish == 0 && nPolls < 20) {
        ASSERT_EQ(NET_OK, NET_GetScanBlueToothDev(dwHandle, &tScan));
        // A poll returns the devices found so far and not just the new ones, so the count may stay
        // the same or grow but must not shrink.
        EXPECT_GE(tScan.nNum, nSeen);
        nSeen = tScan.nNum;
        nPolls++;
    }
    EXPECT_EQ(1u, tScan.bFinish);
    EXPECT_GT(nPolls, 1);
    ASSERT_EQ(3, tScan.nNum);
    EXPECT_STREQ("Keyboard", tScan.atDev[1].szName);
    EXPECT_STREQ("00:1B:66:AA:00:04", tScan.atDev[2].szAddress);

    // connected, moved up, disconnected, deleted: each seen in the next paired list
    EXPECT_EQ("1:Headset ", Names(PairedList(dwHandle)));
    // Indices start at 1, so device 2 is the second entry of the scan, atDev[1].
    TNetBlueToothDev tDev = {2, "", ""};
    strcpy(tDev.szName, tScan.atDev[1].szName);
    strcpy(tDev.szAddress, tScan.atDev[1].szAddress);
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_AddBlueToothDev(dwHandle, tDev));
    EXPECT_EQ("<BlueToothConnectReq>\n\t<Index>2</Index>\n\t<Name>Keyboard</Name>\n\t<Address>00:1B:66:AA:00:03</Address>\n"
              "</BlueToothConnectReq>\n",
              Request(Only("/nvrcgi/network/BlueToothConnect")));
    TNetBlueToothPairedList t = PairedList(dwHandle);
    EXPECT_EQ("1:Headset 2:Keyboard ", Names(t));
    EXPECT_EQ(2, t.nCurrentIndex);
    EXPECT_EQ(2, t.nCurrentLinkStat);

    ASSERT_EQ(NET_OK, NET_MoveUpBlueToothDev(dwHandle, 2));
    EXPECT_EQ("<BlueToothMoveUpReq>\n\t<Index>2</Index>\n</BlueToothMoveUpReq>\n",
              Request(Only("/nvrcgi/network/BlueToothMoveUp")));
    t = PairedList(dwHandle);
    EXPECT_EQ("1:Keyboard 2:Headset ", Names(t));
    // The current index follows the device and not the place: the connected keyboard moved from 2
    // to 1, and the index moved with it.
    EXPECT_EQ(1, t.nCurrentIndex);

    ASSERT_EQ(NET_OK, NET_DisConnectBlueToothDev(dwHandle, 1));
    EXPECT_EQ("<BlueToothDisConnectReq>\n\t<Index>1</Index>\n</BlueToothDisConnectReq>\n",
              Request(Only("/nvrcgi/network/BlueToothDisConnect")));
    t = PairedList(dwHandle);
    // Disconnecting clears the link state but keeps the device in the paired list; it takes the
    // delete call to remove one.
    EXPECT_EQ(0, t.nCurrentLinkStat);
    EXPECT_EQ("1:Keyboard 2:Headset ", Names(t));

    ASSERT_EQ(NET_OK, NET_DelBlueToothDev(dwHandle, 2));
    EXPECT_EQ("<BlueToothDelDevReq>\n\t<Index>2</Index>\n</BlueToothDelDevReq>\n",
              Request(Only("/nvrcgi/network/BlueToothDelDev")));
    EXPECT_EQ("1:Keyboard ", Names(PairedList(dwHandle)));
    EXPECT_EQ(201, NET_DelBlueToothDev(dwHandle, 5));
}

// First checks which log lines the Bluetooth calls write, then how the paired list is read from
// prepared answers.
TEST_F(NetworkRecorder, BlueToothLogLinesAndMalformedLists)
{
    const u32 dwHandle = Login();
    TNetBlueToothPairedList t;
    memset(&t, 0, sizeof(t));
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetBlueToothPairedList(dwHandle, &t));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetScanBlueToothDev(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_MoveUpBlueToothDev(dwHandle + 100, 2));
    EXPECT_EQ(201, NET_MoveUpBlueToothDev(dwHandle, 1));
    std::string strLog = GetCapturedStdout();
    // The number after L: is matched by pattern, so that the check does not depend on its value.
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_GetBlueToothPairedList\\]\\[L:[0-9]+\\] start"));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_GetBlueToothPairedList\\]\\[L:[0-9]+\\] nRet=0"));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_GetScanBlueToothDev\\]\\[L:[0-9]+\\] start"));
    // A call refused for its null record has written its start line but gets no result line. A
    // refusal by the recorder does get one, as the next check shows with 201.
    EXPECT_THAT(strLog, Not(testing::ContainsRegex("NET_GetScanBlueToothDev\\]\\[L:[0-9]+\\] nRet")));
    EXPECT_THAT(strLog, testing::ContainsRegex("\\[NET_MoveUpBlueToothDev\\]\\[L:[0-9]+\\] nRet=201"));
    EXPECT_THAT(strLog, Not(HasSubstr("nRet=6001")));

    // Builds nDevs entries numbered from 1. They carry no address, and the row with 40 entries
    // expects success all the same, so an address is not required.
    const auto Devs = [](int nDevs) {
        std::string str;
        for (int i = 0; i < nDevs; i++) {
            str += "<BlueToothDev><Index>" + std::to_string(i + 1) + "</Index><Name>d</Name></BlueToothDev>";
        }
        return str;
    };
    // The last two columns give the count and the link state after the call; 77 and 55 mean the
    // field was left as the loop set it. The link state is read before the list: without it the
    // list is not reached and both stay, while a list without num fails with the link state
    // already stored as 0.
    const struct {
        const char *pszCase;
        std::string strBody;
        s32 nRet;
        s32 nNum, nLink;
    } atCase[] = {
        {"40 announced and held", "<CurrentLinkStat>1</CurrentLinkStat><BlueToothDevList num=\"40\">" + Devs(40) +
                                      "</BlueToothDevList>",
         NET_OK, 32, 1},
        {"3 announced, 2 held", "<CurrentLinkStat>1</CurrentLinkStat><BlueToothDevList num=\"3\">" + Devs(2) +
                                    "</BlueToothDevList>",
         ERR_NET_PARSE_FAILED, 3, 1},
        {"announced, none held", "<CurrentLinkStat>2</CurrentLinkStat><BlueToothDevList num=\"3\"/>", NET_OK, 0, 2},
        {"link state 3 is kept", "<CurrentLinkStat>3</CurrentLinkStat>", NET_OK, 77, 55},
        {"no link state", "<BlueToothDevList num=\"0\"/>", ERR_NET_PARSE_FAILED, 77, 55},
        {"a list without num", "<CurrentLinkStat>0</CurrentLinkStat><BlueToothDevList/>", ERR_NET_PARSE_FAILED, 77, 0},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        AnswerNvr(kPaired, "<GetBlueToothPairedListResp>" + c.strBody + "</GetBlueToothPairedListResp>");
        memset(&t, 0, sizeof(t));
        // Values that the prepared answers do not contain, so that a field the call did not write
        // can be told from one it set to zero.
        t.nNum = 77;
        t.nCurrentLinkStat = 55;
        CaptureStdout();
        EXPECT_EQ(c.nRet, NET_GetBlueToothPairedList(dwHandle, &t));
        strLog = GetCapturedStdout();
        EXPECT_EQ(c.nNum, t.nNum);
        EXPECT_EQ(c.nLink, t.nCurrentLinkStat);
        EXPECT_THAT(strLog, HasSubstr("] start"));
        // a failed parse writes no result line
        EXPECT_EQ(c.nRet == NET_OK, strLog.find("nRet=") != std::string::npos) << strLog;
    }
}

}  // namespace
