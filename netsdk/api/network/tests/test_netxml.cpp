// The network builders against hand-written request texts, and the parsers on tables of answers,
// malformed ones included.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "api/network/netxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

class NetXml : public ApiXmlTest {};

// A port element as the recorder writes it; parts replaced by the cases.
std::string Port(const std::string &strAttrs = " id=\"1\" name=\"eth0\"",
                 const std::string &strV4 = "<V4><AddressType>static</AddressType><IPAddr>192.168.1.20</IPAddr>"
                                            "<SubnetMask>255.255.255.0</SubnetMask></V4>",
                 const std::string &strRest = "")
{
    // The attributes follow the tag name directly, so strAttrs needs its leading space. strRest
    // comes behind the V4 part and can hold a V6, Speed or Duplex element.
    return "<NetIf" + strAttrs + ">" + strV4 + strRest + "</NetIf>";
}

// The count is a text and separate from nPorts, so an answer can announce more than it holds or a
// number above 8 bits. The ports are copies of one element with the same id, which the parser
// accepts: it does not look for duplicates.
std::string TcpIp(const std::string &strNum, int nPorts, const std::string &strPort = Port())
{
    std::string str = "<GetTcpIpResp><NetIfList num=\"" + strNum + "\">";
    for (int i = 0; i < nPorts; i++) {
        str += strPort;
    }
    return str + "</NetIfList></GetTcpIpResp>";
}

TEST_F(NetXml, PortListReadsEveryRuleOfThePortElement)
{
    // Filled with a pattern because the parser has to clear the record itself; the checks on the
    // empty mask and on the second entry depend on it.
    TNetEthInfo t;
    memset(&t, 0x5A, sizeof(t));
    // One port with values that differ from the defaults: routersup and Duplex are false, where a
    // missing one reads as 1. SubnetMask is present but empty, and the V6 part has addresses of
    // its own under the same element names as V4, so reading from the wrong part would show.
    const std::string strPort =
        "<NetIf id=\"3\" name=\"lan1\" routersup=\"false\"><Link>unlink</Link>"
        "<V4><AddressType>dynamic</AddressType><AutoDns>true</AutoDns><IPAddr>10.1.2.3</IPAddr>"
        "<SubnetMask></SubnetMask><DefaultGateway>10.1.2.254</DefaultGateway><FirstDns>10.1.2.53</FirstDns></V4>"
        "<V6 support=\"true\"><AddrMode>manual</AddrMode><IPAddr>2001:db8::5</IPAddr><NetworkPrefix>64"
        "</NetworkPrefix><DefaultGateway>2001:db8::1</DefaultGateway><AutoDns>false</AutoDns>"
        "<FirstDns>2001:db8::53</FirstDns></V6><Mac>00:11:22:33:44:55</Mac>"
        "<Speed opt=\"auto,10M,100M,1000M\">1000M</Speed><ActualSpeed>100M</ActualSpeed>"
        "<Cap><EthReadOnly>true</EthReadOnly><GateWayReadOnly>false</GateWayReadOnly></Cap>"
        "<Duplex>false</Duplex></NetIf>";
    ASSERT_EQ(1, ParseXmlGetTcpIp(Text("<GetTcpIpResp><NetIfList num=\"1\">" + strPort + "</NetIfList></GetTcpIpResp>"), &t));
    ASSERT_EQ(1, t.byNum);
    const TNetEthIfInfo &p = t.atNetIf[0];
    EXPECT_EQ(3, p.nId);
    EXPECT_STREQ("lan1", p.szName);
    EXPECT_EQ(0u, p.bRouterSup);
    EXPECT_EQ(static_cast<u32>(LINKSTATE_UNLINK), p.eLinkState);
    EXPECT_EQ(1u, p.bDhcp);
    EXPECT_EQ(1u, p.bAutoDns);
    EXPECT_EQ(inet_addr("10.1.2.3"), p.dwIpAddr);
    EXPECT_EQ(0u, p.dwSubnetMask);  // empty: left as cleared
    EXPECT_EQ(inet_addr("10.1.2.254"), p.dwGateway);
    EXPECT_EQ(inet_addr("10.1.2.53"), p.dwFirstDns);
    EXPECT_EQ(1u, p.bV6Support);
    EXPECT_EQ(static_cast<u32>(V6ADDRMODE_MANUAL), p.eV6AddrMode);
    EXPECT_STREQ("2001:db8::5", p.szV6IpAddr);
    EXPECT_EQ(64, p.nV6NetworkPrefix);
    EXPECT_STREQ("2001:db8::1", p.szV6Gateway);
    EXPECT_STREQ("2001:db8::53", p.szV6FirstDns);
    EXPECT_STREQ("00:11:22:33:44:55", p.szMac);
    // Four speeds are offered, one bit each: 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(15u, p.dwSpeedSupport);
    EXPECT_EQ(static_cast<u32>(ETHSPEED_1000M), p.eSpeed);
    EXPECT_EQ(static_cast<u32>(ETHSPEED_100M), p.eActualSpeed);
    EXPECT_EQ(1u, p.bEthReadOnly);
    // The Cap element does not name this one, so it keeps the 0 from the clearing.
    EXPECT_EQ(0u, p.bDnsReadOnly);
    EXPECT_EQ(0u, p.bGateWayReadOnly);
    EXPECT_EQ(0u, p.bDuplex);
    // the rest of the record was cleared
    EXPECT_EQ(0, t.atNetIf[1].nId);
}

