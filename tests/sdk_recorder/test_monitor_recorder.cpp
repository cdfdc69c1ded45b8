// The recorder's own monitors through NET_ against the demo recorder: the calls without a login (address
// checks, bare heads, plain forms, IPv6, HTTPS, one redirect), layouts kept by the recorder from a Set to
// the next Get, stream bindings with their result rules, window exchange and picture-in-picture; every
// body through xmllint.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "module32log.h"
#include "netsdk.h"
#include "netsdkmonitor.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// The request paths double as keys. Only and Requests look them up in the recorder's log, while
// Answer and Misbehave use them to script a reply. The last two segments are the port type and its
// number, so NET_OUTPUT_VGA becomes VGA/1 and NET_OUTPUT_HDMI2 becomes HDMI/2.
const char kCapPath[] = "/nvrcgi/echo/Capability";
const char kVgaLayoutGet[] = "/nvrcgi/echo/Layout/Get/VGA/1";
const char kVgaLayoutSet[] = "/nvrcgi/echo/Layout/Set/VGA/1";
const char kBindVga[] = "/nvrcgi/echo/RealStream/Start/VGA/1";
const char kStopVga[] = "/nvrcgi/echo/RealStream/Stop/VGA/1";
// The exchange path names no output. Its port type and port number travel in the request body, so
// an output without a port can still be sent.
const char kExchange[] = "/nvrcgi/echo/RealStream/ExChange";

// Presets every byte, 0x5A by default, so that a field the call leaves alone reads 0x5A5A5A5A and
// cannot pass for a plausible zero. A test that expects 0 or an empty text in such a record
// therefore proves that the call wrote it. T must be a plain record, since memset overwrites the
// whole object.
template <class T>
std::unique_ptr<T> Filled(int nByte = 0x5A)
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), nByte, sizeof(T));
    return p;
}

// A request without a session: no credential, and for the queries no body either.
void ExpectNoSession(const nlohmann::json &tReq, bool bHeadOnly)
{
    // The recorder's own verdict on the credential must be "none", and the body must hold no
    // session block. The two checks cover both places where a session could travel, the headers
    // and the document.
    EXPECT_EQ("none", tReq["auth"]["result"]) << tReq.dump();
    EXPECT_EQ(std::string::npos, LoggedBody(tReq).find("authenticationinfo"));
    // For a query the Content-Length header has to read 0 and the logged body has to be empty. A
    // call that does send a document is held to well-formed XML instead.
    if (bHeadOnly) {
        EXPECT_EQ("0", LoggedHeader(tReq, "Content-Length"));
        EXPECT_EQ("", LoggedBody(tReq));
    } else {
        EXPECT_TRUE(WellFormed(LoggedBody(tReq))) << LoggedBody(tReq);
    }
}

// Builds a layout in which all NET_FRAME_MAX_WINDOW_NUM windows are filled, whatever wNum says, so
// the sender itself has to stop at wWindowNum. Window ids are the index plus one and the odd ids
// are enabled: index 0 gives id 1 enabled, index 1 gives id 2 disabled. nValue goes into all four
// numbers of each rectangle.
std::unique_ptr<TNetFrameStyle> Layout(s32 eStyle, u16 wNum, s32 nValue = 0)
{
    std::unique_ptr<TNetFrameStyle> p = Filled<TNetFrameStyle>(0);
    p->bWriteToCfg = 1;
    // A negative start shows that the sign survives the round trip. StartY and the layout height
    // stay 0 and are still expected in the request as 0, so zero does not mean "leave out" for
    // them.
    p->nLayoutStartX = -7;
    p->nLayoutWidth = 1920;
    p->eLayoutStyle = eStyle;
    p->wWindowNum = wNum;
    for (u16 i = 0; i < NET_FRAME_MAX_WINDOW_NUM; ++i) {
        TNetFrameWindow &w = p->atWindow[i];
        w.wId = static_cast<u16>(i + 1);
        w.bEnable = i % 2 == 0 ? 1 : 0;
        w.nX = w.nY = w.nWidth = w.nHeight = nValue;
    }
    return p;
}

// Fills every entry the list has room for, while wBindNum takes wNum unchecked; that is how a
// count of 0 or 129 can be offered without writing past the array. Channels wrap within 1 to 16:
// with nFirstChn 3, index 0 gives channel 3, and index 127 gives (2 + 127) % 16 + 1 = 2. bNotSave
// alternates, starting with 0.
TNetBindList BindList(u16 wNum, s32 nFirstChn = 1)
{
    TNetBindList t;
    memset(&t, 0, sizeof(t));
    t.wBindNum = wNum;
    for (u16 i = 0; i < NET_MAX_BIND_NUM; ++i) {
        t.atBindItem[i].wGridId = static_cast<u16>(i + 1);
        t.atBindItem[i].nChnId = (nFirstChn - 1 + i) % 16 + 1;
        t.atBindItem[i].bNotSave = i % 2;
    }
    return t;
}

