// The security calls through NET_ against the demo recorder, whose state the writes change: RTSP
// authentication, the security service (its root's trailing blank checked in the raw bytes), the
// plain and extended address filters with their round trip, serial ports and aliases, and the
// security module (its password checked with base64 -d); requests against hand-written
// expectations and xmllint, tables of malformed answers, and no password in any log line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netsdksecurity.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Goes in front of the hand-written answers. It is a plain char array, so it joins with + only
// when the other side is a std::string; where a literal follows, the tests wrap it in std::string
// first.
const char kSecXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The plain and the extended filter calls share this pair of paths. The answer's content, not the
// path, decides what each getter can read, so FilterAnswers sets answers for both kinds on the one
// path.
const char kFilterGet[] = "/nvrcgi/security/GetIpFilterCfg";
const char kFilterSet[] = "/nvrcgi/security/SetIpFilterCfg";

// Gives a heap record in which each byte is 0x5A, so a field that a getter neither clears nor sets
// shows up as garbage instead of passing for zero. T has to be a plain C record, as memset writes
// straight over it.
template <class T>
std::unique_ptr<T> Filled()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0x5A, sizeof(T));  // the parsers clear the record first
    return p;
}

// Builds an entry that can be compared with memcmp: the record is zeroed first, so padding and the
// bytes behind each text are zero too. The texts are copied without a length check, so pass only
// short literals. The MAC switch follows from the text: an empty pszMac leaves it off, and pszMac
// must not be null.
TNetAddrFilterItem Item(u32 eMode, const char *pszIp, const char *pszStart, const char *pszEnd, const char *pszMask,
                        const char *pszMac)
{
    TNetAddrFilterItem t;
    memset(&t, 0, sizeof(t));
    t.bIpEnable = 1;
    t.bMacEnable = pszMac[0] != '\0';
    t.eFilterMode = eMode;
    strcpy(t.szIpAddr, pszIp);
    strcpy(t.szStartAddr, pszStart);
    strcpy(t.szEndAddr, pszEnd);
    strcpy(t.szMask, pszMask);
    strcpy(t.szMac, pszMac);
    return t;
}

// Fixture whose tests share one recorder, s_pRec, started once for the suite. Each test logs in
// for itself and may change the recorder's settings or its answers, since TearDown resets it.
class SecurityRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the tests read the module's password as the recorder received it
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
    // Runs after each test, failed or not. Without the reset a write would reach the next test:
    // PlainFilterWrittenAndReadBack, for one, leaves the filter on white, while both filter round
    // trips start by expecting the black list's demo entries.
    void TearDown() override
    {
        EndSessions();
        EXPECT_TRUE(s_pRec->Reset());  // the writes change the recorder's state
        CSdkCallSuite::TearDown();
    }

    // The one request to strPath that fnCall sent (its request element, checked by xmllint).
    std::string Sent(const std::string &strPath, const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        // Cleared first because tests call this more than once for the same path, and Only is
        // meant to find a single request there. The log of earlier calls is lost, so read it
        // before calling Sent.
        EXPECT_TRUE(s_pRec->ClearLog());
        // An EXPECT, not an ASSERT: the function returns a value, and with a wrong return code the
        // request is still handed back, so the caller's comparison shows what was sent as well.
        EXPECT_EQ(nWant, fnCall()) << strPath;
        const std::string strReq = Request(Only(strPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        return strReq;
    }
    // Tells whether a call was refused inside the library: the return code is checked here, and
    // the result is true only if the recorder logged no request on any path. Log in before calling
    // it, as the log is cleared at the start.
    bool SentNothing(const std::function<int()> &fnCall, int nWant)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall());
        return s_pRec->Requests().empty();
    }
};

// ---- RTSP authentication and the security service ---------------------------------------------

TEST_F(SecurityRecorder, RtspAuthenticationWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    // Both fields start at 9, which neither check below expects, so the getter has to write the
    // two of them.
    TNetRtspAuthInfo t = {9, 9};
    ASSERT_EQ(NET_OK, NET_GetRtspAuthInfo(dwHandle, &t));
    // "basic/digest" offered holds "digest" too
    EXPECT_EQ(static_cast<u32>(NET_RTSPAUTH_BASIC_DIGEST), t.eAuthMethod);
    // A bit mask of the methods offered. RtspAndServiceAnswers gets the same 0x7 from the
    // written-out list "none,basic/digest": two names give three bits, because "digest" is also
    // found inside "basic/digest".
    EXPECT_EQ(0x7u, t.dwAuthMethodCap);
    // Only the method travels. The capability mask in the same record describes the device and has
    // no element in the request.
    EXPECT_EQ("<SetRtspAuthMethodReq>\n\t<AuthMethod>digest</AuthMethod>\n</SetRtspAuthMethodReq>\n",
              Sent("/nvrcgi/security/SetRtspAuthMethod",
                   [&] { return NET_SetRtspAuthInfo(dwHandle, {NET_RTSPAUTH_DIGEST, 0}); }));
    ASSERT_EQ(NET_OK, NET_GetRtspAuthInfo(dwHandle, &t));
    EXPECT_EQ(static_cast<u32>(NET_RTSPAUTH_DIGEST), t.eAuthMethod);
    // The value 3 stands for no single method, so the root goes out empty. The recorder accepts
    // that and the call returns NET_OK, which is why the setting is read back afterwards.
    EXPECT_EQ("<SetRtspAuthMethodReq/>\n",
              Sent("/nvrcgi/security/SetRtspAuthMethod", [&] { return NET_SetRtspAuthInfo(dwHandle, {3, 0}); }));
    ASSERT_EQ(NET_OK, NET_GetRtspAuthInfo(dwHandle, &t));
    EXPECT_EQ(static_cast<u32>(NET_RTSPAUTH_DIGEST), t.eAuthMethod);  // nothing named, nothing changed
}

