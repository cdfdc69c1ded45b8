/* Address texts and the path-segment encoder of the camera requests. */
#ifndef NETSDK_CAMERA_IPCTEXT_H
#define NETSDK_CAMERA_IPCTEXT_H

#include <stddef.h>

#include <string>

#include "core/http/connectparm.h"
#include "ulx/ulxtypes.h"

/*
 * The text of a caller's character field: at most the field's size less one
 * characters, as if terminated there, so an unterminated field is never read past.
 */
std::string IpcFieldText(const char *pszField, size_t nSize);
template <size_t N>
std::string IpcFieldText(const char (&achField)[N])
{
    return IpcFieldText(achField, N);
}

/* Dotted decimal of an IPv4 address in network byte order (first octet in the low byte). */
std::string Ipv4ToStr(u32 dwIp);

/* The device's address as a Host text: dotted IPv4, or the IPv6 text in brackets. */
std::string IpcDeviceHostText(const TConnectParm &tConnectParm);

/*
 * Writes pszText as one URL path segment: every byte outside the segment's
 * own characters (letters, digits, "-._~!$&'()*+,;=:@") becomes %XX, so "/"
 * and controls can never leave the segment. The length written, or -1 (pszOut
 * emptied when it has room) when an argument is missing or nOutSize bytes do
 * not hold the result and its terminator.
 */
int IpcPathSegmentEncode(const char *pszText, char *pszOut, int nOutSize);

#endif
