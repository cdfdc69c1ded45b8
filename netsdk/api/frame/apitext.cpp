// Answer texts that must stay whole.
#include "api/frame/apitext.h"

#include <string.h>

#include <vector>

#include "api/frame/apianswer.h"
#include "core/text/netsdkcodec.h"
#include "core/text/netsdkstr.h"

namespace {

// The length of the longest prefix of at most nMax bytes that ends between two characters.
size_t WholeGbk(const char *psz, size_t nLen, size_t nMax)
{
    size_t i = 0;
    while (i < nLen) {
        const size_t nChar = static_cast<u8>(psz[i]) < 0x80 ? 1 : 2;
        if (i + nChar > nMax || i + nChar > nLen) {
            break;
        }
        i += nChar;
    }
    return i;
}

size_t WholeUtf8(const char *psz, size_t nLen, size_t nMax)
{
    if (nLen <= nMax) {
        return nLen;
    }
    size_t i = nMax;
    while (i > 0 && (static_cast<u8>(psz[i]) & 0xC0) == 0x80) {
        i--;
    }
    return i;
}

}  // namespace

void ApiCopyTextCut(const TXmlNode *ptNode, char *pszField, size_t nFieldSize)
{
    if (ptNode == nullptr || pszField == nullptr || nFieldSize == 0) {
        return;
    }
    char *pszText = ptNode->value();
    const bool bGbk = Utf8ToGbkText(pszText, ptNode->value_size(), FALSE, CHARCONV_FAIL_CUT) != FALSE;
    const size_t nLen = strlen(pszText);
    const size_t nCopy = bGbk ? WholeGbk(pszText, nLen, nFieldSize - 1) : WholeUtf8(pszText, nLen, nFieldSize - 1);
    memcpy(pszField, pszText, nCopy);
    pszField[nCopy] = '\0';
}

bool ApiGetTextCut(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize)
{
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr || pszField == nullptr) {
        return false;
    }
    ApiCopyTextCut(ptChild, pszField, nFieldSize);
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
    // The decoder wants room for whole groups: decode aside, then keep the bytes the padding leaves.
    const size_t nBytes = 3 * nLen / 4 - nPad;
    std::vector<u8> vBytes(3 * nLen / 4 + 1, 0);
    if (nBytes > nDstSize || Base64Decode(vBytes.data(), vBytes.size(), pszText, nLen) != 0) {
        return false;
    }
    memset(pbyDst, 0, nDstSize);
    memcpy(pbyDst, vBytes.data(), nBytes);
    if (pnLen != nullptr) {
        *pnLen = nBytes;
    }
    return true;
}
