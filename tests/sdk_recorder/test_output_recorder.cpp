// The monitor outputs, the zero channel, the advanced configuration, the
// notification events and the geographic position through NET_ against the
// demo recorder: what it reports, what the setters send (checked against
// hand-written requests and xmllint) and keep, the getters without a login
// (address checks, one redirect), the camera path, tables of malformed
// answers, and the log lines in the module's log file.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module32log.h"
#include "netsdk.h"
#include "netsdkadvcfg.h"
#include "netsdkoutput.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// These constants serve on both sides of the recorder. kOutXml heads the hand-written answers, and
// the paths pick requests out of the recorder's log through Only or select what Answer and
// Misbehave replace. A path changed here changes what is checked and what is faked together.
const char kOutXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kVgaGet[] = "/nvrcgi/echo/Port/Param/Get/VGA";
const char kHdmiGet[] = "/nvrcgi/echo/Port/Param/Get/HDMI";
const char kHdmiSet[] = "/nvrcgi/echo/Port/Param/Set/HDMI";
const char kOutGet[] = "/nvrcgi/echo/Output/Get";
const char kOutSet[] = "/nvrcgi/echo/Output/Set";
const char kZeroGet[] = "/nvrcgi/system/GetSysZeroChnEncInfo";
const char kZeroSet[] = "/nvrcgi/system/SetSysZeroChnEncInfo";
const char kAdvGet[] = "/nvrcgi/system/GetAdvancedCfg";
const char kAdvSet[] = "/nvrcgi/system/SetAdvancedCfg";
const char kNtyGet[] = "/nvrcgi/event/GetNvrNotifyEvt";
const char kGeoGet[] = "/nvrcgi/system/GetGeographyPosCfg";
const char kGeoSet[] = "/nvrcgi/system/SetGeographyPosCfg";

// Makes a heap record with each byte set to 0x5A. A field that a getter skips keeps the pattern (a
// u16 reads 23130, a u32 0x5A5A5A5A), so an expected 0 proves that the getter wrote it. T has to
// be a plain structure, because memset overwrites the whole object.
template <class T>
std::unique_ptr<T> Patterned()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0x5A, sizeof(T));
    return p;
}

// The request element without the printer's line breaks and indentation.
std::string Flat(const std::string &str)
{
    std::string strOut;
    for (char c : str) {
        // Newlines and tabs go wherever they stand, also inside element text. Spaces stay, because
        // they separate the attributes in the expected strings.
        if (c != '\n' && c != '\t') {
            strOut += c;
        }
    }
    return strOut;
}

// Checks that a getter without a login sent no body and no credentials. tReq is const, so both
// keys under "auth" have to be present in the logged request: nlohmann's const operator[] does not
// add missing ones.
void ExpectBare(const nlohmann::json &tReq)
{
    EXPECT_EQ("0", LoggedHeader(tReq, "Content-Length"));
    EXPECT_EQ("none", tReq["auth"]["result"]);
}

// strAttrs is pasted straight after the tag name and therefore brings its own leading space: "
// id=\"1\"" gives <PortParam id="1">, and an empty string gives an element without attributes.
std::string Port(const std::string &strAttrs, const std::string &strInner)
{
    return "<PortParam" + strAttrs + ">" + strInner + "</PortParam>";
}

// A complete port entry at 1280*720 and 50Hz with one offer of two rates. The rows that break the
// list or the id reuse it, so that their failure comes from the one thing they change.
const char kPortInner[] = "<Enable>true</Enable><Resolution>1280*720</Resolution><FreshRate>50Hz</FreshRate>"
                          "<FrameRateCapList><FrameRateCap resolution=\"1280*720\">50Hz,60Hz</FrameRateCap>"
                          "</FrameRateCapList>";

// Wraps a port list in the root element of the answer. An empty strList leaves the root without
// any list, which the getter has to report as a parse failure.
std::string Ports(const std::string &strList)
{
    return std::string(kOutXml) + "<GetEchoPortParamResp>" + strList + "</GetEchoPortParamResp>";
}

// The announced count and the number of entries are separate so that a row can make them disagree:
// PortList(3, 2) says num="3" but holds only the ids 1 and 2. Ids count from 1.
std::string PortList(int nNum, int nEntries, const std::string &strInner = kPortInner)
{
    std::string str = "<PortParamList num=\"" + std::to_string(nNum) + "\">";
    for (int i = 1; i <= nEntries; i++) {
        str += Port(" id=\"" + std::to_string(i) + "\"", strInner);
    }
    return str + "</PortParamList>";
}

class OutputRecorder : public CSdkCallSuite {
protected:
    // Returns the connection record by value, so a test may spoil single fields of its copy
    // without touching what other calls use.
    static TConnectParm V4() { return Target(); }
};

// ---- display ports ------------------------------------------------------------------------------

TEST_F(OutputRecorder, PortsAreReadWithoutALogin)
{
    // Opened ahead of the calls under test; the text read at the end has to hold the lines of
    // every call checked below.
    CModule32File cLog;
    auto pt = Patterned<TNetEchoPortParamList>();
    ASSERT_EQ(NET_OK, NET_GetDisplayPortHdmiParamEx(V4(), pt.get()));
    ASSERT_EQ(2, pt->wPortNum);
    const TNetEchoPortParam &t = pt->atPort[0];
    EXPECT_EQ(1, t.wId);
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(static_cast<u32>(NET_ECHO_RES_1920X1080), t.dwResolution);
    EXPECT_EQ(static_cast<u32>(NET_ECHO_REFRESH_60HZ), t.dwRefreshRate);
    // The count is asserted before the entries are looked at, because the indexes below only mean
    // something when three offers were read. dwResolutionCap is the union of the resolutions of
    // these offers.
    ASSERT_EQ(3, t.wFrameRateCapNum);
    EXPECT_EQ(static_cast<u32>(NET_ECHO_RES_1280X720 | NET_ECHO_RES_1920X1080 | NET_ECHO_RES_3840X2160),
              t.dwResolutionCap);
    EXPECT_EQ(static_cast<u32>(NET_ECHO_RES_1920X1080), t.atFrameRateCap[1].dwResolution);
    // Refresh rates offered for a resolution are a bit mask. 0x7 is three rates for the second
    // offer, 0x1 a single rate for the third.
    EXPECT_EQ(0x7u, t.atFrameRateCap[1].dwRefreshRateCap);
    EXPECT_EQ(0x1u, t.atFrameRateCap[2].dwRefreshRateCap);
    EXPECT_EQ(0u, pt->bWriteToCfg);
    EXPECT_EQ(2, pt->atPort[1].wId);
    EXPECT_EQ(0u, pt->atPort[1].bEnable);
    ExpectBare(Only(kHdmiGet));

    // The plain form takes the address and port in network byte order, hence htonl and htons. It
    // writes into the same record as the call before, so the count dropping from 2 to 1 also shows
    // that old results are replaced.
    ASSERT_EQ(NET_OK, NET_GetDisplayPortVgaParam(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), pt.get()));
    EXPECT_EQ(1, pt->wPortNum);
    ExpectBare(Only(kVgaGet));
    ASSERT_EQ(NET_OK, NET_GetDisplayPortCvbsParamEx(V4(), pt.get()));
    EXPECT_EQ(static_cast<u32>(NET_ECHO_RES_1024X768), pt->atPort[0].dwResolution);

    const std::string strLog = cLog.Text();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetDisplayPortHdmiParamEx] begin \n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetDisplayPortHdmiParamEx] end, nRet=0\n"));
    // The log prints the two arguments as the raw numbers passed in, without turning them back to
    // host order. On a little-endian machine the loopback address appears as 16777343, so the
    // expected text is built with the same conversions as the call.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetDisplayPortVgaParam] begin, dwNvrIp=" + std::to_string(htonl(INADDR_LOOPBACK)) +
                                  ", wPort=" + std::to_string(htons(s_pRec->Port())) + "\n"));
    // The test calls only the plain VGA form, yet a line of the Ex form is expected: the plain one
    // passes its work on to it. The blank before the line break differs between the port types,
    // and the strings match it exactly.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetDisplayPortVgaParamEx] begin\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetDisplayPortCvbsParamEx] begin \n"));
}

