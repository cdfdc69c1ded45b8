// The Wi-Fi and mobile network calls through NET_ against the demo recorder: the requests as the recorder
// received them (element names and order, which the recorder checks too), settings written and read back,
// the status of each Wi-Fi mode, the log lines, band keys judged by Python's base64 and kept out of the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The usual pattern is to log in, read a setting into a struct filled with a marker byte, change
// it, compare the request the recorder logged with the expected XML, and read it back. Tests share
// one recorder and its request log, so a check on a request depends on the calls made before it.
// Output is captured around the calls for the log checks.
const char kWifi[] = "/nvrcgi/network/Wifi/";
const char kMobile[] = "/nvrcgi/network/Mobile/";

// One recorder runs from SetUpTestSuite to TearDownTestSuite. Both tests that switch the Wi-Fi
// mode expect access point mode on entry and set it again before they end; keep to that when
// adding a test.
class WirelessRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the band keys as the recorder received them
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
};

// Fills the struct with 0x5A so that a field the SDK leaves alone differs from one it set to zero:
// an untouched s32 reads 0x5A5A5A5A. T must be a type that may be overwritten bytewise. A stamped
// char array has no terminator, so write it before reading it as a string.
template <class T>
T Stamped()
{
    T t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

// Collects the text after each exact opening tag, up to the next '<', in document order. A
// self-closed element or a tag with attributes does not match and adds nothing, so indexes count
// just the matching elements. Entities are not decoded.
std::vector<std::string> ElementTexts(const std::string &strXml, const std::string &strName)
{
    std::vector<std::string> v;
    const std::string strOpen = "<" + strName + ">";
    for (size_t n = strXml.find(strOpen); n != std::string::npos; n = strXml.find(strOpen, n + 1)) {
        const size_t nStart = n + strOpen.size();
        v.push_back(strXml.substr(nStart, strXml.find('<', nStart) - nStart));
    }
    return v;
}

// Decodes independently of the SDK, so an encoding error cannot cancel itself out. With
// validate=True Python rejects characters outside the alphabet instead of skipping them; strip()
// first removes surrounding white space.
std::string PyB64(const std::string &strText)
{
    return RunWithInput("/usr/bin/python3 -c 'import sys, base64; "
                        "sys.stdout.write(base64.b64decode(sys.stdin.read().strip(), validate=True).decode())'",
                        strText);
}

TEST_F(WirelessRecorder, SwitchAndModeWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    // Neither 0 nor 1, so the 1 expected below must have been written by the call.
    u32 bEnable = 7;
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetWifiEnable(dwHandle, &bEnable));
    EXPECT_EQ(1u, bEnable);
    ASSERT_EQ(NET_OK, NET_SetWifiEnable(dwHandle, 0));
    EXPECT_EQ("<SetNetWifiEnableReq>\n\t<Enable>false</Enable>\n</SetNetWifiEnableReq>\n",
              Request(Only(std::string(kWifi) + "SetEnable")));
    ASSERT_EQ(NET_OK, NET_GetWifiEnable(dwHandle, &bEnable));
    EXPECT_EQ(0u, bEnable);

    ENetWifiMode eMode = WIFIMODE_STATION;
    ASSERT_EQ(NET_OK, NET_GetWifiMode(dwHandle, &eMode));
    EXPECT_EQ(WIFIMODE_AP, eMode);
    // Rows build on each other: the refused value 2 leaves the station mode set by the row before
    // it, and the last row returns to access point mode.
    const struct {
        u32 eMode;
        s32 nRet;
        const char *pszRequest;
        ENetWifiMode eAfter;
    } atCase[] = {
        {WIFIMODE_STATION, NET_OK, "<SetNetWifiModeReq>\n\t<Mode>station</Mode>\n</SetNetWifiModeReq>\n", WIFIMODE_STATION},
        // no word: the empty request still goes, and the recorder refuses it
        {2, 201, "<SetNetWifiModeReq/>\n", WIFIMODE_STATION},
        {WIFIMODE_AP, NET_OK, "<SetNetWifiModeReq>\n\t<Mode>ap</Mode>\n</SetNetWifiModeReq>\n", WIFIMODE_AP},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.eMode);
        ASSERT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(c.nRet, NET_SetWifiMode(dwHandle, static_cast<ENetWifiMode>(c.eMode)));
        EXPECT_EQ(c.pszRequest, Request(Only(std::string(kWifi) + "SetMode")));
        ASSERT_EQ(NET_OK, NET_GetWifiMode(dwHandle, &eMode));
        EXPECT_EQ(c.eAfter, eMode);
    }
    // these four calls write no log line
    EXPECT_THAT(GetCapturedStdout(), Not(HasSubstr("NET_")));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetWifiEnable(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetWifiMode(dwHandle, nullptr));
}

