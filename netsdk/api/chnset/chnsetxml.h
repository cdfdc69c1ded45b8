/*
 * Builders and parsers of the channel settings: on-screen display, video
 * encoders, audio encoders and decoder. Builders write the whole message
 * into a buffer of nBufLen bytes and return 1, or 0 when it cannot be
 * written; parsers read the answer in place and return 1, or 0 when it is not
 * usable. Every parser clears its record first.
 */
#ifndef NETSDK_API_CHNSET_CHNSETXML_H
#define NETSDK_API_CHNSET_CHNSETXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkchnset.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetDevOsdCfg;
extern const TApiOp kOpSetDevOsdCfg;
extern const TApiOp kOpUploadDevOsdPic;
extern const TApiOp kOpGetChnVideoEnc;
extern const TApiOp kOpSetChnVideoEnc;
extern const TApiOp kOpGetChnAudioEnc;
extern const TApiOp kOpSetChnAudioEnc;
extern const TApiOp kOpGetChnAudioDec;
extern const TApiOp kOpSetChnAudioDec;

int BuildXmlGetDevOsdCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetDevOsdCfg(char *pszAnswer, TNetDevOsdCfg *ptCfg);
/* 0 for more font sizes or OSD items than the record holds. */
int BuildXmlSetDevOsdCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const TNetDevOsdCfg *ptCfg);
/* Reads each listed file (empty paths are passed over); 0 for more pictures than the record holds, or a file that
 * cannot be opened, read whole, or that is larger than NET_OSD_PIC_MAX_SIZE bytes. */
int BuildXmlUploadDevOsdPic(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                            const TNetOsdPicList *ptList);

int BuildXmlGetChnVideoEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetChnVideoEnc(char *pszAnswer, TNetChnVideoEncCfg *ptCfg);
/* 0 for more encoders than the record holds. */
int BuildXmlSetChnVideoEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnVideoEncCfg *ptCfg);

int BuildXmlGetChnAudioEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetChnAudioEnc(char *pszAnswer, TNetChnAudioEncCfg *ptCfg);
/* 0 for more sources than the record holds. */
int BuildXmlSetChnAudioEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnAudioEncCfg *ptCfg);

int BuildXmlGetChnAudioDec(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetChnAudioDec(char *pszAnswer, TNetChnAudioDecCfg *ptCfg);
int BuildXmlSetChnAudioDec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnAudioDecCfg *ptCfg);

/* Shared by the encoder and decoder requests: "ChnList" num="1" > "Chn" chnid="N"; the "Chn" element. */
TXmlNode *ChnSetChannel(CApiReq &r, s32 nChnId);
/* The answers' "ChnList" (a "num" that reads above 0) > "Chn"; null when either is missing. */
const TXmlNode *ChnSetAnswerChannel(const TXmlNode *ptRoot);
/* The value of an attribute of that name; null without it. */
const char *ChnSetAttr(const TXmlNode *ptNode, const char *pszName);
/* The values of the first attributes whose names contain "min" and "max" (left as they were without one). */
void ChnSetMinMax(const TXmlNode *ptNode, s32 *pnMin, s32 *pnMax);

#endif