TEST_F(OutputRecorder, AnAddressThatNamesNoDeviceSendsNothing)
{
    auto pt = Patterned<TNetEchoPortParamList>();
    u32 eType = 0;
    // Three copies of a working target, each changed in one field: a version for the other address
    // family, a zero address, and a version number 7. Whatever is refused below is refused for
    // that field alone.
    TConnectParm tV6 = V4();
    tV6.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    TConnectParm tZero = V4();
    tZero.tIpAddr.dwIPv4 = 0;
    TConnectParm tOther = V4();
    tOther.tIpAddr.eIpVersion = 7;
    for (const TConnectParm &t : {tV6, tZero, tOther}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDisplayPortVgaParamEx(t, pt.get()));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetOutputTypeEx(t, &eType));
    }
    // Here the address is good and only the result pointer is null, which has to be caught before
    // a connection is made.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDisplayPortHdmiParamEx(V4(), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDisplayPortCvbsParam(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetOutputType(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), nullptr));
    // One check covers all the calls above: an error code alone would not show whether the
    // recorder had been contacted first.
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(OutputRecorder, PortAnswers)
{
    // One row per answer. fnCheck looks at the decoded record and is nullptr where the call has to
    // fail; an empty std::function tests as false, so the loop skips it.
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetEchoPortParamList &)> fnCheck;
    };
    // Twenty identical offers go past the sixteen that a port record keeps, and "1080p" is not a
    // resolution word the getter knows.
    std::string strManyCaps = "<Enable>false</Enable><Resolution>1080p</Resolution><FreshRate>60Hz</FreshRate>"
                              "<FrameRateCapList>";
    for (int i = 0; i < 20; i++) {
        strManyCaps += "<FrameRateCap resolution=\"1024*768\">30Hz</FrameRateCap>";
    }
    strManyCaps += "</FrameRateCapList>";
    // An announced count is checked against the entries only once there are some: three announced
    // with two present fails, while two announced with an empty list succeeds and leaves wPortNum
    // at 2. The remaining failing rows each leave out or damage a part the getter insists on.
    const std::vector<TCase> vecCases = {
        {"num 6 with six ports", Ports(PortList(6, 6)), NET_OK,
         [](const TNetEchoPortParamList &t) {
             // Six ports are announced and present, but the record keeps four. The count is cut to
             // match, so wPortNum stays a valid limit for atPort.
             EXPECT_EQ(4, t.wPortNum);
             EXPECT_EQ(4, t.atPort[3].wId);
             EXPECT_EQ(static_cast<u32>(NET_ECHO_RES_1280X720), t.atPort[3].dwResolution);
         }},
        {"num 3 with two", Ports(PortList(3, 2)), ERR_NET_PARSE_FAILED, nullptr},
        {"no entries", Ports(PortList(2, 0)), NET_OK, [](const TNetEchoPortParamList &t) { EXPECT_EQ(2, t.wPortNum); }},
        {"twenty offers, an unknown resolution", Ports(PortList(1, 1, strManyCaps)), NET_OK,
         [](const TNetEchoPortParamList &t) {
             // The offers are cut at sixteen without an error. All of them name the same
             // resolution, so the union has a single bit, and the unknown current resolution
             // becomes 0 instead of keeping the pattern.
             EXPECT_EQ(16, t.atPort[0].wFrameRateCapNum);
             EXPECT_EQ(0u, t.atPort[0].dwResolution);
             EXPECT_EQ(0x1u, t.atPort[0].dwResolutionCap);
         }},
        {"no num", Ports("<PortParamList>" + Port(" id=\"1\"", kPortInner) + "</PortParamList>"), ERR_NET_PARSE_FAILED,
         nullptr},
        {"no id", Ports("<PortParamList num=\"1\">" + Port("", kPortInner) + "</PortParamList>"), ERR_NET_PARSE_FAILED,
         nullptr},
        {"no resolution attribute",
         Ports(PortList(1, 1,
                        "<Resolution>1280*720</Resolution><FreshRate>50Hz</FreshRate>"
                        "<FrameRateCapList><FrameRateCap>50Hz</FrameRateCap></FrameRateCapList>")),
         ERR_NET_PARSE_FAILED, nullptr},
        {"no FreshRate",
         Ports(PortList(1, 1, "<Resolution>1280*720</Resolution><FrameRateCapList><FrameRateCap resolution=\"a\"/>"
                              "</FrameRateCapList>")),
         ERR_NET_PARSE_FAILED, nullptr},
        {"empty offer list", Ports(PortList(1, 1, "<Resolution/><FreshRate/><FrameRateCapList/>")), ERR_NET_PARSE_FAILED,
         nullptr},
        {"no list", Ports(""), ERR_NET_PARSE_FAILED, nullptr},
        {"not XML", "<GetEchoPortParamResp><PortParamList num=\"1\">", ERR_NET_PARSE_FAILED, nullptr},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kHdmiGet, c.strBody);
        auto pt = Patterned<TNetEchoPortParamList>();
        // ASSERT returns from the test body, so the first row with a wrong code also ends the rows
        // after it. The trace above names the row in the failure message.
        ASSERT_EQ(c.nRet, NET_GetDisplayPortHdmiParamEx(V4(), pt.get()));
        if (c.fnCheck) {
            c.fnCheck(*pt);
        }
    }
}