TEST_F(SecurityRecorder, SecurityServiceKeepsTheDevicesRootName)
{
    // The test does not use Sent, because it needs the logged request twice: as the raw body for
    // the root's blank, and as the element to compare in full.
    const u32 dwHandle = Login();
    auto pt = Filled<TNetSecurityServiceInfo>();
    ASSERT_EQ(NET_OK, NET_GetSecurityServiceInfo(dwHandle, pt.get()));
    EXPECT_EQ(0u, pt->bSshEnable);
    EXPECT_EQ(1u, pt->bIllegalLogInLock);
    EXPECT_STREQ("admin@scenara.example", pt->szAdminEmail);
    EXPECT_EQ(5, pt->nLoginTimeMax);
    pt->bSshEnable = 1;
    // The ampersand shows that text is escaped on the way out and restored on the way back. The
    // new address is also longer than the old one, 23 characters against 21, so it covers the old
    // text completely; a shorter one would leave bytes behind its terminator and break the memcmp
    // at the end.
    strcpy(pt->szAdminEmail, "ops&sec@scenara.example");
    // A negative number goes out as it stands, "-1", and comes back the same: neither side limits
    // the value.
    pt->nLockTime = -1;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetSecurityServiceInfo(dwHandle, *pt));
    const nlohmann::json tReq = Only("/nvrcgi/security/SetSecurityCfg");
    const std::string strBody = Body(tReq);
    // XML allows a blank before the closing bracket, and a parser would drop it unnoticed, so both
    // tags are looked for in the body's text.
    EXPECT_THAT(strBody, HasSubstr("<SetSecurityCfgReq >"));
    EXPECT_THAT(strBody, HasSubstr("</SetSecurityCfgReq >"));
    const std::string strReq = Request(tReq);
    EXPECT_EQ("<SetSecurityCfgReq >\n\t<SshEnable>true</SshEnable>\n\t<IllegalLogInLock>true</IllegalLogInLock>\n"
              "\t<AdminEmail>ops&amp;sec@scenara.example</AdminEmail>\n\t<LoginTimeMax>5</LoginTimeMax>\n"
              "\t<LockTime>-1</LockTime>\n</SetSecurityCfgReq >\n",
              strReq);
    EXPECT_TRUE(WellFormed(strReq));
    auto ptBack = Filled<TNetSecurityServiceInfo>();
    ASSERT_EQ(NET_OK, NET_GetSecurityServiceInfo(dwHandle, ptBack.get()));
    // Compares whole records, unused bytes included. This holds because both records were cleared
    // by the getter before it filled them, and the edits above left no old bytes behind.
    EXPECT_EQ(0, memcmp(pt.get(), ptBack.get(), sizeof(*pt)));
}

// ---- address filters -----------------------------------------------------------------------------

TEST_F(SecurityRecorder, PlainFilterWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    auto pt = Filled<TNetIpAddrFilterCfg>();
    ASSERT_EQ(NET_OK, NET_GetIpAddrFilterCfg(dwHandle, pt.get()));
    EXPECT_EQ(static_cast<u32>(NET_IPFILTER_BLACK), pt->eIpFilterType);
    // Both filter types are on offer, one bit each.
    EXPECT_EQ(3u, pt->dwIpFilterTypeCap);
    EXPECT_EQ(64u, pt->tBlack.dwMaxNum);
    ASSERT_EQ(1u, pt->tBlack.dwNum);  // the range entry has no single address
    EXPECT_STREQ("192.0.2.50", pt->tBlack.aszIpAddr[0]);
    ASSERT_EQ(1u, pt->tWhite.dwNum);

    // The type only selects the list in force. The request below still carries both lists, the
    // empty black one as an element with num="0".
    pt->eIpFilterType = NET_IPFILTER_WHITE;
    // The count alone decides what is sent: the old address stays in slot 0 of the black list, yet
    // no IpAddr goes out for it.
    pt->tBlack.dwNum = 0;
    pt->tWhite.dwNum = 2;
    strcpy(pt->tWhite.aszIpAddr[1], "203.0.113.7");
    EXPECT_EQ("<SetIpFilterCfgReq>\n\t<Enable>true</Enable>\n\t<IpFilterType>white</IpFilterType>\n"
              "\t<Black num=\"0\"/>\n\t<White num=\"2\">\n\t\t<IpAddr>192.0.2.10</IpAddr>\n"
              "\t\t<IpAddr>203.0.113.7</IpAddr>\n\t</White>\n</SetIpFilterCfgReq>\n",
              Sent(kFilterSet, [&] { return NET_SetIpAddrFilterCfg(dwHandle, *pt); }));
    // Read into a fresh record, so the values checked below can only come from the recorder and
    // not from the record that was sent.
    auto ptBack = Filled<TNetIpAddrFilterCfg>();
    ASSERT_EQ(NET_OK, NET_GetIpAddrFilterCfg(dwHandle, ptBack.get()));
    EXPECT_EQ(static_cast<u32>(NET_IPFILTER_WHITE), ptBack->eIpFilterType);
    EXPECT_EQ(0u, ptBack->tBlack.dwNum);
    ASSERT_EQ(2u, ptBack->tWhite.dwNum);
    EXPECT_STREQ("203.0.113.7", ptBack->tWhite.aszIpAddr[1]);

    // more entries than a list holds: refused before the session is looked at
    pt->tBlack.dwNum = 65;
    // One more than the 64 addresses a list can hold. The white list is still valid, so the black
    // count by itself causes the refusal.
    EXPECT_TRUE(SentNothing([&] { return NET_SetIpAddrFilterCfg(dwHandle, *pt); }, ERR_NET_INVALID_PARAM));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetIpAddrFilterCfg(dwHandle + 1000, *pt));
}

