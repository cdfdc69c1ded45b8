/*
 * Builds the XML bodies of camera requests and reads fields out of the answers, on top of a
 * rapidxml tree. On the way out, the credential document is printed as text, parsed again into a
 * private copy, and given an operation's parameter element under "contentroot", which the child
 * writers fill. On the way in, an answer is parsed in its own buffer; the value readers then look
 * up one child each, cut its text to a bounded copy and convert it. Tree nodes point into the
 * texts they were made from, so those buffers must outlive the use of the tree.
 */
#include "camera/ipcxml.h"

#include <ctype.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "camera/ipcsettings.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

s32 BuildIpcAuthInfo(const char *pszUserName, const char *pszCredential, char *pszOut, const char *pszAuthId)
{
    if (pszUserName == nullptr || pszCredential == nullptr || pszOut == nullptr || pszAuthId == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TXmlDoc tDoc;
    TXmlNode *ptRoot = XmlAddRootNode(&tDoc, "contentroot");
    TXmlNode *ptAuth = XmlAddNode(&tDoc, ptRoot, "authenticationinfo");
    ptAuth->append_attribute(tDoc.allocate_attribute("type", "7.0"));
    XmlAddNodeStr(&tDoc, ptAuth, "username", pszUserName);
    XmlAddNodeStr(&tDoc, ptAuth, "password", pszCredential);
    XmlAddNodeStr(&tDoc, ptAuth, "authenticationid", pszAuthId);
    // The limit is the fixed length, so pszOut must really have that many bytes. On failure it is
    // left as an empty string, not as a partial document.
    if (XmlPrint(&tDoc, pszOut, IPC_AUTHINFO_LEN) < 0) {
        pszOut[0] = '\0';
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "BuildIpcAuthInfo failed\n");
        return ERR_NET_SEND_OUT_MEM;
    }
    return NET_OK;
}

bool CIpcCredentialDoc::Load(const char *pszAuthInfo)
{
    if (pszAuthInfo == nullptr) {
        return false;
    }
    // Parsing writes into the text and the nodes point at it. The private copy keeps the session's
    // text intact, and nodes taken from Doc() are valid only while this object lives.
    SafeStrncpy(m_achCopy, pszAuthInfo, sizeof(m_achCopy));
    return XmlSafeParse(&m_tDoc, m_achCopy) == 1;
}

TXmlNode *Build_XmlParamNode(TXmlDoc *ptDoc, const char *pszName)
{
    if (ptDoc == nullptr || pszName == nullptr) {
        return nullptr;
    }
    // The root comes from a document that was already loaded; without one there is nothing to hang
    // the element under.
    TXmlNode *ptRoot = ptDoc->first_node("contentroot");
    if (ptRoot == nullptr) {
        return nullptr;
    }
    char achNs[IPC_NAMESPACE_MAX];
    IpcGetSchemaNamespace(achNs, sizeof(achNs));
    TXmlNode *ptNode = XmlAddNode(ptDoc, ptRoot, pszName);
    // The blank in front of "version" is part of the dialect's start tag.
    ptNode->append_attribute(ptDoc->allocate_attribute(" version", "1.0"));
    // An attribute stores only a pointer and achNs ends with this call, so the namespace is copied
    // into the document's pool. The literals need no copy.
    ptNode->append_attribute(ptDoc->allocate_attribute("xmlns", ptDoc->allocate_string(achNs)));
    return ptNode;
}

TXmlNode *Build_XmlPlainParamNode(TXmlDoc *ptDoc, const char *pszName)
{
    if (ptDoc == nullptr || pszName == nullptr) {
        return nullptr;
    }
    TXmlNode *ptRoot = ptDoc->first_node("contentroot");
    return ptRoot != nullptr ? XmlAddNode(ptDoc, ptRoot, pszName) : nullptr;
}

const TXmlNode *IpcAnswerNode(TXmlDoc *ptDoc, char *pszAnswer, const char *pszName)
{
    if (ptDoc == nullptr || pszAnswer == nullptr || pszName == nullptr || XmlSafeParse(ptDoc, pszAnswer) != 1) {
        return nullptr;
    }
    // Looks at the top level only. The node found points into pszAnswer, which must stay in place
    // while the node is read.
    return ptDoc->first_node(pszName);
}

