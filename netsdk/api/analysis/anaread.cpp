// Readers of the analysis and network answers.
#include "api/analysis/anaread.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "api/frame/apitext.h"
#include "core/text/netsdkstr.h"
#include "core/text/netsdkcodec.h"
#include "ulx/debuglog.h"

namespace {

// nLen is below nFieldSize: the callers cut to nFieldSize - 1.
void CopyCut(const char *pszText, size_t nLen, char *pszField)
{
    memcpy(pszField, pszText, nLen);
    pszField[nLen] = '\0';
}

}  // namespace

u32 AnaSplitMask(const char *pszText, const CApiWords &tWords)
{
    u32 dwMask = 0;
    if (pszText == nullptr) {
        return dwMask;
    }
    std::string strPiece;
    for (const char *p = pszText;; p++) {
        if (*p == ',' || *p == '\0') {
            u32 dwCode = 0;
            if (tWords.Code(strPiece.c_str(), &dwCode)) {
                dwMask |= dwCode;
            }
            strPiece.clear();
            if (*p == '\0') {
                return dwMask;
            }
        } else {
            strPiece += *p;
        }
    }
}

bool AnaGetBits(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwField)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pdwField == nullptr) {
        return false;
    }
    *pdwField |= tWords.OfferMask(ptChild->value());
    return true;
}

bool AnaGetSplitBits(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwField)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pdwField == nullptr) {
        return false;
    }
    *pdwField |= AnaSplitMask(ptChild->value(), tWords);
    return true;
}

bool AnaFirstAttrNum(const TXmlNode *ptNode, s32 *pnNum)
{
    const char *pszNum = ApiFirstAttr(ptNode);
    if (pszNum == nullptr || pnNum == nullptr) {
        return false;
    }
    const long long llNum = strtoll(pszNum, nullptr, 10);
    *pnNum = llNum > INT32_MAX ? INT32_MAX : llNum < INT32_MIN ? INT32_MIN : static_cast<s32>(llNum);
    return true;
}

bool AnaReadFrom(const TXmlNode *ptFirst, u32 dwCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptEntry = ptFirst;
    for (u32 i = 0; i < dwCount; i++, ptEntry = ApiNextSibling(ptEntry)) {
        if (ptEntry == nullptr || !fnEntry(ptEntry, i)) {
            return false;
        }
    }
    return true;
}

size_t AnaUtf8Cut(const char *pszText, size_t nLen, size_t nMax)
{
    if (nLen <= nMax) {
        return nLen;
    }
    size_t nCut = nMax;
    // The first byte left out must not continue the character before it.
    while (nCut > 0 && (static_cast<unsigned char>(pszText[nCut]) & 0xC0) == 0x80) {
        nCut--;
    }
    return nCut;
}

size_t AnaGbkCut(const char *pszText, size_t nLen, size_t nMax)
{
    size_t i = 0;
    while (i < nLen) {
        const unsigned char by = static_cast<unsigned char>(pszText[i]);
        const size_t nStep = by >= 0x81 && by <= 0xFE && i + 1 < nLen ? 2 : 1;
        if (i + nStep > nMax) {
            break;
        }
        i += nStep;
    }
    return i;
}

void AnaCopyText(const TXmlNode *ptNode, char *pszField, size_t nFieldSize, size_t nPreCut)
{
    if (ptNode == nullptr || pszField == nullptr || nFieldSize == 0) {
        return;
    }
    const char *pszText = ptNode->value();
    const size_t nTake = AnaUtf8Cut(pszText, strnlen(pszText, ptNode->value_size()), nPreCut);
    // Converted in a copy: the answer's own text stays as it came for any later reader.
    std::vector<char> vText(pszText, pszText + nTake);
    vText.push_back('\0');
    if (Utf8ToGbkText(vText.data(), nTake, FALSE, CHARCONV_FAIL_KEEP)) {
        CopyCut(vText.data(), AnaGbkCut(vText.data(), strlen(vText.data()), nFieldSize - 1), pszField);
        return;
    }
    CopyCut(pszText, AnaUtf8Cut(pszText, nTake, nFieldSize - 1), pszField);
}