TEST_F(SecurityRecorder, ExtendedFilterRoundTrip)
{
    const u32 dwHandle = Login();
    auto pt = Filled<TNetAddrFilterCfg>();
    ASSERT_EQ(NET_OK, NET_GetAddrFilterCfg(dwHandle, pt.get()));
    EXPECT_EQ(1u, pt->bFilterModeCap);
    EXPECT_EQ(1u, pt->bMacSupCap);
    EXPECT_EQ(3u, pt->dwFilterModeCap);
    ASSERT_EQ(2u, pt->tBlackList.dwNum);
    // This is the range entry that the plain getter leaves out: the same black list counts two
    // entries here and one in PlainFilterWrittenAndReadBack.
    EXPECT_EQ(static_cast<u32>(NET_FILTERMODE_RANGE), pt->tBlackList.atItem[1].eFilterMode);
    EXPECT_STREQ("00:11:22:33:44:55", pt->tBlackList.atItem[1].szMac);

    // the same values in a black and a white entry: the black one carries its mode's fields only
    const TNetAddrFilterItem tRange = Item(NET_FILTERMODE_RANGE, "192.0.2.99", "10.0.0.1", "10.0.0.9", "255.0.0.0", "");
    pt->tBlackList.dwNum = 2;
    // tRange sets a single address next to its range and mask, more than its mode uses. Having it
    // in both lists makes the difference between the two writers visible in one request.
    pt->tBlackList.atItem[0] = tRange;
    pt->tBlackList.atItem[1] = Item(NET_FILTERMODE_SINGLE, "192.0.2.77", "", "", "", "aa:bb:cc:dd:ee:ff");
    pt->tWhiteList.dwNum = 1;
    pt->tWhiteList.atItem[0] = tRange;
    // In the black list the range entry has no IpAddr and the single entry has no StartAddr,
    // EndAddr or Mask, while the white range entry carries all four. The MAC part does not depend
    // on the mode: an empty address is sent as an empty Mac element with MacEnable false.
    EXPECT_EQ("<SetIpFilterCfgReq>\n\t<Enable>true</Enable>\n\t<IpFilterType>black</IpFilterType>\n"
              "\t<BlackList num=\"2\">\n"
              "\t\t<Black>\n\t\t\t<IpEnable>true</IpEnable>\n\t\t\t<FilterMode>ip_list</FilterMode>\n"
              "\t\t\t<StartAddr>10.0.0.1</StartAddr>\n\t\t\t<EndAddr>10.0.0.9</EndAddr>\n\t\t\t<Mask>255.0.0.0</Mask>\n"
              "\t\t\t<MacEnable>false</MacEnable>\n\t\t\t<Mac/>\n\t\t</Black>\n"
              "\t\t<Black>\n\t\t\t<IpEnable>true</IpEnable>\n\t\t\t<FilterMode>ip_single</FilterMode>\n"
              "\t\t\t<IpAddr>192.0.2.77</IpAddr>\n\t\t\t<MacEnable>true</MacEnable>\n\t\t\t<Mac>aa:bb:cc:dd:ee:ff</Mac>\n"
              "\t\t</Black>\n\t</BlackList>\n"
              "\t<WhiteList num=\"1\">\n"
              "\t\t<White>\n\t\t\t<IpEnable>true</IpEnable>\n\t\t\t<FilterMode>ip_list</FilterMode>\n"
              "\t\t\t<IpAddr>192.0.2.99</IpAddr>\n\t\t\t<StartAddr>10.0.0.1</StartAddr>\n\t\t\t<EndAddr>10.0.0.9</EndAddr>\n"
              "\t\t\t<Mask>255.0.0.0</Mask>\n\t\t\t<MacEnable>false</MacEnable>\n\t\t\t<Mac/>\n\t\t</White>\n"
              "\t</WhiteList>\n</SetIpFilterCfgReq>\n",
              Sent(kFilterSet, [&] { return NET_SetAddrFilterCfg(dwHandle, *pt); }));

    auto ptBack = Filled<TNetAddrFilterCfg>();
    ASSERT_EQ(NET_OK, NET_GetAddrFilterCfg(dwHandle, ptBack.get()));
    ASSERT_EQ(2u, ptBack->tBlackList.dwNum);
    // the black range entry sent no single address, so it comes back without one
    TNetAddrFilterItem tBlackRange = tRange;
    // The whole field is cleared, not just its first character, because the memcmp below also
    // looks at the bytes after the terminator.
    memset(tBlackRange.szIpAddr, 0, sizeof(tBlackRange.szIpAddr));
    EXPECT_EQ(0, memcmp(&tBlackRange, &ptBack->tBlackList.atItem[0], sizeof(tBlackRange)));
    EXPECT_EQ(0, memcmp(&pt->tBlackList.atItem[1], &ptBack->tBlackList.atItem[1], sizeof(TNetAddrFilterItem)));
    ASSERT_EQ(1u, ptBack->tWhiteList.dwNum);
    // The white entry was sent with all its addresses, so it returns equal to tRange without any
    // adjustment.
    EXPECT_EQ(0, memcmp(&tRange, &ptBack->tWhiteList.atItem[0], sizeof(tRange)));

    // a black entry of no known mode sends no mode and no address; a white one sends all addresses
    pt->tBlackList.dwNum = 1;
    pt->tBlackList.atItem[0].eFilterMode = 0;
    pt->tWhiteList.atItem[0].eFilterMode = 0;
    // Sent also checks the return code here: an entry without a known mode is no parameter error,
    // and the request goes out with fewer elements.
    const std::string strReq = Sent(kFilterSet, [&] { return NET_SetAddrFilterCfg(dwHandle, *pt); });
    // The pattern spans the line breaks and tabs, so it proves that nothing stands between the two
    // elements: MacEnable follows IpEnable directly, with no FilterMode and no address. The white
    // pattern works the same way, with IpAddr coming straight after IpEnable.
    EXPECT_THAT(strReq, HasSubstr("<Black>\n\t\t\t<IpEnable>true</IpEnable>\n\t\t\t<MacEnable>"));
    EXPECT_THAT(strReq, HasSubstr("<White>\n\t\t\t<IpEnable>true</IpEnable>\n\t\t\t<IpAddr>192.0.2.99</IpAddr>"));
    // Only the count is raised, this time in the white list, so the check is shown to cover that
    // list as well as the black one.
    pt->tWhiteList.dwNum = 100;
    EXPECT_TRUE(SentNothing([&] { return NET_SetAddrFilterCfg(dwHandle, *pt); }, ERR_NET_INVALID_PARAM));
}

