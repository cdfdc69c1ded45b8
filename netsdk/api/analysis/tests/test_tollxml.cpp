// The real-time status, toll and parking parsers on tables of answers, malformed ones included: lists counted
// by their first attribute that must hold what they announce, words outside their tables, places cut only
// between characters.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/analysis/tollxml.h"
#include "apixmltest.h"

namespace {

class TollXml : public ApiXmlTest {};

std::string RtStatus(const std::string &strSims, const std::string &strGb = "<GB28181List num=\"0\"/>",
                     const std::string &strPub = "<PubSecList num=\"0\"/>")
{
    return "<GetNetRealTimeStatusResp><GPS>true</GPS><WifiProbe>false</WifiProbe>" + strSims + strGb + strPub +
           "</GetNetRealTimeStatusResp>";
}

std::string Sims(const std::string &strAttr, int nCards, const std::string &strInner = "")
{
    std::string str = "<SimCardList" + strAttr + ">";
    for (int i = 0; i < nCards; i++) {
        str += "<SimCard id=\"" + std::to_string(i + 1) + "\">" +
               (strInner.empty() ? "<SimStatus>insert</SimStatus><NetModeType>4g</NetModeType><Signal>-" +
                                       std::to_string(60 + i) + "</Signal>"
                                 : strInner) +
               "</SimCard>";
    }
    return str + "</SimCardList>";
}

TEST_F(TollXml, NetworkStatusAnswers)
{
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        s32 nSimNum;
        u32 eNet0;
        s32 nGbNum;
        u32 eGb0;
    } atCase[] = {
        {"two cards", RtStatus(Sims(" num=\"2\"", 2)), 1, 2, 3, 0, 0},
        {"6 announced, 6 held: the first four", RtStatus(Sims(" num=\"6\"", 6)), 1, 4, 3, 0, 0},
        {"2 announced, 1 held", RtStatus(Sims(" num=\"2\"", 1)), 0, 2, 3, 0, 0},
        {"the count is the first attribute whatever its name", RtStatus(Sims(" size=\"1\" num=\"3\"", 1)), 1, 1, 3, 0, 0},
        {"a list without attribute", RtStatus(Sims("", 1)), 0, 0, 0, 0, 0},
        {"a negative count reads nothing", RtStatus(Sims(" num=\"-3\"", 1)), 1, 0, 0, 0, 0},
        {"lte is no word", RtStatus(Sims(" num=\"1\"", 1, "<SimStatus>insert</SimStatus><NetModeType>lte</NetModeType>")),
         1, 1, 0, 0, 0},
        {"a card without its words reads 0", RtStatus(Sims(" num=\"1\"", 1, "<Signal>-5</Signal>")), 1, 1, 0, 0, 0},
        {"registering is no word",
         RtStatus(Sims(" num=\"0\"", 0), "<GB28181List num=\"2\"><GB28181 id=\"7\"><Status>registering</Status></GB28181>"
                                         "<GB28181 id=\"8\"><Status>reg_failed</Status></GB28181></GB28181List>"),
         1, 0, 0, 2, 0},
        {"later items whatever their names",
         RtStatus(Sims(" num=\"0\"", 0), "<GB28181List num=\"2\"><GB28181 id=\"7\"><Status>reg_success</Status></GB28181>"
                                         "<Other id=\"8\"><Status>reg_failed</Status></Other></GB28181List>"),
         1, 0, 0, 2, 1},
        {"no item of the name", RtStatus(Sims(" num=\"0\"", 0), "<GB28181List num=\"1\"><Other/></GB28181List>"), 0, 0,
         0, 1, 0},
        {"no PubSecList", RtStatus(Sims(" num=\"1\"", 1), "<GB28181List num=\"0\"/>", ""), 0, 1, 3, 0, 0},
        {"no SimCardList", RtStatus(""), 0, 0, 0, 0, 0},
        {"another root", "<GetNetStatusResp/>", 0, 0, 0, 0, 0},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        std::unique_ptr<TNetNetRealTimeStatus> pt(new TNetNetRealTimeStatus);
        memset(pt.get(), 0x5A, sizeof(*pt));
        EXPECT_EQ(c.nRet, ParseXmlGetNetRealTimeStatus(Text(c.strAnswer), pt.get()));
        EXPECT_EQ(c.nSimNum, pt->nSimCardNum);
        EXPECT_EQ(c.eNet0, static_cast<u32>(pt->atSimCard[0].eNetModeType));
        EXPECT_EQ(c.nGbNum, pt->nGb28181Num);
        EXPECT_EQ(c.eGb0, static_cast<u32>(pt->atGb28181[0].eRegStatus));
        EXPECT_NE(0x5A5A5A5A, pt->atSimCard[3].nSignal);  // cleared first
    }