// Checks for "nothing sent" look at the recorder's whole log, not at one path. A test that has
// already made a successful call must therefore use ClearLog first, or the earlier request makes
// the check fail.
class MonitorRecorder : public CSdkCallSuite {
protected:
    static TConnectParm V4() { return Target(); }
    // The calls that refuse an address or argument send nothing at all.
    void ExpectNothingSent() { EXPECT_TRUE(s_pRec->Requests().empty()); }
};

TEST_F(MonitorRecorder, AddressesAndArgumentsThatNameNothingSendNothing)
{
    // Each of the three targets starts from a good one and has a single field changed, so a
    // refusal can only come from that field: the version switched to IPv6, the IPv4 address set to
    // zero, or a version number the calls do not accept.
    TConnectParm tV6Zero = V4();
    tV6Zero.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    TConnectParm tZero = V4();
    tZero.tIpAddr.dwIPv4 = 0;
    TConnectParm tOther = V4();
    tOther.tIpAddr.eIpVersion = 2;
    auto pCap = Filled<TNetFrameCap>();
    auto pStyle = Filled<TNetFrameStyle>();
    auto pList = Filled<TNetBindList>();
    auto pSet = Layout(4, 4);
    for (const TConnectParm &t : {tV6Zero, tZero, tOther}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetFrameCapEx(t, pCap.get()));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_MonitorInitEx(t));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetFrameStyleEx(t, NET_OUTPUT_VGA, pStyle.get()));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetFrameStyleEx(t, NET_OUTPUT_VGA, *pSet));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetBindListEx(t, NET_OUTPUT_VGA, pList.get()));
    }
    // Here the target is good and only the output pointer is null, so the pointer check has to
    // come before any connection is made.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetFrameCapEx(V4(), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetFrameStyleEx(V4(), NET_OUTPUT_VGA, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetBindListEx(V4(), NET_OUTPUT_VGA, nullptr));
    // The older forms take the address and port in network byte order, hence htonl and htons. The
    // literal 4 is the value of NET_OUTPUT_VGA, as the eOutputType=4 log lines further down show.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetBindList(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), 4, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetFrameCap(0, htons(s_pRec->Port()), pCap.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_MonitorInit(0, htons(s_pRec->Port())));
    // outputs without a path
    for (int eOutput : {0, 3, 8, NET_OUTPUT_BT1120}) {
        // The target and pSet's four windows are good here, which leaves the output number as the
        // only ground for refusal.
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetFrameStyleEx(V4(), eOutput, pStyle.get())) << eOutput;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetFrameStyleEx(V4(), eOutput, *pSet)) << eOutput;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetBindListEx(V4(), eOutput, pList.get())) << eOutput;
    }
    // a layout of more windows than the record holds
    pSet->wWindowNum = NET_FRAME_MAX_WINDOW_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetFrameStyleEx(V4(), NET_OUTPUT_VGA, *pSet));
    ExpectNothingSent();
    // The capability record still holds its preset bytes after all the refusals: a call that
    // rejects its arguments does not clear the caller's record first.
    EXPECT_EQ(0x5A5A5A5Au, pCap->dwEchoPortType);
}

// Covers the two address forms of the capability and initialisation calls, with the record filled
// from the recorder's default state, from a changed state and from a scripted answer that lacks an
// element.
TEST_F(MonitorRecorder, CapabilityAndInitialisationWithoutALogin)
{
    CModule32File cLog;
    auto pCap = Filled<TNetFrameCap>();
    ASSERT_EQ(NET_OK, NET_GetFrameCapEx(V4(), pCap.get()));
    // The port types are joined into one bit mask. The default recorder offers two HDMI outputs,
    // so both HDMI bits are set; with "hdmi" at 1 further down, only the first remains.
    EXPECT_EQ(static_cast<u32>(NET_OUTPUT_HDMI1 | NET_OUTPUT_HDMI2 | NET_OUTPUT_VGA | NET_OUTPUT_CVBS), pCap->dwEchoPortType);
    EXPECT_EQ(64, pCap->nMaxWinNum);
    EXPECT_STREQ("1,2_T,4,9,16,1_PIP", pCap->achLayoutStyle);
    ExpectNoSession(Only(kCapPath), true);

    // what the recorder offers is what the call reads: one HDMI output, a long layout list
    const std::string strLong(80, '4');
    ASSERT_TRUE(s_pRec->SetState({{"monitor", {{"cap", {{"opt", "HDMI,VGA"}, {"hdmi", 1}, {"layouts", strLong}}}}}}));
    ASSERT_EQ(NET_OK, NET_GetFrameCap(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), pCap.get()));
    EXPECT_EQ(static_cast<u32>(NET_OUTPUT_HDMI1 | NET_OUTPUT_VGA), pCap->dwEchoPortType);
    // Of the 80 characters offered, 63 arrive and the text still ends properly, so an overlong
    // list is cut and does not make the call fail.
    EXPECT_EQ(strLong.substr(0, 63), pCap->achLayoutStyle);

    // The capability requests are dropped from the log here, though the recorder's state is kept.
    // Both forms of the initialisation call must then show up as exactly two requests, and the
    // recorder's own counter must agree.
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_MonitorInitEx(V4()));
    EXPECT_EQ(NET_OK, NET_MonitorInit(htonl(INADDR_LOOPBACK), htons(s_pRec->Port())));
    const std::vector<nlohmann::json> vecInits = s_pRec->Requests("/nvrcgi/echo/Init");
    ASSERT_EQ(2u, vecInits.size());
    for (const nlohmann::json &t : vecInits) {
        ExpectNoSession(t, true);
        EXPECT_FALSE(t["tls"].get<bool>());
    }
    EXPECT_EQ(2, s_pRec->GetState()["monitor"]["inits"]);

    // the recorder's answer without MaxWinNum: the record is cleared and the answer refused
    Answer(kCapPath, "<?xml version=\"1.0\"?>\n<CapabilityResp><EchoPortType opt=\"VGA\"/><LayoutStyle opt=\"4\"/></CapabilityResp>\n");
    // The record holds good values from the call before, so it is filled again; otherwise the
    // zeros expected below could not be told from leftovers.
    memset(pCap.get(), 0x5A, sizeof(*pCap));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetFrameCapEx(V4(), pCap.get()));
    // The answer is read in order and the parts before the gap stay in the record. The port type
    // is filled in, MaxWinNum is missing and reads 0, and the layout list stays empty although the
    // answer carries "4". On ERR_NET_PARSE_FAILED a caller therefore holds a partly filled record.
    EXPECT_EQ(static_cast<u32>(NET_OUTPUT_VGA), pCap->dwEchoPortType);
    EXPECT_EQ(0, pCap->nMaxWinNum);
    EXPECT_STREQ("", pCap->achLayoutStyle);

    const std::string strLog = cLog.Text();
    // The Ex form logs no address, while the older form logs dwNvrIp and wPort as the raw numbers
    // it was given, in network byte order. On a little-endian machine loopback thus appears as
    // 16777343. 6003 belongs to the last call, the only NET_GetFrameCapEx here that failed.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetFrameCapEx] begin\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetFrameCapEx] end, nRet=6003\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetFrameCap] begin, dwNvrIp=" + std::to_string(htonl(INADDR_LOOPBACK)) +
                                  ", wPort=" + std::to_string(htons(s_pRec->Port())) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_MonitorInitEx] end, nRet=0\n"));
}

