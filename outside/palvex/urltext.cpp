#include "urltext.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace palvex {

namespace {

const char kScheme[] = "rtsp://";
const size_t kSchemeLen = sizeof(kScheme) - 1;

bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string PercentEncode(const std::string &strText)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (unsigned char c : strText) {
        if (Unreserved(c)) {
            strOut += static_cast<char>(c);
        } else {
            strOut += '%';
            strOut += kHex[c >> 4];
            strOut += kHex[c & 15];
        }
    }
    return strOut;
}

// End of the authority that starts at nFrom: the first '/', '?', '#', blank,
// quote or control character.
size_t AuthorityEnd(const std::string &strText, size_t nFrom)
{
    size_t n = nFrom;
    while (n < strText.size()) {
        const unsigned char c = static_cast<unsigned char>(strText[n]);
        if (c == '/' || c == '?' || c == '#' || c <= ' ' || c == '"' || c == '\'' || c == 0x7f) {
            break;
        }
        ++n;
    }
    return n;
}

}  // namespace

bool FieldText(const char *pField, size_t nSize, std::string *pstrText)
{
    const size_t nLen = strnlen(pField, nSize);
    if (nLen == nSize) {
        return false;
    }
    pstrText->assign(pField, nLen);
    return true;
}

bool IsRtspUrl(const std::string &strUrl)
{
    if (strUrl.size() <= kSchemeLen || strncasecmp(strUrl.c_str(), kScheme, kSchemeLen) != 0) {
        return false;
    }
    for (unsigned char c : strUrl) {
        if (c <= ' ' || c == 0x7f || c == '"') {
            return false;
        }
    }
    const size_t nEnd = AuthorityEnd(strUrl, kSchemeLen);
    std::string strHost = strUrl.substr(kSchemeLen, nEnd - kSchemeLen);
    const size_t nAt = strHost.rfind('@');
    if (nAt != std::string::npos) {
        strHost.erase(0, nAt + 1);
    }
    if (strHost.empty()) {
        return false;
    }
    size_t nPort = std::string::npos;
    if (strHost[0] == '[') {
        const size_t nClose = strHost.find(']');
        if (nClose == std::string::npos || nClose == 1) {
            return false;
        }
        if (nClose + 1 < strHost.size()) {
            if (strHost[nClose + 1] != ':') {
                return false;
            }
            nPort = nClose + 1;
        }
    } else {
        nPort = strHost.find(':');
        if (nPort == 0) {
            return false;
        }
    }
    if (nPort != std::string::npos) {
        const std::string strPort = strHost.substr(nPort + 1);
        if (strPort.empty() || strPort.size() > 5 || strPort.find_first_not_of("0123456789") != std::string::npos ||
            atoi(strPort.c_str()) > 65535) {
            return false;
        }
    }
    return true;
}

std::string UrlWithCredentials(const std::string &strUrl, const std::string &strUser, const std::string &strPassword)
{
    if (strUser.empty() || strUrl.size() < kSchemeLen) {
        return strUrl;
    }
    const size_t nEnd = AuthorityEnd(strUrl, kSchemeLen);
    size_t nHost = kSchemeLen;
    const size_t nAt = strUrl.substr(kSchemeLen, nEnd - kSchemeLen).rfind('@');
    if (nAt != std::string::npos) {
        nHost = kSchemeLen + nAt + 1;
    }
    return strUrl.substr(0, kSchemeLen) + PercentEncode(strUser) + ":" + PercentEncode(strPassword) + "@" +
           strUrl.substr(nHost);
}

std::string MaskSecrets(const std::string &strText)
{
    std::string strOut;
    strOut.reserve(strText.size());
    size_t n = 0;
    while (n < strText.size()) {
        // Authorization: everything to the end of the line
        if (strncasecmp(strText.c_str() + n, "authorization:", 14) == 0) {
            strOut.append("Authorization: ***");
            n += 14;
            while (n < strText.size() && strText[n] != '\r' && strText[n] != '\n') {
                ++n;
            }
            continue;
        }
        if (strText.compare(n, 3, "://") == 0) {
            strOut.append("://");
            n += 3;
            // To the first blank or quote, not the first '/': a password
            // written into an address unencoded may hold one.
            size_t nEnd = n;
            while (nEnd < strText.size() && static_cast<unsigned char>(strText[nEnd]) > ' ' &&
                   strText[nEnd] != '"' && strText[nEnd] != '\'' && strText[nEnd] != 0x7f) {
                ++nEnd;
            }
            const size_t nAt = strText.substr(n, nEnd - n).rfind('@');
            if (nAt != std::string::npos) {
                n += nAt + 1;
            }
            continue;
        }
        strOut += strText[n++];
    }
    return strOut;
}

}  // namespace palvex
