// The positioning and mail parsers on tables of answers, malformed ones included (required elements and
// attributes, offers split at commas or found by occurrence, counted lists that claim only what they hold),
// and the mail request's server text converted for the setting only.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/network/mailxml.h"
#include "apixmltest.h"

namespace {

class MailXml : public ApiXmlTest {};

// The chosen source, baidu, is not among the offered ones, and AGPSEnable is true although its
// support is false. Both are accepted: the parser takes offer and setting separately and does not
// check one against the other.
const char kGoodPos[] =
    "<Pos support=\"true\"><Enable>true</Enable><PosType opt=\"gps,beidou\">baidu</PosType>"
    "<SpeedUnit opt=\"km,mile\">mile</SpeedUnit><AGPSEnable support=\"false\">true</AGPSEnable></Pos>";

std::string Geo(const std::string &strInner)
{
    return "<GetGeoCfgResp>" + strInner + "</GetGeoCfgResp>";
}

// strNum is the whole attribute with its leading space, and nInfos is the number of entries really
// written. Keeping the two apart lets a case announce more than it holds or leave num out. The
// interval is 10 + i, so each entry can be recognized: the sixth has 15.
std::string InfoSend(const std::string &strNum, int nInfos, const std::string &strSendOpt = "time_and_dis")
{
    std::string str = "<InfoSend support=\"true\"><InfoSendList" + strNum + ">";
    for (int i = 0; i < nInfos; i++) {
        str += "<InfoSendInfo><PlatType>pub2</PlatType><SendType opt=\"" + strSendOpt +
               "\">dis</SendType><IntervalTime min=\"5\" max=\"60\">" + std::to_string(10 + i) +
               "</IntervalTime><IntervalDistance min=\"1\" max=\"900\">300</IntervalDistance></InfoSendInfo>";
    }
    return str + "</InfoSendList></InfoSend>";
}

TEST_F(MailXml, GeoAnswers)
{
    // 77 stands for a field the parser did not touch. Failing rows can still show new values,
    // because the parts are stored as they are read: without SpeedUnit the position offer 2 and
    // the source gps are already in the record when the parser returns 0.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        u32 dwPosTypeSupport;
        u32 ePosType;
        s32 nInfoSendNum;
    } atCase[] = {
        {"position and two destinations", Geo(kGoodPos + InfoSend(" num=\"2\"", 2)), 1, 6, GEOPOS_BAIDU, 2},
        {"no Pos: the position stays", Geo(InfoSend(" num=\"1\"", 1)), 1, 77, 77, 1},
        {"Pos without SpeedUnit",
         Geo("<Pos support=\"true\"><PosType opt=\"gps\">gps</PosType><AGPSEnable support=\"true\"/></Pos>"), 0, 2,
         GEOPOS_GPS, 77},
        {"PosType without opt", Geo("<Pos support=\"true\"><PosType>gps</PosType></Pos>"), 0, 77, 77, 77},
        {"Pos without support", Geo("<Pos><PosType opt=\"gps\">gps</PosType></Pos>"), 0, 77, 77, 77},
        {"AGPSEnable without support",
         Geo("<Pos support=\"true\"><PosType opt=\"gps\">gps</PosType><SpeedUnit opt=\"km\">km</SpeedUnit>"
             "<AGPSEnable>true</AGPSEnable></Pos>"),
         0, 2, GEOPOS_GPS, 77},
        {"no comma, no bit; an unknown word keeps the source",
         Geo("<Pos support=\"true\"><PosType opt=\"gpsbeidou\">galileo</PosType><SpeedUnit opt=\"km\">km</SpeedUnit>"
             "<AGPSEnable support=\"true\">false</AGPSEnable></Pos>"),
         1, 0, 77, 77},
        {"9 announced, 6 held", Geo(InfoSend(" num=\"9\"", 6)), 1, 77, 77, 6},
        {"9 announced, 9 held: the first 6", Geo(InfoSend(" num=\"9\"", 9)), 1, 77, 77, 6},
        {"3 announced, 2 held", Geo(InfoSend(" num=\"3\"", 2)), 0, 77, 77, 3},
        {"3 announced, none held", Geo(InfoSend(" num=\"3\"", 0)), 1, 77, 77, 0},
        {"a list without num", Geo(InfoSend("", 1)), 0, 77, 77, 77},
        {"InfoSend without support", Geo("<InfoSend><InfoSendList num=\"0\"/></InfoSend>"), 0, 77, 77, 77},
        {"an interval without max",
         Geo("<InfoSend support=\"true\"><InfoSendList num=\"1\"><InfoSendInfo><PlatType>sip1</PlatType>"
             "<SendType opt=\"time\">time</SendType><IntervalTime min=\"1\">5</IntervalTime>"
             "<IntervalDistance min=\"1\" max=\"2\">1</IntervalDistance></InfoSendInfo></InfoSendList></InfoSend>"),
         0, 77, 77, 1},
        {"a destination without PlatType",
         Geo("<InfoSend support=\"true\"><InfoSendList num=\"1\"><InfoSendInfo><SendType opt=\"time\">time</SendType>"
             "</InfoSendInfo></InfoSendList></InfoSend>"),
         0, 77, 77, 1},
        {"another root", "<GetGpsInfoResp/>", 0, 77, 77, 77},
    };
    // The announced count is limited to 6 first and stored before the entries are read. So 9
    // announced with 6 held succeeds, while 3 announced with 2 held fails and leaves 3 in the
    // record. A list with no entry at all is no failure and gives 0. After a return of 0 the count
    // says nothing about how many entries are filled.
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        std::unique_ptr<TNetGeoCfg> pt(new TNetGeoCfg);
        memset(pt.get(), 0, sizeof(*pt));
        // Set after the clearing, since 0 is itself a valid result for the offer and for the
        // count.
        pt->dwPosTypeSupport = 77;
        pt->ePosType = 77;
        pt->nInfoSendNum = 77;
        EXPECT_EQ(c.nRet, ParseXmlGetGeoCfg(Text(c.strAnswer), pt.get()));
        EXPECT_EQ(c.dwPosTypeSupport, pt->dwPosTypeSupport);
        EXPECT_EQ(c.ePosType, pt->ePosType);
        EXPECT_EQ(c.nInfoSendNum, pt->nInfoSendNum);
    }

    TNetGeoCfg t;
    memset(&t, 0, sizeof(t));
    // Six entries fill the list to its limit, so the last one, index 5, is the one to look at.
    ASSERT_EQ(1, ParseXmlGetGeoCfg(Text(Geo(kGoodPos + InfoSend(" num=\"6\"", 6))), &t));
    EXPECT_EQ(1u, t.bPosSupport);
    EXPECT_EQ(1u, t.bPosEnable);
    // km and mile are both offered, one bit each: 1 + 2 = 3.
    EXPECT_EQ(3u, t.dwSpeedUnitSupport);
    EXPECT_EQ(static_cast<u32>(SPEEDUNIT_MILE), t.eSpeedUnit);
    // support and the element's text go to two fields, here with opposite values, so a mix-up of
    // the two would show.
    EXPECT_EQ(0u, t.bAgpsSupport);
    EXPECT_EQ(1u, t.bAgpsEnable);
    EXPECT_EQ(1u, t.bInfoSendSupport);
    const TNetGeoInfoSend &tLast = t.atInfoSend[5];
    EXPECT_EQ(static_cast<u32>(GEOPLAT_PUB2), tLast.ePlatType);
    // 28 is 4 + 8 + 16, three bits from a single word. This offer is searched for each word by
    // occurrence, unlike PosType, where "gpsbeidou" without a comma gives no bit.
    EXPECT_EQ(28u, tLast.dwSendTypeSupport);  // "time_and_dis" holds "time" and "dis" too
    EXPECT_EQ(static_cast<u32>(GEOSEND_DIS), tLast.eSendType);
    EXPECT_EQ(15, tLast.nIntervalTime);
    EXPECT_EQ(5, tLast.nIntervalTimeMin);
    EXPECT_EQ(60, tLast.nIntervalTimeMax);
    EXPECT_EQ(900, tLast.nIntervalDistanceMax);
}