TEST_F(MonitorRecorder, OverTlsAndIpv6)
{
    auto pCap = Filled<TNetFrameCap>();
    // The same query over HTTPS still carries neither credential nor body; the log's "tls" flag is
    // what proves that the connection was encrypted.
    ASSERT_EQ(NET_OK, NET_GetFrameCapEx(Target(true), pCap.get()));
    EXPECT_EQ(64, pCap->nMaxWinNum);
    const nlohmann::json tReq = Only(kCapPath);
    EXPECT_TRUE(tReq["tls"].get<bool>());
    ExpectNoSession(tReq, true);

    // A second recorder listens on the IPv6 loopback with its own log and state, so the checks
    // below ask pV6 and not s_pRec. The ASSERT on the pointer has to come before its port is read.
    std::unique_ptr<CRecSim> pV6 = StartRecorderAt("::1");
    ASSERT_TRUE(pV6);
    TConnectParm t{};
    // The version field decides which address member counts. The port is in network byte order,
    // and inet_pton writes the 16 address bytes in that order too, returning 1 only for a text it
    // could parse.
    t.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    t.tIpAddr.wPort = htons(pV6->Port());
    ASSERT_EQ(1, inet_pton(AF_INET6, "::1", t.tIpAddr.abyIPv6));
    auto pStyle = Filled<TNetFrameStyle>();
    ASSERT_EQ(NET_OK, NET_GetFrameStyleEx(t, NET_OUTPUT_HDMI2, pStyle.get()));
    // This recorder was never given a layout, so the values are its default: style 4 with four
    // windows. They replace the 0x5A preset.
    EXPECT_EQ(4, pStyle->eLayoutStyle);
    EXPECT_EQ(4, pStyle->wWindowNum);
    ASSERT_EQ(1u, pV6->Requests("/nvrcgi/echo/Layout/Get/HDMI/2").size());
    ExpectNoSession(pV6->Requests()[0], true);
}