TEST_F(SecurityRecorder, FilterAnswers)
{
    const u32 dwHandle = Login();
    // Builds an answer for the plain getter. The white list has a default, so that most rows vary
    // only the black one; passing an empty text drops the element altogether.
    auto Plain = [](const std::string &strBlack, const std::string &strWhite = "<White max=\"64\" num=\"0\"/>") {
        return "<GetIpFilterCfgReq><Enable>true</Enable><IpFilterType opt=\"white,black\">white</IpFilterType>" +
               strBlack + strWhite + "</GetIpFilterCfgReq>";
    };
    // The last part of each address equals its position, so the last address read tells how many
    // were taken: with 64 kept, that is 10.0.0.63.
    std::string str100;
    for (int i = 0; i < 100; i++) {
        str100 += "<IpAddr>10.0.0." + std::to_string(i) + "</IpAddr>";
    }
    const std::string strLong(200, '9');
    // Builds an answer for the extended getter. The FilterModeCap element is what marks the
    // extended form; Plain leaves it out.
    auto Ext = [](const std::string &strBlackList) {
        return "<GetIpFilterCfgReq><IpFilterType opt=\"black\">black</IpFilterType><FilterModeCap opt=\"ip_list\"/>" +
               strBlackList + "<WhiteList max=\"8\" num=\"0\"/></GetIpFilterCfgReq>";
    };
    struct {
        std::string strBody;
        bool bExtended;
        int nRet;
        std::string strRead;  // what was read, in a line of text
    } atCases[] = {
        // a hundred announced and given read 64; two announced with one fail; an over-long address keeps 15
        {Plain("<Black max=\"100\" num=\"100\">" + str100 + "</Black>"), false, NET_OK, "64/64/10.0.0.63"},
        {Plain("<Black max=\"64\" num=\"2\"><IpAddr>10.0.0.1</IpAddr></Black>"), false, ERR_NET_PARSE_FAILED, ""},
        {Plain("<Black max=\"64\" num=\"1\"><IpAddr>" + strLong + "</IpAddr></Black>"), false, NET_OK,
         "64/1/999999999999999"},
        {Plain("<Black max=\"64\" num=\"-3\"/>"), false, NET_OK, "64/0/"},
        {Plain("<Black num=\"0\"/>"), false, ERR_NET_PARSE_FAILED, ""},
        {Plain("<Black max=\"64\" num=\"0\"/>", ""), false, ERR_NET_PARSE_FAILED, ""},
        {"<GetIpFilterCfgReq><IpFilterType>white</IpFilterType><Black max=\"1\" num=\"0\"/><White max=\"1\" num=\"0\"/>"
         "</GetIpFilterCfgReq>",
         false, ERR_NET_PARSE_FAILED, ""},
        // without the entry modes the recorder knows only the plain form: success, nothing else read
        {Plain("<Black max=\"64\" num=\"0\"/>"), true, NET_OK, "0/0/0"},
        // entries after the first "Black" whatever their names; over-long texts cut to 63 and 31
        {Ext("<BlackList max=\"8\" num=\"2\"><Black><FilterMode>ip_list</FilterMode><StartAddr>" + strLong +
             "</StartAddr><Mac>" + strLong + "</Mac></Black><X><FilterMode>ip_single</FilterMode></X></BlackList>"),
         true, NET_OK, "2/2/63/31"},
        {Ext("<BlackList max=\"8\" num=\"1\"><X><FilterMode>ip_list</FilterMode></X></BlackList>"), true,
         ERR_NET_PARSE_FAILED, ""},
        {Ext("<BlackList max=\"8\" num=\"1\"><Black><IpAddr>1.2.3.4</IpAddr></Black></BlackList>"), true,
         ERR_NET_PARSE_FAILED, ""},
        {Ext("<BlackList max=\"8\" num=\"2\"><Black><FilterMode>ip_list</FilterMode></Black></BlackList>"), true,
         ERR_NET_PARSE_FAILED, ""},
        {Ext("<BlackList num=\"0\"/>"), true, ERR_NET_PARSE_FAILED, ""},
        {"<GetIpFilterCfgReq><IpFilterType opt=\"black\">black</IpFilterType><FilterModeCap/><BlackList max=\"8\" "
         "num=\"0\"/><WhiteList max=\"8\" num=\"0\"/></GetIpFilterCfgReq>",
         true, ERR_NET_PARSE_FAILED, ""},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strBody.substr(0, 200));
        Answer(kFilterGet, kSecXmlHead + tCase.strBody);
        std::string strRead;
        int nRet = 0;
        if (tCase.bExtended) {
            auto pt = Filled<TNetAddrFilterCfg>();
            nRet = NET_GetAddrFilterCfg(dwHandle, pt.get());
            const TNetAddrFilterItem &t = pt->tBlackList.atItem[0];
            // Without entry modes the text becomes capability/type/count. The row expects "0/0/0"
            // although its body names the type white, which shows that the getter stops before the
            // type and leaves the cleared record.
            strRead = pt->bFilterModeCap == 0
                          ? std::to_string(pt->bFilterModeCap) + "/" + std::to_string(pt->eIpFilterType) + "/" +
                                std::to_string(pt->tBlackList.dwNum)
                          : std::to_string(pt->tBlackList.dwNum) + "/" + std::to_string(t.eFilterMode) + "/" +
                                std::to_string(strlen(t.szStartAddr)) + "/" + std::to_string(strlen(t.szMac));
        } else {
            auto pt = Filled<TNetIpAddrFilterCfg>();
            nRet = NET_GetIpAddrFilterCfg(dwHandle, pt.get());
            const u32 dwNum = pt->tBlack.dwNum;
            // The text is built before the return code is looked at, so the count may be anything
            // after a failed read, even the 0x5A filling. The range check keeps the index inside
            // the 64 slots, and a count of 0 gives an empty address.
            strRead = std::to_string(pt->tBlack.dwMaxNum) + "/" + std::to_string(dwNum) + "/" +
                      (dwNum > 0 && dwNum <= 64 ? pt->tBlack.aszIpAddr[dwNum - 1] : "");
        }
        EXPECT_EQ(tCase.nRet, nRet);
        // After a failure only the return code counts; the tests promise nothing about the
        // record's content then.
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.strRead, strRead);
        }
    }
}

