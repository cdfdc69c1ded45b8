// rapidxml helpers: adding elements, reading typed values, bounded printing.
#include "core/xml/xmlhelper.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/text/netsdkstr.h"

// Turns typed values into elements of a rapidxml tree and back into typed values, with printing to
// text at the end. The number adders format into a local buffer and go through XmlAddNodeStr,
// which copies the text into the document's pool. For reading, XmlSafeParse must fill the document
// first; the typed readers then find a child through ChildText and convert its text. The only
// state is the caller's document, which owns the nodes and must outlive them.
TXmlNode *XmlAddContentRoot(TXmlDoc *ptDoc)
{
    if (ptDoc == nullptr) {
        return nullptr;
    }
    TXmlNode *ptNode = ptDoc->allocate_node(rapidxml::node_element, ptDoc->allocate_string("contentroot"));
    ptDoc->append_node(ptNode);
    return ptNode;
}

TXmlNode *XmlAddRootNode(TXmlDoc *ptDoc, const char *pszName)
{
    TXmlNode *ptNode = ptDoc->allocate_node(rapidxml::node_element, pszName);
    ptDoc->append_node(ptNode);
    return ptNode;
}

// With no value given, the element starts empty and serves as a parent for further nodes.
TXmlNode *XmlAddNode(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName)
{
    return XmlAddNodeStr(ptDoc, ptParent, pszName, nullptr);
}

TXmlNode *XmlAddNodeStr(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, const char *pszValue)
{
    if (ptDoc == nullptr || ptParent == nullptr || pszName == nullptr) {
        return nullptr;
    }
    // rapidxml stores only the pointer, so the value needs its own copy: the number adders pass a
    // stack buffer that is gone once they return.
    const char *pszCopy = pszValue != nullptr ? ptDoc->allocate_string(pszValue) : nullptr;
    TXmlNode *ptNode = ptDoc->allocate_node(rapidxml::node_element, pszName, pszCopy);
    ptParent->append_node(ptNode);
    return ptNode;
}

TXmlNode *XmlAddNodeU32(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, u32 dwValue)
{
    char achText[32];
    snprintf(achText, sizeof(achText), "%u", dwValue);
    return XmlAddNodeStr(ptDoc, ptParent, pszName, achText);
}

TXmlNode *XmlAddNodeU64(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, u64 qwValue)
{
    // The largest 64-bit value has 20 digits, so 32 bytes also hold the terminator.
    char achText[32];
    snprintf(achText, sizeof(achText), "%llu", static_cast<unsigned long long>(qwValue));
    return XmlAddNodeStr(ptDoc, ptParent, pszName, achText);
}

TXmlNode *XmlAddNodeInt(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, s32 nValue)
{
    char achText[32];
    snprintf(achText, sizeof(achText), "%d", nValue);
    return XmlAddNodeStr(ptDoc, ptParent, pszName, achText);
}

// Names and values of the parsed nodes point into pszText, so the buffer must stay alive and
// unmodified as long as the document is used.
int XmlSafeParse(TXmlDoc *ptDoc, char *pszText)
{
    if (ptDoc == nullptr || pszText == nullptr) {
        return 0;
    }
    try {
        // rapidxml reports malformed text by throwing; the catch turns that into a 0 for callers.
        ptDoc->parse<0>(pszText);
    } catch (...) {
        return 0;
    }
    return 1;
}

namespace {

// The child's text, "" when it has none; null when the reader must give up.
const char *ChildText(const TXmlNode *ptNode, const char *pszName, const void *pOut)
{
    if (ptNode == nullptr || pszName == nullptr || pOut == nullptr) {
        return nullptr;
    }
    // Length 0 makes rapidxml measure the name itself; true makes the match case-sensitive.
    const TXmlNode *ptChild = ptNode->first_node(pszName, 0, true);
    if (ptChild == nullptr) {
        return nullptr;
    }
    return ptChild->value();
}

}  // namespace

namespace {

// Runs fnConvert on the child's text; 1, or 0 (out untouched) when the child is missing.
template <typename T, typename F>
int GetValue(const TXmlNode *ptNode, const char *pszName, T *ptOut, F fnConvert)
{
    // ptOut goes along only for the null check. An empty child is not a missing one: its "" is
    // converted, so a number reader stores 0 and returns 1.
    const char *psz = ChildText(ptNode, pszName, ptOut);
    if (psz == nullptr) {
        return 0;
    }
    *ptOut = fnConvert(psz);
    return 1;
}

// unsigned long is 64-bit here: keep the 32-bit strtoul results
// (negative values wrap, out-of-range values saturate).
u32 StrToU32(const char *psz)
{
    // strtoull sets errno only on failure, so an old ERANGE would otherwise look like an overflow
    // here.
    errno = 0;
    const unsigned long long qw = strtoull(psz, nullptr, 10);
    const char *p = psz;
    // strtoull skips leading white space itself; the same skip is needed to find the sign.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        p++;
    }
    // The limit applies to the magnitude. "-1" comes back as the largest 64-bit value, has
    // magnitude 1 and yields 4294967295 by the cast; "4294967296" exceeds the limit and saturates
    // to the same number.
    const unsigned long long qwMag = *p == '-' ? 0 - qw : qw;
    if (errno == ERANGE || qwMag > 0xFFFFFFFFull) {
        return 0xFFFFFFFFu;
    }
    return static_cast<u32>(qw);
}

}  // namespace