TEST_F(NetXml, PortListCountsAndMalformedPorts)
{
    // The announced count is limited to 12 and stored before the ports are read. So a list that
    // holds too few fails with the announced 3 in byNum, and a port that can't be read fails with
    // 1. A list without any port succeeds with 0. After a return of 0, byNum must not be used as
    // the number of valid ports.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        int nNum;
    } atCase[] = {
        {"20 announced, 12 read", TcpIp("20", 14), 1, 12},
        {"3 announced, 2 held", TcpIp("3", 2), 0, 3},
        {"announced but none held: nothing reported", TcpIp("3", 0), 1, 0},
        {"a count that would wrap 8 bits", TcpIp("257", 12), 1, 12},
        {"the first attribute is the count, whatever its name",
         "<GetTcpIpResp><NetIfList size=\"2\">" + Port() + Port() + "</NetIfList></GetTcpIpResp>", 1, 2},
        {"no list", "<GetTcpIpResp/>", 0, 0},
        {"an empty address fails", TcpIp("1", 1, Port(" id=\"1\"", "<V4><IPAddr></IPAddr></V4>")), 0, 1},
        {"a V4 without address fails", TcpIp("1", 1, Port(" id=\"1\"", "<V4><AddressType>dynamic</AddressType></V4>")),
         0, 1},
        {"a port without id fails", TcpIp("1", 1, Port(" name=\"eth0\"")), 0, 1},
        {"an IPv6 part without its mode fails",
         TcpIp("1", 1, Port(" id=\"1\"", "", "<V6 support=\"true\"><IPAddr>::1</IPAddr></V6>")), 0, 1},
        {"an IPv6 part not supported is not read",
         TcpIp("1", 1, Port(" id=\"1\"", "", "<V6 support=\"false\"><IPAddr>::1</IPAddr></V6>")), 1, 1},
        {"no XML", "<GetTcpIpResp>", 0, 0},
    };
    // byNum has 8 bits, and 257 stored there unchecked would become 1. The expected 12 shows that
    // the limit is applied to the full number first. The V4 address is required and must not be
    // empty, whereas an empty mask is accepted. A V6 part needs its AddrMode once support is true,
    // and is skipped as a whole when support is false.
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetEthInfo t;
        // A byNum of 0 for an answer without a list, or one that is not XML, therefore comes from
        // the parser, which clears the record before it can fail.
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, ParseXmlGetTcpIp(Text(c.strAnswer), &t));
        EXPECT_EQ(c.nNum, t.byNum);
    }
}

