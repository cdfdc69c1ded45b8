// The routing, port-mapping, DDNS and diagnostics builders and parsers: request texts and tables of
// answers, malformed ones included.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/network/netxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Runs the routing, port-mapping, DDNS and diagnostics code on literal XML and checks the return
// code and the stored values together, since a failed parse may or may not have written something.
// Lists get most of the attention: what happens when the announced number, the entries present and
// the array size disagree differs from one parser to the next. Several tests parse repeatedly into
// one structure, so a later expectation can also show that an earlier value was cleared. The DDNS
// requests are compared as exact text, indentation included.
class RouteXml : public ApiXmlTest {};

// strAttr goes straight behind the tag name, so it must start with a space unless it is empty. The
// second number of each address is the route's index, which lets a test tell which entry landed in
// which slot.
std::string Routes(const std::string &strAttr, int nRoutes)
{
    std::string str = "<GetStaticRouteListResp><StaticRouteCapNum>8</StaticRouteCapNum><StaticRouteList" + strAttr + ">";
    for (int i = 0; i < nRoutes; i++) {
        str += "<StaticRoute><IPAddr>10." + std::to_string(i) + ".0.0</IPAddr><SubNetMask>255.255.0.0</SubNetMask>"
               "<Gateway>192.168.1.1</Gateway></StaticRoute>";
    }
    return str + "</StaticRouteList></GetStaticRouteListResp>";
}

// An announced number above the capacity is cut to 8. With 3 announced and 2 present the parse
// fails and the count stays at 3, so it may only be used after a return of 1; a list with no
// entries at all succeeds with 0. The count is taken from the first attribute whatever it is
// called, which is why count="2" wins over num="7". Without an attribute the two routes present
// are ignored.
TEST_F(RouteXml, CountedListsReportOnlyWhatTheyHold)
{
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        s32 nNum;
    } atCase[] = {
        {"12 routes give 8", Routes(" num=\"12\"", 12), 1, 8},
        {"3 announced, 2 held", Routes(" num=\"3\"", 2), 0, 3},
        {"3 announced, none held", Routes(" num=\"3\"", 0), 1, 0},
        {"the first attribute, whatever its name", Routes(" count=\"2\" num=\"7\"", 2), 1, 2},
        {"no attribute: none", Routes("", 2), 1, 0},
        {"no list", "<GetStaticRouteListResp/>", 0, 77},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetStaticRouteList t;
        memset(&t, 0, sizeof(t));
        // A count no parse here produces: it survives when the list element is missing, which
        // shows that the field wasn't touched.
        t.nNum = 77;
        EXPECT_EQ(c.nRet, ParseXmlGetStaticRouteList(Text(c.strAnswer), &t));
        EXPECT_EQ(c.nNum, t.nNum);
        if (c.nRet == 1 && c.nNum == 8) {
            EXPECT_STREQ("10.7.0.0", t.atStaticRoute[7].szIpAddr);
            EXPECT_EQ(8, t.nCapNum);
        }
    }
}