// The first recipient states a maximum of 0 and the later ones 30 + i, so the second has 31 and
// the third 32. Name carries its limits as lenmin and lenmax, Email as min and max, and the parser
// has to know both spellings.
std::string Recvers(const std::string &strAttrs, int nRecvers)
{
    std::string str = "<RecverList" + strAttrs + ">";
    for (int i = 0; i < nRecvers; i++) {
        const std::string strMax = i == 0 ? "0" : std::to_string(30 + i);
        str += "<Recver><Name lenmin=\"" + std::to_string(i) + "\" lenmax=\"" + strMax + "\">r" + std::to_string(i) +
               "</Name><Email min=\"3\" max=\"" + strMax + "\">r" + std::to_string(i) + "@example.net</Email></Recver>";
    }
    return str + "</RecverList>";
}

// strInner follows the fixed elements, so an empty text gives an answer without a recipient list.
std::string Smtp(const std::string &strInner)
{
    return "<GetSmtpCfgResp><Server min=\"1\" max=\"64\">smtp.example.net</Server>"
           "<Port portmin=\"25\" portmax=\"2525\">587</Port><Password max=\"63\">c2VjcmV0</Password>" +
           strInner + "</GetSmtpCfgResp>";
}

TEST_F(MailXml, SmtpAnswers)
{
    // Unlike the destinations of the position answer, a recipient list that holds fewer than
    // announced succeeds and the count drops to what was found. A negative count becomes 0, and a
    // missing maxnum reads as 0. The rows give num and maxnum in both orders, as they are found by
    // name.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        s32 nRecverNum;
        s32 nRecverMaxNum;
    } atCase[] = {
        {"three announced, three held", Smtp(Recvers(" maxnum=\"8\" num=\"3\"", 3)), 1, 3, 8},
        {"three announced, one held: one", Smtp(Recvers(" num=\"3\" maxnum=\"8\"", 1)), 1, 1, 8},
        {"twenty announced and held: eight", Smtp(Recvers(" num=\"20\"", 20)), 1, 8, 0},
        {"a negative count", Smtp(Recvers(" num=\"-2\"", 2)), 1, 0, 0},
        {"no list", Smtp(""), 1, 0, 0},
        {"another root", "<GetSmtpCfg/>", 0, 0, 0},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        std::unique_ptr<TNetSmtpCfgInfo> pt(new TNetSmtpCfgInfo);
        // The pattern must be gone even for another root, where a count of 0 is expected: the
        // parser clears the record before it looks at the answer.
        memset(pt.get(), 0x5A, sizeof(*pt));
        EXPECT_EQ(c.nRet, ParseXmlGetSmtpCfg(Text(c.strAnswer), pt.get()));
        EXPECT_EQ(c.nRecverNum, pt->tCfg.nRecverNum);
        EXPECT_EQ(c.nRecverMaxNum, pt->tLimit.nRecverMaxNum);
        // With a full list there is no entry behind the last one, and looking at it would read
        // past the array.
        if (c.nRecverNum < NET_MAX_SMTP_RECVER_NUM) {
            EXPECT_STREQ("", pt->tCfg.atRecver[c.nRecverNum].szEmail);  // cleared first
        }
    }

    // Left without a value on purpose of the test: the parser clears the whole record itself.
    TNetSmtpCfgInfo t;
    ASSERT_EQ(1, ParseXmlGetSmtpCfg(Text(Smtp(Recvers(" num=\"3\"", 3))), &t));
    EXPECT_STREQ("smtp.example.net", t.tCfg.szServer);
    EXPECT_EQ(587, t.tCfg.wPort);
    EXPECT_EQ(25, t.tLimit.wPortMin);
    EXPECT_EQ(2525, t.tLimit.wPortMax);
    EXPECT_EQ(64, t.tLimit.nServerMax);
    EXPECT_STREQ("c2VjcmV0", t.tCfg.szPassword);  // kept as the recorder wrote it
    EXPECT_EQ(63, t.tLimit.nPasswordMax);
    EXPECT_STREQ("r2@example.net", t.tCfg.atRecver[2].szEmail);
    // the first recipient stating a maximum sets both limits
    EXPECT_EQ(1, t.tLimit.nRecverNameMin);
    // The first recipient's maximum of 0 counts as not stated, so the second one sets the limits
    // with 1 and 31. The third, with 2 and 32, no longer changes them.
    EXPECT_EQ(31, t.tLimit.nRecverNameMax);
    EXPECT_EQ(31, t.tLimit.nRecverEmailMax);

    // long texts are cut only between characters, before and after the conversion
    std::string strHan;
    // Sixty characters make 180 bytes in UTF-8 and 120 in GBK, too long for either field in both
    // encodings.
    for (int i = 0; i < 60; i++) {
        strHan += "\xe4\xb8\xad";  // 3 bytes in UTF-8, 2 in GBK
    }
    // In UTF-8 both fields keep 21 characters, 63 bytes, as a 22nd would need 66. In GBK the name
    // still has 21, so it was cut at the UTF-8 length before the conversion. The sender has 32, 96
    // bytes turned into 64, so it was cut to its field after the conversion. The substr lengths
    // are multiples of 3 so that Gbk gets whole characters.
    const struct {
        int eEncode;
        std::string strName;
        std::string strSender;
    } atText[] = {
        {CHARACTER_ENCODE_UTF8, strHan.substr(0, 63), strHan.substr(0, 63)},
        {CHARACTER_ENCODE_GBK, Gbk(strHan.substr(0, 63)), Gbk(strHan.substr(0, 96))},
    };
    for (const auto &c : atText) {
        SCOPED_TRACE(c.eEncode);
        // The parser reads this global while it runs, so it has to be set before the call.
        g_eCharacterEncode = c.eEncode;
        ASSERT_EQ(1, ParseXmlGetSmtpCfg(Text("<GetSmtpCfgResp><SenderEmail>" + strHan + "</SenderEmail>"
                                             "<RecverList num=\"1\"><Recver><Name>" + strHan +
                                             "</Name></Recver></RecverList></GetSmtpCfgResp>"),
                                        &t));
        EXPECT_EQ(c.strSender, t.tCfg.szSenderEmail);
        EXPECT_EQ(c.strName, t.tCfg.atRecver[0].szName);
    }
}