TEST_F(MonitorRecorder, LayoutsAreKeptFromSetToGet)
{
    CModule32File cLog;
    // a small layout sent as written, without a session block
    auto pSet = Layout(0, 2, -3);
    // Style 0 has no word, so the expected text below has no LayoutStyle element at all. Only two
    // windows appear in it although Layout filled every entry.
    ASSERT_EQ(NET_OK, NET_SetFrameStyleEx(V4(), NET_OUTPUT_VGA, *pSet));
    const nlohmann::json tReq = Only(kVgaLayoutSet);
    ExpectNoSession(tReq, false);
    // The comparison ends with the closing contentroot tag; whatever follows it in the logged body
    // is left out of the check.
    EXPECT_EQ("<contentroot><EchoLayoutReq>\n\t<WriteToCfg>true</WriteToCfg>\n\t<StreamAll>false</StreamAll>\n"
              "\t<NoDestroyDec>false</NoDestroyDec>\n\t<LayoutStartX>-7</LayoutStartX>\n\t<LayoutStartY>0</LayoutStartY>\n"
              "\t<LayoutWidth>1920</LayoutWidth>\n\t<LayoutHeight>0</LayoutHeight>\n\t<WindowList num=\"2\">\n"
              "\t\t<Window id=\"1\">\n\t\t\t<Enable>true</Enable>\n\t\t\t<X>-3</X>\n\t\t\t<Y>-3</Y>\n\t\t\t<Width>-3</Width>\n"
              "\t\t\t<Height>-3</Height>\n\t\t</Window>\n\t\t<Window id=\"2\">\n\t\t\t<Enable>false</Enable>\n\t\t\t<X>-3</X>\n"
              "\t\t\t<Y>-3</Y>\n\t\t\t<Width>-3</Width>\n\t\t\t<Height>-3</Height>\n\t\t</Window>\n\t</WindowList>\n"
              "</EchoLayoutReq>\n</contentroot>",
              LoggedBody(tReq).substr(0, LoggedBody(tReq).rfind("</contentroot>") + strlen("</contentroot>")));

    // The rows run in order against one recorder, and the order matters: the row with style 0
    // expects the style that the row before it left behind. eSet and eGet differ where the kept
    // word has no style on reading: 12 is sent and kept as "12", yet Get reports 4.
    struct {
        s32 eSet;
        u16 wNum;
        const char *pszWord;  // as the recorder keeps it, null: no element sent
        s32 eGet;
    } const atCases[] = {
        {NET_LAYOUT_1_PIP, 1, "1_PIP", NET_LAYOUT_1_PIP},
        {12, 12, "12", 4},
        {2, 2, "2_T", 2},
        {NET_LAYOUT_3_HORIZONTAL, 3, "3_horizontal", NET_LAYOUT_3_HORIZONTAL},
        {0, 0, nullptr, NET_LAYOUT_3_HORIZONTAL},  // no style sent: the recorder keeps the last one
        {16, NET_FRAME_MAX_WINDOW_NUM, "16", 16},
    };
    for (const auto &c : atCases) {
        ASSERT_TRUE(s_pRec->ClearLog());
        auto p = Layout(c.eSet, c.wNum);
        ASSERT_EQ(NET_OK, NET_SetFrameStyle(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), NET_OUTPUT_VGA, *p)) << c.eSet;
        const std::string strBody = LoggedBody(Only(kVgaLayoutSet));
        EXPECT_TRUE(WellFormed(strBody)) << c.eSet;
        // With no word, the first search looks for an empty LayoutStyle element, which must be
        // absent. The second looks for the bare name, so an element in some other form would be
        // noticed too.
        EXPECT_EQ(c.pszWord != nullptr, strBody.find("<LayoutStyle>" + std::string(c.pszWord ? c.pszWord : "") + "</LayoutStyle>") !=
                                            std::string::npos) << c.eSet;
        EXPECT_EQ(c.pszWord != nullptr, strBody.find("LayoutStyle") != std::string::npos) << c.eSet;
        // The search text stops before the closing bracket, so it matches whether a list of zero
        // windows is written as an open tag or closed in itself.
        EXPECT_NE(std::string::npos, strBody.find("<WindowList num=\"" + std::to_string(c.wNum) + "\"")) << c.eSet;
        auto pGet = Filled<TNetFrameStyle>();
        ASSERT_EQ(NET_OK, NET_GetFrameStyleEx(V4(), NET_OUTPUT_VGA, pGet.get())) << c.eSet;
        EXPECT_EQ(c.eGet, pGet->eLayoutStyle) << c.eSet;
        EXPECT_EQ(c.wNum, pGet->wWindowNum) << c.eSet;
        // Only the last window is checked. Layout gave it the id wNum and enabled it when that id
        // is odd: for 3 windows the last is id 3 and enabled, for 256 it is id 256 and not. With
        // no windows the index would be -1, so that row is skipped.
        if (c.wNum > 0) {
            EXPECT_EQ(c.wNum, pGet->atWindow[c.wNum - 1].wId) << c.eSet;
            EXPECT_EQ(c.wNum % 2, pGet->atWindow[c.wNum - 1].bEnable) << c.eSet;
        }
    }
    // other outputs keep their own layouts
    auto pHdmi = Filled<TNetFrameStyle>();
    // The calls above set VGA alone, with a start of -7. HDMI 1 must still show four windows and a
    // start of 0, which proves that layouts are stored per output.
    ASSERT_EQ(NET_OK, NET_GetFrameStyleEx(V4(), NET_OUTPUT_HDMI1, pHdmi.get()));
    EXPECT_EQ(4, pHdmi->wWindowNum);
    EXPECT_EQ(0, pHdmi->nLayoutStartX);

    // 256 windows of the widest numbers do not fit the request
    ASSERT_TRUE(s_pRec->ClearLog());
    // INT32_MIN prints as 11 characters, which makes a window about 163 characters long. 256 of
    // them need about 41,700, more than the buffer's 40,960. The row above with 256 windows and
    // zeros takes 40 fewer characters per window, about 31,500 in all, and fits.
    auto pWide = Layout(64, NET_FRAME_MAX_WINDOW_NUM, INT32_MIN);
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_SetFrameStyleEx(V4(), NET_OUTPUT_VGA, *pWide));
    ExpectNothingSent();
    const std::string strLog = cLog.Text();
    // The text builder logs under NET_SetFrameStyle even though the failing call was the Ex form;
    // the begin line of the Ex form carries its own name. Anyone searching the log by call name
    // has to know both.
    EXPECT_THAT(strLog, HasSubstr("[BuildXml-NET_SetFrameStyle] pszXmlOut too small, nBufLen=40960\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetFrameStyle] begin, dwNvrIp=" + std::to_string(htonl(INADDR_LOOPBACK)) +
                                  ", wPort=" + std::to_string(htons(s_pRec->Port())) + ", eOutputType=4\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetFrameStyleEx] begin, eOutputType=4\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetFrameStyleEx] end, nRet=0\n"));
}