bool AnaGetText(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize, size_t nPreCut)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pszField == nullptr) {
        return false;
    }
    AnaCopyText(ptChild, pszField, nFieldSize, nPreCut);
    return true;
}

namespace {

bool IsBase64(const char *pszText, size_t nLen)
{
    if (nLen % 4 != 0) {
        return false;
    }
    for (size_t i = 0; i < nLen; i++) {
        const char ch = pszText[i];
        const bool bPad = ch == '=' && i + 2 >= nLen && (i + 1 == nLen || pszText[i + 1] == '=');
        if (!bPad && !(isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '/')) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool AnaGetBase64(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr) {
        return true;
    }
    const char *pszText = ptChild->value();
    const size_t nLen = strnlen(pszText, ptChild->value_size());
    if (pszField == nullptr || nFieldSize == 0 || !IsBase64(pszText, nLen)) {
        return false;
    }
    const size_t nPad = nLen == 0 ? 0 : (pszText[nLen - 1] == '=') + (nLen > 1 && pszText[nLen - 2] == '=');
    const size_t nBytes = nLen / 4 * 3 - nPad;
    return nBytes + 1 <= nFieldSize && ApiDecodeBase64Text(pszText, nLen, pszField, nFieldSize);
}

bool AnaReadLabels(const TXmlNode *ptList, TNetLabelInfo *atLabel, s32 *pnLabelNum, const char *pszTag,
                   size_t nPreCut)
{
    if (atLabel == nullptr || pnLabelNum == nullptr) {
        return false;
    }
    *pnLabelNum = NET_MAX_LABEL_NUM;
    for (int i = 0; i < NET_MAX_LABEL_NUM; i++) {
        atLabel[i].bEnable = 0;
    }
    for (const TXmlNode *pt = ApiFirstChild(ptList); pt != nullptr; pt = ApiNextSibling(pt)) {
        s32 nIndex = 0;
        XmlGetInt(pt, "Index", &nIndex);
        if (nIndex < 1 || nIndex > NET_MAX_LABEL_NUM) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] custom label index error, nLabelIndex=%d\n",
                          pszTag != nullptr ? pszTag : "", nIndex);
            return false;
        }
        TNetLabelInfo &t = atLabel[nIndex - 1];
        t.bEnable = 1;
        AnaGetText(pt, "LabelName", t.szLabelName, sizeof(t.szLabelName), nPreCut);
        AnaGetText(pt, "LabelContent", t.szLabelContent, sizeof(t.szLabelContent), nPreCut);
    }
    return true;
}

bool AnaReadUploadState(const TXmlNode *ptGroup, TNetUploadStateInfo *ptInfo)
{
    if (ptGroup == nullptr || ptInfo == nullptr) {
        return false;
    }
    struct TSlot {
        const char *pszName;
        TNetUploadState TNetUploadStateInfo::*ptSlot;
    } const atSlots[NET_UPLOAD_STATE_NUM] = {{"pubsec1", &TNetUploadStateInfo::tPubSec1},
                                             {"pubsec2", &TNetUploadStateInfo::tPubSec2},
                                             {"ftp", &TNetUploadStateInfo::tFtp},
                                             {"pad", &TNetUploadStateInfo::tPad}};
    for (const TSlot &s : atSlots) {
        TNetUploadState &t = ptInfo->*s.ptSlot;
        const TXmlNode *ptState = ApiChild(ptGroup, s.pszName);
        t.bValid = ptState != nullptr ? 1 : 0;
        if (ptState != nullptr) {
            u32 dwState = 0;
            kAnaUploadStateWords.Code(ptState->value(), &dwState);
            t.eUploadState = dwState;
        }
    }
    return true;
}

bool AnaReadNumList(const TXmlNode *ptList, const char *pszEntry, u32 dwCapacity, s32 *pnCount,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    s32 nAnnounced = 0;
    return ptList != nullptr && ApiAttrInt(ptList, "num", &nAnnounced) &&
           AnaReadCounted(ApiChild(ptList, pszEntry), nAnnounced, dwCapacity, pnCount, fnEntry);
}
