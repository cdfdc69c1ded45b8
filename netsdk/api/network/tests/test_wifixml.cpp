// The Wi-Fi and mobile parsers on tables of answers, malformed ones included: required attributes and keys,
// offers read by substring or by comma pieces, counted lists that claim only what they hold.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/network/wifixml.h"
#include "apixmltest.h"

namespace {

// Runs the wireless parsers over tables of hand-built answers and checks both the return value and
// what is left in the caller's record. Small helpers wrap inner text into a band, an access point
// answer, a status answer or a counted list, so a row can drop one attribute or miscount one list.
// The table loops first fill the record with markers such as 0x5A, 77 or 99, which tell a field
// the parser skipped from one it wrote. The tests take the access point first, then the status,
// then the two mobile parsers.
class WifiXml : public ApiXmlTest {};

// strAttr is glued straight behind the element name, so it has to bring its own leading space, as
// in " support=\"true\"", or be empty.
std::string Band(const std::string &strName, const std::string &strAttr, const std::string &strInner)
{
    return "<" + strName + strAttr + ">" + strInner + "</" + strName + ">";
}

// A band that passes every check of the parser. Both opt texts hold a longer word that contains a
// shorter one of the same table, which the mask checks at the end of the access point test rely
// on.
const char kGoodBand[] =
    "<Enable>true</Enable><SSID>Net</SSID><SecureType opt=\"wpa2_personal_mixed\">wpa2_personal_mixed</SecureType>"
    "<EncryptType opt=\"TKIP_AES\">TKIP_AES</EncryptType><Password>c2VjcmV0</Password><SSIDBroadCast>true</SSIDBroadCast>";

std::string Ap(const std::string &strInner)
{
    return "<GetNetWifiAPModeCfgResp>" + strInner + "</GetNetWifiAPModeCfgResp>";
}

// The announced number and the entries really written are separate arguments, so that a row can
// make them disagree. Counting from 10 keeps the last part at two digits: 64 entries run from 10
// to 73.
std::string WhiteList(const std::string &strNum, int nEntries)
{
    std::string str = "<MacWhiteFilter support=\"true\"><Enable>true</Enable><WhiteList max=\"64\" num=\"" + strNum + "\">";
    for (int i = 0; i < nEntries; i++) {
        str += "<WhiteInfo><Mac>00:11:22:33:44:" + std::to_string(10 + i) + "</Mac></WhiteInfo>";
    }
    return str + "</WhiteList></MacWhiteFilter>";
}

TEST_F(WifiXml, AccessPointAnswers)
{
    // Two more entries than the row "7 SecureCap give 5" expects to be kept; there is no announced
    // count in this list that could limit them.
    std::string strCaps = "<SecureCapList opt=\"wep\">";
    for (int i = 0; i < 7; i++) {
        strCaps += "<SecureCap type=\"wep\"><Encrypt opt=\"AES\"/></SecureCap>";
    }
    strCaps += "</SecureCapList>";
    // Decodes to two bytes more than the key field holds, so the parser has to refuse it instead
    // of cutting it.
    std::string strLongKey;
    for (int i = 0; i < 22; i++) {
        strLongKey += "QUFB";  // "AAA": 66 bytes in all
    }
    // A 77 in a count column says that the parser must not reach that count. The counts matter on
    // refusal too: 3 announced with 2 held returns 0 but leaves 3 in the record, whereas 5
    // announced with none held returns 1 and leaves 0.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        s32 nWhiteNum;
        s32 nSecureCapNum;
    } atCase[] = {
        {"a good band", Ap(Band("Frequency5g", " support=\"true\"", kGoodBand)), 1, 77, 77},
        {"no band at all", Ap(""), 1, 77, 77},
        {"a band without Password", Ap(Band("Frequency5g", " support=\"true\"", "<Enable>true</Enable>")), 0, 77, 77},
        {"a band without support", Ap(Band("Frequency5g", "", kGoodBand)), 0, 77, 77},
        {"a key that is not Base64",
         Ap(Band("Frequency5g", " support=\"true\"", "<Password>@@@@</Password>")), 0, 77, 77},
        {"a key too long for 64 bytes",
         Ap(Band("Frequency5g", " support=\"true\"", "<Password>" + strLongKey + "</Password>")), 0, 77, 77},
        {"SecureType without opt",
         Ap(Band("Frequency5g", " support=\"true\"", "<SecureType>wep</SecureType><Password/>")), 0, 77, 77},
        {"WhiteList 3 holding 2", Ap(WhiteList("3", 2)), 0, 3, 77},
        {"WhiteList 100 holding 64", Ap(WhiteList("100", 64)), 1, 64, 77},
        {"WhiteList 5 holding none", Ap(WhiteList("5", 0)), 1, 0, 77},
        {"WhiteList without max",
         Ap("<MacWhiteFilter support=\"true\"><WhiteList num=\"1\"><WhiteInfo/></WhiteList></MacWhiteFilter>"), 0, 77, 77},
        {"no WhiteList", Ap("<MacWhiteFilter support=\"true\"/>"), 0, 77, 77},
        {"7 SecureCap give 5", Ap(strCaps), 1, 77, 5},
        {"a SecureCap without type", Ap("<SecureCapList opt=\"\"><SecureCap/></SecureCapList>"), 0, 77, 0},
        {"an address without modify", Ap("<SubnetMask>255.0.0.0</SubnetMask>"), 0, 77, 77},
        {"WifiProbeUpload without opt", Ap("<WifiProbeUpload><Ftp>true</Ftp></WifiProbeUpload>"), 0, 77, 77},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetWifiAPModeCfg t;
        memset(&t, 0x5A, sizeof(t));
        t.nWhiteNum = 77;
        t.nSecureCapNum = 77;
        EXPECT_EQ(c.nRet, ParseXmlGetNetWifiAPModeCfg(Text(c.strAnswer), &t));
        EXPECT_EQ(c.nWhiteNum, t.nWhiteNum);
        EXPECT_EQ(c.nSecureCapNum, t.nSecureCapNum);
        EXPECT_EQ(0x5A, static_cast<u8>(t.tDualFrequency.szSSID[0]));  // absent bands stay untouched
        if (c.nRet == 0) {
            EXPECT_EQ(0x5A, static_cast<u8>(t.tFrequency5g.szPassword[0]));  // a refused key is not half-written
        }
        // Picks the row that announces 100 and is clipped to 64, the one that fills the last slot,
        // index 63.
        if (c.nWhiteNum == 64) {
            EXPECT_STREQ("00:11:22:33:44:", t.aszWhiteMac[63]);  // 16 bytes: the MAC is cut to 15 characters
        }
    }