TEST_F(SecurityRecorder, RtspAndServiceAnswers)
{
    const u32 dwHandle = Login();
    const char kRtsp[] = "/nvrcgi/security/GetRtspAuthMethod";
    // Method names are matched with their case: "Digest" gives method 0, yet the call succeeds,
    // because only the opt list is mandatory for the element. Without opt, without the element or
    // with another root the parse fails.
    struct {
        std::string strBody;
        int nRet;
        u32 eMethod, dwCap;
    } atCases[] = {
        {"<GetRtspAuthMethodResp><AuthMethod opt=\"none,basic/digest\">basic/digest</AuthMethod>"
         "</GetRtspAuthMethodResp>",
         NET_OK, NET_RTSPAUTH_BASIC_DIGEST, 0x7},
        {"<GetRtspAuthMethodResp><AuthMethod opt=\"digest\">Digest</AuthMethod></GetRtspAuthMethodResp>", NET_OK, 0,
         NET_RTSPAUTH_DIGEST},
        {"<GetRtspAuthMethodResp><AuthMethod>none</AuthMethod></GetRtspAuthMethodResp>", ERR_NET_PARSE_FAILED, 0, 0},
        {"<GetRtspAuthMethodResp/>", ERR_NET_PARSE_FAILED, 0, 0},
        {"<AuthMethod opt=\"none\">none</AuthMethod>", ERR_NET_PARSE_FAILED, 0, 0},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strBody);
        Answer(kRtsp, kSecXmlHead + tCase.strBody);
        TNetRtspAuthInfo t = {9, 9};
        ASSERT_EQ(tCase.nRet, NET_GetRtspAuthInfo(dwHandle, &t));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.eMethod, t.eAuthMethod);
            EXPECT_EQ(tCase.dwCap, t.dwAuthMethodCap);
        }
    }
    // the service answer's root is named like a request; every child optional, the e-mail cut to 63
    Answer("/nvrcgi/security/GetSecurityCfg",
           std::string(kSecXmlHead) + "<GetSecurityCfgReq><AdminEmail>" + std::string(100, 'e') +
               "</AdminEmail></GetSecurityCfgReq>");
    // The answer holds nothing but the e-mail, so the filled record also shows what becomes of
    // fields that were not sent: the lock time reads 0 and not the filling.
    auto pt = Filled<TNetSecurityServiceInfo>();
    ASSERT_EQ(NET_OK, NET_GetSecurityServiceInfo(dwHandle, pt.get()));
    EXPECT_EQ(63u, strlen(pt->szAdminEmail));
    EXPECT_EQ(0, pt->nLockTime);
    // Here the name ending in Resp is the one refused. The getter insists on the root ending in
    // Req, the other way round from the RTSP answers above.
    Answer("/nvrcgi/security/GetSecurityCfg", std::string(kSecXmlHead) + "<GetSecurityCfgResp/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetSecurityServiceInfo(dwHandle, pt.get()));
}

// ---- serial ports --------------------------------------------------------------------------------

TEST_F(SecurityRecorder, SerialPortsWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    auto ptCap = Filled<TNetDeviceCapability>();
    ASSERT_EQ(NET_OK, NET_GetDeviceCapability(dwHandle, ptCap.get()));
    // The aliases come with the device capability, not with the port's own settings, and their
    // indexes count from 1: slot 1 of the array belongs to port 2.
    ASSERT_EQ(2, ptCap->nSerialAliasNum);
    EXPECT_EQ(2, ptCap->atSerialAlias[1].nIndex);
    EXPECT_STREQ("dome line", ptCap->atSerialAlias[1].achAlias);

    auto pt = Filled<TNetSerialPortInfo>();
    ASSERT_EQ(NET_OK, NET_GetSerialPortInfo(dwHandle, 1, pt.get()));
    EXPECT_EQ(static_cast<u32>(NET_SERIAL_RS232), pt->eSerialType);
    EXPECT_EQ(1u, pt->bWorkTypeSup);  // no "support": choosable
    // Three work types and, below, seven baud rates are offered, one bit each. The current value
    // is kept as one of those bits, not as a position or a rate.
    EXPECT_EQ(0x7u, pt->dwWorkTypeCap);
    EXPECT_EQ(static_cast<u32>(NET_SERIALWORK_KEYBOARD), pt->dwWorkType);
    EXPECT_EQ(0x7Fu, pt->dwBaudRateCap);
    EXPECT_EQ(static_cast<u32>(NET_BAUD_9600), pt->dwBaudRate);
    EXPECT_EQ(static_cast<u32>(NET_DATABIT_8), pt->dwDataBit);
    EXPECT_EQ(static_cast<u32>(NET_PARITY_NONE), pt->dwParity);
    EXPECT_STREQ("COM1", pt->achName);

    pt->eSerialType = NET_SERIAL_RS485;
    pt->dwWorkType = NET_SERIALWORK_TRANSDATA;
    pt->dwBaudRate = 0x3;  // two rates at once: none sent
    pt->dwStopBit = NET_STOPBIT_2;
    pt->dwParity = NET_PARITY_EVEN;
    pt->dwFlowCtrl = NET_FLOWCTRL_HARDWARE;
    // The record was read before it was changed, so DataBit goes out with the value the recorder
    // gave. BaudRate is missing because 0x3 matches no single rate, and neither the capability
    // masks nor the port's name are sent.
    EXPECT_EQ("<SetSerialParamReq>\n\t<SerialType>RS485</SerialType>\n\t<WorkType>transdata</WorkType>\n"
              "\t<DataBit>databit8</DataBit>\n\t<StopBit>stopbit2</StopBit>\n\t<ParityBit>even</ParityBit>\n"
              "\t<FlowCtrl>hardware</FlowCtrl>\n</SetSerialParamReq>\n",
              Sent("/nvrcgi/device/SetSerialParam/1", [&] { return NET_SetSerialPortInfo(dwHandle, 1, *pt); }));
    auto ptBack = Filled<TNetSerialPortInfo>();
    ASSERT_EQ(NET_OK, NET_GetSerialPortInfo(dwHandle, 1, ptBack.get()));
    EXPECT_EQ(static_cast<u32>(NET_SERIAL_RS485), ptBack->eSerialType);
    EXPECT_EQ(static_cast<u32>(NET_BAUD_9600), ptBack->dwBaudRate);  // kept
    EXPECT_EQ(static_cast<u32>(NET_FLOWCTRL_HARDWARE), ptBack->dwFlowCtrl);
    EXPECT_EQ(static_cast<u32>(NET_STOPBIT_2), ptBack->dwStopBit);

    // the second port says its work type is fixed; a third the recorder does not have
    ASSERT_EQ(NET_OK, NET_GetSerialPortInfo(dwHandle, 2, ptBack.get()));
    EXPECT_EQ(1u, ptBack->bWorkTypeSup);
    EXPECT_EQ(201, NET_GetSerialPortInfo(dwHandle, 3, ptBack.get()));
    EXPECT_EQ(201, NET_SetSerialPortInfo(dwHandle, 3, *pt));
    // Ports count from 1, so 0 is stopped in the library before anything is sent, and so is a null
    // record. Port 3 above passes that check and gets a different code.
    EXPECT_TRUE(SentNothing([&] { return NET_GetSerialPortInfo(dwHandle, 0, ptBack.get()); }, ERR_NET_INVALID_PARAM));
    EXPECT_TRUE(SentNothing([&] { return NET_GetSerialPortInfo(dwHandle, 1, nullptr); }, ERR_NET_INVALID_PARAM));
}