TEST_F(NetXml, PortDefaultsSpeedsAndAddresses)
{
    // routersup and Duplex read as 1 when they are missing, but any text other than "true" makes
    // them 0, "yes" and "TRUE" included. An address text that is no IPv4 address does not fail the
    // parse. It is stored as 0xFFFFFFFF, the value inet_addr returns for such a text and also for
    // 255.255.255.255.
    const struct {
        const char *pszCase;
        std::string strPort;
        u32 bRouterSup, bDuplex, dwSpeedSupport, dwIp;
    } atCase[] = {
        {"no routersup, no Duplex: both 1", Port(), 1, 1, 0, inet_addr("192.168.1.20")},
        {"only 100M offered", Port(" id=\"1\"", "<V4><IPAddr>1.2.3.4</IPAddr></V4>", "<Speed opt=\"100M\">100M</Speed>"), 1,
         1, ETHSPEED_100M, inet_addr("1.2.3.4")},
        {"an address that is no IPv4 text", Port(" id=\"1\" routersup=\"true\"", "<V4><IPAddr>10.0.0.300</IPAddr></V4>",
                                                 "<Duplex>true</Duplex>"),
         1, 1, 0, 0xFFFFFFFFu},
        {"other texts are false", Port(" id=\"1\" routersup=\"yes\"", "<V4><IPAddr>1.2.3.4</IPAddr></V4>",
                                       "<Duplex>TRUE</Duplex>"),
         0, 0, 0, inet_addr("1.2.3.4")},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        // No fill is needed here, as the parser clears the record first.
        TNetEthInfo t;
        ASSERT_EQ(1, ParseXmlGetTcpIp(Text(TcpIp("1", 1, c.strPort)), &t));
        EXPECT_EQ(c.bRouterSup, t.atNetIf[0].bRouterSup);
        EXPECT_EQ(c.bDuplex, t.atNetIf[0].bDuplex);
        EXPECT_EQ(c.dwSpeedSupport, t.atNetIf[0].dwSpeedSupport);
        EXPECT_EQ(c.dwIp, t.atNetIf[0].dwIpAddr);
    }
}

TEST_F(NetXml, BondedPortKeepsWhatTheAnswerLacks)
{
    TNetEthIfInfo t;
    // For the bonded port this pattern survives where the answer is silent: the parser for it does
    // not clear the record, unlike the one for the port list. A caller who wants zeros for missing
    // parts has to clear the record before the call.
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetBondParam(Text("<GetBondParamResp><Bond name=\"bond0\"><V4><IPAddr>10.0.0.9</IPAddr></V4>"
                                           "<Duplex>false</Duplex></Bond></GetBondParamResp>"),
                                      &t));
    EXPECT_STREQ("bond0", t.szName);
    EXPECT_EQ(inet_addr("10.0.0.9"), t.dwIpAddr);
    // Two fields are set although the answer lacks them: routersup falls back to 1 and the IPv6
    // support to 0. So not every missing part keeps its old value.
    EXPECT_EQ(1u, t.bRouterSup);
    EXPECT_EQ(0u, t.bV6Support);
    EXPECT_EQ(0x5A5A5A5A, t.nId);          // no id for the bonded port
    // The answer does hold a Duplex of false, and the field still keeps the pattern, because for
    // the bonded port it is not read.
    EXPECT_EQ(0x5A5A5A5Au, t.bDuplex);     // nor duplex
    EXPECT_EQ(0x5A5A5A5Au, t.dwSubnetMask);
    EXPECT_EQ(0, ParseXmlGetBondParam(Text("<GetBondParamResp/>"), &t));
    EXPECT_EQ(0, ParseXmlGetBondParam(Text("<GetBondParamResp><NetIf><V4><IPAddr/></V4></NetIf></GetBondParamResp>"), &t));
}

