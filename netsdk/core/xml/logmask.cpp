/*
 * Masks secrets in text that is about to be logged. LogMaskSecrets makes one pass over XML-like
 * text without building a tree: it copies start tags as they are, then decides by the element's
 * name whether the text that follows is copied, replaced by "***" or, for a push channel's Url,
 * handed to LogMaskAccessUrl. Both functions cut their output to the given size, terminate it and
 * take a null input as empty text.
 */
#include "core/xml/logmask.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

namespace {

// Lowercases a copy of the name and looks for each word anywhere in it, so "UserPassword" matches
// through "pass". The length is passed in because the name is followed by the rest of the tag, not
// by a terminator.
bool IsSecretName(const char *pszName, size_t nLen)
{
    static const char *const s_apszWords[] = {"pass", "pwd", "secret", "key", "community", "unionname", "trapname"};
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

// The length is compared first, so a mere prefix such as "Ur" does not count as "Url".
bool IsNamed(const char *pszName, size_t nLen, const char *pszWord)
{
    return nLen == strlen(pszWord) && strncasecmp(pszName, pszWord, nLen) == 0;
}

bool IsAccessUrl(const char *p)
{
    return strncasecmp(p, "ws://", 5) == 0 || strncasecmp(p, "wss://", 6) == 0;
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
    // Characters beyond the capacity are dropped here, so the callers need no size check of their
    // own.
    auto put = [&](char c) {
        if (nOut < nCap) {
            pszOut[nOut++] = c;
        }
    };
    while (*p != '\0' && nOut < nCap) {
        // End tags, processing instructions, comments and plain text are copied one character at a
        // time; only a start tag goes further.
        if (*p != '<' || p[1] == '/' || p[1] == '?' || p[1] == '!') {
            put(*p++);
            continue;
        }
        const char *pszName = p + 1;
        size_t nNameLen = 0;
        while (IsNameChar(pszName[nNameLen])) {
            ++nNameLen;
        }
        // A '<' with no '>' after it is treated as ordinary text.
        const char *pszEnd = strchr(pszName, '>');
        if (pszEnd == nullptr) {
            put(*p++);
            continue;
        }
        const bool bSelfClosing = pszEnd > pszName && pszEnd[-1] == '/';
        while (p <= pszEnd) {
            put(*p++);
        }
        if (!bSelfClosing && IsNamed(pszName, nNameLen, "Url") && IsAccessUrl(p)) {
            // The text is copied out because LogMaskAccessUrl needs a terminated string. The input
            // then advances by the full text length, even when the copy was cut to 511 characters.
            const char *pszTextEnd = strchr(p, '<');
            const size_t nTextLen = pszTextEnd != nullptr ? static_cast<size_t>(pszTextEnd - p) : strlen(p);
            char achUrl[512];
            char achMasked[512];
            const size_t nCopy = nTextLen < sizeof(achUrl) - 1 ? nTextLen : sizeof(achUrl) - 1;
            memcpy(achUrl, p, nCopy);
            achUrl[nCopy] = '\0';
            for (const char *s = LogMaskAccessUrl(achUrl, achMasked, sizeof(achMasked)); *s != '\0'; ++s) {
                put(*s);
            }
            p += nTextLen;
        } else if (!bSelfClosing && nNameLen > 0 && IsSecretName(pszName, nNameLen)) {
            // A CDATA section may itself contain '<', so it is skipped up to its "]]>" before the
            // search for the next tag. Without an end mark, the rest of the input is dropped.
            if (strncmp(p, "<![CDATA[", 9) == 0) {
                const char *pszCdataEnd = strstr(p, "]]>");
                p = pszCdataEnd != nullptr ? pszCdataEnd + 3 : p + strlen(p);
            }
            while (*p != '\0' && *p != '<') {
                ++p;
            }
            // Empty elements get the stars too, so the log does not tell whether a value was set.
            for (const char *s = "***"; *s != '\0'; ++s) {
                put(*s);
            }
        }
    }
    pszOut[nOut] = '\0';
    return pszOut;
}

char *LogMaskAccessUrl(const char *pszUrl, char *pszOut, int nOutSize)
{
    if (pszOut == nullptr || nOutSize <= 0) {
        return pszOut;
    }
    const char *p = pszUrl != nullptr ? pszUrl : "";
    std::string strOut;
    // Scheme and authority, without user information.
    const char *pszScheme = strstr(p, "://");
    const char *pszPath = p;
    if (pszScheme != nullptr) {
        const char *pszHost = pszScheme + 3;
        // The authority ends at the first of these characters, so an '@' in the path or query is
        // not taken for user information.
        const char *pszHostEnd = pszHost + strcspn(pszHost, "/?#");
        const char *pszAt = static_cast<const char *>(memchr(pszHost, '@', static_cast<size_t>(pszHostEnd - pszHost)));
        strOut.assign(p, static_cast<size_t>(pszHost - p));
        const char *pszFrom = pszAt != nullptr ? pszAt + 1 : pszHost;
        strOut.append(pszFrom, static_cast<size_t>(pszHostEnd - pszFrom));
        pszPath = pszHostEnd;
    }
    // The path up to its last segment; the segment and any query name the session.
    const size_t nPathLen = strcspn(pszPath, "?#");
    const char *pszLastSlash = nullptr;
    for (const char *s = pszPath; s < pszPath + nPathLen; ++s) {
        if (*s == '/') {
            pszLastSlash = s;
        }
    }
    // Without a slash nothing of the path is kept, and "abc" alone becomes "***". A path that ends
    // in a slash stays whole.
    const char *pszKeepEnd = pszLastSlash != nullptr ? pszLastSlash + 1 : pszPath;
    strOut.append(pszPath, static_cast<size_t>(pszKeepEnd - pszPath));
    if (*pszKeepEnd != '\0') {
        strOut += "***";
    }
    snprintf(pszOut, static_cast<size_t>(nOutSize), "%s", strOut.c_str());
    return pszOut;
}
