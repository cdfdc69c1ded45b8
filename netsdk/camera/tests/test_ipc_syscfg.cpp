// Camera settings of the whole device against the demo recorder in camera mode: time zone,
// network interface, record schedule and snapshot settings, with the requests as the camera
// received them and tables of answers, malformed ones included.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ipcsyscfg.h"
#include "camera_recsim_fixture.h"
#include "netsdktoolrun.h"
#include "ulx/debuglog.h"

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The same constants serve two uses: as given they key the scripted answers, and passed through
// Doubled they form the expected request line.
const char kTime[] = "/vxsapi/system/time/info";
const char kTcpIp[] = "/vxsapi/network/1/tcpip";
const char kSchedule[] = "/vxsapi/storage/recordschedule";
const char kSnap[] = "/vxsapi/storage/snappicconfigex";

// Fixture for the tests below. Besides the base recorder simulation it sends the netsdk module's
// debug log to stdout, because the time and snapshot tests check log lines with gtest's stdout
// capture.
class CameraSettings : public CCameraRecSimTest {
protected:
    void SetUp() override
    {
        CCameraRecSimTest::SetUp();
        // The reset comes before the registration, so a module left by an earlier test cannot
        // carry its settings into this one.
        DebugLogResetForTest();
        DebugLogRegist(DEBUGLOG_MOD_NETSDK, "netsdk", "corvalinklog");
        TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_NETSDK);
        pt->dwForward = 0;
        pt->dwStdout = 1;
        pt->nStdoutLevel = 2;
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp: the log state goes first, then the base fixture.
        DebugLogResetForTest();
        CCameraRecSimTest::TearDown();
    }
};

// The request line with the doubled slashes the camera paths carry.
std::string Doubled(const char *pszPath)
{
    // The leading slash put in here is removed again by substr(1), so it does not reach the
    // result. "/a/b" grows to "///a//b" and comes back as "//a//b".
    std::string str = "/";
    for (const char *p = pszPath; *p != '\0'; p++) {
        str += *p == '/' ? "//" : std::string(1, *p);
    }
    return str.substr(1);
}

TEST_F(CameraSettings, TimeZoneOfTheCamera)
{
    const TNetHandleInfo tHandle = Login();
    // Discards the requests recorded during login, so that the later count of one covers the
    // settings call alone.
    Take();
    TNetSystemTimeParamEx t;
    // The 0x5A pattern marks fields the call does not write; a four-byte field left alone still
    // reads 0x5A5A5A5A.
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(NET_OK, IPC_GetSystemTimeParamEx(tHandle, &t));
    EXPECT_EQ(27u, t.eTimeZone);
    // nothing else of the record is touched
    TNetSystemTimeParamEx tUntouched;
    memset(&tUntouched, 0x5A, sizeof(tUntouched));
    // The comparison skips the first four bytes, which relies on eTimeZone being a four-byte field
    // at the start of the record. Moving or widening that field breaks this check.
    EXPECT_EQ(0, memcmp(reinterpret_cast<char *>(&t) + 4, reinterpret_cast<char *>(&tUntouched) + 4, sizeof(t) - 4));
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("GET " + Doubled(kTime) + " HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(0, vReqs[0]["length"]);
    EXPECT_EQ("<none>", Header(vReqs[0], "Content-Length"));
    EXPECT_EQ("127.0.0.1", Header(vReqs[0], "Host"));

    // An eZone of 99 is not an answer of the library: the loop presets it, so it means the field
    // was left alone. An unlisted zone such as +05:45 therefore returns NET_OK without a new
    // value, while a missing closing tag or a wrapping element is a parse error. Bytes after the
    // closing tag do no harm. Known texts map to an index: -12:00 to 0, +06:00 to 24, +13:00 to
    // 33.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        u32 eZone;
    } atCase[] = {
        {"+06:00", "<systemtimeinfo><timezone>+06:00</timezone></systemtimeinfo>", NET_OK, 24},
        {"+05:45 is no zone of the camera", "<systemtimeinfo><timezone>+05:45</timezone></systemtimeinfo>", NET_OK, 99},
        {"-12:00", "<systemtimeinfo><timezone>-12:00</timezone><time>2014-08-08T09:51:12</time></systemtimeinfo>",
         NET_OK, 0},
        {"an unknown zone", "<systemtimeinfo><timezone>UTC+8</timezone></systemtimeinfo>", NET_OK, 99},
        {"no zone", "<systemtimeinfo><time>2014-08-08T09:51:12</time></systemtimeinfo>", NET_OK, 99},
        {"bytes after the element", "<systemtimeinfo><timezone>+13:00</timezone></systemtimeinfo>\x01<<garbage", NET_OK,
         33},
        {"no closing tag", "<systemtimeinfo><timezone>+13:00</timezone>", ERR_NET_PARSE_FAILED, 99},
        {"inside another element", "<a><systemtimeinfo><timezone>+13:00</timezone></systemtimeinfo></a>",
         ERR_NET_PARSE_FAILED, 99},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        AnswerOnce(kTime, c.strAnswer);
        // Preset again for each case, otherwise the index from the previous answer could pass for
        // a field left alone.
        t.eTimeZone = 99;
        EXPECT_EQ(c.nRet, IPC_GetSystemTimeParamEx(tHandle, &t));
        EXPECT_EQ(c.eZone, t.eTimeZone);
    }
    // gtest allows one stdout capture at a time, so this one has to be closed with
    // GetCapturedStdout before another begins.
    CaptureStdout();
    AnswerOnce(kTime, "<responsestatus><statuscode>0</statuscode></responsestatus>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetSystemTimeParamEx(tHandle, &t));
    const std::string strLog = GetCapturedStdout();
    // A failed parse logs the received answer itself as well as the failure, so both texts are
    // expected from the one call.
    EXPECT_THAT(strLog, HasSubstr("systemtimeinfo =<responsestatus>"));
    EXPECT_THAT(strLog, HasSubstr("strstr systemtimeinfo fail"));
    CodeOnce(kTime, 210);
    // A status code reported by the camera comes back to the caller unchanged, not mapped to a
    // library error.
    EXPECT_EQ(210, IPC_GetSystemTimeParamEx(tHandle, &t));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetSystemTimeParamEx(tHandle, nullptr));
    {
        // The read needs a block from the 8K pool. The braces limit the drain to this one call.
        CPoolDrain cDrain(MEMTYPE_8K, 0);
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_GetSystemTimeParamEx(tHandle, &t));
    }
}