TEST_F(RouteXml, PasswordsAndWords)
{
    TNetPppoeCfg tPppoe;
    // Base64 turns four characters into three bytes, so 84 characters give 63 bytes, which with
    // the NUL fill a 64-byte field, and 88 give 66, which is refused. Three characters don't make
    // a group and decode to an empty password without an error. An empty element is accepted too,
    // but a missing one isn't. A null pszPassword means that only the length is checked.
    const struct {
        const char *pszCase;
        std::string strPassword;
        int nRet;
        const char *pszPassword;
    } atPwd[] = {
        {"Base64 decoded", "<Password>czNjcjN0</Password>", 1, "s3cr3t"},
        {"empty", "<Password/>", 1, ""},
        {"shorter than a group", "<Password>czN</Password>", 1, ""},
        {"63 bytes fit", "<Password>" + std::string(84, 'Q') + "</Password>", 1, nullptr},
        {"too long for the field", "<Password>" + std::string(88, 'Q') + "</Password>", 0, ""},
        {"required", "", 0, ""},
    };
    for (const auto &c : atPwd) {
        SCOPED_TRACE(c.pszCase);
        EXPECT_EQ(c.nRet, ParseXmlGetPPPoe(Text("<GetPPPoeResp><Enable>true</Enable><NetAdapterID>2</NetAdapterID>"
                                                "<Username>u</Username>" + c.strPassword + "</GetPPPoeResp>"),
                                           &tPppoe));
        if (c.pszPassword != nullptr) {
            // tPppoe is shared by the rows. The refused 88-character password comes right after
            // one that filled the field, so the empty string expected here shows that the old
            // password doesn't survive a failure.
            EXPECT_STREQ(c.pszPassword, tPppoe.szPassword);
        } else {
            EXPECT_EQ(63u, strlen(tPppoe.szPassword));
        }
    }

    TNetPppoeStatus tStatus;
    memset(&tStatus, 0, sizeof(tStatus));
    // The address is taken over only once the link is up: here the answer carries one, and the
    // field is still expected to be empty. The status word is matched in the spelling the answer
    // uses.
    ASSERT_EQ(1, ParseXmlGetPPPoEStatus(Text("<GetPPPoEStatusResp><Status>Dailing</Status><IP>1.2.3.4</IP>"
                                             "</GetPPPoEStatusResp>"),
                                        &tStatus));
    EXPECT_EQ(static_cast<u32>(PPPOESTATUS_DAILING), tStatus.eStatus);
    EXPECT_STREQ("", tStatus.szIp);
    ASSERT_EQ(1, ParseXmlGetPPPoEStatus(Text("<GetPPPoEStatusResp><Status>LinkUp</Status><IP>1.2.3.4</IP>"
                                             "</GetPPPoEStatusResp>"),
                                        &tStatus));
    EXPECT_STREQ("1.2.3.4", tStatus.szIp);

    // "auto" returns 1 but leaves the variable as it was, so a caller has to give it a value
    // before the call. "manual" is stored.
    u32 eMode = 99;
    EXPECT_EQ(1, ParseXmlGetPortMapMode(Text("<GetPortMapModeResp><Mode>auto</Mode></GetPortMapModeResp>"), &eMode));
    EXPECT_EQ(99u, eMode);
    EXPECT_EQ(1, ParseXmlGetPortMapMode(Text("<GetPortMapModeResp><Mode>manual</Mode></GetPortMapModeResp>"), &eMode));
    EXPECT_EQ(static_cast<u32>(PORTMAPMODE_MANUAL), eMode);

    TNetPortMapCfg tMap;
    // The first entry's port doesn't fit 16 bits, and the second has nothing but its type; both
    // count as valid entries.
    const std::string strMaps = "<MapTypeList num=\"2\"><Map><MapType>RTSP</MapType><LocalPort>554</LocalPort>"
                                "<ExPort>70000</ExPort><State>true</State></Map><Map><MapType>HTTP</MapType></Map>"
                                "</MapTypeList>";
    ASSERT_EQ(1, ParseXmlGetPortMapParam(Text("<GetUPnPResp><Enable>true</Enable><Mode>manual</Mode><Alias>a</Alias>" +
                                              strMaps + "</GetUPnPResp>"),
                                         &tMap, true));
    EXPECT_EQ(static_cast<u32>(UPNPMODE_MANUAL), tMap.eMode);
    EXPECT_EQ(2, tMap.nMapNum);
    EXPECT_EQ(static_cast<u32>(MAPTYPE_RTSP), tMap.atMap[0].eMapType);
    // The port is cut to its low 16 bits and not refused: 70000 - 65536 = 4464.
    EXPECT_EQ(70000 & 0xFFFF, tMap.atMap[0].wExPort);
    EXPECT_EQ(1u, tMap.atMap[0].bState);
    // the manual form neither needs nor reads the UPnP elements
    ASSERT_EQ(1, ParseXmlGetPortMapParam(Text("<GetManualPortMapParamResp><Mode>Auto</Mode>" + strMaps +
                                              "</GetManualPortMapParamResp>"),
                                         &tMap, false));
    // tMap still holds the manual mode and a set state from the UPnP answer, so both zeroes also
    // show that the old values are cleared.
    EXPECT_EQ(0u, tMap.eMode);
    EXPECT_EQ(0u, tMap.atMap[0].bState);
    // Refused in the UPnP form: an answer with neither Enable nor Mode, and one whose only Map is
    // empty.
    EXPECT_EQ(0, ParseXmlGetPortMapParam(Text("<GetUPnPResp><Alias>a</Alias>" + strMaps + "</GetUPnPResp>"), &tMap, true));
    EXPECT_EQ(0, ParseXmlGetPortMapParam(Text("<GetUPnPResp><Mode>Auto</Mode><Alias>a</Alias><MapTypeList num=\"1\"><Map/>"
                                              "</MapTypeList></GetUPnPResp>"),
                                         &tMap, true));

    TNetDdnsCfg tDdns;
    // An empty SrvAddr is accepted, and so is an answer without Enable or Port.
    const std::string strDdns = "<Username>u</Username><Password>plain</Password><DomainName>d</DomainName>"
                                "<SrvAddr/><DevMac>m</DevMac>";
    ASSERT_EQ(1, ParseXmlGetDDNS(Text("<GetDDNSResp>" + strDdns + "<DDNSType opt=\"noip,DynDNS\">DynDNS</DDNSType>"
                                      "</GetDDNSResp>"),
                                 &tDdns));
    // One bit for each of the two words in opt: 2 + 8 = 10. The last answer below has no opt and
    // is refused, even though its type is a known word.
    EXPECT_EQ(10u, tDdns.dwSupportType);
    EXPECT_EQ(static_cast<u32>(DDNSTYPE_DYNDNS), tDdns.eDdnsType);
    EXPECT_STREQ("plain", tDdns.szPassword);  // as received
    EXPECT_EQ(0, ParseXmlGetDDNS(Text("<GetDDNSResp>" + strDdns + "<DDNSType>noip</DDNSType></GetDDNSResp>"), &tDdns));
}

