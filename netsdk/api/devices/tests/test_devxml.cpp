// The device builders against hand-written request texts, and the device
// parsers on tables of answers, malformed ones included. Records are filled
// with a pattern first so that what a parser leaves alone shows.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/devices/devxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Each request test hands a builder lambda to Build and compares the resulting message as exact
// text, tabs and line breaks included, so a change in element order or indentation fails here as
// much as a wrong value does. Each answer test passes XML through Text into a parser and then
// reads the record, with the return value 1 for success and 0 for refusal. Log lines are part of
// what is tested: stdout is captured around the parse and searched. The small string functions
// between the tests assemble the answers from parts, so that an announced count can disagree with
// the entries that follow it.
class DevXml : public ApiXmlTest {
protected:
    // Runs once, before the first test of the suite, so the memory manager is initialised before a
    // builder or parser is called.
    static void SetUpTestSuite() { ASSERT_TRUE(CMemMgr::GetInstance()->Init()); }
};

u32 Ip(const char *psz)
{
    return inet_addr(psz);
}

// Every byte of the record is overwritten after construction, so T has to be a plain structure
// without constructors or virtual methods that matter. With the default pattern an unwritten u32
// reads 0x5A5A5A5A and an unwritten text starts with 0x5A. Tests pass 0 where the parser does not
// clear the record itself and untouched texts should read as empty.
template <class T>
std::unique_ptr<T> Filled(int nByte = 0x5A)
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), nByte, sizeof(T));
    return p;
}

// ---- search --------------------------------------------------------------------------------------

TEST_F(DevXml, SearchRequestNamesProtocolsFamilyAndRange)
{
    struct {
        // The values are protocol mask, address family, filter switch, first and last address.
        // Family 0 leaves the IpType element out, while 1, 2 and 4 print as ipv4, ipv6 and ipboth.
        // The third row sets four mask bits, 0x1B in total, yet expects three names: a bit without
        // a searchable name is dropped, and num counts the names written, not the bits. Both range
        // addresses are written even when the filter is off.
        TNetSearchDevParam tParam;
        const char *pszExpected;
    } atCases[] = {
        {{255, 0, 0, 0, 0},
         "<CreateSearchPuTaskReq>\n\t<SearchProtoList num=\"1\">\n\t\t<CltProto>all</CltProto>\n\t</SearchProtoList>\n"
         "\t<FilterIp>\n\t\t<Enable>false</Enable>\n\t\t<BeginIp>0.0.0.0</BeginIp>\n\t\t<EndIp>0.0.0.0</EndIp>\n"
         "\t</FilterIp>\n</CreateSearchPuTaskReq>\n"},
        // rtsp cannot be searched: an empty list
        {{4, 1, 0, 0, 0},
         "<CreateSearchPuTaskReq>\n\t<SearchProtoList num=\"0\"/>\n\t<IpType>ipv4</IpType>\n"
         "\t<FilterIp>\n\t\t<Enable>false</Enable>\n\t\t<BeginIp>0.0.0.0</BeginIp>\n\t\t<EndIp>0.0.0.0</EndIp>\n"
         "\t</FilterIp>\n</CreateSearchPuTaskReq>\n"},
        {{0x8 | 0x2 | 0x1 | 0x10, 4, 1, Ip("192.168.1.10"), Ip("192.168.1.20")},
         "<CreateSearchPuTaskReq>\n\t<SearchProtoList num=\"3\">\n\t\t<CltProto>onvif</CltProto>\n"
         "\t\t<CltProto>gb28181</CltProto>\n\t\t<CltProto>trel</CltProto>\n\t</SearchProtoList>\n"
         "\t<IpType>ipboth</IpType>\n\t<FilterIp>\n\t\t<Enable>true</Enable>\n\t\t<BeginIp>192.168.1.10</BeginIp>\n"
         "\t\t<EndIp>192.168.1.20</EndIp>\n\t</FilterIp>\n</CreateSearchPuTaskReq>\n"},
        {{0x2 | 0x8, 2, 0, 0, 0},
         "<CreateSearchPuTaskReq>\n\t<SearchProtoList num=\"2\">\n\t\t<CltProto>gb28181</CltProto>\n"
         "\t\t<CltProto>trel</CltProto>\n\t</SearchProtoList>\n\t<IpType>ipv6</IpType>\n"
         "\t<FilterIp>\n\t\t<Enable>false</Enable>\n\t\t<BeginIp>0.0.0.0</BeginIp>\n\t\t<EndIp>0.0.0.0</EndIp>\n"
         "\t</FilterIp>\n</CreateSearchPuTaskReq>\n"},
    };
    for (const auto &t : atCases) {
        const TMsg tMsg = Build(MEMTYPE_1K, [&](char *psz, int n) {
            return BuildXmlCreateSearchDevTask(kBlock, psz, n, &t.tParam);
        });
        // The return value is asserted first because the message text means nothing after a failed
        // build. The assertion ends the whole test, not just this row.
        ASSERT_EQ(1, tMsg.nRet);
        EXPECT_EQ(t.pszExpected, tMsg.Request()) << t.tParam.dwProtoMask;
        EXPECT_EQ("POST /nvrcgi/chnmange/CreateSearchPuTask HTTP/1.1", tMsg.Head());
        EXPECT_TRUE(WellFormed(tMsg.Body()));
    }
    // The task id travels in the URL path and not in the body. 4000000000 lies above the signed
    // 32-bit maximum of 2147483647, so formatting it as a signed number would put -294967296 in
    // the path and fail the check on the head.
    const TMsg tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        return BuildXmlGetSearchedDevList(kBlock, psz, n, 4000000000u);
    });
    EXPECT_EQ("<GetSearchedPuListReq>\n\t<MaxItemNum>32</MaxItemNum>\n</GetSearchedPuListReq>\n", tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/GetSearchedPuList/4000000000 HTTP/1.1", tMsg.Head());

    auto ptTask = Filled<TNetSearchDevTask>();
    ASSERT_EQ(1, ParseXmlCreateSearchDevTask(Text("<CreateSearchPuTaskResp><TaskId>7</TaskId>"
                                                  "<ContinueRefreshTime>3</ContinueRefreshTime>"
                                                  "</CreateSearchPuTaskResp>"),
                                             ptTask.get()));
    EXPECT_EQ(7u, ptTask->dwTaskId);
    EXPECT_EQ(3u, ptTask->dwContinueRefreshTime);
    ptTask = Filled<TNetSearchDevTask>();
    // An answer with the right root but no children still succeeds, so missing elements are not an
    // error here and a caller sees a task id of 0. The pattern fill is renewed first, otherwise
    // the 7 from the previous parse could hide a missing clear.
    ASSERT_EQ(1, ParseXmlCreateSearchDevTask(Text("<CreateSearchPuTaskResp/>"), ptTask.get()));
    EXPECT_EQ(0u, ptTask->dwTaskId) << "the record is cleared first";
    // The response element has to be the document's root. The same element one level down is
    // refused, as is a null text.
    EXPECT_EQ(0, ParseXmlCreateSearchDevTask(Text("<Other><CreateSearchPuTaskResp/></Other>"), ptTask.get()));
    EXPECT_EQ(0, ParseXmlCreateSearchDevTask(nullptr, ptTask.get()));
}

