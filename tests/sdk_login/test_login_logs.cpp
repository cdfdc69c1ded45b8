// The SDK's log file and screen lines of logins, an activation, a refused password, a logout and
// the push channel's access request hold no password, no password digest and no credential.
#include <ctype.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/push/wsaccess.h"
#include "core/text/netsdkcodec.h"
#include "login_fixture.h"
#include "recsimlogin.h"
#include "ulx/debuglog.h"

namespace {

// Runs an activation, good and refused logins, an access request and a logout with logging at its
// most talkative, then searches the log file and the captured screen output for every form of the
// passwords it can compute. The fixture starts a recorder and points the SDK's log module at a
// file in the recorder's directory. A second pass parses the logged text into elements and
// requires password-like ones to be masked, which also covers values the first search does not
// know.
class LoginLogs : public LoginTest {
protected:
    void SetUp() override
    {
        // The recorder comes first because the log path below is built from its directory.
        ASSERT_TRUE(m_cRec.Start()) << m_cRec.LastError();
        LoginTest::SetUp();
        m_strLog = m_cRec.Dir() + "/corvalink.log";
        // Module settings are global, so they are reset here and again in TearDown; otherwise
        // later tests would inherit this file and level.
        DebugLogResetForTest();
        DebugLogRegist(DEBUGLOG_MOD_NETSDK, "netsdk", "corvalinklog");
        TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
        ptMod->dwForward = 0;
        ptMod->nRecordLevel = 6;  // every line, also the received answers
        ptMod->dwFileFlag = 1;
        ptMod->nFileLevel = 6;
        ptMod->dwFileSizeMB = 16;
        snprintf(ptMod->achFilePath, sizeof(ptMod->achFilePath), "%s", m_strLog.c_str());
        ptMod->dwStdout = 1;
        ptMod->nStdoutLevel = 6;
    }
    void TearDown() override
    {
        DebugLogResetForTest();
        LoginTest::TearDown();
    }

    static std::string Md5(const std::string &str)
    {
        // An MD5 digest is 32 hex digits, plus one byte for the terminator.
        char ach[33];
        MD5HexString(str.c_str(), ach);
        return ach;
    }
    // Returns the text between the first opening mark and the next closing one, or an empty string
    // when either is absent.
    static std::string Between(const std::string &str, const std::string &strOpen, const std::string &strClose)
    {
        const size_t nBegin = str.find(strOpen);
        const size_t nEnd = nBegin == std::string::npos ? nBegin : str.find(strClose, nBegin);
        return nEnd == std::string::npos ? "" : str.substr(nBegin + strOpen.size(), nEnd - nBegin - strOpen.size());
    }

    struct TElement {
        std::string strName;
        std::string strText;  // up to the next tag
    };
    // Every start tag with the text behind it.
    static std::vector<TElement> Elements(const std::string &str)
    {
        std::vector<TElement> v;
        for (size_t nOpen = str.find('<'); nOpen != std::string::npos; nOpen = str.find('<', nOpen + 1)) {
            const size_t nClose = str.find('>', nOpen);
            // The missing '>' is tested first, so the character after '<' is read only when there
            // is one. End tags are skipped.
            if (nClose == std::string::npos || str[nOpen + 1] == '/') {
                continue;
            }
            const std::string strTag = str.substr(nOpen + 1, nClose - nOpen - 1);
            const size_t nNext = str.find('<', nClose);
            // The name is cut at the first space to drop attributes: an element written as Id
            // num="2" is kept as Id. Without a further tag the text runs to the end of the string.
            v.push_back({strTag.substr(0, strTag.find(' ')),
                         str.substr(nClose + 1, nNext == std::string::npos ? std::string::npos : nNext - nClose - 1)});
        }
        return v;
    }

