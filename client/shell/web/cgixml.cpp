/*
 * Builds XML answers into a caller's buffer and reads a login request's XML into a TNetLoginInfo.
 * Answers go through CAnswerDoc, which copies names and values into the document, prints it to a
 * string and cuts that to the buffer. ParseXml works on its own copy of the text, finds the
 * request element at any depth and fills the record, with the password last. MaskSecrets scans
 * plain text instead of a parsed tree, so it also covers messages that do not parse.
 */
#include "cgixml.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>

#include <iterator>
#include <memory>
#include <vector>

#include <QByteArray>

#include "clientlog.h"
#include "commonfunc.h"
#include "debugcmd.h"

// g++ 12 needs the printers declared before the print header's templates use them.
#include <rapidxml/rapidxml.hpp>
namespace rapidxml {
namespace internal {
template <class OutIt, class Ch> inline OutIt print_children(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_attributes(OutIt out, const xml_node<Ch> *node, int flags);
template <class OutIt, class Ch> inline OutIt print_data_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_cdata_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_element_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_declaration_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_comment_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_doctype_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_pi_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
}  // namespace internal
}  // namespace rapidxml
#include <rapidxml/rapidxml_print.hpp>

namespace {

typedef rapidxml::xml_document<char> TXmlDoc;
typedef rapidxml::xml_node<char> TXmlNode;

// Longest text taken from a request element.
const int kFieldLen = 512;

// Indexed by the ECgiResult value, so the order must follow that enum: code 3 gives "Login
// failed".
const char *const kDescribe[] = {"success", "Unknown request", "Parsing xml failed", "Login failed"};

// A document with one root and text children, printed and cut into szDst.
class CAnswerDoc {
public:
    // The document lives on the heap because rapidxml keeps a memory pool, 64 KB by default,
    // inside the object. allocate_string copies the text into that pool; nodes hold only pointers,
    // so a caller's temporary would otherwise dangle by the time Print runs.
    explicit CAnswerDoc(const char *szRoot) : m_pDoc(new TXmlDoc)
    {
        m_pRoot = m_pDoc->allocate_node(rapidxml::node_element, m_pDoc->allocate_string(szRoot));
        m_pDoc->append_node(m_pRoot);
    }

    void Add(const char *szName, const char *szValue)
    {
        m_pRoot->append_node(m_pDoc->allocate_node(rapidxml::node_element, m_pDoc->allocate_string(szName),
                                                   m_pDoc->allocate_string(szValue)));
    }

