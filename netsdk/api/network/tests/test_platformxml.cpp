// The platform-access builders and parsers on their own: the request elements
// in the device's order, and tables of answers, malformed ones included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/network/platformxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "core/text/netsdkcodec.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Feeds the platform-access code with device answers assembled as text, and compares the requests
// it builds as text too. The parser tests take a complete answer, drop or change a piece of it,
// and check the return code together with the filled structure; for GB28181 the answer comes from
// GbAnswer, which lays a TGbParts out as one response. Requests go through Build, which runs the
// given builder on a buffer of the stated size and hands back its return code, header and body.
// The character encoding is a global, so a test whose expected bytes depend on it sets it before
// it parses or builds.
class PlatXml : public ApiXmlTest {};

// The buffer takes four characters for each started group of three bytes, plus one for the
// terminating NUL: the 6 bytes of "gbpass" make (6 + 2) / 3 = 2 groups, so 8 characters and 1
// spare. Returning through c_str() rebuilds the string up to the first NUL; returning strOut
// itself would carry the spare NUL into the XML text.
std::string B64(const std::string &str)
{
    std::string strOut(4 * ((str.size() + 2) / 3) + 1, '\0');
    Base64Encode(&strOut[0], reinterpret_cast<const u8 *>(str.data()), str.size());
    return strOut.c_str();
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string &str, int n)
{
    std::string strOut;
    for (int i = 0; i < n; i++) {
        strOut += str;
    }
    return strOut;
}

// The announced count and the number of Chn elements are separate arguments, so a list can claim
// more or fewer entries than it holds, or even a negative number. Entries are numbered from 1,
// with V for encoder and A for alarm channels, so array index 1 is expected to hold "V2".
std::string Chns(const char *pszTag, int nNum, int nChildren, bool bAlarm)
{
    std::string str = std::string("<") + pszTag + " num=\"" + std::to_string(nNum) + "\" min=\"1\" max=\"260\">";
    for (int i = 1; i <= nChildren; i++) {
        const std::string strI = std::to_string(i);
        str += bAlarm ? "<Chn><ID>A" + strI + "</ID><Name>in" + strI + "</Name><Source>local</Source><AlarmNum>" +
                            strI + "</AlarmNum></Chn>"
                      : "<Chn><ID>V" + strI + "</ID><Name>cam" + strI + "</Name><EncID>" + strI +
                            "</EncID><ChnID>" + strI + "</ChnID></Chn>";
    }
    return str + "</" + pszTag + ">";
}

// The defaults together make an answer the parser accepts. A test overrides the member it is
// about, so a changed result can be put down to that member alone.
struct TGbParts {
    std::string strDevId = "34020000001320000001";
    std::string strPassword = B64("gbpass");
    std::string strEnc = Chns("EncChns", 2, 2, false);
    std::string strAlm = Chns("AlmChns", 1, 1, true);
    std::string strSecLev = "<SecurityLev support=\"true\" opt=\"no,class_a,class_b\">class_b</SecurityLev>";
    // This has to match the name handed to El in GbAnswer exactly; left empty it matches none, and
    // the answer is complete.
    std::string strOmit;  // an element name left out
    std::string strExtra; // appended inside the root
};