TEST_F(WirelessRecorder, AccessPointWrittenAndReadBackWithKeysOnlyOnTheWire)
{
    const u32 dwHandle = Login();
    // Raised before the capture begins: packets carry the keys, so the search for them further
    // down means something only if packets are printed. Both levels go to 2 once the last captured
    // call is done.
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptMod->nStdoutLevel = 5;  // received packets too
    ptMod->nRecordLevel = 5;
    CaptureStdout();
    TNetWifiAPModeCfg t = Stamped<TNetWifiAPModeCfg>();
    ASSERT_EQ(NET_OK, NET_GetAPModeCfg(dwHandle, &t));
    EXPECT_EQ(1u, t.tFrequency2_4g.bSupport);
    EXPECT_STREQ("Recorder-2G", t.tFrequency2_4g.szSSID);
    EXPECT_STREQ("w1fi-2g-Key", t.tFrequency2_4g.szPassword);
    EXPECT_STREQ("dual-band-key", t.tDualFrequency.szPassword);
    EXPECT_EQ(static_cast<u32>(WIFISECURE_WPA2_PERSONAL), t.tFrequency5g.eSecureType);
    EXPECT_EQ(31u, t.tFrequency5g.dwSecureTypeSupport);
    EXPECT_EQ(3u, t.tFrequency5g.dwEncryptTypeSupport);
    EXPECT_EQ(1u, t.bMutex);
    EXPECT_EQ(0u, t.bIPAddrModify);
    EXPECT_EQ(1u, t.bSubnetMaskModify);
    EXPECT_STREQ("192.168.100.99", t.szDhcpPoolEnd);
    EXPECT_EQ(11u, t.dwWifiProbeUploadSupport);
    EXPECT_EQ(64, t.nWhiteMax);
    ASSERT_EQ(1, t.nWhiteNum);
    EXPECT_STREQ("001a2b3c4d5e", t.aszWhiteMac[0]);
    EXPECT_EQ(27u, t.dwSecureCapSupport);
    ASSERT_EQ(4, t.nSecureCapNum);
    EXPECT_EQ(static_cast<u32>(WIFISECURE_WPA2_PERSONAL_MIXED), t.atSecureCap[3].eSecureType);
    EXPECT_EQ(3u, t.atSecureCap[3].dwEncryptTypeSupport);

    // 2.4 GHz without a security word, 5 GHz without a key, 70 white entries
    t.tFrequency2_4g.eSecureType = 3;
    strcpy(t.tFrequency2_4g.szPassword, "N3w-2g#Key");
    t.tFrequency5g.szPassword[0] = '\0';
    strcpy(t.szSubnetMask, "255.255.0.0");
    t.bFtp = 1;
    // The count exceeds the entries the loop fills, and the request must carry 64, not 70. Entry i
    // ends in i as two hex digits, so the last one, 63, is 00000000003f, the value checked after
    // reading back.
    t.nWhiteNum = 70;
    for (int i = 0; i < NET_MAX_WIFI_WHITE_NUM; i++) {
        snprintf(t.aszWhiteMac[i], sizeof(t.aszWhiteMac[i]), "0000000000%02x", i);
    }
    ASSERT_EQ(NET_OK, NET_SetAPModeCfg(dwHandle, t));
    const std::string strReq = Request(Only(std::string(kWifi) + "SetAPModeCfg"));
    // With eSecureType 3 the SecureType element is left out, not sent empty, so EncryptType must
    // follow SSID directly.
    EXPECT_THAT(strReq, HasSubstr("<Frequency2_4g>\n\t\t<Enable>true</Enable>\n\t\t<SSID>Recorder-2G</SSID>\n"
                                  "\t\t<EncryptType>AES</EncryptType>\n\t\t<Password>"));
    EXPECT_THAT(strReq, HasSubstr("<Frequency5g>\n\t\t<Enable>true</Enable>\n\t\t<SSID>Recorder-5G</SSID>\n"
                                  "\t\t<SecureType>wpa2_personal</SecureType>\n\t\t<EncryptType>AES</EncryptType>\n"
                                  "\t\t<Password/>\n"));
    EXPECT_THAT(strReq, HasSubstr("<WhiteList num=\"64\">"));
    EXPECT_EQ(64u, ElementTexts(strReq, "Mac").size());
    // The 5 GHz key is sent as a self-closed element, which ElementTexts does not match. Two texts
    // remain in document order: the dual-band key, then the 2.4 GHz one.
    const std::vector<std::string> vecKeys = ElementTexts(strReq, "Password");
    ASSERT_EQ(2u, vecKeys.size());  // the third one is empty
    EXPECT_EQ("dual-band-key", PyB64(vecKeys[0]));
    EXPECT_EQ("N3w-2g#Key", PyB64(vecKeys[1]));
    EXPECT_THAT(strReq, Not(HasSubstr("Mutex")));
    EXPECT_THAT(strReq, Not(HasSubstr("SecureCap")));

    TNetWifiAPModeCfg tBack = Stamped<TNetWifiAPModeCfg>();
    ASSERT_EQ(NET_OK, NET_GetAPModeCfg(dwHandle, &tBack));
    const std::string strLog = GetCapturedStdout();
    ptMod->nStdoutLevel = 2;
    ptMod->nRecordLevel = 2;
    EXPECT_STREQ("N3w-2g#Key", tBack.tFrequency2_4g.szPassword);
    EXPECT_STREQ("", tBack.tFrequency5g.szPassword);
    EXPECT_STREQ("255.255.0.0", tBack.szSubnetMask);
    EXPECT_EQ(1u, tBack.bFtp);
    ASSERT_EQ(64, tBack.nWhiteNum);
    EXPECT_STREQ("00000000003f", tBack.aszWhiteMac[63]);

    EXPECT_THAT(strLog, HasSubstr("GetNetWifiAPModeCfgResp"));  // the level lets the packets through
    EXPECT_THAT(strLog, HasSubstr("[NET_GetAPModeCfg][L:"));
    EXPECT_THAT(strLog, HasSubstr("] nRet=0 szSubnetMask=255.255.255.0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetAPModeCfg][L:"));
    EXPECT_THAT(strLog, HasSubstr("] szSubnetMask=255.255.0.0\n"));
    // Keys travel as base64, so a search for the plain text alone would miss a key printed within
    // a packet. The last two entries are the encoded dual-band and new 2.4 GHz keys.
    for (const char *psz : {"dual-band-key", "w1fi-2g-Key", "w1fi-5g-Key", "N3w-2g#Key", "ZHVhbC1iYW5kLWtleQ==",
                            "TjN3LTJnI0tleQ=="}) {
        EXPECT_THAT(strLog, Not(HasSubstr(psz)));
    }

    // no white entries: an empty list of num 0
    ASSERT_TRUE(s_pRec->ClearLog());
    // The count alone decides: tBack still holds 64 filled entries, and none may be sent.
    tBack.nWhiteNum = 0;
    ASSERT_EQ(NET_OK, NET_SetAPModeCfg(dwHandle, tBack));
    EXPECT_THAT(Request(Only(std::string(kWifi) + "SetAPModeCfg")), HasSubstr("<WhiteList num=\"0\"/>"));
}