    // Returns true for a cut document too, so a long answer may end without its closing tags.
    bool Print(char *szDst, int nLen)
    {
        if (szDst == nullptr || nLen <= 0) {
            return false;
        }
        std::string strOut;
        rapidxml::print(std::back_inserter(strOut), *m_pDoc);
        StrCopyN(szDst, nLen, strOut.c_str());
        return true;
    }

private:
    std::unique_ptr<TXmlDoc> m_pDoc;
    TXmlNode *m_pRoot;
};

// The element's text, cut to kFieldLen - 1 characters; empty when absent.
std::string ChildText(const TXmlNode *ptParent, const char *szName)
{
    const TXmlNode *ptChild = ptParent->first_node(szName);
    if (ptChild == nullptr) {
        return std::string();
    }
    // The parser puts a zero after each value, so it reads as a C string. An element's value is
    // its first text node only.
    return std::string(ptChild->value(), strnlen(ptChild->value(), kFieldLen - 1));
}

// Searches depth first in document order and returns the first match; the starting node itself is
// not compared.
const TXmlNode *FindElement(const TXmlNode *ptNode, const char *szName)
{
    for (const TXmlNode *p = ptNode->first_node(); p != nullptr; p = p->next_sibling()) {
        if (p->type() != rapidxml::node_element) {
            continue;
        }
        if (strcmp(p->name(), szName) == 0) {
            return p;
        }
        if (const TXmlNode *ptFound = FindElement(p, szName)) {
            return ptFound;
        }
    }
    return nullptr;
}

// The password from the Base64 text and the key text: at most 16 bytes,
// cut at the first zero; empty when the text does not decrypt.
void DecryptPassword(const std::string &strPwd, const std::string &strSessionId, TNetLoginInfo *ptOut)
{
    // The caller must have checked that strPwd has at least 16 characters, or the vector's start
    // would lie before the text. With 32 characters the key is the first half and the vector the
    // second; with exactly 16 both are the same text.
    char achKey[CGI_PWD_MIN_LEN + 1];
    char achIv[CGI_PWD_MIN_LEN + 1];
    StrCopyN(achKey, sizeof(achKey), strPwd.c_str());
    StrCopyN(achIv, sizeof(achIv), strPwd.c_str() + strPwd.size() - CGI_PWD_MIN_LEN);
    const QByteArray byteCipher = QByteArray::fromBase64(QByteArray::fromStdString(strSessionId));
    // ChildText passes at most 511 Base64 characters, which decode to no more than 383 bytes, so
    // the result fits here. nPlain goes in as the room available and comes back as the length
    // written.
    char achPlain[512];
    int nPlain = sizeof(achPlain);
    if (AesCbcCrypt(byteCipher.constData(), byteCipher.size(), achKey, achIv, achPlain, &nPlain, 0) != 0) {
        // The password stays as ParseXml zeroed it, and the request still counts as parsed.
        return;
    }
    const int nTake = nPlain < NET_LOGIN_PASSWORD_LEN - 1 ? nPlain : NET_LOGIN_PASSWORD_LEN - 1;
    memcpy(ptOut->szPassword, achPlain, static_cast<size_t>(nTake));
    ptOut->szPassword[nTake] = '\0';
}

}  // namespace

namespace Cgi {

bool BuildXmlVersionReq(char *szDst, int nLen)
{
    CAnswerDoc tDoc("GetVersionResp");
    tDoc.Add("Version", SCENARA_VERSION);
    return tDoc.Print(szDst, nLen);
}

bool BuildXmlGetConnectStateReq(char *szDst, int nLen, bool bConnected, TNetLoginInfo tLoginInfo)
{
    std::string strIp;
    IpV4ToString(strIp, tLoginInfo.dwIPv4);
    char achUser[NET_LOGIN_USERNAME_LEN];
    StrCopyN(achUser, sizeof(achUser), tLoginInfo.szUserName);
    CAnswerDoc tDoc("GetConnectStateResp");
    tDoc.Add("State", bConnected ? "connected" : "idle");
    tDoc.Add("IpAddr", strIp.c_str());
    tDoc.Add("UserName", achUser);
    return tDoc.Print(szDst, nLen);
}

bool BuildXmlResponse(char *szDst, int nLen, const char *szName, uint32_t dwType)
{
    // Checked before the table is indexed: a code of 4 or more builds nothing and leaves szDst
    // untouched.
    if (szName == nullptr || dwType >= sizeof(kDescribe) / sizeof(kDescribe[0])) {
        return false;
    }
    CAnswerDoc tDoc("response");
    tDoc.Add("requrl", szName);
    tDoc.Add("errorcode", std::to_string(dwType).c_str());
    tDoc.Add("describe", kDescribe[dwType]);
    return tDoc.Print(szDst, nLen);
}

bool ParseDoc(TXmlDoc &tDoc, char *szText)
{
    try {
        // With flags 0 the parser translates entities and writes terminating zeros into szText,
        // and the nodes point into it. The text must therefore stay alive and unchanged as long as
        // tDoc is used.
        tDoc.parse<0>(szText);
    } catch (const rapidxml::parse_error &e) {
        SCENARA_LOG(2, "[ParseDoc] where=%.32s\n", e.where<char>() != nullptr ? e.where<char>() : "");
        return false;
    } catch (...) {
        SCENARA_LOG(2, "[ParseDoc] parse failed.\n");
        return false;
    }
    return true;
}

bool ParseXml(const char *szText, TNetLoginInfo *ptOut, std::string *pstrIpAddr)
{
    if (ptOut == nullptr) {
        return false;
    }
    // Cleared before the other checks, so each failure return below leaves an all-zero record.
    memset(ptOut, 0, sizeof(*ptOut));
    if (szText == nullptr) {
        return false;
    }
    // A writable copy with its closing zero, which the parser needs. Declared before the document,
    // it is destroyed after the nodes that point into it.
    std::vector<char> vecText(szText, szText + strlen(szText) + 1);
    std::unique_ptr<TXmlDoc> pDoc(new TXmlDoc);
    if (!ParseDoc(*pDoc, vecText.data())) {
        SCENARA_LOG(2, "ParseDoc failed.\n");
        return false;
    }
    const TXmlNode *ptReq = FindElement(pDoc.get(), "SetLoginInfoReq");
    if (ptReq == nullptr) {
        return false;
    }
    // The key and vector are cut from both ends: a shorter text has no room for them.
    const std::string strPwd = ChildText(ptReq, "Pwd");
    if (strPwd.size() < CGI_PWD_MIN_LEN) {
        SCENARA_LOG(2, "Pwd too short.\n");
        return false;
    }

    std::string strIpAddr = ChildText(ptReq, "IpAddr");
    // "[fe80::1]" becomes "fe80::1". Text without both brackets is kept as it is, and brackets in
    // the wrong order give an empty address.
    const size_t nOpen = strIpAddr.find('[');
    const size_t nClose = strIpAddr.find(']');
    if (nOpen != std::string::npos && nClose != std::string::npos) {
        strIpAddr = nClose > nOpen ? strIpAddr.substr(nOpen + 1, nClose - nOpen - 1) : std::string();
    }
    DomainNameToIp(strIpAddr.c_str(), ptOut);
    if (pstrIpAddr != nullptr) {
        *pstrIpAddr = strIpAddr;
    }

    // Stored in network byte order; a missing or non-numeric Port becomes 0.
    ptOut->wPort = htons(static_cast<uint16_t>(atoi(ChildText(ptReq, "Port").c_str())));
    // Only the exact text "true" turns HTTPS on; "True", "1" or a missing element leave it off.
    ptOut->bEnableHttps = ChildText(ptReq, "EnableHttps") == "true" ? 1 : 0;
    StrCopyN(ptOut->szUserName, NET_LOGIN_USERNAME_LEN, ChildText(ptReq, "UserName").c_str());
    DecryptPassword(strPwd, ChildText(ptReq, "SessionId"), ptOut);
    return true;
}

std::string MaskSecrets(const std::string &strMsg)
{
    static const char *const s_aszNames[] = {"Pwd", "SessionId"};
    std::string strOut = strMsg;
    for (const char *szName : s_aszNames) {
        // Neither pattern includes the closing '>', so tags with attributes or trailing spaces are
        // found too.
        const std::string strOpen = std::string("<") + szName;
        const std::string strClose = std::string("</") + szName;
        size_t nAt = 0;
        while ((nAt = strOut.find(strOpen, nAt)) != std::string::npos) {
            const size_t nAfter = nAt + strOpen.size();
            const char c = nAfter < strOut.size() ? strOut[nAfter] : '\0';
            // The character after the name decides whether it is really this element: "<Pwd>" and
            // "<Pwd a=" match, "<PwdHint>" does not.
            if (c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                nAt = nAfter;  // another element whose name begins the same
                continue;
            }
            const size_t nTagEnd = strOut.find('>', nAfter);
            if (nTagEnd == std::string::npos) {
                // The tag itself never ends, so all that follows its name is replaced: "<Pwd abc"
                // becomes "<Pwd ***".
                strOut.replace(nAfter, std::string::npos, " ***");
                break;
            }
            if (strOut[nTagEnd - 1] == '/') {
                nAt = nTagEnd;  // an empty element
                continue;
            }
            // Only the text between the tags changes: "<Pwd>abc</Pwd>" becomes "<Pwd>***</Pwd>".
            const size_t nTextBegin = nTagEnd + 1;
            const size_t nTextEnd = strOut.find(strClose, nTextBegin);
            strOut.replace(nTextBegin, nTextEnd == std::string::npos ? std::string::npos : nTextEnd - nTextBegin,
                           "***");
            // Continues behind the three asterisks, so the loop moves forward and finds a second
            // element of the same name.
            nAt = nTextBegin + 3;
        }
    }
    return strOut;
}

}  // namespace Cgi