const char *IpcAttrText(const TXmlNode *ptNode, int nIndex)
{
    const rapidxml::xml_attribute<char> *ptAttr = ptNode != nullptr ? ptNode->first_attribute() : nullptr;
    // With a single attribute num="3", index 0 gives "3" and index 1 runs off the list and gives
    // null.
    for (int i = 0; i < nIndex && ptAttr != nullptr; i++) {
        ptAttr = ptAttr->next_attribute();
    }
    return ptAttr != nullptr ? ptAttr->value() : nullptr;
}

s32 IpcAttrInt(const TXmlNode *ptNode, int nIndex)
{
    const char *pszText = IpcAttrText(ptNode, nIndex);
    // atoi stops at the first character that is no digit, so "12x" gives 12; text without a number
    // gives 0, just like a missing attribute.
    return pszText != nullptr ? atoi(pszText) : 0;
}

TXmlNode *Build_XmlNodeU32(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, u32 dwValue)
{
    return XmlAddNodeU32(ptDoc, ptParent, pszName, dwValue);
}

TXmlNode *Build_XmlNodeInt(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, s32 nValue)
{
    return XmlAddNodeInt(ptDoc, ptParent, pszName, nValue);
}

TXmlNode *Build_XmlNodeBool(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, BOOL bValue)
{
    // The two literals outlive the document, as the by-reference text of the string writer
    // requires.
    return Build_XmlNodeStr(ptDoc, ptParent, pszName, bValue ? "true" : "false");
}

TXmlNode *Build_XmlNodeStr(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, const char *pszValue)
{
    if (ptDoc == nullptr || ptParent == nullptr || pszName == nullptr) {
        return nullptr;
    }
    // Both texts are measured here but their characters are read at printing. A null value gives
    // an element without text.
    TXmlNode *ptNode = ptDoc->allocate_node(rapidxml::node_element, pszName, pszValue);
    ptParent->append_node(ptNode);
    return ptNode;
}

TXmlNode *Build_XmlChnId(TXmlDoc *ptDoc, TXmlNode *ptParent, s32 nChnId)
{
    return XmlAddNodeInt(ptDoc, ptParent, "chnid", nChnId);
}

namespace {

// The child's text cut to the working copy; null when the child is missing.
const TXmlNode *ReadCopy(const TXmlNode *ptNode, const char *pszName, char *pszCopy, size_t nCopySize)
{
    if (ptNode == nullptr || pszName == nullptr) {
        return nullptr;
    }
    const TXmlNode *ptChild = ptNode->first_node(pszName);
    if (ptChild == nullptr) {
        return nullptr;
    }
    // One byte is kept for the terminator: with a 64-byte copy, a value of 70 characters keeps 63.
    const size_t nLen = ptChild->value_size() < nCopySize - 1 ? ptChild->value_size() : nCopySize - 1;
    memcpy(pszCopy, ptChild->value(), nLen);
    pszCopy[nLen] = '\0';
    return ptChild;
}

void Lower(char *psz)
{
    // Without the cast, bytes above 127 could reach tolower as negative values, for which its
    // behaviour is undefined.
    for (; *psz != '\0'; psz++) {
        *psz = static_cast<char>(tolower(static_cast<unsigned char>(*psz)));
    }
}

// The lower-cased working copy of a flag or number child; false when it is missing.
bool ReadLowered(const TXmlNode *ptNode, const char *pszName, char (&achCopy)[IPC_READ_COPY_LEN])
{
    // sizeof gives the full array length because the array is passed by reference; a pointer
    // parameter would give the size of a pointer.
    if (ReadCopy(ptNode, pszName, achCopy, sizeof(achCopy)) == nullptr) {
        return false;
    }
    Lower(achCopy);
    return true;
}

// The decimal value as the field's width keeps it; text that is no number gives 0.
u32 Number(const char *pszText)
{
    // Parsed in 64 bits, then the low 32 are kept: "-1" becomes 4294967295 and "4294967297"
    // becomes 1.
    return static_cast<u32>(strtoll(pszText, nullptr, 10));
}

// The number into a field of its width; the field is untouched when the child is missing.
template <typename T>
BOOL ReadNumber(const TXmlNode *ptNode, const char *pszName, T *pOut)
{
    // The cast to T drops the high bits, so "300" read into a u8 gives 44.
    char achCopy[IPC_READ_COPY_LEN];
    if (pOut == nullptr || !ReadLowered(ptNode, pszName, achCopy)) {
        return FALSE;
    }
    *pOut = static_cast<T>(Number(achCopy));
    return TRUE;
}

BOOL ReadText(const TXmlNode *ptNode, const char *pszName, char *pszOut, int nOutSize, size_t nCopySize)
{
    if (pszOut == nullptr || nOutSize < 1) {
        return FALSE;
    }
    // Only the text up to the terminator written by ReadCopy is passed on; the rest of the string
    // is zero fill.
    std::string strCopy(nCopySize, '\0');
    if (ReadCopy(ptNode, pszName, &strCopy[0], nCopySize) == nullptr) {
        return FALSE;
    }
    SafeStrncpy(pszOut, strCopy.c_str(), nOutSize);
    return TRUE;
}

}  // namespace