TEST_F(WirelessRecorder, FailedExchangeStillLogsTheCallersSubnetMask)
{
    const u32 dwHandle = Login();
    // Armed after the login, so the session is up and just the exchange at this path fails, with
    // status code 500.
    ASSERT_NE(0, s_pRec->Misbehave(std::string(kWifi) + "GetAPModeCfg", "statuscode", {{"code", 500}}));
    TNetWifiAPModeCfg t = Stamped<TNetWifiAPModeCfg>();
    // The log line prints this field even when the exchange fails, so it needs a terminated string
    // in place of the stamp.
    strcpy(t.szSubnetMask, "caller-mask");
    CaptureStdout();
    EXPECT_NE(NET_OK, NET_GetAPModeCfg(dwHandle, &t));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("szSubnetMask=caller-mask\n"));
    EXPECT_STREQ("caller-mask", t.szSubnetMask);
}

TEST_F(WirelessRecorder, StatusReadsTheGroupOfItsMode)
{
    const u32 dwHandle = Login();
    TNetWifiStatus t = Stamped<TNetWifiStatus>();
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetNetWifiStatus(dwHandle, &t));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNetWifiStatus][L:"));
    EXPECT_THAT(strLog, HasSubstr("] nRet=0\n"));
    EXPECT_EQ(static_cast<u32>(WIFIMODE_AP), t.eMode);
    EXPECT_EQ(1u, t.bApStatusSupport);
    ASSERT_EQ(2, t.nConDevNum);
    EXPECT_STREQ("tablet", t.atConDev[1].szDevName);
    EXPECT_EQ(42, t.atConDev[1].nConTime);
    EXPECT_EQ(0x5A, static_cast<u8>(t.szStaSSID[0]));  // the station group is not read

    ASSERT_EQ(NET_OK, NET_SetWifiMode(dwHandle, WIFIMODE_STATION));
    t = Stamped<TNetWifiStatus>();
    ASSERT_EQ(NET_OK, NET_GetNetWifiStatus(dwHandle, &t));
    EXPECT_EQ(static_cast<u32>(WIFIMODE_STATION), t.eMode);
    EXPECT_STREQ("Office-Net", t.szStaSSID);
    EXPECT_STREQ("10.0.8.23", t.szStaIPAddr);
    // The marker is intact: in station mode the access point group with its device list is not
    // read, the reverse of the check on szStaSSID above.
    EXPECT_EQ(0x5A5A5A5A, t.nConDevNum);
    ASSERT_EQ(NET_OK, NET_SetWifiMode(dwHandle, WIFIMODE_AP));
}

