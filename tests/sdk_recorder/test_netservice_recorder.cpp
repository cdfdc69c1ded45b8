// The routing, multicast, PPPoE, port-mapping, DDNS and diagnostics calls through NET_ against the demo
// recorder, which keeps secrets in its log so that Python's base64 can judge the passwords that went over
// the wire: requests as received, settings written and read back, a ping and a capture run to their end,
// and no password in the SDK's own log, also at its most talkative level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "sdkcallsuite.h"
#include "ulx/debuglog.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Runs the SDK's network service calls against the recorder behind s_pRec and judges them from
// both ends. A test logs in, hands a record filled with a marker byte to a Get call, changes some
// fields, writes the record and reads it back. In between it looks up the logged request by its
// path, so ClearLog() has to come first where that path was already used and a single request is
// expected. What a Set call or SetState() changes stays in the recorder for the later steps of the
// test, so the order of the steps matters.
class NetServiceRecorder : public CSdkCallSuite {
protected:
    // GoogleTest runs this once before the first test of the suite, so the option holds for all
    // the tests here. It has to be set before StartSuite() gets the options.
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the passwords as the recorder received them
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
};

// Returns a record with 0x5A in its bytes, so that a field the call leaves alone shows up as a
// marker (0x5A5A5A5A in a 32-bit field) and not as a plausible zero. A filled text has no
// terminator either, so comparing it with "" holds only if the call wrote one. T must be a plain
// record, since memset overwrites the whole object.
template <class T>
T Filled()
{
    T t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

// The text of the first element of that name in a logged request.
std::string FirstText(const std::string &strXml, const std::string &strName)
{
    // The closing bracket is part of the search, so a longer element name with the same beginning
    // does not match. An element with attributes or in the short form <Name/> is not found either.
    const std::string strOpen = "<" + strName + ">";
    const size_t nStart = strXml.find(strOpen);
    if (nStart == std::string::npos) {
        // Element text cannot contain '<', so this answer cannot be mistaken for a real value.
        return "<none>";
    }
    const size_t nText = nStart + strOpen.size();
    // The text runs to the next '<'. For "<Password>QUJD</Password>" nText is 10 and the next '<'
    // is at 14, which gives the four characters "QUJD". Entities such as &amp; stay as they were
    // sent.
    return strXml.substr(nText, strXml.find('<', nText) - nText);
}

// Decodes with Python instead of the SDK's own code, so that an encoding mistake cannot cancel
// itself out. validate=True makes Python reject characters outside the base64 alphabet, which it
// would otherwise skip, and write() adds no newline, so the result can be compared exactly.
std::string PythonBase64Decode(const std::string &strText)
{
    return RunWithInput("/usr/bin/python3 -c 'import sys, base64; "
                        "sys.stdout.write(base64.b64decode(sys.stdin.read(), validate=True).decode())'",
                        strText);
}

// Reads the shipped settings, writes changed ones and reads them again, first for the routes and
// then for multicast. The request text shows what the SDK sent, the second read what the recorder
// made of it.
TEST_F(NetServiceRecorder, StaticRoutesAndMulticast)
{
    const u32 dwHandle = Login();
    TNetStaticRouteList t = Filled<TNetStaticRouteList>();
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetStaticRouteList(dwHandle, &t));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetStaticRouteList] end, nRet=0"));
    EXPECT_EQ(8, t.nCapNum);
    ASSERT_EQ(1, t.nNum);
    EXPECT_STREQ("10.10.0.0", t.atStaticRoute[0].szIpAddr);

    t.nNum = 12;  // more than the record holds: 8 go
    for (int i = 0; i < NET_MAX_STATIC_ROUTE_NUM; i++) {
        snprintf(t.atStaticRoute[i].szIpAddr, sizeof(t.atStaticRoute[i].szIpAddr), "10.%d.0.0", 20 + i);
        strcpy(t.atStaticRoute[i].szSubNetMask, "255.255.0.0");
        strcpy(t.atStaticRoute[i].szGateway, "192.168.1.254");
    }
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetStaticRouteList(dwHandle, t));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_SetStaticRouteList] begin, dwHandle="));
    const std::string strReq = Request(Only("/nvrcgi/network/SetStaticRouteList"));
    // The num attribute must give the 8 routes that go, not the 12 asked for in nNum.
    EXPECT_THAT(strReq, HasSubstr("<SetStaticRouteListReq>\n\t<StaticRouteList num=\"8\">\n\t\t<StaticRoute>\n"
                                  "\t\t\t<IPAddr>10.20.0.0</IPAddr>\n\t\t\t<SubNetMask>255.255.0.0</SubNetMask>\n"
                                  "\t\t\t<Gateway>192.168.1.254</Gateway>\n\t\t</StaticRoute>"));
    // The capacity is read from the recorder but is not a setting, so it must not travel back with
    // the list.
    EXPECT_THAT(strReq, Not(HasSubstr("StaticRouteCapNum")));
    TNetStaticRouteList tBack = Filled<TNetStaticRouteList>();
    ASSERT_EQ(NET_OK, NET_GetStaticRouteList(dwHandle, &tBack));
    ASSERT_EQ(8, tBack.nNum);
    EXPECT_STREQ("10.27.0.0", tBack.atStaticRoute[7].szIpAddr);

    TNetMulticastCfg tCfg = Filled<TNetMulticastCfg>();
    ASSERT_EQ(NET_OK, NET_GetMulticastCfg(dwHandle, &tCfg));
    EXPECT_STREQ("239.255.1.1", tCfg.szMultAddr);
    EXPECT_EQ(1, tCfg.nTTLMin);
    EXPECT_EQ(255, tCfg.nTTLMax);
    strcpy(tCfg.szMultAddr, "239.1.2.3");
    tCfg.wStartPort = 61000;
    tCfg.nTTL = 32;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetMulticastCfg(dwHandle, tCfg));
    // Comparing the whole body also shows that the limits nTTLMin and nTTLMax, which were read
    // with the record, are not sent.
    EXPECT_EQ("<SetMulticastCfgReq>\n\t<MultAddr>239.1.2.3</MultAddr>\n\t<StartPort>61000</StartPort>\n"
              "\t<TTL>32</TTL>\n\t<SndMode>passive</SndMode>\n</SetMulticastCfgReq>\n",
              Request(Only("/nvrcgi/network/SetMulticastCfg")));
    TNetMulticastCfg tCfgBack = Filled<TNetMulticastCfg>();
    ASSERT_EQ(NET_OK, NET_GetMulticastCfg(dwHandle, &tCfgBack));
    EXPECT_STREQ("239.1.2.3", tCfgBack.szMultAddr);
    EXPECT_EQ(61000, tCfgBack.wStartPort);
    EXPECT_EQ(32, tCfgBack.nTTL);
}

