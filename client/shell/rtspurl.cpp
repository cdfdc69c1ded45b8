/*
 * Splits stream addresses into parts and joins them again, so that one part can be changed and the
 * others kept. ParseUrl and JoinUrl are the base: ReplaceUrlHost swaps the host between them and
 * UrlForLog drops the user information. LoginStreamUrl combines these with the login's address and
 * decides whether credentials may go along.
 */
#include "rtspurl.h"

#include <string>

#include "commonfunc.h"
#include "netsdklogin.h"

// For "u:p@q@cam:554/ch1" the authority ends at the "/", the user information is "u:p@q", the host
// "cam", the port "554" and the rest "/ch1". *ptParts is written only on success, and a null
// ptParts just tests the text.
bool ParseUrl(const QString &strUrl, TUrlParts *ptParts)
{
    TUrlParts t;
    int nPos = 0;
    const int nScheme = strUrl.indexOf("://");
    // A text that begins with "://" counts as having no scheme; its authority is then ":" alone,
    // which fails for want of a host.
    if (nScheme > 0) {
        t.strScheme = strUrl.left(nScheme);
        nPos = nScheme + 3;
    }
    int nEnd = strUrl.length();
    for (int i = nPos; i < strUrl.length(); i++) {
        const QChar c = strUrl[i];
        if (c == '/' || c == '?' || c == '#') {
            nEnd = i;
            break;
        }
    }
    QString strAuthority = strUrl.mid(nPos, nEnd - nPos);
    t.strRest = strUrl.mid(nEnd);
    // The last "@" separates, since a password may contain one itself.
    const int nAt = strAuthority.lastIndexOf('@');
    if (nAt >= 0) {
        t.strUserInfo = strAuthority.left(nAt);
        strAuthority = strAuthority.mid(nAt + 1);
    }
    int nPortColon = -1;
    // The colons inside an IPv6 address are not port separators, so the port is looked for only
    // after the closing bracket, where nothing but ":" may follow.
    if (strAuthority.startsWith('[')) {
        const int nClose = strAuthority.indexOf(']');
        if (nClose < 0) {
            return false;
        }
        if (nClose + 1 < strAuthority.length()) {
            if (strAuthority[nClose + 1] != ':') {
                return false;
            }
            nPortColon = nClose + 1;
        }
    } else {
        nPortColon = strAuthority.indexOf(':');
    }
    if (nPortColon >= 0) {
        t.strHost = strAuthority.left(nPortColon);
        t.strPort = strAuthority.mid(nPortColon + 1);
    } else {
        t.strHost = strAuthority;
    }
    if (t.strHost.isEmpty()) {
        return false;
    }
    if (ptParts != nullptr) {
        *ptParts = t;
    }
    return true;
}

QString JoinUrl(const TUrlParts &tParts)
{
    QString str = (tParts.strScheme.isEmpty() ? QString("rtsp") : tParts.strScheme) + "://";
    if (!tParts.strUserInfo.isEmpty()) {
        str += tParts.strUserInfo + "@";
    }
    str += tParts.strHost;
    if (!tParts.strPort.isEmpty()) {
        str += ":" + tParts.strPort;
    }
    return str + tParts.strRest;
}

QString ReplaceUrlHost(const QString &strUrl, const QString &strHost)
{
    TUrlParts t;
    if (!ParseUrl(strUrl, &t)) {
        return strUrl;
    }
    t.strHost = strHost;
    return JoinUrl(t);
}

QString UrlForLog(const QString &strUrl)
{
    TUrlParts t;
    if (!ParseUrl(strUrl, &t)) {
        // an unparsable text may still hold "user:pass@"
        const int nAt = strUrl.lastIndexOf('@');
        return nAt < 0 ? strUrl : strUrl.mid(nAt + 1);
    }
    t.strUserInfo.clear();
    return JoinUrl(t);
}

static QString BareHost(QString strHost)
{
    // Makes "[FE80::1]" and "fe80::1" compare equal.
    if (strHost.startsWith('[') && strHost.endsWith(']')) {
        strHost = strHost.mid(1, strHost.length() - 2);
    }
    return strHost.toLower();
}

bool UrlHostIs(const QString &strUrl, const QString &strHost)
{
    TUrlParts t;
    return !strHost.isEmpty() && ParseUrl(strUrl, &t) && BareHost(t.strHost) == BareHost(strHost);
}

QString LoginHostText(const TNetLoginInfo &tLogin)
{
    if (tLogin.eIpVersion != 0) {
        char szIp[64] = {0};
        if (inet_ntop_ex(ADDR_FAMILY_IPV6, tLogin.abyIPv6, szIp, sizeof(szIp)) == nullptr) {
            return QString();
        }
        // The brackets are needed because JoinUrl puts ":" and the port straight after the host.
        return QString("[%1]").arg(szIp);
    }
    std::string strIp;
    IpV4ToString(strIp, tLogin.dwIPv4);
    return QString::fromLatin1(strIp.c_str());
}

bool LoginStreamUrl(const QString &strDevUrl, const TNetLoginInfo &tLogin, QString *pstrUrl, bool *pbCredentials)
{
    const QString strHost = LoginHostText(tLogin);
    if (strHost.isEmpty()) {
        return false;
    }
    const bool bRtsp = strDevUrl.startsWith("rtsp://");
    *pstrUrl = bRtsp ? ReplaceUrlHost(strDevUrl, strHost) : strDevUrl;
    *pbCredentials = bRtsp && UrlHostIs(*pstrUrl, strHost);
    return true;
}
