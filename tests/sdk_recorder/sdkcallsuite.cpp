// What the device-call suites against the demo recorder share.
#include "sdkcallsuite.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>

#include "core/http/httpapp.h"
#include "core/text/netsdkcodec.h"
#include "netsdktoolrun.h"

// Turns entries of the recorder's request log back into the text that was sent, and runs the
// recorder, SDK and sessions for the device-call suites. LoggedBody restores the bytes,
// LoggedRequest cuts the request element out of them, and LoggedOutline condenses that element for
// comparing. StartSuite and StopSuite bracket a whole suite, while SetUp and TearDown bracket a
// test. Login collects the handles that EndSessions later logs out, so a test need not clean up on
// its own.
std::string LoggedBody(const nlohmann::json &tReq)
{
    if (tReq.contains("body") && tReq["body"].is_string()) {
        return tReq["body"].get<std::string>();
    }
    const std::string strB64 = tReq.value("body_b64", "");
    u8 *pby = Base64DecodeAlloc(strB64.c_str(), strB64.size());
    // Binary bodies hold zeros: the length comes from the Base64 text, not from a terminator.
    size_t nLen = strB64.size() / 4 * 3;
    // Four Base64 characters stand for three bytes, and each "=" at the end takes one away: "QQ=="
    // gives 3 and then 1.
    for (size_t i = strB64.size(); i > 0 && strB64[i - 1] == '=' && nLen > 0; i--) {
        nLen--;
    }
    std::string str(pby != nullptr ? reinterpret_cast<char *>(pby) : "", pby != nullptr ? nLen : 0);
    free(pby);
    return str;
}

std::string LoggedRequest(const nlohmann::json &tReq)
{
    const std::string str = LoggedBody(tReq);
    size_t nStart = str.find("</authenticationinfo>");
    // The last closing tag is taken, so the text runs to the end of the envelope even if the same
    // tag occurs earlier inside it.
    const size_t nEnd = str.rfind("</contentroot>");
    if (nEnd == std::string::npos) {
        return "<no envelope>";
    }
    // A request without a session block starts right behind the opening contentroot tag instead.
    if (nStart == std::string::npos) {
        nStart = str.find("<contentroot>");
        if (nStart == std::string::npos) {
            return "<no envelope>";
        }
        nStart += strlen("<contentroot>");
    } else {
        nStart += strlen("</authenticationinfo>");
    }
    // Only line breaks in front of the element are dropped; line breaks at its end stay in the
    // result.
    while (nStart < nEnd && str[nStart] == '\n') {
        nStart++;
    }
    return str.substr(nStart, nEnd - nStart);
}

std::string LoggedHeader(const nlohmann::json &tReq, const std::string &strName)
{
    // Each header is logged as a pair of name and value. The name must match in upper and lower
    // case, and the first match wins.
    for (const nlohmann::json &t : tReq.value("headers", nlohmann::json::array())) {
        if (t[0].get<std::string>() == strName) {
            return t[1].get<std::string>();
        }
    }
    return "<none>";
}

bool WellFormed(const std::string &strXml)
{
    // The shell prints OK only when xmllint exits with success, so a machine without xmllint gives
    // false as well.
    return RunWithInput("sh -c 'xmllint --noout - 2>/dev/null && echo OK'", strXml) == "OK\n";
}

std::string Gbk(const std::string &strUtf8)
{
    return RunWithInput("iconv -f UTF-8 -t GBK", strUtf8);
}

TConnectParm LoopTarget(u16 wPort, bool bHttps, const char *pszHost)
{
    TConnectParm tParm{};
    tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tParm.tIpAddr.wPort = htons(wPort);
    // inet_pton already writes network order, so no htonl is needed here.
    inet_pton(AF_INET, pszHost, &tParm.tIpAddr.dwIPv4);
    tParm.bEnableHttps = bHttps ? 1 : 0;
    return tParm;
}

std::unique_ptr<CRecSim> StartRecorderAt(const std::string &strHost, bool bLogSecrets)
{
    TRecSimOptions tOptions;
    tOptions.strHost = strHost;
    tOptions.bLogSecrets = bLogSecrets;
    std::unique_ptr<CRecSim> pRec(new CRecSim(tOptions));
    if (!pRec->Start()) {
        // This marks the test as failed but does not stop it, so callers must check for null.
        ADD_FAILURE() << "recorder at " << strHost << ": " << pRec->LastError();
        return nullptr;
    }
    return pRec;
}

void CSdkCallSuite::StartSuite(TRecSimOptions tOptions)
{
    // Set over whatever the caller passed, since Login and Target can be asked for HTTPS in any
    // suite.
    tOptions.bExtraHttps = true;
    // The SDK is started only if the recorder came up; RecorderReady() in SetUp then decides
    // whether a test may run.
    s_bStarted = StartRecorder(tOptions) && NET_Init() == NET_OK;
    if (s_pRec != nullptr) {
        CHttpApp::SetCaFile(s_pRec->CaFile().c_str());
    }
}

void CSdkCallSuite::StopSuite()
{
    // The path came from the recorder, so it is withdrawn before StopRecorder takes the recorder
    // away.
    CHttpApp::SetCaFile(nullptr);
    NET_Cleanup();
    StopRecorder();
}

void CSdkCallSuite::SetUp()
{
    NetSdkLogTest::SetUp();
    ASSERT_TRUE(RecorderReady());
}