TEST_F(RouteXml, DdnsRequestPerProvider)
{
    TNetDdnsCfg t;
    memset(&t, 0, sizeof(t));
    t.bEnable = 1;
    strcpy(t.szUsername, "me");
    strcpy(t.szDomainName, "cam.example");
    strcpy(t.szSrvAddr, "srv.example");
    t.nPort = 8245;
    // Common to all rows. The password stays empty after the memset, and the expected text has no
    // Password element for it.
    const std::string strAccount = "<SetDDNSReq>\n\t<Enable>true</Enable>\n\t<Username>me</Username>\n";
    // The structure is fully filled each time, and the provider decides which parts are sent: Oary
    // gets only its name, noip adds the domain, CAMTRONICS the domain and server address, easyDNS
    // the port as well. Type 3 has no word here, so the DDNSType element is left out while the
    // domain is still sent.
    const struct {
        u32 eType;
        std::string strRest;
    } atCase[] = {
        {DDNSTYPE_OARY, "\t<DDNSType>Oary</DDNSType>\n"},
        {DDNSTYPE_EASYDNS, "\t<DDNSType>easyDNS</DDNSType>\n\t<DomainName>cam.example</DomainName>\n\t<Port>8245</Port>\n"
                           "\t<SrvAddr>srv.example</SrvAddr>\n"},
        {DDNSTYPE_CAMTRONICS,
         "\t<DDNSType>CAMTRONICS</DDNSType>\n\t<DomainName>cam.example</DomainName>\n\t<SrvAddr>srv.example</SrvAddr>\n"},
        {DDNSTYPE_NOIP, "\t<DDNSType>noip</DDNSType>\n\t<DomainName>cam.example</DomainName>\n"},
        {3, "\t<DomainName>cam.example</DomainName>\n"},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.eType);
        t.eDdnsType = c.eType;
        TMsg tMsg = Build(MEMTYPE_1K, [&](char *pszBuf, int nLen) { return BuildXmlSetDDNS(kBlock, pszBuf, nLen, &t); });
        ASSERT_EQ(1, tMsg.nRet);
        EXPECT_EQ(strAccount + c.strRest + "</SetDDNSReq>\n", tMsg.Request());
    }
}