TEST_F(OutputRecorder, PortSettersSendTheirEntriesAndTheRecorderKeepsThem)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    // The setter is fed from a fresh read: the ids, the count and the fields not touched below are
    // the recorder's own, which keeps the later differences down to the ones made here.
    auto pt = Patterned<TNetEchoPortParamList>();
    ASSERT_EQ(NET_OK, NET_GetDisplayPortHdmiParamEx(V4(), pt.get()));
    pt->bWriteToCfg = 1;
    pt->atPort[0].dwResolution = NET_ECHO_RES_3840X2160;
    pt->atPort[0].dwRefreshRate = NET_ECHO_REFRESH_30HZ;
    pt->atPort[1].bEnable = 1;
    pt->atPort[1].dwRefreshRate = 0x3;  // two bits: no word
    // The log is emptied so that the read above does not count among the requests checked after
    // the set call.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetDisplayPortHdmiParam(dwHandle, *pt));
    const nlohmann::json tReq = Only(kHdmiSet);
    // Only the first wPortNum entries go out, without their offers. The first port gets the new
    // resolution and rate; the second has no FreshRate element, because 0x3 matches no single rate
    // and the setter leaves the element out rather than fail.
    EXPECT_EQ("<SetEchoPortParamReq><WriteToCfg>true</WriteToCfg><PortParamList num=\"2\">"
              "<PortParam id=\"1\" porttype=\"HDMI\"><Enable>true</Enable><Resolution>3840*2160</Resolution>"
              "<FreshRate>30Hz</FreshRate></PortParam>"
              "<PortParam id=\"2\" porttype=\"HDMI\"><Enable>true</Enable><Resolution>1280*720</Resolution>"
              "</PortParam></PortParamList></SetEchoPortParamReq>",
              Flat(Request(tReq)));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // Reading back into the same record replaces the values just set, so these checks see what the
    // recorder kept and not what the test wrote.
    ASSERT_EQ(NET_OK, NET_GetDisplayPortHdmiParamEx(V4(), pt.get()));
    EXPECT_EQ(static_cast<u32>(NET_ECHO_RES_3840X2160), pt->atPort[0].dwResolution);
    EXPECT_EQ(1u, pt->atPort[1].bEnable);

    // a resolution the port does not offer is refused by the recorder, and its code comes back
    pt->atPort[0].dwResolution = NET_ECHO_RES_1024X768;
    EXPECT_EQ(201, NET_SetDisplayPortHdmiParam(dwHandle, *pt));
    // counts outside 1..4 never reach the recorder
    ASSERT_TRUE(s_pRec->ClearLog());
    for (u16 wNum : {0, 5, 0xFFFF}) {
        pt->wPortNum = wNum;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetDisplayPortVgaParam(dwHandle, *pt)) << wNum;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetDisplayPortCvbsParam(dwHandle, *pt)) << wNum;
    }
    EXPECT_TRUE(s_pRec->Requests().empty());
    // A valid count is put back first. Otherwise the call would be refused for its count and the
    // unknown handle would never be the reason.
    pt->wPortNum = 1;
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetDisplayPortHdmiParam(999, *pt));
    const std::string strLog = cLog.Text();
    // This line shows that the log was being captured, which gives the next check its meaning: the
    // port setters write no lines of their own.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetDisplayPortHdmiParamEx] begin \n"));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_SetDisplayPort")));
}

// ---- output type ----------------------------------------------------------------------------------

TEST_F(OutputRecorder, OutputTypeRoundTrip)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    u32 eType = 0;
    ASSERT_EQ(NET_OK, NET_GetOutputType(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), &eType));
    EXPECT_EQ(static_cast<u32>(NET_OUTPUT_HDMI1), eType);
    ExpectBare(Only(kOutGet));

    struct TCase {
        // Each row holds the value passed in and the whole request expected for it. One number is
        // split into a PortType word and a PortID.
        u32 eType;
        const char *pszRequest;
    };
    const TCase atCases[] = {
        {NET_OUTPUT_HDMI2, "<SetEchoOutputReq><WriteToCfg>true</WriteToCfg><PortType>HDMI</PortType><PortID>2</PortID>"
                           "</SetEchoOutputReq>"},
        {NET_OUTPUT_VGA1, "<SetEchoOutputReq><WriteToCfg>true</WriteToCfg><PortType>VGA</PortType><PortID>1</PortID>"
                          "</SetEchoOutputReq>"},
        // no known output: the recorder keeps its port and takes the number
        {16, "<SetEchoOutputReq><WriteToCfg>true</WriteToCfg><PortID>1</PortID></SetEchoOutputReq>"},
    };
    // The order of the rows matters. VGA1 comes before 16, so that the recorder holds a VGA port
    // when a request without PortType arrives.
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.eType);
        ASSERT_TRUE(s_pRec->ClearLog());
        // The second argument becomes WriteToCfg, true for 1.
        ASSERT_EQ(NET_OK, NET_SetOutputType(dwHandle, 1, c.eType));
        const nlohmann::json tReq = Only(kOutSet);
        EXPECT_EQ(c.pszRequest, Flat(Request(tReq)));
        EXPECT_TRUE(WellFormed(Body(tReq)));
        if (c.eType != 16) {
            ASSERT_EQ(NET_OK, NET_GetOutputTypeEx(V4(), &eType));
            EXPECT_EQ(c.eType, eType);
        }
    }
    // After the row with 16 the recorder still has the VGA port of the row before and has taken
    // the id 1, which reads as VGA1. Had HDMI2 been the last known type, the result would differ.
    ASSERT_EQ(NET_OK, NET_GetOutputTypeEx(V4(), &eType));
    EXPECT_EQ(static_cast<u32>(NET_OUTPUT_VGA1), eType);

    // answers that name no known output leave the value, missing elements fail
    const struct {
        // The rows differ in how the id counts: HDMI with id 3 names no known output, while VGA is
        // VGA1 whatever the id, as the row with 9 shows. The last column is what the caller's
        // variable holds afterwards.
        std::string strInner;
        int nRet;
        u32 eType;
    } atAnswers[] = {
        {"<PortType>CVBS</PortType><PortID>1</PortID>", NET_OK, 77},
        {"<PortType>HDMI</PortType><PortID>3</PortID>", NET_OK, 77},
        {"<PortType>HDMI</PortType><PortID>2</PortID>", NET_OK, NET_OUTPUT_HDMI2},
        {"<PortType>VGA</PortType><PortID>9</PortID>", NET_OK, NET_OUTPUT_VGA1},
        {"<PortType>VGA</PortType>", ERR_NET_PARSE_FAILED, 77},
        {"<PortID>1</PortID>", ERR_NET_PARSE_FAILED, 77},
    };
    for (const auto &a : atAnswers) {
        SCOPED_TRACE(a.strInner);
        Answer(kOutGet, std::string(kOutXml) + "<GetEchoOutputResp>" + a.strInner + "</GetEchoOutputResp>");
        // 77 is a marker put back before each call. Finding it again means that the getter did not
        // write its result, on failure and on an unknown output alike.
        eType = 77;
        EXPECT_EQ(a.nRet, NET_GetOutputTypeEx(V4(), &eType));
        EXPECT_EQ(a.eType, eType);
    }
    const std::string strLog = cLog.Text();
    EXPECT_THAT(strLog, HasSubstr("[NET_SetOutputType] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetOutputType] end, nRet=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetOutputType] begin, dwNvrIp="));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetOutputTypeEx] begin\n"));
    // Every call of the Ex form in this test returns either NET_OK or ERR_NET_PARSE_FAILED, so
    // 6003 is the latter, logged by the rows with a missing element.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetOutputTypeEx] end, nRet=6003\n"));
}

