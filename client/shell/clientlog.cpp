#include "clientlog.h"

#include <string.h>

const char *ScenaraLogFuncName(const char *szPretty, char *pBuf, size_t nSize)
{
    if (pBuf == nullptr || nSize == 0) {
        return "";
    }
    pBuf[0] = '\0';
    if (szPretty == nullptr) {
        return pBuf;
    }
    // The name ends at the argument list's "(" and starts after the last
    // blank before it that is outside template brackets.
    const char *pEnd = strchr(szPretty, '(');
    if (pEnd == nullptr) {
        pEnd = szPretty + strlen(szPretty);
    }
    const char *pBegin = szPretty;
    int nDepth = 0;
    for (const char *p = pEnd; p > szPretty; --p) {
        char c = p[-1];
        if (c == '>') {
            nDepth++;
        } else if (c == '<') {
            nDepth--;
        } else if ((c == ' ' || c == '*' || c == '&') && nDepth == 0) {
            pBegin = p;
            break;
        }
    }
    // Keep the last two "::" parts: the class and the method.
    const char *pKeep = pBegin;
    int nSeps = 0;
    for (const char *p = pEnd; p > pBegin + 1; --p) {
        if (p[-1] == ':' && p[-2] == ':') {
            if (++nSeps == 2) {
                pKeep = p;
                break;
            }
            --p;
        }
    }
    size_t nLen = static_cast<size_t>(pEnd - pKeep);
    if (nLen >= nSize) {
        nLen = nSize - 1;
    }
    memcpy(pBuf, pKeep, nLen);
    pBuf[nLen] = '\0';
    return pBuf;
}
