// Address texts, address checks and name resolution.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include "clientlog.h"
#include "commonfunc.h"
#include "netsdklogin.h"

namespace {
// Maps the program's own family constants to the system's, and also lets the system's AF_INET6
// through. An unknown family gives -1, which both callers test as a negative value.
int ToSysFamily(int nFamily)
{
    if (nFamily == ADDR_FAMILY_IPV4) {
        return AF_INET;
    }
    if (nFamily == ADDR_FAMILY_IPV6 || nFamily == AF_INET6) {
        return AF_INET6;
    }
    return -1;
}

// Four groups of one to three decimal digits; the address in network order.
// Groups are read as decimal, as the check reads them ("010" is ten).
bool ParseDottedDecimal(const char *szIp, uint32_t *pdwAddr, uint8_t abyGroup[4])
{
    const char *p = szIp;
    for (int i = 0; i < 4; i++) {
        int nDigits = 0;
        int nValue = 0;
        while (*p >= '0' && *p <= '9') {
            // The limit of three digits also bounds nValue at 999, so it cannot overflow; "0001"
            // fails at its fourth digit.
            if (++nDigits > 3) {
                return false;
            }
            nValue = nValue * 10 + (*p - '0');
            p++;
        }
        // Refuses an empty group, as in "1..2.3", and a value that does not fit a byte, such as
        // 256.
        if (nDigits == 0 || nValue > 255) {
            return false;
        }
        abyGroup[i] = static_cast<uint8_t>(nValue);
        if (i < 3) {
            if (*p != '.') {
                return false;
            }
            p++;
        }
    }
    // Text after the fourth group, even one space, makes the whole address invalid.
    if (*p != '\0') {
        return false;
    }
    // The first group goes to the lowest address, which is network order whatever the byte order
    // of the machine. The output is written only once the whole text has passed.
    memcpy(pdwAddr, abyGroup, 4);
    return true;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
}  // namespace

// Returns pDst, or null for an unknown family, a bad argument or a buffer that is too small. The
// text is built in a local buffer first, so a failure leaves pDst as it was.
const char *inet_ntop_ex(int nFamily, const void *pAddr, char *pDst, int nLen)
{
    int nSysFamily = ToSysFamily(nFamily);
    if (nSysFamily < 0 || pAddr == nullptr || pDst == nullptr || nLen <= 0) {
        return nullptr;
    }
    char achText[INET6_ADDRSTRLEN];
    if (inet_ntop(nSysFamily, pAddr, achText, sizeof(achText)) == nullptr) {
        return nullptr;
    }
    size_t nTextLen = strlen(achText);
    if (nTextLen + 1 > static_cast<size_t>(nLen)) {
        return nullptr;
    }
    memcpy(pDst, achText, nTextLen + 1);
    return pDst;
}

// Returns 1 on success and -1 for every failure. Malformed text is also -1 here, where inet_pton
// itself would give 0.
int inet_pton_ex(int nFamily, const char *szText, void *pOut)
{
    int nSysFamily = ToSysFamily(nFamily);
    if (nSysFamily < 0 || szText == nullptr || pOut == nullptr) {
        return -1;
    }
    if (nSysFamily == AF_INET) {
        return inet_pton(AF_INET, szText, pOut) == 1 ? 1 : -1;
    }
    // Also the bracketed and zoned forms, as in "[fe80::1%2]".
    char achText[INET6_ADDRSTRLEN + 2];
    const char *pBegin = szText;
    size_t nLen = strlen(szText);
    // Brackets are dropped only as a pair. "[fe80::1%2]" shrinks from 11 characters to 9 here, and
    // to the 7 of "fe80::1" once the zone is cut below.
    if (nLen >= 2 && szText[0] == '[' && szText[nLen - 1] == ']') {
        pBegin++;
        nLen -= 2;
    }
    // memchr is bounded by nLen because the text is no longer terminated where it ends once a
    // closing bracket has been dropped. The zone itself is discarded, not passed on.
    const char *pZone = static_cast<const char *>(memchr(pBegin, '%', nLen));
    if (pZone != nullptr) {
        nLen = static_cast<size_t>(pZone - pBegin);
    }
    // A length equal to the buffer size is refused too, to leave room for the terminator.
    if (nLen >= sizeof(achText)) {
        return -1;
    }
    memcpy(achText, pBegin, nLen);
    achText[nLen] = '\0';
    return inet_pton(AF_INET6, achText, pOut) == 1 ? 1 : -1;
}

void IpV4ToString(std::string &strOut, uint32_t dwIp)
{
    uint8_t aby[4];
    memcpy(aby, &dwIp, 4);
    char achText[20];
    int n = snprintf(achText, sizeof(achText), "%u.%u.%u.%u", aby[0], aby[1], aby[2], aby[3]);
    strOut.assign(achText, static_cast<size_t>(n) + 1);
}

bool IpV4ValidCheck(const char *szIp)
{
    if (szIp == nullptr) {
        return false;
    }
    uint32_t dwAddr = 0;
    uint8_t aby[4];
    if (!ParseDottedDecimal(szIp, &dwAddr, aby)) {
        return false;
    }
    if (aby[0] == 0 || aby[0] >= 224) {  // "this network", class D and E
        return false;
    }
    static const uint8_t s_aabyExcluded[][4] = {
        {127, 0, 0, 0}, {128, 0, 0, 0}, {192, 0, 0, 0}, {191, 255, 0, 0}, {223, 255, 255, 0},
    };
    for (const auto &abyEx : s_aabyExcluded) {
        if (memcmp(aby, abyEx, 4) == 0) {
            return false;
        }
    }
    SCENARA_LOG(5, "[IpV4ValidCheck] pszIp[%s] is ipv4\n", szIp);
    return true;
}

// Checks the spelling only: at least one colon, nothing but hex digits and colons, one "::" at
// most and no group above four digits. Brackets, a zone or a dotted IPv4 tail are therefore
// refused here, although inet_pton_ex can read them.
bool IpV6ValidCheck(const char *szIp)
{
    if (szIp == nullptr) {
        return false;
    }
    char achIp[64];
    snprintf(achIp, sizeof(achIp), "%s", szIp);
    if (strchr(achIp, ':') == nullptr) {
        SCENARA_LOG(2, "[IpV6ValidCheck] Invalid ipv6 addr[%s] line[%d]!\n", szIp, __LINE__);
        return false;
    }
    for (const char *p = achIp; *p != '\0'; p++) {
        if (!IsHexDigit(*p) && *p != ':') {
            SCENARA_LOG(2, "[IpV6ValidCheck] Invalid ipv6 addr[%s]!\n", szIp);
            return false;
        }
    }
    const char *pFirst = strstr(achIp, "::");
    // Searching from one character past the first match lets matches overlap, so ":::" is refused
    // as well as two separate "::".
    if (pFirst != nullptr && strstr(pFirst + 1, "::") != nullptr) {
        SCENARA_LOG(2, "[IpV6ValidCheck] Invalid ipv6 addr[%s] line[%d]!\n", szIp, __LINE__);
        return false;
    }
    int nGroupLen = 0;
    for (const char *p = achIp; *p != '\0'; p++) {
        // A colon starts the count again, so "12345::" fails at its fifth digit.
        nGroupLen = *p == ':' ? 0 : nGroupLen + 1;
        if (nGroupLen > 4) {
            SCENARA_LOG(2, "[IpV6ValidCheck] Invalid ipv6 addr[%s] line[%d]!\n", szIp, __LINE__);
            return false;
        }
    }
    return true;
}

bool IpValidCheck(const char *szIp)
{
    return szIp != nullptr && (IpV4ValidCheck(szIp) || IpV6ValidCheck(szIp));
}

// Tries the text as an IPv4 literal, then as an IPv6 literal, and asks the resolver only when
// neither fits; that last step can block on the network. On success eIpVersion is 0 with dwIPv4
// set, or 1 with abyIPv6 set, and the other family's field keeps its old content. When it returns
// false, ptOut is unchanged.
bool DomainNameToIp(const char *szText, TNetLoginInfo *ptOut)
{
    if (szText == nullptr || ptOut == nullptr) {
        return false;
    }
    if (IpV4ValidCheck(szText)) {
        uint8_t aby[4];
        ptOut->eIpVersion = 0;
        ParseDottedDecimal(szText, &ptOut->dwIPv4, aby);
        return true;
    }
    if (IpV6ValidCheck(szText)) {
        ptOut->eIpVersion = 1;
        memset(ptOut->abyIPv6, 0, sizeof(ptOut->abyIPv6));
        inet_pton_ex(ADDR_FAMILY_IPV6, szText, ptOut->abyIPv6);
        return true;
    }

    SCENARA_LOG(2, "[DomainNameToIp] pszDomainName = %s\n", szText);
    struct addrinfo tHints{};
    tHints.ai_flags = AI_PASSIVE;
    tHints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing each address once per type.
    tHints.ai_socktype = SOCK_STREAM;
    struct addrinfo *ptList = nullptr;
    if (getaddrinfo(szText, nullptr, &tHints, &ptList) != 0 || ptList == nullptr) {
        return false;
    }
    // The resolver's first address of either family is the one used.
    bool bFound = false;
    for (const struct addrinfo *p = ptList; p != nullptr && !bFound; p = p->ai_next) {
        if (p->ai_family == AF_INET6 && p->ai_addr != nullptr) {
            const auto *ptSin6 = reinterpret_cast<const struct sockaddr_in6 *>(p->ai_addr);
            char achText[INET6_ADDRSTRLEN] = "";
            inet_ntop(AF_INET6, &ptSin6->sin6_addr, achText, sizeof(achText));
            SCENARA_LOG(4, "AF_INET6:%s\n", achText);
            ptOut->eIpVersion = 1;
            memcpy(ptOut->abyIPv6, &ptSin6->sin6_addr, sizeof(ptOut->abyIPv6));
            bFound = true;
        } else if (p->ai_family == AF_INET && p->ai_addr != nullptr) {
            const auto *ptSin = reinterpret_cast<const struct sockaddr_in *>(p->ai_addr);
            const auto *pby = reinterpret_cast<const uint8_t *>(&ptSin->sin_addr);
            char achText[20];
            snprintf(achText, sizeof(achText), "%d.%d.%d.%d", pby[0], pby[1], pby[2], pby[3]);
            SCENARA_LOG(4, "AF_INET:%s\n", achText);
            ptOut->eIpVersion = 0;
            // inet_addr gives network order, the same form that the literal path stores.
            ptOut->dwIPv4 = inet_addr(achText);
            bFound = true;
        }
    }
    // The list owns the addresses, so they must be copied out before this.
    freeaddrinfo(ptList);
    return bFound;
}