BOOL Analvze_XmlStr(const TXmlNode *ptNode, const char *pszName, char *pszOut, int nOutSize)
{
    // Cleared first, so a missing child leaves an empty text and not the caller's old one.
    if (pszOut != nullptr && nOutSize > 0) {
        pszOut[0] = '\0';
    }
    return ReadText(ptNode, pszName, pszOut, nOutSize, IPC_READ_COPY_LEN);
}

BOOL Analvze_XmlCustomData(const TXmlNode *ptNode, char *pszOut, int nOutSize)
{
    if (pszOut != nullptr && nOutSize > 0) {
        pszOut[0] = '\0';
    }
    return ReadText(ptNode, "customdata", pszOut, nOutSize, IPC_CUSTOMDATA_LEN);
}

BOOL Analvze_XmlBool8(const TXmlNode *ptNode, const char *pszName, u8 *pbyOut)
{
    // The return value tells that the child exists, not what it says: "True" stores 1 and "1"
    // stores 0, and both return TRUE.
    char achCopy[IPC_READ_COPY_LEN];
    if (pbyOut == nullptr || !ReadLowered(ptNode, pszName, achCopy)) {
        return FALSE;
    }
    *pbyOut = strcmp(achCopy, "true") == 0 ? 1 : 0;
    return TRUE;
}

BOOL Analvze_XmlBool(const TXmlNode *ptNode, const char *pszName, u32 *pbOut)
{
    // A local takes the value, so the caller's field stays untouched when the child is missing.
    u8 byValue = 0;
    if (pbOut == nullptr || !Analvze_XmlBool8(ptNode, pszName, &byValue)) {
        return FALSE;
    }
    *pbOut = byValue;
    return TRUE;
}

BOOL Analvze_XmlU8(const TXmlNode *ptNode, const char *pszName, u8 *pbyOut)
{
    if (pbyOut == nullptr) {
        return FALSE;
    }
    *pbyOut = 0;
    return ReadNumber(ptNode, pszName, pbyOut);
}

BOOL Analvze_XmlU16(const TXmlNode *ptNode, const char *pszName, u16 *pwOut)
{
    return ReadNumber(ptNode, pszName, pwOut);
}

BOOL Analvze_XmlU32(const TXmlNode *ptNode, const char *pszName, u32 *pdwOut)
{
    return ReadNumber(ptNode, pszName, pdwOut);
}

BOOL Analvze_XmlStartTag(const TXmlNode *ptNode, const char *pszName, char *pszOut, int nOutSize)
{
    if (pszOut == nullptr || nOutSize < 1) {
        return FALSE;
    }
    pszOut[0] = '\0';
    if (ptNode == nullptr || pszName == nullptr) {
        return FALSE;
    }
    const TXmlNode *ptChild = ptNode->first_node(pszName);
    if (ptChild == nullptr) {
        return FALSE;
    }
    // A child "linelist" with max="4" gives its name, a blank, max="4" and another blank before
    // the closing bracket. Names and values go in as the tree holds them, with no escaping step.
    std::string strTag = std::string("<") + pszName + " ";
    for (const rapidxml::xml_attribute<char> *ptAttr = ptChild->first_attribute(); ptAttr != nullptr;
         ptAttr = ptAttr->next_attribute()) {
        strTag.append(ptAttr->name(), ptAttr->name_size());
        strTag += "=\"";
        strTag.append(ptAttr->value(), ptAttr->value_size());
        strTag += "\" ";
    }
    strTag += ">";
    const int nLimit = nOutSize < IPC_STARTTAG_LEN ? nOutSize : IPC_STARTTAG_LEN;
    SafeStrncpy(pszOut, strTag.c_str(), nLimit);
    return TRUE;
}