// Reads, changes and rereads both kinds of credentials while stdout is captured, then searches the
// captured log for the passwords. Afterwards it decodes what the recorder received, which shows
// that the passwords did travel although the log does not hold them.
TEST_F(NetServiceRecorder, PppoeAndDdnsPasswordsOverTheWireAndNeverInTheLog)
{
    const u32 dwHandle = Login();
    // The levels belong to the module and outlive this test, so they are put back to 2 once the
    // captured text has been taken.
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptMod->nStdoutLevel = 5;  // received packets too
    ptMod->nRecordLevel = 5;
    CaptureStdout();
    TNetPppoeCfg tPppoe = Filled<TNetPppoeCfg>();
    ASSERT_EQ(NET_OK, NET_GetPppoeCfg(dwHandle, &tPppoe));
    EXPECT_STREQ("dial-in-secret", tPppoe.szPassword);
    EXPECT_STREQ("dialer", tPppoe.szUsername);
    strcpy(tPppoe.szPassword, "Pp#new-Secret1");
    tPppoe.bEnable = 1;
    ASSERT_EQ(NET_OK, NET_SetPppoeCfg(dwHandle, tPppoe));
    TNetPppoeCfg tPppoeBack = Filled<TNetPppoeCfg>();
    ASSERT_EQ(NET_OK, NET_GetPppoeCfg(dwHandle, &tPppoeBack));
    // The whole record is compared, so every field has to survive the round trip, not just the
    // password. Both records started from the same marker bytes, so bytes that no call writes do
    // not differ.
    EXPECT_EQ(0, memcmp(&tPppoe, &tPppoeBack, sizeof(tPppoe)));

    TNetDdnsCfg tDdns = Filled<TNetDdnsCfg>();
    ASSERT_EQ(NET_OK, NET_GetDDNSCfg(dwHandle, &tDdns));
    EXPECT_STREQ("ddns-secret", tDdns.szPassword);
    EXPECT_EQ(127u, tDdns.dwSupportType);
    EXPECT_EQ(static_cast<u32>(DDNSTYPE_NOIP), tDdns.eDdnsType);
    strcpy(tDdns.szPassword, "Dd$other-Secret2");
    tDdns.eDdnsType = DDNSTYPE_EASYDNS;
    strcpy(tDdns.szSrvAddr, "members.easydns.example");
    tDdns.nPort = 8245;
    ASSERT_EQ(NET_OK, NET_SetDDNSCfg(dwHandle, tDdns));
    TNetDdnsCfg tDdnsBack = Filled<TNetDdnsCfg>();
    ASSERT_EQ(NET_OK, NET_GetDDNSCfg(dwHandle, &tDdnsBack));
    EXPECT_EQ(0, memcmp(&tDdns, &tDdnsBack, sizeof(tDdns)));
    const std::string strLog = GetCapturedStdout();
    ptMod->nStdoutLevel = 2;
    ptMod->nRecordLevel = 2;
    // Guards the search below: if no packet had been logged, the passwords would be missing from
    // the log for the wrong reason.
    EXPECT_THAT(strLog, HasSubstr("GetPPPoeResp"));  // the level lets the packets through
    // The passwords travel in base64, so a logged packet would not show the plain texts. The list
    // therefore also holds encoded texts.
    for (const char *psz : {"dial-in-secret", "Pp#new-Secret1", "ddns-secret", "Dd$other-Secret2", "ZGrihL8mop8qIXZkCHO=",
                            "UHAjbmV3LVNlY3JldDE="}) {
        EXPECT_THAT(strLog, Not(HasSubstr(psz)));
    }

    // what the recorder received, judged by Python's base64
    const std::string strPppoeReq = Request(s_pRec->Requests("/nvrcgi/network/PPPoE/Set").at(0));
    EXPECT_EQ("Pp#new-Secret1", PythonBase64Decode(FirstText(strPppoeReq, "Password")));
    const std::string strDdnsReq = Request(s_pRec->Requests("/nvrcgi/network/DDNS/Set").at(0));
    EXPECT_EQ("Dd$other-Secret2", PythonBase64Decode(FirstText(strDdnsReq, "Password")));
    EXPECT_THAT(strDdnsReq, HasSubstr("<DDNSType>easyDNS</DDNSType>\n\t<DomainName>recorder.example.net</DomainName>\n"
                                      "\t<Port>8245</Port>\n\t<SrvAddr>members.easydns.example</SrvAddr>\n"));

    // an empty password is not sent
    ASSERT_TRUE(s_pRec->ClearLog());
    // Ending the text at its first character leaves the rest of the old password in the buffer.
    // The request must go by the terminator and not by the bytes behind it.
    tPppoe.szPassword[0] = '\0';
    ASSERT_EQ(NET_OK, NET_SetPppoeCfg(dwHandle, tPppoe));
    EXPECT_EQ("<SetPPPoeReq>\n\t<Enable>true</Enable>\n\t<NetAdapterID>1</NetAdapterID>\n\t<Username>dialer</Username>\n"
              "</SetPPPoeReq>\n",
              Request(Only("/nvrcgi/network/PPPoE/Set")));
    ASSERT_EQ(NET_OK, NET_GetPppoeCfg(dwHandle, &tPppoeBack));
    // The recorder takes the missing element as an empty password and does not keep the former
    // one.
    EXPECT_STREQ("", tPppoeBack.szPassword);
}