TEST_F(MailXml, TestTaskAnswers)
{
    s32 nTask = 5;
    EXPECT_EQ(1, ParseXmlSmtpTestStart(Text("<SmtpTestStartResp><TaskID>12</TaskID></SmtpTestStartResp>"), &nTask));
    EXPECT_EQ(12, nTask);
    EXPECT_EQ(0, ParseXmlSmtpTestStart(Text("<PingStartResp><TaskID>12</TaskID></PingStartResp>"), &nTask));
    // A failed start overwrites the 12 from before with -1, so an old task number can't be taken
    // for a new one.
    EXPECT_EQ(-1, nTask);

    // TestRet is taken when the status is done and otherwise stays at -1, even if the answer holds
    // one. A status word that is not known counts as running, so a caller that polls goes on
    // asking. Done without a TestRet also gives -1, which a caller can't tell from a recorder that
    // answered -1.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        u32 eStatus;
        s32 nResult;
    } atCase[] = {
        {"running with a result", "<ProgStatus>running</ProgStatus><TestRet>3</TestRet>", 1, SMTPTEST_RUNNING, -1},
        {"done", "<ProgStatus>done</ProgStatus><TestRet>-7</TestRet>", 1, SMTPTEST_DONE, -7},
        {"done without a result", "<ProgStatus>done</ProgStatus>", 1, SMTPTEST_DONE, -1},
        {"another word", "<ProgStatus>queued</ProgStatus><TestRet>0</TestRet>", 1, SMTPTEST_RUNNING, -1},
        {"no ProgStatus", "<TestRet>0</TestRet>", 0, SMTPTEST_RUNNING, -1},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        // 9 is no expected value, so the row without ProgStatus shows that both outputs are set
        // even when the parser fails.
        u32 eStatus = 9;
        s32 nResult = 9;
        EXPECT_EQ(c.nRet, ParseXmlSmtpTestResult(Text("<SmtpTestResultResp>" + c.strAnswer + "</SmtpTestResultResp>"),
                                                 &eStatus, &nResult));
        EXPECT_EQ(c.eStatus, eStatus);
        EXPECT_EQ(c.nResult, nResult);
    }
}