TEST_F(SecurityRecorder, SerialAnswers)
{
    const u32 dwHandle = Login();
    const std::string strRates = "opt=\"2400,9600\"";
    // Only WorkType and BaudRate vary from row to row; the other elements are complete, so a
    // failing row can be put down to the one that was changed.
    auto Port = [&](const std::string &strWork, const std::string &strBaud) {
        return "<GetSerialParamResp><SerialType>RS485</SerialType>" + strWork + strBaud +
               "<DataBit opt=\"databit8\">databit8</DataBit><StopBit opt=\"stopbit1\">stopbit1</StopBit>"
               "<ParityBit opt=\"none\">none</ParityBit><FlowCtrl opt=\"none\">none</FlowCtrl></GetSerialParamResp>";
    };
    const std::string strWork = "<WorkType opt=\"keyboard\">keyboard</WorkType>";
    const std::string strBaud = "<BaudRate " + strRates + ">9600</BaudRate>";
    // Worked through for "1/5/4": no support attribute counts as supported, 1; the rates 2400 and
    // 9600 are the bits 1 and 4, together 5; the current rate 9600 is 4. Only support="true" in
    // lower case would count, as "TRUE" reads 0. An empty opt list is refused just like a missing
    // one.
    struct {
        std::string strBody;
        int nRet;
        std::string strRead;  // bWorkTypeSup/dwBaudRateCap/dwBaudRate
    } atPorts[] = {
        {Port(strWork, strBaud), NET_OK, "1/5/4"},
        {Port("<WorkType support=\"false\" opt=\"keyboard\">keyboard</WorkType>", strBaud), NET_OK, "0/5/4"},
        {Port("<WorkType support=\"TRUE\" opt=\"keyboard\">keyboard</WorkType>", strBaud), NET_OK, "0/5/4"},
        {Port(strWork, "<BaudRate opt=\"\">9600</BaudRate>"), ERR_NET_PARSE_FAILED, ""},
        {Port(strWork, "<BaudRate>9600</BaudRate>"), ERR_NET_PARSE_FAILED, ""},
        {Port(strWork, ""), ERR_NET_PARSE_FAILED, ""},
        {Port("", strBaud), ERR_NET_PARSE_FAILED, ""},
        {"<GetSerialParamResp><WorkType opt=\"keyboard\"/></GetSerialParamResp>", ERR_NET_PARSE_FAILED, ""},
    };
    for (const auto &tCase : atPorts) {
        SCOPED_TRACE(tCase.strBody);
        // The getter puts the port number at the end of the path; the asterisk lets the answer
        // serve any port.
        Answer("/nvrcgi/device/GetSerialParam/*", kSecXmlHead + tCase.strBody);
        auto pt = Filled<TNetSerialPortInfo>();
        ASSERT_EQ(tCase.nRet, NET_GetSerialPortInfo(dwHandle, 1, pt.get()));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.strRead, std::to_string(pt->bWorkTypeSup) + "/" + std::to_string(pt->dwBaudRateCap) + "/" +
                                         std::to_string(pt->dwBaudRate));
        }
    }
    // Writes the announced count and the real number of entries separately, so that they can
    // disagree. Each alias has 120 characters, more than its field takes.
    auto Aliases = [](const std::string &strNum, int nEntries) {
        std::string str = "<CapabilityResp><SerialAliasList" + strNum + ">";
        for (int i = 0; i < nEntries; i++) {
            str += "<SerialAlias><Index>" + std::to_string(i + 1) + "</Index><Alias>" + std::string(120, 'a') +
                   "</Alias></SerialAlias>";
        }
        return str + "</SerialAliasList></CapabilityResp>";
    };
    // The count and the filled slots are judged apart. Nine aliases are cut to 4; three announced
    // with two given fail; but two announced in an empty list succeed with the count still 2 and
    // no alias filled, and -1 is passed on as it is. Code that loops up to nSerialAliasNum has to
    // expect both.
    struct {
        std::string strBody;
        int nRet;
        int nNum;
        int nRead;  // aliases filled
    } atCaps[] = {
        {Aliases(" num=\"9\"", 9), NET_OK, 4, 4},
        {Aliases(" num=\"3\"", 2), ERR_NET_PARSE_FAILED, 0, 0},
        {Aliases(" num=\"-1\"", 2), NET_OK, -1, 0},
        {Aliases(" num=\"2\"", 0), NET_OK, 2, 0},
        {Aliases("", 1), ERR_NET_PARSE_FAILED, 0, 0},
        {"<CapabilityResp/>", ERR_NET_PARSE_FAILED, 0, 0},
    };
    for (const auto &tCase : atCaps) {
        SCOPED_TRACE(tCase.strBody.substr(0, 120));
        Answer("/nvrcgi/device/Capability", kSecXmlHead + tCase.strBody);
        auto pt = Filled<TNetDeviceCapability>();
        ASSERT_EQ(tCase.nRet, NET_GetDeviceCapability(dwHandle, pt.get()));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.nNum, pt->nSerialAliasNum);
            for (int i = 0; i < 4; i++) {
                // A filled alias is cut from 120 to 96 characters. The other slots must be empty
                // strings, which proves that they were cleared of the filling.
                EXPECT_EQ(i < tCase.nRead ? 96u : 0u, strlen(pt->atSerialAlias[i].achAlias)) << i;
            }
        }
    }
}

// ---- the security module --------------------------------------------------------------------------

