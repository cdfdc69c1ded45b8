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

#include <string>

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

/* Decoding and display: the operations that name an output hold the path prefix. */
extern const CApiWords kDecModeWords;
extern const CApiWords kVidEncWords;
extern const CApiWords kDisModeWords;
extern const CApiWords kDecStateWords;
extern const TApiOp kOpDigitalZoom;
extern const TApiOp kOpGetDecMode;
extern const TApiOp kOpSetDecMode;
extern const TApiOp kOpGetVideoStreamInfo;
extern const TApiOp kOpSetDisMode;
extern const TApiOp kOpGetDecState;

/* An output as the display-mode calls name it: the suffix of the Get path, the port's word and number. */
struct TDisModePort {
    u32 eOutputType;
    const char *pszGetSuffix;
    const char *pszPortType;
    const char *pszPortId;
};
/* Null for an output the display-mode calls do not know. */
const TDisModePort *DisModePort(u32 eOutputType);
/* The Get operation of the port's display mode; false (tOp untouched) for an output without a port. */
bool DisModeGetOp(u32 eOutputType, std::string *pstrPath, TApiOp *ptOp);

int BuildXmlDigitalZoom(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDigitalZoom *ptZoom);
/* Not cleared; a word outside the table leaves eDecMode. */
int ParseXmlGetDecMode(char *pszAnswer, TNetDecMode *ptMode);
/* 0 for a mode outside the table. */
int BuildXmlSetDecMode(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDecMode *ptMode);
/* Not cleared; fails without "EncType" or "Resolution", or for a resolution without "*" (width then written). */
int ParseXmlGetVideoStreamInfo(char *pszAnswer, TNetVideoStreamInfo *ptInfo);
/* Clears the record first. */
int ParseXmlGetDisMode(char *pszAnswer, TNetDisMode *ptMode);
/* 0 for an output without a port. */
int BuildXmlSetDisMode(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eOutputType, const TNetDisModeParam *ptParam);
int BuildXmlGetDecState(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDecWinRange *ptRange);
/* Clears the record first. */
int ParseXmlGetDecState(char *pszAnswer, TNetDecStateList *ptList);

/* Snapshots taken by the recorder, and its snapshot settings. */
extern const CApiWords kPicTypeWords;
extern const TApiOp kOpSnap;
extern const TApiOp kOpChnSnap;
extern const TApiOp kOpGetSnapCfg;
extern const TApiOp kOpSetSnapCfg;
extern const TApiOp kOpSeriesSnap;
/* Outputs without a path suffix send the window alone. */
int BuildXmlSnap(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eOutputType, u16 wGridId);
int BuildXmlChnSnap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnSnapParam *ptParam);
/* The pictures into ptResults: *pnNum holds its capacity and gets the answer's count; more pictures than
 * room fail with the count kept. */
int ParseXmlSnap(char *pszAnswer, s32 *pnNum, TNetSnapResult *ptResults);
/* Not cleared. */
int ParseXmlGetSnapCfg(char *pszAnswer, TNetSnapCfg *ptCfg);
int BuildXmlSetSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSnapCfg *ptCfg);
int BuildXmlSeriesSnap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSeriesSnapParam *ptParam);
int ParseXmlSeriesSnap(char *pszAnswer, s32 *pnId);

#endif