void CSdkCallSuite::EndSessions()
{
    // Results are ignored on purpose: the list may hold a 0 from a failed login, a session the
    // test already ended, or one whose recorder has stopped.
    for (u32 dwHandle : m_vecHandles) {
        NET_Logout(dwHandle);
    }
    m_vecHandles.clear();
}

void CSdkCallSuite::TearDown()
{
    EndSessions();
    // The encoding is a setting of the whole SDK, so a test that switched it would otherwise
    // change how the next one reads its texts.
    NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK);
    NetSdkLogTest::TearDown();
}

u32 CSdkCallSuite::Login(bool bHttps, const char *pszUser, const char *pszPwd)
{
    TNetLoginInfo tInfo;
    // Fields not set below, such as the password kind, are left at zero.
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
    tInfo.wPort = htons(bHttps ? s_pRec->HttpsPort() : s_pRec->Port());
    strcpy(tInfo.szUserName, pszUser);
    strcpy(tInfo.szPassword, pszPwd);
    tInfo.eLanguage = 4;
    tInfo.bEnableHttps = bHttps ? 1 : 0;
    u32 dwHandle = 0;
    EXPECT_EQ(NET_OK, NET_LoginEx(tInfo, &dwHandle, nullptr)) << pszUser;
    // Recorded even when the login failed, because the check above does not end the function; the
    // caller then gets 0.
    m_vecHandles.push_back(dwHandle);
    EXPECT_TRUE(s_pRec->ClearLog());
    return dwHandle;
}

u32 CSdkCallSuite::LoginToStoppedRecorder()
{
    std::unique_ptr<CRecSim> pRec = StartRecorderAt("127.0.0.2");
    if (!pRec) {
        return 0;
    }
    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    EXPECT_EQ(1, inet_pton(AF_INET, "127.0.0.2", &tInfo.dwIPv4));
    tInfo.wPort = htons(pRec->Port());
    strcpy(tInfo.szUserName, "admin");
    strcpy(tInfo.szPassword, "Demo@1234");
    tInfo.eLanguage = 4;
    u32 dwHandle = 0;
    EXPECT_EQ(NET_OK, NET_LoginEx(tInfo, &dwHandle, nullptr));
    // EndSessions will try to log this session out too; that meets the closed port and its error
    // is dropped.
    m_vecHandles.push_back(dwHandle);
    // Stopped only after the login, so the handle is valid while its device can no longer be
    // reached.
    pRec->Stop();
    return dwHandle;
}

TConnectParm CSdkCallSuite::Target(bool bHttps)
{
    return LoopTarget(bHttps ? s_pRec->HttpsPort() : s_pRec->Port(), bHttps);
}

nlohmann::json CSdkCallSuite::Only(const std::string &strPath)
{
    const std::vector<nlohmann::json> v = s_pRec->Requests(strPath);
    EXPECT_EQ(1u, v.size()) << strPath;
    // With several requests the first is returned, with none an empty object, so the test goes on
    // with its failure already noted.
    return v.empty() ? nlohmann::json::object() : v[0];
}

void CSdkCallSuite::Answer(const std::string &strPath, const std::string &strBody, const std::string &strElement)
{
    nlohmann::json tEntry = {{"method", "POST"}, {"path", strPath}, {"auth", "none"}, {"body", strBody}};
    if (!strElement.empty()) {
        tEntry["element"] = strElement;
    }
    EXPECT_TRUE(s_pRec->AddAnswer(tEntry)) << strPath;
}

// One element of a request as "Name=text" for a leaf, "Name(child,child...)" for a group.
static std::string OutlineAt(const std::string &strXml, size_t *pn)
{
    // Reads one element starting at *pn and leaves *pn behind its closing tag, which lets the
    // caller go on with the next sibling. "<A><B>1</B><C/></A>" becomes "A(B=1,C=)".
    const size_t nOpen = strXml.find('<', *pn);
    const size_t nClose = strXml.find('>', nOpen);
    const std::string strTag = strXml.substr(nOpen + 1, nClose - nOpen - 1);
    // The name ends at the first space or slash, so attributes do not appear in the outline and
    // "C/" becomes "C".
    const std::string strName = strTag.substr(0, strTag.find_first_of(" /"));
    *pn = nClose + 1;
    if (strTag.back() == '/') {
        return strName + "=";
    }
    std::vector<std::string> vKids;
    std::string strText;
    while (true) {
        // Text up to the next tag is collected first. A closing tag ends this element, and any
        // other tag is a child whose own call moves *pn past it.
        const size_t nNext = strXml.find('<', *pn);
        strText += strXml.substr(*pn, nNext - *pn);
        *pn = nNext;
        if (strXml.compare(nNext, 2, "</") == 0) {
            *pn = strXml.find('>', nNext) + 1;
            break;
        }
        vKids.push_back(OutlineAt(strXml, pn));
    }
    // Only a leaf shows its text; in a group the collected text, such as indentation between
    // children, is left out.
    if (vKids.empty()) {
        return strName + "=" + strText;
    }
    std::string strOut = strName + "(";
    for (size_t i = 0; i < vKids.size(); i++) {
        strOut += (i > 0 ? "," : "") + vKids[i];
    }
    return strOut + ")";
}

std::string LoggedOutline(const nlohmann::json &tReq)
{
    size_t n = 0;
    return OutlineAt(LoggedRequest(tReq), &n);
}