TEST_F(NetXml, ModeAndServicePorts)
{
    TNetEthMode tMode = {9, 9, 9};
    ASSERT_EQ(1, ParseXmlGetNetWorkMode(Text("<GetNetWorkModeResp><Mode opt=\"multiaddr,loadbal\">loadbal</Mode>"
                                             "<DefaultRouteEthID>2</DefaultRouteEthID></GetNetWorkModeResp>"),
                                        &tMode));
    EXPECT_EQ(static_cast<u32>(ETHMODE_LOADBAL), tMode.eMode);
    // Two of the three modes are offered, bits 1 and 4, which makes 5.
    EXPECT_EQ(5u, tMode.dwSupportMode);
    EXPECT_EQ(2, tMode.nDefaultRouteEthID);
    // An unknown mode word is no failure: it leaves the mode at 0, and the empty offer gives 0 as
    // well. In the next answer the word is known but opt is missing, and that fails, so the
    // attribute is required and the word is not.
    ASSERT_EQ(1, ParseXmlGetNetWorkMode(Text("<GetNetWorkModeResp><Mode opt=\"\">bonded</Mode></GetNetWorkModeResp>"), &tMode));
    EXPECT_EQ(0u, tMode.eMode);
    EXPECT_EQ(0, ParseXmlGetNetWorkMode(Text("<GetNetWorkModeResp><Mode>faulttol</Mode></GetNetWorkModeResp>"), &tMode));
    EXPECT_EQ(0, ParseXmlGetNetWorkMode(Text("<GetNetWorkModeResp/>"), &tMode));

    TNetServerPort tPort;
    memset(&tPort, 0x5A, sizeof(tPort));
    ASSERT_EQ(1, ParseXmlGetProtoPort(Text("<GetProtoPortResp><HttpPort>70000</HttpPort><NcpPort>1730</NcpPort>"
                                           "</GetProtoPortResp>"),
                                      &tPort));
    // The port is narrowed to 16 bits without a range check: 70000 - 65536 = 4464 is what the
    // caller gets.
    EXPECT_EQ(70000 & 0xFFFF, tPort.wHttpPort);
    // The answer has no RTSP port. The field held 0x5A5A before, so the 0 was written by the
    // parser.
    EXPECT_EQ(0, tPort.wRtspPort);
    EXPECT_EQ(1730, tPort.wNcpPort);

    TNetIpExpandInfo tExt;
    memset(&tExt, 0, sizeof(tExt));
    strcpy(tExt.szSubNetMask, "kept");
    ASSERT_EQ(1, ParseXmlGetExtIpList(Text("<GetExtIpListResp><IPAddr>" + std::string(80, '1') +
                                           "</IPAddr><SubnetMask>255.0.0.0</SubnetMask></GetExtIpListResp>"),
                                      &tExt));
    // Eighty characters are cut to 63, which leaves one byte of a 64-byte text for the terminator.
    EXPECT_EQ(std::string(63, '1'), tExt.szIpAddr);
    // Element names are compared with their case. The answer writes "SubnetMask", so nothing is
    // found, and a missing element leaves the field as it was without failing the parse.
    EXPECT_STREQ("kept", tExt.szSubNetMask);  // the element is "SubNetMask"
}

// A static port with DNS servers set by hand and without IPv6, since the clearing leaves bDhcp,
// bAutoDns and bV6Support at 0. The tests start from it and change the flags they need, while the
// addresses stay filled. That way they can see whether the builder leaves an address out because
// of a flag and not because it is empty.
TNetEthIfInfo StaticPort()
{
    TNetEthIfInfo t;
    memset(&t, 0, sizeof(t));
    t.nId = 2;
    t.dwIpAddr = inet_addr("192.168.5.6");
    t.dwSubnetMask = inet_addr("255.255.0.0");
    t.dwGateway = inet_addr("192.168.0.1");
    t.dwFirstDns = inet_addr("8.8.4.4");
    t.dwSecondDns = inet_addr("1.1.1.1");
    t.eSpeed = ETHSPEED_AUTO;
    t.eActualSpeed = 3;  // no word: left out
    return t;
}

