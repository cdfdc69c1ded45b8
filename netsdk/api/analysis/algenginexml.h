/*
 * Builders and parsers of the engine load and unload tasks and of the
 * big-data settings. Builders write the whole message into a buffer of
 * nBufLen bytes and return 1, or 0 when it cannot be written; parsers read
 * the answer in place into the caller's record without clearing it, and
 * return 1, or 0 when the answer is not usable (the record kept as far as it
 * was filled).
 */
#ifndef NETSDK_API_ANALYSIS_ALGENGINEXML_H
#define NETSDK_API_ANALYSIS_ALGENGINEXML_H

#include <stdint.h>

#include "api/frame/apireq.h"
#include "netsdkalgengine.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetAlgEngineList; /* the envelope alone */
extern const TApiOp kOpLoadAlgEngineCreate;
extern const TApiOp kOpLoadAlgEngineDestroy;
extern const TApiOp kOpUnloadAlgEngineCreate;
extern const TApiOp kOpUnloadAlgEngineProgress;
extern const TApiOp kOpUnloadAlgEngineDestroy;
extern const TApiOp kOpGetVAPDataCfg;
extern const TApiOp kOpSetVAPDataCfg;

/* The longest chunk whose request block (twice its length plus 1024 bytes) an int can size. */
const s32 kAlgEngineMaxChunk = (INT32_MAX - 1024) / 2;
/* The operation of one chunk: its block sized for nDataLen (0 to kAlgEngineMaxChunk). */
TApiOp AlgEngineUploadOp(s32 nDataLen);

int ParseXmlGetAlgEngineList(char *pszAnswer, TNetAlgEngineList *ptList);
int BuildXmlLoadAlgEngineCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwSize);
/* A chunk: TaskId, DataBuf (Base64; none for a null pData), DateLen. */
int BuildXmlUploadAlgEngine(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                            const char *pData, s32 nDataLen);
/* A request of the TaskId alone (destroys and the unload progress). */
int BuildXmlAlgEngineTask(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId);
int BuildXmlUnloadAlgEngineCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszName);
/* TaskId of a create answer (root pszRoot) into *pnTaskId, left as it was without one. */
int ParseXmlAlgEngineTaskId(char *pszAnswer, const char *pszRoot, s32 *pnTaskId);
int ParseXmlUnloadAlgEngineProgress(char *pszAnswer, u32 *pbFinish);

int BuildXmlGetVAPDataCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAisVAPDataQuery &tQuery);
int ParseXmlGetVAPDataCfg(char *pszAnswer, TNetAisVAPDataCfgList *ptList);
int BuildXmlSetVAPDataCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAisVAPDataCfg &tCfg);

#endif
