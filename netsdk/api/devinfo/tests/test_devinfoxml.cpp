// The capability, language and summer-time parsers on small answers, and the summer-time request.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/devinfo/devinfoxml.h"
#include "ulx/ulxtypes.h"

namespace {

// The path the device expects, written out here rather than derived from the parser's table.
const char kCapPath[] =
    "/nvrcgi/getcap?Active=true&ChnNum=true&GroupNum=true&AlmInNum=true&GB28181=true&Trel=true&SerialNum=true&"
    "GB28181Clt=true&PubSecClt=true&Onvif=true&CloudSrv=true&ZeroChnEnc=true&AisAnalysis=true&Snmp=true&"
    "Pcap=true&Broadcast=true&IpFilter=true&SXTServer=true&AudDecVol=true&WirelessVeh=true&AisCtrlLib=true&"
    "SnapSup=true&AisSearch=true&Websocket=true&Ddns=true&DragCusCanvas=true&SysHealth=true&PubSec=true&"
    "Isp=true&Multicast=true&GpSecurity=true&Https=true&COIAPP=true&PigeonApp=true&PdnsApp=true&AlarmIn=true&"
    "AlarmOut=true&PubSecMax=true&ExtIp=true&EPTZPushFrame=true&AisDeal=true&AisEngine=true&"
    "AisLargeData=true&BlueTooth=true&Wifi=true&SimNum=true&DevType=true&JumpWebCfg=true&TollCfg=true&"
    "CarSnapIll=true&ChnGroup=true&ProfeIntel=true&ProfeFaceDetect=true&CarSnap=true&FaceDeploy=true&"
    "CarDeploy=true&ScenaraProShow=true&IllegalPark=true&LaneChange=true&EmergeLineSnap=true&ManualRec=true&"
    "ManualUpload=true&DiyUpdInfo=true&Mp4Replay=true&Rec=true&SmallVideoUrlReport=true&RemoteControl=true&"
    "IllegalActivitySnap=true";

// Parsers take the answer in place: a copy of it.
template <typename T>
bool Parse(bool (*pfnParse)(char *, T *), const std::string &strAnswer, T *ptOut)
{
    // The extra byte copies the terminating zero, which the parsers need to find the end of the
    // text.
    std::vector<char> v(strAnswer.c_str(), strAnswer.c_str() + strAnswer.size() + 1);
    return pfnParse(v.data(), ptOut);
}

bool ParseCap(const std::string &strAnswer, TNetNvrCap *ptCap)
{
    return Parse(ParseXmlGetNvrCap, strAnswer, ptCap);
}

// Wraps the inner elements in the root that the parser looks for; an empty argument gives a valid
// answer with no items.
std::string CapInfo(const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<capinfo>" + strInner + "</capinfo>\n";
}

// Takes the names from the path itself, so a row newly asked in the table is covered by the tests
// without a change here.
std::vector<std::string> AskedNames()
{
    std::vector<std::string> v;
    std::stringstream ss(NvrCapQueryPath().substr(NvrCapQueryPath().find('?') + 1));
    std::string strItem;
    while (std::getline(ss, strItem, '&')) {
        // Cuts "ChnNum=true" down to "ChnNum".
        v.push_back(strItem.substr(0, strItem.find('=')));
    }
    return v;
}

// Offsets of the 32-bit fields in which two records differ.
std::set<size_t> ChangedFields(const TNetNvrCap &tA, const TNetNvrCap &tB)
{
    std::set<size_t> s;
    // Walks in steps of four bytes from bActive to the end of the record. Anything declared before
    // bActive is not compared, and the fields from there on must all be 32 bits wide.
    for (size_t n = offsetof(TNetNvrCap, bActive); n < sizeof(TNetNvrCap); n += 4) {
        if (memcmp(reinterpret_cast<const char *>(&tA) + n, reinterpret_cast<const char *>(&tB) + n, 4) != 0) {
            s.insert(n);
        }
    }
    return s;
}

// Fails when a row is added, dropped or moved in the table without the same change in the literal
// path.
TEST(NvrCapParse, PathAsksEveryNameInTheDevicesOrder)
{
    EXPECT_EQ(kCapPath, NvrCapQueryPath());
}

// Answers with one asked name at a time and looks at which fields move. Two rows that share an
// offset, or a row that moves nothing, would be caught here.
TEST(NvrCapParse, EveryAskedNameFillsAFieldOfItsOwn)
{
    // The base is a parsed empty answer and not a zeroed record, because missing elements already
    // give 1 in bRec and in eDevClass.
    TNetNvrCap tEmpty;
    ASSERT_TRUE(ParseCap(CapInfo(""), &tEmpty));
    std::set<size_t> sAll;
    for (const std::string &strName : AskedNames()) {
        std::set<size_t> sChanged;
        // A flag moves on "true", a number on "5", the device class on a class word.
        for (const char *pszValue : {"true", "5", "PTZ"}) {
            TNetNvrCap tCap;
            ASSERT_TRUE(ParseCap(CapInfo("<" + strName + ">" + pszValue + "</" + strName + ">"), &tCap));
            const std::set<size_t> s = ChangedFields(tEmpty, tCap);
            // The changes of the three values are joined, since one value alone need not show the
            // field. Rec is 1 in the base, so "true" leaves it alone and "5" moves it to 0;
            // DevType moves only on "PTZ", from 1 to 4.
            sChanged.insert(s.begin(), s.end());
        }
        // This has to stop the test, as the next check dereferences the set's first element.
        ASSERT_EQ(1u, sChanged.size()) << strName;
        EXPECT_TRUE(sAll.insert(*sChanged.begin()).second) << strName << " fills a field another name fills";
    }
    // Every field but the answer kind comes from an asked name, NetIfNum and DevModel aside.
    EXPECT_EQ((sizeof(TNetNvrCap) - offsetof(TNetNvrCap, bActive)) / 4 - 2, sAll.size());
    // The parser must leave this field alone, because the connection type is decided by the query
    // code after the parse.
    EXPECT_EQ(0u, sAll.count(offsetof(TNetNvrCap, eConnDevType)));
    EXPECT_EQ(0u, sAll.count(offsetof(TNetNvrCap, nNetIfNum)));
}

TEST(NvrCapParse, ValuesOfAnAnswer)
{
    TNetNvrCap tCap;
    // Filled with a nonzero pattern so that the zeros expected for bActive and eConnDevType can
    // only come from the parser's clearing.
    memset(&tCap, 0x5A, sizeof(tCap));
    // Longer than the model field, to show that the text is cut to 63 characters and still ends in
    // a zero.
    const std::string strModel(70, 'M');
    ASSERT_TRUE(ParseCap(CapInfo("<DevModel>" + strModel + "</DevModel><ChnNum>16</ChnNum><NetIfNum>2</NetIfNum>"
                                 "<SerialNum>-3</SerialNum><ScenaraProShow>true</ScenaraProShow>"
                                 "<PubSec>True</PubSec><Unknown>true</Unknown>"),
                         &tCap));
    EXPECT_EQ(strModel.substr(0, 63), tCap.szDevModel);
    EXPECT_EQ(16, tCap.nChnNum);
    EXPECT_EQ(2, tCap.nNetIfNum);
    // Shows that the sign survives the way through the unsigned 32-bit value.
    EXPECT_EQ(-3, tCap.nSerialNum);
    EXPECT_EQ(1u, tCap.bScenaraProShow);
    EXPECT_EQ(0u, tCap.bPubSec) << "only the exact text true is a set flag";
    EXPECT_EQ(0u, tCap.bActive) << "the record is cleared first";
    EXPECT_EQ(0u, tCap.eConnDevType);
}

// An offset instead of a member lets one table check different fields; the field has to be 32 bits
// wide.
struct TCapCase {
    const char *pszInner;
    size_t nOffset;
    u32 dwExpected;
};

TEST(NvrCapParse, DeviceClassAndRecordingTable)
{
    // The classes are written as plain numbers, so renumbering the constants fails here. The
    // lower-case "nvr" and the missing DevType both reach 1 through the default. The Rec rows
    // separate missing and empty, which give 1, from a text other than "true", which gives 0.
    const TCapCase atCases[] = {
        {"<DevType>PTZ</DevType>", offsetof(TNetNvrCap, eDevClass), 4},
        {"<DevType>IPC</DevType>", offsetof(TNetNvrCap, eDevClass), 3},
        {"<DevType>MULTISRC</DevType>", offsetof(TNetNvrCap, eDevClass), 2},
        {"<DevType>DECODER</DevType>", offsetof(TNetNvrCap, eDevClass), 5},
        {"<DevType>nvr</DevType>", offsetof(TNetNvrCap, eDevClass), 1},
        {"", offsetof(TNetNvrCap, eDevClass), 1},
        {"", offsetof(TNetNvrCap, bRec), 1},
        {"<Rec></Rec>", offsetof(TNetNvrCap, bRec), 1},
        {"<Rec/>", offsetof(TNetNvrCap, bRec), 1},
        {"<Rec>false</Rec>", offsetof(TNetNvrCap, bRec), 0},
        {"<Rec>true</Rec>", offsetof(TNetNvrCap, bRec), 1},
    };
    for (const TCapCase &t : atCases) {
        TNetNvrCap tCap;
        ASSERT_TRUE(ParseCap(CapInfo(t.pszInner), &tCap)) << t.pszInner;
        u32 dwValue = 0;
        memcpy(&dwValue, reinterpret_cast<const char *>(&tCap) + t.nOffset, sizeof(dwValue));
        EXPECT_EQ(t.dwExpected, dwValue) << t.pszInner;
    }
}

TEST(NvrCapParse, RefusedAnswers)
{
    TNetNvrCap tCap;
    // Covers an empty text, broken XML, a wrong root name and a capinfo that is not the root.
    for (const char *psz : {"", "not xml <", "<GetCapResp><ChnNum>4</ChnNum></GetCapResp>", "<a><capinfo/></a>"}) {
        EXPECT_FALSE(ParseCap(psz, &tCap)) << psz;
    }
    // An array and not a literal, because the parser takes a writable buffer.
    char achAnswer[] = "<capinfo/>";
    EXPECT_FALSE(ParseXmlGetNvrCap(nullptr, &tCap));
    EXPECT_FALSE(ParseXmlGetNvrCap(achAnswer, nullptr));
}

struct TLangCase {
    const char *pszAnswer;
    bool bOk;
    u32 dwSupportLang;
    u32 eCurLang;
};

// The offer is a sum of bits: english 4 and korean 256 make 260. The current language is a single
// value, so "korean english" gives 4, english being found first. An unknown word such as "german"
// still parses, with 0 for both fields.
TEST(CurLangParse, AnswerTable)
{
    const TLangCase atCases[] = {
        {"<GetCurLangResp><Language opt=\"english,korean\">korean</Language></GetCurLangResp>", true, 260, 256},
        // the offer is the first attribute whatever its name; the text is searched in a fixed order
        {"<GetCurLangResp><Language x=\"czech;arabic\" opt=\"english\">korean english</Language></GetCurLangResp>",
         true, 192, 4},
        {"<GetCurLangResp><Language opt=\"simplified_chinese,traditional_chinese,spain,turkey,russian\">"
         "traditional_chinese</Language></GetCurLangResp>",
         true, 59, 2},
        {"<GetCurLangResp><Language>german</Language></GetCurLangResp>", true, 0, 0},
        {"<GetCurLangResp><Lang opt=\"english\">english</Lang></GetCurLangResp>", false, 0, 0},
        {"<CurLangResp><Language opt=\"english\">english</Language></CurLangResp>", false, 0, 0},
        {"<GetCurLangResp><Language>", false, 0, 0},
    };
    for (const TLangCase &t : atCases) {
        // Starts at 77 so that the zeros expected in the refused rows prove that both fields are
        // cleared before the answer is parsed.
        TNetGuiLangInfo tLang = {77, 77};
        EXPECT_EQ(t.bOk, Parse(ParseXmlGetCurLang, t.pszAnswer, &tLang)) << t.pszAnswer;
        EXPECT_EQ(t.dwSupportLang, tLang.dwSupportLang) << t.pszAnswer;
        EXPECT_EQ(t.eCurLang, tLang.eCurLang) << t.pszAnswer;
    }
    char achAnswer[] = "<GetCurLangResp><Language/></GetCurLangResp>";
    EXPECT_FALSE(ParseXmlGetCurLang(achAnswer, nullptr));
}

TEST(SummerInfo, RequestHeadAndBody)
{
    char achBuf[1024];
    const char *pszAuth = "<authenticationinfo type=\"7.0\"/>";
    ASSERT_TRUE(BuildXmlGetSummerInfo(achBuf, pszAuth, 2026));
    const std::string str(achBuf);
    // Skips the four characters of the blank line, so nBody is where the body starts.
    const size_t nBody = str.find("\r\n\r\n") + 4;
    ASSERT_EQ(0u, str.find("POST /nvrcgi/system/GetSummerInfo HTTP/1.1\r\n")) << str;
    // The announced length is compared with the body as actually written, so it follows any change
    // in the body's layout.
    EXPECT_NE(std::string::npos, str.find("Content-Length:" + std::to_string(str.size() - nBody) + "\r\n")) << str;
    // Fixes the layout to the character: the session block comes first, then the request, both
    // inside contentroot.
    EXPECT_EQ(std::string("<contentroot>") + pszAuth + "<GetSummerInfoReq>\n\t<Year>2026</Year>\n</GetSummerInfoReq>\n"
                  "</contentroot>",
              str.substr(nBody));

    EXPECT_FALSE(BuildXmlGetSummerInfo(nullptr, pszAuth, 2026));
    EXPECT_FALSE(BuildXmlGetSummerInfo(achBuf, nullptr, 2026));
    // The block alone is 1041 characters, 1000 plus 41 for its tags, so it cannot fit whatever the
    // head takes.
    const std::string strHuge = "<authenticationinfo>" + std::string(1000, 'x') + "</authenticationinfo>";
    EXPECT_FALSE(BuildXmlGetSummerInfo(achBuf, strHuge.c_str(), 2026)) << "the request must fit 1024 bytes";
}

// Enable and OffSet are present in each answer, which lets the tests see what is written before a
// missing point ends the parse.
std::string SummerAnswer(const std::string &strInner)
{
    return "<GetSummerInfoRsp><Enable>true</Enable><OffSet>-30</OffSet>" + strInner + "</GetSummerInfoRsp>";
}

// The time stamp is the UTC time in seconds since 1970, so the two must be changed together.
const char kBegin[] =
    "<Begin><LocalTime>2026-03-29T02:00:00</LocalTime><UTCTime>2026-03-29T01:00:00Z</UTCTime>"
    "<TimeStamp>1774746000</TimeStamp></Begin>";
// The local time is longer than its field on purpose, to exercise the cut that the test below
// expects.
const char kEnd[] =
    "<End><LocalTime>2026-10-25T03:00:00.000000000000000</LocalTime><UTCTime>2026-10-25T01:00:00Z</UTCTime>"
    "<TimeStamp>1792890000</TimeStamp></End>";

bool ParseSummer(const std::string &strAnswer, TNetSummerInfo *ptSummer)
{
    return Parse(ParseXmlGetSummerInfo, strAnswer, ptSummer);
}

TEST(SummerInfo, AnswerWithBothPoints)
{
    TNetSummerInfo tSummer;
    // Needed because the parser does not clear the record itself.
    memset(&tSummer, 0, sizeof(tSummer));
    ASSERT_TRUE(ParseSummer(SummerAnswer(std::string(kBegin) + kEnd), &tSummer));
    EXPECT_EQ(1u, tSummer.bEnable);
    EXPECT_EQ(-30, tSummer.nOffSet);
    EXPECT_STREQ("2026-03-29T02:00:00", tSummer.tBegin.szLocalTime);
    EXPECT_STREQ("2026-03-29T01:00:00Z", tSummer.tBegin.szUTCTime);
    EXPECT_EQ(1774746000u, tSummer.tBegin.dwTimeStamp);
    // The 19 characters of date and time, the dot and 11 zeros make up the 31 that remain beside
    // the terminating zero.
    EXPECT_STREQ("2026-10-25T03:00:00.00000000000", tSummer.tEnd.szLocalTime) << "31 characters at most";
    EXPECT_EQ(1792890000u, tSummer.tEnd.dwTimeStamp);
}

TEST(SummerInfo, AnswerWithoutAPoint)
{
    TNetSummerInfo tSummer;
    memset(&tSummer, 0, sizeof(tSummer));
    EXPECT_FALSE(ParseSummer(SummerAnswer(kEnd), &tSummer)) << "no Begin";
    // The offset was stored although the call failed, so a false return does not mean an untouched
    // record.
    EXPECT_EQ(-30, tSummer.nOffSet);
    // End was in the answer, but the missing Begin stopped the parse before it was read.
    EXPECT_EQ(0u, tSummer.tEnd.dwTimeStamp);

    // Cleared again so that the values checked next cannot be left over from the case before.
    memset(&tSummer, 0, sizeof(tSummer));
    EXPECT_FALSE(ParseSummer(SummerAnswer(kBegin), &tSummer)) << "no End";
    EXPECT_EQ(1774746000u, tSummer.tBegin.dwTimeStamp) << "the begin is read before the end is missed";

    // One letter more in the root name is enough for a refusal: the parser wants GetSummerInfoRsp,
    // unlike the language answer, whose root ends in Resp.
    EXPECT_FALSE(ParseSummer("<GetSummerInfoResp/>", &tSummer));
    char achAnswer[] = "<GetSummerInfoRsp/>";
    EXPECT_FALSE(ParseXmlGetSummerInfo(achAnswer, nullptr));
}

}  // namespace
