/*
 * Operations, keyword tables, builders and parsers of the playback tasks.
 * Builders return 0 when the request cannot be built; parsers return 1, or 0
 * when the answer is not usable.
 */
#ifndef NETSDK_API_PLAYBACK_PBXML_H
#define NETSDK_API_PLAYBACK_PBXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkplayback.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpPbCreate;
extern const TApiOp kOpPbAddChn;
extern const TApiOp kOpPbDelChn;
extern const TApiOp kOpPbStart;
extern const TApiOp kOpPbStop;
extern const TApiOp kOpPbDestroy;
extern const TApiOp kOpPbVcrCtrl;
extern const TApiOp kOpPbQueryProg;
extern const TApiOp kOpPbSetSync;
extern const TApiOp kOpPbStartAB;
extern const TApiOp kOpPbStopAB;

/* Play types 1 to 8; the recorder's monitor-output playback uses the same words. */
extern const CApiWords kPbTypeWords;
extern const CApiWords kPbCmdWords;
extern const CApiWords kPbStateWords;

/* The record's counts fit its arrays (channels, and the streams of the channels it counts). */
bool PbTaskParamFits(const TNetPlaybackTaskParam &tParam);

int BuildXmlPbCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 ePBType, u32 bMore,
                     const TNetPlaybackTaskParam &tParam);
int BuildXmlPbAddChn(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                     const TNetPlaybackTaskParam &tParam);
int BuildXmlPbDelChn(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, const s32 *pnChnId,
                     s32 nChnNum);
/* The requests that carry TaskID and, unless nChnId is null, NvrChnID ("%d", or pszChnText). */
int BuildXmlPbTask(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                   const s32 *pnChnId, const char *pszChnText = nullptr);
int BuildXmlPbVcrCtrl(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPlaybackVcrCtrl &tCtrl);
int BuildXmlPbSetSync(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u32 bSync, s32 nRefChnId);
int BuildXmlPbStartAB(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetEventCyclePlayback &tCycle);

/* The channel ports of a create (pnTaskId set) or add (pnTaskId null) answer; the record is cleared first. */
int ParseXmlPbChnInfo(char *pszAnswer, s32 *pnTaskId, TNetPlaybackTaskInfo *ptInfo);
/* Cleared first. */
int ParseXmlPbProgress(char *pszAnswer, TNetPlaybackState *ptState);

#endif