    TNetNetRealTimeStatus t;
    ASSERT_EQ(1, ParseXmlGetNetRealTimeStatus(
                     Text(RtStatus(Sims(" num=\"6\"", 6), "<GB28181List num=\"0\"/>",
                                   "<PubSecList n=\"1\"><PubSec idx=\"12\"><Status>reg_failed</Status></PubSec></PubSecList>")),
                     &t));
    EXPECT_EQ(1u, t.bGps);
    EXPECT_EQ(0u, t.bWifiProbe);
    EXPECT_EQ(4, t.atSimCard[3].nId);
    EXPECT_EQ(-63, t.atSimCard[3].nSignal);
    EXPECT_EQ(SIMSTATUS_INSERT, t.atSimCard[3].eSimStatus);
    ASSERT_EQ(1, t.nPubSecNum);
    EXPECT_EQ(12, t.atPubSec[0].nId);
    EXPECT_EQ(REGSTATUS_FAILED, t.atPubSec[0].eRegStatus);
}

TEST_F(TollXml, TollAndParkingAnswers)
{
    TNetTollCfg tToll;
    memset(&tToll, 0x5A, sizeof(tToll));
    ASSERT_EQ(1, ParseXmlGetTollCfg(Text("<GetTollCfgResp><Enable>true</Enable><TollNum>" + std::string(40, '7') +
                                         "</TollNum></GetTollCfgResp>"),
                                    &tToll));
    EXPECT_EQ(1u, tToll.bEnable);
    EXPECT_EQ(std::string(31, '7'), tToll.szTollNum);
    EXPECT_EQ(0u, static_cast<u32>(tToll.eTollDirect));  // cleared, no TollDirect
    ASSERT_EQ(1, ParseXmlGetTollCfg(Text("<GetTollCfgResp><TollDirect>acw</TollDirect></GetTollCfgResp>"), &tToll));
    EXPECT_EQ(TOLLDIRECT_ACW, tToll.eTollDirect);
    EXPECT_STREQ("", tToll.szTollNum);
    ASSERT_EQ(1, ParseXmlGetTollCfg(Text("<GetTollCfgResp><TollDirect>up</TollDirect></GetTollCfgResp>"), &tToll));
    EXPECT_EQ(0u, static_cast<u32>(tToll.eTollDirect));
    EXPECT_EQ(0, ParseXmlGetTollCfg(Text("<SetTollCfgResp/>"), &tToll));

    std::string strHan;
    for (int i = 0; i < 200; i++) {
        strHan += "\xe4\xb8\xad";  // one Han character, 3 bytes in UTF-8, 2 in GBK
    }
    const struct {
        const char *pszCase;
        int eEncode;
        std::string strPlace;
        std::string strWant;
    } atCase[] = {
        {"no place: empty", CHARACTER_ENCODE_GBK, "", ""},
        {"Han in UTF-8: 128 whole characters", CHARACTER_ENCODE_UTF8, "<ParkingPlace>" + strHan + "</ParkingPlace>",
         strHan.substr(0, 384)},
        {"Han in GBK: the same 128 characters", CHARACTER_ENCODE_GBK, "<ParkingPlace>" + strHan + "</ParkingPlace>",
         Gbk(strHan.substr(0, 384))},
        {"a character across the limit is left out", CHARACTER_ENCODE_UTF8,
         "<ParkingPlace>" + std::string(383, 'a') + "\xe4\xb8\xad</ParkingPlace>", std::string(383, 'a')},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        g_eCharacterEncode = c.eEncode;
        TNetMobIllegalParkCfg t;
        memset(&t, 0x5A, sizeof(t));
        t.nNvrChnId = 3;
        ASSERT_EQ(1, ParseXmlGetMobIllegalParkCfg(
                         Text("<GetMobIllegalParkCfgResp><Enable>true</Enable>" + c.strPlace + "</GetMobIllegalParkCfgResp>"),
                         &t));
        EXPECT_EQ(3, t.nNvrChnId);
        EXPECT_EQ(1u, t.bEnable);
        EXPECT_EQ(c.strWant, t.szParkingPlace);
    }
}

}  // namespace