// The camera's time text read as Python's datetime reads it: with and without fractions and zones.
TEST_F(CameraSettings, CameraTimeTextsReadAsDatetimeReadsThem)
{
    const char *apszTimes[] = {"2014-08-08T09:51:12", "2024-02-29T23:59:58.250", "2024-02-29T23:59:58+05:45",
                               "1999-12-31T00:00:01.999999-03:30", "2038-01-19T03:14:08Z"};
    for (const char *pszTime : apszTimes) {
        SCOPED_TRACE(pszTime);
        // Python serves as an independent reference and gets the text on stdin, clear of shell
        // quoting. Older Python releases reject a trailing Z in fromisoformat, hence the
        // replacement, and take fractions of three or six digits only, which the samples respect.
        // The printed fields are not shifted by the offset: 2024-02-29T23:59:58+05:45 gives 2024 2
        // 29 23 59 58, so the camera reader must not apply it either.
        const std::string strOracle = RunWithInput(
            "/usr/bin/python3 -c 'import sys,datetime; d=datetime.datetime.fromisoformat(sys.stdin.read().strip()"
            ".replace(\"Z\",\"+00:00\")); print(d.year,d.month,d.day,d.hour,d.minute,d.second)'",
            pszTime);
        std::istringstream ss(strOracle);
        // If Python prints nothing, the slots stay at -1, which matches no valid date part, so a
        // broken reference fails the test.
        int an[6] = {-1, -1, -1, -1, -1, -1};
        for (int &n : an) {
            ss >> n;
        }
        const std::string strAnswer =
            std::string("<systemtimeinfo><timezone>+08:00</timezone><time>") + pszTime + "</time></systemtimeinfo>";
        TIpcSystemTime tTime;
        ASSERT_TRUE(Analvze_SystemTime(strAnswer.c_str(), &tTime));
        // The zone comes from the timezone element and not from the offset inside the time text,
        // which differs from +08:00 in these samples.
        EXPECT_STREQ("+08:00", tTime.achTimeZone);
        EXPECT_EQ(an[0], tTime.nYear);
        EXPECT_EQ(an[1], tTime.nMonth);
        EXPECT_EQ(an[2], tTime.nDay);
        EXPECT_EQ(an[3], tTime.nHour);
        EXPECT_EQ(an[4], tTime.nMinute);
        EXPECT_EQ(an[5], tTime.nSecond);
    }
    // a zone text longer than the camera's field is cut to it
    TIpcSystemTime tTime;
    ASSERT_TRUE(Analvze_SystemTime("<systemtimeinfo><timezone>+08:00:00:00</timezone></systemtimeinfo>", &tTime));
    // Twelve characters go in and seven come out, followed by the terminator. The answer has no
    // time element and is still accepted.
    EXPECT_STREQ("+08:00:", tTime.achTimeZone);
    EXPECT_FALSE(Analvze_SystemTime(nullptr, &tTime));
}

