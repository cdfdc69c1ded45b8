/*
 * Decides whether the origin of a web page belongs to a given host or stands in the configured
 * list. The two tests are independent and keep no state between calls, so a caller can accept a
 * page that passes either. Both clean their texts first, and both answer false for empty or
 * unusable input.
 */
#include "weborigin.h"

#include <string.h>

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "commonfunc.h"
#include "localcfg.h"

namespace {

QString WithoutBrackets(QString str)
{
    str = str.trimmed();
    // QUrl::host() gives an IPv6 host without brackets, so the other side has to lose them too.
    if (str.startsWith('[') && str.endsWith(']')) {
        str = str.mid(1, str.size() - 2);
    }
    return str;
}

QString WithoutTrailingSlash(QString str)
{
    str = str.trimmed();
    while (str.endsWith('/')) {
        str.chop(1);
    }
    return str;
}

// Addresses compare by value, so "FE80:0::1" names the same host as "fe80::1".
bool SameAddress(const QString &strA, const QString &strB, int nFamily, int nBytes)
{
    unsigned char abyA[16];
    unsigned char abyB[16];
    // Both texts must parse before the bytes are compared, since a failed parse leaves no address
    // in its buffer.
    return inet_pton_ex(nFamily, strA.toLatin1().constData(), abyA) == 1 &&
           inet_pton_ex(nFamily, strB.toLatin1().constData(), abyB) == 1 &&
           memcmp(abyA, abyB, static_cast<size_t>(nBytes)) == 0;
}

}  // namespace

bool OriginIsHost(const QString &strOrigin, const QString &strAddr)
{
    const QUrl tUrl(strOrigin.trimmed(), QUrl::StrictMode);
    const QString strScheme = tUrl.scheme().toLower();
    // An origin of "null" has no scheme and ends here. The port plays no part in the comparison
    // below.
    if (!tUrl.isValid() || (strScheme != "http" && strScheme != "https")) {
        return false;
    }
    const QString strHost = tUrl.host();
    const QString strWant = WithoutBrackets(strAddr);
    if (strHost.isEmpty() || strWant.isEmpty()) {
        return false;
    }
    // A colon on either side forces the IPv6 comparison, so an IPv6 host against an IPv4 address
    // fails to parse and gives false.
    if (strHost.contains(':') || strWant.contains(':')) {
        return SameAddress(strHost, strWant, ADDR_FAMILY_IPV6, 16);
    }
    unsigned char aby[4];
    if (inet_pton_ex(ADDR_FAMILY_IPV4, strHost.toLatin1().constData(), aby) == 1) {
        return SameAddress(strHost, strWant, ADDR_FAMILY_IPV4, 4);
    }
    return strHost.compare(strWant, Qt::CaseInsensitive) == 0;
}

bool OriginIsListed(const QString &strOrigin)
{
    const QString strWant = WithoutTrailingSlash(strOrigin);
    // A list entry of "/" shrinks to an empty text, which would otherwise match an empty origin.
    if (strWant.isEmpty()) {
        return false;
    }
    QString strList;
    if (!CLocalCfgDataMgr::GetInstance()->GetGroupValue("System", "weborigins", strList)) {
        return false;
    }
    // Blanks separate the entries: the ini format would read a comma as a list.
    for (const QString &strEntry : strList.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
        // The whole text counts, scheme and port included: an entry without a port does not match
        // an origin that has one.
        if (WithoutTrailingSlash(strEntry).compare(strWant, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