    // A second, zeroed record for the good band, to check the decoded codes and masks themselves
    // and not just which fields were left alone.
    TNetWifiAPModeCfg t;
    memset(&t, 0, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetNetWifiAPModeCfg(Text(Ap(Band("Frequency5g", " support=\"true\"", kGoodBand))), &t));
    EXPECT_EQ(24u, t.tFrequency5g.dwSecureTypeSupport);  // "wpa2_personal" 8 and "wpa2_personal_mixed" 16
    // "AES" is also found inside "TKIP_AES", so an opt naming one word gives the bits of both, 3
    // in all.
    EXPECT_EQ(3u, t.tFrequency5g.dwEncryptTypeSupport);
    EXPECT_EQ(static_cast<u32>(WIFIENCRYPT_TKIP_AES), t.tFrequency5g.eEncryptType);
    EXPECT_EQ(static_cast<u32>(WIFISECURE_WPA2_PERSONAL_MIXED), t.tFrequency5g.eSecureType);
    EXPECT_STREQ("secret", t.tFrequency5g.szPassword);
    EXPECT_EQ(1u, t.tFrequency5g.bSupport);
}

// The station group is part of each status answer, whatever the mode, so an empty szStaSSID in an
// ap row shows that the parser passed it over.
std::string Status(const std::string &strMode, const std::string &strInner)
{
    return "<GetNetWifiStatusResp><Enable>true</Enable>" + strMode + strInner +
           "<WalnModeStatus><SSID>Joined</SSID><IPAddr>10.1.1.1</IPAddr></WalnModeStatus></GetNetWifiStatusResp>";
}

// Name and connect time both carry the index, which lets the test see that entry i landed in slot
// i.
std::string ConDevs(const std::string &strNum, int nDevs)
{
    std::string str = "<ApModeStatus support=\"true\"><ConDevInfoList num=\"" + strNum + "\">";
    for (int i = 0; i < nDevs; i++) {
        str += "<ConDevInfo><DevName>d" + std::to_string(i) + "</DevName><IPAddr>1.1.1.1</IPAddr><ConTime>" +
               std::to_string(i) + "</ConTime></ConDevInfo>";
    }
    return str + "</ConDevInfoList></ApModeStatus>";
}