TEST_F(RouteXml, DiagnosticAnswers)
{
    // An answer without a list succeeds and leaves the count at 77, so the caller has to
    // initialise it. A list without num fails, as does an entry that has only a name, but five
    // announced and none present is accepted as 0.
    TNetInterFaceList tFaces;
    memset(&tFaces, 0, sizeof(tFaces));
    tFaces.nNum = 77;
    EXPECT_EQ(1, ParseXmlGetAllInterFaceParam(Text("<GetAllInterFaceParamResp/>"), &tFaces));
    EXPECT_EQ(77, tFaces.nNum);
    EXPECT_EQ(0, ParseXmlGetAllInterFaceParam(Text("<GetAllInterFaceParamResp><InterFaceList><InterFace/>"
                                                   "</InterFaceList></GetAllInterFaceParamResp>"),
                                              &tFaces));
    EXPECT_EQ(0, ParseXmlGetAllInterFaceParam(Text("<GetAllInterFaceParamResp><InterFaceList num=\"1\"><InterFace>"
                                                   "<Name>eth0</Name></InterFace></InterFaceList>"
                                                   "</GetAllInterFaceParamResp>"),
                                              &tFaces));
    EXPECT_EQ(1, ParseXmlGetAllInterFaceParam(Text("<GetAllInterFaceParamResp><InterFaceList num=\"5\"/>"
                                                   "</GetAllInterFaceParamResp>"),
                                              &tFaces));
    EXPECT_EQ(0, tFaces.nNum);

    TNetCaptureState tState;
    // This fragment closes the root element, so it has to come last, behind the adapter IDs.
    const std::string strState = "<Filter>UDP</Filter><GUI><FilePath>/p</FilePath></GUI></CaptureStateResp>";
    // The count comes from splitting the text at commas; an empty element means no adapters and
    // isn't an error. Leaving the element out, together with GUI, fails further down.
    const struct {
        const char *pszIds;
        s32 nNum;
    } atIds[] = {{"1,2", 2}, {"", 0}, {"3", 1}};
    for (const auto &c : atIds) {
        SCOPED_TRACE(c.pszIds);
        ASSERT_EQ(1, ParseXmlCaptureState(Text(std::string("<CaptureStateResp><NetAdapterIDs>") + c.pszIds +
                                               "</NetAdapterIDs>" + strState),
                                          &tState));
        EXPECT_EQ(c.nNum, tState.nNetAdapterNum);
    }
    EXPECT_EQ(static_cast<u32>(CAPFILTER_UDP), tState.eFilter);
    EXPECT_EQ(0, ParseXmlCaptureState(Text("<CaptureStateResp><Filter>UDP</Filter></CaptureStateResp>"), &tState));

    TNetCaptureFile tFile;
    ASSERT_EQ(1, ParseXmlCaptureStop(Text("<CaptureStopResp><FileName size=\"258\">a.pcap</FileName></CaptureStopResp>"),
                                     &tFile));
    // The size attribute ends up in this field, reduced to its low byte: 258 - 256 = 2.
    EXPECT_EQ(2u, tFile.dwFileAttr);
    EXPECT_STREQ("a.pcap", tFile.szFileName);

    std::string strResults;
    // Four more results than are kept. The delay equals the index, so a 7 in the last slot shows
    // that the first eight were taken.
    for (int i = 0; i < 12; i++) {
        strResults += "<Result><Reply>Reply</Reply><Delay>" + std::to_string(i) + "</Delay></Result>";
    }
    TNetPingResult tPing;
    ASSERT_EQ(1, ParseXmlPingResult(Text("<PingResultResp><Finished>true</Finished><ResultList>" + strResults +
                                         "</ResultList></PingResultResp>"),
                                    &tPing));
    EXPECT_EQ(8, tPing.nResultNum);
    EXPECT_EQ(7, tPing.atResult[7].nDelay);
    // The reply is searched for known words, and "Reply" wins over "Error" when both are found.
    // "Request Timeout" is exactly 15 characters long and just fits; "Error after Reply" is cut to
    // "Error after Rep", which leaves only "Error" to match. Text without a known word gives 0.
    const struct {
        const char *pszReply;
        u32 eReply;
    } atReply[] = {{"Request Timeout", PINGREPLY_TIMEOUT}, {"Error, Reply", PINGREPLY_REPLY},
                   {"Unreachable", PINGREPLY_UNREACHABLE}, {"nothing", 0},
                   // only the first 15 characters are looked at
                   {"Error after Reply", PINGREPLY_ERROR}};
    for (const auto &c : atReply) {
        SCOPED_TRACE(c.pszReply);
        ASSERT_EQ(1, ParseXmlPingResult(Text(std::string("<PingResultResp><ResultList><Result><Reply>") + c.pszReply +
                                             "</Reply></Result></ResultList></PingResultResp>"),
                                        &tPing));
        EXPECT_EQ(c.eReply, tPing.atResult[0].eReply);
    }

    TNetBandInfo tBand;
    std::string strInfos;
    for (int i = 0; i < 10; i++) {
        // 4000000000 is above the signed 32-bit maximum of 2147483647, so it only comes through if
        // the value is read as unsigned.
        strInfos += "<Info id=\"" + std::to_string(i) + "\"><ChnLinkBand>4000000000</ChnLinkBand></Info>";
    }
    ASSERT_EQ(1, ParseXmlGetNetBandInfo(Text("<GetNetBandInfoResp><InfoList num=\"10\">" + strInfos +
                                             "</InfoList></GetNetBandInfoResp>"),
                                        &tBand));
    EXPECT_EQ(8, tBand.nNum);
    EXPECT_EQ(4000000000u, tBand.atBand[7].dwChnLinkBand);
    // Unlike the static route list, which fails when some of the announced entries are missing,
    // this one succeeds. Entries without a ChnLinkBand are counted as well.
    ASSERT_EQ(1, ParseXmlGetNetBandInfo(Text("<GetNetBandInfoResp><InfoList num=\"5\"><Info id=\"1\"/><Info id=\"2\"/>"
                                             "</InfoList></GetNetBandInfoResp>"),
                                        &tBand));
    EXPECT_EQ(2, tBand.nNum);  // a list ending early reports what it holds
    EXPECT_EQ(0, ParseXmlGetNetBandInfo(Text("<GetNetBandInfoResp/>"), &tBand));
}

}  // namespace
