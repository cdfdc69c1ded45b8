// Base64 text of a string with its terminating zero byte, and a lenient decoder.
#include <string.h>

#include "apputil.h"

namespace {
// The position of a character is its 6-bit value, the reverse of DecodeChar, so the order here and
// the offsets there must change together.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character, -1 for characters the decoder skips.
int DecodeChar(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    // The URL-safe '-' and '_' are taken as equals of '+' and '/', so one decoder reads both
    // alphabets.
    if (c == '+' || c == '-') {
        return 62;
    }
    if (c == '/' || c == '_') {
        return 63;
    }
    return -1;
}
}  // namespace

// pdwDstLen is output only: the room in szDst is taken to be twice the source bytes with their
// terminator, so the caller must supply that much. The source "ab" has 3 bytes, a limit of 6, and
// becomes "YWIA" with length 4.
uint32_t AppBase64EncodeString(const char *szSrc, char *szDst, uint32_t *pdwDstLen)
{
    if (szSrc == nullptr || szDst == nullptr || pdwDstLen == nullptr) {
        return APP_ERR_INVALID;
    }
    const unsigned char *pby = reinterpret_cast<const unsigned char *>(szSrc);
    size_t nIn = strlen(szSrc) + 1;  // the terminator is encoded as well
    size_t nCap = 2 * nIn;
    size_t nOut = 0;
    for (size_t i = 0; i < nIn; i += 3) {
        if (nOut + 4 >= nCap) {
            return APP_ERR_FAILED;
        }
        // The first byte goes to the top of a 24-bit group. Bytes missing at the end stay zero,
        // which fills the low bits of the last real character.
        uint32_t dw = static_cast<uint32_t>(pby[i]) << 16;
        size_t nRest = nIn - i;
        if (nRest > 1) {
            dw |= static_cast<uint32_t>(pby[i + 1]) << 8;
        }
        if (nRest > 2) {
            dw |= pby[i + 2];
        }
        szDst[nOut++] = kAlphabet[(dw >> 18) & 0x3F];
        szDst[nOut++] = kAlphabet[(dw >> 12) & 0x3F];
        // One byte left gives two characters and "==", two bytes left give three characters and
        // "=".
        szDst[nOut++] = nRest > 1 ? kAlphabet[(dw >> 6) & 0x3F] : '=';
        szDst[nOut++] = nRest > 2 ? kAlphabet[dw & 0x3F] : '=';
    }
    if (nOut + 1 >= nCap) {
        return APP_ERR_FAILED;
    }
    szDst[nOut] = '\0';
    *pdwDstLen = static_cast<uint32_t>(nOut);
    return APP_OK;
}

// pbyDst needs three bytes for each four characters, plus one for the closing zero. Empty text is
// an error, but text made up of skipped characters succeeds with length 0.
uint32_t AppBase64DecodeString(const char *szSrc, uint8_t *pbyDst, uint32_t *pdwDstLen)
{
    if (szSrc == nullptr || pbyDst == nullptr || pdwDstLen == nullptr) {
        return APP_ERR_INVALID;
    }
    if (szSrc[0] == '\0') {
        return APP_ERR_FAILED;
    }
    uint32_t dwGroup = 0;
    int nInGroup = 0;
    size_t nOut = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szSrc); *p != '\0'; p++) {
        int v = DecodeChar(*p);
        // Padding '=' and line breaks land here too; they neither end nor reset the current group.
        if (v < 0) {
            continue;
        }
        dwGroup = (dwGroup << 6) | static_cast<uint32_t>(v);
        if (++nInGroup == 4) {
            pbyDst[nOut++] = static_cast<uint8_t>(dwGroup >> 16);
            pbyDst[nOut++] = static_cast<uint8_t>(dwGroup >> 8);
            pbyDst[nOut++] = static_cast<uint8_t>(dwGroup);
            dwGroup = 0;
            nInGroup = 0;
        }
    }
    // Three leftover characters hold 18 bits, of which the low 2 are filler, giving two bytes. Two
    // hold 12 bits with 4 of filler, giving one. A single one has too few bits for a byte and is
    // dropped.
    if (nInGroup == 3) {
        pbyDst[nOut++] = static_cast<uint8_t>(dwGroup >> 10);
        pbyDst[nOut++] = static_cast<uint8_t>(dwGroup >> 2);
    } else if (nInGroup == 2) {
        pbyDst[nOut++] = static_cast<uint8_t>(dwGroup >> 4);
    }
    // This zero lies behind the data and is not counted in the length.
    pbyDst[nOut] = 0;
    *pdwDstLen = static_cast<uint32_t>(nOut);
    return APP_OK;
}
