// Answer reading of the device calls.
#include "api/frame/apianswer.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/settings/netsdkglobal.h"
#include "core/text/netsdkstr.h"

namespace {

// Reads a device's XML answer into the caller's record. ApiParse parses the text inside its own
// buffer, looks the root up among the top-level elements and hands it to a read function, which
// walks the tree with the lookup functions and fills fields with the readers. Nodes and values
// belong to that one parse, so a read function must copy what it keeps. A null parent gives a null
// child, which the field readers report as false with the field untouched, so lookups can be
// nested without a check between them.
bool IsElement(const TXmlNode *ptNode, const char *pszName)
{
    return ptNode->type() == rapidxml::node_element && (pszName == nullptr || strcmp(ptNode->name(), pszName) == 0);
}

// Cuts to the field and terminates: for a field of 8 bytes and a text of 10, strnlen stops at 7, 7
// bytes are copied and the terminator goes to index 7. A size of 0 must write nothing, as
// nFieldSize - 1 would wrap round.
void CopyField(const char *pszText, char *pszField, size_t nFieldSize)
{
    if (nFieldSize > 0) {
        const size_t nLen = strnlen(pszText, nFieldSize - 1);
        memcpy(pszField, pszText, nLen);
        pszField[nLen] = '\0';
    }
}

}  // namespace

int ApiParse(char *pszAnswer, const char *pszRoot, TApiFn<bool(const TXmlNode *)> fnRead)
{
    if (pszAnswer == nullptr || pszRoot == nullptr) {
        return 0;
    }
    // Covers the parser and fnRead alike: an exception from either ends as 0. Fields that fnRead
    // filled before it stopped keep their new values.
    try {
        TXmlDoc tDoc;
        if (!XmlSafeParse(&tDoc, pszAnswer)) {
            return 0;
        }
        // The document is itself a node, so this search sees the top level only.
        const TXmlNode *ptRoot = ApiChild(&tDoc, pszRoot);
        return ptRoot != nullptr && fnRead(ptRoot) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

const TXmlNode *ApiChild(const TXmlNode *ptParent, const char *pszName)
{
    if (ptParent == nullptr || pszName == nullptr) {
        return nullptr;
    }
    for (const TXmlNode *pt = ptParent->first_node(); pt != nullptr; pt = pt->next_sibling()) {
        if (IsElement(pt, pszName)) {
            return pt;
        }
    }
    return nullptr;
}

const TXmlNode *ApiFirstChild(const TXmlNode *ptParent)
{
    if (ptParent == nullptr) {
        return nullptr;
    }
    const TXmlNode *pt = ptParent->first_node();
    // Text or a comment may come before the first element; then the search goes on from that node.
    return pt == nullptr || IsElement(pt, nullptr) ? pt : ApiNextSibling(pt);
}

const TXmlNode *ApiNextSibling(const TXmlNode *ptNode, const char *pszName)
{
    // Starts after ptNode, so handing the result back in steps through the list until null.
    for (const TXmlNode *pt = ptNode != nullptr ? ptNode->next_sibling() : nullptr; pt != nullptr;
         pt = pt->next_sibling()) {
        if (IsElement(pt, pszName)) {
            return pt;
        }
    }
    return nullptr;
}

const char *ApiFirstAttr(const TXmlNode *ptNode)
{
    const rapidxml::xml_attribute<char> *ptAttr = ptNode != nullptr ? ptNode->first_attribute() : nullptr;
    return ptAttr != nullptr ? ptAttr->value() : nullptr;
}

const char *ApiAttr(const TXmlNode *ptNode, const char *pszName)
{
    if (ptNode == nullptr || pszName == nullptr) {
        return nullptr;
    }
    const rapidxml::xml_attribute<char> *ptAttr = ptNode->first_attribute(pszName);
    return ptAttr != nullptr ? ptAttr->value() : nullptr;
}

bool ApiGetFlag(const TXmlNode *ptParent, const char *pszName, u32 *pbField)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pbField == nullptr) {
        return false;
    }
    *pbField = strcmp(ptChild->value(), "true") == 0 ? 1 : 0;
    return true;
}

void ApiCopyText(const TXmlNode *ptNode, char *pszField, size_t nFieldSize, ECharConvFail eFail)
{
    if (ptNode == nullptr || pszField == nullptr) {
        return;
    }
    // The answer is ours to change: GBK never takes more bytes than the UTF-8 it comes from.
    char *pszText = ptNode->value();
    // This overwrites the node's own text, so a second read of the same node, even a raw one,
    // starts from whatever the first one left there.
    Utf8ToGbkText(pszText, ptNode->value_size(), FALSE, eFail);
    CopyField(pszText, pszField, nFieldSize);
}