TEST_F(OutputRecorder, OneRedirectToASecondRecorder)
{
    // Both recorders listen on the same address and differ in their port. The second is set to VGA
    // so that its answer can be told from that of the first.
    std::unique_ptr<CRecSim> pFirst = StartRecorderAt("127.0.0.2");
    std::unique_ptr<CRecSim> pSecond = StartRecorderAt("127.0.0.2");
    ASSERT_TRUE(pFirst && pSecond);
    ASSERT_TRUE(pSecond->SetState({{"output", {{"type", {{"port", "VGA"}, {"id", 1}}}}}}));
    // The Location names a host that neither recorder listens on, yet the request has to arrive at
    // the second one. The getter therefore takes the port from the redirect and stays with the
    // address the caller gave.
    const std::string strTo = "http://192.0.2.7:" + std::to_string(pSecond->Port()) + kOutGet;
    ASSERT_NE(0, pFirst->Misbehave(kOutGet, "redirect", {{"location", strTo}, {"times", 1}}));
    u32 eType = 0;
    ASSERT_EQ(NET_OK, NET_GetOutputTypeEx(LoopTarget(pFirst->Port(), false, "127.0.0.2"), &eType));
    EXPECT_EQ(static_cast<u32>(NET_OUTPUT_VGA1), eType);
    EXPECT_EQ(1u, pFirst->Requests().size());
    const std::vector<nlohmann::json> vecThere = pSecond->Requests();
    ASSERT_EQ(1u, vecThere.size());
    // The followed request has to be as bare as the first: no body and no credentials go to the
    // new port either.
    ExpectBare(vecThere[0]);
    // a second redirect is handed back
    const std::string strPortsTo = "http://192.0.2.7:" + std::to_string(pSecond->Port()) + kVgaGet;
    // The first recorder sends the call to the second, and the second redirects to itself.
    // Following that as well would show up as a third request in the counts below.
    ASSERT_NE(0, pFirst->Misbehave(kVgaGet, "redirect", {{"location", strPortsTo}, {"times", 1}}));
    ASSERT_NE(0, pSecond->Misbehave(kVgaGet, "redirect", {{"location", strPortsTo}, {"times", 1}}));
    auto pt = Patterned<TNetEchoPortParamList>();
    EXPECT_EQ(302, NET_GetDisplayPortVgaParamEx(LoopTarget(pFirst->Port(), false, "127.0.0.2"), pt.get()));
    // The logs were not cleared, so both counts include the output call above: one request each
    // for the output type and one each for the VGA ports. The second redirect's 302 is the return
    // value and nothing more is sent.
    EXPECT_EQ(2u, pFirst->Requests().size());
    EXPECT_EQ(2u, pSecond->Requests().size());
}

// ---- zero channel ---------------------------------------------------------------------------------

TEST_F(OutputRecorder, ZeroChannelRoundTrip)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    // The whole record starts as pattern, so the 0 expected in the fourth resolution below shows
    // that entries past the count are cleared too.
    auto pt = Patterned<TNetZeroChnEncParam>();
    ASSERT_EQ(NET_OK, NET_GetSysZeroChnEncParam(dwHandle, pt.get()));
    EXPECT_EQ(0u, pt->bEnable);
    ASSERT_EQ(3, pt->wResNum);
    EXPECT_EQ(1920, pt->atRes[0].wWidth);
    EXPECT_EQ(1080, pt->atRes[0].wHeight);
    EXPECT_EQ(576, pt->atRes[2].wHeight);
    EXPECT_EQ(0, pt->atRes[3].wWidth);
    EXPECT_EQ(1280, pt->wEncWidth);
    EXPECT_EQ(720, pt->wEncHeight);
    // "25fps" holds "5fps": the offer is read by words found in it
    EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_FPS_1 | NET_ZEROCHN_FPS_5 | NET_ZEROCHN_FPS_10 | NET_ZEROCHN_FPS_25),
              pt->dwFrameRateCap);
    EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_FPS_25), pt->dwFrameRate);
    EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_BITRATE_1M), pt->dwBitRate);
    EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_VIDSRC_HDMI | NET_ZEROCHN_VIDSRC_VGA), pt->dwVidSrcCap);
    EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_ENC_H264 | NET_ZEROCHN_ENC_H265), pt->dwEncTypeCap);
    // Unlike the port getters this one needs a login, but its request has no body either: there is
    // nothing to choose.
    EXPECT_EQ("", Request(Only(kZeroGet)));

    pt->bEnable = 1;
    pt->wEncWidth = 1920;
    pt->wEncHeight = 1080;
    pt->dwFrameRate = NET_ZEROCHN_FPS_10;
    pt->dwBitRate = NET_ZEROCHN_BITRATE_2M;
    pt->dwVidSrc = NET_ZEROCHN_VIDSRC_VGA;
    // Two bits at once are no single encoding, so the request below has no EncType. The recorder
    // then keeps its own, which the read back shows as H264.
    pt->dwEncType = 0x6;  // two bits: left out
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetSysZeroChnEncParam(dwHandle, *pt));
    const nlohmann::json tReq = Only(kZeroSet);
    // Width and height are joined with a star into one EncRes, and the single bits become words.
    // The offers in the record are not sent.
    EXPECT_EQ("<SetSysZeroChnEncInfoReq><Enable>true</Enable><EncRes>1920*1080</EncRes><FrameRate>10fps</FrameRate>"
              "<BitRate>2M</BitRate><VidSrc>VGA</VidSrc></SetSysZeroChnEncInfoReq>",
              Flat(Request(tReq)));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // A second patterned record receives the answer, so that no value can be left over from the
    // one that was just sent.
    auto ptBack = Patterned<TNetZeroChnEncParam>();
    ASSERT_EQ(NET_OK, NET_GetSysZeroChnEncParam(dwHandle, ptBack.get()));
    EXPECT_EQ(1u, ptBack->bEnable);
    EXPECT_EQ(1920, ptBack->wEncWidth);
    EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_VIDSRC_VGA), ptBack->dwVidSrc);
    EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_ENC_H264), ptBack->dwEncType);
    // With the height still at 1080 the pair is 800*1080. The setter sends it all the same, and
    // 201 is the recorder's refusal passed through.
    pt->wEncWidth = 800;  // not offered
    EXPECT_EQ(201, NET_SetSysZeroChnEncParam(dwHandle, *pt));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSysZeroChnEncParam(dwHandle, nullptr));
    // these calls write no lines of their own
    EXPECT_THAT(cLog.Text(), Not(HasSubstr("ZeroChnEncParam]")));
}