// The extra text is inserted unescaped after Ip, so it can carry whole sibling elements, and an
// empty address gives an Ip element without a value.
std::string FoundDev(const std::string &strIp, const std::string &strRest = "")
{
    return "<Pu><Ip>" + strIp + "</Ip>" + strRest + "</Pu>";
}

// The announced count is passed as text, independent of the entries, which lets a test announce 3
// and deliver none. The XML declaration at the front is 21 characters long, and the malformed
// cases below cut exactly that many off, so a change here has to be followed there.
std::string FoundList(const char *pszNum, const std::string &strEntries, const char *pszFinished = "true")
{
    return std::string("<?xml version=\"1.0\"?><GetSearchedPuListResp><Finished>") + pszFinished +
           "</Finished><PuList num=\"" + pszNum + "\">" + strEntries + "</PuList></GetSearchedPuListResp>";
}

TEST_F(DevXml, FoundDeviceFieldsAndActivationState)
{
    // Almost every field gets a value of its own, so a parser that mixes up two elements is
    // caught. The elements inside ExtInf are nested one level deeper than the others and are read
    // from there into the same flat record.
    const std::string strFull = FoundDev(
        "192.0.2.64",
        "<Proto>ipcsearch</Proto><Port>8000</Port><SSL>true</SSL><PuChnNum>4</PuChnNum><MaxVirSrcNum>2</MaxVirSrcNum>"
        "<PuModel>M-4</PuModel><Manufacturers>demo</Manufacturers><Uuid>u-1</Uuid><PuType>NVR</PuType>"
        "<ExtInf><ActCap>true</ActCap><ActStat>yes</ActStat><SetAddrCap>true</SetAddrCap>"
        "<NetMask>255.255.255.0</NetMask><DefGw>192.0.2.1</DefGw><ProtoVer>2.1</ProtoVer>"
        "<Mac>02:00:00:00:00:01</Mac><SecureCode>sc-1</SecureCode></ExtInf>");
    auto ptList = Filled<TNetSearchedDevList>();
    // The capture has to start before the parser runs, because its log line goes to stdout during
    // the call. GetCapturedStdout ends the capture and returns what was printed.
    CaptureStdout();
    ASSERT_EQ(1, ParseXmlGetSearchedDevList(Text(FoundList("1", strFull)), ptList.get()));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[ParseXml-NET_GetSearchedDevList] devnum=1, bFinished=1\n"));
    EXPECT_EQ(1u, ptList->bFinished);
    ASSERT_EQ(1, ptList->wDevNum);
    const TNetSearchedDevInfo &t = ptList->atDevInfo[0];
    EXPECT_EQ(Ip("192.0.2.64"), t.dwIp);
    EXPECT_STREQ("192.0.2.64", t.szIp);
    EXPECT_EQ(static_cast<u32>(NET_DEVPROTO_IPCSEARCH), t.eProto);
    EXPECT_EQ(8000, t.wPort);
    EXPECT_EQ(1u, t.bSsl);
    EXPECT_EQ(4, t.wPuChnNum);
    EXPECT_EQ(2, t.wMaxVirSrcNum);
    // No element feeds this field. It reads 0 instead of the 0x5A pattern because the parser
    // clears the list before filling it.
    EXPECT_EQ(0u, t.dwReserved);
    EXPECT_STREQ("M-4", t.szPuModel);
    EXPECT_STREQ("demo", t.szManufacturers);
    EXPECT_STREQ("u-1", t.szUuid);
    EXPECT_EQ(static_cast<u32>(NET_PUTYPE_NVR), t.ePuType);
    EXPECT_EQ(1u, t.bActCap);
    EXPECT_EQ(1u, t.bActStatYes);
    EXPECT_EQ(1u, t.bSetAddrCap);
    EXPECT_EQ(Ip("255.255.255.0"), t.dwNetMask);
    EXPECT_STREQ("255.255.255.0", t.szNetMask);
    EXPECT_EQ(Ip("192.0.2.1"), t.dwDefGw);
    EXPECT_STREQ("2.1", t.szProtoVer);
    EXPECT_STREQ("02:00:00:00:00:01", t.szMac);
    EXPECT_STREQ("sc-1", t.szSecureCode);
    EXPECT_EQ(static_cast<u32>(NET_ACTSTATE_YES), t.eActState);
    EXPECT_EQ(0, ptList->atDevInfo[1].szIp[0]) << "the record is cleared first";

    // The two results follow different rules. bActStatYes looks at ActStat alone, so a device with
    // ActCap false and ActStat yes still sets it. eActState needs ActCap as well: without the
    // capability, or without an ActStat element, the device counts as not activatable. The
    // comparison is case-sensitive, so YES matches no state and both fields stay at 0.
    struct {
        const char *pszExt;
        u32 bActStatYes, eActState;
    } atStates[] = {
        {"<ActCap>true</ActCap><ActStat>no</ActStat>", 0, NET_ACTSTATE_NO},
        {"<ActCap>true</ActCap><ActStat>error</ActStat>", 0, NET_ACTSTATE_ERROR},
        {"<ActCap>true</ActCap><ActStat>unknow</ActStat>", 0, NET_ACTSTATE_UNKNOW},
        {"<ActCap>false</ActCap><ActStat>no</ActStat>", 0, NET_ACTSTATE_NOT_ACTIVATABLE},
        {"<ActCap>false</ActCap><ActStat>yes</ActStat>", 1, NET_ACTSTATE_NOT_ACTIVATABLE},
        {"<ActCap>true</ActCap>", 0, NET_ACTSTATE_NOT_ACTIVATABLE},
        {"<ActCap>true</ActCap><ActStat>YES</ActStat>", 0, 0},
    };
    for (const auto &tCase : atStates) {
        // A fresh pattern for each row keeps the result of the row before from satisfying the
        // check.
        ptList = Filled<TNetSearchedDevList>();
        ASSERT_EQ(1, ParseXmlGetSearchedDevList(
                         Text(FoundList("1", FoundDev("192.0.2.5", std::string("<ExtInf>") + tCase.pszExt + "</ExtInf>"))),
                         ptList.get()));
        EXPECT_EQ(tCase.bActStatYes, ptList->atDevInfo[0].bActStatYes) << tCase.pszExt;
        EXPECT_EQ(tCase.eActState, ptList->atDevInfo[0].eActState) << tCase.pszExt;
    }
    // without ExtInf its fields stay as cleared; an IPv6 address is kept as text
    ptList = Filled<TNetSearchedDevList>();
    ASSERT_EQ(1, ParseXmlGetSearchedDevList(Text(FoundList("1", FoundDev("2001:db8::7", "<Proto>rtsp</Proto>"))),
                                            ptList.get()));
    // All ones is what inet_addr gives for text that is not IPv4, so for an IPv6 device the number
    // is no address and szIp is the one to use.
    EXPECT_EQ(0xFFFFFFFFu, ptList->atDevInfo[0].dwIp);
    EXPECT_STREQ("2001:db8::7", ptList->atDevInfo[0].szIp);
    EXPECT_EQ(0u, ptList->atDevInfo[0].eProto) << "rtsp is not a found device's protocol";
    EXPECT_EQ(0u, ptList->atDevInfo[0].eActState);
    EXPECT_EQ(0u, ptList->atDevInfo[0].dwNetMask);
}