TEST_F(NetXml, PortElementWritten)
{
    // Ends before AutoDns and leaves V4 open, because the two static cases go on differently from
    // there.
    const std::string strStaticV4 = "<V4><AddressType>static</AddressType><IPAddr>192.168.5.6</IPAddr>"
                                    "<SubnetMask>255.255.0.0</SubnetMask><DefaultGateway>192.168.0.1</DefaultGateway>";
    // The automatic modes win over filled fields: both DNS servers and the IPv6 address are set in
    // the record, yet none of them may appear in the request.
    TNetEthIfInfo tAuto = StaticPort();
    tAuto.bAutoDns = 1;
    tAuto.bV6Support = 1;
    tAuto.eV6AddrMode = V6ADDRMODE_ROUTE;
    tAuto.bV6AutoDns = 1;
    strcpy(tAuto.szV6IpAddr, "2001:db8::7");
    // Dynamic addressing drops address, mask and gateway from V4, but the DNS servers are still
    // written as bAutoDns is 0. In the IPv6 part the empty gateway is written as "::", while the
    // empty second DNS server is written as an empty element.
    TNetEthIfInfo tManual = StaticPort();
    tManual.bDhcp = 1;
    tManual.bV6Support = 1;
    tManual.eV6AddrMode = 7;  // any other value is manual
    strcpy(tManual.szV6IpAddr, "2001:db8::7");
    tManual.nV6NetworkPrefix = 48;
    strcpy(tManual.szV6FirstDns, "2001:db8::53");
    const struct {
        const char *pszCase;
        TNetEthIfInfo tPort;
        std::string strPort;
    } atCase[] = {
        {"static, DNS by hand, no IPv6", StaticPort(),
         strStaticV4 + "<AutoDns>false</AutoDns><FirstDns>8.8.4.4</FirstDns><SecondDns>1.1.1.1</SecondDns></V4>"
                       "<Speed>auto</Speed>"},
        {"static with automatic DNS, routed IPv6", tAuto,
         strStaticV4 + "<AutoDns>true</AutoDns></V4><V6><AddrMode>route</AddrMode><AutoDns>true</AutoDns></V6>"
                       "<Speed>auto</Speed>"},
        {"dynamic, manual IPv6 without gateway", tManual,
         "<V4><AddressType>dynamic</AddressType><AutoDns>false</AutoDns><FirstDns>8.8.4.4</FirstDns>"
         "<SecondDns>1.1.1.1</SecondDns></V4><V6><AddrMode>manual</AddrMode><IPAddr>2001:db8::7</IPAddr>"
         "<NetworkPrefix>48</NetworkPrefix><DefaultGateway>::</DefaultGateway><AutoDns>false</AutoDns>"
         "<FirstDns>2001:db8::53</FirstDns><SecondDns></SecondDns></V6><Speed>auto</Speed>"},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        // The request for the bonded port holds a single NetIf, which makes the port element easy
        // to compare as a whole. It carries no id, although nId is 2 in the record.
        TMsg tBond = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) {
            return BuildXmlSetBondParam(kBlock, pszBuf, nLen, ETHMODE_FAULTTOL, &c.tPort);
        });
        ASSERT_EQ(1, tBond.nRet);
        std::string strBody = tBond.Request();
        // Line breaks and tabs are taken out so the expected text can stand on one line. This
        // would also remove them from values, but none of the cases has any there.
        strBody.erase(std::remove_if(strBody.begin(), strBody.end(), [](char ch) { return ch == '\n' || ch == '\t'; }),
                      strBody.end());
        // An empty element may be written in a short or a long form, and both mean the same in
        // XML. The short one, 12 characters long, is replaced by the long one. The loop ends
        // because the replacement does not contain the text searched for.
        for (size_t n = 0; (n = strBody.find("<SecondDns/>")) != std::string::npos;) {
            strBody.replace(n, 12, "<SecondDns></SecondDns>");
        }
        EXPECT_EQ("<SetBondParamReq><NetWorkMode>faulttol</NetWorkMode><NetIf>" + c.strPort + "</NetIf></SetBondParamReq>",
                  strBody);
        EXPECT_TRUE(WellFormed(tBond.Body()));
    }
}