TEST_F(OutputRecorder, ZeroChannelAnswers)
{
    const u32 dwHandle = Login();
    // The elements after EncRes in their valid form, with one offer each. Rows about the
    // resolution append it so that only EncRes can decide the result. EncType is absent on
    // purpose: it may be missing.
    const std::string strRest = "<FrameRate opt=\"25fps\">25fps</FrameRate><BitRate opt=\"1M\">1M</BitRate>"
                                "<VidSrc opt=\"HDMI2\">HDMI2</VidSrc>";
    const auto Zero = [](const std::string &strInner) {
        return std::string(kOutXml) + "<GetSysZeroChnEncInfoResp><Enable>true</Enable>" + strInner +
               "</GetSysZeroChnEncInfoResp>";
    };
    // Builds "100*0,101*1," up to "139*39,". Width and height both follow from the index, so the
    // last kept entry proves that the first 32 were taken in order: index 31 has to be 131*31.
    std::string strForty;
    for (int i = 0; i < 40; i++) {
        strForty += std::to_string(100 + i) + "*" + std::to_string(i) + ",";
    }
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetZeroChnEncParam &)> fnCheck;
    };
    const std::vector<TCase> vecCases = {
        {"two pairs and a width without its height",
         Zero("<EncRes opt=\"1920*1080,1280*720,704\">1280*720</EncRes>" + strRest), NET_OK,
         [](const TNetZeroChnEncParam &t) {
             EXPECT_EQ(2, t.wResNum);
             EXPECT_EQ(1280, t.atRes[1].wWidth);
             EXPECT_EQ(720, t.atRes[1].wHeight);
             EXPECT_EQ(0, t.atRes[2].wWidth);
             EXPECT_EQ(0u, t.dwEncTypeCap);  // no EncType is no failure
             // "HDMI2" contains "HDMI", and the offer is searched for words, so both bits are set.
             // The current value below is compared whole and gives HDMI2 alone.
             EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_VIDSRC_HDMI | NET_ZEROCHN_VIDSRC_HDMI2), t.dwVidSrcCap);
             EXPECT_EQ(static_cast<u32>(NET_ZEROCHN_VIDSRC_HDMI2), t.dwVidSrc);
         }},
        {"a width before the next pair's star", Zero("<EncRes opt=\"704,1280*720\">1*1</EncRes>" + strRest), NET_OK,
         [](const TNetZeroChnEncParam &t) { EXPECT_EQ(0, t.wResNum); }},
        {"forty pairs", Zero("<EncRes opt=\"" + strForty + "\">1*1</EncRes>" + strRest), NET_OK,
         [](const TNetZeroChnEncParam &t) {
             // Forty pairs are cut to the 32 the record holds, without an error.
             EXPECT_EQ(32, t.wResNum);
             EXPECT_EQ(131, t.atRes[31].wWidth);
             EXPECT_EQ(31, t.atRes[31].wHeight);
         }},
        {"1920x1080", Zero("<EncRes opt=\"1920*1080\">1920x1080</EncRes>" + strRest), ERR_NET_PARSE_FAILED, nullptr},
        {"no EncRes", Zero(strRest), ERR_NET_PARSE_FAILED, nullptr},
        {"no FrameRate",
         Zero("<EncRes>1*1</EncRes><BitRate opt=\"1M\">1M</BitRate><VidSrc opt=\"VGA\">VGA</VidSrc>"),
         ERR_NET_PARSE_FAILED, nullptr},
        {"no VidSrc", Zero("<EncRes>1*1</EncRes><FrameRate>1fps</FrameRate><BitRate>1M</BitRate>"),
         ERR_NET_PARSE_FAILED, nullptr},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kZeroGet, c.strBody);
        auto pt = Patterned<TNetZeroChnEncParam>();
        ASSERT_EQ(c.nRet, NET_GetSysZeroChnEncParam(dwHandle, pt.get()));
        if (c.fnCheck) {
            c.fnCheck(*pt);
        }
    }
}

// ---- advanced configuration -------------------------------------------------------------------

TEST_F(OutputRecorder, NetworkHalfRoundTrip)
{
    const u32 dwHandle = Login();
    auto pt = Patterned<TNetNetAdvancedCfg>();
    ASSERT_EQ(NET_OK, NET_GetNetAdvancedCfg(dwHandle, pt.get()));
    // Network and system settings share one path. The mask in the request says which half is
    // wanted, and this call asks for the network half only.
    EXPECT_EQ("<GetAdvancedCfgReq><NeedMask><NetParam>true</NetParam><SysParam>false</SysParam></NeedMask>"
              "</GetAdvancedCfgReq>",
              Flat(Request(Only(kAdvGet))));
    EXPECT_EQ(1u, pt->bUdpReTranEnable);
    EXPECT_EQ(24, pt->nCheckPoint3);
    EXPECT_EQ(100, pt->nOverdueDiscard);
    EXPECT_EQ(1u, pt->bZelqSup);
    EXPECT_EQ(50100, pt->nZelqEndPort);
    EXPECT_EQ(8, pt->nZelqBandwidthMax);
    // 0x3 means that both congestion types, band and rloss, are offered. The current one is a
    // single bit out of that mask.
    EXPECT_EQ(0x3u, pt->dwZelqCongeTypeCap);
    EXPECT_EQ(static_cast<u32>(NET_CONGETYPE_BAND), pt->dwZelqCongeType);
    EXPECT_EQ(0u, pt->bMrtcSup);
    EXPECT_EQ(0u, pt->dwMrtcCongeType);  // not offered: not read
    EXPECT_EQ(1u, pt->bMtuSup);
    EXPECT_EQ(1500, pt->nMtu);
    EXPECT_EQ(576, pt->nMtuMin);

    pt->nCheckPoint1 = 5;
    pt->bZelqEnable = 1;
    pt->dwZelqCongeType = NET_CONGETYPE_RLOSS;
    pt->nMtu = 1400;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetNetAdvancedCfg(dwHandle, *pt));
    nlohmann::json tReq = Only(kAdvSet);
    // A part is sent only if its support flag in the record is set: Zelq, ping and MTU are there,
    // while MrtcParam is missing because bMrtcSup was read as 0. Offers and limits such as nMtuMin
    // are not sent.
    EXPECT_EQ("<SetAdvancedCfgReq><NetParam><UdpReTranParam><Enable>true</Enable><CheckPoint1>5</CheckPoint1>"
              "<CheckPoint2>16</CheckPoint2><CheckPoint3>24</CheckPoint3><OverdueDiscard>100</OverdueDiscard>"
              "</UdpReTranParam><ZelqParam><Enable>true</Enable><PortRange><StartPort>50000</StartPort>"
              "<EndPort>50100</EndPort></PortRange><BandwidthRange><BandwidthMin>1</BandwidthMin>"
              "<BandwidthMax>8</BandwidthMax></BandwidthRange><CongeType>rloss</CongeType></ZelqParam>"
              "<PingParam><Disable>false</Disable></PingParam><Mtu>1400</Mtu></NetParam></SetAdvancedCfgReq>",
              Flat(Request(tReq)));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    ASSERT_EQ(NET_OK, NET_GetNetAdvancedCfg(dwHandle, pt.get()));
    EXPECT_EQ(5, pt->nCheckPoint1);
    EXPECT_EQ(1400, pt->nMtu);
    EXPECT_EQ(static_cast<u32>(NET_CONGETYPE_RLOSS), pt->dwZelqCongeType);

    // nothing offered: the retransmission part alone
    pt->bZelqSup = pt->bMrtcSup = pt->bPingSup = pt->bMtuSup = 0;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetNetAdvancedCfg(dwHandle, *pt));
    tReq = Only(kAdvSet);
    EXPECT_EQ("<SetAdvancedCfgReq><NetParam><UdpReTranParam><Enable>true</Enable><CheckPoint1>5</CheckPoint1>"
              "<CheckPoint2>16</CheckPoint2><CheckPoint3>24</CheckPoint3><OverdueDiscard>100</OverdueDiscard>"
              "</UdpReTranParam></NetParam></SetAdvancedCfgReq>",
              Flat(Request(tReq)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNetAdvancedCfg(dwHandle, nullptr));
}

