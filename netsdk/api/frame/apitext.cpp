// Answer texts that must stay whole.
#include "api/frame/apitext.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "api/frame/apianswer.h"
#include "core/text/netsdkcodec.h"
#include "core/text/netsdkstr.h"

namespace {

// nLen is below nFieldSize: the callers cut to nFieldSize - 1.
void CopyCut(const char *pszText, size_t nLen, char *pszField)
{
    memcpy(pszField, pszText, nLen);
    pszField[nLen] = '\0';
}

}  // namespace

size_t ApiUtf8Cut(const char *pszText, size_t nLen, size_t nMax)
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

size_t ApiGbkCut(const char *pszText, size_t nLen, size_t nMax)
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

void ApiCopyTextCut(const TXmlNode *ptNode, char *pszField, size_t nFieldSize, ECharConvFail eFail, size_t nPreCut)
{
    if (ptNode == nullptr || pszField == nullptr || nFieldSize == 0) {
        return;
    }
    const char *pszText = ptNode->value();
    const size_t nTake = ApiUtf8Cut(pszText, strnlen(pszText, ptNode->value_size()), nPreCut);
    // Converted in a copy: the answer's own text stays as it came for any later reader.
    std::vector<char> vText(pszText, pszText + nTake);
    vText.push_back('\0');
    if (Utf8ToGbkText(vText.data(), nTake, FALSE, eFail)) {
        CopyCut(vText.data(), ApiGbkCut(vText.data(), strlen(vText.data()), nFieldSize - 1), pszField);
        return;
    }
    CopyCut(pszText, ApiUtf8Cut(pszText, nTake, nFieldSize - 1), pszField);
}

bool ApiGetTextCut(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize,
                   ECharConvFail eFail, size_t nPreCut)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pszField == nullptr) {
        return false;
    }
    ApiCopyTextCut(ptChild, pszField, nFieldSize, eFail, nPreCut);
    return true;
}

bool ApiDecodeBase64Text(const char *pszText, size_t nLen, char *pszField, size_t nFieldSize)
{
    if (pszText == nullptr || pszField == nullptr || nFieldSize == 0) {
        return false;
    }
    std::vector<u8> vPlain(3 * nLen / 4 + 1, 0);
    bool bOk = Base64Decode(vPlain.data(), vPlain.size(), pszText, nLen) == 0;
    const size_t nPlain = strnlen(reinterpret_cast<const char *>(vPlain.data()), vPlain.size());
    bOk = bOk && nPlain < nFieldSize;
    if (bOk) {
        // Nothing of what the field held before stays behind the decoded text.
        memset(pszField, 0, nFieldSize);
        memcpy(pszField, vPlain.data(), nPlain);
    }
    explicit_bzero(vPlain.data(), vPlain.size());
    return bOk;
}

bool ApiGetBase64Text(const TXmlNode *ptParent, const char *pszName, size_t nTextMax, char *pszField,
                      size_t nFieldSize)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr) {
        return false;
    }
    const size_t nLen = ptChild->value_size() < nTextMax ? ptChild->value_size() : nTextMax;
    return ApiDecodeBase64Text(ptChild->value(), nLen, pszField, nFieldSize);
}

bool ApiCopyBase64Bytes(const TXmlNode *ptNode, u8 *pbyDst, size_t nDstSize, size_t *pnLen)
{
    if (ptNode == nullptr || pbyDst == nullptr) {
        return false;
    }
    const char *pszText = ptNode->value();
    const size_t nLen = ptNode->value_size();
    if (nLen % 4 != 0) {
        return false;
    }
    size_t nPad = 0;
    while (nPad < 2 && nPad < nLen && pszText[nLen - 1 - nPad] == '=') {
        nPad++;
    }
    // Padding belongs at the end only: a text padded inside is no one Base64 text.
    if (memchr(pszText, '=', nLen - nPad) != nullptr) {
        return false;
    }
    // The decoder wants room for whole groups: decode aside, then keep the bytes the padding leaves.
    const size_t nBytes = 3 * nLen / 4 - nPad;
    std::vector<u8> vBytes(3 * nLen / 4 + 1, 0);
    const bool bOk = nBytes <= nDstSize && Base64Decode(vBytes.data(), vBytes.size(), pszText, nLen) == 0;
    if (bOk) {
        memset(pbyDst, 0, nDstSize);
        memcpy(pbyDst, vBytes.data(), nBytes);
        if (pnLen != nullptr) {
            *pnLen = nBytes;
        }
    }
    explicit_bzero(vBytes.data(), vBytes.size());  // the bytes may be a secret
    return bOk;
}