// Gives a record full of the 0x5A pattern, so a test can tell what a read wrote from what it left
// alone.
TNetEthIfInfo Filled()
{
    TNetEthIfInfo t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

TEST_F(CameraSettings, NetworkRead)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetEthIfInfo t = Filled();
    ASSERT_EQ(NET_OK, IPC_GetVirEthInfo(tHandle, &t));
    EXPECT_STREQ("00:11:22:aa:bb:cc", t.szMac);
    EXPECT_EQ(0u, t.bDhcp);
    EXPECT_EQ(0u, t.bAutoDns);
    // Addresses are held as inet_addr returns them, in network byte order, so the expected values
    // are built the same way.
    EXPECT_EQ(inet_addr("192.168.1.10"), t.dwIpAddr);
    EXPECT_EQ(inet_addr("255.255.255.0"), t.dwSubnetMask);
    EXPECT_EQ(inet_addr("192.168.1.1"), t.dwGateway);
    // without automatic DNS the camera's servers are not read: the caller's values stay
    EXPECT_EQ(0x5A5A5A5Au, t.dwFirstDns);
    EXPECT_EQ(0x5A5A5A5Au, t.dwSecondDns);
    EXPECT_EQ(static_cast<u32>(V6ADDRMODE_AUTO), t.eV6AddrMode);
    EXPECT_EQ(1u, t.bV6AutoDns);
    EXPECT_STREQ("fe80::211:22ff:feaa:bbcc", t.szV6IpAddr);
    EXPECT_STREQ("2001:db8::53", t.szV6FirstDns);
    // An empty IPv6 server is written as an empty text over the pattern. An empty IPv4 server
    // behaves differently and leaves its number alone, as the table below shows.
    EXPECT_STREQ("", t.szV6SecondDns);
    // These fields keep the caller's values after a successful read, so a caller must not expect
    // them to be filled.
    EXPECT_EQ(0x5A5A5A5A, t.nId);
    EXPECT_EQ(0x5A5A5A5Au, t.eSpeed);
    EXPECT_EQ(0x5A5A5A5A, t.nV6NetworkPrefix);
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("GET " + Doubled(kTcpIp) + " HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(0, vReqs[0]["length"]);

    const std::string strV4Auto =
        "<v4><addresstype>dynamic</addresstype><autodns>TRUE</autodns><ipaddress>10.0.0.7</ipaddress>"
        "<dnsserver1>10.0.0.53</dnsserver1><dnsserver2></dnsserver2></v4>";
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        u32 bDhcp, dwIp, dwDns1, dwDns2, eV6Mode;
    } atCase[] = {
        {"automatic DNS reads the servers; an empty one stays",
         "<tcpipinfo>" + strV4Auto + "<v6><ipmode>route</ipmode></v6></tcpipinfo>", NET_OK, 1, inet_addr("10.0.0.7"),
         inet_addr("10.0.0.53"), 0x5A5A5A5Au, V6ADDRMODE_ROUTE},
        {"manual IPv6", "<tcpipinfo>" + strV4Auto + "<v6><ipmode>manual</ipmode></v6></tcpipinfo>", NET_OK, 1,
         inet_addr("10.0.0.7"), inet_addr("10.0.0.53"), 0x5A5A5A5Au, V6ADDRMODE_MANUAL},
        {"no v6 gives auto", "<tcpipinfo>" + strV4Auto + "</tcpipinfo>", NET_OK, 1, inet_addr("10.0.0.7"),
         inet_addr("10.0.0.53"), 0x5A5A5A5Au, V6ADDRMODE_AUTO},
        {"a v6 without its mode is passed over", "<tcpipinfo><v6><ipaddress>::1</ipaddress></v6></tcpipinfo>", NET_OK,
         0, 0, 0x5A5A5A5Au, 0x5A5A5A5Au, V6ADDRMODE_AUTO},
        {"a v4 without its address type is passed over",
         "<tcpipinfo><v4><autodns>true</autodns><ipaddress>10.0.0.7</ipaddress><dnsserver1>1.1.1.1</dnsserver1></v4>"
         "</tcpipinfo>",
         NET_OK, 0, 0, 0x5A5A5A5Au, 0x5A5A5A5Au, V6ADDRMODE_AUTO},
        {"an address that is no address", "<tcpipinfo><v4><addresstype>static</addresstype><ipaddress>10.0.0.300"
                                          "</ipaddress></v4></tcpipinfo>",
         NET_OK, 0, INADDR_NONE, 0x5A5A5A5Au, 0x5A5A5A5Au, V6ADDRMODE_AUTO},
        {"no tcpipinfo", "<tcpip><v4/></tcpip>", ERR_NET_PARSE_FAILED, 0x5A5A5A5Au, 0x5A5A5A5Au, 0x5A5A5A5Au,
         0x5A5A5A5Au, 0x5A5A5A5Au},
        {"no XML", "tcpipinfo", ERR_NET_PARSE_FAILED, 0x5A5A5A5Au, 0x5A5A5A5Au, 0x5A5A5A5Au, 0x5A5A5A5Au, 0x5A5A5A5Au},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        AnswerOnce(kTcpIp, c.strAnswer);
        // Refilled for each case, so a value read in the previous round cannot satisfy this one.
        t = Filled();
        EXPECT_EQ(c.nRet, IPC_GetVirEthInfo(tHandle, &t));
        EXPECT_EQ(c.bDhcp, t.bDhcp);
        EXPECT_EQ(c.dwIp, t.dwIpAddr);
        EXPECT_EQ(c.dwDns1, t.dwFirstDns);
        EXPECT_EQ(c.dwDns2, t.dwSecondDns);
        EXPECT_EQ(c.eV6Mode, t.eV6AddrMode);
    }
    // over-long texts are cut to the fields
    AnswerOnce(kTcpIp, "<tcpipinfo><mac>" + std::string(40, 'm') + "</mac><v6><ipmode>auto</ipmode><ipaddress>" +
                           std::string(100, 'a') + "</ipaddress></v6></tcpipinfo>");
    ASSERT_EQ(NET_OK, IPC_GetVirEthInfo(tHandle, &t));
    // Of 40 characters 17 remain, just the length of a MAC such as 00:11:22:aa:bb:cc. The IPv6
    // text goes from 100 to 63.
    EXPECT_EQ(std::string(17, 'm'), t.szMac);
    EXPECT_EQ(std::string(63, 'a'), t.szV6IpAddr);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetVirEthInfo(tHandle, nullptr));
}