TEST_F(DevXml, FoundDeviceListsCountsAndMalformedAnswers)
{
    std::string strForty;
    for (int i = 0; i < 40; i++) {
        // Addresses count from 1, so the entry at index 31 is 192.0.2.32. That makes the check on
        // the last kept record also a check that entries are taken in document order from the
        // start.
        strForty += FoundDev("192.0.2." + std::to_string(i + 1));
    }
    auto ptList = Filled<TNetSearchedDevList>();
    CaptureStdout();
    ASSERT_EQ(1, ParseXmlGetSearchedDevList(Text(FoundList("40", strForty, "false")), ptList.get()));
    // The log shows the announced 40, while the record holds 32 after the count is limited to the
    // array. The limit matches the MaxItemNum of 32 that the request asks for.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("devnum=40, bFinished=0"));
    EXPECT_EQ(32, ptList->wDevNum);
    EXPECT_STREQ("192.0.2.32", ptList->atDevInfo[31].szIp);

    // over-long texts arrive cut, terminated
    ptList = Filled<TNetSearchedDevList>();
    ASSERT_EQ(1, ParseXmlGetSearchedDevList(
                     Text(FoundList("1", FoundDev(std::string(100, '1'), "<PuModel>" + std::string(50, 'm') +
                                                                             "</PuModel><Uuid>" + std::string(300, 'u') +
                                                                             "</Uuid>"))),
                     ptList.get()));
    // Comparing a std::string with a char array reads up to the terminator, so each check proves
    // both the cut length and that a terminator follows. Of 100, 50 and 300 characters, 63, 32 and
    // 128 are kept.
    EXPECT_EQ(std::string(63, '1'), ptList->atDevInfo[0].szIp);
    EXPECT_EQ(std::string(32, 'm'), ptList->atDevInfo[0].szPuModel);
    EXPECT_EQ(std::string(128, 'u'), ptList->atDevInfo[0].szUuid);

    // a list without entries succeeds with the count as announced
    ptList = Filled<TNetSearchedDevList>();
    // A list with no children at all is treated differently from one with too few. Announcing 3
    // and sending none succeeds with a count of 3, whereas announcing 3 and sending two fails in
    // the table below. A caller therefore cannot take the count as proof that the records were
    // filled.
    ASSERT_EQ(1, ParseXmlGetSearchedDevList(Text(FoundList("3", "")), ptList.get()));
    EXPECT_EQ(3, ptList->wDevNum);

    // One bad entry fails the whole answer, even when the entries before it were good. The index
    // in the log counts from 0, so i=1 names the second device. A null log text means that just
    // the return value is checked. In the last row the declaration is cut off because XML allows
    // it at the very start alone; what is left to refuse is the wrong root.
    struct {
        std::string strAnswer;
        const char *pszLog;
    } atBad[] = {
        {FoundList("2", FoundDev("192.0.2.1") + "<Pu><Port>1</Port></Pu>"), "NET_GetSearchedDevList no <Ip>, i=1\n"},
        {FoundList("1", FoundDev("")), "NET_GetSearchedDevList <Ip> no value, i=0\n"},
        {FoundList("3", FoundDev("192.0.2.1") + FoundDev("192.0.2.2")), nullptr},
        {"<GetSearchedPuListResp><Finished>true</Finished></GetSearchedPuListResp>", nullptr},
        {"<GetSearchedPuListResp><PuList num=\"1\"><Pu><Ip>1</Ip></Pu></GetSearchedPuListResp>", nullptr},
        {"<Wrapper>" + FoundList("1", FoundDev("192.0.2.1")).substr(21) + "</Wrapper>", nullptr},
    };
    for (const auto &t : atBad) {
        ptList = Filled<TNetSearchedDevList>();
        CaptureStdout();
        EXPECT_EQ(0, ParseXmlGetSearchedDevList(Text(t.strAnswer), ptList.get())) << t.strAnswer;
        const std::string strLog = GetCapturedStdout();
        if (t.pszLog != nullptr) {
            EXPECT_THAT(strLog, HasSubstr(t.pszLog));
        }
    }
}

TEST_F(DevXml, OfferedProtocols)
{
    auto ptList = Filled<TNetProtoList>();
    // The four entries cover the forms an offer can take: a comma-separated opt list, a missing
    // capability, a value given as element text instead of opt, and a single opt value.
    ASSERT_EQ(1, ParseXmlGetProtoList(
                     Text("<GetCltProtoListResp><ProtoList num=\"4\">"
                          "<Proto><Name>onvif</Name><Cap><Discovery>true</Discovery>"
                          "<MedTransProto opt=\"auto,rtp_over_rtsp_over_tcp,rtp_over_udp\"/>"
                          "<TcpConnectMode opt=\"auto,connect\"/></Cap></Proto>"
                          "<Proto><Name>lcam</Name><Cap><TcpConnectMode opt=\"auto,listen\"/></Cap></Proto>"
                          "<Proto><Name>rtmp</Name><Cap><MedTransProto>rtp_over_tcp</MedTransProto></Cap></Proto>"
                          "<Proto><Name>gb28181</Name><Cap><MedTransProto opt=\"rtp_over_tcp\"/></Cap></Proto>"
                          "</ProtoList></GetCltProtoListResp>"),
                     ptList.get()));
    ASSERT_EQ(4, ptList->byProtoNum);
    // The mode masks can be read off against each other: auto,connect gives 0x3 and auto,listen
    // gives 0x5, so auto is the shared bit 0x1, connect is 0x2 and listen 0x4. The name lcam maps
    // to protocol 0 here, yet its entry keeps its place and its modes, so an index in the record
    // still matches the index in the answer.
    struct {
        u32 eProto, bDiscovery, dwTrans, dwMode;
    } atWant[] = {
        {NET_DEVPROTO_ONVIF, 1, 0x7, 0x3},
        {0, 0, 0, 0x5},
        {NET_DEVPROTO_RTMP, 0, 0, 0},  // an offer without "opt" sets nothing
        {NET_DEVPROTO_GB28181, 0, NET_TRANSPROTO_RTP_OVER_TCP, 0},
    };
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(atWant[i].eProto, ptList->atProto[i].eProto) << i;
        EXPECT_EQ(atWant[i].bDiscovery, ptList->atProto[i].bDiscovery) << i;
        EXPECT_EQ(atWant[i].dwTrans, ptList->atProto[i].dwMedTransProtoSup) << i;
        EXPECT_EQ(atWant[i].dwMode, ptList->atProto[i].dwTcpConnectModeSup) << i;
    }
    // the count is cut to 8 bits, then to the array
    std::string strTen;
    for (int i = 0; i < 10; i++) {
        strTen += "<Proto><Name>trel</Name></Proto>";
    }
    ptList = Filled<TNetProtoList>();
    ASSERT_EQ(1, ParseXmlGetProtoList(Text("<GetCltProtoListResp><ProtoList num=\"10\">" + strTen +
                                           "</ProtoList></GetCltProtoListResp>"),
                                      ptList.get()));
    EXPECT_EQ(8, ptList->byProtoNum);
    // 258 is 0x102, whose low byte is 2, and so two entries are kept. Limiting to the array of 8
    // before the cut to 8 bits would give 8 instead. The record still holds 8 from the previous
    // parse, so the 2 must come from this one.
    ASSERT_EQ(1, ParseXmlGetProtoList(Text("<GetCltProtoListResp><ProtoList num=\"258\">" + strTen +
                                           "</ProtoList></GetCltProtoListResp>"),
                                      ptList.get()));
    EXPECT_EQ(2, ptList->byProtoNum);
    EXPECT_EQ(0, ParseXmlGetProtoList(Text("<GetCltProtoListResp><ProtoList num=\"3\"><P/><P/></ProtoList>"
                                           "</GetCltProtoListResp>"),
                                      ptList.get()));
    EXPECT_EQ(0, ParseXmlGetProtoList(Text("<GetCltProtoListResp/>"), ptList.get()));
    EXPECT_EQ(0, ParseXmlGetProtoList(Text("<GetCltProtoListResp><ProtoList"), ptList.get()));
}

