// The session table.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/session/netsdkdata.h"
#include "core/settings/netsdkglobal.h"
#include "netsdkerrno.h"
#include "netsdklogcapture.h"

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Checks the session table through its singleton, with a fixture that empties it around each test.
// Handle numbers therefore start again at 1, and the tests rely on literal handles: 1 is the first
// login, while 9, 42 and 77 are never issued. Login creates a session, the setters change its
// record, and GetHandle copies the record out for the checks. Where the result is a log line,
// stdout is captured around the call. StateCallback is only registered and compared by address; no
// test here waits for it to run.
int StateCallback(u32, TNetNvrState)
{
    return 0;
}

TConnectParm Target(const char *pszIp)
{
    TConnectParm t;
    // Clears every byte, because GetHandleCopiesOnlyValidSessions compares two of these structs
    // with memcmp and leftover stack bytes would make equal targets differ.
    memset(&t, 0, sizeof(t));
    t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    // The port inside the target is in network byte order, whereas CreateHandle and SetPort are
    // given it as a plain number.
    t.tIpAddr.wPort = htons(80);
    inet_pton(AF_INET, pszIp, &t.tIpAddr.dwIPv4);
    return t;
}

class SessionTest : public NetSdkLogTest {
protected:
    void SetUp() override
    {
        NetSdkLogTest::SetUp();
        m_pData = CNetSdkData::GetInstance();
        // The table is shared by the whole process, so a session left by an earlier test would
        // shift the handle numbers expected here.
        m_pData->Clear();
    }
    void TearDown() override
    {
        m_pData->Clear();
        // The encoding is a process-wide global; putting back its initial value keeps a test that
        // sets it from affecting the next one.
        g_eCharacterEncode = CHARACTER_ENCODE_GBK;
        NetSdkLogTest::TearDown();
    }
    u32 Login(u32 eDevType = DEVTYPE_NVR, u32 bByGet = 0, const char *pszUser = "admin")
    {
        // Starts at 0, which GetHandle refuses, so a failed creation does not look like a session.
        // EXPECT is used because gtest's ASSERT macros cannot return from a function that yields a
        // value.
        u32 dwHandle = 0;
        EXPECT_TRUE(m_pData->CreateHandle(0x0100007F, 80, pszUser, "secret", "<authenticationinfo/>", "authid-1",
                                          Target("127.0.0.1"), &dwHandle, eDevType, bByGet));
        return dwHandle;
    }
    CNetSdkData *m_pData = nullptr;
};

TEST_F(SessionTest, HandlesAreDenseAndDroppedOnesReused)
{
    CaptureStdout();
    EXPECT_EQ(Login(), 1u);
    EXPECT_EQ(Login(), 2u);
    // Dropping handle 1 opens a gap below 2. The next login fills it, logged as bNewCreate=0 with
    // handlecount still 2, and only the login after that adds handle 3.
    EXPECT_TRUE(m_pData->InvalidateHandle(1));
    EXPECT_EQ(Login(), 1u);
    EXPECT_EQ(Login(), 3u);
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::CreateHandle] bNewCreate=1, dwHandle=2, handlecount=2\n"));
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::CreateHandle] bNewCreate=0, dwHandle=1, handlecount=2\n"));
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::CreateHandle] bNewCreate=1, dwHandle=3, handlecount=3\n"));
}

TEST_F(SessionTest, GetHandleCopiesOnlyValidSessions)
{
    const u32 dwHandle = Login();
    // Registered before the copy is taken, so that the copy can be checked for the callback
    // pointer as well.
    ASSERT_TRUE(m_pData->RegNvrStateNty(dwHandle, StateCallback) == NET_OK);
    TNetHandleInfo t;
    ASSERT_TRUE(m_pData->GetHandle(dwHandle, &t));
    EXPECT_EQ(t.bValid, 1u);
    EXPECT_EQ(t.dwIp, 0x0100007Fu);
    EXPECT_EQ(t.wPort, 80);
    EXPECT_STREQ(t.szUserName, "admin");
    EXPECT_STREQ(t.szAuthInfo, "<authenticationinfo/>");
    EXPECT_STREQ(t.szAuthenticationId, "authid-1");
    EXPECT_EQ(t.pfNvrStateNty, &StateCallback);
    // The cast binds the temporary to a const reference, which allows taking its address; it lives
    // until the whole expression ends, so memcmp can still read it.
    EXPECT_EQ(memcmp(&t.tConnectParm, &(const TConnectParm &)Target("127.0.0.1"), sizeof(TConnectParm)), 0);
    // The password is not kept in the record.
    EXPECT_EQ(std::string(t.szPassword, sizeof(t.szPassword)), std::string(sizeof(t.szPassword), '\0'));

    EXPECT_FALSE(m_pData->GetHandle(0, &t));
    EXPECT_FALSE(m_pData->GetHandle(77, &t));
    m_pData->InvalidateHandle(dwHandle);
    EXPECT_FALSE(m_pData->GetHandle(dwHandle, &t));
    EXPECT_FALSE(m_pData->IsNvrStateDetect(dwHandle));
    EXPECT_FALSE(m_pData->GetHandle(dwHandle, nullptr));
}