// Covers the words the recorder uses for states and modes and the values they become, then the two
// kinds of port mapping. Words are put into the recorder with SetState() where no Set call is used
// for them.
TEST_F(NetServiceRecorder, PppoeStatusPortMappingAndDdnsState)
{
    const u32 dwHandle = Login();
    const struct {
        const char *pszStatus;
        u32 eStatus;
        const char *pszIp;
    } atStatus[] = {{"LinkUp", PPPOESTATUS_LINKUP, "100.64.7.9"}, {"Dailing", PPPOESTATUS_DAILING, ""},
                    {"NoISP", PPPOESTATUS_NOISP, ""}};
    for (const auto &c : atStatus) {
        SCOPED_TRACE(c.pszStatus);
        ASSERT_TRUE(s_pRec->SetState({{"netservice", {{"pppoe_status", {{"status", c.pszStatus}}}}}}));
        TNetPppoeStatus t = Filled<TNetPppoeStatus>();
        ASSERT_EQ(NET_OK, NET_GetPppoeStatus(dwHandle, &t));
        EXPECT_EQ(c.eStatus, t.eStatus);
        // For the two states without a link the address must be an empty text. As the record was
        // filled with marker bytes, this holds only if the call wrote the terminator.
        EXPECT_STREQ(c.pszIp, t.szIp);
    }

    // Starts from a different value than the one expected, so that the first check cannot pass on
    // a variable the call left alone.
    ENetPortMapMode eMode = PORTMAPMODE_NONE;
    ASSERT_EQ(NET_OK, NET_GetPortMapMode(dwHandle, &eMode));
    EXPECT_EQ(PORTMAPMODE_UPNP, eMode);
    ASSERT_TRUE(s_pRec->SetState({{"netservice", {{"portmap_mode", "auto"}}}}));
    ASSERT_EQ(NET_OK, NET_GetPortMapMode(dwHandle, &eMode));
    EXPECT_EQ(PORTMAPMODE_UPNP, eMode);

    TNetPortMapCfg tUpnp = Filled<TNetPortMapCfg>();
    ASSERT_EQ(NET_OK, NET_GetUpnpCfg(dwHandle, &tUpnp));
    EXPECT_EQ(static_cast<u32>(UPNPMODE_AUTO), tUpnp.eMode);
    ASSERT_EQ(2, tUpnp.nMapNum);
    EXPECT_EQ(554, tUpnp.atMap[1].wLocalPort);
    EXPECT_EQ(1u, tUpnp.atMap[0].bState);
    tUpnp.eMode = UPNPMODE_MANUAL;
    strcpy(tUpnp.szAlias, "Hall");
    tUpnp.atMap[1].wExPort = 9554;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetUpnpCfg(dwHandle, tUpnp));
    // Local ports and states were read with the entries but are not sent: a map goes out with its
    // type and external port. The values that were not changed, such as the external address, go
    // back as they were read.
    EXPECT_EQ("<SetUPnPReq>\n\t<Enable>true</Enable>\n\t<Mode>Manual</Mode>\n\t<Alias>Hall</Alias>\n"
              "\t<ExIp>203.0.113.5</ExIp>\n\t<MapTypeList num=\"2\">\n\t\t<Map>\n\t\t\t<MapType>HTTP</MapType>\n"
              "\t\t\t<ExPort>8080</ExPort>\n\t\t</Map>\n\t\t<Map>\n\t\t\t<MapType>RTSP</MapType>\n"
              "\t\t\t<ExPort>9554</ExPort>\n\t\t</Map>\n\t</MapTypeList>\n</SetUPnPReq>\n",
              Request(Only("/nvrcgi/network/UPnP/Set")));
    TNetPortMapCfg tBack = Filled<TNetPortMapCfg>();
    ASSERT_EQ(NET_OK, NET_GetUpnpCfg(dwHandle, &tBack));
    EXPECT_EQ(static_cast<u32>(UPNPMODE_MANUAL), tBack.eMode);
    EXPECT_STREQ("Hall", tBack.szAlias);
    EXPECT_EQ(9554, tBack.atMap[1].wExPort);

    TNetPortMapCfg tManual = Filled<TNetPortMapCfg>();
    ASSERT_EQ(NET_OK, NET_GetManualPortMapCfg(dwHandle, &tManual));
    ASSERT_EQ(1, tManual.nMapNum);
    EXPECT_EQ(0u, tManual.eMode);  // cleared, not read
    tManual.nMapNum = 2;
    tManual.atMap[1] = {7, 0, 9000, 0};  // no word: the entry holds only its port
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(201, NET_SetManualPortMapCfg(dwHandle, tManual));
    EXPECT_THAT(Request(Only("/nvrcgi/network/SetManualPortMapParam")),
                HasSubstr("<Map>\n\t\t\t<ExPort>9000</ExPort>\n\t\t</Map>"));
    // The same entry with a known type is accepted, so the missing type was the reason for the
    // refusal before.
    tManual.atMap[1].eMapType = MAPTYPE_WEBSOCKET;
    ASSERT_EQ(NET_OK, NET_SetManualPortMapCfg(dwHandle, tManual));
    ASSERT_EQ(NET_OK, NET_GetManualPortMapCfg(dwHandle, &tBack));
    ASSERT_EQ(2, tBack.nMapNum);
    EXPECT_EQ(static_cast<u32>(MAPTYPE_WEBSOCKET), tBack.atMap[1].eMapType);
    // The entry was written with a local port of 0, so 8081 is the recorder's own answer for this
    // type and not an echo of the request.
    EXPECT_EQ(8081, tBack.atMap[1].wLocalPort);

    TNetDdnsState tState = Filled<TNetDdnsState>();
    ASSERT_EQ(NET_OK, NET_GetDDNSState(dwHandle, &tState));
    EXPECT_STREQ("Registered", tState.szStatusMsg);

    // null records: refused before anything is sent
    ASSERT_TRUE(s_pRec->ClearLog());
    // The handle is unknown as well, yet the answer is the parameter error: the null pointer is
    // checked before the session.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPortMapMode(dwHandle + 100, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDDNSCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPppoeCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetStaticRouteList(dwHandle, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