bool ApiGetText(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize,
                ECharConvFail eFail)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pszField == nullptr) {
        return false;
    }
    ApiCopyText(ptChild, pszField, nFieldSize, eFail);
    return true;
}

bool ApiGetRawText(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pszField == nullptr) {
        return false;
    }
    CopyField(ptChild->value(), pszField, nFieldSize);
    return true;
}

bool ApiGetWord(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwField)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pdwField == nullptr) {
        return false;
    }
    // The result of the lookup is not passed on: an unknown word still returns true, so a caller
    // that must notice one presets the field.
    tWords.Code(ptChild->value(), pdwField);
    return true;
}

u32 ApiInetAddr(const char *pszText)
{
    return pszText != nullptr ? static_cast<u32>(inet_addr(pszText)) : INADDR_NONE;
}

namespace {

// Saturate, not wrap: a huge announced count must not turn into a small plausible one.
u16 CountOf(const char *pszCount)
{
    // strtoll stops at the first character that is no digit: "12x" gives 12, "x" gives 0. "70000"
    // becomes 65535, where a plain cast would leave 4464.
    const long long llCount = strtoll(pszCount, nullptr, 10);
    return llCount <= 0 ? 0 : llCount >= 0xFFFF ? 0xFFFF : static_cast<u16>(llCount);
}

}  // namespace

u16 ApiListCount(const TXmlNode *ptList)
{
    const char *pszCount = ApiFirstAttr(ptList);
    return pszCount != nullptr ? CountOf(pszCount) : 0;
}

bool ApiAttrCount(const TXmlNode *ptNode, const char *pszName, u16 *pwCount)
{
    const char *pszCount = ApiAttr(ptNode, pszName);
    if (pszCount == nullptr || pwCount == nullptr) {
        return false;
    }
    *pwCount = CountOf(pszCount);
    return true;
}

bool ApiAttrInt(const TXmlNode *ptNode, const char *pszName, s32 *pnField)
{
    const char *pszValue = ApiAttr(ptNode, pszName);
    if (pszValue == nullptr || pnField == nullptr) {
        return false;
    }
    // Read in 64 bits first so that the range can be tested: "3000000000" becomes 2147483647
    // instead of turning negative.
    const long long llValue = strtoll(pszValue, nullptr, 10);
    *pnField = llValue > INT32_MAX ? INT32_MAX : llValue < INT32_MIN ? INT32_MIN : static_cast<s32>(llValue);
    return true;
}

s32 ApiAttrNum(const TXmlNode *ptNode, const char *pszName)
{
    // The preset is the answer for a missing attribute, because ApiAttrInt then leaves it alone.
    s32 nValue = 0;
    ApiAttrInt(ptNode, pszName, &nValue);
    return nValue;
}

bool ApiReadEntries(const TXmlNode *ptList, u32 dwCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry, bool bEmptyOk)
{
    const TXmlNode *ptEntry = ApiFirstChild(ptList);
    if (ptEntry == nullptr) {
        // A missing list also ends up here without an entry; it fails even when bEmptyOk is set.
        return ptList != nullptr && (dwCount == 0 || bEmptyOk);
    }
    // With a count of 3 and two children, entries 0 and 1 are read and index 2 fails on the null
    // entry. With a count of 2 and five children, two are read and the result is true.
    for (u32 i = 0; i < dwCount; i++, ptEntry = ApiNextSibling(ptEntry)) {
        if (ptEntry == nullptr || !fnEntry(ptEntry, i)) {
            return false;
        }
    }
    return true;
}

bool ApiReadSiblings(const TXmlNode *ptFirst, const char *pszName, u32 dwCapacity, u32 *pdwRead,
                     TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    u32 dwRead = 0;
    bool bOk = true;
    // ptFirst is read without comparing its name; pszName filters only the siblings after it.
    // Stopping at dwCapacity counts as success, so a longer list is cut without a sign.
    for (const TXmlNode *pt = ptFirst; pt != nullptr && dwRead < dwCapacity; pt = ApiNextSibling(pt, pszName)) {
        if (!fnEntry(pt, dwRead)) {
            bOk = false;
            break;
        }
        // Counted only after fnEntry accepts it, so a refused entry is not part of *pdwRead.
        dwRead++;
    }
    if (pdwRead != nullptr) {
        *pdwRead = dwRead;
    }
    return bOk;
}