TEST_F(NetXml, PortListAndModeRequests)
{
    TNetEthInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    // More than the array holds. The builder has to limit the count to NET_MAX_ETH_NUM, or it
    // would read past the last port; the request must announce 12 and end with id 12.
    tInfo.byNum = 200;
    for (int i = 0; i < NET_MAX_ETH_NUM; i++) {
        tInfo.atNetIf[i] = StaticPort();
        tInfo.atNetIf[i].nId = i + 1;
        // Dynamic addressing with automatic DNS leaves the address and DNS elements out, which
        // keeps each port short, so the twelve take up less of the 4K buffer.
        tInfo.atNetIf[i].bDhcp = 1;
        tInfo.atNetIf[i].bAutoDns = 1;
    }
    TMsg tList = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) { return BuildXmlSetTcpIp(kBlock, pszBuf, nLen, &tInfo); });
    ASSERT_EQ(1, tList.nRet);
    EXPECT_NE(std::string::npos, tList.Request().find("<NetIfList num=\"12\">"));
    EXPECT_NE(std::string::npos, tList.Request().find("<NetIf id=\"12\">"));
    EXPECT_EQ(std::string::npos, tList.Request().find("<NetIf id=\"13\">"));

    // DefaultRouteEthID is written for multiaddr and left out for the other modes, even though the
    // record holds a 4 each time. A mode without a word, such as 3, still builds with success and
    // gives an empty request, so the builder does not reject a wrong mode for its caller.
    const struct {
        u32 eMode;
        const char *pszRequest;
    } atMode[] = {
        {ETHMODE_MULTIADDR,
         "<SetNetWorkModeReq>\n\t<Mode>multiaddr</Mode>\n\t<DefaultRouteEthID>4</DefaultRouteEthID>\n</SetNetWorkModeReq>\n"},
        {ETHMODE_FAULTTOL, "<SetNetWorkModeReq>\n\t<Mode>faulttol</Mode>\n</SetNetWorkModeReq>\n"},
        {ETHMODE_LOADBAL, "<SetNetWorkModeReq>\n\t<Mode>loadbal</Mode>\n</SetNetWorkModeReq>\n"},
        {3, "<SetNetWorkModeReq/>\n"},
    };
    for (const auto &c : atMode) {
        SCOPED_TRACE(c.eMode);
        // The 7 in the middle, the supported modes, is information from the recorder and appears
        // in none of the requests.
        const TNetEthMode tMode = {c.eMode, 7, 4};
        TMsg t = Build(MEMTYPE_1K, [&](char *pszBuf, int nLen) { return BuildXmlSetNetWorkMode(kBlock, pszBuf, nLen, &tMode); });
        ASSERT_EQ(1, t.nRet);
        // Compared with its line breaks and tabs, so this also fixes the layout the builder
        // writes.
        EXPECT_EQ(c.pszRequest, t.Request());
    }
}

// An empty strLink leaves the link state out and an empty strList the whole list, so the two can
// be missing independently.
std::string Paired(const std::string &strList, const std::string &strLink = "<CurrentLinkStat>1</CurrentLinkStat>")
{
    return "<GetBlueToothPairedListResp><CurrentIndex>4</CurrentIndex>" + strLink + strList +
           "</GetBlueToothPairedListResp>";
}

// strAttr is the whole num attribute with its leading space, separate from the number of devices
// written. Index and name count from 1, so the device at array position 1 is "dev2".
std::string Devs(const std::string &strAttr, int nDevs)
{
    std::string str = "<BlueToothDevList" + strAttr + ">";
    for (int i = 0; i < nDevs; i++) {
        str += "<BlueToothDev><Index>" + std::to_string(i + 1) + "</Index><Name>dev" + std::to_string(i + 1) +
               "</Name><Address>AA:BB</Address></BlueToothDev>";
    }
    return str + "</BlueToothDevList>";
}