TEST_F(WirelessRecorder, MobileStateAndSettingsPerSimCard)
{
    const u32 dwHandle = Login();
    TNetMobileNetworkStatus tStatus = Stamped<TNetMobileNetworkStatus>();
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetMobileNetworkStatus(dwHandle, 1, &tStatus));
    // Checked before the next status calls, which add further requests at the same path.
    EXPECT_EQ("<GetMobileNetworkStatusReq>\n\t<SimCardId>1</SimCardId>\n</GetMobileNetworkStatusReq>\n",
              Request(Only(std::string(kMobile) + "Status")));
    EXPECT_EQ(1u, tStatus.eSimStatus);
    EXPECT_EQ(3u, tStatus.eNetModeType);
    EXPECT_EQ(-71, tStatus.nSignal);
    EXPECT_STREQ("Demo Mobile", tStatus.szNetOperators);
    EXPECT_STREQ("356938035643809", tStatus.szIMEI);
    tStatus = Stamped<TNetMobileNetworkStatus>();
    ASSERT_EQ(NET_OK, NET_GetMobileNetworkStatus(dwHandle, 2, &tStatus));
    EXPECT_EQ(2u, tStatus.eSimStatus);
    EXPECT_EQ(0u, tStatus.eNetModeType);
    EXPECT_STREQ("", tStatus.szIpAddr);  // cleared before reading
    // A card number the recorder refuses: its status 201 comes back as the result.
    EXPECT_EQ(201, NET_GetMobileNetworkStatus(dwHandle, 9, &tStatus));

    TNetMobileNetworkCfg tCfg = Stamped<TNetMobileNetworkCfg>();
    ASSERT_EQ(NET_OK, NET_GetMobileNetworkCfg(dwHandle, 1, &tCfg));
    EXPECT_EQ(1u, tCfg.bDataSrvEnable);
    EXPECT_EQ(1u, tCfg.bScanModeSupport);
    EXPECT_EQ(127u, tCfg.dwScanModeSupport);
    EXPECT_EQ(static_cast<u32>(MOBILESCAN_AUTO), tCfg.dwScanMode);

    // Order matters: the second request carries no MobileNetScanMode, so it reads back 5g_sa
    // because the first row stored it. The value 6 is two mode bits, 2 and 4, at once and so has
    // no single word.
    const struct {
        u32 dwScanMode;
        const char *pszRequest;
        u32 dwAfter;
    } atCase[] = {
        {MOBILESCAN_5G_SA,
         "<SetMobileNetworkCfgReq>\n\t<SimCardId>1</SimCardId>\n\t<DataSrvEnable>false</DataSrvEnable>\n"
         "\t<NtyIpcNet>true</NtyIpcNet>\n\t<MobileNetScanMode>5g_sa</MobileNetScanMode>\n</SetMobileNetworkCfgReq>\n",
         MOBILESCAN_5G_SA},
        // 2g and 3g together are no setting: left out, the recorder keeps its own
        {6,
         "<SetMobileNetworkCfgReq>\n\t<SimCardId>1</SimCardId>\n\t<DataSrvEnable>false</DataSrvEnable>\n"
         "\t<NtyIpcNet>true</NtyIpcNet>\n</SetMobileNetworkCfgReq>\n",
         MOBILESCAN_5G_SA},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.dwScanMode);
        ASSERT_TRUE(s_pRec->ClearLog());
        tCfg.bDataSrvEnable = 0;
        tCfg.bNtyIpcNet = 1;
        tCfg.dwScanMode = c.dwScanMode;
        ASSERT_EQ(NET_OK, NET_SetMobileNetworkCfg(dwHandle, 1, tCfg));
        EXPECT_EQ(c.pszRequest, Request(Only(std::string(kMobile) + "Set")));
        TNetMobileNetworkCfg tBack = Stamped<TNetMobileNetworkCfg>();
        ASSERT_EQ(NET_OK, NET_GetMobileNetworkCfg(dwHandle, 1, &tBack));
        EXPECT_EQ(c.dwAfter, tBack.dwScanMode);
        EXPECT_EQ(0u, tBack.bDataSrvEnable);
        EXPECT_EQ(1u, tBack.bNtyIpcNet);
    }
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetMobileNetworkStatus][L:"));
    EXPECT_THAT(strLog, HasSubstr("] nSimCardId=2\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetMobileNetworkCfg][L:"));
    // The get call ran several times inside the capture, so its absence shows that it logs
    // nothing.
    EXPECT_THAT(strLog, Not(HasSubstr("NET_GetMobileNetworkCfg")));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetMobileNetworkStatus(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetMobileNetworkCfg(dwHandle, 1, nullptr));
}

}  // namespace
