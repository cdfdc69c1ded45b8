// Shared fixture of the pushed-message tests: documents, the parse call that
// every test goes through, and outside tools (base64, iconv) as oracles.
#ifndef NETSDK_API_PUSH_TESTS_WSMSGTESTUTIL_H
#define NETSDK_API_PUSH_TESTS_WSMSGTESTUTIL_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/push/wsmsgparse.h"
#include "core/settings/netsdkglobal.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"
#include "testpaths.h"

namespace wsmsgtest {

inline std::string ReadFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string Base64Of(const std::string &strBytes) { return RunWithInput("base64 -w0", strBytes); }
inline std::string GbkOf(const std::string &strUtf8) { return RunWithInput("iconv -f UTF-8 -t GBK", strUtf8); }

// The small picture that the documents carry, and its Base64 text.
inline std::string Picture() { return ReadFile(SourcePath("netsdk/api/push/tests/data/snapshot.bin")); }
inline const std::string &PictureB64()
{
    static const std::string s = Base64Of(Picture());
    return s;
}

inline std::string Elem(const std::string &strName, const std::string &strContent)
{
    return "<" + strName + ">" + strContent + "</" + strName + ">";
}

// A rectangle element whose X, Y, Width, Height are n, n + 1, n + 2, n + 3.
inline std::string Rect(const std::string &strName, int n)
{
    return Elem(strName, Elem("X", std::to_string(n)) + Elem("Y", std::to_string(n + 1)) +
                             Elem("Width", std::to_string(n + 2)) + Elem("Height", std::to_string(n + 3)));
}

inline std::string WsMsgDoc(const std::string &strMsg) { return "<WsMsg><MsgID>3</MsgID><Msg>" + strMsg + "</Msg></WsMsg>"; }

inline std::string AisDoc(const std::string &strType, const std::string &strPush, const std::string &strTodayNum = "5")
{
    return WsMsgDoc(Elem("AisMsgNotify", Elem("Type", strType) + Elem("TodayNum", strTodayNum) +
                                             Elem("PushMsg", strPush)));
}

// Fields of the packed records are passed on by value: gtest's assertions take
// references, and a reference to a misaligned field is undefined behaviour.
template <typename T>
T Val(T v)
{
    return v;
}

inline std::string Bytes(const uint8_t *pby, int nLen)
{
    return pby != nullptr && nLen > 0 ? std::string(reinterpret_cast<const char *>(pby), nLen) : std::string();
}

// Log lines of the SDK go to standard output, where tests read them.
class WsMsgTest : public NetSdkLogTest {
protected:
    void SetUp() override
    {
        NetSdkLogTest::SetUp();
        m_nSavedEncode = g_eCharacterEncode;
        g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    }
    void TearDown() override
    {
        // Failed parses leave their body attached too; the sanitizer build shows nothing leaks.
        FreeWsMsgBody(&m_tMsg);
        g_eCharacterEncode = m_nSavedEncode;
        NetSdkLogTest::TearDown();
    }

    // Parses a writable copy of the document into a fresh record of session 7.
    int Parse(const std::string &strDoc)
    {
        FreeWsMsgBody(&m_tMsg);
        m_tMsg = TNetWsMsg{};
        m_tMsg.dwHandle = 7;
        std::vector<char> vText(strDoc.begin(), strDoc.end());
        vText.push_back('\0');
        return ParseXmlWsMsg(vText.data(), &m_tMsg);
    }

    template <typename T>
    const T &Body() const
    {
        static const T tEmpty{};
        EXPECT_NE(m_tMsg.pBuf, nullptr);
        EXPECT_EQ(m_tMsg.dwBufLen, sizeof(T));
        return m_tMsg.pBuf != nullptr ? *static_cast<const T *>(m_tMsg.pBuf) : tEmpty;
    }

    TNetWsMsg m_tMsg{};
    int m_nSavedEncode = CHARACTER_ENCODE_GBK;
};

}  // namespace wsmsgtest

#endif