TEST_F(MonitorRecorder, OneRedirectPerCall)
{
    std::unique_ptr<CRecSim> pFirst = StartRecorderAt("127.0.0.2");
    std::unique_ptr<CRecSim> pSecond = StartRecorderAt("127.0.0.2");
    ASSERT_TRUE(pFirst && pSecond);
    // The location names a host on which neither recorder listens, with pSecond's port. The second
    // post still arrives at pSecond, so the call takes the port and path from the location and
    // stays with the host it was given.
    const std::string strTo = "http://192.0.2.7:" + std::to_string(pSecond->Port()) + kVgaLayoutSet;
    ASSERT_NE(0, pFirst->Misbehave(kVgaLayoutSet, "redirect", {{"location", strTo}, {"times", 1}}));
    auto pSet = Layout(9, 9);
    ASSERT_EQ(NET_OK, NET_SetFrameStyleEx(LoopTarget(pFirst->Port(), false, "127.0.0.2"), NET_OUTPUT_VGA, *pSet));
    const std::vector<nlohmann::json> vecHere = pFirst->Requests(kVgaLayoutSet);
    const std::vector<nlohmann::json> vecThere = pSecond->Requests(kVgaLayoutSet);
    ASSERT_EQ(1u, vecHere.size());
    ASSERT_EQ(1u, vecThere.size());
    // the request is written anew for the second post: the same document
    EXPECT_EQ(LoggedBody(vecHere[0]), LoggedBody(vecThere[0]));
    ExpectNoSession(vecThere[0], false);
    EXPECT_EQ(9, pSecond->GetState()["monitor"]["layouts"]["VGA/1"]["windows"].size());
    // The nested defaults let the check hold in both cases: if the first recorder has no VGA
    // layout in its state, "4" is assumed, and if it has one, its style must still be "4". Either
    // way the redirected layout was not stored there.
    EXPECT_EQ("4", pFirst->GetState().value("monitor", nlohmann::json::object()).value(
                       "layouts", nlohmann::json::object()).value("VGA/1", nlohmann::json{{"style", "4"}})["style"]);

    // a second redirect is the call's result
    const std::string strCapTo = "http://192.0.2.7:" + std::to_string(pSecond->Port()) + kCapPath;
    // Both recorders redirect once to the same place. The call follows the first redirect and
    // returns the second as its result, the plain HTTP status 302. The counts of one request each
    // show that no third request went out.
    ASSERT_NE(0, pFirst->Misbehave(kCapPath, "redirect", {{"location", strCapTo}, {"times", 1}}));
    ASSERT_NE(0, pSecond->Misbehave(kCapPath, "redirect", {{"location", strCapTo}, {"times", 1}}));
    auto pCap = Filled<TNetFrameCap>();
    EXPECT_EQ(302, NET_GetFrameCapEx(LoopTarget(pFirst->Port(), false, "127.0.0.2"), pCap.get()));
    EXPECT_EQ(1u, pFirst->Requests(kCapPath).size());
    EXPECT_EQ(1u, pSecond->Requests(kCapPath).size());
}

