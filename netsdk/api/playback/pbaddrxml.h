/* Requests and answers of the playback address and the record file information. */
#ifndef NETSDK_API_PLAYBACK_PBADDRXML_H
#define NETSDK_API_PLAYBACK_PBADDRXML_H

#include "api/frame/apireq.h"
#include "netsdkplayback.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpPbRtspUrl;
extern const TApiOp kOpPbRecFileInfo;

/* The stream lists name the caller's counts; at most the record's four ids are sent. */
int BuildXmlPbRtspUrl(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRtspPlaybackParam &tParam);
/* Cleared first. */
int ParseXmlPbRtspUrl(char *pszAnswer, TNetRtspPlaybackUrl *ptUrl);
int BuildXmlPbRecFileInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszRecFullName);
/* Cleared first. */
int ParseXmlPbRecFileInfo(char *pszAnswer, TNetRecFileInfo *ptInfo);

#endif