std::string GbAnswer(const TGbParts &t)
{
    // Yields nothing when the name is the one to omit, so the element disappears entirely instead
    // of staying behind empty.
    auto El = [&](const std::string &strName, const std::string &strBody) {
        return strName == t.strOmit ? std::string() : strBody;
    };
    // Enable and LocalPort are written outside El and therefore can't be left out through strOmit.
    return "<GetGb28181AppCfgResp><Enable>true</Enable><LocalPort>5060</LocalPort>" +
           El("DevID", "<DevID max=\"20\">" + t.strDevId + "</DevID>") +
           El("DevName", "<DevName max=\"64\">录像机</DevName>") +
           El("PlatID", "<PlatID max=\"20\">34020000002000000001</PlatID>") +
           El("PlatIP", "<PlatIP>192.168.1.9</PlatIP>") + El("UserName", "<UserName max=\"64\">用户</UserName>") +
           El("Password", "<Password max=\"32\">" + t.strPassword + "</Password>") +
           El("PlatPort", "<PlatPort>5061</PlatPort>") + El("EncChns", t.strEnc) + El("AlmChns", t.strAlm) +
           El("ReletSpan", "<ReletSpan min=\"60\" max=\"86400\">3600</ReletSpan>") +
           El("KplvSpan", "<KplvSpan min=\"5\" max=\"255\">60</KplvSpan>") +
           El("KplvTimeOutMaxTimes", "<KplvTimeOutMaxTimes min=\"1\" max=\"255\">3</KplvTimeOutMaxTimes>") +
           El("Owner", "<Owner max=\"256\">主人</Owner>") + El("CivilCode", "<CivilCode max=\"32\">3402</CivilCode>") +
           El("PoliceRgn", "<PoliceRgn max=\"32\">rgn</PoliceRgn>") +
           El("SetupAddress", "<SetupAddress max=\"256\">北京</SetupAddress>") +
           El("ExtendCfg", "<ExtendCfg max=\"1000\" opt=\"a,b\">扩展</ExtendCfg>") +
           El("SecurityLev", t.strSecLev) + El("GbOrder", "<GbOrder opt=\"gb2016,gb2022\">gb2016</GbOrder>") +
           t.strExtra + "</GetGb28181AppCfgResp>";
}

// ---- Trel --------------------------------------------------------------------------------------