TEST_F(MonitorRecorder, BindingsAndTheirResults)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    // counts outside 1..128 are refused before the handle is looked at
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_Bind(0xDEAD, NET_OUTPUT_VGA, BindList(0)));
    // 0xDEAD is no valid handle, yet the count is what gets refused. The same handle with a count
    // of 1 gives ERR_NET_INVALID_HANDLE below, which fixes the order of the checks.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_Bind(0xDEAD, NET_OUTPUT_VGA, BindList(129)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_Bind(dwHandle, 8, BindList(1)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UnbindEx(dwHandle, NET_OUTPUT_VGA, BindList(129)));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_Bind(0xDEAD, NET_OUTPUT_VGA, BindList(1)));
    ExpectNothingSent();

    // A full list starting at channel 3: window 1 shows 3, window 5 shows 7 and window 6 shows 8.
    // The stops further down rely on these pairs.
    ASSERT_EQ(NET_OK, NET_Bind(dwHandle, NET_OUTPUT_VGA, BindList(NET_MAX_BIND_NUM, 3)));
    const std::string strBody = LoggedBody(Only(kBindVga));
    EXPECT_TRUE(WellFormed(strBody));
    EXPECT_EQ("128\n", RunWithInput("xmllint --xpath 'count(//WindowDecParam)' - 2>/dev/null", strBody));
    EXPECT_THAT(LoggedRequest(Only(kBindVga)),
                HasSubstr("<StartParamReq>\n\t<WindowDecParamList num=\"128\">\n\t\t<WindowDecParam id=\"1\">\n"
                          "\t\t\t<NvrChnID>3</NvrChnID>\n\t\t\t<NotSave>false</NotSave>\n\t\t</WindowDecParam>\n"
                          "\t\t<WindowDecParam id=\"2\">\n\t\t\t<NvrChnID>4</NvrChnID>\n\t\t\t<NotSave>true</NotSave>\n"));
    auto pList = Filled<TNetBindList>();
    ASSERT_EQ(NET_OK, NET_GetBindListEx(V4(), NET_OUTPUT_VGA, pList.get()));
    EXPECT_EQ(NET_MAX_BIND_NUM, pList->wBindNum);
    EXPECT_EQ(128, pList->atBindItem[127].wGridId);
    // The last window's channel follows BindList's formula: 129 % 16 is 1, plus 1 gives channel 2.
    EXPECT_EQ((2 + 127) % 16 + 1, pList->atBindItem[127].nChnId);
    // Entry 1 was sent with NotSave true but reads back 0. The field has lost its 0x5A preset, so
    // the call cleared it, and a caller cannot learn the flag from this list.
    EXPECT_EQ(0u, pList->atBindItem[1].bNotSave);

    // the recorder's refusal of a channel it lacks is reported, its other service codes are not
    TNetBindList tUnknown = BindList(1);
    tUnknown.atBindItem[0].nChnId = 99;
    EXPECT_EQ(ERR_NET_MPU_BIND_FAILED, NET_Bind(dwHandle, NET_OUTPUT_HDMI1, tUnknown));
    // Code 1601 from the recorder is swallowed and the bind counts as done, whereas 201 comes back
    // unchanged. Each misbehaviour is scripted for one request, so it has to be set again before
    // every call it should affect.
    ASSERT_NE(0, s_pRec->Misbehave(kBindVga, "statuscode", {{"code", 1601}, {"times", 1}}));
    EXPECT_EQ(NET_OK, NET_Bind(dwHandle, NET_OUTPUT_VGA, BindList(1)));
    ASSERT_NE(0, s_pRec->Misbehave(kBindVga, "statuscode", {{"code", 201}, {"times", 1}}));
    EXPECT_EQ(201, NET_Bind(dwHandle, NET_OUTPUT_VGA, BindList(1)));

    // stopping: a window that shows nothing is the recorder's refusal; 1609 is not the stop's
    EXPECT_EQ(ERR_NET_MPU_UNBIND_FAILED, NET_Unbind(dwHandle, NET_OUTPUT_CVBS, 5, 1, 0));
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_Unbind(dwHandle, NET_OUTPUT_VGA, 5, 7, 1));
    EXPECT_EQ("<StopParamReq>\n\t<WindowDecParamList num=\"1\">\n\t\t<WindowDecParam id=\"5\">\n\t\t\t<NvrChnID>7</NvrChnID>\n"
              "\t\t\t<NotSave>true</NotSave>\n\t\t</WindowDecParam>\n\t</WindowDecParamList>\n</StopParamReq>\n",
              LoggedRequest(Only(kStopVga)));
    // Window 6 is stopped twice under scripted codes: 1609 is ignored and gives NET_OK, 1610
    // becomes ERR_NET_MPU_UNBIND_FAILED. Neither request takes the window off the recorder, which
    // is why it is still listed at the end.
    ASSERT_NE(0, s_pRec->Misbehave(kStopVga, "statuscode", {{"code", 1609}, {"times", 1}}));
    EXPECT_EQ(NET_OK, NET_Unbind(dwHandle, NET_OUTPUT_VGA, 6, 8, 0));
    ASSERT_NE(0, s_pRec->Misbehave(kStopVga, "statuscode", {{"code", 1610}, {"times", 1}}));
    EXPECT_EQ(ERR_NET_MPU_UNBIND_FAILED, NET_Unbind(dwHandle, NET_OUTPUT_VGA, 6, 8, 0));

    // a list stop: none at all, and the rest of the bindings
    ASSERT_TRUE(s_pRec->ClearLog());
    // Unlike NET_Bind, the list stop accepts a count of 0 and still sends the request, with an
    // empty list. Only the upper limit of 128 applies to it.
    EXPECT_EQ(NET_OK, NET_UnbindEx(dwHandle, NET_OUTPUT_VGA, BindList(0)));
    EXPECT_THAT(LoggedRequest(Only(kStopVga)), HasSubstr("<WindowDecParamList num=\"0\""));
    // These entries name channels 1 to 4, while windows 1 to 4 were bound to channels 3 to 6. They
    // are stopped all the same, so the recorder goes by the window and not by the channel.
    TNetBindList tRest = BindList(4);
    for (u16 i = 0; i < 4; ++i) {
        tRest.atBindItem[i].wGridId = static_cast<u16>(i + 1);
    }
    EXPECT_EQ(NET_OK, NET_UnbindEx(dwHandle, NET_OUTPUT_VGA, tRest));
    ASSERT_EQ(NET_OK, NET_GetBindList(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), NET_OUTPUT_VGA, pList.get()));
    // window 5 and windows 1 to 4 are gone; the refused stops of window 6 left it
    EXPECT_EQ(128 - 5, pList->wBindNum);
    EXPECT_EQ(6, pList->atBindItem[0].wGridId);

    const std::string strLog = cLog.Text();
    EXPECT_THAT(strLog, HasSubstr("[NET_Bind] begin, dwHandle=" + std::to_string(dwHandle) + ", eOutputType=4, bindnum=128\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_Unbind] begin, dwHandle=" + std::to_string(dwHandle) +
                                  ", eOutputType=4, wGridId=5, nChnId=7\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetBindList] begin, dwNvrIp=" + std::to_string(htonl(INADDR_LOOPBACK)) +
                                  ", wPort=" + std::to_string(htons(s_pRec->Port())) + ", eOutputType=4\n"));
}