TEST_F(SessionTest, IntervalDefaultsAndLimits)
{
    const struct {
        u32 eDevType;
        u32 bByGet;
        // The default depends on both inputs: an IPC gets 30 without bByGet but 1 with it, and an
        // NVR gets 1.
        u32 dwInterval;
    } atCase[] = {{DEVTYPE_IPC, 1, 1}, {DEVTYPE_IPC, 0, 30}, {DEVTYPE_NVR, 0, 1}};
    for (const auto &c : atCase) {
        const u32 dwHandle = Login(c.eDevType, c.bByGet);
        TNetHandleInfo t;
        ASSERT_TRUE(m_pData->GetHandle(dwHandle, &t));
        EXPECT_EQ(t.dwHeartbeatInterval, c.dwInterval) << c.eDevType << c.bByGet;
        EXPECT_EQ(t.eDevType, c.eDevType);
        EXPECT_EQ(t.bIpcAuthIdByGet, c.bByGet);
    }
    const struct {
        u32 dwHandle;
        u32 dwInterval;
        // Both ends of the range 1 to 30 are accepted, and 0 and 31 just outside are refused.
        // Handle 1 comes from the loop above, which made handles 1 to 3. Handle 9 is paired with a
        // valid interval, so only the handle can cause that refusal.
        int nExpect;
    } atSet[] = {{1, 0, ERR_NET_INVALID_PARAM}, {1, 31, ERR_NET_INVALID_PARAM}, {1, 30, NET_OK},
                 {1, 1, NET_OK},           {9, 5, ERR_NET_INVALID_HANDLE}};
    for (const auto &c : atSet) {
        EXPECT_EQ(m_pData->SetHeartbeatInterval(c.dwHandle, c.dwInterval), c.nExpect) << c.dwInterval;
    }
}

