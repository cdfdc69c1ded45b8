// The HTTPS answers' parsers on tables of answers, malformed ones included: required parts, records that
// are not cleared, and subject texts cut only between characters, before and after their conversion.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/network/httpsxml.h"
#include "apixmltest.h"

namespace {

class HttpsXml : public ApiXmlTest {};

// The minima and maxima form pairs that differ from one another, so a limit read into the wrong
// pair or with its ends swapped shows up in the comparison. Password must stay last: the failure
// cases cut this text at "<Password" to drop that one element and nothing else.
const char kLimits[] =
    "<CountryName min=\"2\" max=\"2\"/><ProvinceName min=\"0\" max=\"64\"/><LocalityName min=\"1\" max=\"63\"/>"
    "<OrgName min=\"3\" max=\"62\"/><UnitName min=\"4\" max=\"61\"/><CommonName min=\"5\" max=\"60\"/>"
    "<EmailAddress min=\"6\" max=\"59\"/><ValidDays min=\"1\" max=\"5000\"/><Password min=\"8\" max=\"32\"/>";

// strOpt is pasted straight behind the tag name, so it has to bring its own leading space, as in '
// opt="CSR"'. An empty strOpt gives an InstallMode without the attribute, which the parser
// refuses.
std::string HttpsCfg(const std::string &strOpt, const std::string &strLimits = kLimits)
{
    return "<GetHttpsCfgResp><Enable>true</Enable><CrtExist>false</CrtExist><CapList><InstallMode" + strOpt +
           ">private</InstallMode>" + strLimits + "</CapList></GetHttpsCfgResp>";
}

// Every byte becomes 0x5A, so a field the parser did not write can be told from one it set to
// zero. A second call gives the same pattern, which lets a test compare a single field with its
// untouched value.
TNetHttpsCfg CfgFilled()
{
    TNetHttpsCfg t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

TEST_F(HttpsXml, HttpsSettingsReadTheOfferAndEveryLimitPair)
{
    TNetHttpsCfg t = CfgFilled();
    ASSERT_EQ(1, ParseXmlGetHttpsCfg(Text(HttpsCfg(" opt=\"private,CSR\"")), &t));
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(0u, t.bCrtExist);
    // private counts 1 and CSR counts 4. The signed bit, 2, stays clear because the word is not in
    // the offer.
    EXPECT_EQ(5u, t.dwInstallModeSupport);
    const s32 anExpected[] = {2, 2, 0, 64, 1, 63, 3, 62, 4, 61, 5, 60, 6, 59, 1, 5000, 8, 32};
    // The limits are walked as one array starting at nCountryNameMin. This needs the eighteen s32
    // fields to lie next to each other in the record in the order of anExpected; a field inserted
    // or moved among them shifts the comparisons after it. The index printed on failure tells the
    // pair: 15 is entry 7, second half, the ValidDays maximum.
    const s32 *pnLimits = &t.nCountryNameMin;
    for (size_t i = 0; i < sizeof(anExpected) / sizeof(anExpected[0]); i++) {
        EXPECT_EQ(anExpected[i], pnLimits[i]) << i;
    }

    // words are found anywhere in the offer; the support is built anew
    struct {
        const char *pszOpt;
        u32 dwSupport;
    } const atOffers[] = {
        {" opt=\"private, signed ,CSR\"", 7u}, {" opt=\"CSRsigned\"", 6u}, {" opt=\"\"", 0u}, {" opt=\"csr\"", 0u}};
    for (const auto &c : atOffers) {
        // Filled again for each offer, so that bits left by the offer before cannot pass for a
        // result.
        t = CfgFilled();
        ASSERT_EQ(1, ParseXmlGetHttpsCfg(Text(HttpsCfg(c.pszOpt)), &t)) << c.pszOpt;
        EXPECT_EQ(c.dwSupport, t.dwInstallModeSupport) << c.pszOpt;
    }
}

TEST_F(HttpsXml, HttpsSettingsWithoutARequiredPartFailAndKeepWhatWasRead)
{
    const std::string strLimits(kLimits);
    const std::string strNoPassword = strLimits.substr(0, strLimits.find("<Password"));
    // Each answer lacks one required part or has it in the wrong place. The limits that stand
    // beside CapList instead of inside it count as missing. The order of the rows matters, as the
    // check after the loop picks the "no Password" row by its index.
    struct {
        const char *pszCase;
        std::string strAnswer;
    } const atCases[] = {
        {"no CapList", "<GetHttpsCfgResp><Enable>true</Enable></GetHttpsCfgResp>"},
        {"InstallMode without opt", HttpsCfg("")},
        {"no InstallMode",
         "<GetHttpsCfgResp><Enable>true</Enable><CapList>" + strLimits + "</CapList></GetHttpsCfgResp>"},
        {"no Password", HttpsCfg(" opt=\"signed\"", strNoPassword)},
        {"Password without max", HttpsCfg(" opt=\"signed\"", strNoPassword + "<Password min=\"8\"/>")},
        {"Password without min", HttpsCfg(" opt=\"signed\"", strNoPassword + "<Password max=\"8\"/>")},
        {"limits outside CapList",
         "<GetHttpsCfgResp><Enable>true</Enable><CapList><InstallMode opt=\"signed\"/></CapList>" + strLimits +
             "</GetHttpsCfgResp>"},
        {"another root", "<GetHttpsCfgRsp/>"},
        {"not XML", "<GetHttpsCfgResp>"},
    };
    for (const auto &c : atCases) {
        TNetHttpsCfg t = CfgFilled();
        EXPECT_EQ(0, ParseXmlGetHttpsCfg(Text(c.strAnswer), &t)) << c.pszCase;
    }
    // what stood before the missing limit was read, the rest is as it was
    TNetHttpsCfg t = CfgFilled();
    // Row 3 is "no Password". Its answer is complete up to ValidDays, so the parser has already
    // stored the earlier values when it fails. A caller therefore can't take a failed record as
    // unchanged.
    ASSERT_EQ(0, ParseXmlGetHttpsCfg(Text(atCases[3].strAnswer), &t));
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(2u, t.dwInstallModeSupport);
    EXPECT_EQ(5000, t.nValidDaysMax);
    // 0x5A5A5A5A on both sides: the missing limit was not set to 0.
    EXPECT_EQ(CfgFilled().nPasswordMin, t.nPasswordMin);
}

// strRest stands between CountryName and LocalityName. Passing an empty text leaves ProvinceName
// out, which is how a missing subject part is tested.
std::string Subject(const std::string &strCommon, const std::string &strRest = "<ProvinceName>P</ProvinceName>")
{
    return "<CountryName>CN</CountryName>" + strRest + "<LocalityName>L</LocalityName><OrgName>O</OrgName>"
           "<UnitName>U</UnitName><CommonName>" + strCommon + "</CommonName><EmailAddress>e@x</EmailAddress>";
}

// The fill with 'Z' leaves the untouched text fields without a terminator, so tests look at their
// first character and do not compare them as strings. nValidDays gets a value of its own, 77, to
// show that parsing an answer does not change it.
TNetHttpsCrtDetails DetailsFilled()
{
    TNetHttpsCrtDetails t;
    memset(&t, 'Z', sizeof(t));
    t.tIssuerInfo.nValidDays = 77;
    t.tIssueToInfo.szPassword[0] = '\0';
    return t;
}

TEST_F(HttpsXml, CertificateDetailsFillBothSubjectsAndLeaveTheRest)
{
    TNetHttpsCrtDetails t = DetailsFilled();
    const std::string strAnswer = "<GetHttpsCrtDetailsResp><IssuerInfo>" + Subject("Root CA", "") +
                                  "</IssuerInfo><IssueToInfo>" + Subject("rec.example") +
                                  "</IssueToInfo><ValidityFrom>2026-12-17 08:00:00</ValidityFrom>"
                                  "<ValidityTo>" + std::string(40, '9') + "</ValidityTo></GetHttpsCrtDetailsResp>";
    ASSERT_EQ(1, ParseXmlGetHttpsCrtDetails(Text(strAnswer), &t));
    EXPECT_STREQ("CN", t.tIssuerInfo.szCountryName);
    EXPECT_STREQ("", t.tIssuerInfo.szProvinceName);  // missing: empty
    EXPECT_STREQ("Root CA", t.tIssuerInfo.szCommonName);
    EXPECT_STREQ("e@x", t.tIssuerInfo.szEmailAddress);
    EXPECT_STREQ("P", t.tIssueToInfo.szProvinceName);
    EXPECT_STREQ("rec.example", t.tIssueToInfo.szCommonName);
    EXPECT_STREQ("U", t.tIssueToInfo.szUnitName);
    EXPECT_STREQ("2026-12-17 08:00:00", t.szValidityFrom);
    // Forty characters were sent and 31 arrive, which leaves the last byte of a 32-byte text for
    // the terminator.
    EXPECT_EQ(std::string(31, '9'), t.szValidityTo);
    // never filled from the answer
    EXPECT_EQ(77, t.tIssuerInfo.nValidDays);
    EXPECT_EQ('Z', t.tIssuerInfo.szPassword[0]);

    // validity texts that are missing leave their fields
    memcpy(t.szValidityFrom, "kept", 5);
    ASSERT_EQ(1, ParseXmlGetHttpsCrtDetails(
                     Text("<GetHttpsCrtDetailsResp><IssuerInfo/><IssueToInfo/></GetHttpsCrtDetailsResp>"), &t));
    EXPECT_STREQ("kept", t.szValidityFrom);
    // The same record was used for both answers, so this field held "rec.example" before. A
    // subject that is present but empty clears its texts, unlike the validity fields.
    EXPECT_STREQ("", t.tIssueToInfo.szCommonName);
}

TEST_F(HttpsXml, CertificateDetailsWithoutTheSubjectFailAfterTheIssuerWasFilled)
{
    // Both subjects must be direct children of the root: an IssueToInfo nested in IssuerInfo is
    // not found. Row 0 is used again after the loop, so new rows belong behind it.
    struct {
        const char *pszCase;
        std::string strAnswer;
    } const atCases[] = {
        {"no IssueToInfo", "<GetHttpsCrtDetailsResp><IssuerInfo>" + Subject("Root CA") +
                               "</IssuerInfo><ValidityFrom>x</ValidityFrom></GetHttpsCrtDetailsResp>"},
        {"no IssuerInfo", "<GetHttpsCrtDetailsResp><IssueToInfo>" + Subject("rec") + "</IssueToInfo>"
                          "</GetHttpsCrtDetailsResp>"},
        {"subject one level down",
         "<GetHttpsCrtDetailsResp><IssuerInfo><IssueToInfo/></IssuerInfo></GetHttpsCrtDetailsResp>"},
        {"another root", "<GetHttpsCrtDetails/>"},
    };
    for (const auto &c : atCases) {
        TNetHttpsCrtDetails t = DetailsFilled();
        EXPECT_EQ(0, ParseXmlGetHttpsCrtDetails(Text(c.strAnswer), &t)) << c.pszCase;
    }
    TNetHttpsCrtDetails t = DetailsFilled();
    // The issuer is stored before the other subject is looked for, and the validity texts come
    // after both. That is why the common name is there after the failure while szValidityFrom
    // still starts with the fill, although the answer holds a ValidityFrom.
    ASSERT_EQ(0, ParseXmlGetHttpsCrtDetails(Text(atCases[0].strAnswer), &t));
    EXPECT_STREQ("Root CA", t.tIssuerInfo.szCommonName);
    EXPECT_EQ('Z', t.tIssueToInfo.szCommonName[0]);
    EXPECT_EQ('Z', t.szValidityFrom[0]);
}

TEST_F(HttpsXml, SubjectTextsOver64BytesAreCutBetweenCharactersBeforeConversion)
{
    const std::string strHan = "\xE8\xA7\x86";  // one CJK character, three bytes in UTF-8, two in GBK
    std::string strThirty;
    for (int i = 0; i < 30; i++) {
        strThirty += strHan;
    }
    std::string strTwentyOne;
    for (int i = 0; i < 21; i++) {
        strTwentyOne += strHan;
    }
    // Thirty Han characters are 90 bytes in UTF-8, and 64 bytes hold 21 of them, 63 bytes. In GBK
    // all thirty would need just 60 bytes, so the expected 21 prove that the cut comes before the
    // conversion. After 63 letters the two-byte character would end at byte 65 and is dropped with
    // the "b" behind it; after 62 letters it ends at byte 64 and stays.
    struct {
        int nEncode;
        std::string strSent;
        std::string strField;
    } const atCases[] = {
        {CHARACTER_ENCODE_GBK, std::string(70, 'a'), std::string(64, 'a')},
        {CHARACTER_ENCODE_GBK, std::string(63, 'a') + "\xC3\xA9" + "b", Gbk(std::string(63, 'a'))},
        {CHARACTER_ENCODE_GBK, strThirty, Gbk(strTwentyOne)},
        {CHARACTER_ENCODE_UTF8, strThirty, strTwentyOne},
        {CHARACTER_ENCODE_GBK, std::string(62, 'a') + "\xC3\xA9" + "b", Gbk(std::string(62, 'a') + "\xC3\xA9")},
    };
    for (const auto &c : atCases) {
        g_eCharacterEncode = c.nEncode;
        TNetHttpsCrtDetails t = DetailsFilled();
        // The same text goes into the CommonName of one subject and the OrgName of the other, so
        // the cut is checked on two different fields.
        ASSERT_EQ(1, ParseXmlGetHttpsCrtDetails(Text("<GetHttpsCrtDetailsResp><IssuerInfo>" + Subject(c.strSent) +
                                                     "</IssuerInfo><IssueToInfo><OrgName>" + c.strSent +
                                                     "</OrgName></IssueToInfo></GetHttpsCrtDetailsResp>"),
                                                &t));
        EXPECT_EQ(c.strField, t.tIssuerInfo.szCommonName) << c.strSent;
        EXPECT_EQ(c.strField, t.tIssueToInfo.szOrgName) << c.strSent;
    }
}

TEST_F(HttpsXml, ServiceQueryReadsWhatItFindsAndKeepsTheRest)
{
    // "TRUE" is not "true" and reads as 0, and "-1x" gives the number in front, -1, without a
    // range check. An empty root succeeds and changes nothing, so a return of 1 does not mean that
    // both fields were answered.
    struct {
        const char *pszAnswer;
        int nRet;
        u32 bEnable;
        s32 nPort;
    } const atCases[] = {
        {"<GetHttpsConCfgResp><Enable>true</Enable><HttpsPort>8443</HttpsPort></GetHttpsConCfgResp>", 1, 1, 8443},
        {"<GetHttpsConCfgResp><Enable>TRUE</Enable><HttpsPort>-1x</HttpsPort></GetHttpsConCfgResp>", 1, 0, -1},
        {"<GetHttpsConCfgResp><HttpsPort>443</HttpsPort></GetHttpsConCfgResp>", 1, 9, 443},
        {"<GetHttpsConCfgResp/>", 1, 9, 7},
        {"<Other><GetHttpsConCfgResp><Enable>true</Enable></GetHttpsConCfgResp></Other>", 0, 9, 7},
        {"", 0, 9, 7},
    };
    for (const auto &c : atCases) {
        // 9 and 7 are values that no answer in the table holds, so seeing them afterwards means
        // the field was left alone.
        TNetHttpsConInfo t = {9, 7};
        EXPECT_EQ(c.nRet, ParseXmlGetHttpsConCfg(Text(c.pszAnswer), &t)) << c.pszAnswer;
        EXPECT_EQ(c.bEnable, t.bEnable) << c.pszAnswer;
        EXPECT_EQ(c.nPort, t.nHttpsPort) << c.pszAnswer;
    }
}

}  // namespace