// The SDK's own failures are no service code of the recorder: they are never reported as done.
TEST_F(MonitorRecorder, AStoppedRecorderIsNoBinding)
{
    // The login succeeds before the recorder stops, so the handle is valid and the failure arises
    // on connecting. It must reach the caller as it is and not be dropped like code 1601 above.
    const u32 dwHandle = LoginToStoppedRecorder();
    ASSERT_NE(0u, dwHandle);
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_Bind(dwHandle, NET_OUTPUT_VGA, BindList(1)));
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_Unbind(dwHandle, NET_OUTPUT_VGA, 1, 1, 0));
}

TEST_F(MonitorRecorder, WindowExchangeAndPictureInPicture)
{
    const u32 dwHandle = Login();
    // Window 1 gets channel 5 and window 2 gets channel 6. After the exchange the list must read 6
    // and then 5.
    ASSERT_EQ(NET_OK, NET_Bind(dwHandle, NET_OUTPUT_HDMI2, BindList(2, 5)));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SwitchBind(dwHandle, NET_OUTPUT_HDMI2, 1, 2));
    EXPECT_EQ("<WindExchangeReq>\n\t<PortType>HDMI</PortType>\n\t<PortID>2</PortID>\n\t<WinDecID_1>1</WinDecID_1>\n"
              "\t<WinDecID_2>2</WinDecID_2>\n</WindExchangeReq>\n",
              LoggedRequest(Only(kExchange)));
    auto pList = Filled<TNetBindList>();
    ASSERT_EQ(NET_OK, NET_GetBindListEx(V4(), NET_OUTPUT_HDMI2, pList.get()));
    ASSERT_EQ(2, pList->wBindNum);
    EXPECT_EQ(6, pList->atBindItem[0].nChnId);
    EXPECT_EQ(5, pList->atBindItem[1].nChnId);
    // an output the exchange has no port for sends the windows alone; an unknown one as well
    for (int eOutput : {NET_OUTPUT_BT1120, 8}) {
        ASSERT_TRUE(s_pRec->ClearLog());
        // 65535 is the largest window number the 16-bit field can hold. It is passed on as given,
        // without a range check in the call.
        EXPECT_EQ(NET_OK, NET_SwitchBind(dwHandle, eOutput, 65535, 3)) << eOutput;
        EXPECT_EQ("<WindExchangeReq>\n\t<WinDecID_1>65535</WinDecID_1>\n\t<WinDecID_2>3</WinDecID_2>\n</WindExchangeReq>\n",
                  LoggedRequest(Only(kExchange)))
            << eOutput;
    }

    TNetPipParam tPip;
    memset(&tPip, 0, sizeof(tPip));
    // The count must lie between 1 and NET_MAX_PIP_NUM. Zero and one too many are tried before any
    // item is filled in, so the count alone decides.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetPip(dwHandle, NET_OUTPUT_VGA, tPip));
    tPip.wPipNum = NET_MAX_PIP_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetPip(dwHandle, NET_OUTPUT_VGA, tPip));
    tPip.wPipNum = 2;
    // The values run in the order of the elements sent: set flag, type, task, channel, then X, Y,
    // W and H. The second item has type 0, for which no word exists, so its PIPType element is
    // left out while the rest is sent.
    tPip.atPipItem[0] = {1, NET_PIP_PLAYREC_EPTZ, 9, 3, 10, 20, -30, 40};
    tPip.atPipItem[1] = {1, 0, 0, 4, 1, 2, 3, 4};
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetPip(dwHandle, NET_OUTPUT_BT1120, tPip));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetPip(dwHandle, NET_OUTPUT_VGA, tPip));
    const nlohmann::json tReq = Only("/nvrcgi/echo/PicInPic/VGA/1");
    EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
    EXPECT_EQ("<SetVidPicInPicParamReq>\n\t<PIPWindParamList num=\"2\">\n\t\t<PIPWindParam>\n\t\t\t<SetPip>true</SetPip>\n"
              "\t\t\t<PIPType>playrec_eptz</PIPType>\n\t\t\t<TaskId>9</TaskId>\n\t\t\t<NvrChnID>3</NvrChnID>\n\t\t\t<X>10</X>\n"
              "\t\t\t<Y>20</Y>\n\t\t\t<W>-30</W>\n\t\t\t<H>40</H>\n\t\t</PIPWindParam>\n\t\t<PIPWindParam>\n"
              "\t\t\t<SetPip>true</SetPip>\n\t\t\t<TaskId>0</TaskId>\n\t\t\t<NvrChnID>4</NvrChnID>\n\t\t\t<X>1</X>\n"
              "\t\t\t<Y>2</Y>\n\t\t\t<W>3</W>\n\t\t\t<H>4</H>\n\t\t</PIPWindParam>\n\t</PIPWindParamList>\n"
              "</SetVidPicInPicParamReq>\n",
              LoggedRequest(tReq));
    EXPECT_EQ(2u, s_pRec->GetState()["monitor"]["pips"]["VGA/1"].size());
    // taking one away sends no rectangle
    tPip.wPipNum = 1;
    tPip.atPipItem[0].bSetPip = 0;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetPip(dwHandle, NET_OUTPUT_VGA, tPip));
    EXPECT_EQ("<SetVidPicInPicParamReq>\n\t<PIPWindParamList num=\"1\">\n\t\t<PIPWindParam>\n\t\t\t<SetPip>false</SetPip>\n"
              "\t\t\t<PIPType>playrec_eptz</PIPType>\n\t\t\t<TaskId>9</TaskId>\n\t\t\t<NvrChnID>3</NvrChnID>\n"
              "\t\t</PIPWindParam>\n\t</PIPWindParamList>\n</SetVidPicInPicParamReq>\n",
              LoggedRequest(Only("/nvrcgi/echo/PicInPic/VGA/1")));
    // The recorder held pictures for channels 3 and 4. Clearing the one for channel 3 must leave
    // the other in place, and it moves up to index 0.
    const nlohmann::json tPips = s_pRec->GetState()["monitor"]["pips"]["VGA/1"];
    ASSERT_EQ(1u, tPips.size());
    EXPECT_EQ(4, tPips[0]["chn"]);
}