TEST_F(SecurityRecorder, ModuleStatusAndServer)
{
    const u32 dwHandle = Login();
    auto ptStatus = Filled<TNetOvtrStatus>();
    ASSERT_EQ(NET_OK, NET_GetOvtrStatus(dwHandle, ptStatus.get()));
    EXPECT_EQ(1, ptStatus->nStatus);
    EXPECT_EQ(52000, ptStatus->nHashSpeed);
    EXPECT_STREQ("V2.1.0", ptStatus->achVer);

    TNetOvtrPwdMgrSrvInfo tSrv;
    memset(&tSrv, 0x5A, sizeof(tSrv));
    ASSERT_EQ(NET_OK, NET_GetOvtrPwdMgrSrvInfo(dwHandle, &tSrv));
    EXPECT_STREQ("192.0.2.30", tSrv.achIpAddr);
    EXPECT_EQ(8443, tSrv.nPort);
    strcpy(tSrv.achIpAddr, "198.51.100.4");
    tSrv.nPort = 9443;
    TNetOvtrSetResult tResult;
    // The result is an output only. Its filling makes sure that the zero flag and the empty text
    // below were written by the setter.
    memset(&tResult, 0x5A, sizeof(tResult));
    EXPECT_EQ("<SetOvtrPwdMgrSrvInfoReq>\n\t<IpAddr>198.51.100.4</IpAddr>\n\t<Port>9443</Port>\n"
              "</SetOvtrPwdMgrSrvInfoReq>\n",
              Sent("/nvrcgi/system/SetOvtrPwdMgrSrvInfo",
                   [&] { return NET_SetOvtrPwdMgrSrvInfo(dwHandle, tSrv, &tResult); }));
    EXPECT_EQ(0u, tResult.bError);
    EXPECT_STREQ("", tResult.achError);
    ASSERT_EQ(NET_OK, NET_GetOvtrPwdMgrSrvInfo(dwHandle, &tSrv));
    EXPECT_EQ(9443, tSrv.nPort);
    // the module refuses a port: the call still reports the exchange, the record says why
    tSrv.nPort = 70000;
    ASSERT_EQ(NET_OK, NET_SetOvtrPwdMgrSrvInfo(dwHandle, tSrv, &tResult));
    EXPECT_EQ(1u, tResult.bError);
    EXPECT_STREQ("port out of range", tResult.achError);
    // Reads into the same record, so the 70000 set above is overwritten by what the module really
    // holds: still 9443.
    ASSERT_EQ(NET_OK, NET_GetOvtrPwdMgrSrvInfo(dwHandle, &tSrv));
    EXPECT_EQ(9443, tSrv.nPort);
    // The result record is mandatory, since a refusal by the module shows nowhere else; without it
    // the call is turned down before sending.
    EXPECT_TRUE(SentNothing([&] { return NET_SetOvtrPwdMgrSrvInfo(dwHandle, tSrv, nullptr); }, ERR_NET_INVALID_PARAM));
}

TEST_F(SecurityRecorder, ModuleLoginPasswordTravelsAsBase64)
{
    const u32 dwHandle = Login();
    TNetOvtrUserInfo tUser;
    memset(&tUser, 0x5A, sizeof(tUser));
    ASSERT_EQ(NET_OK, NET_GetOvtrUserInfo(dwHandle, &tUser));
    EXPECT_STREQ("ovtr", tUser.achUserName);
    // The getter hands out the decoded password. The Base64 form exists only in the messages.
    EXPECT_STREQ("Ovtr#Pass1", tUser.achPassword);

    // a password of the full 64 characters goes as 88 Base64 characters and comes back whole
    memset(tUser.achPassword, 0, sizeof(tUser.achPassword));
    // Runs from '!' (33) to the backquote (96): 64 different printable characters, so a lost or
    // swapped one is noticed. Among them are &, < and >, which would need escaping if the text
    // were sent plain. The zeroing before it leaves the terminator after the last one.
    for (int i = 0; i < 64; i++) {
        tUser.achPassword[i] = static_cast<char>('!' + i);
    }
    strcpy(tUser.achUserName, "module");
    TNetOvtrSetResult tResult;
    memset(&tResult, 0x5A, sizeof(tResult));
    const std::string strReq = Sent("/nvrcgi/system/SetOvtrLoginInfo",
                                    [&] { return NET_SetOvtrUserInfo(dwHandle, tUser, &tResult); });
    EXPECT_EQ(0u, tResult.bError);
    const size_t nAt = strReq.find("<Password>") + strlen("<Password>");
    const std::string strText = strReq.substr(nAt, strReq.find("</Password>") - nAt);
    // Base64 turns each started group of 3 bytes into 4 characters: 64 bytes make 22 groups, hence
    // 88.
    EXPECT_EQ(88u, strText.size());
    // Decoded by the command-line tool and not by the library, so a mistake made alike in its
    // encoder and decoder cannot hide.
    EXPECT_EQ(std::string(tUser.achPassword), RunWithInput("base64 -d", strText));
    EXPECT_EQ("<SetOvtrLoginInfoReq>\n\t<UserName>module</UserName>\n\t<Password>" + strText +
                  "</Password>\n</SetOvtrLoginInfoReq>\n",
              strReq);
    TNetOvtrUserInfo tBack;
    memset(&tBack, 0x5A, sizeof(tBack));
    ASSERT_EQ(NET_OK, NET_GetOvtrUserInfo(dwHandle, &tBack));
    EXPECT_STREQ(tUser.achPassword, tBack.achPassword);

    // an empty user name is refused by the module in its answer
    tUser.achUserName[0] = '\0';
    // As with the server's port, the exchange itself worked and the call returns NET_OK; a caller
    // has to look at bError to learn of the refusal.
    ASSERT_EQ(NET_OK, NET_SetOvtrUserInfo(dwHandle, tUser, &tResult));
    EXPECT_EQ(1u, tResult.bError);
    EXPECT_STREQ("user name empty", tResult.achError);
}