int XmlGetU8(const TXmlNode *ptNode, const char *pszName, u8 *pbyOut)
{
    return GetValue(ptNode, pszName, pbyOut, [](const char *psz) { return static_cast<u8>(atoi(psz)); });
}

int XmlGetU16(const TXmlNode *ptNode, const char *pszName, u16 *pwOut)
{
    return GetValue(ptNode, pszName, pwOut, [](const char *psz) { return static_cast<u16>(atoi(psz)); });
}

int XmlGetU32(const TXmlNode *ptNode, const char *pszName, u32 *pdwOut)
{
    return GetValue(ptNode, pszName, pdwOut, StrToU32);
}

int XmlGetU64(const TXmlNode *ptNode, const char *pszName, u64 *pqwOut)
{
    return GetValue(ptNode, pszName, pqwOut, [](const char *psz) { return static_cast<u64>(strtoull(psz, nullptr, 10)); });
}

int XmlGetInt(const TXmlNode *ptNode, const char *pszName, s32 *pnOut)
{
    return GetValue(ptNode, pszName, pnOut, [](const char *psz) { return static_cast<s32>(atoi(psz)); });
}

int XmlGetDouble(const TXmlNode *ptNode, const char *pszName, double *pdOut)
{
    return GetValue(ptNode, pszName, pdOut, [](const char *psz) { return atof(psz); });
}

// The return value only says that the child exists; "1" or "True" stores FALSE and still returns
// 1.
int XmlGetBool(const TXmlNode *ptNode, const char *pszName, BOOL *pbOut)
{
    return GetValue(ptNode, pszName, pbOut,
                    [](const char *psz) { return strcmp(psz, "true") == 0 ? TRUE : FALSE; });
}

int XmlGetStr(const TXmlNode *ptNode, const char *pszName, char *pszOut, int nSize)
{
    const char *psz = ChildText(ptNode, pszName, pszOut);
    if (psz == nullptr) {
        return 0;
    }
    SafeStrncpy(pszOut, psz, nSize);
    return 1;
}

int XmlGetDevList(const TXmlNode *ptNode, const char *pszName, char *pszOut)
{
    if (ptNode == nullptr || pszName == nullptr || pszOut == nullptr) {
        return 0;
    }
    const TXmlNode *ptList = ptNode->first_node(pszName, 0, true);
    // An element without any child node counts as missing here, whereas XmlGetStr accepts it as
    // "".
    if (ptList == nullptr || ptList->first_node() == nullptr) {
        return 0;
    }
    const TXmlNode *ptFirst = ptList->first_node();
    SafeStrncpy(pszOut, ptFirst->value(), XML_DEVLIST_SIZE);
    return 1;
}

namespace {

// Output iterator that writes while there is room and counts every character.
struct TBoundedOut {
    char *pszBuf;
    size_t nCap;
    // rapidxml passes the iterator by value, so the count lives outside and all copies share it.
    // It is also the write position, which is why the increments do nothing.
    size_t *pnCount;
    TBoundedOut &operator*() { return *this; }
    TBoundedOut &operator++() { return *this; }
    TBoundedOut operator++(int) { return *this; }
    TBoundedOut &operator=(char ch)
    {
        if (*pnCount < nCap) {
            pszBuf[*pnCount] = ch;
        }
        ++*pnCount;
        return *this;
    }
};

}  // namespace

int XmlPrint(const TXmlNode *ptNode, char *pszOut, int nSize)
{
    if (ptNode == nullptr || (pszOut == nullptr && nSize != 0) || (pszOut != nullptr && nSize < 1)) {
        return -1;
    }
    size_t nCount = 0;
    // One byte is kept back for the terminator. With nSize 8, 7 characters fit; an eighth is
    // counted but not stored, and the call returns -1 with the first 7 terminated.
    TBoundedOut tOut{pszOut, pszOut != nullptr ? static_cast<size_t>(nSize) - 1 : 0, &nCount};
    rapidxml::print(tOut, *ptNode);
    if (pszOut == nullptr) {
        return static_cast<int>(nCount);
    }
    if (nCount >= static_cast<size_t>(nSize)) {
        pszOut[nSize - 1] = '\0';
        return -1;
    }
    pszOut[nCount] = '\0';
    return static_cast<int>(nCount);
}

// The length excludes the terminator, so XmlPrint needs an nSize at least one larger.
int XmlPrintedLen(const TXmlNode *ptNode)
{
    return XmlPrint(ptNode, nullptr, 0);
}