TEST_F(SessionTest, PortCallbackAndCounters)
{
    const u32 dwHandle = Login();
    TNetHandleInfo t;
    // Setting the port the session already has succeeds without raising bPortChanged. The second
    // 8080 below is such a repeat too, and it must not lower the flag that the first one raised.
    EXPECT_EQ(m_pData->SetPort(dwHandle, 80), NET_OK);
    ASSERT_TRUE(m_pData->GetHandle(dwHandle, &t));
    EXPECT_EQ(t.bPortChanged, 0u);
    EXPECT_EQ(m_pData->SetPort(dwHandle, 8080), NET_OK);
    EXPECT_EQ(m_pData->SetPort(dwHandle, 8080), NET_OK);
    ASSERT_TRUE(m_pData->GetHandle(dwHandle, &t));
    EXPECT_EQ(t.bPortChanged, 1u);
    EXPECT_EQ(t.wPort, 8080);
    EXPECT_EQ(m_pData->SetPort(42, 80), ERR_NET_INVALID_HANDLE);

    // The refused registrations come first, to show that neither of them switches state detection
    // on.
    EXPECT_EQ(m_pData->RegNvrStateNty(dwHandle, nullptr), ERR_NET_INVALID_PARAM);
    EXPECT_EQ(m_pData->RegNvrStateNty(42, StateCallback), ERR_NET_INVALID_HANDLE);
    EXPECT_FALSE(m_pData->IsNvrStateDetect(dwHandle));
    CaptureStdout();
    EXPECT_EQ(m_pData->RegNvrStateNty(dwHandle, StateCallback), NET_OK);
    const std::string strReg = GetCapturedStdout();
    // The expected text stops at "pfFun=" because the callback's address can differ from run to
    // run.
    EXPECT_THAT(strReg, HasSubstr("[CNetSdkData::RegNvrStateNty] start, dwHandle=1, pfFun="));
    EXPECT_THAT(strReg, HasSubstr("[CNetSdkData::RegNvrStateNty] find, dwHandle=1, pfFun="));
    EXPECT_TRUE(m_pData->IsNvrStateDetect(dwHandle));
    EXPECT_EQ(m_pData->UnregNvrStateNty(dwHandle), NET_OK);
    EXPECT_EQ(m_pData->UnregNvrStateNty(42), ERR_NET_INVALID_HANDLE);
    ASSERT_TRUE(m_pData->GetHandle(dwHandle, &t));
    EXPECT_EQ(t.pfNvrStateNty, nullptr);
    EXPECT_TRUE(m_pData->IsNvrStateDetect(dwHandle));  // still kept alive, without reports

    // The order matters: the count must be non-zero before the start stamp is set, or the 0 read
    // back later would prove nothing.
    EXPECT_TRUE(m_pData->SetRealLogNum(dwHandle, 5));
    EXPECT_TRUE(m_pData->SetSysStatus(dwHandle, 6));
    EXPECT_TRUE(m_pData->SetNotifyEvtNum(dwHandle, 7));
    EXPECT_TRUE(m_pData->SetRealLogStartTimeStamp(dwHandle, 1000));
    EXPECT_TRUE(m_pData->SetHandleChangePwd(dwHandle, TRUE));
    EXPECT_TRUE(m_pData->SetHandleEnableAudCall(dwHandle, TRUE));
    u32 dwStamp = 0;
    EXPECT_TRUE(m_pData->GetRealLogTimeStamp(dwHandle, &dwStamp));
    EXPECT_EQ(dwStamp, 1000u);
    EXPECT_FALSE(m_pData->GetRealLogTimeStamp(dwHandle, nullptr));
    ASSERT_TRUE(m_pData->GetHandle(dwHandle, &t));
    EXPECT_EQ(t.dwRealLogNum, 0u);  // cleared by the new start stamp
    EXPECT_EQ(t.dwSysStatus, 6u);
    EXPECT_EQ(t.dwNotifyEvtNum, 7u);
    EXPECT_EQ(t.bChangePwd, 1u);
    EXPECT_EQ(t.bEnableAudCall, 1u);
    EXPECT_FALSE(m_pData->SetSysStatus(42, 1));
    EXPECT_FALSE(m_pData->SetHandleChangePwd(42, TRUE));

    // A dropped session: the port setter logs, and it and the other setters
    // behind exported calls answer as for an unknown handle.
    m_pData->InvalidateHandle(dwHandle);
    // Capture starts after the drop, so the text checked comes from SetPort alone.
    CaptureStdout();
    EXPECT_EQ(m_pData->SetPort(dwHandle, 9000), ERR_NET_INVALID_HANDLE);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[CNetSdkData::SetPort] dwHandle 1 invalid at set new port 9000\n"));
    EXPECT_EQ(m_pData->SetHeartbeatInterval(dwHandle, 5), ERR_NET_INVALID_HANDLE);
    EXPECT_EQ(m_pData->RegNvrStateNty(dwHandle, StateCallback), ERR_NET_INVALID_HANDLE);
    EXPECT_EQ(m_pData->UnregNvrStateNty(dwHandle), ERR_NET_INVALID_HANDLE);
    // Detection was still on just before the drop, so this false comes from the session being
    // invalid.
    EXPECT_FALSE(m_pData->IsNvrStateDetect(dwHandle));
    EXPECT_FALSE(m_pData->SetRealLogNum(dwHandle, 1));
    // Unlike its neighbours, this setter still answers true for a dropped handle, although it
    // refused the never-issued 42 above.
    EXPECT_TRUE(m_pData->SetHandleChangePwd(dwHandle, FALSE));
}

TEST_F(SessionTest, OverlongTextsRefused)
{
    u32 dwHandle = 0;
    // Each text is exactly as long as its limit, which leaves no room for the terminator. Every
    // refused call has one such text and short ones elsewhere, so the refusal can be traced to
    // that field.
    const std::string strLongName(NETSDK_USERNAME_LEN, 'u');
    const std::string strLongAuth(NETSDK_AUTHINFO_LEN, 'a');
    const std::string strLongId(NETSDK_AUTHENTICATIONID_LEN, 'i');
    EXPECT_FALSE(m_pData->CreateHandle(1, 80, strLongName.c_str(), "p", "a", "i", Target("127.0.0.1"), &dwHandle,
                                       DEVTYPE_NVR, 0));
    EXPECT_FALSE(m_pData->CreateHandle(1, 80, "u", "p", strLongAuth.c_str(), "i", Target("127.0.0.1"), &dwHandle,
                                       DEVTYPE_NVR, 0));
    EXPECT_FALSE(m_pData->CreateHandle(1, 80, "u", "p", "a", strLongId.c_str(), Target("127.0.0.1"), &dwHandle,
                                       DEVTYPE_NVR, 0));
    // substr(1) cuts one character, giving the longest text that fits; all three fields are at
    // that length at once.
    EXPECT_TRUE(m_pData->CreateHandle(1, 80, strLongName.substr(1).c_str(), "p", strLongAuth.substr(1).c_str(),
                                      strLongId.substr(1).c_str(), Target("127.0.0.1"), &dwHandle, DEVTYPE_NVR, 0));
}