TEST_F(PlatXml, TrelRequestCarriesThePasswordInPlainTextInTheDevicesOrder)
{
    // Starting from zeroes fixes the flags that aren't set below: SendNatPack and ReportSlaveChn
    // are expected as "false" in the request, not left out.
    TNetTrelCfg t;
    memset(&t, 0, sizeof(t));
    t.bEnable = 1;
    strcpy(t.szAddressType, "ip");
    strcpy(t.szPlatAddr, "10.0.0.1");
    strcpy(t.szPlatDomain, "plat.example");
    t.nPlatPort = 7000;
    strcpy(t.szUUID, "uuid-1");
    strcpy(t.szPassword, "pa<ss");
    t.bReportZeroChn = 1;
    const TMsg tMsg = Build(MEMTYPE_1K, [&](char *psz, int n) {
        return BuildXmlSetTrelAppCfg(kBlock, psz, n, &t);
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_THAT(tMsg.Head(), HasSubstr("/nvrcgi/network/SetTrelAppCfg"));
    std::string strReq = tMsg.Request();
    // Removing newlines and tabs leaves the elements in one run, so the comparison below covers
    // their order and content but not the indentation. The '<' in "pa<ss" has to arrive as &lt; or
    // it would open a tag.
    strReq.erase(std::remove_if(strReq.begin(), strReq.end(), [](char c) { return c == '\n' || c == '\t'; }),
                 strReq.end());
    EXPECT_EQ("<SetTrelAppCfgReq><Enable>true</Enable><AddressType>ip</AddressType><PlatAddr>10.0.0.1</PlatAddr>"
              "<PlatDomain>plat.example</PlatDomain><PlatPort>7000</PlatPort><SendNatPack>false</SendNatPack>"
              "<UUID>uuid-1</UUID><Password>pa&lt;ss</Password><ReportSlaveChn>false</ReportSlaveChn>"
              "<ReportZeroChn>true</ReportZeroChn></SetTrelAppCfgReq>",
              strReq);
}

TEST_F(PlatXml, TrelAnswerNeedsUuidPasswordAndPort)
{
    // The address type and the port are longer than the parser keeps. "domainname" comes back as
    // "domainn", and the port text "70001234" is cut to "7000123" before it is turned into a
    // number, so the result is 7000123 even though the element announces a maximum of 65535.
    // ReportZeroChn is absent, which is accepted and read as 0.
    const std::string strFull =
        "<GetTrelAppCfgResp><Enable>true</Enable><SendNatPack>true</SendNatPack><AddressType>domainname</AddressType>"
        "<PlatAddr max=\"31\">10.0.0.1</PlatAddr><PlatDomain>plat</PlatDomain>"
        "<PlatPort min=\"1\" max=\"65535\">70001234</PlatPort><UUID max=\"63\">u-1</UUID>"
        "<Password max=\"63\">secret</Password><ReportSlaveChn>true</ReportSlaveChn></GetTrelAppCfgResp>";
    TNetTrelCfg t;
    ASSERT_EQ(1, ParseXmlGetTrelAppCfg(Text(strFull), &t));
    EXPECT_STREQ("domainn", t.szAddressType);  // seven characters
    EXPECT_EQ(7000123, t.nPlatPort);            // the first seven characters of the port text
    EXPECT_EQ(1, t.nPlatPortMin);
    EXPECT_EQ(65535, t.nPlatPortMax);
    EXPECT_EQ(31, t.nPlatAddrMax);
    EXPECT_STREQ("secret", t.szPassword);
    EXPECT_EQ(63, t.nPasswordMax);
    EXPECT_EQ(1u, t.bReportSlaveChn);
    EXPECT_EQ(0u, t.bReportZeroChn);
    // These strings must repeat the text in strFull character for character: find would otherwise
    // return npos, and erase throws for a position past the end.
    for (const char *pszOmit : {"<UUID max=\"63\">u-1</UUID>", "<Password max=\"63\">secret</Password>",
                                "<PlatPort min=\"1\" max=\"65535\">70001234</PlatPort>"}) {
        std::string str = strFull;
        str.erase(str.find(pszOmit), strlen(pszOmit));
        EXPECT_EQ(0, ParseXmlGetTrelAppCfg(Text(str), &t)) << pszOmit;
    }
}

TEST_F(PlatXml, RegistrationStatusIsSuccessOnlyForItsExactWord)
{
    struct {
        const char *pszAnswer;
        int nRet;
        u32 bReg;
    } atCases[] = {
        {"<GetTrelAppRegStatusResp><Status>reg_success</Status></GetTrelAppRegStatusResp>", 1, 1},
        {"<GetTrelAppRegStatusResp><Status>reg_fail</Status></GetTrelAppRegStatusResp>", 1, 0},
        {"<GetTrelAppRegStatusResp><Status>reg_success </Status></GetTrelAppRegStatusResp>", 1, 0},
        {"<GetTrelAppRegStatusResp></GetTrelAppRegStatusResp>", 0, 7},
        {"<Other><Status>reg_success</Status></Other>", 0, 7},
    };
    for (const auto &t : atCases) {
        // 7 is neither of the values the parser stores, so finding it afterwards shows that a
        // failed parse left the caller's variable alone. The word is compared whole: a trailing
        // space turns success into 0, while the parse itself still returns 1.
        u32 bReg = 7;
        EXPECT_EQ(t.nRet, ParseXmlGetTrelAppRegStatus(Text(t.pszAnswer), &bReg)) << t.pszAnswer;
        EXPECT_EQ(t.bReg, bReg) << t.pszAnswer;
    }
}

// ---- GB28181 application -----------------------------------------------------------------------

TEST_F(PlatXml, GbAnswerReadsEveryFieldConvertedWhereDue)
{
    // Has to be set before the parse, which converts the device's UTF-8 texts to this encoding
    // while it fills the structure.
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
    ASSERT_EQ(1, ParseXmlGetGb28181AppCfg(Text(GbAnswer(TGbParts())), pt.get()));
    EXPECT_EQ(1u, pt->bEnable);
    EXPECT_EQ(5060, pt->nLocalPort);
    EXPECT_EQ(5061, pt->nPlatPort);
    EXPECT_EQ(Gbk("录像机"), pt->szDevName);
    EXPECT_EQ(Gbk("用户"), pt->szUserName);
    EXPECT_EQ(Gbk("主人"), pt->szOwner);
    EXPECT_EQ(Gbk("北京"), pt->szSetupAddress);
    EXPECT_EQ(Gbk("扩展"), pt->szExtendCfg);
    EXPECT_STREQ("a,b", pt->szExtendCfgOpt);
    EXPECT_EQ(1000, pt->nExtendCfgMax);
    EXPECT_STREQ("gbpass", pt->szPassword);
    EXPECT_EQ(32, pt->nPasswordMax);
    EXPECT_EQ(2, pt->nEncChnNum);
    EXPECT_STREQ("V2", pt->atEncChn[1].szID);
    EXPECT_EQ(2, pt->atEncChn[1].nEncID);
    EXPECT_EQ(1, pt->nAlmChnNum);
    // The list in the answer carries min="1", but this field is expected to be 0.
    EXPECT_EQ(0, pt->nAlmChnMin);
    EXPECT_STREQ("local", pt->atAlmChn[0].szSource);
    EXPECT_EQ(60, pt->nReletSpanMin);
    EXPECT_EQ(86400, pt->nReletSpanMax);
    EXPECT_EQ(3, pt->nKplvTimeOutMaxTimes);
    EXPECT_EQ(1u, pt->bSecurityLevSupport);
    // The option list becomes a bit mask: "no", "class_a" and "class_b" together fill the three
    // lowest bits, 1 + 2 + 4 = 7. GbAnswerEdges gets 8 for "class_c" alone.
    EXPECT_EQ(7u, pt->dwSecurityLevOpt);
    EXPECT_EQ(GBSECLEV_CLASS_B, pt->eSecurityLev);
    EXPECT_STREQ("gb2016", pt->szGbOrder);
    EXPECT_STREQ("gb2016,gb2022", pt->szGbOrderOpt);
}

TEST_F(PlatXml, GbChannelListsHoldTheEntriesFound)
{
    // The stored count is the smallest of the announced number, the entries present and the
    // array's capacity, 260 for encoders and 256 for alarms. With 5 announced and 3 present it is
    // 3; with 0 announced and 2 present it is 0; an announced -3 also counts as 0. A mismatch
    // doesn't fail the parse.
    struct {
        int nEncNum, nEncChildren, nAlmNum, nAlmChildren;
        s32 nEncWant, nAlmWant;
    } atCases[] = {
        {300, 300, 300, 300, 260, 256}, {5, 3, 4, 0, 3, 0}, {0, 2, 1, 2, 0, 1}, {-3, 1, 2, 2, 0, 2},
    };
    for (const auto &t : atCases) {
        TGbParts tParts;
        tParts.strEnc = Chns("EncChns", t.nEncNum, t.nEncChildren, false);
        tParts.strAlm = Chns("AlmChns", t.nAlmNum, t.nAlmChildren, true);
        std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
        ASSERT_EQ(1, ParseXmlGetGb28181AppCfg(Text(GbAnswer(tParts)), pt.get())) << t.nEncNum;
        EXPECT_EQ(t.nEncWant, pt->nEncChnNum) << t.nEncNum << "/" << t.nEncChildren;
        EXPECT_EQ(t.nAlmWant, pt->nAlmChnNum) << t.nAlmNum << "/" << t.nAlmChildren;
        // Only the overfull case reaches the capacities. The last slot of each array is checked to
        // show that it is filled, in order, before reading stops.
        if (t.nEncWant == 260) {
            EXPECT_STREQ("V260", pt->atEncChn[259].szID);
            EXPECT_STREQ("A256", pt->atAlmChn[255].szID);
        }
    }
}

TEST_F(PlatXml, GbAnswerFailsWithoutARequiredElement)
{
    // Omitting any one of these fails the whole parse, even though the rest of the answer is
    // complete.
    for (const char *pszName : {"DevID", "DevName", "PlatID", "PlatIP", "UserName", "Password", "EncChns", "AlmChns",
                                "ReletSpan", "KplvSpan", "KplvTimeOutMaxTimes", "Owner", "CivilCode", "PoliceRgn",
                                "SetupAddress", "ExtendCfg", "GbOrder"}) {
        TGbParts t;
        t.strOmit = pszName;
        std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
        EXPECT_EQ(0, ParseXmlGetGb28181AppCfg(Text(GbAnswer(t)), pt.get())) << pszName;
    }
    // These two may be missing. Without PlatPort the platform port reads 0, and the local port
    // keeps its own value, so one port doesn't stand in for the other.
    for (const char *pszName : {"PlatPort", "SecurityLev"}) {
        TGbParts t;
        t.strOmit = pszName;
        std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
        EXPECT_EQ(1, ParseXmlGetGb28181AppCfg(Text(GbAnswer(t)), pt.get())) << pszName;
        EXPECT_EQ(strcmp(pszName, "PlatPort") == 0 ? 0 : 5061, pt->nPlatPort);
        EXPECT_EQ(5060, pt->nLocalPort);
    }
}

TEST_F(PlatXml, GbAnswerEdges)
{
    // Each row starts from the complete answer and changes one member in a lambda that is called
    // on the spot. The password limit is on its Base64 text: 64 bytes encode to 4 * 22 = 88
    // characters and pass, while 23 groups of four make 92 and are refused. A SecurityLev that is
    // present must carry both opt and support, although the element as a whole may be absent.
    struct {
        const char *pszWhat;
        TGbParts tParts;
        int nRet;
    } atCases[] = {
        {"92 Base64 characters", [] { TGbParts t; t.strPassword = Repeat("QUJD", 23); return t; }(), 0},
        {"64-byte password", [] { TGbParts t; t.strPassword = B64(std::string(64, 'p')); return t; }(), 1},
        {"a password that is not Base64", [] { TGbParts t; t.strPassword = "@@@@"; return t; }(), 0},
        {"level without opt", [] { TGbParts t; t.strSecLev = "<SecurityLev support=\"true\">no</SecurityLev>"; return t; }(), 0},
        {"level without support", [] { TGbParts t; t.strSecLev = "<SecurityLev opt=\"no\">no</SecurityLev>"; return t; }(), 0},
        {"32-character DevID", [] { TGbParts t; t.strDevId = std::string(32, '7'); return t; }(), 1},
    };
    for (const auto &t : atCases) {
        std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
        EXPECT_EQ(t.nRet, ParseXmlGetGb28181AppCfg(Text(GbAnswer(t.tParts)), pt.get())) << t.pszWhat;
    }
    TGbParts tDev;
    // An overlong ID isn't an error: of 32 characters the first 31 are kept, which leaves room for
    // the terminating NUL.
    tDev.strDevId = std::string(32, '7');
    std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
    ASSERT_EQ(1, ParseXmlGetGb28181AppCfg(Text(GbAnswer(tDev)), pt.get()));
    EXPECT_EQ(std::string(31, '7'), pt->szDevID);
    // The same structure is parsed into again. It still holds support, mask 7 and class_b from the
    // answer before, so the zeroes below show that the parser overwrites old values; a level word
    // without a match, here class_d, gives 0 and no failure.
    TGbParts tLev;
    tLev.strSecLev = "<SecurityLev support=\"false\" opt=\"class_c\">class_d</SecurityLev>";
    ASSERT_EQ(1, ParseXmlGetGb28181AppCfg(Text(GbAnswer(tLev)), pt.get()));
    EXPECT_EQ(0u, pt->bSecurityLevSupport);
    EXPECT_EQ(8u, pt->dwSecurityLevOpt);
    EXPECT_EQ(0, pt->eSecurityLev);
}

TEST_F(PlatXml, ConvertedTextsAreNeverCutInsideACharacter)
{
    // 300 two-byte GBK characters into a 193-byte field: 96 whole characters, never half of one.
    for (int nEncode : {CHARACTER_ENCODE_GBK, 0}) {
        g_eCharacterEncode = nEncode;
        TGbParts t;
        t.strExtra = "";
        std::string strAnswer = GbAnswer(t);
        const std::string strLong = Repeat("汉", 300);
        // The device name is swapped after the answer is built, so the other elements stay as they
        // were. 300 characters also exceed the announced max="64", yet the cut is set by the
        // field's size in bytes: 96 characters survive in GBK.
        strAnswer.replace(strAnswer.find("录像机"), strlen("录像机"), strLong);
        std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
        ASSERT_EQ(1, ParseXmlGetGb28181AppCfg(Text(strAnswer), pt.get()));
        if (nEncode == CHARACTER_ENCODE_GBK) {
            EXPECT_EQ(Gbk(Repeat("汉", 96)), pt->szDevName);
        } else {
            EXPECT_EQ(Repeat("汉", 64), pt->szDevName);  // 192 bytes of UTF-8
        }
    }
}

TEST_F(PlatXml, GbRequestHasTheCfgLevelAndBoundsItsLists)
{
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
    memset(pt.get(), 0, sizeof(*pt));
    // More than the encoder array holds, so the builder has to limit its loop itself; the alarm
    // count is an ordinary one.
    pt->nEncChnNum = 300;
    pt->nAlmChnNum = 2;
    strcpy(pt->szPassword, "gbpass");
    strcpy(pt->atEncChn[0].szName, Gbk("通道").c_str());
    // For this value the request is expected to have no SecurityLev element at all, as checked
    // below.
    pt->eSecurityLev = static_cast<ENetGbSecurityLev>(3);
    const TMsg tMsg = Build(204800, [&](char *psz, int n) {
        return BuildXmlSetGb28181AppCfg(kBlock, psz, n, 4, pt.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    const std::string strReq = tMsg.Request();
    EXPECT_TRUE(WellFormed(strReq));
    EXPECT_LT(strReq.find("<PlatIndex>4</PlatIndex>"), strReq.find("<Cfg>"));
    // The attribute repeats the count as given, while the number of Chn elements written is
    // bounded separately.
    EXPECT_THAT(strReq, HasSubstr("<EncChns num=\"300\">"));
    EXPECT_THAT(strReq, HasSubstr("<Password>" + B64("gbpass") + "</Password>"));
    // The name was stored as GBK and has to be UTF-8 again in the request.
    EXPECT_THAT(strReq, HasSubstr("<Name>通道</Name>"));
    EXPECT_THAT(strReq, Not(HasSubstr("SecurityLev")));
    size_t nChn = 0;
    // Searching for "<Chn>" with its closing bracket skips <ChnID>, and n + 1 moves past the match
    // just found.
    for (size_t n = strReq.find("<Chn>"); n != std::string::npos; n = strReq.find("<Chn>", n + 1)) {
        nChn++;
    }
    // 260 encoder channels, the array's capacity, plus the 2 alarm channels.
    EXPECT_EQ(262u, nChn);
}

// ---- ONVIF and the GB28181 client --------------------------------------------------------------

TEST_F(PlatXml, OnvifSendsAuthOnlyForItsTwoModesAndReadsKnownWords)
{
    // 0 and 3 lie on either side of the two modes that have a word, and for both the Auth element
    // must be left out instead of being sent empty.
    for (u32 dwAuth : {0u, 1u, 2u, 3u}) {
        TNetOnvifCfg t;
        memset(&t, 0, sizeof(t));
        t.bEnable = 1;
        t.eAuth = static_cast<ENetOnvifAuth>(dwAuth);
        const TMsg tMsg = Build(MEMTYPE_1K, [&](char *psz, int n) {
            return BuildXmlSetOnvifAppCfg(kBlock, psz, n, &t);
        });
        ASSERT_EQ(1, tMsg.nRet);
        EXPECT_EQ(dwAuth == 1 || dwAuth == 2, tMsg.Request().find("<Auth>") != std::string::npos) << dwAuth;
    }
    // An unknown word such as "basic" is accepted and read as 0, but a missing Auth element fails
    // the parse.
    struct {
        const char *pszAuth;
        int nRet;
        u32 eAuth;
    } atCases[] = {{"<Auth>none</Auth>", 1, 1}, {"<Auth>digest</Auth>", 1, 2}, {"<Auth>basic</Auth>", 1, 0}, {"", 0, 0}};
    for (const auto &t : atCases) {
        TNetOnvifCfg tCfg;
        const std::string str = std::string("<GetOnvifAppCfgResp><Enable>true</Enable><Url>http://10.0.0.2/onvif</Url>") +
                                t.pszAuth + "</GetOnvifAppCfgResp>";
        EXPECT_EQ(t.nRet, ParseXmlGetOnvifAppCfg(Text(str), &tCfg)) << t.pszAuth;
        EXPECT_EQ(t.eAuth, static_cast<u32>(tCfg.eAuth)) << t.pszAuth;
        // Checked for the failing row as well: after a return of 0 the structure may already be
        // partly filled, so the return code has to be looked at first.
        EXPECT_STREQ("http://10.0.0.2/onvif", tCfg.szUrl);
    }
}

TEST_F(PlatXml, GbClientNeedsItsBounds)
{
    // The GbID text is 4 characters long although its element announces a minimum of 20. The
    // bounds are handed on in the structure and aren't applied to the value.
    const std::string strFull = "<GetGb28181CltCfgResp><GbID min=\"20\" max=\"20\">3402</GbID><LocalPort>5070</LocalPort>"
                                "<KplvSpan min=\"5\" max=\"255\">30</KplvSpan>"
                                "<KplvTimeOutMaxTimes min=\"1\" max=\"9\">3</KplvTimeOutMaxTimes></GetGb28181CltCfgResp>";
    TNetGb28181CltCfg t;
    ASSERT_EQ(1, ParseXmlGetGb28181CltCfg(Text(strFull), &t));
    EXPECT_STREQ("3402", t.szGbID);
    EXPECT_EQ(5070, t.nLocalPort);
    EXPECT_EQ(255, t.nKplvSpanMax);
    EXPECT_EQ(9, t.nKplvTimeOutMaxTimesMax);
    // GbID may be missing as a whole, but once present it needs its min attribute. KplvSpan is
    // required along with its max, and KplvTimeOutMaxTimes has to carry min. Each row edits a
    // fresh copy of the full answer, so the changes don't add up.
    struct {
        const char *pszFrom, *pszTo;
        int nRet;
    } atCases[] = {
        {"<GbID min=\"20\" max=\"20\">3402</GbID>", "", 1},
        {"<GbID min=\"20\" max=\"20\">", "<GbID max=\"20\">", 0},
        {"<KplvSpan min=\"5\" max=\"255\">30</KplvSpan>", "", 0},
        {"<KplvSpan min=\"5\" max=\"255\">", "<KplvSpan min=\"5\">", 0},
        {"<KplvTimeOutMaxTimes min=\"1\" max=\"9\">", "<KplvTimeOutMaxTimes max=\"9\">", 0},
    };
    for (const auto &c : atCases) {
        std::string str = strFull;
        str.replace(str.find(c.pszFrom), strlen(c.pszFrom), c.pszTo);
        EXPECT_EQ(c.nRet, ParseXmlGetGb28181CltCfg(Text(str), &t)) << c.pszTo;
    }
}

}  // namespace
