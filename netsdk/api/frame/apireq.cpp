// Request documents and the build of a device call's message.
#include "api/frame/apireq.h"

#include <stdio.h>
#include <string.h>

#include "core/settings/netsdkglobal.h"
#include "core/text/netsdkcodec.h"
#include "core/text/netsdkstr.h"
#include "core/xml/netsdkmsg.h"
#include "ulx/debuglog.h"

// Builds a request's XML tree and hands it to the message builders. ApiBuildAs creates the
// document and its root, lets fnFill add elements through CApiReq, and prints the tree only when
// fnFill succeeds and Ok() still holds. Adding to a null parent clears m_bOk and returns null, so
// a chain of calls needs no checks in between. rapidxml keeps pointers, not copies, so names,
// words and values must live until the message is printed; text formatted on the stack is
// therefore copied into the document's pool first.
CApiReq::CApiReq(TXmlDoc *ptDoc, TXmlNode *ptRoot) : m_ptDoc(ptDoc), m_ptRoot(ptRoot), m_bOk(ptRoot != nullptr) {}

// nCap must be at least nLen + 1; anything above that is spare room for a conversion in place. The
// memory belongs to m_ptDoc and is freed with it.
char *CApiReq::Copy(const char *psz, size_t nLen, size_t nCap)
{
    char *pszCopy = m_ptDoc->allocate_string(nullptr, nCap);
    memcpy(pszCopy, psz, nLen);
    pszCopy[nLen] = '\0';
    return pszCopy;
}

TXmlNode *CApiReq::Add(TXmlNode *ptParent, const char *pszName, const char *pszValue, size_t nValueLen)
{
    if (ptParent == nullptr || pszName == nullptr) {
        m_bOk = false;
        return nullptr;
    }
    TXmlNode *ptNode = m_ptDoc->allocate_node(rapidxml::node_element, pszName);
    // A null value leaves the element without text, as a group needs.
    if (pszValue != nullptr) {
        ptNode->value(pszValue, nValueLen);
    }
    ptParent->append_node(ptNode);
    return ptNode;
}

TXmlNode *CApiReq::Group(TXmlNode *ptParent, const char *pszName)
{
    return Add(ptParent, pszName, nullptr, 0);
}

// The num attribute is nNum as passed, not a count of the children, so the caller has to keep the
// two in step.
TXmlNode *CApiReq::List(TXmlNode *ptParent, const char *pszName, s32 nNum)
{
    TXmlNode *ptList = Group(ptParent, pszName);
    Attr(ptList, "num", nNum);
    return ptList;
}

void CApiReq::Attr(TXmlNode *ptNode, const char *pszName, s32 nValue)
{
    if (ptNode == nullptr || pszName == nullptr) {
        m_bOk = false;
        return;
    }
    char achText[16];
    const int nLen = snprintf(achText, sizeof(achText), "%d", nValue);
    ptNode->append_attribute(
        m_ptDoc->allocate_attribute(pszName, Copy(achText, static_cast<size_t>(nLen), static_cast<size_t>(nLen) + 1)));
}

// A code without a word leaves the attribute out and the request stays valid.
void CApiReq::AttrWord(TXmlNode *ptNode, const char *pszName, const CApiWords &tWords, u32 dwCode)
{
    if (ptNode == nullptr || pszName == nullptr) {
        m_bOk = false;
        return;
    }
    const char *pszWord = tWords.Word(dwCode);
    if (pszWord != nullptr) {
        ptNode->append_attribute(m_ptDoc->allocate_attribute(pszName, pszWord));
    }
}

// nMax bounds the read, so a fixed-size field filled to its last byte needs no terminator. The
// bytes go in without character conversion, and null text gives an empty attribute.
void CApiReq::AttrRaw(TXmlNode *ptNode, const char *pszName, const char *pszText, size_t nMax)
{
    if (ptNode == nullptr || pszName == nullptr) {
        m_bOk = false;
        return;
    }
    const size_t nLen = pszText != nullptr ? strnlen(pszText, nMax) : 0;
    ptNode->append_attribute(m_ptDoc->allocate_attribute(pszName, Copy(pszText != nullptr ? pszText : "", nLen, nLen + 1)));
}

TXmlNode *CApiReq::Int(TXmlNode *ptParent, const char *pszName, s32 nValue)
{
    char achText[16];
    const int nLen = snprintf(achText, sizeof(achText), "%d", nValue);
    return Raw(ptParent, pszName, achText, static_cast<size_t>(nLen));
}

TXmlNode *CApiReq::U32(TXmlNode *ptParent, const char *pszName, u32 dwValue)
{
    char achText[16];
    const int nLen = snprintf(achText, sizeof(achText), "%u", dwValue);
    return Raw(ptParent, pszName, achText, static_cast<size_t>(nLen));
}

