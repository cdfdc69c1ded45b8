// Time text trimming, random texts and bounded copies.
#include <string.h>

#include <QRandomGenerator>
#include <QString>

#include "commonfunc.h"

// Small text helpers that fill a buffer or string given by the caller. TrimIsoTime turns the first
// 'T' into a space and cuts at the first dot, so "12T03:04:05.678" becomes "12 03:04:05"; without
// a 'T' it returns null, though szDst then already holds the copy.
const char *TrimIsoTime(const char *szSrc, char *szDst)
{
    if (szSrc == nullptr || szDst == nullptr) {
        return nullptr;
    }
    strcpy(szDst, szSrc);
    char *pT = strchr(szDst, 'T');
    if (pT == nullptr) {
        return nullptr;
    }
    *pT = ' ';
    char *pDot = strchr(szDst, '.');
    if (pDot != nullptr) {
        *pDot = '\0';
    }
    return szDst;
}

void GetRandomString(QString &strOut, int nLen)
{
    static const char s_achChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Leaves out the terminating zero: 62 characters, so bounded() gives an index from 0 to 61.
    const int nChars = static_cast<int>(sizeof(s_achChars)) - 1;
    strOut.clear();
    if (nLen <= 0) {
        return;
    }
    // The texts become AES keys: they come from the system's random source,
    // never from a time-seeded generator.
    QRandomGenerator *pRandom = QRandomGenerator::system();
    strOut.reserve(nLen);
    for (int i = 0; i < nLen; i++) {
        strOut.append(QLatin1Char(s_achChars[pRandom->bounded(nChars)]));
    }
}

// nLen is the whole buffer size with the terminator: "abcdefg" into 5 bytes stores "abcd" and
// returns 4.
int StrCopyN(char *pDst, int nLen, const char *pSrc)
{
    if (pDst == nullptr || pSrc == nullptr || nLen <= 0) {
        return -1;
    }
    size_t nCopy = strnlen(pSrc, static_cast<size_t>(nLen) - 1);
    memcpy(pDst, pSrc, nCopy);
    pDst[nCopy] = '\0';
    return static_cast<int>(nCopy);
}