TEST_F(MonitorRecorder, MalformedAnswersThroughTheCalls)
{
    std::string strMany = "<?xml version=\"1.0\"?>\n<RealEchoResp><WindowDecParamList num=\"200\">";
    // The list really contains the 200 entries it announces, so the answer is consistent and only
    // the size of the caller's record limits it. Such a list is cut to 128 and reported as a
    // success.
    for (int i = 1; i <= 200; ++i) {
        strMany += "<WindowDecParam id=\"" + std::to_string(i) + "\"><NvrChnID>1</NvrChnID></WindowDecParam>";
    }
    strMany += "</WindowDecParamList></RealEchoResp>\n";
    const char kBindState[] = "/nvrcgi/echo/RealStream/State/CVBS/1";
    // wNum is the count expected in the record even when the call fails. A short list keeps the
    // announced 2 and an entry without an id keeps 1, so wBindNum must not be trusted unless the
    // return value is NET_OK.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        u16 wNum;
    } const atCases[] = {
        {"200 give 128", strMany, NET_OK, 128},
        {"fewer than announced", "<RealEchoResp><WindowDecParamList num=\"2\"><WindowDecParam id=\"1\"/></WindowDecParamList></RealEchoResp>",
         ERR_NET_PARSE_FAILED, 2},
        {"list without its count", "<RealEchoResp><WindowDecParamList><WindowDecParam id=\"1\"/></WindowDecParamList></RealEchoResp>",
         ERR_NET_PARSE_FAILED, 0},
        {"entry without its id", "<RealEchoResp><WindowDecParamList num=\"1\"><WindowDecParam/></WindowDecParamList></RealEchoResp>",
         ERR_NET_PARSE_FAILED, 1},
        {"no list", "<RealEchoResp/>", ERR_NET_PARSE_FAILED, 0},
        {"not XML", "<RealEchoResp><", ERR_NET_PARSE_FAILED, 0},
    };
    for (const auto &c : atCases) {
        Answer(kBindState, c.strAnswer);
        // A fresh preset record for each row: an expected 0 then shows that this call cleared the
        // count, not an earlier one.
        auto pList = Filled<TNetBindList>();
        EXPECT_EQ(c.nRet, NET_GetBindListEx(V4(), NET_OUTPUT_CVBS, pList.get())) << c.pszName;
        EXPECT_EQ(c.wNum, pList->wBindNum) << c.pszName;
    }
    Answer(kVgaLayoutGet, "<?xml version=\"1.0\"?>\n<EchoLayoutResp><LayoutStyle>2</LayoutStyle><WindowList num=\"4\">"
                          "<Window id=\"1\"/><Window id=\"2\"/><Window id=\"3\"/></WindowList></EchoLayoutResp>\n");
    auto pStyle = Filled<TNetFrameStyle>();
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetFrameStyleEx(V4(), NET_OUTPUT_VGA, pStyle.get()));
    // The word "2" is not "2_T", the word kept for style 2, so it reads as the fallback 4. The
    // windows that were present are filled in before the missing fourth one makes the call fail.
    EXPECT_EQ(4, pStyle->eLayoutStyle);
    EXPECT_EQ(4, pStyle->wWindowNum);
    EXPECT_EQ(3, pStyle->atWindow[2].wId);
}

}  // namespace
