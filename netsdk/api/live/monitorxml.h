/*
 * Operations, word tables, builders and parsers of the recorder's monitor
 * outputs: capability, initialisation, layouts, stream binding and
 * picture-in-picture. Operations that name an output hold the path prefix;
 * LiveOutputOp (livexml.h) appends the output's suffix. Builders write the
 * whole message and return 1, or 0 when it cannot be written; parsers return
 * 1, or 0 when the answer is not usable.
 */
#ifndef NETSDK_API_LIVE_MONITORXML_H
#define NETSDK_API_LIVE_MONITORXML_H

#include <stddef.h>

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkmonitor.h"
#include "ulx/ulxtypes.h"

/* The layout words that name a code of their own, both ways. */
extern const CApiWords kLayoutWords;
extern const CApiWords kPipWords;
/* The code of a LayoutStyle word: a word of the table, else its leading number when that is a known window
 * count, else 4. */
s32 LayoutCode(const char *pszWord);
/* The word a Set sends for a code (a code outside the table in decimal, into pszNum); null for 0. */
const char *LayoutWord(s32 eCode, char *pszNum, size_t nNumSize);

extern const TApiOp kOpGetFrameCap;
extern const TApiOp kOpMonitorInit;
extern const TApiOp kOpGetFrameStyle;
extern const TApiOp kOpSetFrameStyle;
extern const TApiOp kOpGetBindList;
extern const TApiOp kOpBind;
extern const TApiOp kOpSwitchBind;
extern const TApiOp kOpUnbind;
extern const TApiOp kOpUnbindEx;
extern const TApiOp kOpSetPip;

/* Clear the record first. */
int ParseXmlGetFrameCap(char *pszAnswer, TNetFrameCap *ptCap);
int ParseXmlGetFrameStyle(char *pszAnswer, TNetFrameStyle *ptStyle);
int ParseXmlGetBindList(char *pszAnswer, TNetBindList *ptList);

/* The layout request carries no session block; tOp names the output's path. Counts above the record's
 * entries are refused. */
int BuildXmlSetFrameStyle(const TApiOp &tOp, char *pszBuf, int nBufLen, const TNetFrameStyle *ptStyle);
/* The bind request (kOpBind) or the stop request of a list (kOpUnbindEx), on the output's path. */
int BuildXmlBindList(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBindList *ptList);
int BuildXmlUnbind(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, u16 wGridId, s32 nChnId,
                   u32 bNotSave);
/* Outputs without a path suffix send the two windows alone. */
int BuildXmlSwitchBind(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eOutputType, u16 wGridId1,
                       u16 wGridId2);
int BuildXmlSetPip(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPipParam *ptParam);

#endif
