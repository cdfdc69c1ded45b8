/* Requests and the create answer of playback on the recorder's monitor outputs. */
#ifndef NETSDK_API_PLAYBACK_REPLAYXML_H
#define NETSDK_API_PLAYBACK_REPLAYXML_H

#include <string>

#include "api/frame/apireq.h"
#include "netsdkplayback.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpReplayCreate;
extern const TApiOp kOpReplayAddChn;
extern const TApiOp kOpReplayDelChn;

/* The path part of a monitor output ("VGA/1" ...); null for a value that names none. */
const char *ReplayOutputPath(u32 eOutputType);
/* An operation whose path is made per call (start and stop on an output, destroy of a task). */
struct TReplayOp {
    std::string strPath;
    TApiOp tOp;
    /* The operation with its path (valid while this record lives). */
    const TApiOp &Op()
    {
        tOp.pszPath = strPath.c_str();
        return tOp;
    }
};
TReplayOp ReplayStartOp(u32 eOutputType);
TReplayOp ReplayStopOp(u32 eOutputType);
TReplayOp ReplayDestroyOp(s32 nTaskId);

int BuildXmlReplayCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 ePBType);
/* More than NET_MAX_REPLAY_WND_NUM windows: 0 (nothing is built). */
int BuildXmlReplayStart(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                        const TNetReplayWndList &tList);
int BuildXmlReplayStop(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                       const TNetReplayWndList &tList);
int BuildXmlReplayAddChn(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                         const TNetReplayWndList &tList);
int BuildXmlReplayDelChn(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                         const TNetReplayWndList &tList);
/* *pnTaskId is 0, then the answer's TaskID when it names one. */
int ParseXmlReplayCreate(char *pszAnswer, s32 *pnTaskId);

#endif
