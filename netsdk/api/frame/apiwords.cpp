// Keyword tables.
#include "api/frame/apiwords.h"

#include <string.h>

// Looks codes and words up by walking the table's pairs from the front, so table order decides
// wherever several entries could match. The lookup by word compares it whole, while the two
// readers of longer texts search by substring. Joining turns a mask back into text.
const char *CApiWords::Word(u32 dwCode) const
{
    for (size_t i = 0; i < m_nNum; i++) {
        if (m_ptWords[i].dwCode == dwCode) {
            return m_ptWords[i].pszWord;
        }
    }
    return nullptr;
}

bool CApiWords::Code(const char *pszWord, u32 *pdwCode) const
{
    if (pszWord == nullptr || pdwCode == nullptr) {
        return false;
    }
    for (size_t i = 0; i < m_nNum; i++) {
        if (strcmp(m_ptWords[i].pszWord, pszWord) == 0) {
            *pdwCode = m_ptWords[i].dwCode;
            return true;
        }
    }
    return false;
}

u32 CApiWords::OfferMask(const char *pszOpt) const
{
    u32 dwMask = 0;
    if (pszOpt == nullptr) {
        return dwMask;
    }
    for (size_t i = 0; i < m_nNum; i++) {
        if (strstr(pszOpt, m_ptWords[i].pszWord) != nullptr) {
            dwMask |= m_ptWords[i].dwCode;
        }
    }
    return dwMask;
}

u32 CApiWords::FirstIn(const char *pszText) const
{
    for (size_t i = 0; pszText != nullptr && i < m_nNum; i++) {
        if (strstr(pszText, m_ptWords[i].pszWord) != nullptr) {
            return m_ptWords[i].dwCode;
        }
    }
    return 0;
}

size_t CApiWords::JoinMask(u32 dwMask, char *pszOut, size_t nOutSize) const
{
    size_t nLen = 0;
    for (size_t i = 0; i < m_nNum; i++) {
        if ((dwMask & m_ptWords[i].dwCode) == 0 || m_ptWords[i].dwCode == 0) {
            continue;
        }
        const size_t nWord = strlen(m_ptWords[i].pszWord);
        const size_t nSep = nLen > 0 ? 1 : 0;
        if (pszOut != nullptr && nLen + nSep + nWord < nOutSize) {
            if (nSep > 0) {
                pszOut[nLen] = ',';
            }
            memcpy(pszOut + nLen + nSep, m_ptWords[i].pszWord, nWord);
        }
        nLen += nSep + nWord;
    }
    if (pszOut != nullptr && nOutSize > 0) {
        // The length counts every chosen word, written or not, so a caller can measure first. A
        // text that does not fit ends up empty instead of cut short: "red,blue" has length 8, so a
        // buffer of 8 bytes gets "" and one of 9 gets it whole.
        pszOut[nLen < nOutSize ? nLen : 0] = '\0';
    }
    return nLen;
}