TEST_F(OutputRecorder, NetworkHalfAnswers)
{
    const u32 dwHandle = Login();
    // The smallest retransmission part the rows use. Its missing CheckPoint2, CheckPoint3 and
    // OverdueDiscard are no failure, so each row's result depends on what is added to it.
    const std::string strUdp = "<UdpReTranParam><Enable>true</Enable><CheckPoint1>3</CheckPoint1></UdpReTranParam>";
    const std::string strZelqBody = "<Enable>true</Enable><PortRange><StartPort>1</StartPort><EndPort>2</EndPort>"
                                    "</PortRange><BandwidthRange><BandwidthMin>3</BandwidthMin></BandwidthRange>";
    // The root of the answer is spelled GetAdvanceCfgResp, without the "d" that the request has.
    // The getter insists on this spelling, and the last row checks that the other one fails.
    const auto Net = [](const std::string &strInner) {
        return std::string(kOutXml) + "<GetAdvanceCfgResp><NetParam>" + strInner + "</NetParam></GetAdvanceCfgResp>";
    };
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetNetAdvancedCfg &)> fnCheck;
    };
    const std::vector<TCase> vecCases = {
        {"Zelq not offered", Net(strUdp + "<ZelqParam support=\"false\">" + strZelqBody + "</ZelqParam>"), NET_OK,
         [](const TNetNetAdvancedCfg &t) {
             EXPECT_EQ(3, t.nCheckPoint1);
             // The answer has values for Zelq, but with support="false" they are not read. The
             // fields become 0 instead of 1 and 3, and the pattern is gone as well.
             EXPECT_EQ(0u, t.bZelqSup);
             EXPECT_EQ(0u, t.bZelqEnable);
             EXPECT_EQ(0, t.nZelqStartPort);
             EXPECT_EQ(0, t.nZelqBandwidthMin);
         }},
        {"Zelq offered, no CongeType", Net(strUdp + "<ZelqParam support=\"true\">" + strZelqBody + "</ZelqParam>"),
         NET_OK,
         [](const TNetNetAdvancedCfg &t) {
             // When Zelq is offered its values are read. CongeType and BandwidthMax may be
             // missing, but a missing PortRange is a failure, as a row further down shows.
             EXPECT_EQ(1u, t.bZelqEnable);
             EXPECT_EQ(2, t.nZelqEndPort);
             EXPECT_EQ(3, t.nZelqBandwidthMin);
         }},
        {"ping and MTU not offered", Net(strUdp + "<PingParam support=\"no\"><Disable>true</Disable></PingParam>"
                                                  "<Mtu support=\"false\">1000</Mtu>"),
         NET_OK,
         [](const TNetNetAdvancedCfg &t) {
             // The word "no" counts as not offered, just like "false". Disable is then ignored
             // although it says true, and so is the MTU of 1000. Leaving the support attribute out
             // altogether is an error instead.
             EXPECT_EQ(0u, t.bPingDisable);
             EXPECT_EQ(0, t.nMtu);
         }},
        {"Zelq without support", Net(strUdp + "<ZelqParam>" + strZelqBody + "</ZelqParam>"), ERR_NET_PARSE_FAILED,
         nullptr},
        {"Zelq without PortRange",
         Net(strUdp + "<ZelqParam support=\"true\"><BandwidthRange/></ZelqParam>"), ERR_NET_PARSE_FAILED, nullptr},
        {"CongeType without opt",
         Net(strUdp + "<MrtcParam support=\"true\"><CongeType>band</CongeType></MrtcParam>"), ERR_NET_PARSE_FAILED,
         nullptr},
        {"MTU without max", Net(strUdp + "<Mtu support=\"true\" min=\"1\">1000</Mtu>"), ERR_NET_PARSE_FAILED, nullptr},
        {"ping without support", Net(strUdp + "<PingParam/>"), ERR_NET_PARSE_FAILED, nullptr},
        {"no UdpReTranParam", Net(""), ERR_NET_PARSE_FAILED, nullptr},
        {"the request's spelling of the root",
         std::string(kOutXml) + "<GetAdvancedCfgResp><NetParam>" + strUdp + "</NetParam></GetAdvancedCfgResp>",
         ERR_NET_PARSE_FAILED, nullptr},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kAdvGet, c.strBody, "GetAdvancedCfgReq");
        auto pt = Patterned<TNetNetAdvancedCfg>();
        ASSERT_EQ(c.nRet, NET_GetNetAdvancedCfg(dwHandle, pt.get()));
        if (c.fnCheck) {
            c.fnCheck(*pt);
        }
    }
}

TEST_F(OutputRecorder, SystemHalfRoundTripAndAnswers)
{
    const u32 dwHandle = Login();
    auto pt = Patterned<TNetSysAdvancedCfg>();
    ASSERT_EQ(NET_OK, NET_GetSysAdvancedCfg(dwHandle, pt.get()));
    // The same path as for the network half, with the mask the other way round.
    EXPECT_EQ("<GetAdvancedCfgReq><NeedMask><NetParam>false</NetParam><SysParam>true</SysParam></NeedMask>"
              "</GetAdvancedCfgReq>",
              Flat(Request(Only(kAdvGet))));
    EXPECT_EQ(1u, pt->bDiskPreRec);
    EXPECT_EQ(1u, pt->bDoubleAudioSup);
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_PCMA | NET_AUDTYPE_ADPCM), pt->dwAudTypeCap);
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_PCMA), pt->dwAudType);
    // Four bits, one for each block size on offer. The current size is one of them.
    EXPECT_EQ(0xFu, pt->dwBlkSizeCap);
    EXPECT_EQ(static_cast<u32>(NET_BLKSIZE_256M), pt->dwBlkSize);
    EXPECT_EQ(60, pt->nPtzCtrlTimeMax);
    EXPECT_EQ(10, pt->nPtzCtrlTime);
    EXPECT_EQ(300, pt->nAlarmDelayTimeMax);
    EXPECT_EQ(0u, pt->bStreamExternHeadSup);

    pt->dwAudType = NET_AUDTYPE_PCMU;  // the recorder has no word for it
    pt->dwBlkSize = NET_BLKSIZE_1024M;
    pt->nAlarmDelayTime = 30;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetSysAdvancedCfg(dwHandle, *pt));
    const nlohmann::json tReq = Only(kAdvSet);
    // There is no AudType here: PCMU has no word, so the element is left out and the call still
    // succeeds. Offers, limits and support flags stay behind as in the network half.
    EXPECT_EQ("<SetAdvancedCfgReq><SysParam><DiskPreRec>true</DiskPreRec><ThirdEncSup>false</ThirdEncSup>"
              "<DoubleAudio>false</DoubleAudio><BlkSize>1024m</BlkSize><PtzCtrlTime>10</PtzCtrlTime>"
              "<AlarmDelayTime>30</AlarmDelayTime><StreamExternHeadEnable>false</StreamExternHeadEnable></SysParam>"
              "</SetAdvancedCfgReq>",
              Flat(Request(tReq)));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    ASSERT_EQ(NET_OK, NET_GetSysAdvancedCfg(dwHandle, pt.get()));
    EXPECT_EQ(static_cast<u32>(NET_BLKSIZE_1024M), pt->dwBlkSize);
    EXPECT_EQ(30, pt->nAlarmDelayTime);
    // The record itself holds the limit of 60, but the setter does not compare against it. The
    // value goes out and the recorder refuses it with 201.
    pt->nPtzCtrlTime = 61;  // above the recorder's limit
    EXPECT_EQ(201, NET_SetSysAdvancedCfg(dwHandle, *pt));

    const auto Sys = [](const std::string &strInner) {
        return std::string(kOutXml) + "<GetAdvanceCfgResp><SysParam>" + strInner + "</SysParam></GetAdvanceCfgResp>";
    };
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
    } atCases[] = {
        {"the least", Sys("<DoubleAudio>true</DoubleAudio><AudType opt=\"adpcm\">adpcm</AudType>"), NET_OK},
        {"no AudType opt", Sys("<DoubleAudio>true</DoubleAudio><AudType>adpcm</AudType>"), ERR_NET_PARSE_FAILED},
        {"no DoubleAudio", Sys("<AudType opt=\"adpcm\">adpcm</AudType>"), ERR_NET_PARSE_FAILED},
        {"no SysParam", std::string(kOutXml) + "<GetAdvanceCfgResp/>", ERR_NET_PARSE_FAILED},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kAdvGet, c.strBody, "GetAdvancedCfgReq");
        pt = Patterned<TNetSysAdvancedCfg>();
        ASSERT_EQ(c.nRet, NET_GetSysAdvancedCfg(dwHandle, pt.get()));
        if (c.nRet == NET_OK) {
            EXPECT_EQ(1u, pt->bDoubleAudio);
            // DoubleAudio has no support attribute in this answer. Its value is read as true while
            // the support flag stays 0, so the flag does not hold back the value here. Elements
            // that are absent give 0, not the pattern.
            EXPECT_EQ(0u, pt->bDoubleAudioSup);
            EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_ADPCM), pt->dwAudType);
            EXPECT_EQ(0u, pt->dwBlkSizeCap);
            EXPECT_EQ(0, pt->nPtzCtrlTimeMax);
        }
    }
}