TEST_F(CameraSettings, NetworkWriteSendsBackWhatItReadAndKeepsTheCamerasOwnValues)
{
    const TNetHandleInfo tHandle = Login();
    TNetEthIfInfo t = Filled();
    ASSERT_EQ(NET_OK, IPC_GetVirEthInfo(tHandle, &t));
    t.dwFirstDns = inet_addr("192.168.1.1");
    t.dwSecondDns = 0;
    Take();
    ASSERT_EQ(NET_OK, IPC_SetVirEthInfo(tHandle, t));
    auto vReqs = Take();
    // A write is a read followed by a post: the current settings are fetched first, to supply the
    // values the caller does not set.
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("GET " + Doubled(kTcpIp) + " HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ("POST " + Doubled(kTcpIp) + " HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_EQ("session", vReqs[1]["auth"]["result"]);
    // The whole body is compared, so element order and indentation count too. The multicast
    // address and the MTU come from the preceding GET, and no v6 part is sent although the record
    // holds IPv6 values.
    EXPECT_EQ(Open("tcpipinfo") +
                  "\t\t<v4>\n\t\t\t<ipaddress>192.168.1.10</ipaddress>\n\t\t\t<subnetmask>255.255.255.0</subnetmask>\n"
                  "\t\t\t<defaultgateway>192.168.1.1</defaultgateway>\n\t\t\t<autodns>false</autodns>\n"
                  "\t\t\t<addresstype>static</addresstype>\n\t\t\t<dnsserver1>192.168.1.1</dnsserver1>\n"
                  "\t\t\t<dnsserver2>0.0.0.0</dnsserver2>\n\t\t\t<multicast>239.1.1.10</multicast>\n\t\t</v4>\n"
                  "\t\t<mtu>1500</mtu>\n\t\t<mac>00:11:22:aa:bb:cc</mac>\n\t</tcpipinfo>\n",
              Param(vReqs[1]));
    // the camera took it: its address reads back as it was sent
    TNetEthIfInfo tBack = Filled();
    ASSERT_EQ(NET_OK, IPC_GetVirEthInfo(tHandle, &tBack));
    EXPECT_EQ(t.dwIpAddr, tBack.dwIpAddr);

    // a dynamic address with a MAC that fills its field; the camera's own MTU comes back
    ASSERT_TRUE(s_pRec->SetState({{"camera", {{"tcpip", {{"mtu", 1400}, {"v4", {{"multicast", ""}}}}}}}}));
    // 0x101 is nonzero without being 1, so the dynamic address type expected below rules out a
    // plain comparison with 1.
    t.bDhcp = 0x101;
    // Leaves no terminator in the field, so the write has to bound the text itself; 17 characters
    // are sent.
    memset(t.szMac, 'M', sizeof(t.szMac));
    Take();
    ASSERT_EQ(NET_OK, IPC_SetVirEthInfo(tHandle, t));
    vReqs = Take();
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_THAT(Param(vReqs[1]), HasSubstr("<addresstype>dynamic</addresstype>"));
    EXPECT_THAT(Param(vReqs[1]), HasSubstr("<multicast/>"));
    EXPECT_THAT(Param(vReqs[1]), HasSubstr("<mtu>1400</mtu>\n\t\t<mac>" + std::string(17, 'M') + "</mac>"));

    // a camera whose settings cannot be read is not written
    AnswerOnce(kTcpIp, "<tcpip/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_SetVirEthInfo(tHandle, t));
    CodeOnce(kTcpIp, 7);
    EXPECT_EQ(7, IPC_SetVirEthInfo(tHandle, t));
    vReqs = Take();
    // Two failed writes leave two GETs and no POST: an unparsable answer and a refused read both
    // stop the write before anything is sent.
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("GET", vReqs[0]["method"]);
    EXPECT_EQ("GET", vReqs[1]["method"]);
    // the camera refuses the write
    ASSERT_GT(s_pRec->Misbehave(kTcpIp, "statuscode", {{"code", 201}, {"method", "POST"}, {"times", 1}}), 0);
    EXPECT_EQ(201, IPC_SetVirEthInfo(tHandle, t));
}

TEST_F(CameraSettings, RecordSchedule)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetRecScheduleCfg t;
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(NET_OK, IPC_GetRecScheduleCfg(tHandle, &t));
    EXPECT_EQ(1u, t.bEnabled);
    EXPECT_EQ(5, t.nPrepareTime);
    EXPECT_EQ(30, t.nDelayTime);
    EXPECT_EQ(static_cast<u32>(NET_RECSTREAM_MAIN), t.eRecStream);
    EXPECT_EQ(static_cast<u32>(NET_STREAMPACK_PS), t.eStreamPackType);
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("GET " + Doubled(kSchedule) + " HTTP/1.1", vReqs[0]["request_line"]);

    // Missing or unrecognised values do not all act alike. The stream keeps the caller's value,
    // the pack type falls back to 1 as for ps, and the prepare time becomes 0. The words are
    // case-sensitive, since ES gives 1 where es gives 2. The thirteen-digit time is cut to its
    // first eight digits before conversion, giving 12345678, which fits an s32.
    const struct {
        const char *pszCase;
        std::string strInner;
        s32 nRet;
        u32 eStream, ePack;
        s32 nPrepare;
    } atCase[] = {
        {"es and assist", "<esps>es</esps><rectype>assist</rectype><preparetime>10</preparetime>", NET_OK, 2, 2, 10},
        {"ps", "<esps>ps</esps><rectype>three</rectype>", NET_OK, 4, 1, 0},
        {"another word leaves the stream", "<esps>ES</esps><rectype>fourth</rectype>", NET_OK, 0x5A5A5A5Au, 1, 0},
        {"an over-long time is cut", "<preparetime>1234567890123</preparetime>", NET_OK, 0x5A5A5A5Au, 1, 12345678},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        AnswerOnce(kSchedule, "<recscheduleinfo>" + c.strInner + "</recscheduleinfo>");
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, IPC_GetRecScheduleCfg(tHandle, &t));
        EXPECT_EQ(c.eStream, t.eRecStream);
        EXPECT_EQ(c.ePack, t.eStreamPackType);
        EXPECT_EQ(c.nPrepare, t.nPrepareTime);
    }
    AnswerOnce(kSchedule, "<recschedule/>");
    // Filled again so that the bEnabled check below shows a failed parse leaves the record alone.
    memset(&t, 0x5A, sizeof(t));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetRecScheduleCfg(tHandle, &t));
    EXPECT_EQ(0x5A5A5A5Au, t.bEnabled);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetRecScheduleCfg(tHandle, nullptr));
}

