// Keyword tables.
#include "api/frame/apiwords.h"

#include <string.h>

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