TEST_F(OutputRecorder, CameraSessionChangesOnlyTheAudioFields)
{
    // The recorder is turned into a camera before the login, because the session is what decides
    // which way the settings are fetched.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Login();
    auto pt = Patterned<TNetSysAdvancedCfg>();
    // A copy of the untouched pattern, taken before the call, to compare with afterwards.
    const TNetSysAdvancedCfg tBefore = *pt;
    ASSERT_EQ(NET_OK, NET_GetSysAdvancedCfg(dwHandle, pt.get()));
    // The same function has to take another path for a camera: the recorder's settings path is not
    // used at all, and the audio encoder path is asked instead.
    EXPECT_TRUE(s_pRec->Requests(kAdvGet).empty());
    EXPECT_FALSE(s_pRec->Requests("/vxsapi/audio/enc/1").empty());
    EXPECT_NE(tBefore.dwAudType, pt->dwAudType);
    // The window of bytes that may change runs from dwAudType up to, but not including,
    // bBlkSizeSup. A field added between these two would be allowed to change as well, so the test
    // depends on the layout of the structure.
    const size_t nFrom = offsetof(TNetSysAdvancedCfg, dwAudType);
    const size_t nTo = offsetof(TNetSysAdvancedCfg, bBlkSizeSup);
    const unsigned char *pbyOld = reinterpret_cast<const unsigned char *>(&tBefore);
    const unsigned char *pbyNew = reinterpret_cast<const unsigned char *>(pt.get());
    // Compares byte by byte, so a write to any field outside the window shows up with its offset,
    // without the test having to know the field.
    for (size_t i = 0; i < sizeof(TNetSysAdvancedCfg); i++) {
        if (i < nFrom || i >= nTo) {
            EXPECT_EQ(pbyOld[i], pbyNew[i]) << "byte " << i;
        }
    }
}

// ---- notification events and geographic position ------------------------------------------------

TEST_F(OutputRecorder, NotificationEvents)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    auto pt = Patterned<TNetNvrNtyEventList>();
    ASSERT_EQ(NET_OK, NET_GetNvrNtyEvent(dwHandle, pt.get()));
    EXPECT_EQ("", Request(Only(kNtyGet)));
    ASSERT_EQ(6, pt->nEventNum);
    EXPECT_STREQ("MotionDetect", pt->aachEventType[0]);
    EXPECT_STREQ("IpConflict", pt->aachEventType[5]);
    // The entry after the last one is an empty string and not the pattern, so the list ends
    // cleanly for a caller who reads on.
    EXPECT_STREQ("", pt->aachEventType[6]);

    // As with the ports, the announced count and the entries are independent. Each type gets its
    // index appended: "E" gives E0, E1 and so on.
    const auto Events = [](int nNum, int nEntries, const std::string &strType) {
        std::string str = std::string(kOutXml) + "<GetNvrNotifyEvtResp><NotifyList num=\"" + std::to_string(nNum) + "\">";
        for (int i = 0; i < nEntries; i++) {
            str += "<Notify><Type>" + strType + std::to_string(i) + "</Type></Notify>";
        }
        return str + "</NotifyList></GetNvrNotifyEvtResp>";
    };
    // nNum is the count left in the record, and it is checked for failing rows too. With three
    // announced and two present the call fails but nEventNum is already 3, so after an error the
    // count does not say how many entries are valid.
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        int nNum;
    } atCases[] = {
        {"sixty", Events(60, 60, "E"), NET_OK, 50},
        {"three announced, two there", Events(3, 2, "E"), ERR_NET_PARSE_FAILED, 3},
        {"none announced", Events(0, 2, "E"), NET_OK, 0},
        {"over-long type", Events(1, 1, std::string(300, 't')), NET_OK, 1},
        {"no num", std::string(kOutXml) + "<GetNvrNotifyEvtResp><NotifyList/></GetNvrNotifyEvtResp>",
         ERR_NET_PARSE_FAILED, 0},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kNtyGet, c.strBody);
        pt = Patterned<TNetNvrNtyEventList>();
        ASSERT_EQ(c.nRet, NET_GetNvrNtyEvent(dwHandle, pt.get()));
        EXPECT_EQ(c.nNum, pt->nEventNum);
        if (c.nNum == 1) {
            // A type of 300 characters is cut to 95 and still ends in a null character; the
            // comparison reads the array as a C string and relies on that. Only the over-long row
            // has a count of 1.
            EXPECT_EQ(std::string(95, 't'), pt->aachEventType[0]);
        }
        if (c.nNum == 50) {
            // Of the sixty events fifty are kept. The one at index 49 is the last to fit and shows
            // that the first fifty were taken in order.
            EXPECT_STREQ("E49", pt->aachEventType[49]);
        }
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrNtyEvent(dwHandle, nullptr));
    const std::string strLog = cLog.Text();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNvrNtyEvent] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNvrNtyEvent] end, nRet=0, eventnum=6\n"));
    // The log gives the count as announced, 60, and not the 50 that were kept.
    EXPECT_THAT(strLog, HasSubstr("[GetNvrNotifyEvtResp] NotifyList num=60"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNvrNtyEvent] end, nRet=6003, eventnum=3\n"));
    // the refused call stopped before the exchange: begin lines are one more than end lines
    size_t nBegin = 0;
    size_t nEnd = 0;
    for (size_t n = strLog.find("[NET_GetNvrNtyEvent] begin"); n != std::string::npos;
         n = strLog.find("[NET_GetNvrNtyEvent] begin", n + 1)) {
        nBegin++;
    }
    for (size_t n = strLog.find("[NET_GetNvrNtyEvent] end"); n != std::string::npos;
         n = strLog.find("[NET_GetNvrNtyEvent] end", n + 1)) {
        nEnd++;
    }
    EXPECT_EQ(nEnd + 1, nBegin);
}

