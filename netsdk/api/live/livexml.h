/*
 * Operations, word tables, builders and parsers of the live-view calls:
 * stream addresses, key frames, PTZ commands, the monitor outputs, output
 * volume and audio decoding. Builders write the whole
 * message into a buffer of nBufLen bytes and return 1, or 0 when it cannot be
 * written; the parser reads the answer in place and returns 1, or 0 when it
 * is not usable.
 */
#ifndef NETSDK_API_LIVE_LIVEXML_H
#define NETSDK_API_LIVE_LIVEXML_H

#include <string>

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdklive.h"
#include "netsdkptz.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetRtspRealStreamUrl;
extern const TApiOp kOpRealStreamForceKeyFrame;
extern const TApiOp kOpSendPtzCmd;

extern const CApiWords kRtspTransWords;

/* Talk: the word tables (codes are bits), used both ways. */
extern const CApiWords kCallEncWords;
extern const CApiWords kCallRateWords;
extern const CApiWords kCallTransWords;
extern const CApiWords kCallPackWords;
extern const CApiWords kCallTcpConnWords;
extern const TApiOp kOpGetCallCap;
/* Writes into the record without clearing it: masks are ORed by substring test of each word. */
int ParseXmlGetCallCap(char *pszAnswer, TNetCallCap *ptCap);
extern const TApiOp kOpStartCall;
extern const TApiOp kOpStartCalleEx;
extern const TApiOp kOpStopCall;
int BuildXmlStartCall(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCallInfo *ptInfo);
/* Fails without "CallID". */
int ParseXmlStartCall(char *pszAnswer, TNetCallInfo *ptInfo);
int BuildXmlStartCalleEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCallParam *ptParam);
/* Takes "CallID" when present; fails without "RemoteCallOutParam". */
int ParseXmlStartCalleEx(char *pszAnswer, TNetCallOutParam *ptOut);
int BuildXmlStopCall(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nCallId);
extern const TApiOp kOpGetCallParam;
int BuildXmlGetCallParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCallInteractParam *ptParam);
/* Writes into the record without clearing it; fails without "TransType", "EncType" or "SampleRate". */
int ParseXmlGetCallParam(char *pszAnswer, TNetCallInteractParam *ptParam);

/* One monitor output (eOutputType): the suffix of the paths that address it, and its port word and number. */
struct TLiveOutput {
    u32 eOutputType;
    const char *pszSuffix; /* null: no call addresses this output in its path */
    const char *pszPortType;
    s32 nPort;
};
/* Null for a value outside the table. */
const TLiveOutput *LiveOutput(u32 eOutputType);
/* The path prefix with the output's suffix; false (strPath empty) when the output has none. */
bool LiveOutputPath(const char *pszPrefix, u32 eOutputType, std::string *pstrPath);

/* The volume calls' operations name their path per output: these hold the path prefixes. */
extern const TApiOp kOpGetVolume;
extern const TApiOp kOpSetVolume;
/* *ptOp is tPrefix on the output's path (held in *pstrPath); false when the output has no path. */
bool LiveOutputOp(const TApiOp &tPrefix, u32 eOutputType, std::string *pstrPath, TApiOp *ptOp);
extern const TApiOp kOpStartAudioDec;
extern const TApiOp kOpStopAudioDec;

/* Clears the record first, also when the answer is not usable. */
int ParseXmlGetVolume(char *pszAnswer, TNetVolume *ptVolume);
/* 0 for an output without a path. */
int BuildXmlSetVolume(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eOutputType, const TNetVolume *ptVolume);
extern const TApiOp kOpGetCallVolume;
extern const TApiOp kOpSetCallVolume;
/* Takes "Volume" when present; the integer is not cleared. */
int ParseXmlGetCallVolume(char *pszAnswer, s32 *pnVolume);
int BuildXmlSetCallVolume(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nCallVolume);

/* The start request when bStart, else the stop request. */
int BuildXmlAudioDec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAudioDecParam *ptParam, bool bStart);

int BuildXmlGetRtspRealStreamUrl(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetRtspRealStreamParam *ptParam);
/* Clears the whole record first, also when the answer is not usable. */
int ParseXmlGetRtspRealStreamUrl(char *pszAnswer, TNetRtspRealStreamUrl *ptUrl);
int BuildXmlRealStreamForceKeyFrame(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nEncId);
/* A command code outside the table sends the channel alone. */
int BuildXmlSendPtzCmd(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPtzCmd *ptCmd);

#endif
