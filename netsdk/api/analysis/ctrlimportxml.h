/*
 * Builders and parsers of the library import task, written as those of the
 * export task (api/analysis/ctrlportxml.h).
 */
#ifndef NETSDK_API_ANALYSIS_CTRLIMPORTXML_H
#define NETSDK_API_ANALYSIS_CTRLIMPORTXML_H

#include "api/frame/apireq.h"
#include "netsdkctrlport.h"
#include "ulx/ulxtypes.h"

/* A piece's request: its Base64 text (at most 1,398,104 characters) in a block of this size. */
const u32 NET_IMPORT_SEND_BLOCK_SIZE = 2097152;

extern const TApiOp kOpImportPrepare;
extern const TApiOp kOpImportSend; /* in a heap block of NET_IMPORT_SEND_BLOCK_SIZE bytes */
extern const TApiOp kOpImportStart;
extern const TApiOp kOpImportState; /* the envelope alone */
extern const TApiOp kOpImportErrInfo;
extern const TApiOp kOpImportDestroy; /* the envelope alone */

int BuildXmlCtrlLibImportPrepare(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTotalSize);
/* Fails for a length below 0 or above NET_MAX_IMPORT_PIECE_LEN. */
int BuildXmlCtrlLibImportSend(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCtrlLibImportData *pt);
int BuildXmlStartCtrlLibImport(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCtrlLibImportStart *pt);
/* The record is cleared first. */
int ParseXmlGetCtrlLibImportState(char *pszAnswer, TNetCtrlLibImportState *ptState);
int BuildXmlGetCtrlLibImportErrInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                    const TNetCtrlLibImportErrCond *ptCond);
int ParseXmlGetCtrlLibImportErrInfo(char *pszAnswer, TNetCtrlLibImportErrInfo *ptInfo);

#endif