TEST_F(OutputRecorder, GeographicPositionRoundTrip)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    auto pt = Patterned<TNetGeographyPosCfg>();
    ASSERT_EQ(NET_OK, NET_GetGeographyPosCfg(dwHandle, pt.get()));
    EXPECT_EQ(0u, pt->bEnable);
    // "GPS&BD" holds "GPS" and "BD": each offered word counts whole
    EXPECT_EQ(static_cast<u32>(NET_LOCMODE_GPS | NET_LOCMODE_BD | NET_LOCMODE_GPS_BD), pt->dwLocModeCap);
    EXPECT_EQ(static_cast<u32>(NET_LOCMODE_GPS), pt->dwLocMode);
    EXPECT_EQ(1u, pt->bEnhanceAgpsSup);
    EXPECT_EQ(1u, pt->bGeneralSup);
    EXPECT_EQ(1u, pt->bNtyIpcSup);
    // Asserted before the second entry is used below, both for reading and later as the count that
    // the setter sends.
    ASSERT_EQ(2, pt->nPubSecUploadNum);
    EXPECT_EQ(2, pt->atPubSecUpload[1].nId);
    EXPECT_EQ(1u, pt->atPubSecUpload[1].bEnable);

    pt->bEnable = 1;
    pt->dwLocMode = NET_LOCMODE_GPS_BD;
    pt->bNtyIpc = 1;
    pt->atPubSecUpload[0].bEnable = 1;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetGeographyPosCfg(dwHandle, *pt));
    const nlohmann::json tReq = Only(kGeoSet);
    // The ampersand in GPS&BD has to be escaped in the XML. The uploads go out with the ids that
    // were read from the recorder, and the support flags are not sent.
    EXPECT_EQ("<SetGeographyPosCfgReq><Enable>true</Enable><LocMode>GPS&amp;BD</LocMode><EnhanceAgps>false</EnhanceAgps>"
              "<General><NtyIpc>true</NtyIpc><PubSecUploadList num=\"2\"><PubSecUpload id=\"1\"><Enable>true</Enable>"
              "</PubSecUpload><PubSecUpload id=\"2\"><Enable>true</Enable></PubSecUpload></PubSecUploadList></General>"
              "</SetGeographyPosCfgReq>",
              Flat(Request(tReq)));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    ASSERT_EQ(NET_OK, NET_GetGeographyPosCfg(dwHandle, pt.get()));
    EXPECT_EQ(static_cast<u32>(NET_LOCMODE_GPS_BD), pt->dwLocMode);
    EXPECT_EQ(1u, pt->atPubSecUpload[0].bEnable);

    // more uploads than the record holds never reach the recorder
    ASSERT_TRUE(s_pRec->ClearLog());
    // The record has room for four uploads. The setter refuses a larger count instead of cutting
    // it as the getter does, because it would otherwise read past the array.
    pt->nPubSecUploadNum = 5;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetGeographyPosCfg(dwHandle, *pt));
    EXPECT_TRUE(s_pRec->Requests().empty());
    const std::string strLog = cLog.Text();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetGeographyPosCfg] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetGeographyPosCfg] end, nRet=0, bEnable=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetGeographyPosCfg] end, nRet=0, bEnable=1\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetGeographyPosCfg] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    // The setter writes a begin line but no end line. The check covers the whole test, so this
    // holds for the successful call as well as for the refused one.
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_SetGeographyPosCfg] end")));
}

TEST_F(OutputRecorder, GeographicPositionAnswers)
{
    const u32 dwHandle = Login();
    const auto Geo = [](const std::string &strMode, const std::string &strAgps, const std::string &strGeneral) {
        return std::string(kOutXml) + "<GetGeographyPosCfgResp><Enable>true</Enable>" + strMode + strAgps +
               strGeneral + "</GetGeographyPosCfgResp>";
    };
    // GOLNASS is the spelling the getter reads as NET_LOCMODE_GLONASS, so it has to stay as it is.
    // It is also not in the offer, which shows that the current mode is decoded without looking at
    // opt.
    const std::string strMode = "<LocMode opt=\"GPS,GPS&amp;BD\">GOLNASS</LocMode>";
    const std::string strAgps = "<EnhanceAgps support=\"false\">true</EnhanceAgps>";
    // Support is false for both elements while NtyIpc itself says true. Unlike the network half,
    // this getter has to read the value all the same.
    const auto General = [](const std::string &strList) {
        return "<General support=\"false\"><NtyIpc support=\"false\">true</NtyIpc>" + strList + "</General>";
    };
    const auto Uploads = [](int nNum, int nEntries) {
        std::string str = "<PubSecUploadList num=\"" + std::to_string(nNum) + "\">";
        for (int i = 0; i < nEntries; i++) {
            // Ids start at 10 so that they cannot be mistaken for a position: the second upload
            // has to come back as 11.
            str += "<PubSecUpload id=\"" + std::to_string(10 + i) + "\"><Enable>true</Enable></PubSecUpload>";
        }
        return str + "</PubSecUploadList>";
    };
    // nNum is the upload count expected even after a failure. It is 0 where no count was read, and
    // the announced number where the failure lies in the entries: 3 with one entry short, 1 with
    // an id missing.
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        int nNum;
    } atCases[] = {
        {"modes, flags read whatever the support says", Geo(strMode, strAgps, General(Uploads(2, 2))), NET_OK, 2},
        {"six uploads", Geo(strMode, strAgps, General(Uploads(6, 6))), NET_OK, 4},
        {"three announced, two there", Geo(strMode, strAgps, General(Uploads(3, 2))), ERR_NET_PARSE_FAILED, 3},
        {"no opt", Geo("<LocMode>GPS</LocMode>", strAgps, General(Uploads(0, 0))), ERR_NET_PARSE_FAILED, 0},
        {"no EnhanceAgps support", Geo(strMode, "<EnhanceAgps>true</EnhanceAgps>", General(Uploads(0, 0))),
         ERR_NET_PARSE_FAILED, 0},
        {"no NtyIpc", Geo(strMode, strAgps, "<General support=\"true\">" + Uploads(0, 0) + "</General>"),
         ERR_NET_PARSE_FAILED, 0},
        {"no num", Geo(strMode, strAgps, General("<PubSecUploadList/>")), ERR_NET_PARSE_FAILED, 0},
        {"no id",
         Geo(strMode, strAgps, General("<PubSecUploadList num=\"1\"><PubSecUpload/></PubSecUploadList>")),
         ERR_NET_PARSE_FAILED, 1},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kGeoGet, c.strBody);
        auto pt = Patterned<TNetGeographyPosCfg>();
        ASSERT_EQ(c.nRet, NET_GetGeographyPosCfg(dwHandle, pt.get()));
        EXPECT_EQ(c.nNum, pt->nPubSecUploadNum);
        if (c.nRet == NET_OK) {
            // The offer names GPS and GPS&BD but not BD alone, so the BD bit has to stay clear
            // although the letters occur in the text. The zero channel's search for words would
            // have set it.
            EXPECT_EQ(static_cast<u32>(NET_LOCMODE_GPS | NET_LOCMODE_GPS_BD), pt->dwLocModeCap);
            EXPECT_EQ(static_cast<u32>(NET_LOCMODE_GLONASS), pt->dwLocMode);
            EXPECT_EQ(0u, pt->bEnhanceAgpsSup);
            EXPECT_EQ(1u, pt->bEnhanceAgps);
            EXPECT_EQ(1u, pt->bNtyIpc);
            // Both rows that succeed have at least two uploads, so this index is filled in each of
            // them. A successful row with fewer would need its own check.
            EXPECT_EQ(11, pt->atPubSecUpload[1].nId);
        }
    }
}

}  // namespace
