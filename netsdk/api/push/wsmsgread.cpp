/*
 * Turns child elements of a parsed document into the fields of message bodies. The scalar readers
 * take the field's old value and return it when the child gives nothing usable, so a zero-filled
 * body from WsMsgAttachBody supplies the defaults. Lists are read in two steps: WsMsgListCount
 * bounds the announced count to the array, then WsMsgReadCountedItems walks the siblings and calls
 * a reader for each entry. Pictures are decoded into heap buffers that are handed to the caller's
 * fields, even when decoding fails, so that one release routine can free them.
 */
#include "api/push/wsmsgread.h"

#include <libwebsockets.h>
#include <stdlib.h>
#include <string.h>

#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"

namespace {
// Longer than every table text, so a cut text never equals one.
const int kTableTextSize = 64;
// Converted texts are read through a staging buffer of this size.
const int kConvTextSize = 128;
// The decoder wants a little room beyond the decoded bytes for its terminator.
const size_t kPicSlack = 4;
}  // namespace

// The loop stops only at the null text, so a table without that last row would be read past its
// end.
u32 WsMsgTextToValue(const TWsMsgTextValue *ptTable, const char *pszText)
{
    if (ptTable == nullptr || pszText == nullptr) {
        return 0;
    }
    for (; ptTable->pszText != nullptr; ++ptTable) {
        if (strcmp(ptTable->pszText, pszText) == 0) {
            return ptTable->dwValue;
        }
    }
    return 0;
}

// A lookup result of 0 counts as not found, so a row whose value is 0 could never replace dwOld.
u32 XmlGetTextValue(const TXmlNode *ptNode, const char *pszName, const TWsMsgTextValue *ptTable, u32 dwOld)
{
    char achText[kTableTextSize] = {0};
    if (!XmlGetStr(ptNode, pszName, achText, sizeof(achText))) {
        return dwOld;
    }
    const u32 dwValue = WsMsgTextToValue(ptTable, achText);
    return dwValue != 0 ? dwValue : dwOld;
}

s32 XmlGetIntOr(const TXmlNode *ptNode, const char *pszName, s32 nOld)
{
    s32 nValue = nOld;
    XmlGetInt(ptNode, pszName, &nValue);
    return nValue;
}

u32 XmlGetU32Or(const TXmlNode *ptNode, const char *pszName, u32 dwOld)
{
    u32 dwValue = dwOld;
    XmlGetU32(ptNode, pszName, &dwValue);
    return dwValue;
}

const TXmlNode *XmlChild(const TXmlNode *ptNode, const char *pszName)
{
    if (ptNode == nullptr || pszName == nullptr) {
        return nullptr;
    }
    return ptNode->first_node(pszName, 0, true);
}

// next_sibling() without a name also returns data nodes and other non-elements, which would
// otherwise be read as items.
const TXmlNode *XmlNextElement(const TXmlNode *ptNode)
{
    const TXmlNode *ptNext = ptNode != nullptr ? ptNode->next_sibling() : nullptr;
    while (ptNext != nullptr && ptNext->type() != rapidxml::node_element) {
        ptNext = ptNext->next_sibling();
    }
    return ptNext;
}

void XmlGetConvStr(const TXmlNode *ptNode, const char *pszName, char *pszField, int nFieldSize)
{
    char achText[kConvTextSize];
    memset(achText, 0, sizeof(achText));
    XmlGetStr(ptNode, pszName, achText, sizeof(achText));
    // Does nothing unless the setting asks for GBK; a failed decode keeps the text.
    Utf8ToGbkStr(achText, FALSE);
    // Cut after the conversion, so the field's size applies to the converted bytes: six Chinese
    // characters take 18 bytes in UTF-8 but 12 in GBK.
    SafeStrncpy(pszField, achText, nFieldSize);
}