TEST_F(WifiXml, StatusAnswers)
{
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        u32 eMode;
        s32 nConDevNum;
        bool bStationRead;
    } atCase[] = {
        {"ap: 40 announced, 32 held", Status("<Mode>ap</Mode>", ConDevs("40", 32)), 1, 0, 32, false},
        {"ap: 3 announced, 2 held", Status("<Mode>ap</Mode>", ConDevs("3", 2)), 0, 0, 3, false},
        {"ap: 4 announced, none held", Status("<Mode>ap</Mode>", ConDevs("4", 0)), 1, 0, 0, false},
        {"station reads its own group only", Status("<Mode>station</Mode>", ConDevs("2", 2)), 1, 1, 77, true},
        {"no Mode", Status("", ConDevs("2", 2)), 0, 9, 77, false},
        {"another word reads neither", Status("<Mode>mesh</Mode>", ConDevs("2", 2)), 1, 9, 77, false},
        {"ApModeStatus without support",
         Status("<Mode>ap</Mode>", "<ApModeStatus><ConDevInfoList num=\"0\"/></ApModeStatus>"), 0, 0, 77, false},
        {"ConDevInfoList without num",
         Status("<Mode>ap</Mode>", "<ApModeStatus support=\"true\"><ConDevInfoList/></ApModeStatus>"), 0, 0, 77, false},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetWifiStatus t;
        memset(&t, 0, sizeof(t));
        // The marker must not be the code of a mode. With the 0 left by memset, which is ap, the
        // "mesh" row would keep ap, go on to read ApModeStatus and store 2 devices instead of
        // leaving 77.
        t.eMode = 9;
        t.nConDevNum = 77;
        EXPECT_EQ(c.nRet, ParseXmlGetNetWifiStatus(Text(c.strAnswer), &t));
        EXPECT_EQ(c.eMode, t.eMode);
        EXPECT_EQ(c.nConDevNum, t.nConDevNum);
        EXPECT_STREQ(c.bStationRead ? "Joined" : "", t.szStaSSID);
        if (c.nConDevNum == 32) {
            EXPECT_STREQ("d31", t.atConDev[31].szDevName);
            EXPECT_EQ(31, t.atConDev[31].nConTime);
        }
    }
}

TEST_F(WifiXml, MobileAnswers)
{
    // The codes are checked on refused rows as well. Without NetModeType the SIM code 1 is already
    // stored when the parser gives up; without SimStatus it stops before the "4g" is looked at, so
    // both stay 0.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        u32 eSim;
        u32 eNet;
    } atCase[] = {
        {"insert 5g", "<GetMobileNetworkStatusResp><SimStatus>insert</SimStatus><NetModeType>5g</NetModeType>"
                      "<Signal>-90</Signal></GetMobileNetworkStatusResp>", 1, 1, 4},
        {"words of no table leave 0", "<GetMobileNetworkStatusResp><SimStatus>registering</SimStatus>"
                                      "<NetModeType>lte</NetModeType></GetMobileNetworkStatusResp>", 1, 0, 0},
        {"no NetModeType, after clearing", "<GetMobileNetworkStatusResp><SimStatus>insert</SimStatus>"
                                           "</GetMobileNetworkStatusResp>", 0, 1, 0},
        {"no SimStatus", "<GetMobileNetworkStatusResp><NetModeType>4g</NetModeType></GetMobileNetworkStatusResp>", 0, 0, 0},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetMobileNetworkStatus t;
        // Starting from garbage is what makes the zeros and the empty IMEI below a proof that the
        // parser clears the record itself.
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, ParseXmlGetMobileNetworkStatus(Text(c.strAnswer), &t));
        EXPECT_EQ(c.eSim, t.eSimStatus);
        EXPECT_EQ(c.eNet, t.eNetModeType);
        EXPECT_STREQ("", t.szIMEI);  // cleared first
    }

    // The first row traces as 2g 2 + 4g 8 + 5g_sa 32 = 42, with no bit for plain "5g". In the
    // second, "4g5g" is a single piece that equals no word, so the mask is 0 while the mode "4g"
    // is still read as 8.
    const struct {
        const char *pszCase;
        std::string strScan;
        int nRet;
        u32 dwSupport;
        u32 dwMode;
    } atScan[] = {
        {"comma pieces", "<MobileNetScanMode support=\"true\" opt=\"2g,4g,5g_sa\">5g_sa</MobileNetScanMode>", 1, 42, 32},
        {"no comma, no bit", "<MobileNetScanMode support=\"true\" opt=\"4g5g\">4g</MobileNetScanMode>", 1, 0, 8},
        {"an unknown word keeps the mode", "<MobileNetScanMode support=\"true\" opt=\"auto\">6g</MobileNetScanMode>", 1,
         1, 99},
        {"no opt", "<MobileNetScanMode support=\"true\">4g</MobileNetScanMode>", 0, 77, 99},
        {"no support", "<MobileNetScanMode opt=\"auto\">auto</MobileNetScanMode>", 0, 77, 99},
        {"NtyIpcNet without support", "<NtyIpcNet>true</NtyIpcNet>", 0, 77, 99},
    };
    for (const auto &c : atScan) {
        SCOPED_TRACE(c.pszCase);
        TNetMobileNetworkCfg t;
        memset(&t, 0, sizeof(t));
        // Rows refused before the mask is stored must show both markers again; the "6g" row
        // replaces the 77 but keeps the 99, because an unlisted word does not overwrite the mode.
        t.dwScanModeSupport = 77;
        t.dwScanMode = 99;
        EXPECT_EQ(c.nRet, ParseXmlGetMobileNetworkCfg(
                              Text("<GetMobileNetworkCfgResp>" + c.strScan + "</GetMobileNetworkCfgResp>"), &t));
        EXPECT_EQ(c.dwSupport, t.dwScanModeSupport);
        EXPECT_EQ(c.dwMode, t.dwScanMode);
    }
}

}  // namespace
