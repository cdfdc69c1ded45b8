/*
 * Operations, word tables, builders and parsers of the live-view calls:
 * stream addresses, key frames and PTZ commands. Builders write the whole
 * message into a buffer of nBufLen bytes and return 1, or 0 when it cannot be
 * written; the parser reads the answer in place and returns 1, or 0 when it
 * is not usable.
 */
#ifndef NETSDK_API_LIVE_LIVEXML_H
#define NETSDK_API_LIVE_LIVEXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdklive.h"
#include "netsdkptz.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetRtspRealStreamUrl;
extern const TApiOp kOpRealStreamForceKeyFrame;
extern const TApiOp kOpSendPtzCmd;

extern const CApiWords kRtspTransWords;

int BuildXmlGetRtspRealStreamUrl(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetRtspRealStreamParam *ptParam);
/* Clears the whole record first, also when the answer is not usable. */
int ParseXmlGetRtspRealStreamUrl(char *pszAnswer, TNetRtspRealStreamUrl *ptUrl);
int BuildXmlRealStreamForceKeyFrame(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nEncId);
/* A command code outside the table sends the channel alone. */
int BuildXmlSendPtzCmd(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPtzCmd *ptCmd);

#endif