TEST_F(SecurityRecorder, ModuleAnswers)
{
    const u32 dwHandle = Login();
    const char kLogin[] = "/nvrcgi/system/GetOvtrLoginInfo";
    // The tool breaks its output after 76 characters by default; -w0 keeps the 88 on one line.
    const std::string str64 = RunWithInput("base64 -w0", std::string(64, 'p'));
    // 65 bytes also encode to 88 characters, so the two texts are equally long. The one can only
    // be told from the other by the decoded length.
    const std::string str65 = RunWithInput("base64 -w0", std::string(65, 'p'));
    ASSERT_EQ(88u, str64.size());
    // An empty password is valid and so is one of exactly 64 characters; a missing user name does
    // no harm. Refused are 65 characters, two encoded texts in a row, "abc" because its length is
    // no multiple of 4, and "@@@@" because that character is not in the Base64 alphabet.
    struct {
        std::string strBody;
        int nRet;
        std::string strPassword;
    } atCases[] = {
        {"<GetOvtrLoginInfoResp><UserName>u</UserName><Password></Password></GetOvtrLoginInfoResp>", NET_OK, ""},
        {"<GetOvtrLoginInfoResp><UserName>u</UserName><Password>" + str64 + "</Password></GetOvtrLoginInfoResp>",
         NET_OK, std::string(64, 'p')},
        {"<GetOvtrLoginInfoResp><Password>" + str65 + "</Password></GetOvtrLoginInfoResp>", ERR_NET_PARSE_FAILED, ""},
        {"<GetOvtrLoginInfoResp><Password>" + str64 + str64 + "</Password></GetOvtrLoginInfoResp>",
         ERR_NET_PARSE_FAILED, ""},
        {"<GetOvtrLoginInfoResp><Password>abc</Password></GetOvtrLoginInfoResp>", ERR_NET_PARSE_FAILED, ""},
        {"<GetOvtrLoginInfoResp><UserName>u</UserName><Password>@@@@</Password></GetOvtrLoginInfoResp>",
         ERR_NET_PARSE_FAILED, ""},
        {"<GetOvtrLoginInfo/>", ERR_NET_PARSE_FAILED, ""},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strBody.substr(0, 120));
        Answer(kLogin, kSecXmlHead + tCase.strBody);
        TNetOvtrUserInfo t;
        memset(&t, 0x5A, sizeof(t));
        ASSERT_EQ(tCase.nRet, NET_GetOvtrUserInfo(dwHandle, &t));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.strPassword, t.achPassword);
        }
    }
    // either setter's answer serves both; an error text is cut to 64
    struct {
        std::string strBody;
        int nRet;
        u32 bError;
        size_t nErrorLen;
    } atSets[] = {
        {"<SetOvtrLoginInfoResp><Error>" + std::string(100, 'x') + "</Error></SetOvtrLoginInfoResp>", NET_OK, 1, 64},
        {"<SetOvtrLoginInfoResp/>", NET_OK, 0, 0},
        {"<SetSomethingElseResp/>", ERR_NET_PARSE_FAILED, 0, 0},
    };
    // Each row goes through the server setter although the accepted roots are those of the login
    // setter. An Error element sets bError while the call itself still returns NET_OK; only an
    // unknown root makes the call fail.
    for (const auto &tCase : atSets) {
        SCOPED_TRACE(tCase.strBody);
        Answer("/nvrcgi/system/SetOvtrPwdMgrSrvInfo", kSecXmlHead + tCase.strBody, "SetOvtrPwdMgrSrvInfoReq");
        TNetOvtrPwdMgrSrvInfo tSrv;
        // The answer is fixed beforehand, so what is sent does not matter and a zeroed record will
        // do.
        memset(&tSrv, 0, sizeof(tSrv));
        TNetOvtrSetResult tResult;
        memset(&tResult, 0x5A, sizeof(tResult));
        ASSERT_EQ(tCase.nRet, NET_SetOvtrPwdMgrSrvInfo(dwHandle, tSrv, &tResult));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.bError, tResult.bError);
            EXPECT_EQ(tCase.nErrorLen, strlen(tResult.achError));
        }
    }
    Answer("/nvrcgi/system/GetOvtrStatus", std::string(kSecXmlHead) + "<GetOvtrStatusResp><ModInfo>" +
                                               std::string(300, 'm') + "</ModInfo></GetOvtrStatusResp>");
    auto ptStatus = Filled<TNetOvtrStatus>();
    ASSERT_EQ(NET_OK, NET_GetOvtrStatus(dwHandle, ptStatus.get()));
    // The 300 characters are cut to 127. The status is missing from this answer and reads 0, so a
    // caller cannot tell an absent status from a real 0.
    EXPECT_EQ(127u, strlen(ptStatus->achModInfo));
    EXPECT_EQ(0, ptStatus->nStatus);
}

// ---- log lines -----------------------------------------------------------------------------------

TEST_F(SecurityRecorder, OnlyTheGettersEndLinesAndNoPassword)
{
    // Both levels are raised before the calls so that their lines reach stdout, where the test
    // picks them up.
    TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptLog->nStdoutLevel = 6;
    ptLog->nRecordLevel = 6;
    const u32 dwHandle = Login();
    TNetRtspAuthInfo tRtsp = {0, 0};
    TNetOvtrUserInfo tUser;
    memset(&tUser, 0, sizeof(tUser));
    TNetOvtrSetResult tResult;
    // The return codes are collected and judged only after the capture has ended. GoogleTest
    // prints failures to stdout, so a check in between would land in the captured text, and an
    // ASSERT would leave the test with the capture still running.
    std::vector<int> vecRet;
    // Starts after the login, so the text examined covers the calls below and not the login's own
    // lines.
    CaptureStdout();
    vecRet.push_back(NET_GetRtspAuthInfo(dwHandle, &tRtsp));
    vecRet.push_back(NET_SetRtspAuthInfo(dwHandle, tRtsp));
    vecRet.push_back(NET_GetOvtrUserInfo(dwHandle, &tUser));
    // Replaces the password just read, so the log is searched for two different ones: one that was
    // received and one that was sent.
    strcpy(tUser.achPassword, "Fresh#Module9");
    vecRet.push_back(NET_SetOvtrUserInfo(dwHandle, tUser, &tResult));
    // a failed exchange leaves the request in the buffer: still nothing of it in the log
    const bool bMisbehave =
        s_pRec->Misbehave("/nvrcgi/system/SetOvtrLoginInfo", "close_early", {{"close_after", "head"}, {"times", 1}}) != 0;
    // Repeats the call that has just succeeded; this time the connection closes early, so the code
    // that handles a failed exchange runs with the password still in the request.
    vecRet.push_back(NET_SetOvtrUserInfo(dwHandle, tUser, &tResult));
    const std::string strLog = GetCapturedStdout();
    ASSERT_TRUE(bMisbehave);
    // Stops one short of the end: the last entry belongs to the exchange that was made to fail and
    // is checked on its own below.
    for (size_t i = 0; i + 1 < vecRet.size(); i++) {
        EXPECT_EQ(NET_OK, vecRet[i]) << i;
    }
    EXPECT_NE(NET_OK, vecRet.back());
    // Shows that logging was really on. Without this line the checks for absent text would also
    // pass on an empty log.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetRtspAuthInfo] end, nRet=0"));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetRtspAuthInfo] begin")));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_SetRtspAuthInfo]")));
    EXPECT_THAT(strLog, Not(HasSubstr("Ovtr#Pass1")));
    EXPECT_THAT(strLog, Not(HasSubstr("T3Z0ciNQYXNzMQ==")));  // its Base64 text
    EXPECT_THAT(strLog, Not(HasSubstr("Fresh#Module9")));
    // The Base64 form of the new password. Looking for the plain text alone would miss a logged
    // request, as the password stands there encoded.
    EXPECT_THAT(strLog, Not(HasSubstr("RnJlc2gjTW9kdWxlOQ==")));
    EXPECT_THAT(strLog, Not(HasSubstr("Demo@1234")));
}

}  // namespace
