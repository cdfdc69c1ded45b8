/*
 * Builders and parsers of the library export task. Builders write the whole
 * message into a buffer of nBufLen bytes and return 1, or 0 when it cannot be
 * written; parsers read the answer in place and return 1, or 0 when it is not
 * usable (the record kept as far as it was filled).
 */
#ifndef NETSDK_API_ANALYSIS_CTRLPORTXML_H
#define NETSDK_API_ANALYSIS_CTRLPORTXML_H

#include "api/frame/apireq.h"
#include "netsdkctrlport.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpExportPrepare;   /* the need-space form */
extern const TApiOp kOpExportPrepareEx; /* the same request, read with the file list */
extern const TApiOp kOpExportCreateTempFile;
extern const TApiOp kOpExportDelTempFile;
extern const TApiOp kOpExportCreateFile; /* the envelope alone */
extern const TApiOp kOpExportState;      /* the envelope alone */
extern const TApiOp kOpExportDestroy;    /* the envelope alone */

/* tOp names the size class of the caller (kOpExportPrepare or kOpExportPrepareEx). */
int BuildXmlCtrlLibExportPrepare(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetCtrlLibExportCfg *ptCfg);
int ParseXmlCtrlLibExportPrepare(char *pszAnswer, u32 *pdwNeedSpace);
int ParseXmlCtrlLibExportPrepareEx(char *pszAnswer, TNetCtrlLibExportPrepareInfo *ptInfo);
int BuildXmlCreateTempFile(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszFileName);
int BuildXmlDelTempFile(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszFileName);
int ParseXmlCtrlLibExportCreateFile(char *pszAnswer, TNetCtrlLibExportFileList *ptList);
int ParseXmlGetCtrlLibExportState(char *pszAnswer, ENetCtrlLibExportState *peState);

#endif
