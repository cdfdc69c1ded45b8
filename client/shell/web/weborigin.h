/*
 * Which web pages may use the local bridge: a page is known by the Origin of
 * its WebSocket handshake, which the browser sets and the page cannot change.
 */
#ifndef SCENARA_WEBORIGIN_H
#define SCENARA_WEBORIGIN_H

#include <QString>

// True when the origin is an http or https page of the host named by
// strAddr (an address text, with or without brackets, or a host name).
bool OriginIsHost(const QString &strOrigin, const QString &strAddr);

// True when the origin is one of the blank-separated list in the setting
// System/weborigins (empty by default).
bool OriginIsListed(const QString &strOrigin);

#endif