// The credential, recomputed by Python's hashlib and base64 from the same inputs.
std::string PythonCredential(const std::string &strUserGbk, const char *pszPassword, const char *pszId)
{
    std::string strHex;
    // The name travels as hex so that its GBK bytes pass through the command line unchanged: D6 D0
    // "user" becomes d6d075736572. The loop variable is unsigned because a signed D6 would widen
    // to ffffffd6 and be cut to "ff".
    for (unsigned char ch : strUserGbk) {
        char ach[3];
        snprintf(ach, sizeof(ach), "%02x", ch);
        strHex += ach;
    }
    // The credential is the MD5 of "user,password,id" in UTF-8, written as hex and then base64
    // encoded. The empty end keeps print from adding a newline, which would break the comparison.
    const std::string strCmd =
        std::string("python3 -c \"import hashlib,base64,sys; t=bytes.fromhex(sys.argv[1]).decode('gbk')+','+"
                    "sys.argv[2]+','+sys.argv[3]; "
                    "print(base64.b64encode(hashlib.md5(t.encode('utf-8')).hexdigest().encode()).decode(), end='')\" ") +
        strHex + " '" + pszPassword + "' '" + pszId + "'";
    FILE *pf = popen(strCmd.c_str(), "r");
    // An empty result, from here or from a command that printed nothing, is caught by the caller's
    // length check.
    if (pf == nullptr) {
        return "";
    }
    char ach[128] = "";
    size_t n = fread(ach, 1, sizeof(ach) - 1, pf);
    pclose(pf);
    return std::string(ach, n);
}

TEST_F(SessionTest, UpdateHandlePwdRebuildsTheCredential)
{
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    // D6 D0 is one Chinese character in GBK; its UTF-8 form is the E4 B8 AD expected in the XML
    // below.
    const std::string strUser = "\xD6\xD0user";
    const u32 dwHandle = Login(DEVTYPE_NVR, 0, strUser.c_str());
    EXPECT_FALSE(m_pData->UpdateHandlePwd(dwHandle, nullptr));
    EXPECT_FALSE(m_pData->UpdateHandlePwd(42, "x"));
    ASSERT_TRUE(m_pData->UpdateHandlePwd(dwHandle, "N3w!pass"));
    TNetHandleInfo t;
    ASSERT_TRUE(m_pData->GetHandle(dwHandle, &t));
    const std::string strCred = PythonCredential(strUser, "N3w!pass", "authid-1");
    // An MD5 has 32 hex digits, and base64 turns them into 11 groups of 4, so 44 characters.
    // ASSERT stops the test here if Python gave no credential.
    ASSERT_EQ(strCred.size(), 44u);
    EXPECT_EQ(std::string(t.szAuthInfo),
              "<authenticationinfo type=\"7.0\">\n\t<username>\xE4\xB8\xADuser</username>\n\t<password>" + strCred +
                  "</password>\n\t<authenticationid>authid-1</authenticationid>\n</authenticationinfo>\n\n");
    // Only the XML carries the UTF-8 name; the record keeps the caller's GBK bytes.
    EXPECT_EQ(std::string(t.szUserName), strUser);
    EXPECT_EQ(std::string(t.szPassword, sizeof(t.szPassword)), std::string(sizeof(t.szPassword), '\0'));
}

TEST_F(SessionTest, DumpAndClear)
{
    Login();
    const u32 dwHandle = Login();
    // One dropped and one live session with a callback let the dump show both values of bValid and
    // bNvrStateDetect. A dropped record is still listed, with its address.
    m_pData->InvalidateHandle(1);
    m_pData->RegNvrStateNty(dwHandle, StateCallback);
    CaptureStdout();
    m_pData->HandleDump();
    m_pData->Clear();
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::HandleDump] begin.\n"));
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::HandleDump] dwHandle=1, bValid=0, eIpVersion=0, dwIPv4=127.0.0.1, "
                                  "bNvrStateDetect=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::HandleDump] dwHandle=2, bValid=1, eIpVersion=0, dwIPv4=127.0.0.1, "
                                  "bNvrStateDetect=1\n"));
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::HandleDump] end.\n"));
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::Clear] begin.\n"));
    EXPECT_THAT(strLog, HasSubstr("[CNetSdkData::Clear] end.\n"));
    TNetHandleInfo t;
    EXPECT_FALSE(m_pData->GetHandle(dwHandle, &t));
    // Clear also restarts the numbering: without it, this login would not be certain to get handle
    // 1 from an empty table.
    EXPECT_EQ(Login(), 1u);
}

}  // namespace