TEST_F(MailXml, ServerConvertedForTheSettingOnly)
{
    const std::string strServer = "\xe9\x82\xae\xe4\xbb\xb6.example.net";  // two Han characters first
    TNetSmtpCfg t;
    memset(&t, 0, sizeof(t));
    // The record holds its texts in GBK, as a caller with that encoding would fill it. The same
    // server text goes into the sender name, so the two fields can be compared within one request.
    strcpy(t.szServer, Gbk(strServer).c_str());
    strcpy(t.szSenderName, Gbk(strServer).c_str());
    t.wPort = 25;
    const TMsg tSet = Build(4096, [&](char *p, int n) { return BuildXmlSmtpCfg(kOpSetSmtpCfg, true, kBlock, p, n, &t); });
    const TMsg tStart =
        Build(4096, [&](char *p, int n) { return BuildXmlSmtpCfg(kOpSmtpTestStart, false, kBlock, p, n, &t); });
    ASSERT_EQ(1, tSet.nRet);
    ASSERT_EQ(1, tStart.nRet);
    EXPECT_NE(std::string::npos, tSet.Request().find("<Server>" + strServer + "</Server>"));
    // The test request carries the server's bytes as they stand in the record, while the sender
    // name next to it is converted to UTF-8. Code that treats both fields alike would break one of
    // the two requests.
    EXPECT_NE(std::string::npos, tStart.Request().find("<Server>" + Gbk(strServer) + "</Server>"));
    EXPECT_NE(std::string::npos, tStart.Request().find("<SenderName>" + strServer + "</SenderName>"));
    // Searched without the closing bracket, so that an empty or self-closing element would be
    // found too. The password is empty from the clearing of the record.
    EXPECT_EQ(std::string::npos, tSet.Request().find("<Password"));  // no password: no element
    EXPECT_NE(std::string::npos, tSet.Head().find("/nvrcgi/network/SetSmtpCfg"));
    EXPECT_NE(std::string::npos, tStart.Head().find("/nvrcgi/network/SmtpTest/Start"));
}

}  // namespace