    CRecSim m_cRec;
    std::string m_strLog;
};

TEST_F(LoginLogs, NoSecretInAnyLine)
{
    const std::vector<std::string> vPasswords = {"New@Pass1", "Wrong@Pass9"};
    ASSERT_TRUE(m_cRec.SetState({{"device", {{"active", false}}}}));
    // Capturing must start before the first SDK call, or its screen lines would escape the search.
    testing::internal::CaptureStdout();
    std::vector<uint32_t> vHandles(3, 0);
    EXPECT_EQ(NET_OK, NET_Active(Info(m_cRec.Port(), "admin", "New@Pass1"), &vHandles[0]));
    EXPECT_EQ(NET_OK, NET_Login(Info(m_cRec.Port(), "admin", "New@Pass1"), &vHandles[1]));
    // The last argument selects the other password type, so both ways of sending the password
    // reach the log.
    EXPECT_EQ(NET_OK, NET_Login(Info(m_cRec.Port(), "admin", "New@Pass1", false, 1), &vHandles[2]));
    uint32_t dwRefused = 0;
    EXPECT_EQ(ERR_NET_PASS_ERR, NET_Login(Info(m_cRec.Port(), "admin", "Wrong@Pass9"), &dwRefused));
    const TNetHandleInfo tSession = Session(vHandles[1]);
    char achUrl[WSACCESS_URL_LEN];
    char achProto[WSACCESS_PROTO_LEN];
    // The forced status makes the access request fail on purpose; its request and its error path
    // are logged all the same.
    ASSERT_GT(m_cRec.Misbehave("/nvrcgi/system/GetWebsocketAccess", "statuscode", {{"code", 210}}), 0);
    EXPECT_EQ(ERR_NET_URL_NO_SUPPORT, GetWebsocketAccess(tSession.tConnectParm, tSession.szAuthInfo, achUrl, achProto));
    // The records as they were: the logout lets its session go.
    std::vector<TNetHandleInfo> vSessions;
    for (uint32_t dwHandle : vHandles) {
        vSessions.push_back(Session(dwHandle));
    }
    EXPECT_EQ(NET_OK, NET_Logout(vHandles[1]));
    const std::string strScreen = testing::internal::GetCapturedStdout();

    std::ifstream tFile(m_strLog);
    std::stringstream tText;
    tText << tFile.rdbuf();
    const std::string strFile = tText.str();
    // The lines were written, with the user names the login logs.
    ASSERT_NE(std::string::npos, strFile.find("[NET_LoginEx] begin, szUserName=admin")) << strFile;
    ASSERT_NE(std::string::npos, strFile.find("[NET_Active] buf = ")) << strFile;
    ASSERT_NE(std::string::npos, strFile.find("[NET_Logout] end, nRet=0")) << strFile;

    // Credentials depend on the authentication id, so every id seen is collected, both from the
    // recorder's log and from the session records.
    std::set<std::string> setIds;
    for (const auto &tReq : m_cRec.Requests()) {
        if (tReq["auth"].contains("authid")) {
            setIds.insert(tReq["auth"]["authid"].get<std::string>());
        }
    }
    for (const TNetHandleInfo &tInfo : vSessions) {
        setIds.insert(tInfo.szAuthenticationId);
    }
    std::set<std::string> setSecrets;
    for (const std::string &strPwd : vPasswords) {
        setSecrets.insert(strPwd);
        setSecrets.insert(Md5(strPwd));
        setSecrets.insert(Md5(Md5(strPwd)));
        char achB64[64];
        // Base64 turns three bytes into four characters, so the eleven of the longer password need
        // 16, well within the buffer.
        Base64Encode(achB64, reinterpret_cast<const u8 *>(strPwd.data()), strPwd.size());
        setSecrets.insert(achB64);
        for (const std::string &strId : setIds) {
            for (bool bDouble : {false, true}) {
                // Both digest variants are computed for each password and id, including pairs that
                // were never sent.
                setSecrets.insert(RecSimCredential("admin", strPwd.c_str(), strId, bDouble));
            }
        }
    }
    for (const TNetHandleInfo &tInfo : vSessions) {
        const std::string strCredential = Between(tInfo.szAuthInfo, "<password>", "</password>");
        ASSERT_EQ(44u, strCredential.size());
        // Proves that the computed set contains the credentials the sessions really used;
        // otherwise the search could look for the wrong strings and pass.
        EXPECT_EQ(1u, setSecrets.count(strCredential));
    }
    for (const std::string &strSecret : setSecrets) {
        EXPECT_EQ(std::string::npos, strFile.find(strSecret)) << strSecret;
        EXPECT_EQ(std::string::npos, strScreen.find(strSecret)) << strSecret;
    }
    // Any password-like element that reached a line was masked.
    for (const std::string *pstr : {&strFile, &strScreen}) {
        for (const TElement &t : Elements(*pstr)) {
            std::string strName = t.strName;
            for (char &ch : strName) {
                // The cast to unsigned char is needed because tolower is undefined for negative
                // values, which a plain char may hold.
                ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            }
            // Matching on a part of the lowered name catches variants such as password or UserPwd
            // without a fixed list.
            if (strName.find("pass") != std::string::npos || strName.find("pwd") != std::string::npos) {
                EXPECT_EQ("***", t.strText) << t.strName;
            }
        }
    }
}

}  // namespace