TEST_F(CameraSettings, SnapshotSettings)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    _TNetSnapPicCfg t;
    memset(&t, 0x5A, sizeof(t));
    CaptureStdout();
    ASSERT_EQ(NET_OK, IPC_GetSnapPicCfg(tHandle, &t));
    // The closing log line is written on success as well as on failure, with the code the call
    // returns.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[IPC_GetSnapPicCfg] end, nRet=0"));
    EXPECT_STREQ("jpeg", t.achType);
    EXPECT_STREQ("1920*1080", t.achResolution);
    EXPECT_STREQ("high", t.achQuality);
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("GET " + Doubled(kSnap) + " HTTP/1.1", vReqs[0]["request_line"]);

    // the camera's words are cut to its own fields, then to the record's
    AnswerOnce(kSnap, "<snappiccfginfo><type>" + std::string(20, 't') + "</type><resolution>" + std::string(20, 'r') +
                          "</resolution><quality>" + std::string(20, 'q') + "</quality></snappiccfginfo>");
    ASSERT_EQ(NET_OK, IPC_GetSnapPicCfg(tHandle, &t));
    EXPECT_EQ(std::string(7, 't'), t.achType);
    // Nine characters are just enough for 1920*1080, so a longer resolution text would lose its
    // end.
    EXPECT_EQ(std::string(9, 'r'), t.achResolution);
    EXPECT_EQ(std::string(15, 'q'), t.achQuality);

    // One capture spans both failing calls, so the log must hold an end line for each: 6003 for
    // the parse error and 210 for the camera's own code.
    CaptureStdout();
    AnswerOnce(kSnap, "<snappiccfg/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetSnapPicCfg(tHandle, &t));
    CodeOnce(kSnap, 210);
    EXPECT_EQ(210, IPC_GetSnapPicCfg(tHandle, &t));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[IPC_GetSnapPicCfg] end, nRet=6003"));
    EXPECT_THAT(strLog, HasSubstr("[IPC_GetSnapPicCfg] end, nRet=210"));

    // the write sends the texts cut to the camera's fields: 8, 9 and 16 characters
    memset(&t, 0, sizeof(t));
    // The three texts fill their fields without a terminator, so the write must stop at the field
    // sizes. It sends 8 and 16 characters of type and quality where the read above keeps 7 and 15.
    memset(t.achType, 'T', sizeof(t.achType));
    memset(t.achResolution, 'R', sizeof(t.achResolution));
    memset(t.achQuality, 'Q', sizeof(t.achQuality));
    Take();
    ASSERT_EQ(NET_OK, IPC_SetSnapPicCfg(tHandle, t));
    vReqs = Take();
    // Unlike the network write, this one posts without reading first.
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST " + Doubled(kSnap) + " HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("snappiccfginfo") + "\t\t<type>" + std::string(8, 'T') + "</type>\n\t\t<resolution>" +
                  std::string(9, 'R') + "</resolution>\n\t\t<quality>" + std::string(16, 'Q') +
                  "</quality>\n\t</snappiccfginfo>\n",
              Param(vReqs[0]));
    // Both records are zeroed before use because memcmp below also compares the bytes behind the
    // terminators.
    memset(&t, 0, sizeof(t));
    strcpy(t.achType, "bmp");
    strcpy(t.achResolution, "704*576");
    strcpy(t.achQuality, "low");
    ASSERT_EQ(NET_OK, IPC_SetSnapPicCfg(tHandle, t));
    _TNetSnapPicCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    ASSERT_EQ(NET_OK, IPC_GetSnapPicCfg(tHandle, &tBack));
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));
    {
        // The write takes its block from the 1K pool, unlike the time read, which needs the 8K
        // one.
        CPoolDrain cDrain(MEMTYPE_1K, 0);
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_SetSnapPicCfg(tHandle, t));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetSnapPicCfg(tHandle, nullptr));
}

}  // namespace