int XmlGetPicData(const TXmlNode *ptNode, u8 **ppbyData, s32 *pnLen)
{
    const TXmlNode *ptData = XmlChild(ptNode, "Data");
    if (ptData == nullptr || ptData->value_size() == 0) {
        return 1;
    }
    // Decoded straight from the document's text: a picture is never copied as text.
    const size_t nTextLen = ptData->value_size();
    // The decoder takes both lengths as int. The longest text let through is 2147483643 bytes, and
    // with the slack of 4 the buffer size is exactly INT32_MAX.
    if (nTextLen > static_cast<size_t>(INT32_MAX) - kPicSlack) {
        return 0;
    }
    // Base64 turns four characters into at most three bytes, so the text's own length is ample: 8
    // characters give up to 6 bytes in a buffer of 12.
    const size_t nSize = nTextLen + kPicSlack;
    u8 *pbyData = static_cast<u8 *>(ZeroMalloc(nSize));
    *ppbyData = pbyData;
    if (pbyData == nullptr) {
        return 0;
    }
    const int nLen = lws_b64_decode_string_len(ptData->value(), static_cast<int>(nTextLen),
                                               reinterpret_cast<char *>(pbyData), static_cast<int>(nSize));
    *pnLen = nLen;
    // *pnLen already holds the decoder's result here, so after a failure it may be zero or
    // negative and must not be used as a size.
    return nLen > 0 ? 1 : 0;
}

// A missing Path does not fail the file; the result is that of the picture alone.
int XmlGetPicFile(const TXmlNode *ptFile, char *pszPath, int nPathSize, u8 **ppbyData, s32 *pnLen)
{
    XmlGetStr(ptFile, "Path", pszPath, nPathSize);
    return XmlGetPicData(ptFile, ppbyData, pnLen);
}

void XmlGetUploadState(const TXmlNode *ptElement, TNetPicUploadState *ptState)
{
    struct TTarget {
        const char *pszName;
        TNetUploadTargetState *ptTarget;
    };
    const TTarget atTarget[] = {{"pubsec1", &ptState->tPubSec1},
                                {"pubsec2", &ptState->tPubSec2},
                                {"ftp", &ptState->tFtp},
                                {"pad", &ptState->tPad}};
    for (const TTarget &t : atTarget) {
        // A target counts as valid once its element exists. With an unknown text, bValid is 1 and
        // the state 0; without the element, the state is left as it was.
        const bool bPresent = XmlChild(ptElement, t.pszName) != nullptr;
        t.ptTarget->bValid = bPresent ? 1 : 0;
        if (bPresent) {
            t.ptTarget->eUploadState = XmlGetTextValue(ptElement, t.pszName, g_atWsUploadState, 0);
        }
    }
}

void XmlGetRectPos(const TXmlNode *ptNode, TNetRectPos *ptPos)
{
    ptPos->nX = XmlGetIntOr(ptNode, "X", ptPos->nX);
    ptPos->nY = XmlGetIntOr(ptNode, "Y", ptPos->nY);
    ptPos->nWidth = XmlGetIntOr(ptNode, "Width", ptPos->nWidth);
    ptPos->nHeight = XmlGetIntOr(ptNode, "Height", ptPos->nHeight);
}

// With nMost 10, "12" gives 10, "-3" gives 0, and text that does not start with a number gives 0.
s32 WsMsgListCount(const rapidxml::xml_attribute<char> *ptAttr, s32 nMost)
{
    if (ptAttr == nullptr) {
        return 0;
    }
    const s32 nCount = atoi(ptAttr->value());
    // A negative count would index nothing and mislead a caller that loops up to it.
    if (nCount < 0) {
        return 0;
    }
    return nCount > nMost ? nMost : nCount;
}

// nEntrySize must be the size of the type that pfRead writes, as it moves the entry pointer. A
// count of 0 succeeds even with a null ptFirst. When an item is missing or refused, the entries
// before it stay filled.
int WsMsgReadCountedItems(const TXmlNode *ptFirst, s32 nCount, void *pvArray, size_t nEntrySize,
                          PFWsMsgReadItem pfRead)
{
    const TXmlNode *ptItem = ptFirst;
    u8 *pbyEntry = static_cast<u8 *>(pvArray);
    for (s32 i = 0; i < nCount; ++i) {
        if (ptItem == nullptr || !pfRead(ptItem, pbyEntry)) {
            return 0;
        }
        pbyEntry += nEntrySize;
        ptItem = XmlNextElement(ptItem);
    }
    return 1;
}

// Overwrites pBuf without freeing an earlier body, so it may run only once per message. When
// allocation fails, the kind and length stay set while pBuf is null.
void *WsMsgAttachBody(TNetWsMsg *ptMsg, EWsMsgType eType, size_t nSize)
{
    ptMsg->eMsgType = eType;
    ptMsg->dwBufLen = static_cast<u32>(nSize);
    ptMsg->pBuf = ZeroMalloc(nSize);
    return ptMsg->pBuf;
}