TEST_F(NetXml, BlueToothListsAndTheirCounts)
{
    // 77 and 55 mark a count and a link state that were not touched. CurrentLinkStat is read
    // before the list and is required: without it the parser fails and the count stays at 77. A
    // value it does not know, such as 3, is passed over without failing, and the old state
    // remains.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        s32 nNum, nLink;
    } atCase[] = {
        {"no list: the count stays", Paired(""), 1, 77, 1},
        {"a list without num", Paired(Devs("", 1)), 0, 77, 1},
        {"40 announced, 32 read", Paired(Devs(" num=\"40\"", 40)), 1, 32, 1},
        {"3 announced, 2 held", Paired(Devs(" num=\"3\"", 2)), 0, 3, 1},
        {"announced but none held: nothing reported", Paired(Devs(" num=\"3\"", 0)), 1, 0, 1},
        {"an unknown link state is not taken", Paired(Devs(" num=\"1\"", 1), "<CurrentLinkStat>3</CurrentLinkStat>"), 1, 1,
         55},
        {"the link state is required", Paired(Devs(" num=\"1\"", 1), ""), 0, 77, 55},
        {"the entries start at the first device, whatever follows",
         Paired("<BlueToothDevList num=\"2\"><Other/><BlueToothDev><Index>9</Index></BlueToothDev><X><Index>8</Index>"
                "</X></BlueToothDevList>"),
         1, 2, 1},
    };
    // The count follows the same rule as in the port list: limited first, here to 32, then stored,
    // then the entries are read. So 3 announced with 2 held fails and leaves 3, and a list without
    // a device succeeds with 0. A missing list is accepted too but leaves the old count, so a
    // caller has to clear it beforehand.
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetBlueToothPairedList t;
        memset(&t, 0, sizeof(t));
        t.nNum = 77;
        t.nCurrentLinkStat = 55;
        EXPECT_EQ(c.nRet, ParseXmlGetBlueToothPairedList(Text(c.strAnswer), &t));
        EXPECT_EQ(c.nNum, t.nNum);
        EXPECT_EQ(c.nLink, t.nCurrentLinkStat);
    }
    TNetBlueToothPairedList t;
    memset(&t, 0, sizeof(t));
    // The same answer as in the last row, parsed again to look at the entries. Other stands before
    // the first BlueToothDev and is skipped; from that device on the following elements are taken
    // in order whatever their name, so X becomes the second entry with index 8.
    ASSERT_EQ(1, ParseXmlGetBlueToothPairedList(Text(Paired("<BlueToothDevList num=\"2\"><Other/><BlueToothDev><Index>9"
                                                            "</Index></BlueToothDev><X><Index>8</Index></X>"
                                                            "</BlueToothDevList>")),
                                                &t));
    EXPECT_EQ(4, t.nCurrentIndex);
    EXPECT_EQ(9, t.atDev[0].nIndex);
    EXPECT_EQ(8, t.atDev[1].nIndex);

    TNetBlueToothScanList tScan;
    memset(&tScan, 0, sizeof(tScan));
    // The scan answer shares the form of the device list but has Finish in place of the index and
    // link state.
    ASSERT_EQ(1, ParseXmlGetBlueToothScanList(Text("<GetBlueToothScanListResp><Finish>true</Finish>" + Devs(" num=\"2\"", 2) +
                                                   "</GetBlueToothScanListResp>"),
                                              &tScan));
    EXPECT_EQ(1u, tScan.bFinish);
    EXPECT_EQ(2, tScan.nNum);
    EXPECT_STREQ("dev2", tScan.atDev[1].szName);
    EXPECT_EQ(0, ParseXmlGetBlueToothScanList(Text("<GetBlueToothScanListResp>" + Devs(" num=\"3\"", 2) +
                                                   "</GetBlueToothScanListResp>"),
                                              &tScan));
}

}  // namespace
