/*
 * Stream addresses as the recorder hands them out: split into their parts so
 * that the host can be replaced by the address the client reached the
 * recorder at, and shown without the credentials they may carry.
 */
#ifndef SCENARA_RTSPURL_H
#define SCENARA_RTSPURL_H

#include <QString>

struct TNetLoginInfo;

// scheme://[userinfo@]host[:port][rest]; an IPv6 host keeps its brackets.
struct TUrlParts {
    QString strScheme;    // "rtsp", or empty when the text names none
    QString strUserInfo;  // without the "@"
    QString strHost;
    QString strPort;      // digits without the ":", empty when absent
    QString strRest;      // from the first "/", "?" or "#" after the authority
};

// False for an empty text or one without a host.
bool ParseUrl(const QString &strUrl, TUrlParts *ptParts);
QString JoinUrl(const TUrlParts &tParts);
// The address with only its host replaced ("rtsp" when it names no scheme);
// the text itself when it cannot be parsed.
QString ReplaceUrlHost(const QString &strUrl, const QString &strHost);
// The address without its user information, for logs.
QString UrlForLog(const QString &strUrl);
// Whether the address names this host (brackets and letter case aside).
bool UrlHostIs(const QString &strUrl, const QString &strHost);
// The login's address as an address's host: dotted IPv4 or "[IPv6]"; empty
// when the IPv6 address cannot be written.
QString LoginHostText(const TNetLoginInfo &tLogin);
// A stream address the recorder handed out, with the login's host in place
// of the one it names (the recorder may name one the client cannot reach, or
// another host altogether); *pbCredentials: the login's user and password may
// go with it. False when the login's address cannot be written.
bool LoginStreamUrl(const QString &strDevUrl, const TNetLoginInfo &tLogin, QString *pstrUrl, bool *pbCredentials);

#endif
