// Base64 and the MD5 hex digest.
#include "core/text/netsdkcodec.h"

#include <openssl/evp.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char ch)
{
    if (ch >= 'A' && ch <= 'Z') {
        return ch - 'A';
    }
    if (ch >= 'a' && ch <= 'z') {
        return ch - 'a' + 26;
    }
    if (ch >= '0' && ch <= '9') {
        return ch - '0' + 52;
    }
    if (ch == '+') {
        return 62;
    }
    if (ch == '/') {
        return 63;
    }
    return -1;
}

// Standard Base64 only: every character from the alphabet or "=", and "=" only as the padding that
// ends a group of four after at least two characters of the alphabet.
bool IsBase64Text(const char *pszSrc, size_t nSrcLen)
{
    for (size_t i = 0; i < nSrcLen; i++) {
        if (pszSrc[i] == '=') {
            if (i % 4 < 2) {
                return false;
            }
        } else if (SextetOf(pszSrc[i]) < 0 || (i % 4 != 0 && pszSrc[i - 1] == '=')) {
            return false;
        }
    }
    return true;
}

// Decodes whole groups of text that IsBase64Text accepted into pbyDst, which
// holds 3 * (nSrcLen / 4) bytes; a group's padding leaves its bytes as they were.
void DecodeGroups(u8 *pbyDst, const char *pszSrc, size_t nSrcLen)
{
    u8 abyVal[4] = {0, 0, 0, 0};
    for (size_t nGroup = 0; nGroup < nSrcLen / 4; nGroup++) {
        const char *pch = pszSrc + nGroup * 4;
        bool abPad[4] = {false, false, false, false};
        for (int i = 0; i < 4; i++) {
            if (pch[i] == '=') {
                abPad[i] = true;
                abyVal[i] = 0;
                continue;
            }
            const int nSextet = SextetOf(pch[i]);
            if (nSextet >= 0) {
                abyVal[i] = static_cast<u8>(nSextet);
            }
        }
        const u8 by0 = static_cast<u8>((abyVal[0] << 2) | (abyVal[1] >> 4));
        const u8 by1 = static_cast<u8>((abyVal[1] << 4) | (abyVal[2] >> 2));
        const u8 by2 = static_cast<u8>((abyVal[2] << 6) | abyVal[3]);
        u8 *pbyOut = pbyDst + nGroup * 3;
        if (!abPad[1]) {
            pbyOut[0] = by0;
        }
        if (!abPad[2]) {
            pbyOut[1] = by1;
        }
        if (!abPad[3]) {
            pbyOut[2] = by2;
        }
        abyVal[1] = by0;
        abyVal[2] = by1;
        abyVal[3] = by2;
    }
}

}  // namespace

void Base64Encode(char *pszDst, const u8 *pbySrc, size_t nSrcLen)
{
    if (pszDst == nullptr) {
        return;
    }
    if (pbySrc == nullptr) {
        nSrcLen = 0;
    }
    // Whole groups go out as two 12-bit halves, each through a table of the
    // two characters it makes: large pieces (1 MB imports) encode at memory speed.
    static const struct TPairs {
        char ach[4096][2];
        TPairs()
        {
            for (int i = 0; i < 4096; i++) {
                ach[i][0] = kAlphabet[i >> 6];
                ach[i][1] = kAlphabet[i & 0x3F];
            }
        }
    } s_tPairs;
    size_t i = 0;
    char *pch = pszDst;
    for (; nSrcLen - i >= 3 && i < nSrcLen; i += 3) {
        const u32 dw = (static_cast<u32>(pbySrc[i]) << 16) | (static_cast<u32>(pbySrc[i + 1]) << 8) | pbySrc[i + 2];
        memcpy(pch, s_tPairs.ach[dw >> 12], 2);
        memcpy(pch + 2, s_tPairs.ach[dw & 0xFFF], 2);
        pch += 4;
    }
    if (i < nSrcLen) {
        const size_t nLeft = nSrcLen - i;
        const u32 dw = (static_cast<u32>(pbySrc[i]) << 16) | (nLeft > 1 ? static_cast<u32>(pbySrc[i + 1]) << 8 : 0);
        *pch++ = kAlphabet[(dw >> 18) & 0x3F];
        *pch++ = kAlphabet[(dw >> 12) & 0x3F];
        *pch++ = nLeft > 1 ? kAlphabet[(dw >> 6) & 0x3F] : '=';
        *pch++ = '=';
    }
    *pch = '\0';
}

int Base64Decode(u8 *pbyDst, size_t nDstSize, const char *pszSrc, size_t nSrcLen)
{
    // Text that is not Base64 would decode to bytes the peer never sent (often an empty text).
    if (pbyDst == nullptr || pszSrc == nullptr || !IsBase64Text(pszSrc, nSrcLen)) {
        return -1;
    }
    if (nSrcLen < 4) {
        return 0;
    }
    if (nDstSize < 3 * nSrcLen / 4) {
        return -1;
    }
    memset(pbyDst, 0, nDstSize);
    DecodeGroups(pbyDst, pszSrc, nSrcLen);
    return 0;
}

u8 *Base64DecodeAlloc(const char *pszSrc, size_t nSrcLen)
{
    if (pszSrc != nullptr && !IsBase64Text(pszSrc, nSrcLen)) {
        return nullptr;
    }
    const size_t nSize = pszSrc != nullptr ? 3 * nSrcLen / 4 : 0;
    u8 *pbyDst = static_cast<u8 *>(calloc(1, nSize + 1));
    if (pbyDst != nullptr && pszSrc != nullptr && nSrcLen >= 4) {
        DecodeGroups(pbyDst, pszSrc, nSrcLen);
    }
    return pbyDst;
}

void MD5HexString(const char *pszText, char *pszOut)
{
    if (pszText == nullptr || pszOut == nullptr) {
        return;
    }
    unsigned char abyDigest[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    if (EVP_Digest(pszText, strlen(pszText), abyDigest, &nLen, EVP_md5(), nullptr) != 1 || nLen != 16) {
        pszOut[0] = '\0';
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < nLen; i++) {
        pszOut[2 * i] = kHex[abyDigest[i] >> 4];
        pszOut[2 * i + 1] = kHex[abyDigest[i] & 0x0F];
    }
    pszOut[32] = '\0';
}