// ---- device configuration documents --------------------------------------------------------------

std::string Encoded(const std::string &strIn, size_t nOut = 4096)
{
    std::string strOut(nOut, 'q');
    if (EncodeDevCfgXmlPwd(strIn.c_str(), &strOut[0], nOut) == 0) {
        return "<refused, untouched=" + std::to_string(strOut == std::string(nOut, 'q')) + ">";
    }
    return strOut.c_str();
}

TEST_F(DevXml, PasswordsOfADeviceDocumentGoInBase64AtTheEndOfTheirSection)
{
    // In the three sections that are encoded the password element moves behind its siblings: in
    // OnvifCfg it ends up after TransProto. An empty password is kept as an empty element,
    // GB28181Cfg uses Pwd as its element name, and RtmpCfg passes through unencoded. The
    // declaration and the XML comment are dropped, and the escaped ampersand comes out escaped
    // again.
    EXPECT_EQ(
        "<DevCfg>\n\t<OnvifCfg>\n\t\t<DevIp>192.0.2.9</DevIp>\n\t\t<TransProto>auto</TransProto>\n"
        "\t\t<Password>czNjcjN0</Password>\n\t</OnvifCfg>\n"
        "\t<RtspCfg>\n\t\t<Username>a&amp;b</Username>\n\t\t<Password/>\n\t</RtspCfg>\n"
        "\t<GB28181Cfg>\n\t\t<DevId>d</DevId>\n\t\t<Pwd>Z2I=</Pwd>\n\t</GB28181Cfg>\n"
        "\t<RtmpCfg>\n\t\t<Password>plain</Password>\n\t</RtmpCfg>\n</DevCfg>\n",
        Encoded("<?xml version=\"1.0\"?><!-- note --><DevCfg><OnvifCfg><DevIp>192.0.2.9</DevIp>"
                "<Password>s3cr3t</Password><TransProto>auto</TransProto></OnvifCfg>"
                "<RtspCfg><Username>a&amp;b</Username><Password></Password></RtspCfg>"
                "<GB28181Cfg><Pwd>gb</Pwd><DevId>d</DevId></GB28181Cfg>"
                "<RtmpCfg><Password>plain</Password></RtmpCfg></DevCfg>"));
    // a password is read up to 63 characters
    EXPECT_THAT(Encoded("<DevCfg><OnvifCfg><Password>" + std::string(70, 'p') + "</Password></OnvifCfg></DevCfg>"),
                HasSubstr("<Password>" + RunWithInput("base64 -w0", std::string(63, 'p')) + "</Password>"));
    // An unfinished document, a foreign root, an empty text and a DevCfg that is not the root are
    // all refused with the output buffer left as it was. A caller must therefore look at the
    // return value before using the buffer.
    for (const char *psz : {"<DevCfg><OnvifCfg>", "<Other/>", "", "<Wrap><DevCfg/></Wrap>"}) {
        EXPECT_EQ("<refused, untouched=1>", Encoded(psz)) << psz;
    }
    EXPECT_EQ(0, EncodeDevCfgXmlPwd(nullptr, nullptr, 0));
    // a document longer than the room is cut, terminated
    const std::string strCut = Encoded("<DevCfg><RtspCfg><Username>" + std::string(600, 'u') + "</Username></RtspCfg></DevCfg>", 512);
    // 511 is the room of 512 less the terminator. The cut still counts as success, since a refusal
    // would have come back as the marker text, so the return value alone does not tell a caller
    // that the document lost its end.
    EXPECT_EQ(511u, strCut.size());
    EXPECT_EQ(0u, strCut.find("<DevCfg>\n\t<RtspCfg>\n\t\t<Username>uuu"));
}