// Follows two pings: one polled to its end, and one stopped while it still runs. After the stop a
// poll for the same id must be refused in both cases.
TEST_F(NetServiceRecorder, PingTasksRunToTheirEndOrAreStopped)
{
    const u32 dwHandle = Login();
    TNetPingParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    strcpy(tParam.szDestIP, "127.0.0.1");
    // A channel is set along with an address. The first request carries just the address; the
    // channel is sent once the address is empty.
    tParam.nNvrChnID = 3;
    tParam.nMtu = 64;
    tParam.nTimes = 3;
    tParam.nTimeOut = 1000;
    // without a place for the id, no ping is started
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartPing(dwHandle, tParam, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());

    s32 nTask = -1;
    ASSERT_EQ(NET_OK, NET_StartPing(dwHandle, tParam, &nTask));
    EXPECT_GT(nTask, 0);
    EXPECT_EQ("<PingStartReq>\n\t<DestIP>127.0.0.1</DestIP>\n\t<Mtu>64</Mtu>\n\t<Times>3</Times>\n"
              "\t<TimeOut>1000</TimeOut>\n</PingStartReq>\n",
              Request(Only("/nvrcgi/network/Ping/Start")));
    TNetPingResult tResult;
    // The loop reads bFinished before the first poll, so the record has to start at zero. Marker
    // bytes would end the loop at once.
    memset(&tResult, 0, sizeof(tResult));
    int nPolls = 0;
    int nReplies = 0;
    // The limit of 10 polls keeps a ping that does not finish from hanging the test.
    while (tResult.bFinished == 0 && nPolls < 10) {
        ASSERT_EQ(NET_OK, NET_GetPingResult(dwHandle, nTask, &tResult));
        // A poll returns the replies that are new since the last one, so they are added up: three
        // pings must give 3 in total, however they are spread over the polls.
        nReplies += tResult.nResultNum;
        if (tResult.nResultNum > 0) {
            EXPECT_EQ(static_cast<u32>(PINGREPLY_REPLY), tResult.atResult[0].eReply);
            EXPECT_EQ(64, tResult.atResult[0].nPackage);
        }
        nPolls++;
    }
    EXPECT_EQ(1u, tResult.bFinished);
    EXPECT_EQ(3, nReplies);
    const std::string strPath = "/nvrcgi/network/Ping/Result/" + std::to_string(nTask);
    // One request per poll, so the SDK neither repeats a poll nor answers one by itself.
    EXPECT_EQ(static_cast<size_t>(nPolls), s_pRec->Requests(strPath).size());
    ASSERT_EQ(NET_OK, NET_StopPing(dwHandle, nTask));
    EXPECT_EQ(201, NET_GetPingResult(dwHandle, nTask, &tResult));

    // a channel's device that never answers, stopped half-way
    tParam.szDestIP[0] = '\0';
    tParam.nTimes = 5;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_StartPing(dwHandle, tParam, &nTask));
    EXPECT_EQ("<PingStartReq>\n\t<NvrChnID>3</NvrChnID>\n\t<Mtu>64</Mtu>\n\t<Times>5</Times>\n"
              "\t<TimeOut>1000</TimeOut>\n</PingStartReq>\n",
              Request(Only("/nvrcgi/network/Ping/Start")));
    ASSERT_EQ(NET_OK, NET_GetPingResult(dwHandle, nTask, &tResult));
    EXPECT_EQ(0u, tResult.bFinished);
    ASSERT_EQ(1, tResult.nResultNum);
    EXPECT_EQ(static_cast<u32>(PINGREPLY_TIMEOUT), tResult.atResult[0].eReply);
    // a poll whose connection drops: a transport code, the record as it was
    const std::string strTaskPath = "/nvrcgi/network/Ping/Result/" + std::to_string(nTask);
    // The drop is limited to one time, so that the stop and the poll that follow it get through
    // again.
    ASSERT_GT(s_pRec->Misbehave(strTaskPath, "close_early", {{"close_after", "head"}, {"times", 1}}), 0);
    const TNetPingResult tBefore = tResult;
    const s32 nDropped = NET_GetPingResult(dwHandle, nTask, &tResult);
    EXPECT_GE(nDropped, 6006);
    EXPECT_LE(nDropped, 6015);
    EXPECT_EQ(0, memcmp(&tBefore, &tResult, sizeof(tResult)));
    ASSERT_EQ(NET_OK, NET_StopPing(dwHandle, nTask));
    EXPECT_EQ(201, NET_GetPingResult(dwHandle, nTask, &tResult));
    // the id goes into the path as it is; the recorder judges it
    EXPECT_EQ(201, NET_GetPingResult(dwHandle, 7, &tResult));
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/network/Ping/Result/7").size());
    EXPECT_EQ(201, NET_StopPing(dwHandle, -5));
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/network/Ping/Stop/-5").size());
}