TXmlNode *CApiReq::U64(TXmlNode *ptParent, const char *pszName, u64 qwValue)
{
    char achText[32];
    const int nLen = snprintf(achText, sizeof(achText), "%llu", static_cast<unsigned long long>(qwValue));
    return Raw(ptParent, pszName, achText, static_cast<size_t>(nLen));
}

TXmlNode *CApiReq::Flag(TXmlNode *ptParent, const char *pszName, u32 bValue)
{
    return Add(ptParent, pszName, bValue != 0 ? "true" : "false", bValue != 0 ? 4 : 5);
}

TXmlNode *CApiReq::Raw(TXmlNode *ptParent, const char *pszName, const char *pszText, size_t nMax)
{
    const size_t nLen = pszText != nullptr ? strnlen(pszText, nMax) : 0;
    // Tested before the copy, so no pool memory is spent on an element that cannot be added; Add
    // records the failure.
    if (ptParent == nullptr || pszName == nullptr) {
        return Add(ptParent, pszName, nullptr, 0);
    }
    return Add(ptParent, pszName, Copy(pszText != nullptr ? pszText : "", nLen, nLen + 1), nLen);
}

// Returns a pool copy of the caller's text, in UTF-8 when the global encoding is GBK, with its
// final length in *pnLen. Empty text leaves early, which also keeps a null pszText away from the
// copy below.
const char *CApiReq::CallerText(const char *pszText, size_t nLen, size_t *pnLen)
{
    *pnLen = nLen;
    if (nLen == 0 || g_eCharacterEncode != CHARACTER_ENCODE_GBK) {
        return Copy(pszText != nullptr ? pszText : "", nLen, nLen + 1);
    }
    // One GBK byte becomes at most three bytes of UTF-8.
    const size_t nCap = 3 * nLen + 1;
    char *pszUtf8 = Copy(pszText, nLen, nCap);
    // The conversion works in the copy itself, so on failure the caller's bytes are put back and
    // go out unconverted.
    if (!GbkToUtf8StrN(pszUtf8, nCap, FALSE)) {
        memcpy(pszUtf8, pszText, nLen);
        pszUtf8[nLen] = '\0';
    }
    *pnLen = strlen(pszUtf8);
    return pszUtf8;
}

// nMax counts the caller's bytes before conversion, so the element's value can be longer than
// nMax.
TXmlNode *CApiReq::Text(TXmlNode *ptParent, const char *pszName, const char *pszText, size_t nMax)
{
    const size_t nLen = pszText != nullptr ? strnlen(pszText, nMax) : 0;
    if (ptParent == nullptr || pszName == nullptr) {
        return Add(ptParent, pszName, nullptr, 0);
    }
    size_t nOut = 0;
    const char *pszOut = CallerText(pszText, nLen, &nOut);
    return Add(ptParent, pszName, pszOut, nOut);
}

// A code without a word adds no element and returns null, yet the request stays valid unless the
// parent was null too.
TXmlNode *CApiReq::Word(TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 dwCode)
{
    const char *pszWord = tWords.Word(dwCode);
    if (pszWord == nullptr) {
        if (ptParent == nullptr) {
            m_bOk = false;
        }
        return nullptr;
    }
    return Add(ptParent, pszName, pszWord, strlen(pszWord));
}

// Returns the element, not the section inside it. A "]]>" in the text would close the section
// early, so each one is split over two sections: "]]" ends the first and ">" starts the next.
TXmlNode *CApiReq::Cdata(TXmlNode *ptParent, const char *pszName, const char *pszText, size_t nMax, bool bConvert)
{
    static const char kEnd[] = "]]>";
    static const char kSplit[] = "]]]]><![CDATA[>";
    TXmlNode *ptNode = Group(ptParent, pszName);
    if (ptNode == nullptr) {
        return nullptr;
    }
    size_t nLen = pszText != nullptr ? strnlen(pszText, nMax) : 0;
    if (bConvert) {
        pszText = CallerText(pszText, nLen, &nLen);
    }
    size_t nEnds = 0;
    // Two matches of "]]>" cannot overlap, so stepping one byte here finds the same number as the
    // copy loop, which skips three. For "a]]>b" that is 1, and the capacity is 5 + 12 + 1 = 18.
    for (size_t i = 0; i + 2 < nLen; i++) {
        nEnds += memcmp(pszText + i, kEnd, 3) == 0 ? 1 : 0;
    }
    // The printer writes a section's text as it stands: the split is made in the text itself.
    const size_t nCap = nLen + nEnds * (sizeof(kSplit) - sizeof(kEnd)) + 1;
    char *pszData = m_ptDoc->allocate_string(nullptr, nCap);
    size_t nOut = 0;
    for (size_t i = 0; i < nLen;) {
        if (i + 2 < nLen && memcmp(pszText + i, kEnd, 3) == 0) {
            memcpy(pszData + nOut, kSplit, sizeof(kSplit) - 1);
            nOut += sizeof(kSplit) - 1;
            i += 3;
        } else {
            pszData[nOut++] = pszText[i++];
        }
    }
    // For empty text nOut is 0 and rapidxml then measures the value itself, so the terminator is
    // needed.
    pszData[nOut] = '\0';
    ptNode->append_node(m_ptDoc->allocate_node(rapidxml::node_cdata, nullptr, pszData, 0, nOut));
    return ptNode;
}