TEST_F(DevXml, ChannelConfigurationRequests)
{
    // One channel is asked for as a range whose start and end are both 5, and the mask requests
    // the device configuration.
    TMsg tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        return BuildXmlGetChnCfg(kBlock, psz, n, 5);
    });
    EXPECT_EQ("<GetNvrChnListReq>\n\t<ChnIDStart>5</ChnIDStart>\n\t<ChnIDEnd>5</ChnIDEnd>\n\t<NeedMask>\n"
              "\t\t<DevCfg>true</DevCfg>\n\t</NeedMask>\n</GetNvrChnListReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/GetNvrChnList HTTP/1.1", tMsg.Head());

    // adjacent CDATA sections in the caller's text print as "]]>" inside ours: split, so it cannot end it
    const char kDoc[] = "<DevCfg><RtspCfg><Username><![CDATA[x]]]]><![CDATA[>y]]></Username><Password>pw</Password>"
                        "</RtspCfg></DevCfg>";
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) {
        return BuildXmlSetChnCfg(kBlock, kDoc, psz, n, 3);
    });
    ASSERT_EQ(1, tMsg.nRet);
    // Each section end inside the caller's document is split so that the two brackets stay in one
    // section and the greater-than sign opens the next. A reader joins the pieces and gets the
    // original characters back. The rest of the document is printed with its own indentation,
    // counted from zero, and pw goes out as cHc=.
    EXPECT_EQ("<ModifyDevReq>\n\t<NvrChnID>3</NvrChnID>\n\t<DevCfgXml>\n\t\t<![CDATA[<DevCfg>\n\t<RtspCfg>\n"
              "\t\t<Username>\n\t\t\t<![CDATA[x]]]]]]><![CDATA[>\n\t\t\t<![CDATA[>y]]]]><![CDATA[>\n\t\t</Username>\n"
              "\t\t<Password>cHc=</Password>\n\t</RtspCfg>\n</DevCfg>\n]]>\n\t</DevCfgXml>\n</ModifyDevReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/ModifyDev HTTP/1.1", tMsg.Head());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // a receiver reads the rewritten document back whole
    const char kInner[] = "sh -c \"xmllint --xpath 'string(//DevCfgXml)' - | xmllint --xpath 'string(//%s)' -\"";
    char achCmd[256];
    snprintf(achCmd, sizeof(achCmd), kInner, "Username");
    // The line breaks and tabs around x]] and >y come from the printer, which puts each of the two
    // character-data pieces on its own indented line. They become part of the value a receiver
    // reads. The last line break is added by xmllint, as the password check shows too.
    EXPECT_EQ("\n\t\t\tx]]\n\t\t\t>y\n\t\t\n", RunWithInput(achCmd, tMsg.Body()));
    snprintf(achCmd, sizeof(achCmd), kInner, "Password");
    EXPECT_EQ("cHc=\n", RunWithInput(achCmd, tMsg.Body()));
    // a document that does not parse still goes, as an empty section
    tMsg = Build(MEMTYPE_4K, [](char *psz, int n) {
        // The build succeeds even though the document is cut off inside its password. The caller's
        // raw text must not be sent in that case, since its password would go out unencoded; the
        // check that pw is absent holds that rule.
        return BuildXmlSetChnCfg(kBlock, "<DevCfg><Password>pw", psz, n, 3);
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_THAT(tMsg.Request(), HasSubstr("<DevCfgXml>\n\t\t<![CDATA[]]>\n\t</DevCfgXml>"));
    EXPECT_THAT(tMsg.Body(), Not(HasSubstr("pw")));
}

// The device configuration is a document inside character data, so the parser has to parse twice:
// the answer first, then this inner text. The inner text must not contain a section end of its
// own. Passing an empty pszId leaves the channel id out.
std::string ChnCfgAnswer(const std::string &strInner, const char *pszId = "<ChnID>5</ChnID>")
{
    return std::string("<GetNvrChnListResp><ChnList num=\"1\"><Chn>") + pszId + "<DevCfg><![CDATA[" + strInner +
           "]]></DevCfg></Chn></ChnList></GetNvrChnListResp>";
}

// Shared by the channel answer and the answer to adding a device, which read it into the same
// structure. It nests counted lists: two channels, the first with two encoder ids and the second
// with none. Pwd decodes to gbpass.
const char kGbSection[] =
    "<GB28181Cfg><PlatId>plat</PlatId><DevId>34020000001320000001</DevId><Pwd>Z2JwYXNz</Pwd>"
    "<TransProto>rtp_over_tcp</TransProto><TcpMode>listen</TcpMode>"
    "<NvrChns num=\"2\"><NvrChn><EncIds num=\"2\"><EncId>e1</EncId><EncId>e2</EncId></EncIds></NvrChn>"
    "<NvrChn><EncIds num=\"0\"/></NvrChn></NvrChns>"
    "<AlarmInIds num=\"1\"><AlarmInId>a1</AlarmInId></AlarmInIds></GB28181Cfg>";

TEST_F(DevXml, ChannelConfigurationAnswerWithEverySection)
{
    // All four sections appear in one document, each with values of its own, so a password or
    // stream address that lands in the wrong section's field is noticed.
    const std::string strInner =
        std::string("<DevCfg><OnvifCfg><DevIp>192.0.2.9</DevIp><DevPort>8080</DevPort><AddMode>multi_source</AddMode>"
                    "<SrcId>2</SrcId><SrcNum>4</SrcNum><Username>admin</Username><Password>czNjcjN0</Password>"
                    "<TransProto>rtp_over_udp</TransProto></OnvifCfg>"
                    "<RtspCfg><Username>ru</Username><Password>cnA=</Password><StreamUrls num=\"2\">"
                    "<StreamUrl>rtsp://192.0.2.9/1</StreamUrl><StreamUrl>rtsp://192.0.2.9/2</StreamUrl></StreamUrls>"
                    "<TransProto>auto</TransProto><SendRtspKplvForTcpStream>true</SendRtspKplvForTcpStream></RtspCfg>") +
        kGbSection +
        "<RtmpCfg><StreamUrls num=\"1\"><StreamUrl>rtmp://192.0.2.9/live</StreamUrl></StreamUrls></RtmpCfg></DevCfg>";
    // The record is zeroed here because this parser does not clear it. The empty szPlatId checked
    // below depends on that: an unread text field keeps whatever the caller had in it.
    auto pt = Filled<TNetChnDevCfg>(0);
    CaptureStdout();
    ASSERT_EQ(1, ParseXmlGetChnCfg(Text(ChnCfgAnswer(strInner)), pt.get()));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[GetNvrChnListResp] wChnNum=1\n"));
    EXPECT_EQ(5, pt->nChnId);
    EXPECT_EQ(Ip("192.0.2.9"), pt->dwDevIp);
    EXPECT_STREQ("192.0.2.9", pt->szDevIp);
    EXPECT_EQ(8080, pt->wDevPort);
    EXPECT_EQ(static_cast<u32>(NET_ADDMODE_MULTI_SOURCE), pt->eAddMode);
    EXPECT_EQ(2, pt->wSrcId);
    EXPECT_EQ(4, pt->wSrcNum);
    EXPECT_STREQ("admin", pt->szOnvifUserName);
    // The password arrives as czNjcjN0 and is stored decoded, the reverse of what the document
    // encoder does on the way out.
    EXPECT_STREQ("s3cr3t", pt->szOnvifPassword);
    EXPECT_EQ(static_cast<u32>(NET_TRANSPROTO_RTP_OVER_UDP), pt->eOnvifTransProto);
    EXPECT_STREQ("ru", pt->szRtspUserName);
    EXPECT_STREQ("rp", pt->szRtspPassword);
    EXPECT_STREQ("rtsp://192.0.2.9/1", pt->aszRtspStreamUrl[0]);
    EXPECT_STREQ("rtsp://192.0.2.9/2", pt->aszRtspStreamUrl[1]);
    EXPECT_EQ(static_cast<u32>(NET_TRANSPROTO_AUTO), pt->eRtspTransProto);
    EXPECT_EQ(1u, pt->bSendRtspKplvForTcpStream);
    const TNetGB28181Cfg &g = pt->tGbCfg;
    EXPECT_STREQ("", g.szPlatId) << "the channel answer does not read the platform";
    EXPECT_STREQ("34020000001320000001", g.szDevId);
    EXPECT_STREQ("gbpass", g.szPwd);
    EXPECT_EQ(static_cast<u32>(NET_TRANSPROTO_RTP_OVER_TCP), g.eTransProto);
    EXPECT_EQ(static_cast<u32>(NET_TCPMODE_LISTEN), g.eTcpMode);
    EXPECT_EQ(2, g.nNvrChnNum);
    EXPECT_EQ(2, g.atNvrChn[0].nEncIdNum);
    EXPECT_STREQ("e2", g.atNvrChn[0].aszEncId[1]);
    EXPECT_EQ(0, g.atNvrChn[1].nEncIdNum);
    EXPECT_EQ(1, g.nAlarmInNum);
    EXPECT_STREQ("a1", g.aszAlarmInId[0]);
    EXPECT_STREQ("rtmp://192.0.2.9/live", pt->aszRtmpStreamUrl[0]);

    // only RTMP: the rest of the record stays as the caller left it
    pt = Filled<TNetChnDevCfg>(0x5A);
    ASSERT_EQ(1, ParseXmlGetChnCfg(Text(ChnCfgAnswer("<DevCfg><RtmpCfg><StreamUrls num=\"1\"><StreamUrl>rtmp://h/a"
                                                     "</StreamUrl></StreamUrls></RtmpCfg></DevCfg>")),
                                   pt.get()));
    EXPECT_EQ(5, pt->nChnId);
    EXPECT_STREQ("rtmp://h/a", pt->aszRtmpStreamUrl[0]);
    // Sections missing from the answer leave their fields alone, so a caller who reuses a record
    // keeps old values unless it is cleared first. Within the RTMP section the same holds for the
    // second address, as just one was announced.
    EXPECT_EQ(0x5A5A5A5Au, pt->eOnvifTransProto);
    EXPECT_EQ(0x5A, pt->aszRtmpStreamUrl[1][0]);
    // no AddMode means single source; GB/T 28181 channels announced but absent succeed unread
    pt = Filled<TNetChnDevCfg>(0);
    // As with found devices, a counted list without any children succeeds and keeps its announced
    // count, so nNvrChnNum is 2 with no channel read. The 70 alarm inputs are limited to 64. The
    // same list with one child of two fails in the next test.
    ASSERT_EQ(1, ParseXmlGetChnCfg(Text(ChnCfgAnswer("<DevCfg><OnvifCfg><TransProto>auto</TransProto></OnvifCfg>"
                                                     "<GB28181Cfg><TransProto>auto</TransProto><NvrChns num=\"2\"/>"
                                                     "<AlarmInIds num=\"70\"/></GB28181Cfg></DevCfg>")),
                                   pt.get()));
    EXPECT_EQ(static_cast<u32>(NET_ADDMODE_SINGLE_SOURCE), pt->eAddMode);
    EXPECT_EQ(2, pt->tGbCfg.nNvrChnNum);
    EXPECT_EQ(64, pt->tGbCfg.nAlarmInNum);
}

TEST_F(DevXml, ChannelConfigurationAnswersThatFail)
{
    std::string strTwentyIds;
    for (int i = 0; i < 20; i++) {
        strTwentyIds += "<EncId>" + std::to_string(i) + "</EncId>";
    }
    const std::string kRtspHead = "<DevCfg><RtspCfg>";
    // The rows show what each section insists on. RTSP wants a stream count above 0 with that many
    // entries; RTSP and ONVIF want TransProto; GB28181Cfg wants AlarmInIds, an EncIds inside each
    // channel it reads, and as many entries as announced once a list has any. A password of 64
    // decoded characters is accepted, one of 65 is refused, and so is text outside the base64
    // alphabet. A document without a known section fails as well.
    struct {
        std::string strAnswer;
        int nWant;
    } atCases[] = {
        {ChnCfgAnswer("<DevCfg><RtspCfg><StreamUrls num=\"0\"><StreamUrl>u</StreamUrl></StreamUrls>"
                      "<TransProto>auto</TransProto></RtspCfg></DevCfg>"),
         0},
        {ChnCfgAnswer("<DevCfg><RtspCfg><StreamUrls num=\"2\"><StreamUrl>u</StreamUrl></StreamUrls>"
                      "<TransProto>auto</TransProto></RtspCfg></DevCfg>"),
         0},
        {ChnCfgAnswer("<DevCfg><RtspCfg><StreamUrls num=\"1\"><StreamUrl>u</StreamUrl></StreamUrls></RtspCfg></DevCfg>"),
         0},
        {ChnCfgAnswer("<DevCfg><OnvifCfg><DevIp>1.2.3.4</DevIp></OnvifCfg></DevCfg>"), 0},
        {ChnCfgAnswer("<DevCfg><GB28181Cfg><TransProto>auto</TransProto><NvrChns num=\"2\"><NvrChn><EncIds num=\"0\"/>"
                      "</NvrChn></NvrChns><AlarmInIds num=\"0\"/></GB28181Cfg></DevCfg>"),
         0},
        {ChnCfgAnswer("<DevCfg><GB28181Cfg><TransProto>auto</TransProto><NvrChns num=\"1\"><NvrChn/></NvrChns>"
                      "<AlarmInIds num=\"0\"/></GB28181Cfg></DevCfg>"),
         0},
        {ChnCfgAnswer("<DevCfg><GB28181Cfg><TransProto>auto</TransProto><NvrChns num=\"0\"/></GB28181Cfg></DevCfg>"), 0},
        {ChnCfgAnswer("<DevCfg><GB28181Cfg><TransProto>auto</TransProto><NvrChns num=\"0\"/><AlarmInIds num=\"2\">"
                      "<AlarmInId>a</AlarmInId></AlarmInIds></GB28181Cfg></DevCfg>"),
         0},
        // 20 encoder ids of which 16 are kept
        {ChnCfgAnswer("<DevCfg><GB28181Cfg><TransProto>auto</TransProto><NvrChns num=\"1\"><NvrChn><EncIds num=\"20\">" +
                      strTwentyIds + "</EncIds></NvrChn></NvrChns><AlarmInIds num=\"0\"/></GB28181Cfg></DevCfg>"),
         1},
        // a password that decodes longer than its field (65 bytes of 'A')
        {ChnCfgAnswer("<DevCfg><OnvifCfg><Password>" + RunWithInput("base64 -w0", std::string(65, 'A')) +
                      "</Password><TransProto>auto</TransProto></OnvifCfg></DevCfg>"),
         0},
        {ChnCfgAnswer("<DevCfg><OnvifCfg><Password>@@@@</Password><TransProto>auto</TransProto></OnvifCfg></DevCfg>"),
         0},
        {ChnCfgAnswer("<DevCfg><OnvifCfg><Password>" + RunWithInput("base64 -w0", std::string(64, 'A')) +
                      "</Password><TransProto>auto</TransProto></OnvifCfg></DevCfg>"),
         1},
        {ChnCfgAnswer("<DevCfg><Other/></DevCfg>"), 0},
        {ChnCfgAnswer("<Other><OnvifCfg><TransProto>auto</TransProto></OnvifCfg></Other>"), 0},
        {ChnCfgAnswer("<OnvifCfg><TransProto>auto</TransProto></OnvifCfg>", ""), 0},
        {"<GetNvrChnListResp><ChnList num=\"1\"><Chn><ChnID>5</ChnID><DevCfg/></Chn></ChnList></GetNvrChnListResp>", 0},
        {"<GetNvrChnListResp><ChnList num=\"1\"/></GetNvrChnListResp>", 0},
        {"<GetNvrChnListResp/>", 0},
    };
    for (const auto &t : atCases) {
        auto pt = Filled<TNetChnDevCfg>(0);
        EXPECT_EQ(t.nWant, ParseXmlGetChnCfg(Text(t.strAnswer), pt.get())) << t.strAnswer;
        // Byte 64 is the terminator behind the longest accepted password. It is checked for the
        // failing rows too: decoding the 65 letters straight into the field before refusing them
        // would leave an A here.
        EXPECT_EQ(0, pt->szOnvifPassword[64]) << "a password field stays terminated";
        // Picks out the row with 20 encoder ids, the one that succeeds with a channel count of 1.
        // Its ids are numbered from 0, so the last one kept, at index 15, reads 15.
        if (t.nWant == 1 && pt->tGbCfg.nNvrChnNum == 1) {
            EXPECT_EQ(16, pt->tGbCfg.atNvrChn[0].nEncIdNum);
            EXPECT_STREQ("15", pt->tGbCfg.atNvrChn[0].aszEncId[15]);
        }
    }
    auto pt = Filled<TNetChnDevCfg>(0);
    CaptureStdout();
    // The outer answer is sound and the inner document is cut off, so the failure comes from the
    // second parse. The log names the request path.
    EXPECT_EQ(0, ParseXmlGetChnCfg(Text(ChnCfgAnswer("<DevCfg><OnvifCfg>")), pt.get()));
    EXPECT_THAT(GetCapturedStdout(),
                HasSubstr("[NET_GetChnCfg::ParseXml::rapidxml::parse] /nvrcgi/chnmange/GetNvrChnList\n"));
}

// ---- adding, removing, re-addressing -----------------------------------------------------------

TEST_F(DevXml, AddDevicesRequest)
{
    auto ptList = Filled<TNetAddDevList>(0);
    ptList->wDevNum = 3;
    // Channel id 0 means that none is requested: the NvrChnId element is left out for the first
    // and third device and written for the second.
    const int anChn[] = {0, 5, 0};
    for (int i = 0; i < 3; i++) {
        ptList->atDev[i].nNvrChnId = anChn[i];
        snprintf(ptList->atDev[i].szDevCfg, sizeof(ptList->atDev[i].szDevCfg),
                 "<DevCfg><OnvifCfg><DevIp>192.0.2.%d</DevIp><Password>pw</Password></OnvifCfg></DevCfg>", i + 1);
    }
    // A configuration that does not parse does not fail the request or drop its device. The entry
    // goes out with an empty section, so num still agrees with the number of entries.
    strcpy(ptList->atDev[2].szDevCfg, "not a document");
    TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlAddDev(kBlock, psz, n, ptList.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("<AddDevReq>\n\t<PuList num=\"3\">\n"
              "\t\t<PuInfo>\n\t\t\t<AddInfo>\n\t\t\t\t<![CDATA[<DevCfg>\n\t<OnvifCfg>\n\t\t<DevIp>192.0.2.1</DevIp>\n"
              "\t\t<Password>cHc=</Password>\n\t</OnvifCfg>\n</DevCfg>\n]]>\n\t\t\t</AddInfo>\n\t\t</PuInfo>\n"
              "\t\t<PuInfo>\n\t\t\t<AddInfo>\n\t\t\t\t<![CDATA[<DevCfg>\n\t<OnvifCfg>\n\t\t<DevIp>192.0.2.2</DevIp>\n"
              "\t\t<Password>cHc=</Password>\n\t</OnvifCfg>\n</DevCfg>\n]]>\n\t\t\t</AddInfo>\n"
              "\t\t\t<NvrChnId>5</NvrChnId>\n\t\t</PuInfo>\n"
              "\t\t<PuInfo>\n\t\t\t<AddInfo>\n\t\t\t\t<![CDATA[]]>\n\t\t\t</AddInfo>\n\t\t</PuInfo>\n"
              "\t</PuList>\n</AddDevReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/AddDev HTTP/1.1", tMsg.Head());
    EXPECT_TRUE(WellFormed(tMsg.Body()));

    // 70 announced, 64 sent; a document that fills its field without a terminator does not parse and goes empty
    ptList->wDevNum = 70;
    for (int i = 0; i < NET_MAX_ADD_DEV_NUM; i++) {
        // The fixed tags take 27 characters in front and 30 behind, which makes 547 with the 490
        // letters. That is more than the field holds, so the copy fills it to its last byte, and
        // the end of the document and the terminator are both missing.
        std::string strDoc = "<DevCfg><RtspCfg><Username>" + std::string(490, 'u') + "</Username></RtspCfg></DevCfg>";
        memcpy(ptList->atDev[i].szDevCfg, strDoc.data(), sizeof(ptList->atDev[i].szDevCfg));
        ptList->atDev[i].nNvrChnId = 0;
    }
    strcpy(ptList->atDev[0].szDevCfg, ("<DevCfg><RtspCfg><Username>" + std::string(450, 'v') +
                                       "</Username></RtspCfg></DevCfg>").c_str());
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlAddDev(kBlock, psz, n, ptList.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    const std::string strReq = tMsg.Request();
    EXPECT_THAT(strReq, HasSubstr("<PuList num=\"70\">"));
    size_t nPu = 0;
    // Searching on from n + 1 steps past the match just found. The result is the number of device
    // entries really written, to be set against the announced 70.
    for (size_t n = strReq.find("<PuInfo>"); n != std::string::npos; n = strReq.find("<PuInfo>", n + 1)) {
        nPu++;
    }
    EXPECT_EQ(64u, nPu);
    // 507 characters grow past 511 once printed with line breaks and tabs: cut in the slot
    const size_t nStart = strReq.find("<![CDATA[") + 9;
    // The 507 characters gain at least five line breaks and four tabs when printed, 516 in all.
    // 511 of them fit beside the terminator, so the section that is sent ends in the middle of its
    // closing tags.
    EXPECT_EQ(511u, strReq.find("]]>", nStart) - nStart);
    EXPECT_THAT(strReq, HasSubstr("<AddInfo>\n\t\t\t\t<![CDATA[]]>\n\t\t\t</AddInfo>"));

    tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        // A null document is accepted: the request goes out with one device and an empty section.
        return BuildXmlAddGB28181Dev(kBlock, psz, n, nullptr);
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("<AddDevReq>\n\t<PuList num=\"1\">\n\t\t<PuInfo>\n\t\t\t<AddInfo>\n\t\t\t\t<![CDATA[]]>\n"
              "\t\t\t</AddInfo>\n\t\t</PuInfo>\n\t</PuList>\n</AddDevReq>\n",
              tMsg.Request());
    tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        return BuildXmlAddGB28181Dev(kBlock, psz, n, "<DevCfg><GB28181Cfg><Pwd>gb</Pwd></GB28181Cfg></DevCfg>");
    });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<![CDATA[<DevCfg>\n\t<GB28181Cfg>\n\t\t<Pwd>Z2I=</Pwd>\n"));
}

TEST_F(DevXml, AddDevicesAnswer)
{
    auto pt = Filled<TNetChnDevCfg>(0x5A);
    CaptureStdout();
    ASSERT_EQ(1, ParseXmlAddDev(Text(std::string("<AddDevResp><PuList num=\"1\"><PuInfo><DevCfg><![CDATA[<DevCfg>") +
                                     kGbSection + "</DevCfg>]]></DevCfg></PuInfo></PuList></AddDevResp>"),
                                pt.get()));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[GetNvrChnListResp] wChnNum=1\n"));
    EXPECT_STREQ("34020000001320000001", pt->tGbCfg.szDevId);
    // This parser neither clears the record nor reads PlatId, although the section carries one, so
    // the fill pattern is still there.
    EXPECT_EQ(0x5A, pt->tGbCfg.szPlatId[0]);
    EXPECT_EQ(2, pt->tGbCfg.nNvrChnNum);
    EXPECT_EQ(0x5A5A5A5A, pt->nChnId) << "only the GB/T 28181 part is written";

    auto ptUntouched = Filled<TNetChnDevCfg>(0x5A);
    // An answer without a DevCfg, or with one that has no GB28181Cfg, counts as success and
    // changes nothing. The return value therefore does not tell a caller whether a configuration
    // came back. Comparing whole records works because both were filled byte by byte, padding
    // included.
    for (const char *psz : {"<AddDevResp><PuList num=\"1\"><PuInfo/></PuList></AddDevResp>",
                            "<AddDevResp><PuList num=\"1\"><PuInfo><DevCfg><![CDATA[<DevCfg><OnvifCfg/></DevCfg>]]>"
                            "</DevCfg></PuInfo></PuList></AddDevResp>"}) {
        pt = Filled<TNetChnDevCfg>(0x5A);
        ASSERT_EQ(1, ParseXmlAddDev(Text(psz), pt.get())) << psz;
        EXPECT_EQ(0, memcmp(pt.get(), ptUntouched.get(), sizeof(TNetChnDevCfg))) << psz;
    }
    // Here the DevCfg element is present but unusable, or the list or its entry is missing, and
    // both kinds are errors. Leaving DevCfg out altogether is allowed; sending it empty is not.
    for (const char *psz : {"<AddDevResp><PuList num=\"1\"><PuInfo><DevCfg></DevCfg></PuInfo></PuList></AddDevResp>",
                            "<AddDevResp><PuList num=\"1\"><PuInfo><DevCfg><![CDATA[<Other/>]]></DevCfg></PuInfo>"
                            "</PuList></AddDevResp>",
                            "<AddDevResp><PuList num=\"1\"><PuInfo><DevCfg><![CDATA[<DevCfg><GB28181Cfg/></DevCfg>]]>"
                            "</DevCfg></PuInfo></PuList></AddDevResp>",
                            "<AddDevResp><PuList num=\"1\"/></AddDevResp>", "<AddDevResp/>"}) {
        EXPECT_EQ(0, ParseXmlAddDev(Text(psz), pt.get())) << psz;
    }
    CaptureStdout();
    EXPECT_EQ(0, ParseXmlAddDev(Text("<AddDevResp><PuList num=\"1\"><PuInfo><DevCfg><![CDATA[<DevCfg>]]></DevCfg>"
                                     "</PuInfo></PuList></AddDevResp>"),
                                pt.get()));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[ParseXmlAddDev]ParseDoc fail\n"));
}

TEST_F(DevXml, RemoveAndReaddressRequests)
{
    TMsg tMsg = Build(MEMTYPE_1K, [](char *psz, int n) {
        return BuildXmlDelDev(kBlock, psz, n, 7);
    });
    EXPECT_EQ("<RemoveDevReq>\n\t<NvrChnIDList num=\"1\">\n\t\t<NvrChnID>7</NvrChnID>\n\t</NvrChnIDList>\n"
              "</RemoveDevReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/RemoveDev HTTP/1.1", tMsg.Head());
    auto ptDel = Filled<TNetDelDevList>(0);
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) {
        // An empty list still builds a request, with a count of 0 and no ids.
        return BuildXmlDelDevEx(kBlock, psz, n, ptDel.get());
    });
    EXPECT_EQ("<RemoveDevReq>\n\t<NvrChnIDList num=\"0\"/>\n</RemoveDevReq>\n", tMsg.Request());
    // The count is sent as the caller gave it, 70, while the ids stop at the 64 the array holds.
    // The check that the list closes right after id 64 shows that nothing beyond the array is
    // read.
    ptDel->wChnNum = 70;
    for (int i = 0; i < NET_MAX_DEL_DEV_NUM; i++) {
        ptDel->anNvrChnId[i] = i + 1;
    }
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) {
        return BuildXmlDelDevEx(kBlock, psz, n, ptDel.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_THAT(tMsg.Request(), HasSubstr("<NvrChnIDList num=\"70\">\n\t\t<NvrChnID>1</NvrChnID>\n"));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<NvrChnID>64</NvrChnID>\n\t</NvrChnIDList>"));

    // With a zeroed record the text fields are empty, so the builder falls back on the numeric
    // addresses set below.
    auto ptIp = Filled<TNetModifyDevIpParam>(0);
    strcpy(ptIp->szUserName, "admin");
    strcpy(ptIp->szPassword, "Dev@9876");
    ptIp->dwIpAddr = Ip("192.168.1.20");
    ptIp->dwSubnetMask = Ip("255.255.255.0");
    ptIp->dwDefaultGateway = Ip("192.168.1.1");
    ptIp->tDev.dwIp = Ip("192.0.2.64");
    ptIp->tDev.eProto = NET_DEVPROTO_LCAM;
    ptIp->tDev.wPort = 80;
    strcpy(ptIp->tDev.szMac, "02:00:00:00:00:01");
    tMsg = Build(MEMTYPE_1K, [&](char *psz, int n) {
        return BuildXmlModifyDevIp(kBlock, psz, n, ptIp.get());
    });
    // For this protocol no Proto element is written, whereas the ONVIF device further down gets
    // one. ExtProtoVer and SecureCode are written even when empty, and the password is sent in
    // base64.
    EXPECT_EQ("<SetDevIpAddrReq>\n\t<Dev>\n\t\t<UserName>admin</UserName>\n\t\t<Password>RGV2QDk4NzY=</Password>\n"
              "\t\t<IPAddr>192.168.1.20</IPAddr>\n\t\t<SubnetMask>255.255.255.0</SubnetMask>\n"
              "\t\t<DefaultGateway>192.168.1.1</DefaultGateway>\n\t\t<Ip>192.0.2.64</Ip>\n\t\t<Port>80</Port>\n"
              "\t\t<Mac>02:00:00:00:00:01</Mac>\n\t\t<ExtProtoVer/>\n\t\t<SecureCode/>\n\t</Dev>\n</SetDevIpAddrReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/DevConfig/SetIpAddr HTTP/1.1", tMsg.Head());
    // Decodes the expected text with an independent tool, so the constant in the request above is
    // known to stand for the password that was put in.
    EXPECT_EQ("Dev@9876", RunWithInput("base64 -d", "RGV2QDk4NzY="));
    // texts win over numbers, all three; the device's text address wins over its number
    strcpy(ptIp->szIpAddr, "10.0.0.5");
    strcpy(ptIp->tDev.szIp, "fe80::1");
    ptIp->tDev.eProto = NET_DEVPROTO_ONVIF;
    ptIp->szPassword[0] = '\0';
    tMsg = Build(MEMTYPE_1K, [&](char *psz, int n) {
        return BuildXmlModifyDevIp(kBlock, psz, n, ptIp.get());
    });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Password/>\n\t\t<IPAddr>10.0.0.5</IPAddr>\n\t\t<SubnetMask/>\n"
                                          "\t\t<DefaultGateway/>\n\t\t<Proto>onvif</Proto>\n\t\t<Ip>fe80::1</Ip>\n"));
    EXPECT_TRUE(WellFormed(tMsg.Body()));
}

}  // namespace