// Takes a capture through start, state, refused second start, stop and refused second stop, then
// starts another with the optional filters set. The list of interfaces comes before it and the
// bandwidth after it.
TEST_F(NetServiceRecorder, CaptureRunsUntilStoppedAndInterfacesAndBandwidth)
{
    const u32 dwHandle = Login();
    TNetInterFaceList tFaces = Filled<TNetInterFaceList>();
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetAllInterFaceInfo(dwHandle, &tFaces));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetAllInterFaceInfo] end, nRet=0"));
    ASSERT_EQ(3, tFaces.nNum);
    EXPECT_STREQ("eth1", tFaces.atInterFace[1].szName);
    EXPECT_STREQ("LAN2", tFaces.atInterFace[1].szAlias);

    TNetCaptureStartParam tStart;
    memset(&tStart, 0, sizeof(tStart));
    strcpy(tStart.szNetAdapterIDs, "1,2");
    tStart.nInterFaceNum = 1;
    strcpy(tStart.atInterFace[0].szName, "eth0");
    strcpy(tStart.atInterFace[0].szAlias, "not sent");
    // This value has no word in the request: the filter is left out and the capture still starts.
    // The empty address, port and file path are left out in the same way.
    tStart.eFilter = 5;
    ASSERT_EQ(NET_OK, NET_StartCapturePack(dwHandle, tStart));
    EXPECT_EQ("<CaptureStartReq>\n\t<NetAdapterIDs>1,2</NetAdapterIDs>\n\t<InterFaceList num=\"1\">\n\t\t<InterFace>\n"
              "\t\t\t<Name>eth0</Name>\n\t\t</InterFace>\n\t</InterFaceList>\n</CaptureStartReq>\n",
              Request(Only("/nvrcgi/network/Capture/Start")));
    TNetCaptureState tState = Filled<TNetCaptureState>();
    ASSERT_EQ(NET_OK, NET_GetCaptureState(dwHandle, &tState));
    EXPECT_EQ(1u, tState.bCapture);
    EXPECT_EQ(0u, tState.bFileExist);
    // The two adapters come from the text "1,2", which the recorder has split.
    EXPECT_EQ(2, tState.nNetAdapterNum);
    EXPECT_EQ(1, tState.nInterFaceNum);
    EXPECT_STREQ("eth0", tState.atInterFace[0].szName);
    EXPECT_STREQ("", tState.atInterFace[0].szAlias);
    EXPECT_EQ(static_cast<u32>(CAPFILTER_NONE), tState.eFilter);
    // a second start while one runs is the recorder's to refuse
    EXPECT_EQ(201, NET_StartCapturePack(dwHandle, tStart));

    TNetCaptureFile tFile = Filled<TNetCaptureFile>();
    ASSERT_EQ(NET_OK, NET_StopCapturePack(dwHandle, &tFile));
    EXPECT_STREQ("capture_1.pcap", tFile.szFileName);
    EXPECT_EQ(1u, tFile.dwFileAttr);
    ASSERT_EQ(NET_OK, NET_GetCaptureState(dwHandle, &tState));
    EXPECT_EQ(0u, tState.bCapture);
    EXPECT_EQ(1u, tState.bFileExist);
    EXPECT_EQ(201, NET_StopCapturePack(dwHandle, &tFile));

    // with every filter the request carries them, in their order
    tStart.eFilter = CAPFILTER_TCP;
    strcpy(tStart.szIp, "192.168.1.9");
    strcpy(tStart.szPort, "554");
    strcpy(tStart.szFilePath, "/mnt/usb0");
    // The log already holds two start requests, the accepted and the refused one, and Only() needs
    // a single one.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_StartCapturePack(dwHandle, tStart));
    EXPECT_THAT(Request(Only("/nvrcgi/network/Capture/Start")),
                HasSubstr("</InterFaceList>\n\t<Filter>TCP</Filter>\n\t<Ip>192.168.1.9</Ip>\n\t<Port>554</Port>\n"
                          "\t<GUI>\n\t\t<FilePath>/mnt/usb0</FilePath>\n\t</GUI>\n</CaptureStartReq>"));
    ASSERT_EQ(NET_OK, NET_StopCapturePack(dwHandle, &tFile));
    // The number went from 1 to 2, so the start that was refused in between did not use one up.
    EXPECT_STREQ("capture_2.pcap", tFile.szFileName);

    TNetBandInfo tBand = Filled<TNetBandInfo>();
    ASSERT_EQ(NET_OK, NET_GetNetBand(dwHandle, &tBand));
    ASSERT_EQ(1, tBand.nNum);
    EXPECT_EQ(51200u, tBand.atBand[0].dwChnLinkBand);
    EXPECT_EQ(0, tBand.atBand[1].nId);  // cleared
}

}  // namespace
