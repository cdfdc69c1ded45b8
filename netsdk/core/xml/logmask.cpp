#include "core/xml/logmask.h"

#include <ctype.h>
#include <string.h>

namespace {

bool IsSecretName(const char *pszName, size_t nLen)
{
    static const char *const s_apszWords[] = {"pass", "pwd", "secret", "key", "community"};
    char achLower[64];
    if (nLen >= sizeof(achLower)) {
        nLen = sizeof(achLower) - 1;
    }
    for (size_t i = 0; i < nLen; ++i) {
        achLower[i] = static_cast<char>(tolower(static_cast<unsigned char>(pszName[i])));
    }
    achLower[nLen] = '\0';
    for (const char *pszWord : s_apszWords) {
        if (strstr(achLower, pszWord) != nullptr) {
            return true;
        }
    }
    return false;
}

bool IsNameChar(char c)
{
    return c != '\0' && c != '>' && c != '/' && !isspace(static_cast<unsigned char>(c));
}

}  // namespace

char *LogMaskSecrets(const char *pszIn, char *pszOut, int nOutSize)
{
    if (pszOut == nullptr || nOutSize <= 0) {
        return pszOut;
    }
    const size_t nCap = static_cast<size_t>(nOutSize) - 1;
    size_t nOut = 0;
    const char *p = pszIn != nullptr ? pszIn : "";
    auto put = [&](char c) {
        if (nOut < nCap) {
            pszOut[nOut++] = c;
        }
    };
    while (*p != '\0' && nOut < nCap) {
        if (*p != '<' || p[1] == '/' || p[1] == '?' || p[1] == '!') {
            put(*p++);
            continue;
        }
        const char *pszName = p + 1;
        size_t nNameLen = 0;
        while (IsNameChar(pszName[nNameLen])) {
            ++nNameLen;
        }
        const char *pszEnd = strchr(pszName, '>');
        if (pszEnd == nullptr) {
            put(*p++);
            continue;
        }
        const bool bSelfClosing = pszEnd > pszName && pszEnd[-1] == '/';
        while (p <= pszEnd) {
            put(*p++);
        }
        if (!bSelfClosing && nNameLen > 0 && IsSecretName(pszName, nNameLen)) {
            if (strncmp(p, "<![CDATA[", 9) == 0) {
                const char *pszCdataEnd = strstr(p, "]]>");
                p = pszCdataEnd != nullptr ? pszCdataEnd + 3 : p + strlen(p);
            }
            while (*p != '\0' && *p != '<') {
                ++p;
            }
            for (const char *s = "***"; *s != '\0'; ++s) {
                put(*s);
            }
        }
    }
    pszOut[nOut] = '\0';
    return pszOut;
}