TXmlNode *CApiReq::Base64(TXmlNode *ptParent, const char *pszName, const void *pData, size_t nLen)
{
    if (pData == nullptr) {
        nLen = 0;
    }
    // Every started group of three bytes takes four characters: 4 bytes give 8, plus the
    // terminator 9.
    const size_t nCap = 4 * ((nLen + 2) / 3) + 1;
    char *pszText = m_ptDoc->allocate_string(nullptr, nCap);
    pszText[0] = '\0';
    if (nLen > 0) {
        Base64Encode(pszText, static_cast<const u8 *>(pData), nLen);
    }
    return Add(ptParent, pszName, pszText, strlen(pszText));
}

// Encodes into the caller's pszWork instead of the pool. The node points straight at that buffer,
// so it must stay unchanged until the message is printed.
TXmlNode *CApiReq::Base64In(TXmlNode *ptParent, const char *pszName, const void *pData, size_t nLen, char *pszWork,
                            size_t nWorkLen)
{
    if (pData == nullptr) {
        nLen = 0;
    }
    // A length whose encoded size would overflow becomes SIZE_MAX, which fails the next test for
    // any nWorkLen. That test also keeps a byte for the terminator: 4 input bytes need 8
    // characters, so nWorkLen must be at least 9.
    const size_t nOut = nLen <= (SIZE_MAX - 1) / 4 * 3 - 2 ? 4 * ((nLen + 2) / 3) : SIZE_MAX;
    if (pszWork == nullptr || nOut >= nWorkLen) {
        m_bOk = false;
        return nullptr;
    }
    Base64Encode(pszWork, static_cast<const u8 *>(pData), nLen);
    return Add(ptParent, pszName, pszWork, nOut);
}

TXmlNode *CApiReq::Mask(TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 dwMask)
{
    // The first pass, without a buffer, only measures the joined words; the second writes them
    // into a string of exactly that size.
    const size_t nLen = tWords.JoinMask(dwMask, nullptr, 0);
    char *pszText = m_ptDoc->allocate_string(nullptr, nLen + 1);
    tWords.JoinMask(dwMask, pszText, nLen + 1);
    return Add(ptParent, pszName, pszText, nLen);
}

int ApiBuild(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, TApiFn<bool(CApiReq &)> fnFill)
{
    return ApiBuildAs("BuildMsg", tOp, pszAuthInfo, pszBuf, nBufLen, fnFill);
}

// Returns 0 on bad arguments, a failed fill or an exception. The document lives only inside the
// try block, so the message has to be written to pszBuf before it ends.
int ApiBuildAs(const char *pszBuilder, const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
               TApiFn<bool(CApiReq &)> fnFill)
{
    if (pszBuf == nullptr || nBufLen < 1 || pszAuthInfo == nullptr) {
        return 0;
    }
    // An operation without a root name sends the bare envelope; fnFill is not called and
    // pszBuilder is not used.
    if (tOp.pszRoot == nullptr) {
        return ApiBuildBare(tOp, pszAuthInfo, pszBuf, nBufLen);
    }
    try {
        TXmlDoc tDoc;
        CApiReq tReq(&tDoc, XmlAddRootNode(&tDoc, tOp.pszRoot));
        // fnFill runs even when the root could not be made; the null root then fails through Ok().
        if (!fnFill(tReq) || !tReq.Ok()) {
            return 0;
        }
        return BuildMsgXmlAs(pszBuilder, pszBuf, nBufLen, tOp.pszPath, "POST", pszAuthInfo, tReq.Root());
    } catch (...) {
        // Only the document's memory can fail here.
        if (tOp.pszPrintFail != nullptr) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", tOp.pszPrintFail);
        }
        // Leaves an empty string, so no partly written message stays readable in the buffer.
        pszBuf[0] = '\0';
        return 0;
    }
}

int ApiBuildBare(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen)
{
    if (pszBuf == nullptr || nBufLen < 1 || pszAuthInfo == nullptr) {
        return 0;
    }
    return BuildMsg(pszBuf, nBufLen, tOp.pszPath, "POST", pszAuthInfo, nullptr);
}

// Takes no session block and adds no document; the result is that of BuildHttpHead.
int ApiBuildHeadOnly(const TApiOp &tOp, char *pszBuf, int nBufLen)
{
    return BuildHttpHead(pszBuf, nBufLen, "POST", tOp.pszPath, 0);
}
